// The set iterator: walks over sets of each kind in both directions, the
// set's context, counting, and the changes made through it, with several
// iterators standing through insertions and deletions around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorItemOwnerSupport.h"
#include "objects/VorMetaClass.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "tests/storage/support/VorFileTestSupport.h"
#include "tests/support/VorFailure.h"
#include "tests/values/support/VorSetKinds.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"
#include "values/sets/VorSetIterator.h"
#include "values/sets/VorSetObject.h"

namespace {

class VorSetIteratorTest : public VorSetTest {
 protected:
  static TVorSwizzler<CVorSetIterator> Walker(EVorSet& set, bool forward = true, CVorKey* key = nullptr) {
    TVorSwizzler<CVorIterator> made;
    set.getIterator(made, key, forward, 7);
    return TVorSwizzler<CVorSetIterator>(static_cast<CVorSetIterator*>(made.get()));
  }
  // The object ID of the entry the iterator stands on.
  static VorObjectID IDAt(const CVorIteratorBase* it) {
    VorObjectID id = 0;
    if (it->getNode() != nullptr)
      it->getNode()->getEntryValue(it->getIndex(), kVorObjectIDTag, PVorLongType::FTypeCode, &id);
    return id;
  }
  // The IDs of the objects a walk hands out from where it stands.
  static std::vector<VorObjectID> Walk(CVorSetIterator* it) {
    std::vector<VorObjectID> ids;
    TVorSwizzler<CVorPersistBase> object;
    it->currentObject(object);
    while (object != nullptr) {
      ids.push_back(object->getID());
      it->nextObject(object);
    }
    return ids;
  }
  static TVorSwizzler<CVorKey> ValueKey(VorLong value) {
    return TVorSwizzler<CVorKey>(new TVorTypeKey<PVorLongType>(kVorSetValueTag, value));
  }

  // Adds elements of the values to the set; answers them in adding order.
  std::vector<TVorSwizzler<VorSetElement>> Fill(EVorSet& set, const std::vector<VorLong>& values) {
    std::vector<TVorSwizzler<VorSetElement>> made;
    for (VorLong v : values) {
      made.push_back(Element(v));
      made.back()->fInverted = {v, v + 100};
      set.addToSet(made.back());
    }
    return made;
  }
};

// --- walking -----------------------------------------------------------------

TEST_F(VorSetIteratorTest, WalksEveryKindInItsOrderBothWays) {
  struct Kind {
    const char* name;
    VorSetSettings settings;
  };
  const Kind kinds[] = {
      {"ID-sorted", VorIDListSet()},
      {"ID-sorted with duplicates", VorDuplicates(VorIDListSet())},
      {"random", VorRandom(VorIDListSet())},
      {"value-sorted", VorValueSortedSet()},
      {"Long-sorted", VorLongSortedSet()},
      {"Long-sorted with duplicates", VorDuplicates(VorLongSortedSet())},
      {"inverted", VorInvertedSet()},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    TVorSwizzler<VorSetHolder> owner = Holder(kind.settings);
    EVorSet& set = owner->fSet;
    // Enough members for several leaves under an inner root, values in no
    // order, some twice.
    std::vector<VorLong> values;
    for (int i = 0; i < 75; ++i) values.push_back((i * 37) % 50);
    std::vector<TVorSwizzler<VorSetElement>> added = Fill(set, values);
    if (kind.settings.duplicates) set.addToSet(added[3]);
    const std::vector<VorObjectID> tree = EntryIDs(set);
    ASSERT_GT(tree.size(), 64u);
    TVorSwizzler<CVorCollection> root;
    set.getSetRoot(root, false, nullptr);
    ASSERT_FALSE(root->isLeaf()) << "the walk crosses leaves";
    TVorSwizzler<CVorCollection> leaf;
    root->getFirstLeaf(leaf);
    EXPECT_EQ(leaf->getClassID(), CVorIndexID::NodeClass(set.getLeafClassID())) << "leaves of the set's class";

    TVorSwizzler<CVorSetIterator> up = Walker(set, true);
    EXPECT_EQ(Walk(up), tree);
    EXPECT_EQ(up->getState(), kVorNextDone);
    TVorSwizzler<CVorSetIterator> down = Walker(set, false);
    std::vector<VorObjectID> reversed(tree.rbegin(), tree.rend());
    EXPECT_EQ(Walk(down), reversed);
    EXPECT_EQ(down->getState(), kVorNextDone);
    EXPECT_EQ(up->getCount(), set.getCount());
    if (kind.settings.sortTag == kVorNullTag && !set.isRandom()) {
      EXPECT_TRUE(std::is_sorted(tree.begin(), tree.end()));
    } else if (!set.isRandom()) {
      const std::vector<VorLong> byValue = EntryValues(set);
      EXPECT_TRUE(std::is_sorted(byValue.begin(), byValue.end()));
    }
    if (set.isRandom()) {
      std::vector<VorObjectID> order;
      for (auto& e : added) order.push_back(e->getID());
      EXPECT_EQ(tree, order) << "insertion order";
    }
  }
}

// previousObject steps back in the set's order, in the set's context:
// members stored in another database are found there, leaf after leaf.
TEST_F(VorSetIteratorTest, PreviousObjectStepsBackOverMembersOfAnotherDatabase) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorLongSortedSet());
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> added;
  for (int i = 0; i < 70; ++i) {
    added.push_back(Element((i * 37) % 50, true, second.get()));
    set.addToSet(added.back());
  }
  ASSERT_EQ(set.getTargetDatabase(), second.get());
  const std::vector<VorObjectID> tree = EntryIDs(set);
  ASSERT_EQ(tree.size(), 70u);
  TVorSwizzler<CVorSetIterator> it = Walker(set, true);
  TVorSwizzler<CVorPersistBase> object;
  it->currentObject(object);
  for (size_t i = 1; i < tree.size(); ++i) it->nextObject(object);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getID(), tree.back());
  std::vector<VorObjectID> back;
  for (it->previousObject(object); object != nullptr; it->previousObject(object)) {
    EXPECT_EQ(object->getDatabase(), second.get());
    back.push_back(object->getID());
  }
  const std::vector<VorObjectID> want(tree.rbegin() + 1, tree.rend());
  EXPECT_EQ(back, want);
}

TEST_F(VorSetIteratorTest, OperationsRunInTheSetsContext) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorValueSortedSet());
  EVorSet& set = owner->fSet;
  Fill(set, {5, 1, 3});
  const VorClassID classBefore = CVorMetaClassBase::FObjClassID;
  const CVorOrder orderBefore = CVorMetaClassBase::FSysOrder;
  CVorDatabase* const targetBefore = VorTargetDatabase();
  TVorSwizzler<CVorSetIterator> it = Walker(set);
  EXPECT_EQ(it->getObjClassID(), kVorSetElementID);
  EXPECT_EQ(it->getVerb().fOrder, set.getOrder());
  EXPECT_EQ(it->getVerb().fTreeClassID, set.getLeafClassID());
  EXPECT_EQ(it->getTargetDatabase(), db.get());
  EXPECT_EQ(it->getTag(), set.getTag());
  EXPECT_EQ(it->getClassID(), CVorSetIterator::kClassID);
  // The walk compares by the set's order: the values come back sorted.
  std::vector<VorLong> values;
  TVorSwizzler<CVorPersistBase> object;
  for (it->currentObject(object); object != nullptr; it->nextObject(object))
    values.push_back(static_cast<VorSetElement*>(object.get())->fValue);
  EXPECT_EQ(values, (std::vector<VorLong>{1, 3, 5}));
  // ... and puts back what it found.
  EXPECT_EQ(CVorMetaClassBase::FObjClassID, classBefore);
  EXPECT_EQ(CVorMetaClassBase::FSysOrder, orderBefore);
  EXPECT_EQ(VorTargetDatabase(), targetBefore);
  // A copy walks the same set from where the original stands.
  TVorSwizzler<CVorSetIterator> again = Walker(set);
  again->nextEntry();
  TVorSwizzler<CVorSetIterator> copy(again->clone());
  EXPECT_EQ(copy->getClassID(), CVorSetIterator::kClassID);
  EXPECT_EQ(IDAt(copy), IDAt(again));
  EXPECT_EQ(copy->getSet(), &set);
}

TEST_F(VorSetIteratorTest, KeyOverSortedSetSeeksAndOverRandomSetScans) {
  struct Case {
    const char* name;
    VorSetSettings settings;
    bool byValue;  // the key: value 7 (else the two highest IDs)
    bool scans;
  };
  const Case cases[] = {
      {"ID-sorted, a key on its order", VorIDListSet(), false, false},
      {"Long-sorted, a key on its order", VorLongSortedSet(), true, false},
      {"random, a key its tree does not follow", VorRandom(VorIDListSet()), true, true},
      // Its tree could search an ID key, but a random set's entries are not
      // in its order: it is still scanned.
      {"random, a key its tree could search", VorRandom(VorIDListSet()), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<VorSetHolder> owner = Holder(c.settings);
    EVorSet& set = owner->fSet;
    // Values 7 at the second and fourth of five members.
    std::vector<TVorSwizzler<VorSetElement>> added = Fill(set, {4, 7, 9, 7, 2});
    TVorSwizzler<CVorKey> key;
    std::vector<VorObjectID> want;
    if (c.byValue) {
      key = ValueKey(7);
      want = {added[1]->getID(), added[3]->getID()};
    } else {
      key = new CVorIDKey(added[3]->getID());
      key->setOperation(kVorGreaterOrEqual);
      want = {added[3]->getID(), added[4]->getID()};
    }
    TVorSwizzler<CVorSetIterator> it = Walker(set, true, key);
    EXPECT_EQ(it->isScanMode(), c.scans);
    EXPECT_EQ(IDAt(it), want[0]);
    // Counting the matches leaves the asker where it stands.
    EXPECT_EQ(it->getCount(), 2);
    EXPECT_EQ(IDAt(it), want[0]);
    EXPECT_TRUE(it->more());
    EXPECT_EQ(Walk(it), want);
    EXPECT_EQ(set.getCount(), 5);
  }
}

TEST_F(VorSetIteratorTest, LeapAndAdvanceEdges) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  EVorSet& set = owner->fSet;
  TVorSwizzler<CVorSetIterator> empty = Walker(set);
  EXPECT_EQ(empty->getNode(), nullptr);
  EXPECT_EQ(empty->getState(), kVorNoNode);
  EXPECT_FALSE(empty->advance(1));
  EXPECT_EQ(empty->getState(), kVorNoNode);
  EXPECT_EQ(set.getLoadedRoot(), nullptr) << "no search, no root made";
  EXPECT_TRUE(empty->leap(0));

  std::vector<TVorSwizzler<VorSetElement>> added = Fill(set, {1, 2, 3});
  TVorSwizzler<CVorSetIterator> it = Walker(set);
  const VorObjectID first = IDAt(it);
  EXPECT_TRUE(it->leap(0));
  EXPECT_EQ(IDAt(it), first);
  EXPECT_TRUE(it->leap(2));
  EXPECT_EQ(IDAt(it), EntryIDs(set)[2]);
  EXPECT_FALSE(it->leap(1));
  EXPECT_EQ(it->getState(), kVorNextDone);
}

TEST_F(VorSetIteratorTest, NodeClassWithoutMetaclassFailsReset) {
  VorSetSettings settings = VorIDListSet();
  settings.leafClassID = 0x81C30083u;  // no metaclass anywhere
  TVorSwizzler<VorSetHolder> owner = Holder(settings);
  VorExpectFails([&] { Walker(owner->fSet); }, "OS Error!");
}

// --- changes through the iterator -----------------------------------------------

TEST_F(VorSetIteratorTest, RemoveCurrentMovesToTheNextMember) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  EVorSet& set = owner->fSet;
  Fill(set, {1, 2, 3});
  const std::vector<VorObjectID> ids = EntryIDs(set);
  TVorSwizzler<CVorSetIterator> it = Walker(set);
  TVorSwizzler<CVorSetIterator> other = Walker(set);
  EXPECT_EQ(it->removeCurrent(), 1);
  EXPECT_EQ(set.getCount(), 2);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{ids[1], ids[2]}));
  EXPECT_EQ(IDAt(it), ids[1]);
  EXPECT_EQ(IDAt(other), ids[1]) << "every iterator on the entry moves";
  EXPECT_TRUE(it->more());
  // Off a match there is nothing to remove.
  it->leap(1);
  it->nextEntry();
  EXPECT_FALSE(it->more());
  EXPECT_EQ(it->getState(), kVorNextDone);
  it->setValid(false);
  EXPECT_EQ(it->removeCurrent(), 0);
  EXPECT_EQ(set.getCount(), 2);
}

TEST_F(VorSetIteratorTest, RemoveCurrentOnAnInvertedSet) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorInvertedSet());
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> added = Fill(set, {1, 2, 3});
  ASSERT_EQ(EntryValues(set), (std::vector<VorLong>{1, 2, 3, 101, 102, 103}));
  // Standing on one value of an object, all of its values go.
  TVorSwizzler<CVorSetIterator> it = Walker(set);
  EXPECT_EQ(it->removeCurrent(), 1);
  EXPECT_EQ(EntryValues(set), (std::vector<VorLong>{2, 3, 102, 103}));
  EXPECT_EQ(set.getCount(), 2);
  // An object that cannot be loaded any more: its entry goes where it
  // stands, the others stay. (Asked for its object, the iterator would
  // step over the entry to the next live member.)
  const VorObjectID gone = added[1]->getID();
  db->removeObject(added[1], true);
  it->reset();
  ASSERT_EQ(IDAt(it), gone);
  EXPECT_EQ(it->removeCurrent(), 1);
  EXPECT_EQ(EntryValues(set), (std::vector<VorLong>{3, 102, 103}));
  EXPECT_EQ(set.getCount(), 1);
}

TEST_F(VorSetIteratorTest, AddHerePlacesIntoARandomSet) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorRandom(VorIDListSet())));
  EVorSet& set = owner->fSet;
  // Into an empty set: the object becomes the only member and the
  // iterator stands on it.
  TVorSwizzler<CVorSetIterator> it = Walker(set);
  TVorSwizzler<VorSetElement> a = Element(1), b = Element(2), c = Element(3);
  it->addHere(a, true);
  EXPECT_EQ(EntryIDs(set), std::vector<VorObjectID>{a->getID()});
  EXPECT_EQ(IDAt(it), a->getID());
  EXPECT_TRUE(it->more());
  it->addHere(b, true);
  it->addHere(c, false);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{b->getID(), a->getID(), c->getID()}));
  EXPECT_EQ(IDAt(it), a->getID()) << "the iterator keeps its entry";
  EXPECT_EQ(set.getCount(), 3);
  // The tree belongs to the database: each placed object counts a use.
  EXPECT_EQ(a->fUses, 1);
  EXPECT_EQ(b->fUses, 1);
  EXPECT_EQ(c->fUses, 1);
}

TEST_F(VorSetIteratorTest, AddHereWithoutNodeGoesIntoTheFirstLeaf) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorRandom(VorIDListSet()));
  EVorSet& set = owner->fSet;
  TVorSwizzler<CVorSetIterator> it = Walker(set);  // over the empty set: no node
  std::vector<VorLong> values(70, 0);
  Fill(set, values);
  TVorSwizzler<CVorCollection> root;
  set.getSetRoot(root, false, nullptr);
  ASSERT_FALSE(root->isLeaf());
  ASSERT_EQ(it->getNode(), nullptr);
  TVorSwizzler<VorSetElement> front = Element(9);
  it->addHere(front, false);
  const std::vector<VorObjectID> ids = EntryIDs(set);
  ASSERT_EQ(ids.size(), 71u);
  EXPECT_EQ(ids.front(), front->getID());
  EXPECT_EQ(set.getCount(), 71);
  EXPECT_EQ(root->getFruitCount(), 71) << "the inner root counts the entry of its leaf";
  EXPECT_EQ(IDAt(it), front->getID());
}

TEST_F(VorSetIteratorTest, AddHereOnASortedSetInsertsNothing) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()));
  EVorSet& set = owner->fSet;
  Fill(set, {1});
  TVorSwizzler<CVorSetIterator> it = Walker(set);
  TVorSwizzler<VorSetElement> e = Element(2);
  it->addHere(e, true);
  EXPECT_EQ(set.getCount(), 1);
  EXPECT_EQ(EntryIDs(set).size(), 1u);
  EXPECT_EQ(e->fUses, 0);
  // addObject adds by the set's own rule.
  it->addObject(e);
  EXPECT_EQ(set.getCount(), 2);
  EXPECT_EQ(e->fUses, 1);
}

// --- iterators standing through change: a model ----------------------------------

// Several iterators over one set, forward and backward, through random
// adds (by the set's rule and, on random sets, at an iterator), deletions
// by object and through the iterators, and steps. The model is the
// sequence of entry IDs and, per iterator, the index of the entry it
// stands on (-1 detached): an insertion at or before that index moves it
// up, a deletion before it moves it down, and the deletion of its own entry
// moves it to the next entry in its direction, else to the previous one,
// else detaches it. After every step the tree, the count and every
// iterator's entry and position are checked.
TEST_F(VorSetIteratorTest, IteratorsFollowAModelThroughChange) {
  struct Kind {
    const char* name;
    VorSetSettings settings;
  };
  const Kind kinds[] = {{"random", VorRandom(VorIDListSet())},
                        {"ID-sorted", VorIDListSet()},
                        {"value-sorted", VorValueSortedSet()},
                        {"Long-sorted", VorLongSortedSet()}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(2822);
    TVorSwizzler<VorSetHolder> owner = Holder(kind.settings);
    EVorSet& set = owner->fSet;
    const bool byValue = kind.settings.sortTag == kVorSetValueTag;
    std::vector<TVorSwizzler<VorSetElement>> pool;
    for (int i = 0; i < 120; ++i) pool.push_back(Element(VorLong(random() % 40)));
    auto element = [&](VorObjectID id) -> VorSetElement* {
      for (auto& e : pool)
        if (e->getID() == id) return e.get();
      return nullptr;
    };
    auto before = [&](VorObjectID a, VorObjectID b) {
      if (!byValue) return a < b;
      return std::make_pair(element(a)->fValue, a) < std::make_pair(element(b)->fValue, b);
    };
    std::vector<VorObjectID> model;
    struct Walker_ {
      TVorSwizzler<CVorSetIterator> it;
      long at;
    };
    std::vector<Walker_> walkers;
    auto inserted = [&](long q) {
      for (auto& w : walkers)
        if (w.at >= q) ++w.at;
    };
    auto deleting = [&](long q) {
      const long size = long(model.size());
      for (auto& w : walkers) {
        if (w.at > q) {
          --w.at;
        } else if (w.at == q) {
          const bool forward = w.it->isForward();
          if (size == 1)
            w.at = -1;
          else if (forward)
            w.at = q < size - 1 ? q : q - 1;
          else
            w.at = q > 0 ? q - 1 : q;
        }
      }
      model.erase(model.begin() + q);
    };
    auto place = [&](VorObjectID id) {
      return long(std::lower_bound(model.begin(), model.end(), id, before) - model.begin());
    };
    for (int step = 0; step < 2500; ++step) {
      SCOPED_TRACE(step);
      const int op = int(random() % 10);
      if (walkers.size() < 4 && (op == 0 || walkers.empty())) {
        const bool forward = random() % 2 == 0;
        TVorSwizzler<CVorIterator> made;
        set.getIterator(made, nullptr, forward, step);
        walkers.push_back({TVorSwizzler<CVorSetIterator>(static_cast<CVorSetIterator*>(made.get())),
                           model.empty() ? -1 : forward ? 0 : long(model.size()) - 1});
      } else if (op <= 3) {
        // An object the set does not hold yet.
        VorSetElement* e = pool[random() % pool.size()].get();
        if (std::find(model.begin(), model.end(), e->getID()) != model.end()) continue;
        Walker_& w = walkers[random() % walkers.size()];
        if (set.isRandom() && w.at >= 0 && random() % 2 == 0) {
          const bool first = random() % 2 == 0;
          w.it->addHere(e, first);
          const long q = first ? w.at : w.at + 1;
          inserted(q);
          model.insert(model.begin() + q, e->getID());
        } else {
          ASSERT_EQ(set.addToSet(e), 1);
          const long q = set.isRandom() ? long(model.size()) : place(e->getID());
          inserted(q);
          model.insert(model.begin() + q, e->getID());
        }
      } else if (op <= 5 && !model.empty()) {
        Walker_& w = walkers[random() % walkers.size()];
        if (w.at < 0) continue;
        const long q = w.at;
        ASSERT_EQ(w.it->removeCurrent(), 1);
        deleting(q);
      } else if (op == 6 && !model.empty()) {
        const long q = long(random() % model.size());
        // The first entry of the object is the one that goes.
        ASSERT_EQ(set.deleteFromSet(element(model[q])), 1);
        deleting(q);
      } else if (op == 7 && !walkers.empty()) {
        Walker_& w = walkers[random() % walkers.size()];
        w.it->reset();
        w.at = model.empty() ? -1 : w.it->isForward() ? 0 : long(model.size()) - 1;
      } else {
        // A step ahead or back within the set (off its ends is another
        // test's matter).
        Walker_& w = walkers[random() % walkers.size()];
        if (w.at < 0) continue;
        const bool ahead = random() % 2 == 0;
        const long to = w.at + ((ahead == w.it->isForward()) ? 1 : -1);
        if (to < 0 || to >= long(model.size())) continue;
        ASSERT_NE(ahead ? w.it->nextEntry() : w.it->previousEntry(), nullptr);
        w.at = to;
      }
      ASSERT_EQ(EntryIDs(set), model);
      ASSERT_EQ(set.getCount(), VorLong(model.size()));
      for (std::size_t i = 0; i < walkers.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "iterator " << i);
        const Walker_& w = walkers[i];
        if (w.at < 0) {
          ASSERT_EQ(w.it->getNode(), nullptr);
          ASSERT_FALSE(w.it->more());
          continue;
        }
        ASSERT_TRUE(w.it->more());
        ASSERT_EQ(IDAt(w.it), model[w.at]);
        const long position = w.it->isForward() ? w.at : long(model.size()) - 1 - w.at;
        ASSERT_EQ(w.it->getEntryPosition(), position);
      }
    }
  }
}

}  // namespace

// --- members that left the database ---------------------------------------------------

namespace {

class VorSetMissingMembers : public VorFileTest {};

// Five items in an owner's sorted and random sets and in a set object; the
// items at the positions given are removed from the database without
// leaving the sets. Every walk, both ways, from the first answer on, hands
// out the live members in order, before and after a commit and a reopen;
// the counts still count every entry.
TEST_F(VorSetMissingMembers, WalksStepOverMembersThatNoLongerExistBothWays) {
  const std::vector<std::vector<int>> cases = {{0}, {2}, {4}, {0, 1}, {3, 4}, {1, 3}, {0, 2, 4}, {0, 1, 2, 3, 4}};
  for (const std::vector<int>& removed : cases) {
    std::string name = "removed";
    for (int at : removed) name += " " + std::to_string(at);
    SCOPED_TRACE(name);
    VorItemOwnerModel model;
    VorItemOwnerDatabase db(path("missing" + std::to_string(&removed - cases.data()) + ".db"), true);
    TVorSwizzler<VorOwner> owner(new VorOwner);
    db->addObject(owner, false, nullptr);
    TVorSwizzler<CVorSet> set(new CVorSet(kVorItemID, 0, static_cast<const CVorOrder*>(nullptr)));
    db->addObject(set, false, nullptr);
    std::vector<TVorSwizzler<VorItem>> items;
    // The random set takes them in another order than their IDs and Ns.
    for (VorLong n : {40, 10, 30, 20, 50}) {
      items.emplace_back(new VorItem(n, 0));
      db->addObject(items.back(), false, nullptr);
      model.items[items.back()->getID()] = {n, 0};
    }
    // Positions count in each set's own order: the sorted set's by N.
    std::vector<TVorSwizzler<VorItem>> byN = items;
    std::sort(byN.begin(), byN.end(), [](const auto& a, const auto& b) { return a->fN < b->fN; });
    auto& kept = model.owners[owner->getID()];
    for (auto& item : items) {
      owner->fSorted.addToSet(item);
      owner->fRandom.addToSet(item);
      set->set().addToSet(item);
      kept.sorted.insert({item->fN, item->getID()});
      kept.random.push_back(item->getID());
      model.setObjects[set->getID()].insert(item->getID());
    }
    ASSERT_NE(db->commit(0, false, nullptr), 0);
    for (int at : removed) {
      db->removeObject(byN[size_t(at)], false);
      model.items.erase(byN[size_t(at)]->getID());
    }
    EXPECT_EQ(VorCheckItemOwnerModel(db.get(), model), "");
    ASSERT_NE(db->commit(0, false, nullptr), 0);
    EXPECT_EQ(VorCheckItemOwnerModel(db.get(), model), "") << "after the commit";
    owner = nullptr;
    set = nullptr;
    items.clear();
    byN.clear();
    db.Reopen();
    EXPECT_EQ(VorCheckItemOwnerModel(db.get(), model), "") << "after reopening";
  }
}

// Taking the current entry out still takes the one the iterator stands on,
// also when its object is gone.
TEST_F(VorSetMissingMembers, RemoveCurrentTakesTheEntryWhoseObjectIsGone) {
  VorItemOwnerDatabase db(path("missing.db"), true);
  TVorSwizzler<CVorSet> set(new CVorSet(kVorItemID, 0, static_cast<const CVorOrder*>(nullptr)));
  db->addObject(set, false, nullptr);
  std::vector<TVorSwizzler<VorItem>> items;
  for (VorLong n = 0; n < 3; ++n) {
    items.emplace_back(new VorItem(n, 0));
    db->addObject(items.back(), false, nullptr);
    set->set().addToSet(items.back());
  }
  db->removeObject(items[0], false);
  TVorSwizzler<CVorIterator> it;
  set->set().getIterator(it, nullptr, true, 0);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->removeCurrent(), 1);
  EXPECT_EQ(set->set().getCount(), 2);
  EXPECT_EQ(VorSetWalkIDs(set->set(), true), (std::vector<VorObjectID>{items[1]->getID(), items[2]->getID()}));
}

}  // namespace
