// Tests of a database's answer to the memory budget (recycle at each
// desperation, in each mode, with and without budget) and of its file
// space forwarders; and of recycling a real database on a small budget
// (the failure of one transaction past the budget and how soon it comes,
// commits that keep the memory in use within the budget, a model run of
// adds, changes, removals, reverts and reopens on a small budget, the
// passes and the quantum).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorCommitTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "support/VorFailure.h"
#include "trees/VorIterator.h"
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

// --- recycling a real database on a small budget ------------------------------------------

namespace {

// A recyclable beside the database that gives nothing back and notes the
// memory in use each time recycling asks it.
class Watcher : public CVorRecyclable {
 public:
  bool recycle(VorLong&) const override {
    ++fAsked;
    fLastUsed = CVorRecyclable::FCacheUsed;
    return false;
  }
  void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const override { holder = nullptr; }
  mutable long fAsked = 0;
  mutable VorLong fLastUsed = 0;
};

// Objects of class A with a Long member X and a Long index on it: X drawn at
// random, so that every leaf of that index takes changes.
class VorRecyclingBudgetTest : public VorObjectTest {
 public:
  VorRecyclingBudgetTest() { fWithLongX = true; }
  ~VorRecyclingBudgetTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectTest::SetUp();
    AddLongIndex(kVorObjA, kVorObjA);
  }
  void TearDown() override {
    CVorRecyclable::FCacheSize = fCacheSize;
    CVorRecyclable::FReserveSize = fReserveSize;
    CVorRecyclable::SetRecycleGoal(fGoal);
    CVorRecyclable::SetDesperation(fDesperation);
    VorObjectTest::TearDown();
  }
  // A new object of A with `x`, added; the caller's handle is released.
  VorObjectID addThing(VorLong x) {
    TVorSwizzler<VorNestingThing> thing(new VorNestingThing(kVorObjA));
    thing->fX = x;
    db->addObject(thing, false, nullptr);
    return thing->getID();
  }
  // The X of the object the Long index finds for `x`; -1 when none.
  VorLong findX(VorLong x) {
    TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorObjXTag, x));
    CVorSwizzler slot;
    db->findObject(slot, kVorObjA, false, key.get(), -1);
    auto* found = dynamic_cast<VorNestingThing*>(slot.get());
    return found == nullptr ? -1 : found->fX;
  }

  // The X of the object the class extent finds for `id`; -1 when none.
  VorLong findByID(VorObjectID id) {
    TVorSwizzler<CVorKey> key(new CVorIDKey(id));
    CVorSwizzler slot;
    db->findObject(slot, kVorObjA, false, key.get(), -1);
    auto* found = dynamic_cast<VorNestingThing*>(slot.get());
    return found == nullptr || found->getID() != id ? -1 : found->fX;
  }
  // The X of every object, walked in X order.
  std::vector<VorLong> walkInXOrder() {
    TVorSwizzler<CVorIterator> iterator;
    CVorOrder order;
    order.addTag(kVorObjXTag);
    db->getIterator(iterator, kVorObjA, false, nullptr, &order, true, 0, false);
    std::vector<VorLong> walked;
    if (iterator == nullptr) return walked;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
      walked.push_back(static_cast<VorNestingThing*>(object.get())->fX);
    return walked;
  }

  VorLong fCacheSize = CVorRecyclable::FCacheSize;
  VorLong fReserveSize = CVorRecyclable::FReserveSize;
  VorLong fGoal = CVorRecyclable::GetRecycleGoal();
  VorDesperation fDesperation = CVorRecyclable::GetDesperation();
};

// One transaction of 10^5 objects at the default budget (4 MiB, 1 MiB of it
// reserve): dirty objects cannot go, so recycling fails with "Out of
// memory!" once the memory in use reaches the budget, and not before; it
// gets there in seconds, not in the minute that walking every dirty entry
// again at each allocation took.
TEST_F(VorRecyclingBudgetTest, OneTransactionPastTheDefaultBudgetFailsPromptlyAtTheBudget) {
  CVorRecyclable::FCacheSize = CVorRecyclable::kDefaultCacheSize;
  CVorRecyclable::FReserveSize = CVorRecyclable::kDefaultReserveSize;
  Watcher watcher;
  std::mt19937 random(39);
  std::uniform_int_distribution<VorLong> anyX(0, 1000000);
  long added = 0;
  const auto start = std::chrono::steady_clock::now();
  const std::string message = VorFailureMessage([&] {
    for (; added < 100000; ++added) addThing(anyX(random));
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const VorLong usedAtFailure = watcher.fLastUsed;
  CVorRecyclable::FCacheSize = 0;  // the rest of the test runs without a budget
  EXPECT_EQ(message, "Out of memory!");
  // The last walk found the memory in use at or above the budget; every
  // earlier one, below it, returned without failing.
  EXPECT_GE(usedAtFailure, CVorRecyclable::kDefaultCacheSize);
  EXPECT_GT(watcher.fAsked, 3);
  EXPECT_GT(added, 5000);
#ifdef NDEBUG
  const double limit = 5;
#else
  const double limit = 40;  // unoptimised or instrumented builds
#endif
  EXPECT_LT(seconds, limit) << added << " objects added";
}

// On a small budget with a commit every 250 objects, adding, finding and
// walking never take the memory in use past the budget: what each commit
// cleaned and what each find loaded is dropped again.
TEST_F(VorRecyclingBudgetTest, CommitsEveryFewHundredKeepAddsFindsAndWalksWithinASmallBudget) {
  CVorRecyclable::FCacheSize = 0x40000;  // 256 KiB
  CVorRecyclable::FReserveSize = 0x10000;
  std::mt19937 random(3939);
  std::uniform_int_distribution<VorLong> anyX(0, 60000);
  std::map<VorObjectID, VorLong> model;
  VorLong peak = 0;
  for (int i = 1; i <= 6000; ++i) {
    const VorLong x = anyX(random);
    model[addThing(x)] = x;
    if (i % 250 == 0) {
      ASSERT_EQ(db->commit(0, false, nullptr), 1);
    }
    peak = std::max(peak, CVorRecyclable::FCacheUsed);
  }
  EXPECT_LE(peak, CVorRecyclable::FCacheSize);
  Reopen();
  AddLongIndex(kVorObjA, kVorObjA);
  std::multiset<VorLong> xs;
  for (const auto& object : model) xs.insert(object.second);
  std::uniform_int_distribution<int> anyObject(0, int(model.size()) - 1);
  for (int i = 0; i < 2000; ++i) {
    auto at = model.begin();
    std::advance(at, anyObject(random));
    ASSERT_EQ(findX(at->second), at->second) << "object " << at->first;
    peak = std::max(peak, CVorRecyclable::FCacheUsed);
  }
  // The walk in X order sees every object once, in order.
  TVorSwizzler<CVorIterator> iterator;
  CVorOrder order;
  order.addTag(kVorObjXTag);
  db->getIterator(iterator, kVorObjA, false, nullptr, &order, true, 0, false);
  ASSERT_NE(iterator, nullptr);
  std::vector<VorLong> walked;
  CVorSwizzler object;
  for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
    walked.push_back(static_cast<VorNestingThing*>(object.get())->fX);
    peak = std::max(peak, CVorRecyclable::FCacheUsed);
  }
  EXPECT_EQ(walked, std::vector<VorLong>(xs.begin(), xs.end()));
  EXPECT_LE(peak, CVorRecyclable::FCacheSize);
}

// Random adds, changes, removals, finds by ID and by X, commits, reverts
// and reopens on a budget that holds only a fraction of the objects and
// nodes, against a model: objects and the leaves of the class extent and
// of the index are dropped and read back all the time, and every answer
// stays the model's; the memory in use never passes the budget.
TEST_F(VorRecyclingBudgetTest, ASmallBudgetKeepsEveryAnswerThroughChangesRevertsAndReopens) {
  CVorRecyclable::FCacheSize = 0x20000;  // 128 KiB
  CVorRecyclable::FReserveSize = 0x8000;
  // A small quantum: each recycling drops a few objects and nodes, not
  // nearly all, so that loaded and dropped ones mix all the time.
  struct Quantum {
    VorLong saved = CVorRecyclable::FRecycleQuantum;
    ~Quantum() { CVorRecyclable::FRecycleQuantum = saved; }
  } quantum;
  CVorRecyclable::FRecycleQuantum = 0x1000;
  std::mt19937 random(3941);
  std::uniform_int_distribution<VorLong> anyX(0, 20000);
  std::uniform_int_distribution<int> anyStep(0, 99);
  std::map<VorObjectID, VorLong> model, committed;
  // The class and index definitions are committed: reverts keep them.
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  auto anyObject = [&]() {
    auto at = model.begin();
    std::advance(at, std::uniform_int_distribution<int>(0, int(model.size()) - 1)(random));
    return at;
  };
  int reverts = 0, removals = 0;
  int changes = 0;  // since the last commit: a revert needs a transaction to throw away
  for (int step = 1; step <= 12000; ++step) {
    const int kind = anyStep(random);
    if (kind < 50 || model.empty()) {
      const VorLong x = anyX(random);
      model[addThing(x)] = x;
      ++changes;
    } else if (kind < 62) {
      const auto at = anyObject();
      TVorSwizzler<CVorKey> key(new CVorIDKey(at->first));
      CVorSwizzler slot;
      db->findObject(slot, kVorObjA, false, key.get(), -1);
      ASSERT_NE(slot.get(), nullptr) << "object " << at->first << " at step " << step;
      db->removeObject(static_cast<CVorPersistBase*>(slot.get()), false);
      model.erase(at);
      ++removals;
      ++changes;
    } else if (kind < 72) {
      // A change of X: the object leaves its index entry and enters anew.
      const auto at = anyObject();
      TVorSwizzler<CVorKey> key(new CVorIDKey(at->first));
      CVorSwizzler slot;
      db->findObject(slot, kVorObjA, false, key.get(), -1);
      ASSERT_NE(slot.get(), nullptr) << "object " << at->first << " at step " << step;
      const VorLong x = anyX(random);
      ASSERT_TRUE(static_cast<CVorPersistBase*>(slot.get())->setValue(kVorObjXTag, PVorLongType::FTypeCode, &x));
      at->second = x;
      ++changes;
    } else if (kind < 92) {
      const auto at = anyObject();
      ASSERT_EQ(findByID(at->first), at->second) << "object " << at->first << " at step " << step;
      ASSERT_EQ(findX(at->second), at->second) << "step " << step;
    } else if (kind < 94 && changes > 0) {
      db->revert(false, nullptr);
      model = committed;
      ++reverts;
      changes = 0;
    }
    if (changes >= 200 || kind >= 98) {
      ASSERT_EQ(db->commit(0, false, nullptr), 1);
      committed = model;
      changes = 0;
    }
    if (step % 4000 == 0) {
      Reopen();
      AddLongIndex(kVorObjA, kVorObjA);
      ASSERT_EQ(db->commit(0, false, nullptr), 1);
      committed = model;
      changes = 0;
    }
    ASSERT_LE(CVorRecyclable::FCacheUsed, CVorRecyclable::FCacheSize) << "step " << step;
  }
  EXPECT_GT(reverts, 10);
  EXPECT_GT(removals, 1000);
  // The objects alone do not fit the budget, which was kept: loaded ones
  // were dropped and read back all along.
  EXPECT_GT(VorLong(model.size() * sizeof(VorNestingThing)), CVorRecyclable::FCacheSize);
  std::vector<VorObjectID> ids;
  std::multiset<VorLong> xs;
  for (const auto& object : model) {
    ids.push_back(object.first);
    xs.insert(object.second);
  }
  EXPECT_EQ(IDs(kVorObjA), ids);
  EXPECT_EQ(walkInXOrder(), std::vector<VorLong>(xs.begin(), xs.end()));
  for (const auto& object : model) ASSERT_EQ(findByID(object.first), object.second) << "object " << object.first;
  Reopen();
  AddLongIndex(kVorObjA, kVorObjA);
  EXPECT_EQ(IDs(kVorObjA), ids);
  EXPECT_EQ(walkInXOrder(), std::vector<VorLong>(xs.begin(), xs.end()));
}

// Recycling a stored, clean database in quantum steps: each call gives
// back its target (the amount rounded down to the quantum, plus one
// quantum) and stops there; loaded objects go in the first pass while there
// are any, leaves in the second, inner nodes in the third; with nothing
// left to drop the call returns while the memory in use is below the
// budget and fails with "Out of memory!" once it is not.
TEST_F(VorRecyclingBudgetTest, QuantumStepsDropObjectsFirstThenLeavesThenInnerNodes) {
  CVorRecyclable::FCacheSize = 0;
  std::mt19937 random(393);
  std::uniform_int_distribution<VorLong> anyX(0, 30000);
  std::vector<VorLong> xs;
  for (int i = 0; i < 3000; ++i) {
    xs.push_back(anyX(random));
    addThing(xs.back());
  }
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  CVorRecyclable::FCacheSize = 0x7FFFFFFF;
  CVorRecyclable::FReserveSize = 0;
  const VorLong quantum = CVorRecyclable::FRecycleQuantum;
  std::vector<VorDesperation> passes;
  for (int step = 0; step < 1000; ++step) {
    const VorLong before = CVorRecyclable::FCacheUsed;
    const VorLong amount = step % 2 == 0 ? 1 : quantum + 5;  // targets of one and two quanta
    const VorLong target = amount / quantum * quantum + quantum;
    if (before <= target) break;
    CVorRecyclable::Recycle(amount);
    const VorLong freed = before - CVorRecyclable::FCacheUsed;
    EXPECT_EQ(CVorRecyclable::GetRecycleGoal(), before - target);
    if (CVorRecyclable::FCacheUsed > CVorRecyclable::GetRecycleGoal()) break;  // nothing more to drop
    // Reached, and stopped there: no more than one node past the target.
    EXPECT_GE(freed, target);
    EXPECT_LT(freed, target + 4096) << "step " << step;
    passes.push_back(CVorRecyclable::GetDesperation());
  }
  ASSERT_FALSE(passes.empty());
  EXPECT_EQ(passes.front(), kVorDesperationNone);
  EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end()));
  EXPECT_NE(std::find(passes.begin(), passes.end(), kVorDesperationSome), passes.end());
  // Nothing left that may go: below the budget the call returns, at it it
  // fails.
  CVorRecyclable::FCacheSize = CVorRecyclable::FCacheUsed + 1;
  EXPECT_EQ(VorFailureMessage([] { CVorRecyclable::Recycle(1); }), "<no failure>");
  EXPECT_EQ(CVorRecyclable::GetDesperation(), kVorDesperationHigh);
  CVorRecyclable::FCacheSize = CVorRecyclable::FCacheUsed;
  EXPECT_EQ(VorFailureMessage([] { CVorRecyclable::Recycle(1); }), "Out of memory!");
  // Everything dropped reads back.
  CVorRecyclable::FCacheSize = 0;
  for (int i = 0; i < 3000; i += 97) EXPECT_EQ(findX(xs[size_t(i)]), xs[size_t(i)]);
}

}  // namespace
