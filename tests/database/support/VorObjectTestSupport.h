// VorObjectTestSupport.h: a database file whose objects a test adds and
// removes through the database, with a small class hierarchy.
//
//   VorNestingThing  an object of a test class that runs a request of the
//                    test's while the ID leaf files it into the database
//                    (fDuringAdd) or gives its place back (fDuringRemove),
//                    that is in the middle of the catalogue's add or remove
//   VorObjectTest    the class-use fixture (database/support/
//                    VorClassUseTestSupport.h) with the classes A, B below
//                    A and C below A defined in the database's table
// Helpers: Add makes and adds an object; IDs lists the IDs in the tree of
// one index of a class through the catalogue's object walk; Reopen commits,
// closes and opens the file in a new database (the classes defined again);
// Load finds a stored object by its ID; AddIDListIndex gives a class one more index of the ID-list class, whose
// key is the object's ID whatever its order says. A test that sets
// fWithLongX before SetUp gets the classes with a stored Long member "X"
// (tag kVorObjXTag, the field fX), which AddLongIndex indexes through the
// Long index class.
//   VorTwoDatabaseTest  the object fixture with a second database, created
//                       beside the first, and that database's location
#ifndef VOR_TESTS_DATABASE_SUPPORT_VOROBJECTTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VOROBJECTTESTSUPPORT_H

#include <functional>
#include <vector>

#include "database/support/VorClassUseTestSupport.h"

constexpr VorClassID kVorObjA = 0x7E5A0001u;
constexpr VorClassID kVorObjB = 0x7E5A0002u;  // below A
constexpr VorClassID kVorObjC = 0x7E5A0003u;  // below A
constexpr VorTag kVorObjIDTag = 0x5AC10000u;
constexpr VorTag kVorObjXTag = 0x5AC00078u;

class VorNestingThing : public CVorCatalogueThing {
 public:
  using CVorCatalogueThing::CVorCatalogueThing;
  bool add(CVorDatabase* database) override;
  void remove(CVorDatabase* database) override;

  // Each runs once, then empties itself.
  std::function<void()> fDuringAdd;
  std::function<void()> fDuringRemove;
  // Stored only while FWithLongX is set (by a fixture with fWithLongX):
  // the classes' member record then holds "X" over it.
  VorLong fX = 0;
  CVorRecordMember** getMembers() const override;
  static CVorRecordMember** LongXMembers();
  static bool FWithLongX;
};

class VorObjectTest : public VorClassUseTest {
 public:
  ~VorObjectTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  // The classes A, B and C in `database`'s table (null: db's).
  void DefineAll(CVorDatabase* database = nullptr);
  // One more index of the ID-list class on `order`'s tags, owned by
  // `ownerID` (0: switched off).
  void AddIDListIndex(VorClassID classID, VorClassID ownerID, std::vector<VorTag> order = {kVorObjIDTag});
  // One more index of the Long index class on the member `tag`, owned by
  // `ownerID`.
  void AddLongIndex(VorClassID classID, VorClassID ownerID, VorTag tag = kVorObjXTag);
  TVorSwizzler<VorNestingThing> Add(VorClassID classID);
  std::vector<VorObjectID> IDs(VorClassID classID, VorShort number = 0);
  void Reopen();
  // The object of the class's ID index with `id` (read from the file when
  // needed), or none.
  TVorSwizzler<CVorPersistBase> Load(VorClassID classID, VorObjectID id);
  TVorSwizzler<CVorPersistBase> Load(CVorDatabase* database, VorClassID classID, VorObjectID id);

  // Set before SetUp: the classes store the Long member "X".
  bool fWithLongX = false;
};

class VorTwoDatabaseTest : public VorObjectTest {
 public:
  ~VorTwoDatabaseTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  TVorSwizzler<CVorDatabase> second;
  TVorSwizzler<CVorContainerLocation> secondLocation;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VOROBJECTTESTSUPPORT_H
