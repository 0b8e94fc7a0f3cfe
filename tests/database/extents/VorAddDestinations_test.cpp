// Add destinations: which database a class's or the database's destination
// names, objects sent there by an add, the class's Target Location, and
// cross-database links added and taken out.
#include <gtest/gtest.h>

#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "database/support/VorCommitTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorRecyclable.h"
#include "support/VorFailure.h"
#include "text/VorString.h"

namespace {

// Runs two databases side by side, `db` and `second`, and checks what reaches each when an object
// asked of one is stored in the other. Class A has the subclasses B and C, so a destination can be
// set on one class or spread over three. A destination lives in a catalogue entry or in the
// database itself; an add looks it up, stores the object there and leaves an index entry and a
// Target Location in `db`. The tests compare both extents, both object counts and the object's own
// mark, database and use count. Reopening `db` separates what is in memory from what is in its
// file.
constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;

// A metaclass takes a plain function pointer with no room for a class argument, so each class ID
// gets its own instance of this factory.
template <VorClassID kClass>
void NewThing(CVorSwizzler& result) {
  result = new VorNestingThing(kClass);
}

}  // namespace

class VorAddDestinationsTest : public VorTwoDatabaseTest {
 public:
  ~VorAddDestinationsTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTwoDatabaseTest::SetUp();
    // B and C name A as their superclass, which the deep destination tests depend on.
    new CVorMetaClass(kA, 0, "TestA", CVorPersistBase::FMembers, &NewThing<kA>, nullptr,
                      second.get(), false);
    new CVorMetaClass(kB, kA, "TestB", CVorPersistBase::FMembers, &NewThing<kB>, nullptr,
                      second.get(), false);
    new CVorMetaClass(kC, kA, "TestC", CVorPersistBase::FMembers, &NewThing<kC>, nullptr,
                      second.get(), false);
  }
  // The IDs of index 0 of the class in `database`.
  static std::vector<VorObjectID> IDsIn(CVorDatabase* database, VorClassID classID) {
    std::vector<VorObjectID> ids;
    CVorSwizzler slot;
    // Collect returns 0 for every entry, so the walk is not cut short and the vector holds the
    // whole extent in index order.
    database->doUntilObject(slot, nullptr, classID, 0, false, &Collect, &ids);
    return ids;
  }
  static VorULong Collect(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong,
                          void* data) {
    // The ID is taken from the index entry and not from an object, so the extent can be listed
    // without touching the slot.
    VorLong id = 0;
    node->getEntryValue(index, kVorObjIDTag, 0x5A, &id);
    static_cast<std::vector<VorObjectID>*>(data)->push_back(id);
    return 0;
  }
  // Whether the entry's Target Location names `database`'s location.
  bool TargetIs(VorClassID classID, CVorDatabase* database) {
    EVorClassEntry* entry = Entry(classID);
    if (entry == nullptr || !entry->fTargetLocation) return false;
    TVorSwizzler<CVorContainerLocation> theirs;
    database->getLocation(theirs);
    // getObject() may read the location in, so a test that needs it unloaded has to check
    // getLoaded() before calling this. The comparison is by value, because each database keeps its
    // own location object for the same place.
    CVorContainerLocation* recorded = entry->fTargetLocation.getObject();
    return recorded != nullptr && *recorded == *theirs.get();
  }

};

TEST_F(VorAddDestinationsTest, TheDatabasesDestinationIsEmptiedByItselfOrNone) {
  EXPECT_EQ(db->getAddDestination(0), nullptr);
  // Class ID 0 stands for the database itself rather than a class.
  db->setAddDestination(second, 0, false);
  EXPECT_EQ(db->getAddDestination(0), second.get());
  // A class with no destination of its own answers the database's, also
  // one the catalogue lacks.
  EXPECT_EQ(db->getAddDestination(kA), second.get());
  EXPECT_EQ(db->getAddDestination(0x7E5A00F0u), second.get());
  // getLoaded() does not read anything in, so a non-null answer shows that setting the destination
  // left the location in memory.
  CVorPersistBase* location = db->addLocation().getLoaded();
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->getDatabase(), db.get()) << "a location of the database keeping it";
  EXPECT_NE(location->getMark(), 0u);
  db->setAddDestination(db, 0, false);
  EXPECT_EQ(db->getAddDestination(0), nullptr);
  // Set again so that clearing with nullptr has something to clear.
  db->setAddDestination(second, 0, false);
  db->setAddDestination(nullptr, 0, false);
  EXPECT_FALSE(db->hasAddLocation());
}

TEST_F(VorAddDestinationsTest, AClassDestinationIsSetShallowOrDeepAndKeptInTheFile) {
  // Counted before the destination is set, since A is deliberately not entered by the test itself.
  const VorULong classes = db->getClassCount();
  // Setting it for a class not in the catalogue enters the class first.
  db->setAddDestination(second, kA, false);
  EXPECT_GT(db->getClassCount(), classes);
  EXPECT_EQ(db->getAddDestination(kA), second.get());
  // B and C are entered after A has its destination, so this also shows that a new entry takes
  // nothing over from its superclass. The lookup falls back to the database's destination, and
  // none is set here.
  Enter(kB);
  Enter(kC);
  EXPECT_EQ(db->getAddDestination(kB), nullptr) << "shallow: the subclasses keep none";
  db->setAddDestination(second, kA, true);
  EXPECT_EQ(db->getAddDestination(kB), second.get());
  EXPECT_EQ(db->getAddDestination(kC), second.get());
  // The deep destination reaches the file in every entry.
  Reopen();
  // The pointers are compared, so the location read from the file must lead to `second` itself and
  // not to another database object for the same file.
  for (VorClassID c : {kA, kB, kC}) EXPECT_EQ(db->getAddDestination(c), second.get()) << std::hex << c;
  // Emptied deep, then the database's destination shows through.
  db->setAddDestination(nullptr, kA, true);
  Reopen();
  for (VorClassID c : {kA, kB, kC}) {
    // The entry is checked as well as the answer, because getAddDestination() alone cannot tell an
    // empty entry from its fallback.
    EXPECT_FALSE(!!Entry(c)->fAddLocation) << std::hex << c;
    EXPECT_EQ(db->getAddDestination(c), nullptr);
  }
}

TEST_F(VorAddDestinationsTest, AnObjectSentElsewhereIsStoredThereAndIndexedHere) {
  db->setAddDestination(second, kB, false);
  // Read before the add, because the add uses this ID up. The object is stored in `second` but
  // numbered by `db`, so both extents can list it under one ID.
  const VorObjectID next = db->getNextObjectID();
  TVorSwizzler<VorNestingThing> one = Add(kB);
  EXPECT_EQ(one->getID(), next) << "the ID of the database asked";
  EXPECT_EQ(one->getDatabase(), second.get());
  EXPECT_NE(one->getMark(), 0u);
  EXPECT_EQ(IDsIn(second, kB), std::vector<VorObjectID>{next});
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{next});
  EXPECT_EQ(db->getObjectCount(kB, false), 1);
  EXPECT_EQ(second->getObjectCount(kB, false), 1);
  // One use, although two extents now hold the object.
  EXPECT_EQ(one->getUseCnt(), 1) << "stored there with a use";
  ASSERT_TRUE(TargetIs(kB, second));
  // Kept to compare after the second add: a new ID would mean that another location had been
  // recorded for the same database.
  const VorObjectID target = Entry(kB)->fTargetLocation.getEffectiveID();
  TVorSwizzler<VorNestingThing> two = Add(kB);
  EXPECT_EQ(two->getDatabase(), second.get());
  EXPECT_EQ(Entry(kB)->fTargetLocation.getEffectiveID(), target) << "recorded once";
  // The database's own classes are not sent.
  EXPECT_EQ(Add(kC)->getDatabase(), db.get());
  EXPECT_FALSE(!!Entry(kC)->fTargetLocation);
  // Removing through the database asked removes them where they live; the
  // Target Location goes with the last one.
  db->removeObject(one, false);
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{two->getID()});
  EXPECT_EQ(IDsIn(second, kB), std::vector<VorObjectID>{two->getID()});
  EXPECT_TRUE(TargetIs(kB, second));
  db->removeObject(two, false);
  EXPECT_TRUE(IDs(kB).empty());
  EXPECT_TRUE(IDsIn(second, kB).empty());
  EXPECT_EQ(db->getObjectCount(kB, false), 0);
  EXPECT_EQ(second->getObjectCount(kB, false), 0);
  EXPECT_FALSE(!!Entry(kB)->fTargetLocation);
}

TEST_F(VorAddDestinationsTest, TheDatabasesDestinationServesClassesWithoutOne) {
  db->setAddDestination(second, 0, false);
  TVorSwizzler<VorNestingThing> thing = Add(kA);
  EXPECT_EQ(thing->getDatabase(), second.get());
  EXPECT_TRUE(TargetIs(kA, second));
  // An explicit destination of the database itself keeps the object here.
  TVorSwizzler<VorNestingThing> here(new VorNestingThing(kA));
  // The third argument comes before the class's and the database's destination; nullptr there
  // leaves the choice to them.
  db->addObject(here, false, db);
  EXPECT_EQ(here->getDatabase(), db.get());
}

TEST_F(VorAddDestinationsTest, ADestinationThatOpensNothingFailsAndAddsNothing) {
  db->setAddDestination(second, kA, false);
  // The destination's file goes away: its location names nothing to open.
  second->close(false);
  second->remove();
  TVorSwizzler<VorNestingThing> thing(new VorNestingThing(kA));
  VorExpectFails([&] { db->addObject(thing, false, nullptr); },
                 "The add destination names no database that can be opened!");
  // A failed add must leave no trace: no place in a file, no index entry, no count and no busy
  // mark. FAddRemoveState is static, so a value left over would outlive this database.
  EXPECT_EQ(thing->getMark(), 0u);
  EXPECT_TRUE(IDs(kA).empty());
  EXPECT_EQ(db->getObjectCount(kA, false), 0);
  EXPECT_FALSE(db->isAddRemoveBusy());
  EXPECT_EQ(CVorDatabaseBase::FAddRemoveState, 1);
}

TEST_F(VorAddDestinationsTest, ALinkTakenOutLeavesTheObjectAndBothFreeListsAlone) {
  TVorSwizzler<VorNestingThing> thing(new VorNestingThing(kA));
  // Stored directly in `second` without a use, so the single use seen below comes from the link,
  // whose second argument is true.
  second->addObject(thing, false, nullptr);
  const VorMark mark = thing->getMark();
  ASSERT_NE(mark, 0u);
  db->addXDBLink(thing, true);
  EXPECT_EQ(thing->getMark(), mark) << "still stored where it lives";
  EXPECT_EQ(thing->getDatabase(), second.get());
  EXPECT_EQ(thing->getUseCnt(), 1);
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{thing->getID()});
  EXPECT_EQ(db->getObjectCount(kA, false), 1);
  EXPECT_TRUE(TargetIs(kA, second));
  // The link changes `db` as well, although the object lives in the other file.
  EXPECT_TRUE(db->getHeaderDirty());
  commit();
  second->commit(0, false, nullptr);
  // Both databases are committed before the free extents are noted, so a later difference can only
  // come from taking out the link.
  const auto ownFree = VorFreeExtents(db), theirFree = VorFreeExtents(second);
  db->removeXDBLink(thing, false);
  EXPECT_TRUE(IDs(kA).empty());
  EXPECT_EQ(db->getObjectCount(kA, false), 0);
  EXPECT_FALSE(!!Entry(kA)->fTargetLocation);
  EXPECT_EQ(thing->getMark(), mark) << "its place in the other file is kept";
  EXPECT_EQ(thing->getDatabase(), second.get());
  EXPECT_EQ(IDsIn(second, kA), std::vector<VorObjectID>{thing->getID()});
  EXPECT_EQ(VorFreeExtents(db), ownFree) << "no place of this file was given back";
  EXPECT_EQ(VorFreeExtents(second), theirFree);
  // Removed at home, its place is given back there.
  second->removeObject(thing, false);
  EXPECT_TRUE(IDsIn(second, kA).empty());
  EXPECT_EQ(thing->getMark(), 0u);
  EXPECT_EQ(VorFreeExtents(db), ownFree);
}

TEST_F(VorAddDestinationsTest, RemovingALinkedObjectThroughTheLinkingDatabaseRemovesItAtHome) {
  TVorSwizzler<VorNestingThing> thing(new VorNestingThing(kA));
  second->addObject(thing, true, nullptr);
  db->addXDBLink(thing, false);
  // The uses run 1 after the add, still 1 after the link made with false, and 0 after this remove.
  // Dropping one use per database would not end at 0.
  db->removeObject(thing, true);
  EXPECT_TRUE(IDs(kA).empty());
  EXPECT_TRUE(IDsIn(second, kA).empty());
  EXPECT_EQ(thing->getMark(), 0u);
  EXPECT_EQ(thing->getUseCnt(), 0) << "the use dropped once";
  EXPECT_EQ(db->getObjectCount(kA, false), 0);
  EXPECT_EQ(second->getObjectCount(kA, false), 0);
  // Only an object stored elsewhere can be linked.
  TVorSwizzler<VorNestingThing> loose(new VorNestingThing(kA));
  VorExpectFails([&] { db->addXDBLink(loose, false); },
                 "Only an object stored in another database can be linked!");
}

TEST_F(VorAddDestinationsTest, OnlyADesperateRecycleDropsTheAddLocationWhichIsReadAgainByID) {
  db->setAddDestination(second, 0, false);
  const VorObjectID id = db->addLocation().getEffectiveID();
  ASSERT_NE(id, 0);
  // The location has to be in the file first, since after being dropped from memory it can only
  // come back through its ID.
  commit();
  const VorDesperation saved = CVorRecyclable::GetDesperation();
  // The levels must rise: 0, 1 and 2 keep the location and 3 drops it, and once dropped it would
  // be missing for any level tried later. Each level gets a fresh, very large budget, so only the
  // level decides.
  for (VorLong level : {0, 1, 2, 3}) {
    CVorRecyclable::SetDesperation(VorDesperation(level));
    VorLong budget = 0x7FFFFFFF;
    db->recycle(budget);
    EXPECT_EQ(db->addLocation().getLoaded() == nullptr, level > 2) << level;
    EXPECT_EQ(db->addLocation().getEffectiveID(), id) << level;
  }
  // The level is static and would carry over into other tests. The loop above uses EXPECT and not
  // ASSERT, so a failed check still gets here.
  CVorRecyclable::SetDesperation(saved);
  // Found again by its ID: the next add still goes there.
  EXPECT_EQ(db->getAddDestination(0), second.get());
  EXPECT_EQ(Add(kA)->getDatabase(), second.get());
}

TEST_F(VorAddDestinationsTest, ADeepDestinationReachesSubclassesInOtherCatalogueLeaves) {
  // More classes between A and D than a catalogue leaf holds: D's entry
  // cannot share A's leaf.
  constexpr VorClassID kD = 0x7E5B0000u;
  // The twenty fillers take the IDs 0x7E5A1000 to 0x7E5A1013, all below D's 0x7E5B0000.
  for (VorClassID filler = 0x7E5A1000u; filler < 0x7E5A1000u + 20; ++filler) {
    Define(filler);
    Enter(filler);
  }
  Define(kD, kA);
  Enter(kD);
  TVorSwizzler<CVorClass> leafA, leafD;
  ASSERT_NE(Entry(kA, &leafA), nullptr);
  ASSERT_NE(Entry(kD, &leafD), nullptr);
  // Guards the setup: if A and D shared a leaf, writing A's leaf would carry D's entry along and
  // the test would prove nothing.
  ASSERT_NE(leafA.get(), leafD.get());
  leafA = leafD = nullptr;
  // With the leaves already written, the destination is the only change left, so D's entry
  // survives the reopen only if its own leaf is marked as changed.
  commit();
  db->setAddDestination(second, kA, true);
  Reopen();
  EXPECT_EQ(db->getAddDestination(kD), second.get()) << "the subclass's leaf was written";
  db->setAddDestination(nullptr, kA, true);
  Reopen();
  EXPECT_FALSE(!!Entry(kD)->fAddLocation);
}

TEST_F(VorAddDestinationsTest, TheTargetLocationReadBackIsClearedAtTheLastRemoveAfterAReopen) {
  db->setAddDestination(second, kA, false);
  TVorSwizzler<VorNestingThing> thing = Add(kA);
  ASSERT_EQ(thing->getDatabase(), second.get());
  Reopen();
  ASSERT_TRUE(!!Entry(kA)->fTargetLocation);
  // Checked before anything resolves the location, so the remove below has to find `second` from
  // the stored ID alone.
  EXPECT_EQ(Entry(kA)->fTargetLocation.getLoaded(), nullptr) << "only its ID was read";
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{thing->getID()}) << "the link was written";
  db->removeObject(thing, false);
  EXPECT_TRUE(IDs(kA).empty());
  EXPECT_TRUE(IDsIn(second, kA).empty());
  EXPECT_FALSE(!!Entry(kA)->fTargetLocation);
  // The second reopen shows that the cleared Target Location was written and not just emptied in
  // memory.
  Reopen();
  EXPECT_FALSE(!!Entry(kA)->fTargetLocation);
  EXPECT_EQ(db->getObjectCount(kA, false), 0);
}
