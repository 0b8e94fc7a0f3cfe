// Tree entries: the ID answered as a value, indirect and swizzled entries
// finding their objects by ID (a swizzled entry looking up again an object
// that left its database), direct entries reading their object at its Mark
// (an unknown class refused) or finding nothing without a Mark and target,
// commit only when deep, purge of an unstored direct entry, and the ring
// entry's purge.
#include "trees/VorEntry.h"

#include <gtest/gtest.h>

#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersistGate.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDList.h"

namespace {

constexpr VorClassID kThingID = 0x00001234u;

void NewThing(CVorSwizzler& result) { result = new CVorPersist; }

class VorEntryTest : public VorTreesTest {
 public:
  ~VorEntryTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTreesTest::SetUp();
    thing.setObject2(new CVorMetaClass(kThingID, kVorPersistID, "Thing", CVorPersistBase::FMembers, &NewThing,
                                       nullptr, nullptr, false));
    fSavedClass = CVorMetaClassBase::FObjClassID;
    CVorMetaClassBase::FObjClassID = kThingID;
  }
  void TearDown() override {
    CVorMetaClassBase::FObjClassID = fSavedClass;
    VorTreesTest::TearDown();
  }
  // A stored leaf of the database.
  TVorSwizzler<CVorIDIndex> StoredLeaf() {
    TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
    leaf->setParent(&database);
    leaf->setMark(0x100);
    return leaf;
  }
  CVorMetaSwizzler thing;

 private:
  VorClassID fSavedClass = 0;
};

TEST_F(VorEntryTest, AnEntryAnswersOnlyItsID) {
  EVorEntryIndirect entry;
  entry.fID = -17;
  VorLong asLong = 0;
  VorULong asULong = 0;
  EXPECT_TRUE(entry.getValue(kVorObjectIDTag, kVorLongType, &asLong));
  EXPECT_EQ(asLong, -17);
  EXPECT_TRUE(entry.getValue(kVorObjectIDTag, kVorULongType, &asULong));
  EXPECT_EQ(asULong, VorULong(-17));
  double asDouble = 0;
  EXPECT_TRUE(entry.getValue(kVorObjectIDTag, kVorDoubleType, &asDouble));
  EXPECT_EQ(asDouble, -17.0);
  VorLong untouched = 99;
  EXPECT_FALSE(entry.getValue(0x5AC00001u, kVorLongType, &untouched));
  EXPECT_EQ(untouched, 99);
}

TEST_F(VorEntryTest, IndirectAndSwizzledEntriesFindTheirObjectsByID) {
  installKeys();  // the lookup by ID makes an ID key
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(8);
  object->setParent(&database);
  database.file(object, kThingID);
  TVorSwizzler<CVorIDList> list(new CVorIDList);
  list->setParent(&database);
  EVorEntryIndirect none;
  TVorSwizzler<CVorPersistBase> found;
  none.getObject(found, list, 0, nullptr);
  EXPECT_EQ(found, nullptr);  // ID 0: no object, no search
  EVorEntryIndirect indirect;
  indirect.fID = 8;
  indirect.getObject(found, list, 0, nullptr);
  EXPECT_EQ(found, object.get());
  // A cached object that left its database is looked up again.
  TVorSwizzler<CVorPersist> gone(new CVorPersist);
  EVorEntrySwizzled swizzled;
  swizzled.fID = 8;
  swizzled.fPointer = gone.get();
  CVorPersistGate gate(kVorGateSearch);
  swizzled.getObject(found, list, 0, &gate);
  EXPECT_EQ(found, object.get());
  EXPECT_EQ(swizzled.fPointer, object.get());
  EXPECT_EQ(gate.getObject(), object.get());
  object->setParent(nullptr);
}

TEST_F(VorEntryTest, ADirectEntryReadsItsObjectAtItsMark) {
  TVorSwizzler<CVorPersist> original(new CVorPersist);
  original->setMark(0x1000);
  original->setVersion(5);
  file.written(0x1000, [&](CVorStream* s) { original->writeObject(s, kVorObjectStreamTag); });
  TVorSwizzler<CVorIDIndex> leaf = StoredLeaf();
  EVorEntryDirect entry;
  entry.fID = 55;
  entry.fMark = 0x1000;
  TVorSwizzler<CVorPersistBase> object;
  entry.getObject(object, leaf, 0, nullptr, false);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getID(), 55);
  EXPECT_EQ(object->getMark(), 0x1000u);
  EXPECT_EQ(object->getParent(), leaf.get());
  EXPECT_EQ(entry.fPointer, object.get());  // kept in the entry
  EXPECT_FALSE(g_ConvertingVorJXT);
  // A class the database does not know is refused.
  CVorMetaClassBase::FObjClassID = 0x00004321u;
  EVorEntryDirect unknown;
  unknown.fID = 56;
  unknown.fMark = 0x1000;
  VorExpectFails([&] { unknown.getObject(object, leaf, 0, nullptr, false); }, "OS Error!");
  // A mark at or past the file's end names no record: the zeros there are
  // never taken for an object.
  CVorMetaClassBase::FObjClassID = kThingID;
  for (VorMark past : {VorMark(8192), VorMark(0x3000)}) {
    EVorEntryDirect beyond;
    beyond.fID = 57;
    beyond.fMark = past;
    VorExpectFails([&] { beyond.getObject(object, leaf, 0, nullptr, false); },
                   "Stored record past the end of the file!");
  }
  entry.revert();
  EXPECT_EQ(object->getParent(), nullptr);  // an entry with a Mark lets go
  EXPECT_EQ(entry.fPointer, nullptr);
}

TEST_F(VorEntryTest, ADirectEntryWithoutMarkOrTargetFindsNothing) {
  TVorSwizzler<CVorIDIndex> leaf = StoredLeaf();
  EVorEntryDirect entry;
  entry.fID = 12;
  TVorSwizzler<CVorPersistBase> object;
  entry.getObject(object, leaf, 0, nullptr, false);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(entry.fID, 12);
  EXPECT_EQ(entry.fPointer, nullptr);
  EXPECT_TRUE(database.searches.empty());
}

TEST_F(VorEntryTest, ACommitWithoutDeepDoesNothing) {
  TVorSwizzler<CVorIDIndex> leaf = StoredLeaf();
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setParent(leaf);
  object->setMark(0x3000);
  object->setFlags(VorUShort(object->getFlags() | 2));  // changed
  EVorEntryDirect entry;
  entry.fID = 3;
  entry.fMark = 0x3000;
  entry.fPointer = object.get();
  EXPECT_FALSE(entry.commit(leaf, 0, &file.stream, false, false, false));
  EXPECT_EQ(object->getDirtyState(), 2);
  // Deep: the object writes itself (and answers false: it did not move),
  // and the entry keeps its mark.
  EXPECT_FALSE(entry.commit(leaf, 0, &file.stream, false, false, true));
  EXPECT_EQ(object->getDirtyState(), 0);
  EXPECT_EQ(entry.fMark, object->getMark());
  object->setParent(nullptr);
}

TEST_F(VorEntryTest, PurgingAnUnstoredDirectEntryReleasesItAndRefreshesTheID) {
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(70);
  EVorEntryDirect entry;
  entry.fID = 7;
  entry.fPointer = object.get();
  VorLong budget = 100;
  EXPECT_TRUE(entry.purge(&budget));
  EXPECT_EQ(entry.fID, 70);
  EXPECT_EQ(entry.fPointer, nullptr);
  EXPECT_EQ(object->getRefCount(), 1);
}

TEST_F(VorEntryTest, ARingEntryKeepsAnObjectHeldThreeTimes) {
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  TVorSwizzler<CVorPersist> other(object);
  EVorEntryRingSwizzled entry;
  entry.fPointer = object.get();
  EXPECT_FALSE(entry.purge(nullptr));  // three references
  other = nullptr;
  EXPECT_TRUE(entry.purge(nullptr));  // two: the entry lets go
  EXPECT_EQ(entry.fPointer, nullptr);
  EXPECT_FALSE(entry.purge(nullptr));  // nothing held
}

}  // namespace
