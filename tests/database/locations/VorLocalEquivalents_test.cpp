// A database's own copies of other databases' locations: found again when
// an equal one is stored, else added as a clone under an odd ID.
#include <gtest/gtest.h>

#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "database/locations/VorLocationSwizzlerMember.h"
#include "objects/VorOddIDSwizzler.h"
#include "database/support/VorObjectTestSupport.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "text/VorString.h"

// Checks how db keeps its own copy of the location of second, a different database.
// getLocalEquivalent returns a stored equal location or adds a clone, while findLocalEquivalent
// only looks and leaves the slot null when nothing matches. The later tests reach the same lookup
// indirectly, through a member's fill and through setCloseAction, then use the find call to
// confirm what was stored. Comparing db's next object ID before and after a call shows whether a
// clone was added.
class VorLocalEquivalentsTest : public VorTwoDatabaseTest {
 public:
  ~VorLocalEquivalentsTest() noexcept override {}
};

TEST_F(VorLocalEquivalentsTest, ANewEquivalentTakesTheNextIDMadeOdd) {
  struct Case {
    VorObjectID next, id, after;
  };
  // The ID is the next one rounded up to odd, and the counter moves on by two either way: 40 gives
  // 41 and leaves 42, 41 gives 41 and leaves 43.
  for (const Case& c : {Case{40, 41, 42}, Case{41, 41, 43}}) {
    // Each case needs fresh databases; otherwise the second would find the clone stored by the
    // first and take no new ID.
    TearDown();
    SetUp();
    db->setNextObjectID(c.next);
    TVorSwizzler<CVorLocation> local;
    secondLocation->getLocalEquivalent(local, db);
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local.get(), secondLocation.get()) << "a clone, stored here";
    EXPECT_EQ(local->getID(), c.id);
    EXPECT_EQ(db->getNextObjectID(), c.after);
    // A non-zero mark shows that the clone has a place in the database; the plain clone made
    // without a database keeps mark 0.
    EXPECT_NE(local->getMark(), 0u);
    EXPECT_EQ(local->getDatabase(), db.get());
    EXPECT_TRUE(*local.get() == *secondLocation.get());
  }
}

TEST_F(VorLocalEquivalentsTest, AStoredEquivalentIsFoundAgainAlsoAfterAReopen) {
  TVorSwizzler<CVorLocation> first;
  secondLocation->getLocalEquivalent(first, db);
  ASSERT_NE(first, nullptr);
  const VorObjectID id = first->getID();
  const VorObjectID next = db->getNextObjectID();
  TVorSwizzler<CVorLocation> again;
  secondLocation->getLocalEquivalent(again, db);
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(db->getNextObjectID(), next) << "no second clone";
  // A location stored in the database is its own equivalent there.
  TVorSwizzler<CVorLocation> itself;
  first->findLocalEquivalent(itself, db);
  EXPECT_EQ(itself.get(), first.get());
  // All references are dropped before the reopen, so that the find below depends on what the file
  // holds and not on objects this test keeps alive.
  first = again = itself = nullptr;
  Reopen();
  TVorSwizzler<CVorLocation> read;
  secondLocation->findLocalEquivalent(read, db);
  ASSERT_NE(read, nullptr) << "read back from the file by the walk";
  EXPECT_EQ(read->getID(), id);
  EXPECT_TRUE(*read.get() == *secondLocation.get());
  // The database's own location is not one it stores.
  TVorSwizzler<CVorContainerLocation> own;
  db->getLocation(own);
  TVorSwizzler<CVorLocation> none;
  own->findLocalEquivalent(none, db);
  EXPECT_EQ(none, nullptr);
}

TEST_F(VorLocalEquivalentsTest, WithoutADatabaseTheEquivalentIsAPlainClone) {
  TVorSwizzler<CVorLocation> copy;
  // With a null database there is nowhere to search or store, so the get still yields a clone but
  // the find below yields nothing.
  secondLocation->getLocalEquivalent(copy, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), secondLocation.get());
  EXPECT_EQ(copy->getMark(), 0u);
  EXPECT_TRUE(*copy.get() == *secondLocation.get());
  TVorSwizzler<CVorLocation> untouched;
  secondLocation->findLocalEquivalent(untouched, nullptr);
  EXPECT_EQ(untouched, nullptr);
}

namespace {

// An owner of one one-word location field.
class VorLocationHolder : public CVorPersist {
 public:
  TVorOddIDSwizzler<CVorContainerLocation> fWhere;
};

}  // namespace

TEST_F(VorLocalEquivalentsTest, ALocationMemberFilledFromAnotherDatabaseTakesItsLocalEquivalent) {
  TVorContainerLocationSwizzlerMember member(VorFieldOffset(&VorLocationHolder::fWhere), 0x30C06C63u,
                                             "Where");
  TVorSwizzler<VorLocationHolder> owner(new VorLocationHolder);
  owner->setParent(db);
  TVorSwizzler<VorLocationHolder> source(new VorLocationHolder);
  source->setParent(second);
  // The source's own fWhere was never set: the fill works from the database the source lives in,
  // not from the value of its field.
  member.fill(owner.get(), owner.get(), static_cast<CVorPersistBase*>(source.get()));
  TVorSwizzler<CVorLocation> local;
  // Find is used here rather than get, because get would add the missing clone itself and hide a
  // fill that stored nothing.
  secondLocation->findLocalEquivalent(local, db);
  ASSERT_NE(local, nullptr) << "the fill added the equivalent to the owner's database";
  EXPECT_EQ(owner->fWhere.getID(), local->getID());
  EXPECT_EQ(owner->fWhere.getID() % 2, 1);
  // A second fill finds the same one.
  TVorSwizzler<VorLocationHolder> other(new VorLocationHolder);
  other->setParent(db);
  member.fill(other.get(), other.get(), static_cast<CVorPersistBase*>(source.get()));
  EXPECT_EQ(other->fWhere.getID(), local->getID());
}

TEST_F(VorLocalEquivalentsTest, ACloseActionForAnotherDatabaseIsKeptInItsLocationHere) {
  EXPECT_EQ(second->getCloseAction(db), 0) << "nothing recorded";
  // The value goes into db's copy of second's location, which is created here because none exists
  // yet.
  second->setCloseAction(6, db);
  EXPECT_EQ(second->getCloseAction(db), 6);
  EXPECT_EQ(second->getCloseAction(nullptr), 2) << "its own close action is another thing";
  TVorSwizzler<CVorLocation> kept;
  secondLocation->findLocalEquivalent(kept, db);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->getDatabase(), db.get());
  // Writes the copy with 6 first, so that the 4 set below has to replace a value already in the
  // file.
  commit();
  const VorObjectID next = db->getNextObjectID();
  // Changed after it was written: the change reaches the file too.
  second->setCloseAction(4, db);
  EXPECT_EQ(db->getNextObjectID(), next) << "the same location, no second clone";
  kept = nullptr;
  Reopen();
  EXPECT_EQ(second->getCloseAction(db), 4) << "read back from the file";
  // A database that keeps no copy of this one's location records nothing.
  EXPECT_EQ(db->getCloseAction(second), 0);
}
