// VorTreeTestSupport.h: real trees of real nodes for the tree tests.
//
//   TVorTestIDLeaf  a leaf of ID entries (EVorEntryIndirect) of a class and
//                   capacity a test chooses, and its metaclass
//   CVorSmallLeaf   the one with room for 4, so that few entries make deep
//                   trees; registered for the test (class
//                   kVorSmallLeafClassID) with the collection's key manager
//   VorTreeHarness  a tree under a head: insert by ID through AddObject,
//                   delete by ID or by key through deleteEntry, its IDs in order, an
//                   invariant checker (order, fruit counts, parent links
//                   and IDs, entry counts within capacity, equal leaf
//                   depth), commit, and drop-and-reload from the file
//   VorTreesTest    the fixture: the object-layer doubles (a database with
//                   a file in memory, a free list), the database's
//                   metaclass table answered by the global one, and the
//                   small leaf's metaclass
#ifndef VOR_TESTS_TREES_SUPPORT_VORTREETESTSUPPORT_H
#define VOR_TESTS_TREES_SUPPORT_VORTREETESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorHead.h"
#include "trees/VorIDLeaf.h"
#include "trees/VorNode.h"

constexpr VorClassID kVorSmallLeafClassID = 0x81C100C1u;

// A leaf of `Capacity` ID entries (EVorEntryIndirect) of class `ClassID`,
// for trees of a shape a test chooses. Register gives its metaclass (the
// record made on first use) for as long as the swizzler it hands back
// lives; the caller deletes that swizzler.
template <VorClassID ClassID, VorLong Capacity>
class TVorTestIDLeaf : public CVorNode {
 public:
  static constexpr VorLong kCapacity = Capacity;

  VorClassID getClassID() const override { return ClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  EVorEntry* getEntry(VorLong index) override {
    if (index < 0 || index >= kCapacity) VorFail("OS Error!");
    return &fEntries[index];
  }
  VorLong getMaxCount() const override { return kCapacity; }
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override {
    if (fEntries[index].getValue(tag, type, value)) return true;
    return CVorNode::getEntryValue(index, tag, type, value);
  }
  void updateEntry(VorLong index, const EVorEntry* entry) override {
    static_cast<EVorEntryIndirect*>(getEntry(index))->fID = static_cast<const EVorEntryIndirect*>(entry)->fID;
  }
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override {
    EVorEntryIndirect entry;
    entry.fID = object->getID();
    insertEntry(verb, index, &entry, nullptr);
  }

  static void New(CVorSwizzler& result) { result = new TVorTestIDLeaf; }
  static CVorMetaSwizzler* Register(const char* name, VorKeyManagerFunc keyManager) {
    if (FMembers == nullptr) {
      CVorRecordMember* entry = EVorEntryIndirect::CreateMetadata(0, 0, "", nullptr);
      TVorTestIDLeaf probe;
      const VorLong offset = VorFieldOffset(probe, probe.fEntries);
      auto* list = new TVorListMember<EVorEntryIndirect>(offset, kCapacity, kVorEntryListTag, "Entry", entry);
      FMembers = VorIDLeafRecord(nullptr, ClassID, ClassID, name, list);
    }
    auto* swizzler = new CVorMetaSwizzler;
    swizzler->setObject2(
        new CVorMetaClass(ClassID, kVorPersistID, name, FMembers, &New, keyManager, nullptr, false));
    return swizzler;
  }
  static inline CVorRecordMember* FMembers = nullptr;

  EVorEntryIndirect fEntries[kCapacity];
};

// A leaf with room for 4, so that few entries make deep trees.
using CVorSmallLeaf = TVorTestIDLeaf<kVorSmallLeafClassID, 4>;

// The IDs of a leaf's entries.
std::vector<VorObjectID> VorLeafIDs(CVorCollection* leaf);

class VorTreeHarness {
 public:
  // A tree of `treeClassID` under a head owned by `owner` (the database
  // double for a stored tree), changes reported to `database`.
  VorTreeHarness(CVorParent* owner, CVorDatabase* database, VorClassID treeClassID)
      : fOwner(owner), fDatabase(database), fTreeClassID(treeClassID) {}

  CVorDoDBVerb verb();
  // The root, created when asked (null for an empty tree).
  TVorSwizzler<CVorCollection> root(bool create = false);
  // An object with the ID inserted through AddObject.
  void insert(VorObjectID id);
  // One entry of the ID deleted through deleteEntry; false when none.
  bool remove(VorObjectID id);
  // One entry found by `key` (getExactEntry) deleted; false when none.
  bool remove(const CVorKey* key);
  // The ID of the entry `key` finds (getExactEntry), 0 when none.
  VorObjectID found(const CVorKey* key);
  // Makes the full root leaf the one bucket of a new hash node at the head;
  // false when the root is no full leaf.
  bool hashFullRoot();
  // The buckets in use of the hash node at the root (0 when the root is
  // none).
  int bucketsInUse();
  // Every entry's ID, leaf by leaf in key order (getNext).
  std::vector<VorObjectID> ids();
  // Checks the tree's shape; an empty string when it holds, else what is
  // wrong. `expected` are the IDs the tree must hold, in order.
  std::string check(const std::vector<VorObjectID>& expected);
  // Writes every changed node (deep commit through the head).
  void commit(CVorContainerStream* stream);
  // Drops the tree from memory (the head keeps its Mark).
  void drop();
  // The depth of the tree (1: a root leaf; 0: empty).
  int depth();

  EVorHead head;

 private:
  CVorParent* fOwner;
  CVorDatabase* fDatabase;
  VorClassID fTreeClassID;
};

class VorTreesTest : public VorObjectsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  VorTestFile file;
  VorTestFormat format8{0x600, false, 8};

 private:
  VorDatabaseSeams fSavedTables{};
  CVorMetaSwizzler* fSmallLeaf = nullptr;
};

#endif  // VOR_TESTS_TREES_SUPPORT_VORTREETESTSUPPORT_H
