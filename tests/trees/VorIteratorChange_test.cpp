// Iterators under change: the node lists, deletions under standing
// iterators (two on one entry, the last match, the only entry), entries
// shifted by insertions and deletions, splits, removeCurrent, removeAll,
// addObject, moveEntries in both directions and across nodes, destruction,
// and a randomized model of inserts and deletes with many iterators against
// a std::set; then the same walks and deletions over the engine's own ID
// leaves and inner nodes, three levels deep.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "tests/trees/support/VorTestTree.h"
#include "trees/VorHead.h"
#include "trees/VorIDList.h"
#include "trees/VorInode.h"
#include "trees/VorIterator.h"
#include "trees/VorTempIterator.h"
#include "trees/VorTnode.h"

namespace {

typedef TVorTypeKey<PVorLongType> CLongKey;

// A key that notes, at each compare, whether the node is busy and which
// target database is in force, and throws `code` (when not 0) from its
// `throwAt`-th call on.
class CProbeKey : public CLongKey {
 public:
  CProbeKey(VorLong value, int throwAt = 0, VorCode code = 0)
      : CLongKey(kVorTestXTag, value), fThrowAt(throwAt), fCode(code) {}
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block) { ::operator delete(block); }
  void destruct() const override { delete this; }
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override {
    fBusy.push_back(target->isBusy());
    fTargets.push_back(VorTargetDatabase());
    if (fCode != 0 && ++fCalls >= fThrowAt) throw fCode;
    return CLongKey::compare(target, index, side);
  }
  int fThrowAt;
  VorCode fCode;
  mutable int fCalls = 0;
  mutable std::vector<bool> fBusy;
  mutable std::vector<CVorDatabase*> fTargets;
};

class VorIteratorChangeTest : public VorTreeIteratorTest {
 protected:
  // The iterators in `node`'s list, head first, checking the back links.
  static std::vector<CVorIteratorBase*> List(CVorCollection* node) {
    std::vector<CVorIteratorBase*> out;
    CVorIteratorBase* previous = nullptr;
    for (CVorIteratorBase* it = node->getFirstIterator(); it != nullptr; it = it->getNextIterator()) {
      EXPECT_EQ(it->getPreviousIterator(), previous);
      EXPECT_EQ(it->getNode(), node);
      out.push_back(it);
      previous = it;
    }
    return out;
  }
  // The leaves of the tree in order.
  static std::vector<CVorTestLeaf*> Leaves(CVorCollection* root) {
    std::vector<CVorTestLeaf*> out;
    TVorSwizzler<CVorCollection> leaf;
    root->getFirstLeaf(leaf);
    while (leaf != nullptr) {
      out.push_back(static_cast<CVorTestLeaf*>(leaf.get()));
      TVorSwizzler<CVorCollection> next;
      leaf->getNext(next);
      leaf = next;
    }
    return out;
  }
};

TEST_F(VorIteratorChangeTest, TwoIteratorsOnADeletedEntryBothMoveToTheNextMatch) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3}});
  TVorSwizzler<CVorIterator> a = On(root, 2);
  TVorSwizzler<CVorIterator> b = On(root, 2);
  EXPECT_EQ(a->removeCurrent(), 1);
  EXPECT_EQ(VorTestTreeValues(root), (std::vector<VorLong>{1, 3}));
  for (CVorIteratorBase* it : {a.get(), b.get()}) {
    EXPECT_EQ(Current(it), 3);
    EXPECT_EQ(it->getIndex(), 1);
  }
  EXPECT_FALSE(root->isBusy()) << "the busy mark ends with the deletion";
  EXPECT_EQ(List(root).size(), 2u) << "the deletion's marker left the list";
  // A key-bounded pair over a run: both move on along the run.
  TVorSwizzler<CVorCollection> run = VorTestTree({{1, 5, 5, 5, 9}});
  TVorSwizzler<CVorKey> five = LongKey(5);
  TVorSwizzler<CVorIterator> c = Over(run, five, true, false);
  TVorSwizzler<CVorIterator> d = c->clone();
  EXPECT_EQ(d->removeCurrent(), 1);
  EXPECT_EQ(c->getIndex(), 1);
  EXPECT_EQ(d->getIndex(), 1);
  EXPECT_EQ(Walk(c), (std::vector<VorLong>{5, 5}));
}

TEST_F(VorIteratorChangeTest, ADeletionHoldsTheNodeBusyAndAFailurePutsEverythingBack) {
  CVorDatabase* const outer = reinterpret_cast<CVorDatabase*>(uintptr_t(0x1230));
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 5, 5, 9}});
  // A second iterator on the doomed entry tests its key while it moves off:
  // the node is busy then, and the iterator's own target (none) is in
  // force.
  TVorSwizzler<CVorKey> probe = new CProbeKey(5);
  TVorSwizzler<CVorIterator> watcher = Over(root, probe);
  TVorSwizzler<CVorIterator> deleter = On(root, 5);
  static_cast<CProbeKey*>(probe.get())->fBusy.clear();
  VorTargetDatabase() = outer;
  EXPECT_EQ(deleter->removeCurrent(), 1);
  EXPECT_EQ(VorTargetDatabase(), outer);
  const CProbeKey* seen = static_cast<CProbeKey*>(probe.get());
  ASSERT_FALSE(seen->fBusy.empty());
  EXPECT_TRUE(seen->fBusy.front());
  EXPECT_EQ(seen->fTargets.back(), nullptr);
  EXPECT_FALSE(root->isBusy());
  EXPECT_EQ(Current(watcher), 5);
  // A failure while the iterators move off: the entry stays, the busy mark
  // and the target are put back, the exception passes.
  TVorSwizzler<CVorKey> failing = new CProbeKey(5, 1, 42);
  TVorSwizzler<CVorIterator> failer = Over(root, LongKey(5));
  failer->setKey(failing);
  TVorSwizzler<CVorIterator> second = On(root, 5);
  EXPECT_THROW(second->removeCurrent(), VorCode);
  EXPECT_EQ(VorTestTreeValues(root), (std::vector<VorLong>{1, 5, 9}));
  EXPECT_FALSE(root->isBusy());
  EXPECT_EQ(VorTargetDatabase(), outer);
  // doUntil and leap put the target back too, also when a callback throws.
  struct Throw {
    static VorULong Now(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void* data) {
      *static_cast<CVorDatabase**>(data) = VorTargetDatabase();
      throw VorCode(7);
    }
  };
  CVorSwizzler object;
  CVorDatabase* during = outer;
  EXPECT_THROW(On(root, 1)->doUntil(object, &Throw::Now, &during), VorCode);
  EXPECT_EQ(during, nullptr);
  EXPECT_EQ(VorTargetDatabase(), outer);
  VorTargetDatabase() = nullptr;
}

TEST_F(VorIteratorChangeTest, DeletingTheLastMatchMovesBackToThePreviousOne) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}, {3}}, 2);
  TVorSwizzler<CVorIterator> it = On(root, 3);
  EXPECT_EQ(it->removeCurrent(), 1);
  EXPECT_EQ(Current(it), 2);
  EXPECT_EQ(it->getNode(), VorTestTreeLeaf(root, 0));
  // A backward iterator prefers the entry below, its own next.
  TVorSwizzler<CVorIterator> down = On(root, 2, false);
  EXPECT_EQ(down->removeCurrent(), 1);
  EXPECT_EQ(Current(down), 1);
  // An iterator that was on no match does not become one.
  TVorSwizzler<CVorCollection> keyed = VorTestTree({{1, 5, 9}});
  TVorSwizzler<CVorIterator> off = Over(keyed, LongKey(5));
  EXPECT_EQ(off->nextEntry(), nullptr);  // stands on 9, no match
  TVorSwizzler<CVorIterator> killer = On(keyed, 9);
  EXPECT_EQ(killer->removeCurrent(), 1);
  EXPECT_FALSE(off->isValid());
  EXPECT_EQ(off->getState(), 0);
  EXPECT_EQ(Standing(off), 5);
}

TEST_F(VorIteratorChangeTest, DeletingTheOnlyEntryDetachesEveryIteratorOfTheNode) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{4}});
  TVorSwizzler<CVorIterator> a = On(root, 4);
  TVorSwizzler<CVorIterator> b = On(root, 4, false);
  TVorSwizzler<CVorIterator> c = On(root, 4);
  EXPECT_EQ(b->removeCurrent(), 1);
  EXPECT_EQ(root->getCount(), 0);
  EXPECT_EQ(root->getFirstIterator(), nullptr);
  for (CVorIteratorBase* it : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(it->getNode(), nullptr);
    EXPECT_EQ(it->getIndex(), 0);
    EXPECT_EQ(it->getState(), kVorNoNode);
    EXPECT_EQ(it->currentEntry(), nullptr);
    EXPECT_EQ(it->getNextIterator(), nullptr);
    EXPECT_EQ(it->getPreviousIterator(), nullptr);
  }
  EXPECT_EQ(a->removeCurrent(), 0);
  EXPECT_EQ(root->getRefCount(), 1) << "the detached iterators let the node go";
}

TEST_F(VorIteratorChangeTest, ShiftedEntriesTakeTheirIteratorsAlong) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{10, 20, 30, 40}});
  CVorTestLeaf* leaf = static_cast<CVorTestLeaf*>(root.get());
  TVorSwizzler<CVorIterator> on30 = On(root, 30);
  TVorSwizzler<CVorIterator> on10 = On(root, 10);
  // A deletion before it: the index drops, the entry is the same.
  TVorSwizzler<CVorIterator> killer = On(root, 20);
  killer->removeCurrent();
  EXPECT_EQ(on30->getIndex(), 1);
  EXPECT_EQ(Current(on30), 30);
  EXPECT_EQ(Current(on10), 10);
  // An insertion at or before it: the index rises.
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  leaf->insertValue(verb, 5);
  EXPECT_EQ(Current(on10), 10);
  EXPECT_EQ(Current(on30), 30);
  EXPECT_EQ(on30->getIndex(), 2);
  // addObject puts the object's entry right after the current one.
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(12);
  on10->addObject(object);
  EXPECT_EQ(VorTestTreeValues(root), (std::vector<VorLong>{5, 10, 12, 30, 40}));
  EXPECT_EQ(Current(on10), 10);
  EXPECT_EQ(Value(on10->nextEntry()), 12);
  EXPECT_EQ(Current(on30), 30);
  EXPECT_FALSE(root->isBusy());
  TVorSwizzler<CVorIterator> detached =
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false);
  detached->addObject(object);
  EXPECT_EQ(root->getCount(), 5) << "an iterator with no node adds nothing";
}

TEST_F(VorIteratorChangeTest, ASplitMovesTheIteratorToTheSibling) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3, 4}, {9}}, 2, 4);
  CVorTestLeaf* full = VorTestTreeLeaf(root, 0);
  TVorSwizzler<CVorIterator> on4 = On(root, 4);
  TVorSwizzler<CVorIterator> on1 = On(root, 1);
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  full->insertValue(verb, 5);
  ASSERT_EQ(full->splits, 1);
  CVorTestLeaf* sibling = VorTestTreeLeaf(root, 1);
  EXPECT_NE(sibling, full);
  EXPECT_EQ(sibling->values(), (std::vector<VorLong>{3, 4, 5}));
  EXPECT_EQ(on4->getNode(), sibling);
  EXPECT_EQ(on4->getIndex(), 1);
  EXPECT_EQ(Current(on4), 4);
  EXPECT_EQ(List(full), (std::vector<CVorIteratorBase*>{on1.get()}));
  EXPECT_EQ(List(sibling), (std::vector<CVorIteratorBase*>{on4.get()}));
  EXPECT_EQ(Walk(on4), (std::vector<VorLong>{4, 5, 9}));
  EXPECT_EQ(Walk(on1), (std::vector<VorLong>{1, 2, 3, 4, 5, 9}));
}

TEST_F(VorIteratorChangeTest, RemoveAllRemovesTheMatchesAheadThenBehind) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{5, 1, 5}});
  TVorSwizzler<CVorIterator> it = Over(root, LongKey(5));
  EXPECT_EQ(it->removeAll(), 2);
  EXPECT_EQ(VorTestTreeValues(root), (std::vector<VorLong>{1}));
  TVorSwizzler<CVorCollection> wide = VorTestTree({{5, 5}, {1, 5}, {5}}, 3);
  TVorSwizzler<CVorIterator> middle = Over(wide, LongKey(5));
  middle->nextEntry();
  middle->nextEntry();  // the 5 after the 1
  EXPECT_EQ(Standing(middle), 5);
  EXPECT_EQ(middle->getNode(), VorTestTreeLeaf(wide, 1));
  EXPECT_EQ(middle->removeAll(), 4);
  EXPECT_EQ(VorTestTreeValues(wide), (std::vector<VorLong>{1}));
  EXPECT_EQ(middle->removeCurrent(), 0);
}

TEST_F(VorIteratorChangeTest, MoveEntriesUpwardsWithDirectionMinusOneKeepsEveryEntry) {
  std::vector<VorLong> values;
  for (VorLong v = 0; v < 10; ++v) values.push_back(v * 10);
  TVorSwizzler<CVorCollection> root = VorTestTree({values});
  CVorTestLeaf* leaf = static_cast<CVorTestLeaf*>(root.get());
  std::vector<TVorSwizzler<CVorIterator>> at;
  for (VorLong i = 0; i < 10; ++i) at.push_back(On(root, i * 10));
  leaf->setCount(11);
  leaf->moveEntries(3, leaf, 4, 7, -1);  // 3-9 to 4-10, the last first
  EXPECT_EQ(leaf->values(), (std::vector<VorLong>{0, 10, 20, 30, 30, 40, 50, 60, 70, 80, 90}));
  for (VorLong i = 0; i < 10; ++i) EXPECT_EQ(at[size_t(i)]->getIndex(), i >= 3 ? i + 1 : i) << i;
  // Downwards with +1 closes the gap again, the iterators following.
  leaf->moveEntries(4, leaf, 3, 7, +1);
  leaf->setCount(10);
  EXPECT_EQ(leaf->values(), values);
  for (VorLong i = 0; i < 10; ++i) EXPECT_EQ(Current(at[size_t(i)]), i * 10) << i;
}

TEST_F(VorIteratorChangeTest, MoveEntriesAcrossNodesMovesIteratorsAndFruitCounts) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3, 4}, {5}, {6}, {7}}, 2);
  CVorTestInner* left = static_cast<CVorTestInner*>(static_cast<CVorTestInner*>(root.get())->child(0));
  CVorTestInner* right = static_cast<CVorTestInner*>(static_cast<CVorTestInner*>(root.get())->child(1));
  CVorTestLeaf* from = VorTestTreeLeaf(root, 0);
  CVorTestLeaf* to = VorTestTreeLeaf(root, 2);
  TVorSwizzler<CVorIterator> on3 = On(root, 3);
  TVorSwizzler<CVorIterator> on2 = On(root, 2);
  to->setCount(3);
  to->moveEntries(0, to, 2, 1, -1);  // 6 to the end, making room
  from->moveEntries(2, to, 0, 2, +1);
  from->setCount(2);
  EXPECT_EQ(to->values(), (std::vector<VorLong>{3, 4, 6}));
  EXPECT_EQ(on3->getNode(), to);
  EXPECT_EQ(on3->getIndex(), 0);
  EXPECT_EQ(on2->getNode(), from);
  EXPECT_EQ(left->getFruitCount(), 3);
  EXPECT_EQ(right->getFruitCount(), 4);
  EXPECT_EQ(root->getFruitCount(), 7);
}

TEST_F(VorIteratorChangeTest, ADestroyedIteratorLeavesTheListWhole) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3}});
  TVorSwizzler<CVorIterator> a = On(root, 1);
  TVorSwizzler<CVorIterator> b = On(root, 2);
  TVorSwizzler<CVorIterator> c = On(root, 3);
  EXPECT_EQ(List(root), (std::vector<CVorIteratorBase*>{c.get(), b.get(), a.get()})) << "new ones at the head";
  b = nullptr;
  EXPECT_EQ(List(root), (std::vector<CVorIteratorBase*>{c.get(), a.get()}));
  c = nullptr;
  EXPECT_EQ(List(root), (std::vector<CVorIteratorBase*>{a.get()}));
  {
    CVorTempIterator temp(nullptr, 0, nullptr, nullptr, 0, nullptr, true, -1, false);
    temp.setNode(root, 1);
    temp.incRefCount();  // as its creator holds it
    EXPECT_EQ(List(root).size(), 2u);
  }
  EXPECT_EQ(List(root), (std::vector<CVorIteratorBase*>{a.get()}));
  a = nullptr;
  EXPECT_EQ(root->getFirstIterator(), nullptr);
  EXPECT_EQ(root->getRefCount(), 1);
}

// Random inserts and deletes on a tree of capacity-4 leaves with a dozen
// iterators standing on it, against a std::set: after every step each
// iterator stands on the value it stood on, or, when that value went, on
// its neighbour in its own direction (else the other one), and the node
// lists hold exactly the iterators on their nodes.
TEST_F(VorIteratorChangeTest, IteratorsFollowRandomChangesAgainstAReference) {
  std::mt19937 random(15121);
  TVorSwizzler<CVorCollection> root = VorTestTree({{100}, {200}}, 2, 4);
  std::set<VorLong> model = {100, 200};
  struct Tracked {
    TVorSwizzler<CVorIterator> it;
    VorLong value;
  };
  std::vector<Tracked> tracked;
  for (int i = 0; i < 12; ++i) tracked.push_back({On(root, i % 2 ? 100 : 200, i % 3 != 0), i % 2 ? 100 : 200});
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  for (int step = 0; step < 3000; ++step) {
    const bool insert = model.size() < 3 || (model.size() < 60 && random() % 2 == 0);
    if (insert) {
      VorLong value = VorLong(random() % 1000);
      if (!model.insert(value).second) continue;
      // The first non-empty leaf whose last value lies above, else the last
      // non-empty one.
      CVorTestLeaf* target = nullptr;
      for (CVorTestLeaf* leaf : Leaves(root)) {
        if (leaf->getCount() == 0) continue;
        target = leaf;
        if (leaf->fEntries.back().fValue > value) break;
      }
      target->insertValue(verb, value);
    } else {
      auto victim = model.begin();
      std::advance(victim, random() % model.size());
      const VorLong value = *victim;
      const auto after = std::next(victim);
      const bool hasAfter = after != model.end();
      const bool hasBefore = victim != model.begin();
      const VorLong next = hasAfter ? *after : 0;
      const VorLong previous = hasBefore ? *std::prev(victim) : 0;
      TVorSwizzler<CVorIterator> killer = On(root, value);
      ASSERT_EQ(killer->removeCurrent(), 1);
      model.erase(victim);
      for (Tracked& t : tracked) {
        if (t.value != value) continue;
        const bool forward = t.it->isForward();
        if (forward ? hasAfter : hasBefore)
          t.value = forward ? next : previous;
        else
          t.value = forward ? previous : next;
      }
    }
    ASSERT_EQ(VorTestTreeValues(root), std::vector<VorLong>(model.begin(), model.end())) << step;
    for (Tracked& t : tracked) {
      ASSERT_EQ(Current(t.it), t.value) << "step " << step;
      ASSERT_EQ(t.it->getEntryPosition(),
                t.it->isForward() ? VorLong(std::distance(model.begin(), model.find(t.value)))
                                  : VorLong(std::distance(model.find(t.value), model.end())) - 1);
    }
    // Every leaf's list holds the iterators on it and no others.
    size_t listed = 0;
    for (CVorTestLeaf* leaf : Leaves(root)) listed += List(leaf).size();
    ASSERT_EQ(listed, tracked.size());
  }
}

// --- over the engine's own nodes ------------------------------------------------------------

// Trees of ID leaves (32 entries) under inner nodes, grown and shrunk by
// the nodes' own splitting, merging and collapsing through a tree head;
// both node classes come from the library's registry.
class VorIteratorRealTreeTest : public VorTreeIteratorTest {
 protected:
  void SetUp() override {
    VorTreeIteratorTest::SetUp();
    f = new State();
    f->owner = VorKeyTestObject();
    f->verb.fOwner = f->owner.get();
    f->verb.fTreeClassID = CVorIDList::kClassID;
  }
  void TearDown() override {
    delete f;
    VorTreeIteratorTest::TearDown();
  }

  TVorSwizzler<CVorCollection> Root(bool create = false) {
    TVorSwizzler<CVorCollection> root;
    f->head.getRoot(root, CVorIDList::kClassID, f->owner, create, 0, nullptr);
    return root;
  }
  void Add(VorObjectID id) {
    TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
    object->setID(id);
    CVorCollection::AddObject(f->verb, Root(true), object);
  }
  TVorSwizzler<CVorIterator> Open(CVorKey* key, bool forward = true) {
    return new CVorIterator(&f->head, CVorIDList::kClassID, f->owner, nullptr, 0, key, forward, 0, true);
  }
  static VorObjectID ID(CVorIteratorBase* it) {
    EVorEntry* entry = it->currentEntry();
    return entry == nullptr ? 0 : static_cast<EVorEntryIndirect*>(entry)->fID;
  }
  static VorObjectID StandingID(CVorIteratorBase* it) {
    return static_cast<CVorIDList*>(it->getNode())->getEntryID(it->getIndex());
  }
  // The depth of the tree: 1 for a leaf root.
  VorLong Depth() {
    VorLong depth = 1;
    for (TVorSwizzler<CVorCollection> node = Root(); !node->isLeaf(); ++depth) {
      TVorSwizzler<CVorCollection> child;
      node->getNextChild(child, -1);
      node = child;
    }
    return depth;
  }

  // (Members whose destructors may throw would make the fixture's own
  // destructor clash with the test base's.)
  struct State {
    EVorHead head;
    TVorSwizzler<CVorKeyTestObject> owner;
    CVorDoDBVerb verb{nullptr, &head, nullptr};
  };
  State* f = nullptr;
};

TEST_F(VorIteratorRealTreeTest, WalksKeyBoundedRunsAndFastAdvanceOverAThreeLevelTree) {
  std::mt19937 random(15122);
  std::vector<VorObjectID> ids;
  const VorObjectID total = 1500;
  for (VorObjectID id = 1; id <= total; ++id) ids.push_back(id);
  std::shuffle(ids.begin(), ids.end(), random);
  for (VorObjectID id : ids) Add(id);
  ASSERT_GE(Depth(), 3);
  ASSERT_EQ(Root()->getFruitCount(), total);
  // Every entry, both ways.
  for (bool forward : {true, false}) {
    TVorSwizzler<CVorIterator> it = Open(nullptr, forward);
    VorObjectID expected = forward ? 1 : total;
    VorLong seen = 0;
    for (EVorEntry* entry = it->currentEntry(); entry != nullptr; entry = it->nextEntry(), ++seen) {
      ASSERT_EQ(static_cast<EVorEntryIndirect*>(entry)->fID, expected);
      expected += forward ? 1 : -1;
    }
    EXPECT_EQ(seen, total);
    EXPECT_EQ(it->getState(), kVorNextDone);
  }
  // Key-bounded runs on ID keys, counted by doUntil.
  struct Case {
    VorObjectID id;
    VorLong operation;
    bool forward;
    VorObjectID first;
    VorLong count;
  } cases[] = {{1000, kVorGreaterOrEqual, true, 1000, 501}, {1000, kVorGreaterThan, false, 1500, 500},
               {5, kVorLessOrEqual, false, 5, 5},          {700, kVorEqual, true, 700, 1},
               {2000, kVorEqual, true, 0, 0},              {1, kVorLessThan, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " op " << c.operation);
    TVorSwizzler<CVorKey> key = new CVorIDKey(c.id);
    key->setOperation(c.operation);
    TVorSwizzler<CVorIterator> it = Open(key, c.forward);
    it->setScanMode(false);
    it->reset();
    EXPECT_EQ(ID(it), c.first);
    VorLong count = 0;
    CVorSwizzler object;
    it->doUntil(object, &CVorIteratorBase::CountObject, &count);
    EXPECT_EQ(count, c.count);
  }
  // fastAdvance between random places lands exactly n entries away.
  for (int trial = 0; trial < 400; ++trial) {
    TVorSwizzler<CVorIterator> it = Open(nullptr, true);
    const VorLong p = VorLong(random() % total);
    ASSERT_EQ(it->fastAdvance(p), 0);
    ASSERT_EQ(ID(it), p + 1);
    it = it->clone();
    const VorLong n = VorLong(random() % (2 * total)) - total;
    const VorLong left = it->fastAdvance(n);
    SCOPED_TRACE(testing::Message() << "from " << p << " by " << n);
    if (p + n >= 0 && p + n < total) {
      ASSERT_EQ(left, 0);
      ASSERT_EQ(StandingID(it), p + n + 1);
      ASSERT_EQ(it->getEntryPosition(), p + n);
    } else {
      ASSERT_EQ(left, n > 0 ? n - (total - 1 - p) : n + p);
      ASSERT_EQ(StandingID(it), p + 1);
    }
  }
}

TEST_F(VorIteratorRealTreeTest, IteratorsFollowDeletionsThatMergeAndCollapseNodes) {
  std::mt19937 random(15123);
  std::set<VorObjectID> model;
  for (VorObjectID id = 1; id <= 800; ++id) {
    Add(id * 2);
    model.insert(id * 2);
  }
  ASSERT_GE(Depth(), 2);
  struct Tracked {
    TVorSwizzler<CVorIterator> it;
    VorObjectID id;
  };
  std::vector<Tracked> tracked;
  for (int i = 0; i < 8; ++i) {
    TVorSwizzler<CVorIterator> it = Open(nullptr, i % 2 == 0);
    it->fastAdvance(VorLong(random() % model.size()));
    it->findFirstMatch(it->isForward());
    tracked.push_back({it, ID(it)});
  }
  while (model.size() > 1) {
    auto victim = model.begin();
    std::advance(victim, random() % model.size());
    const VorObjectID id = *victim;
    const bool hasAfter = std::next(victim) != model.end();
    const bool hasBefore = victim != model.begin();
    const VorObjectID next = hasAfter ? *std::next(victim) : 0;
    const VorObjectID previous = hasBefore ? *std::prev(victim) : 0;
    TVorSwizzler<CVorKey> key = new CVorIDKey(id);
    TVorSwizzler<CVorIterator> killer = Open(key);
    killer->setScanMode(false);
    killer->reset();
    ASSERT_EQ(ID(killer), id);
    ASSERT_EQ(killer->removeCurrent(), 1);
    killer = nullptr;
    model.erase(victim);
    for (Tracked& t : tracked) {
      if (t.id != id) continue;
      const bool forward = t.it->isForward();
      t.id = (forward ? hasAfter : hasBefore) ? (forward ? next : previous) : (forward ? previous : next);
    }
    ASSERT_EQ(Root()->getFruitCount(), VorLong(model.size()));
    for (Tracked& t : tracked) ASSERT_EQ(ID(t.it), t.id) << model.size() << " left";
  }
  TVorSwizzler<CVorIterator> all = Open(nullptr);
  EXPECT_EQ(ID(all), *model.begin());
  EXPECT_EQ(all->nextEntry(), nullptr);
  EXPECT_EQ(Depth(), 1) << "the tree collapsed to one leaf";
}

}  // namespace
