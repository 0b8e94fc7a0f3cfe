// Set upkeep: the set following its owner's life (add, commit, reopen,
// revert, remove, empty, purge, convert, update from another set), its
// walks and its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "database/locations/VorLocation.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "tests/support/VorFailure.h"
#include "tests/values/support/VorSetKinds.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"
#include "values/sets/VorSetIterator.h"

namespace {

class VorSetUpkeepTest : public VorSetTest {
 protected:
  // Elements of the values in `database` (null: db), each put into the set.
  std::vector<TVorSwizzler<VorSetElement>> Fill(EVorSet& set, const std::vector<VorLong>& values,
                                                CVorDatabase* database = nullptr) {
    std::vector<TVorSwizzler<VorSetElement>> made;
    for (VorLong v : values) {
      made.push_back(Element(v, true, database));
      EXPECT_EQ(set.addToSet(made.back()), 1);
    }
    return made;
  }
  static std::vector<VorObjectID> IDsOf(const std::vector<TVorSwizzler<VorSetElement>>& elements) {
    std::vector<VorObjectID> ids;
    for (auto& e : elements) ids.push_back(e->getID());
    return ids;
  }
  void Commit() { ASSERT_NE(db->commit(0, false, nullptr), 0); }
  // Commits, closes and opens the file again; the set classes defined
  // again in the new database.
  void ReopenWithSets() {
    Reopen();
    DefineSetClasses(db);
  }
  TVorSwizzler<VorSetHolder> LoadHolder(VorObjectID id) {
    TVorSwizzler<CVorPersistBase> found = Load(kVorSetHolderID, id);
    return TVorSwizzler<VorSetHolder>(dynamic_cast<VorSetHolder*>(found.get()));
  }
  // The set's purge with a large budget at the desperation at which an
  // inner root gives itself back too (below it only its children go).
  static bool PurgeAll(const EVorSet& set) {
    const VorDesperation saved = CVorRecyclable::GetDesperation();
    CVorRecyclable::SetDesperation(kVorDesperationHigh);
    VorLong budget = 1 << 30;
    bool purged = false;
    try {
      purged = set.purge(&budget);
    } catch (...) {
      CVorRecyclable::SetDesperation(saved);
      throw;
    }
    CVorRecyclable::SetDesperation(saved);
    return purged;
  }
  static TVorSwizzler<CVorCollection> Root(const EVorSet& set) {
    TVorSwizzler<CVorCollection> root;
    set.getSetRoot(root, false, nullptr);
    return root;
  }
};

// --- the owner's life -----------------------------------------------------------

TEST_F(VorSetUpkeepTest, AddCountsUsesOfTheMembersAndCommitKeepsTheSet) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()), false);
  owner->setParent(db.get());  // in the database, not yet stored
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, {3, 1, 2});
  for (auto& e : members) EXPECT_EQ(e->fUses, 0) << "a tree that is in no database counts no uses";
  owner->setParent(nullptr);
  db->addObject(owner, false, nullptr);
  ASSERT_TRUE(owner->isPermanent());
  for (auto& e : members) EXPECT_EQ(e->fUses, 1);
  TVorSwizzler<CVorCollection> root = Root(set);
  EXPECT_NE(root->getMark(), 0u) << "the tree entered the database with its owner";
  EXPECT_FALSE(set.hasTargetLocation());
  // A member added now counts its use at once.
  TVorSwizzler<VorSetElement> late = Element(4);
  EXPECT_EQ(set.addToSet(late), 1);
  EXPECT_EQ(late->fUses, 1);
  members.push_back(late);

  const VorObjectID ownerID = owner->getID();
  std::vector<VorObjectID> ids = IDsOf(members);
  std::sort(ids.begin(), ids.end());
  owner = nullptr;
  members.clear();
  ReopenWithSets();
  TVorSwizzler<VorSetHolder> back = LoadHolder(ownerID);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->fSet.getCount(), 4);
  EXPECT_EQ(EntryIDs(back->fSet), ids);
  // The members come back through an iterator over the reopened file.
  TVorSwizzler<CVorIterator> it;
  back->fSet.getIterator(it, nullptr, true, 0);
  std::vector<VorLong> values;
  TVorSwizzler<CVorPersistBase> object;
  for (it->currentObject(object); object != nullptr; it->nextObject(object))
    values.push_back(static_cast<VorSetElement*>(object.get())->fValue);
  EXPECT_EQ(values, (std::vector<VorLong>{3, 1, 2, 4}));
}

// An inverted set holds an object once per value: with its owner it counts
// one use of the object, and drops one.
TEST_F(VorSetUpkeepTest, InvertedSetCountsOneUsePerObjectWithItsOwner) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorInvertedSet()), false);
  owner->setParent(db.get());
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> members;
  for (VorLong v : {1, 2, 3}) {
    members.push_back(Element(v));
    members.back()->fInverted = {v, v + 10, v + 20};
    members.back()->incrementUseCnt();  // held elsewhere too
    set.addToSet(members.back());
  }
  ASSERT_EQ(EntryValues(set).size(), 9u);
  owner->setParent(nullptr);
  db->addObject(owner, false, nullptr);
  for (auto& e : members) EXPECT_EQ(e->fUses, 2);
  Commit();
  db->removeObject(owner, true);
  for (auto& e : members) EXPECT_EQ(e->fUses, 1);
}

TEST_F(VorSetUpkeepTest, RemoveDropsTheUsesAndTheTree) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()));
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, {1, 2, 3});
  members[0]->incrementUseCnt();  // held elsewhere too
  Commit();
  db->removeObject(owner, true);
  EXPECT_EQ(members[0]->fUses, 1);
  EXPECT_TRUE(members[0]->isPermanent());
  for (std::size_t i = 1; i < members.size(); ++i) {
    EXPECT_EQ(members[i]->fUses, 0);
    EXPECT_FALSE(members[i]->isPermanent()) << "the last use took the member out of its database";
  }
  EXPECT_EQ(set.getMark(), 0u);
  // The members stayed in the owner's own database: no target location.
  EXPECT_FALSE(set.hasTargetLocation());
}

TEST_F(VorSetUpkeepTest, RevertGoesBackToTheStoredRecord) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, {1, 2});
  Commit();
  const VorMark mark = set.getMark();
  const std::vector<VorObjectID> stored = EntryIDs(set);
  TVorSwizzler<VorSetElement> extra = Element(9);
  set.addToSet(extra);
  ASSERT_EQ(set.getCount(), 3);
  EXPECT_TRUE(set.revert());
  EXPECT_EQ(set.getLoadedRoot(), nullptr);
  EXPECT_EQ(set.getMark(), mark);
  EXPECT_FALSE(set.hasTargetLocation());
  EXPECT_EQ(set.getTargetLocation().getOwner(), nullptr);
  EXPECT_EQ(EntryIDs(set), stored) << "the tree is read again from the file";
}

// Members of another database: the target location follows the owner
// into its database and out of it, and the members are reached there after
// a reopen.
TEST_F(VorSetUpkeepTest, TargetLocationFollowsTheOwner) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet(), false);
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, {5, 6}, second);
  ASSERT_TRUE(set.hasTargetLocation());
  EXPECT_EQ(set.getTargetDatabase(), second.get());
  db->addObject(owner, false, nullptr);
  // The location is now one of the owner's database.
  CVorPersistBase* location = set.getTargetLocation().getLoaded();
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->getDatabase(), db.get());
  EXPECT_TRUE(location->isPermanent());
  EXPECT_EQ(set.getTargetLocation().getStoredID(), location->getID());
  EXPECT_EQ(set.getTargetDatabase(), second.get());

  // A purge that leaves the tree on file lets the location go too, keeping
  // its ID.
  const VorObjectID locationID = location->getID();
  Commit();
  EXPECT_TRUE(PurgeAll(set));
  EXPECT_EQ(set.getTargetLocation().getLoaded(), nullptr);
  EXPECT_EQ(set.getTargetLocation().getStoredID(), locationID);
  EXPECT_EQ(set.getTargetDatabase(), second.get());

  const VorObjectID ownerID = owner->getID();
  const std::vector<VorObjectID> ids = EntryIDs(set);
  ASSERT_NE(second->commit(0, false, nullptr), 0);
  owner = nullptr;
  members.clear();
  ReopenWithSets();
  TVorSwizzler<VorSetHolder> back = LoadHolder(ownerID);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->fSet.getTargetDatabase(), second.get());
  TVorSwizzler<CVorIterator> it;
  back->fSet.getIterator(it, nullptr, true, 0);
  std::vector<VorObjectID> found;
  TVorSwizzler<CVorPersistBase> object;
  for (it->currentObject(object); object != nullptr; it->nextObject(object)) {
    found.push_back(object->getID());
    EXPECT_EQ(object->getDatabase(), second.get());
  }
  EXPECT_EQ(found, ids);

  // Leaving its database the set keeps naming the members' one.
  db->removeObject(back, true);
  EXPECT_TRUE(back->fSet.hasTargetLocation());
  EXPECT_EQ(back->fSet.getTargetDatabase(), second.get());
}

// An owner in no database has no database of its own: a location whose
// database is not open is kept, not taken for the owner's.
TEST_F(VorSetUpkeepTest, OwnerInNoDatabaseKeepsALocationOfAClosedDatabase) {
  second->close(false);
  second = nullptr;
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet(), false);
  EVorSet& set = owner->fSet;
  set.setTargetLocation(secondLocation.get());
  EXPECT_TRUE(set.hasTargetLocation());
  ASSERT_NE(set.getTargetLocation().getLoaded(), nullptr);
  set.setTargetLocation(nullptr);
  EXPECT_FALSE(set.hasTargetLocation());
}

TEST_F(VorSetUpkeepTest, LockedSetKeepsItsTreeOutButAddsItsLocation) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()), false);
  EVorSet& set = owner->fSet;
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, {1, 2}, second);
  EXPECT_FALSE(set.setLocked(true));
  EXPECT_TRUE(set.setLocked(true));
  db->addObject(owner, false, nullptr);
  EXPECT_EQ(Root(set)->getMark(), 0u) << "no tree added";
  for (auto& e : members) EXPECT_EQ(e->fUses, 0) << "no uses counted";
  CVorPersistBase* location = set.getTargetLocation().getLoaded();
  ASSERT_NE(location, nullptr);
  EXPECT_TRUE(location->isPermanent()) << "the location's object entered the database";
  EXPECT_EQ(location->getDatabase(), db.get());
  EXPECT_TRUE(set.setLocked(false));
}

// --- emptying ---------------------------------------------------------------------

TEST_F(VorSetUpkeepTest, RemoveSetEmptiesTheSet) {
  struct Case {
    const char* name;
    bool stored;
    bool freeTree;
    bool removeMembers;
  };
  const Case cases[] = {
      {"stored, uses dropped, tree kept", true, false, false},
      {"stored, uses dropped, tree freed", true, true, false},
      {"stored, members removed, tree freed", true, true, true},
      {"never stored, tree freed", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()), c.stored);
    if (!c.stored) owner->setParent(db.get());
    EVorSet& set = owner->fSet;
    std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, {1, 2, 3});
    for (auto& e : members) e->incrementUseCnt();  // one use held elsewhere
    const VorLong usesBefore = members[0]->fUses;
    if (c.stored) Commit();
    set.removeSet(nullptr, c.freeTree, c.removeMembers);
    EXPECT_EQ(set.getCount(), 0);
    EXPECT_FALSE(set.hasTargetLocation());
    for (auto& e : members) {
      if (!c.stored) {
        EXPECT_EQ(e->fUses, usesBefore) << "a tree never stored walks no members";
      } else if (c.removeMembers) {
        EXPECT_FALSE(e->isPermanent());
      } else {
        EXPECT_EQ(e->fUses, usesBefore - 1);
        EXPECT_TRUE(e->isPermanent());
      }
    }
    if (c.freeTree) {
      EXPECT_EQ(set.getLoadedRoot(), nullptr);
      EXPECT_EQ(set.getMark(), 0u);
      EXPECT_TRUE(EntryIDs(set).empty());
    } else {
      EXPECT_NE(set.getMark(), 0u);
    }
    if (!c.stored) owner->setParent(nullptr);
  }
}

// --- copies -------------------------------------------------------------------------

TEST_F(VorSetUpkeepTest, UpdateTakesOverATreeNeverStored) {
  TVorSwizzler<VorSetHolder> giver = Holder(VorIDListSet(), false);
  giver->setParent(db.get());
  Fill(giver->fSet, {1, 2, 3});
  const std::vector<VorObjectID> ids = EntryIDs(giver->fSet);
  TVorSwizzler<VorSetHolder> taker = Holder(VorIDListSet());
  taker->fSet.update(&giver->fSet);
  EXPECT_EQ(giver->fSet.getLoadedRoot(), nullptr);
  EXPECT_EQ(giver->fSet.getCount(), 3) << "the giver keeps its count";
  EXPECT_EQ(EntryIDs(taker->fSet), ids);
  EXPECT_EQ(taker->fSet.getCount(), 3);
  EXPECT_EQ(Root(taker->fSet)->getParent(), taker.get());
  EXPECT_NE(Root(taker->fSet)->getMark(), 0u) << "the root joined the stored owner's database";
  giver->setParent(nullptr);
}

TEST_F(VorSetUpkeepTest, CopiesFollowNewRootsAcrossManyLeaves) {
  for (bool alwaysCopy : {true, false}) {
    SCOPED_TRACE(alwaysCopy ? "always copy" : "from a stored tree");
    TVorSwizzler<VorSetHolder> giver = Holder(VorRandom(VorIDListSet()));
    std::vector<VorLong> values(75, 0);
    std::vector<TVorSwizzler<VorSetElement>> members = Fill(giver->fSet, values);
    if (!alwaysCopy) Commit();
    TVorSwizzler<VorSetHolder> taker = Holder(VorRandom(VorIDListSet()));
    std::vector<TVorSwizzler<VorSetElement>> own = Fill(taker->fSet, {0, 0});
    taker->fSet.reallyUpdate(&giver->fSet, alwaysCopy);
    std::vector<VorObjectID> want = IDsOf(own);
    for (VorObjectID id : IDsOf(members)) want.push_back(id);
    EXPECT_EQ(EntryIDs(taker->fSet), want) << "appended behind its own, in the giver's order";
    EXPECT_EQ(taker->fSet.getCount(), 77);
    EXPECT_EQ(Root(taker->fSet)->getFruitCount(), 77);
    EXPECT_EQ(EntryIDs(giver->fSet), IDsOf(members)) << "the giver keeps its entries";
  }
}

TEST_F(VorSetUpkeepTest, UpdateIntoASortedSetWithEntriesKeepsItsOrder) {
  // The same order: the copies go in by key, a member held already once.
  TVorSwizzler<VorSetHolder> taker = Holder(VorIDListSet());
  TVorSwizzler<VorSetHolder> giver = Holder(VorIDListSet());
  std::vector<TVorSwizzler<VorSetElement>> pool;
  for (int i = 0; i < 50; ++i) pool.push_back(Element(i));
  std::set<VorObjectID> want;
  for (int i = 0; i < 50; ++i) {
    if (i % 3 == 0 || i % 5 == 0) {
      taker->fSet.addToSet(pool[i]);
      want.insert(pool[i]->getID());
    }
    if (i % 2 == 0) {
      giver->fSet.addToSet(pool[i]);
      want.insert(pool[i]->getID());
    }
  }
  taker->fSet.update(&giver->fSet);
  EXPECT_EQ(EntryIDs(taker->fSet), std::vector<VorObjectID>(want.begin(), want.end()));
  EXPECT_EQ(taker->fSet.getCount(), VorLong(want.size()));

  // Another order: the set holds the giver's entries alone, in the order
  // it now has.
  TVorSwizzler<VorSetHolder> byValue = Holder(VorValueSortedSet());
  for (int i = 0; i < 5; ++i) byValue->fSet.addToSet(pool[i]);
  byValue->fSet.update(&giver->fSet);
  EXPECT_EQ(byValue->fSet.getLeafClassID(), giver->fSet.getLeafClassID());
  EXPECT_EQ(byValue->fSet.getOrder(), giver->fSet.getOrder());
  EXPECT_EQ(EntryIDs(byValue->fSet), EntryIDs(giver->fSet));
  EXPECT_EQ(byValue->fSet.getCount(), giver->fSet.getCount());
}

TEST_F(VorSetUpkeepTest, UpdateCopiesTheTargetIDOverALoadedLocation) {
  TVorSwizzler<VorSetHolder> taker = Holder(VorIDListSet());
  TVorSwizzler<VorSetHolder> giver = Holder(VorIDListSet());
  TVorSwizzler<VorSetElement> stale = Element(0, false);
  stale->setID(5);
  taker->fSet.fTarget.setLoaded(stale);
  taker->fSet.fTarget.setStoredID(5);
  giver->fSet.fTarget.setStoredID(9);
  taker->fSet.update(&giver->fSet);
  EXPECT_EQ(taker->fSet.getTargetLocation().getEffectiveID(), 9);
  EXPECT_EQ(taker->fSet.getTargetLocation().getLoaded(), nullptr);
}

// --- walks, purge, commit, conversion -------------------------------------------------

TEST_F(VorSetUpkeepTest, DoUntilWithoutLoadingUsesOnlyARootInMemory) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  EVorSet& set = owner->fSet;
  Fill(set, {1, 2});
  Commit();
  EXPECT_TRUE(PurgeAll(set));
  ASSERT_EQ(set.getLoadedRoot(), nullptr);
  int calls = 0;
  auto count = [](CVorSwizzler&, CVorPersistBase*, void* data, VorLong, VorLong) -> VorULong {
    ++*static_cast<int*>(data);
    return 0;
  };
  CVorSwizzler slot;
  EXPECT_EQ(set.doUntil(slot, count, &calls, false, 0), 0u);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(set.getLoadedRoot(), nullptr);
  EXPECT_EQ(set.doUntil(slot, count, &calls, true, 0), 0u);
  EXPECT_GT(calls, 0) << "loading reads the root and walks it";
  // The walk over entries stops at the first non-zero answer.
  auto stopAtSecond = [](CVorSwizzler&, const CVorCollection*, VorLong index, VorLong, void* data) -> VorULong {
    ++*static_cast<int*>(data);
    return index == 1 ? 42 : 0;
  };
  int entries = 0;
  EXPECT_EQ(set.doUntilSet(slot, stopAtSecond, &entries), 42u);
  EXPECT_EQ(entries, 2);
}

TEST_F(VorSetUpkeepTest, PurgeDropsTheTreeAndItComesBack) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  EVorSet& set = owner->fSet;
  std::vector<VorLong> values(70, 0);
  Fill(set, values);
  const std::vector<VorObjectID> ids = EntryIDs(set);
  EXPECT_FALSE(PurgeAll(set)) << "a tree never stored stays";
  EXPECT_NE(set.getLoadedRoot(), nullptr);
  Commit();
  EXPECT_TRUE(PurgeAll(set));
  EXPECT_EQ(set.getLoadedRoot(), nullptr);
  EXPECT_EQ(EntryIDs(set), ids);
  EXPECT_EQ(set.getCount(), 70);
}

// Many owners under a memory budget far below what they take: whatever the
// recycling gives back is read again, and every set still holds its members.
TEST_F(VorSetUpkeepTest, SetsSurviveASmallMemoryBudget) {
  std::vector<VorObjectID> owners;
  std::map<VorObjectID, std::vector<VorObjectID>> want;
  {
    std::vector<TVorSwizzler<VorSetElement>> pool;
    for (int i = 0; i < 60; ++i) pool.push_back(Element(i));
    for (int n = 0; n < 40; ++n) {
      TVorSwizzler<VorSetHolder> owner = Holder(VorRandom(VorIDListSet()));
      for (int k = 0; k < 40; ++k) owner->fSet.addToSet(pool[(n * 7 + k * 3) % pool.size()]);
      owners.push_back(owner->getID());
      want[owner->getID()] = EntryIDs(owner->fSet);
    }
    Commit();
  }
  const VorLong usedBefore = CVorRecyclable::FCacheUsed;
  const VorLong cacheSize = CVorRecyclable::FCacheSize;
  const VorLong reserve = CVorRecyclable::FReserveSize;
  CVorRecyclable::SetCacheSize(64 << 10, 16 << 10);
  struct PutBack {
    VorLong size, reserve;
    ~PutBack() { CVorRecyclable::SetCacheSize(size, reserve); }
  } putBack{cacheSize, reserve};
  CVorRecyclable::Recycle(CVorRecyclable::FCacheUsed);
  EXPECT_LT(CVorRecyclable::FCacheUsed, usedBefore / 2) << "the owners and their trees were given back";
  for (int round = 0; round < 2; ++round) {
    for (VorObjectID id : owners) {
      TVorSwizzler<VorSetHolder> owner = LoadHolder(id);
      ASSERT_NE(owner, nullptr);
      ASSERT_EQ(EntryIDs(owner->fSet), want[id]);
      ASSERT_EQ(owner->fSet.getCount(), 40);
    }
  }
}

// The set's own commit writes its tree with the set's order in force
// (the Long-sorted leaves need it) and answers whether it wrote; what it
// wrote reads back after a reopen.
TEST_F(VorSetUpkeepTest, TheSetsCommitWritesItsTreeInItsOrder) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorLongSortedSet());
  EVorSet& set = owner->fSet;
  std::vector<VorLong> values;
  for (int i = 0; i < 70; ++i) values.push_back((i * 29) % 40);
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, values);
  Commit();
  const std::vector<VorObjectID> ids = EntryIDs(set);
  // A change of one member's place: its entry leaves and enters the tree.
  EXPECT_EQ(set.deleteFromSet(members[5]), 1);
  members[5]->fValue = 1000;
  members[5]->setDirty(kVorChanged, nullptr);
  set.addToSet(members[5]);
  // The loaded nodes of the tree (an inner root over leaves) that are
  // dirty.
  auto dirtyNodes = [&set] {
    int dirty = 0;
    TVorSwizzler<CVorCollection> root;
    set.getSetRoot(root, false, nullptr);
    if (root == nullptr) return -1;
    dirty += root->getDirtyState() != 0;
    if (!root->isLeaf()) {
      for (VorLong i = 0; i < root->getCount(); ++i) {
        TVorSwizzler<CVorPersistBase> child;
        root->getObject(child, i);
        if (child != nullptr) dirty += child->getDirtyState() != 0;
      }
    }
    return dirty;
  };
  ASSERT_GT(dirtyNodes(), 0);
  const CVorOrder before = CVorMetaClassBase::FSysOrder;
  set.commit(db->getFileStream(), false, false, true);
  EXPECT_EQ(dirtyNodes(), 0) << "every changed node was written";
  EXPECT_EQ(CVorMetaClassBase::FSysOrder, before) << "the order is put back";
  const std::vector<VorObjectID> now = EntryIDs(set);
  EXPECT_EQ(now.back(), members[5]->getID());
  const VorObjectID ownerID = owner->getID();
  owner = nullptr;
  members.clear();
  ReopenWithSets();
  TVorSwizzler<VorSetHolder> back = LoadHolder(ownerID);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EntryIDs(back->fSet), now);
  EXPECT_EQ(back->fSet.getCount(), 70);
  EXPECT_NE(ids, now);
}

TEST_F(VorSetUpkeepTest, ConvertKeepsTheSet) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()));
  EVorSet& set = owner->fSet;
  std::vector<VorLong> values(40, 0);
  std::vector<TVorSwizzler<VorSetElement>> members = Fill(set, values);
  Commit();
  const std::vector<VorObjectID> ids = EntryIDs(set);
  CVorFormat* format = VorDatabaseOutputFormat(db.get());
  set.convert(format, format);
  EXPECT_NE(set.getMark(), 0u);
  EXPECT_EQ(EntryIDs(set), ids);
  EXPECT_EQ(set.getCount(), 40);
  const VorObjectID ownerID = owner->getID();
  owner = nullptr;
  members.clear();
  ReopenWithSets();
  TVorSwizzler<VorSetHolder> back = LoadHolder(ownerID);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EntryIDs(back->fSet), ids);
}

// --- settings ----------------------------------------------------------------------------

TEST_F(VorSetUpkeepTest, SettersChangeAnEmptySetAndRefuseAFilledOne) {
  struct Setter {
    const char* name;
    void (*apply)(EVorSet&);
  };
  const Setter setters[] = {
      {"leaf class", [](EVorSet& s) { s.setLeafClassID(kVorTestInvertedNodeID); }},
      {"element class", [](EVorSet& s) { s.setObjClassID(kVorPersistID); }},
      {"order", [](EVorSet& s) {
         CVorOrder order;
         order.addTag(kVorSetValueTag);
         s.setOrder(&order);
       }},
      {"sort tag", [](EVorSet& s) { s.setSortTag(kVorSetValueTag); }},
      {"random", [](EVorSet& s) { s.setRandom(true); }},
  };
  for (const Setter& setter : setters) {
    SCOPED_TRACE(setter.name);
    TVorSwizzler<VorSetHolder> filled = Holder(VorIDListSet());
    Fill(filled->fSet, {1});
    const VorClassID leaf = filled->fSet.getLeafClassID();
    const CVorOrder order = filled->fSet.getOrder();
    const VorULong flags = filled->fSet.getFlags();
    VorCode thrown = 0;
    try {
      setter.apply(filled->fSet);
    } catch (VorCode code) {
      thrown = code;
    }
    EXPECT_EQ(thrown, kVorSetNotEmpty);
    EXPECT_EQ(filled->fSet.getLeafClassID(), leaf);
    EXPECT_EQ(filled->fSet.getOrder(), order);
    EXPECT_EQ(filled->fSet.getFlags(), flags);
    EXPECT_EQ(filled->fSet.getObjClassID(), kVorSetElementID);

    TVorSwizzler<VorSetHolder> empty = Holder(VorIDListSet());
    Commit();
    setter.apply(empty->fSet);
    EXPECT_NE(empty->getDirtyState(), 0) << "the owner is marked changed";
  }
}

TEST_F(VorSetUpkeepTest, SortTagAndOrderDeriveTheLeafClass) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  EVorSet& set = owner->fSet;
  set.setSortTag(kVorSetValueTag);
  EXPECT_EQ(set.getLeafClassID(), CVorIndexID::GetIDByDBNClassIDNTag(nullptr, kVorSetElementID, kVorSetValueTag, 0));
  // The null tag sorts by object ID, and the leaf class is that of the ID
  // tag it installs.
  set.setSortTag(kVorNullTag);
  ASSERT_EQ(set.getOrder().getCount(), 1);
  EXPECT_EQ(set.getOrder().getTag(0), kVorObjectIDTag);
  EXPECT_EQ(set.getLeafClassID(), CVorIndexID::GetIDByDBNClassIDNTag(nullptr, kVorSetElementID, kVorObjectIDTag, 0));
  EXPECT_NE(set.getLeafClassID(), CVorIndexID::GetIDByDBNClassIDNTag(nullptr, kVorSetElementID, kVorNullTag, 0));
  // An empty order keeps the leaf class.
  set.setLeafClassID(CVorIDList::kClassID);
  CVorOrder none;
  set.setOrder(&none);
  EXPECT_EQ(set.getOrder().getCount(), 0);
  EXPECT_EQ(set.getLeafClassID(), CVorIDList::kClassID);
}

// --- a model of the owner's life ----------------------------------------------------------

// Random adds, deletes by object and by ID, removals through iterators,
// commits, purges and reopens over a use-counting ID-sorted set, a random
// set and a value-sorted set with duplicates, checked after every step
// against a sorted or plain sequence of IDs, with the count and (for the
// use-counting set) every member's uses. Each element holds one use of its
// own, so that the set's uses never take it out of its database; the
// elements store their uses, so the reloaded ones must come back with the
// uses the model gives them.
TEST_F(VorSetUpkeepTest, FollowsAModelThroughTheOwnersLife) {
  struct Kind {
    const char* name;
    VorSetSettings settings;
  };
  const Kind kinds[] = {
      {"ID-sorted counting uses", VorCountingUses(VorIDListSet())},
      {"random", VorRandom(VorIDListSet())},
      {"value-sorted with duplicates", VorDuplicates(VorValueSortedSet())},
      {"Long-sorted", VorLongSortedSet()},
      {"Long-sorted with duplicates, counting uses", VorCountingUses(VorDuplicates(VorLongSortedSet()))},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(2828);
    TVorSwizzler<VorSetHolder> owner = Holder(kind.settings);
    const VorObjectID ownerID = owner->getID();
    const bool byValue = kind.settings.sortTag == kVorSetValueTag;
    std::vector<VorObjectID> poolIDs;
    std::map<VorObjectID, VorLong> valueOf;
    std::map<VorObjectID, TVorSwizzler<VorSetElement>> pool;
    for (int i = 0; i < 30; ++i) {
      TVorSwizzler<VorSetElement> e = Element(VorLong(random() % 6));
      e->incrementUseCnt();
      poolIDs.push_back(e->getID());
      valueOf[e->getID()] = e->fValue;
      pool[e->getID()] = e;
    }
    std::vector<VorObjectID> model;  // entry IDs in tree order
    std::map<VorObjectID, VorLong> entries;
    auto before = [&](VorObjectID a, VorObjectID b) {
      if (byValue) return std::make_pair(valueOf[a], a) < std::make_pair(valueOf[b], b);
      return a < b;
    };
    auto erase = [&](VorObjectID id) {
      model.erase(std::find(model.begin(), model.end(), id));
      --entries[id];
    };
    for (int step = 0; step < 600; ++step) {
      SCOPED_TRACE(step);
      EVorSet& set = owner->fSet;
      const VorObjectID id = poolIDs[random() % poolIDs.size()];
      VorSetElement* e = pool[id].get();
      const int op = int(random() % 12);
      if (op <= 4) {
        const bool goesIn = set.isRandom() || set.allowsDuplicates() || entries[id] == 0;
        ASSERT_EQ(set.addToSet(e), goesIn ? 1 : 0);
        if (goesIn) {
          if (set.isRandom())
            model.push_back(id);
          else
            model.insert(std::upper_bound(model.begin(), model.end(), id, before), id);
          ++entries[id];
        }
      } else if (op == 5) {
        ASSERT_EQ(set.deleteFromSet(e), entries[id] > 0 ? 1 : 0);
        if (entries[id] > 0) erase(id);
      } else if (op == 6) {
        ASSERT_EQ(set.deleteFromSetByID(id, random() % 2 == 0), entries[id] > 0 ? 1 : 0);
        if (entries[id] > 0) erase(id);
      } else if (op == 7 && !model.empty()) {
        const long at = long(random() % model.size());
        TVorSwizzler<CVorIterator> it;
        set.getIterator(it, nullptr, true, 0);
        ASSERT_TRUE(it->leap(at));
        ASSERT_EQ(it->removeCurrent(), 1);
        --entries[model[at]];
        model.erase(model.begin() + at);
      } else if (op == 8) {
        Commit();
      } else if (op == 9) {
        Commit();
        EXPECT_TRUE(PurgeAll(set));
        EXPECT_EQ(set.getLoadedRoot(), nullptr);
      } else if (op == 10) {
        owner = nullptr;
        pool.clear();
        ReopenWithSets();
        owner = LoadHolder(ownerID);
        ASSERT_NE(owner, nullptr);
        // Use counting is the holder's setting, not stored in the record
        // (a set member gives it from its description): given back here.
        if (kind.settings.useCounting) owner->fSet.fFlags |= EVorSet::kUseCountFlag;
        for (VorObjectID each : poolIDs) {
          TVorSwizzler<CVorPersistBase> found = Load(kVorSetElementID, each);
          pool[each] = TVorSwizzler<VorSetElement>(dynamic_cast<VorSetElement*>(found.get()));
          ASSERT_NE(pool[each], nullptr);
          ASSERT_EQ(pool[each]->fUses, 1 + (kind.settings.useCounting ? entries[each] : 0)) << "stored uses";
        }
      }
      const EVorSet& now = owner->fSet;
      ASSERT_EQ(EntryIDs(now), model);
      ASSERT_EQ(now.getCount(), VorLong(model.size()));
      if (kind.settings.useCounting) {
        for (VorObjectID each : poolIDs) ASSERT_EQ(pool[each]->fUses, 1 + entries[each]) << "element " << each;
      }
    }
  }
}

}  // namespace
