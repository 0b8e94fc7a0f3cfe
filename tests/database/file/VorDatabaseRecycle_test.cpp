// Tests of a database's answer to the memory budget (recycle at each
// desperation, in each mode, with and without budget) and of its file
// space forwarders.
#include <gtest/gtest.h>

#include <string>

#include "database/VorDatabase.h"
#include "database/support/VorCommitTestSupport.h"
#include "runtime/VorRecyclable.h"
#include "trees/VorEntry.h"

namespace {

class VorDatabaseRecycleTest : public VorCommitTest {
 public:
  ~VorDatabaseRecycleTest() noexcept override {}

 protected:
  void SetUp() override {
    VorCommitTest::SetUp();
    fGoal = CVorRecyclable::GetRecycleGoal();
    fDesperation = CVorRecyclable::GetDesperation();
  }
  void TearDown() override {
    CVorRecyclable::SetRecycleGoal(fGoal);
    CVorRecyclable::SetDesperation(fDesperation);
    VorCommitTest::TearDown();
  }
  // A stored, clean free list and catalogue, both loaded, that only their
  // heads hold; and one dirty object waiting in the laundry.
  void prepare() {
    const VorMark hole = db->getSpace(64);
    catalogueIndex({add(1).get()});
    db->freeSpace(hole, 64);
    ASSERT_EQ(db->commit(0, false, nullptr), 1);
    ASSERT_NE(db->freeListHead().getLoadedRoot(), nullptr);
    ASSERT_NE(db->catalogueHead().getLoadedRoot(), nullptr);
    // Its space comes from the end of the file: the free list stays clean.
    db->setFastAllocation(true);
    dirty = add(2);
    db->setFastAllocation(false);
    ASSERT_EQ(db->getDirtyCount(), 1);
  }
  // Whether the catalogue's object was dropped from memory (with its node
  // or, at desperation 0, which keeps index nodes, from its entry).
  bool catalogueDropped() {
    CVorCollection* root = db->catalogueHead().getLoadedRoot();
    if (root == nullptr) return true;
    return static_cast<EVorEntryDirect*>(root->getEntry(0))->fPointer == nullptr;
  }
  TVorSwizzler<VorCommitThing> dirty;

 private:
  VorLong fGoal = 0;
  VorDesperation fDesperation = kVorDesperationNone;
};

TEST_F(VorDatabaseRecycleTest, CommitsOnlyInBulkWorkWhenDesperateThenPurgesWhileBudgetLasts) {
  const VorLong kBig = 0x7FFFFFFF;
  const struct {
    VorDesperation desperation;
    VorUShort mode;
    VorLong budget;
    bool highGoal;  // the goal is reached once anything is purged
    bool commits, freeListPurged, cataloguePurged, answer;
  } rows[] = {
      {kVorDesperationNone, 0, kBig, false, false, true, true, false},
      {kVorDesperationSome, 0, kBig, false, false, true, true, false},
      {kVorDesperationHigh, 0, kBig, false, false, true, true, false},
      {kVorDesperationNone, 1, kBig, false, false, true, true, false},
      {kVorDesperationSome, 1, kBig, false, false, true, true, false},
      {kVorDesperationHigh, 1, kBig, false, true, true, true, false},
      {kVorDesperationHigh, 2, kBig, false, true, true, true, false},
      // The commit frees the laundry: those bytes cover a budget of 1.
      {kVorDesperationHigh, 1, 1, false, true, false, false, false},
      {kVorDesperationHigh, 1, 0, false, true, false, false, false},
      {kVorDesperationSome, 1, 0, false, false, false, false, false},
      // The free list's purge reaches the goal: the catalogue stays.
      {kVorDesperationSome, 0, kBig, true, false, true, false, true},
  };
  int n = 0;
  for (const auto& row : rows) {
    const std::string where = "row " + std::to_string(n++);
    openDatabase("recycle" + std::to_string(n) + ".db");
    prepare();
    db->setMode(row.mode);
    CVorRecyclable::SetDesperation(row.desperation);
    CVorRecyclable::SetRecycleGoal(row.highGoal ? 0x7FFFFFFF : 0);
    VorLong budget = row.budget;
    const bool answer = db->recycle(budget);
    EXPECT_EQ(answer, row.answer) << where;
    EXPECT_EQ(db->getDirtyCount() == 0, row.commits) << where;
    EXPECT_EQ(dirty->getDirtyState() == 0, row.commits) << where;
    EXPECT_EQ(db->freeListHead().getLoadedRoot() == nullptr, row.freeListPurged) << where;
    EXPECT_EQ(catalogueDropped(), row.cataloguePurged) << where;
    if (row.budget == kBig && !row.highGoal) {
      EXPECT_GT(budget, 0) << where;
    }
    db->setMode(0);
    dirty = nullptr;
    db->setCloseAction(2, nullptr);
    db->close(false);
  }
}

TEST_F(VorDatabaseRecycleTest, ARecyclingCommitRunsNoDeferredFrees) {
  prepare();
  // A free deferred while the list is busy waits as a chore.
  db->freeList().fBusy = true;
  const VorMark extent = db->getSpace(8);
  db->getSpace(8);
  db->freeSpace(extent, 8);
  db->freeList().fBusy = false;
  ASSERT_EQ(db->getDeferredFreeCount(), 1);
  db->setMode(1);
  CVorRecyclable::SetDesperation(kVorDesperationHigh);
  VorLong budget = 0;
  db->recycle(budget);
  EXPECT_EQ(db->getDirtyCount(), 0) << "it committed";
  EXPECT_EQ(db->getDeferredFreeCount(), 1) << "but ran no deferred free";
  db->setMode(0);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getDeferredFreeCount(), 0);
}

TEST_F(VorDatabaseRecycleTest, FastAllocationNests) {
  db->setFastAllocation(true);
  db->setFastAllocation(true);
  db->setFastAllocation(false);
  EXPECT_EQ(db->getFastAllocationCount(), 1);
  db->setFastAllocation(false);
  EXPECT_EQ(db->getFastAllocationCount(), 0);
}

}  // namespace
