// VorSetTestSupport.h: an owner that keeps a set in a field, the objects
// such sets hold, a leaf class for inverted sets, and a fixture over two
// database files, for the tests of sets, their upkeep and their iterators.
//
//   VorSetElement   a member object (class kVorSetElementID, found by its
//                   class's factory when read back): a stored Long "Value"
//                   (tag kVorSetValueTag), the values its invert hands out
//                   (fInverted, not stored, type Long), and use hooks that
//                   count: the use count starts at 0 and is kept in fUses
//                   (stored as "Uses"; a change marks a stored element),
//                   so that addUse adds an unstored element to the database
//                   with its first use and removeUse removes it with its
//                   last; every call is counted in fUseCalls; fNoKey and
//                   fThrowOnInsert make the inverted leaf give it no key or
//                   fail its insertion
//   VorSetHolder    an owner (class kVorSetHolderID) with one set in the
//                   field fSet, described by a set member (values/sets/VorSetMember.h)
//                   without relative tag; settings through its constructor
//   CVorTestInvertedLeaf  a leaf of (object ID, Long value) entries in
//                   (value, ID) order, node class kVorTestInvertedNodeID; a
//                   set of leaf class kVorTestInvertedLeafID (with the
//                   inverted bit) is inverted. Its key manager keys an
//                   object on (the value handed in, or its "Value"; its
//                   ID), its insertInvertedObject inserts one value entry
//                   and counts it in Insertions(); stored with both fields
//   VorSetTest      the two-database fixture (database/support/
//                   VorObjectTestSupport.h): the element and holder classes
//                   defined in both databases' tables, the inverted leaf's
//                   metaclass registered for the test
#ifndef VOR_TESTS_VALUES_SUPPORT_VORSETTESTSUPPORT_H
#define VOR_TESTS_VALUES_SUPPORT_VORSETTESTSUPPORT_H

#include <vector>

#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "tests/database/support/VorObjectTestSupport.h"
#include "trees/VorEntry.h"
#include "trees/VorNode.h"
#include "values/sets/VorSet.h"

constexpr VorClassID kVorSetElementID = 0x7E5E0001u;
constexpr VorClassID kVorSetHolderID = 0x7E5E0002u;
constexpr VorTag kVorSetValueTag = 0x5AC00051u;  // a Long member tag
constexpr VorTag kVorSetFieldTag = 0xEEC00052u;
constexpr VorTag kVorSetUsesTag = 0x5AC00053u;  // a Long member tag
constexpr VorClassID kVorTestInvertedNodeID = 0x81C20082u;
constexpr VorClassID kVorTestInvertedLeafID = kVorTestInvertedNodeID | 0x2000u;

class VorSetElement : public CVorPersist {
 public:
  explicit VorSetElement(VorLong value = 0) : fValue(value) {}

  VorClassID getClassID() const override { return kVorSetElementID; }
  CVorRecordMember** getMembers() const override;
  void invert(VorInvertFunc function, const CVorOrder* order, void* data) override;
  VorLong decrementUseCnt() override;
  VorLong getUseCnt() const override { return fUses; }
  VorLong incrementUseCnt() override;

  static void New(CVorSwizzler& result) { result = new VorSetElement; }

  VorLong fValue;
  std::vector<VorLong> fInverted;
  VorLong fUses = 0;
  int fUseCalls = 0;
  // The inverted leaf's key manager gives no key for the element (as for
  // an order on a member its class lacks).
  bool fNoKey = false;
  // Thrown by the inverted leaf's insertions of the element when not 0.
  VorCode fThrowOnInsert = 0;
};

// The settings of a holder's set.
struct VorSetSettings {
  VorClassID elementClassID = kVorSetElementID;
  VorClassID leafClassID = 0;
  VorTag sortTag = kVorNullTag;
  bool duplicates = false;
  bool random = false;
  bool useCounting = false;
};

class VorSetHolder : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = kVorSetHolderID;
  explicit VorSetHolder(const VorSetSettings& settings = VorSetSettings());

  VorClassID getClassID() const override { return kVorSetHolderID; }
  CVorRecordMember** getMembers() const override;

  // Made with FactorySettings(): the record stores neither the use
  // counting nor the lock, which a set's holder gives.
  static void New(CVorSwizzler& result) { result = new VorSetHolder(FactorySettings()); }
  static VorSetSettings& FactorySettings();

  EVorSet fSet;
};

struct EVorTestInvertedEntry : EVorEntryIndirect {
  VorLong fValue = 0;
};

class CVorTestInvertedLeaf : public CVorNode {
 public:
  static constexpr VorLong kCapacity = 32;

  VorClassID getClassID() const override { return kVorTestInvertedNodeID; }
  CVorRecordMember** getMembers() const override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  // kVorSetValueTag: the entry's value; the ID tag: its ID.
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override;
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  // An entry of the object's "Value".
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  // An entry of the value handed in (a Long).
  void insertInvertedObject(CVorDoInvertVerb& verb, VorLong index, CVorPersistBase* object,
                            const void* value, VorTypeCode type) override;

  EVorTestInvertedEntry& entry(VorLong index) const;

  static void New(CVorSwizzler& result) { result = new CVorTestInvertedLeaf; }
  // 'vgky': an AND key of a Long key on kVorSetValueTag and an ID key;
  // 'vcsp' as the collection base over (value, ID).
  static void KeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);
  // The metaclass in the global table, held by the swizzler answered.
  static CVorMetaSwizzler* Register();
  // insertInvertedObject calls since the count was last cleared.
  static int& Insertions();

  mutable EVorTestInvertedEntry fEntries[kCapacity];
};

class VorSetTest : public VorTwoDatabaseTest {
 public:
  ~VorSetTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  // A new holder with the settings, in `database` (null: db) when `add`.
  TVorSwizzler<VorSetHolder> Holder(const VorSetSettings& settings = VorSetSettings(),
                                    bool add = true, CVorDatabase* database = nullptr);
  // A new element of `value` added to `database` (null: db); unstored
  // with `add` false.
  TVorSwizzler<VorSetElement> Element(VorLong value = 0, bool add = true,
                                      CVorDatabase* database = nullptr);
  // The IDs of the set's entries in tree order (read from the file when
  // needed).
  static std::vector<VorObjectID> EntryIDs(const EVorSet& set);
  // The Long values of an inverted set's entries in tree order.
  static std::vector<VorLong> EntryValues(const EVorSet& set);

  // The element and holder classes in the database's table.
  static void DefineSetClasses(CVorDatabase* database);

 private:
  CVorMetaSwizzler* fInvertedMeta = nullptr;
};

#endif  // VOR_TESTS_VALUES_SUPPORT_VORSETTESTSUPPORT_H
