// Inner nodes: the descent's answers, the child walk across parents, entry
// positions, add (only children without file space get it), purge (a child
// never stored stays), conversion (fruit counts taken from the children),
// collapse (refused while more than one child is left), and the walks
// over every stored child refusing a damaged file that names one place
// twice.
#include "trees/VorInode.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "query/VorIDKey.h"
#include "runtime/VorRecyclable.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDList.h"

namespace {

class VorInodeTest : public VorTreesTest {
 public:
  ~VorInodeTest() noexcept override {}

 protected:
  // An unstored root inner node over leaves of the given IDs.
  TVorSwizzler<CVorInode> Tree(const std::vector<std::vector<VorObjectID>>& leaves) {
    TVorSwizzler<CVorInode> root(new CVorInode);
    root->setParent(&owner);
    root->setID(VorLong(CVorIDList::kClassID));
    CVorDoDBVerb verb(nullptr, &head, &owner);
    for (const auto& ids : leaves) {
      TVorSwizzler<CVorIDList> leaf(new CVorIDList);
      EVorEntryIndirect entry;
      for (VorObjectID id : ids) {
        entry.fID = id;
        leaf->insertEntry(verb, leaf->getCount(), &entry, nullptr);
      }
      root->insertObject(verb, root->getCount(), leaf);
    }
    return root;
  }
  CVorPersist owner;
  EVorHead head;
};

TEST_F(VorInodeTest, TheDescentAnswersLeafIndexAndRelation) {
  owner.incRefCount();
  TVorSwizzler<CVorInode> root = Tree({{2, 4}, {6, 8}, {10, 12}, {14, 16}});
  EXPECT_EQ(root->getFruitCount(), 8);
  struct Case {
    VorObjectID key;
    VorLong leaf, index, side;
  };
  const Case cases[] = {
      {1, 0, 0, 4},   // before everything
      {3, 0, 1, 0},   // inside the first child
      {5, 1, 0, 0},   // between the first and the second child
      {10, 2, 0, 2},  // equal, found by the bisection of the middle children
      {13, 2, 2, 0},  // between children 2 and 3: the end of the last probed child
      {99, 3, 2, 1},  // after everything: the last leaf's count
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorKey> key(new CVorIDKey(c.key));
    TVorSwizzler<CVorCollection> leaf;
    VorLong index = -1, side = -1, match = -1;
    root->findEntry(leaf, key, index, &side, &match, nullptr);
    EXPECT_EQ(leaf, root->loadedChild(c.leaf)) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
    EXPECT_EQ(side, c.side) << c.key;
  }
  // Two children and a key between them: relation 0, the second child at 0.
  TVorSwizzler<CVorInode> two = Tree({{2, 4}, {8, 10}});
  TVorSwizzler<CVorKey> between(new CVorIDKey(6));
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = -1, side = -1, match = -1;
  two->findEntry(leaf, between, index, &side, &match, nullptr);
  EXPECT_EQ(leaf, two->loadedChild(1));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(match, 0);
}

TEST_F(VorInodeTest, PositionsAndTheWalkAcrossParents) {
  owner.incRefCount();
  TVorSwizzler<CVorInode> root = Tree({{1, 2, 3}, {4, 5}, {6, 7, 8, 9}});
  // Child 2 from the front: 3 + 2 objects before it; its entry 1 is the 7th.
  EXPECT_EQ(root->getEntryPosition(2, true), 5);
  EXPECT_EQ(root->getEntryPosition(0, false), 6);
  EXPECT_EQ(root->loadedChild(2)->getEntryPosition(1, true), 6);
  EXPECT_EQ(root->loadedChild(0)->getEntryPosition(0, false), 8);
  // getNext and getPrevious walk the leaves; the ends yield none.
  TVorSwizzler<CVorCollection> next;
  root->loadedChild(0)->getNext(next);
  EXPECT_EQ(next, root->loadedChild(1));
  root->loadedChild(2)->getNext(next);
  EXPECT_EQ(next, nullptr);
  root->loadedChild(0)->getPrevious(next);
  EXPECT_EQ(next, nullptr);
  root->getNextChild(next, 2);
  EXPECT_EQ(next, nullptr);  // the root has no parent to ask
}

TEST_F(VorInodeTest, AddGivesFileSpaceOnlyToChildrenWithoutIt) {
  owner.incRefCount();
  TVorSwizzler<CVorInode> root = Tree({{1, 2}, {3, 4}});
  CVorCollection* stored = root->loadedChild(0);
  stored->setMark(0x9000);
  root->add(database.handle());
  EXPECT_NE(root->getMark(), 0u);
  EXPECT_EQ(stored->getMark(), 0x9000u);  // keeps its extent
  EXPECT_EQ(root->getChildMark(0), 0x9000u);
  EXPECT_NE(root->loadedChild(1)->getMark(), 0u);
  EXPECT_EQ(root->getChildMark(1), root->loadedChild(1)->getMark());
  EXPECT_EQ(root->getID(), VorLong(CVorIDList::kClassID));  // no object ID handed out
}

TEST_F(VorInodeTest, APurgeKeepsAChildThatWasNeverStored) {
  owner.incRefCount();
  TVorSwizzler<CVorInode> root = Tree({{1, 2}, {3, 4}});
  const VorDesperation saved = CVorRecyclable::GetDesperation();
  CVorRecyclable::SetDesperation(kVorDesperationHigh);
  CVorSwizzler holder(root.get());
  VorLong budget = 1 << 20;
  EXPECT_FALSE(root->purge(holder, &budget));
  EXPECT_NE(root->loadedChild(0), nullptr);
  EXPECT_NE(root->loadedChild(1), nullptr);
  CVorRecyclable::SetDesperation(saved);
}

TEST_F(VorInodeTest, ConvertingTakesTheFruitCountFromTheChildren) {
  owner.incRefCount();
  TVorSwizzler<CVorInode> root = Tree({{1, 2, 3}, {4, 5}});
  root->setFruitCount(0);  // as read from a file without fruit counts
  root->convert(&format, &format);
  EXPECT_EQ(root->getFruitCount(), 5);
}

TEST_F(VorInodeTest, CollapseIsRefusedWhileTwoChildrenAreLeft) {
  owner.incRefCount();
  TVorSwizzler<CVorInode> root = Tree({{1, 2}, {3, 4}});
  CVorDoDBVerb verb(nullptr, &head, &owner);
  verb.fTreeClassID = CVorIDList::kClassID;
  root->collapse(verb);
  EXPECT_EQ(root->getCount(), 2);
  EXPECT_EQ(root->getID(), VorLong(CVorIDList::kClassID));
  EXPECT_EQ(root->loadedChild(0)->getParent(), root.get());
}

// A damaged stored tree: the root inner node at 1024 names the inner node
// at 1280 in all 32 entries, and that one names the leaf at 3072 in all
// of its. Read as a tree it would hold 32 * 32 leaves; deeper, such a file
// of a few hundred bytes would make every full walk run for ever.
TEST_F(VorInodeTest, AWalkMeetingAStoredPlaceTwiceRefusesIt) {
  owner.incRefCount();
  constexpr VorMark kRoot = 1024, kMiddle = 1280, kLeaf = 3072;
  TVorSwizzler<CVorIDList> leaf(new CVorIDList);
  static_cast<EVorEntryIndirect*>(leaf->getEntry(0))->fID = 5;
  leaf->loadCount(1);
  file.written(kLeaf, [&](CVorStream* s) { leaf->writeObject(s, kVorObjectStreamTag); });
  for (auto [at, child] : {std::pair<VorMark, VorMark>{kRoot, kMiddle}, {kMiddle, kLeaf}}) {
    TVorSwizzler<CVorInode> inner(new CVorInode);
    for (VorLong i = 0; i < 32; ++i) static_cast<EVorInodeEntry*>(inner->getEntry(i))->fMark = child;
    inner->loadCount(32);
    inner->setFlags(0x0020);  // neither leaf nor root
    file.written(at, [&](CVorStream* s) { inner->writeObject(s, kVorObjectStreamTag); });
  }
  auto read = [&] {
    TVorSwizzler<CVorCollection> root;
    CVorCollection::ReadCollection(root, &file.stream, CVorIDList::kClassID, kRoot, &database,
                                   VorLong(CVorIDList::kClassID));
    return root;
  };
  const std::function<void(CVorCollection*)> walks[] = {
      [&](CVorCollection* root) { root->convert(&format, &format); },
      [&](CVorCollection* root) { root->removeTemps(false); },
      [&](CVorCollection* root) {
        CVorSwizzler found;
        root->doUntil(found, nullptr, nullptr, true, 0);
      },
      [&](CVorCollection* root) { root->commit(&file.stream, true, false, true); },
      [&](CVorCollection* root) { root->remove(database.handle()); },
  };
  for (const auto& walk : walks) {
    TVorSwizzler<CVorCollection> root = read();
    ASSERT_NE(root, nullptr);
    VorExpectFails([&] { walk(root); }, "Stored tree node named twice!");
    // The walk stopped at the second meeting: the middle node was read
    // once, and its 32 leaves, before the root's second entry.
    EXPECT_NE(static_cast<CVorInode*>(root.get())->loadedChild(0), nullptr);
    EXPECT_EQ(static_cast<CVorInode*>(root.get())->loadedChild(2), nullptr);
  }
  // The removal freed no place twice.
  std::set<VorMark> freed;
  for (const auto& extent : freeList.freed) EXPECT_TRUE(freed.insert(extent.first).second) << extent.first;
  // A walk that ended by the refusal leaves none behind: the next one
  // starts afresh and meets a sound tree's places once each.
  TVorSwizzler<CVorInode> sound = Tree({{1, 2}, {3, 4}});
  sound->setFruitCount(0);
  sound->convert(&format, &format);
  EXPECT_EQ(sound->getFruitCount(), 4);
}

}  // namespace
