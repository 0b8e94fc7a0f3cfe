// Leaf nodes and the trees they make: a model test of inserts and deletes
// against std::multiset on trees of 4-entry and of 32-entry leaves (stored
// and read back at intervals), the root split, the split positions, the
// delete thresholds, the purge cursor, setCount, and a failed root split.
#include "trees/VorNode.h"

#include <gtest/gtest.h>

#include "tests/support/VorLongRun.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorInode.h"

namespace {

class VorNodeTest : public VorTreesTest {
 protected:
  // The IDs in a tree of `leafClass` after inserting `ids` in order.
  VorTreeHarness& tree(VorClassID leafClass = CVorIDList::kClassID) {
    harness = std::make_unique<VorTreeHarness>(&database, database.handle(), leafClass);
    return *harness;
  }
  std::unique_ptr<VorTreeHarness> harness;
};

std::vector<VorObjectID> Evens(VorObjectID from, VorObjectID to) {
  std::vector<VorObjectID> ids;
  for (VorObjectID id = from; id <= to; id += 2) ids.push_back(id);
  return ids;
}

// The number of operations of the model test for each seed:
// VOR_TREE_MODEL_OPS when set, else 20000, which keeps CI fast, or 10^6 in
// the long run (tests/support/VorLongRun.h).
long ModelOperations() {
  const long fallback = VorModelOperations(20000);
  const char* text = std::getenv("VOR_TREE_MODEL_OPS");
  if (text == nullptr) return fallback;
  long count = std::strtol(text, nullptr, 10);
  return count > 0 ? count : fallback;
}

class VorTreeModel : public VorNodeTest, public ::testing::WithParamInterface<VorClassID> {
 protected:
  // Random inserts and deletes, `operations` for each seed, checked against
  // a multiset after every step, with store-and-reload at intervals. The
  // tree's size drifts up and down between empty and a few hundred entries,
  // so that it grows and shrinks through several levels; each seed goes on
  // where the last one left the tree.
  void run(const std::vector<uint32_t>& seeds, long operations) {
    VorTreeHarness& t = tree(GetParam());
    // Room for every node the run stores (the free-list double never reuses
    // an extent).
    file.stream.setFile(std::vector<uint8_t>(size_t(32) << 20, 0xEE));
    file.stream.setLengths(freeList.end, freeList.end);
    std::multiset<VorObjectID> model;
    std::mt19937 random;
    bool growing = true;
    for (uint32_t seed : seeds) {
      random.seed(seed);
      SCOPED_TRACE("seed " + std::to_string(seed));
      for (long step = 0; step < operations; ++step) {
        if (model.size() > 300) growing = false;
        if (model.empty()) growing = true;
        const bool insert = model.empty() || random() % 100 < (growing ? 65u : 35u);
        if (insert) {
          const VorObjectID id = VorObjectID(1 + random() % 400);
          t.insert(id);
          model.insert(id);
        } else {
          auto victim = model.begin();
          std::advance(victim, random() % model.size());
          const VorObjectID id = *victim;
          ASSERT_TRUE(t.remove(id)) << "step " << step;
          model.erase(victim);
        }
        const std::vector<VorObjectID> expected(model.begin(), model.end());
        const std::string problems = t.check(expected);
        ASSERT_EQ(problems, "") << "step " << step << (insert ? " insert" : " delete");
        if (step % 2500 == 2499) {
          // Stored and read back: the nodes come from the file from now on.
          // (The free-list double hands out marks past the end; the file
          // grows to hold them as a real free list makes it.)
          ASSERT_LT(freeList.end, VorMark(32) << 20);
          file.stream.setLengths(freeList.end, freeList.end);
          t.commit(&file.stream);
          t.drop();
          ASSERT_EQ(t.check(expected), "") << "after reloading at step " << step;
        }
      }
    }
  }
};

TEST_P(VorTreeModel, RandomInsertsAndDeletesMatchAMultiset) {
  run(VorModelSeeds(20261226u), ModelOperations());
}

// Found by the long run: at step 31762 of this seed an inner node below the
// root is left with one leaf while its only sibling is full; it must take a
// child from the sibling, not put its leaf a level above the others.
TEST_P(VorTreeModel, AnInnerNodeLeftWithOneChildBesideFullOnesKeepsTheLeavesLevel) {
  run({20261230u}, 31800);
}

INSTANTIATE_TEST_SUITE_P(LeafClasses, VorTreeModel,
                         ::testing::Values(kVorSmallLeafClassID, CVorIDList::kClassID));

TEST_F(VorNodeTest, The33rdInsertIntoAFullRootLeafGrowsANewInnerRoot) {
  VorTreeHarness& t = tree();
  for (VorObjectID id : Evens(2, 64)) t.insert(id);
  TVorSwizzler<CVorCollection> oldRoot = t.root();
  ASSERT_TRUE(oldRoot->isLeaf());
  ASSERT_EQ(oldRoot->getCount(), 32);
  t.insert(33);
  TVorSwizzler<CVorCollection> root = t.root();
  ASSERT_NE(root, oldRoot.get());
  EXPECT_FALSE(root->isLeaf());
  EXPECT_TRUE(root->isRoot());
  EXPECT_EQ(VorClassID(root->getID()), CVorIDList::kClassID);
  EXPECT_EQ(root->getFruitCount(), 33);
  ASSERT_EQ(root->getCount(), 2);
  auto* inner = static_cast<CVorInode*>(root.get());
  EXPECT_EQ(inner->loadedChild(0), oldRoot.get());
  EXPECT_EQ(oldRoot->getID(), 0);
  EXPECT_FALSE(oldRoot->isRoot());
  // 33 belongs at index 16: the old root keeps 2 .. 32, the sibling starts
  // with 33.
  EXPECT_EQ(VorLeafIDs(oldRoot), Evens(2, 32));
  std::vector<VorObjectID> right = {33};
  for (VorObjectID id : Evens(34, 64)) right.push_back(id);
  EXPECT_EQ(VorLeafIDs(inner->loadedChild(1)), right);
  std::vector<VorObjectID> all = Evens(2, 64);
  all.insert(std::lower_bound(all.begin(), all.end(), 33), 33);
  EXPECT_EQ(t.check(all), "");
}

TEST_F(VorNodeTest, ASplitPutsTheEntryIntoTheHalfThatHoldsItsPosition) {
  struct Case {
    VorObjectID id;      // inserted into a full leaf of 2, 4, .., 64
    VorLong left, right; // entries of the two halves afterwards
    VorLong rightFirst;  // the right half's first ID
  };
  const Case cases[] = {
      {21, 17, 16, 34},  // position 10: the child keeps 0 .. 15 and the new one
      {41, 16, 17, 34},  // position 20: the sibling gets it at its position 4
      {33, 16, 17, 33},  // position 16: the sibling's first entry
      {99, 32, 1, 99},   // appended: no entry moves, the sibling holds it alone
  };
  for (const Case& c : cases) {
    VorTreeHarness& t = tree();
    for (VorObjectID id : Evens(2, 64)) t.insert(id);
    t.insert(c.id);
    auto* root = static_cast<CVorInode*>(t.root().get());
    ASSERT_EQ(root->getCount(), 2) << c.id;
    EXPECT_EQ(root->loadedChild(0)->getCount(), c.left) << c.id;
    EXPECT_EQ(root->loadedChild(1)->getCount(), c.right) << c.id;
    EXPECT_EQ(VorLeafIDs(root->loadedChild(1)).front(), c.rightFirst) << c.id;
    std::vector<VorObjectID> all = Evens(2, 64);
    all.insert(std::lower_bound(all.begin(), all.end(), c.id), c.id);
    EXPECT_EQ(t.check(all), "") << c.id;
  }
}

TEST_F(VorNodeTest, FifteenLeftCombineSixteenDoNot) {
  VorTreeHarness& t = tree();
  std::vector<VorObjectID> all = Evens(2, 64);
  for (VorObjectID id : all) t.insert(id);
  t.insert(33);  // leaves of 16 (2 .. 32) and 17 (33 .. 64)
  all.insert(std::lower_bound(all.begin(), all.end(), 33), 33);
  ASSERT_EQ(t.depth(), 2);
  // The right leaf left with 16: no merge.
  ASSERT_TRUE(t.remove(64));
  all.pop_back();
  EXPECT_EQ(t.depth(), 2);
  EXPECT_EQ(t.check(all), "");
  // Left with 15: merged with its left sibling (16 + 15 fit in 32), and the
  // root left with one child collapses into it.
  ASSERT_TRUE(t.remove(62));
  all.pop_back();
  EXPECT_EQ(t.depth(), 1);
  EXPECT_EQ(t.root()->getCount(), 31);
  EXPECT_EQ(t.check(all), "");
}

TEST_F(VorNodeTest, ABusyParentIsNotAskedToCombine) {
  VorTreeHarness& t = tree();
  for (VorObjectID id : Evens(2, 64)) t.insert(id);
  t.insert(33);
  TVorSwizzler<CVorCollection> root = t.root();
  root->setBusy(true);
  ASSERT_TRUE(t.remove(64));
  ASSERT_TRUE(t.remove(62));
  EXPECT_EQ(t.depth(), 2);
  root->setBusy(false);
}

TEST_F(VorNodeTest, DeletingTheLastEntryOfAStoredRootEmptiesTheHeadAndFreesTheRoot) {
  VorTreeHarness& t = tree();
  t.insert(7);
  TVorSwizzler<CVorCollection> root = t.root();
  const VorMark mark = root->getMark();
  ASSERT_NE(mark, 0u);
  ASSERT_TRUE(t.remove(7));
  EXPECT_EQ(t.root(), nullptr);
  EXPECT_EQ(t.head.getMark(), 0u);
  EXPECT_EQ(root->getMark(), 0u);
  bool freed = false;
  for (auto& extent : freeList.freed) freed = freed || extent.first == mark;
  EXPECT_TRUE(freed);
}

// Purge cursor at 5 in a root leaf of 10 entries.
TEST_F(VorNodeTest, ThePurgeCursorStaysOnItsEntry) {
  struct Case {
    bool insert;
    VorLong index;
    VorUShort cursor;
  };
  const Case cases[] = {{true, 3, 6}, {false, 3, 4}, {false, 7, 5}, {true, 5, 6}, {true, 6, 5}};
  for (const Case& c : cases) {
    TVorSwizzler<CVorIDList> leaf(new CVorIDList);
    CVorDoDBVerb verb(nullptr, nullptr, nullptr);
    EVorEntryIndirect entry;
    for (VorLong i = 0; i < 10; ++i) {
      entry.fID = i + 1;
      leaf->insertEntry(verb, i, &entry, nullptr);
    }
    leaf->setPurgeCursor(5);
    if (c.insert) {
      entry.fID = 50;
      leaf->insertEntry(verb, c.index, &entry, nullptr);
    } else {
      leaf->reallyDeleteEntry(verb, c.index);
    }
    EXPECT_EQ(leaf->getPurgeCursor(), c.cursor) << (c.insert ? "insert at " : "delete at ") << c.index;
  }
}

TEST_F(VorNodeTest, SetCountMarksOnlyRealChangesAndResetsACursorPastTheEnd) {
  VorTreeHarness& t = tree();
  for (VorObjectID id : {1, 2, 3, 4, 5, 6}) t.insert(id);
  auto* leaf = static_cast<CVorNode*>(t.root().get());
  leaf->setFlags(VorUShort(leaf->getFlags() & ~CVorPersistBase::kDirtyMask));  // as after a commit
  database.changes.clear();
  leaf->setCount(6);
  EXPECT_TRUE(database.changes.empty());
  leaf->setPurgeCursor(4);
  leaf->setCount(5);
  EXPECT_EQ(leaf->getPurgeCursor(), 4);
  ASSERT_EQ(database.changes.size(), 1u);
  EXPECT_EQ(database.changes.back().first, leaf);
  EXPECT_EQ(database.changes.back().second, kVorChanged);
  leaf->setCount(4);
  EXPECT_EQ(leaf->getPurgeCursor(), 0);
}

TEST_F(VorNodeTest, InsertingWithoutAnEntryOpensTheSlotUnwritten) {
  TVorSwizzler<CVorIDList> leaf(new CVorIDList);
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  EVorEntryIndirect entry;
  entry.fID = 9;
  leaf->insertEntry(verb, 0, &entry, nullptr);
  leaf->insertEntry(verb, 0, nullptr, nullptr);
  ASSERT_EQ(leaf->getCount(), 2);
  EXPECT_EQ(leaf->getEntryID(1), 9);
  // Index 0 holds what the move left there: the old entry 0 moved up.
  EXPECT_EQ(leaf->getEntryID(0), 9);
}

// The new root's insertion of the old root fails: the old root is the root
// again (flag, ID, parent, entries) and the new root gives its space back.
TEST_F(VorNodeTest, AFailedRootSplitRestoresTheOldRoot) {
  VorTreeHarness& t = tree();
  for (VorObjectID id : Evens(2, 64)) t.insert(id);
  TVorSwizzler<CVorCollection> oldRoot = t.root();
  const VorMark oldMark = oldRoot->getMark();
  const VorDatabaseSeams saved = VorGetDatabaseSeams();
  static VorDatabaseSeams FSaved;
  FSaved = saved;
  VorGetDatabaseSeams().objectChanged = [](CVorDatabase* db, CVorPersistBase* object, unsigned char kind) {
    // The new root, while it takes its first child, fails.
    if (dynamic_cast<CVorInode*>(object) != nullptr && (object->getFlags() & 0x0100) != 0)
      throw VorCode(-108);
    FSaved.objectChanged(db, object, kind);
  };
  // Reported changes are not applied, so that the new root reports each
  // one (a dirty object would not report a change again).
  database.applyChanges = false;
  const size_t freedBefore = freeList.freed.size();
  VorCode thrown = 0;
  try {
    t.insert(33);
  } catch (VorCode code) {
    thrown = code;
  }
  VorGetDatabaseSeams() = saved;
  EXPECT_EQ(thrown, -108);
  EXPECT_EQ(t.root(), oldRoot.get());
  EXPECT_TRUE(oldRoot->isRoot());
  EXPECT_EQ(VorClassID(oldRoot->getID()), CVorIDList::kClassID);
  EXPECT_EQ(oldRoot->getParent(), &database);
  EXPECT_EQ(t.head.getMark(), oldMark);
  EXPECT_EQ(t.check(Evens(2, 64)), "");
  EXPECT_EQ(freeList.freed.size(), freedBefore + 1);  // the new root's extent
}

}  // namespace
