// Tests of transactions: their IDs, the tree of children, what destroying
// one leaves, the busy flag, the commit and revert walk over a laundry, and
// reverts of indexed objects against a model (their answers and the cost
// of a large one).
#include "database/transactions/VorTransaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/VorDatabase.h"
#include "database/transactions/VorLaundry.h"
#include "database/support/VorCommitTestSupport.h"
#include "objects/VorOrder.h"
#include "runtime/VorRecyclable.h"
#include "tests/support/VorLongRun.h"
#include "trees/VorIterator.h"
#include "typed/support/VorTypedTestSupport.h"

namespace {

class VorTransactionTest : public ::testing::Test {
 public:
  ~VorTransactionTest() noexcept override {}

 protected:
  void TearDown() override { db = nullptr; }
  TVorSwizzler<CVorDatabase> db{new CVorDatabase()};
};

std::vector<CVorTransaction*> Children(CVorTransaction* parent) {
  std::vector<CVorTransaction*> children;
  for (CVorTransaction* child = parent->getFirstChild(); child != nullptr; child = child->getNextSibling())
    children.push_back(child);
  return children;
}

TEST_F(VorTransactionTest, IDsComeFromTheCounterOnlyWhenNoneIsGiven) {
  const VorLong before = CVorTransaction::FID;
  TVorSwizzler<CVorTransaction> a(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  TVorSwizzler<CVorTransaction> b(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  TVorSwizzler<CVorTransaction> c(new CVorTransaction(db.get(), nullptr, nullptr, 7));
  EXPECT_EQ(a->getID(), before + 1);
  EXPECT_EQ(b->getID(), before + 2);
  EXPECT_EQ(c->getID(), 7);
  EXPECT_EQ(CVorTransaction::FID, before + 2);
  EXPECT_EQ(a->getClassID(), 0u);
  EXPECT_FALSE(a->isPermanent());
  EXPECT_EQ(a->getDatabase(), db.get());
  EXPECT_EQ(a->findTransaction(1, 2), nullptr);
  EXPECT_FALSE(db->endTransaction(a.get(), true));
}

TEST_F(VorTransactionTest, ChildrenJoinAtTheEndOfTheSiblingChain) {
  TVorSwizzler<CVorTransaction> root(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  auto* first = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  auto* second = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  auto* third = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  EXPECT_EQ(Children(root.get()), (std::vector<CVorTransaction*>{first, second, third}));
  EXPECT_EQ(third->getParentTransaction(), root.get());
  EXPECT_EQ(first->getRefCount(), 1);  // held by the parent only
  EXPECT_EQ(third->getRefCount(), 1);  // held by its earlier sibling only
}

TEST_F(VorTransactionTest, DestroyingAParentReleasesItsChildrenAndDetachesTheHeldOnes) {
  TVorSwizzler<CVorTransaction> root(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  new CVorTransaction(db.get(), nullptr, root.get(), 0);
  TVorSwizzler<CVorTransaction> kept(new CVorTransaction(db.get(), nullptr, root.get(), 0));
  new CVorTransaction(db.get(), nullptr, root.get(), 0);
  EXPECT_EQ(kept->getRefCount(), 2);
  root = nullptr;
  EXPECT_EQ(kept->getRefCount(), 1);
  EXPECT_EQ(kept->getParent(), nullptr);
  EXPECT_EQ(kept->getNextSibling(), nullptr);
}

TEST_F(VorTransactionTest, ABusyTransactionRefusesToCommit) {
  TVorSwizzler<CVorTransaction> t(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  TVorSwizzler<VorCommitThing> thing(new VorCommitThing);
  thing->setMark(0x1000);
  t->objectChanged(thing.get(), kVorChanged);
  EXPECT_FALSE(t->isBusy()) << "the busy flag is put back";
  t->setBusy(true);
  EXPECT_FALSE(t->commit(nullptr, false, false, false, false));
  EXPECT_EQ(thing->getDirtyState(), kVorChanged);
  t->setBusy(false);
}

TEST_F(VorTransactionTest, AChildThatKeepsAnObjectKeepsItsParentsLaundryUntouched) {
  TVorSwizzler<CVorTransaction> root(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  auto* child = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  TVorSwizzler<VorCommitThing> busy(new VorCommitThing), plain(new VorCommitThing);
  busy->setMark(0x1000);
  plain->setMark(0x2000);
  child->objectChanged(busy.get(), kVorRemoved);
  root->objectChanged(plain.get(), kVorChanged);
  // A removed object has no mark by now: the walk only cleans it, no
  // stream is needed. A busy one stays.
  busy->setMark(0);
  busy->setBusy(true);
  EXPECT_FALSE(root->commit(nullptr, false, false, false, false));
  EXPECT_EQ(busy->getDirtyState(), kVorRemoved);
  EXPECT_EQ(plain->getDirtyState(), kVorChanged) << "the parent waits for its children";
  busy->setBusy(false);
  plain->setMark(0);  // nothing to write
  EXPECT_TRUE(root->commit(nullptr, false, false, false, false));
  EXPECT_EQ(busy->getDirtyState(), 0);
  EXPECT_EQ(plain->getDirtyState(), 0);
  EXPECT_EQ(root->laundryHead().getLoadedRoot(), nullptr) << "a finished laundry is dropped";
  EXPECT_EQ(child->laundryHead().getLoadedRoot(), nullptr);
}

// A class with a Long index, over a file.
class VorRevertModelTest : public VorTypedDatabaseTest {
 public:
  ~VorRevertModelTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTypedDatabaseTest::SetUp();
    Index(0x5A);
    Create();
  }
  // The (value, ID) pairs of the class's objects in the Long index's order.
  std::vector<std::pair<VorLong, VorObjectID>> Indexed() {
    CVorOrder order;
    order.addTag(VorTypedTag(0x5A));
    TVorSwizzler<CVorIterator> iterator;
    db->getIterator(iterator, kVorTypedThingID, false, nullptr, &order, true, 0, false);
    std::vector<std::pair<VorLong, VorObjectID>> pairs;
    if (iterator == nullptr) return pairs;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
      auto* thing = dynamic_cast<VorTypedThing*>(object.get());
      if (thing == nullptr) {
        ADD_FAILURE() << "the index handed out something else";
        break;
      }
      pairs.emplace_back(thing->fLong, thing->getID());
    }
    return pairs;
  }
  static std::vector<std::pair<VorLong, VorObjectID>> Expected(const std::map<VorObjectID, VorLong>& model) {
    std::vector<std::pair<VorLong, VorObjectID>> pairs;
    for (const auto& [id, value] : model) pairs.emplace_back(value, id);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }
  TVorSwizzler<VorTypedThing> Load(VorObjectID id) {
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), kVorTypedThingID, id, true, -1);
    return TVorSwizzler<VorTypedThing>(dynamic_cast<VorTypedThing*>(slot.get()));
  }
};

// Random adds, changes of the indexed value and removals, with commits,
// reverts and reopens between them: after every step the index holds
// exactly the pairs of a map (the committed map again after a revert) and
// the class counts as many objects.
TEST_F(VorRevertModelTest, RandomChangesCommitsRevertsAndReopensMatchAMap) {
  std::map<VorObjectID, VorLong> current, committed;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> held;
  std::map<std::string, int> seen;
  for (uint32_t seed : VorModelSeeds(3940)) {
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto pick = [&]() {
      auto at = current.begin();
      std::advance(at, uniform(0, int(current.size()) - 1));
      return at->first;
    };
    auto object = [&](VorObjectID id) {
      auto found = held.find(id);
      if (found != held.end()) return found->second;
      return held[id] = Load(id);
    };
    const long steps = VorModelOperations(1500);
    for (long step = 0; step < steps; ++step) {
      int op = uniform(0, 99);
      if (op < 50 && current.size() >= 600) op = 50;
      std::string what;
      if (op < 50 || current.empty()) {
        const VorLong value = uniform(-60, 60);
        TVorSwizzler<VorTypedThing> made = Add(value);
        current[made->getID()] = value;
        held[made->getID()] = made;
        what = "add";
      } else if (op < 65) {
        const VorObjectID id = pick();
        TVorSwizzler<VorTypedThing> target = object(id);
        ASSERT_NE(target, nullptr) << "step " << step << ": object " << id;
        VorLong value = uniform(-60, 60);
        ASSERT_TRUE(target->setValue(VorTypedTag(0x5A), 0x5A, &value));
        current[id] = value;
        what = "change";
      } else if (op < 80) {
        const VorObjectID id = pick();
        TVorSwizzler<VorTypedThing> victim = object(id);
        ASSERT_NE(victim, nullptr) << "step " << step << ": object " << id;
        db->removeObject(victim.get(), false);
        current.erase(id);
        held.erase(id);
        what = "remove";
      } else if (op < 88) {
        Commit();
        committed = current;
        what = "commit";
      } else if (op < 97) {
        held.clear();
        db->revert(false, nullptr);
        current = committed;
        what = "revert";
      } else {
        held.clear();
        Reopen();
        committed = current;
        what = "reopen";
      }
      ++seen[what];
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " after " + what);
      ASSERT_EQ(Indexed(), Expected(current));
      ASSERT_EQ(db->getObjectCount(kVorTypedThingID, false), long(current.size()));
    }
  }
  for (const char* what : {"add", "change", "remove", "commit", "revert", "reopen"})
    EXPECT_GT(seen[what], 10) << what;
}

// A revert of one transaction of a few thousand added objects, after a
// commit of as many: the file and the index are as the commit left them,
// and the revert steps through the laundry a few times per object, not
// once per object for every other one. (The budget holds the transaction.)
TEST_F(VorRevertModelTest, ALargeRevertIsAsTheCommitLeftItAndCostsAFewStepsPerObject) {
  const VorLong budget = CVorRecyclable::FCacheSize;
  CVorRecyclable::FCacheSize = 64 << 20;
  struct Restore {
    VorLong budget;
    ~Restore() { CVorRecyclable::FCacheSize = budget; }
  } restore{budget};
  std::map<VorObjectID, VorLong> committed;
  for (VorLong i = 0; i < 3000; ++i) committed[Add(i * 7 % 1000)->getID()] = i * 7 % 1000;
  Commit();
  constexpr long kAdded = 4000;
  for (VorLong i = 0; i < kAdded; ++i) Add(i % 500);
  const uint64_t before = CVorIteratorBase::FStepCount;
  db->revert(false, nullptr);
  EXPECT_LE(CVorIteratorBase::FStepCount - before, uint64_t(8 * kAdded));
  EXPECT_EQ(Indexed(), Expected(committed));
  Reopen();
  EXPECT_EQ(Indexed(), Expected(committed));
  EXPECT_EQ(db->getObjectCount(kVorTypedThingID, false), 3000);
}

}  // namespace
