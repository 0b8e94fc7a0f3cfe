// Set membership: adding, finding and removing members by object, by ID,
// at a place and per value, with the count, the target location and the
// use counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "query/VorIDKey.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "text/VorString.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"
#include "trees/VorIterator.h"

namespace {

constexpr VorCode kInsertFailed = VorCode(VorFourCC('t', 'i', 'n', 's'));

class VorSetMembershipTest : public VorSetTest {
 protected:
  // An owner in db (its parent), with a mark when `stored`: a stored
  // owner's tree belongs to the database, so that its leaves carry marks.
  TVorSwizzler<VorSetHolder> Owner(const VorSetSettings& settings, bool stored = false) {
    TVorSwizzler<VorSetHolder> owner(new VorSetHolder(settings));
    owner->setParent(db.get());
    if (stored) owner->setMark(db->getSpace(64));
    return owner;
  }
  static VorSetSettings IDList(bool duplicates = false, bool useCounting = false, bool random = false) {
    VorSetSettings s;
    s.leafClassID = CVorIDList::kClassID;
    s.duplicates = duplicates;
    s.useCounting = useCounting;
    s.random = random;
    return s;
  }
  // Sorted by (Value, ID) in the test leaf.
  static VorSetSettings ByValue(bool duplicates = false, bool useCounting = false, bool random = false) {
    VorSetSettings s;
    s.leafClassID = kVorTestInvertedNodeID;
    s.sortTag = kVorSetValueTag;
    s.duplicates = duplicates;
    s.useCounting = useCounting;
    s.random = random;
    return s;
  }
  // Sorted by the Long "Value" through the typed Long family: the leaf
  // class is derived from the order.
  static VorSetSettings ByLong(bool duplicates = false, bool useCounting = false) {
    VorSetSettings s;
    s.sortTag = kVorSetValueTag;
    s.duplicates = duplicates;
    s.useCounting = useCounting;
    return s;
  }
  static VorSetSettings Inverted(bool useCounting = false) {
    VorSetSettings s = ByValue(false, useCounting);
    s.leafClassID = kVorTestInvertedLeafID;
    return s;
  }
};

TEST_F(VorSetMembershipTest, SecondAddOfAnObjectNeedsDuplicatesAllowed) {
  for (bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates allowed" : "no duplicates");
    TVorSwizzler<VorSetHolder> owner = Owner(IDList(duplicates));
    TVorSwizzler<VorSetElement> a = Element(1), b = Element(2);
    EVorSet& set = owner->fSet;
    EXPECT_EQ(set.addToSet(b), 1);
    EXPECT_EQ(set.addToSet(a), 1);
    EXPECT_EQ(set.addToSet(a), duplicates ? 1 : 0);
    EXPECT_EQ(set.getCount(), duplicates ? 3 : 2);
    std::vector<VorObjectID> want = {a->getID(), b->getID()};
    if (duplicates) want.insert(want.begin(), a->getID());
    EXPECT_EQ(EntryIDs(set), want) << "kept in ID order";
  }
}

TEST_F(VorSetMembershipTest, RandomSetAppendsEveryAdd) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList(false, false, true));
  TVorSwizzler<VorSetElement> a = Element(1), b = Element(2);
  EVorSet& set = owner->fSet;
  EXPECT_EQ(set.addToSet(b), 1);
  EXPECT_EQ(set.addToSet(a), 1);
  EXPECT_EQ(set.addToSet(b), 1);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{b->getID(), a->getID(), b->getID()}));
  EXPECT_EQ(set.getCount(), 3);
  // insertEntry places one where it is asked, on random sets only.
  TVorSwizzler<CVorCollection> root;
  set.getSetRoot(root, false, nullptr);
  set.insertEntry(a, root, 1);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{b->getID(), a->getID(), a->getID(), b->getID()}));
  EXPECT_EQ(set.getCount(), 4);
  // The first match goes; the others stay.
  EXPECT_EQ(set.deleteFromSet(b), 1);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{a->getID(), a->getID(), b->getID()}));
  EXPECT_EQ(set.getCount(), 3);
}

TEST_F(VorSetMembershipTest, InsertEntryOnASortedSetDoesNothing) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList());
  TVorSwizzler<VorSetElement> a = Element(1), b = Element(2);
  EVorSet& set = owner->fSet;
  set.addToSet(b);
  TVorSwizzler<CVorCollection> root;
  set.getSetRoot(root, false, nullptr);
  set.insertEntry(a, root, 0);
  EXPECT_EQ(EntryIDs(set), std::vector<VorObjectID>{b->getID()});
  EXPECT_EQ(set.getCount(), 1);
}

TEST_F(VorSetMembershipTest, ObjectWithoutIDTakesOneFromTheOwnersDatabase) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList());
  TVorSwizzler<VorSetElement> loose = Element(5, false);
  ASSERT_EQ(loose->getID(), 0);
  VorObjectID next = db->getUniqueID(0);
  EXPECT_EQ(owner->fSet.addToSet(loose), 1);
  EXPECT_EQ(loose->getID(), next);
  EXPECT_EQ(EntryIDs(owner->fSet), std::vector<VorObjectID>{next});
}

TEST_F(VorSetMembershipTest, DeletingWhatIsNotThereChangesNothing) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList());
  TVorSwizzler<VorSetElement> a = Element(1), b = Element(2);
  EVorSet& set = owner->fSet;
  EXPECT_EQ(set.deleteFromSet(a), 0) << "no tree yet";
  set.addToSet(a);
  EXPECT_EQ(set.deleteFromSet(b), 0);
  EXPECT_EQ(set.getCount(), 1);
  EXPECT_EQ(set.deleteFromSet(a), 1);
  EXPECT_EQ(set.getCount(), 0);
  EXPECT_TRUE(EntryIDs(set).empty());
}

TEST_F(VorSetMembershipTest, HasMatchingEntryNeverMakesARoot) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList());
  EVorSet& set = owner->fSet;
  TVorSwizzler<CVorKey> key(new CVorIDKey(7));
  EXPECT_EQ(set.hasMatchingEntry(key), 0);
  EXPECT_EQ(set.getLoadedRoot(), nullptr);
  TVorSwizzler<VorSetElement> a = Element(1);
  set.addToSet(a);
  TVorSwizzler<CVorKey> hit(new CVorIDKey(a->getID()));
  EXPECT_EQ(set.hasMatchingEntry(hit), 1);
  EXPECT_EQ(set.hasMatchingEntry(key), 0);
}

// An object the key manager gives no key for is neither searched for nor
// changed: without the rule the search stops at entry 0, the add takes it
// for a duplicate and the delete removes another member.
TEST_F(VorSetMembershipTest, ObjectWithoutKeyIsNeitherAddedNorRemoved) {
  struct Case {
    const char* name;
    VorSetSettings settings;
  };
  const Case cases[] = {{"sorted", ByValue()}, {"random", ByValue(false, false, true)}, {"inverted", Inverted()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<VorSetHolder> owner = Owner(c.settings);
    EVorSet& set = owner->fSet;
    TVorSwizzler<VorSetElement> a = Element(10), keyless = Element(10);
    a->fInverted = {10};
    keyless->fInverted = {10};
    keyless->fNoKey = true;
    set.addToSet(a);
    const VorLong count = set.getCount();
    const std::vector<VorObjectID> entries = EntryIDs(set);
    ASSERT_EQ(entries, std::vector<VorObjectID>{a->getID()});

    if (set.isRandom()) {
      // A random set appends without a key; removing needs one.
      set.addToSet(keyless);
      EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{a->getID(), keyless->getID()}));
    } else {
      EXPECT_EQ(set.addToSet(keyless), 0);
      EXPECT_EQ(set.getCount(), count + (set.isInverted() ? 1 : 0)) << "an inverted add counts its call";
      EXPECT_EQ(EntryIDs(set), entries) << "nothing inserted, nothing taken for a duplicate";
    }
    const std::vector<VorObjectID> before = EntryIDs(set);
    EXPECT_EQ(set.deleteFromSet(keyless), 0);
    EXPECT_EQ(EntryIDs(set), before) << "entry 0, another member, stays";
  }
}

TEST_F(VorSetMembershipTest, UseIsCountedOnlyOnceTheEntryIsIn) {
  TVorSwizzler<VorSetHolder> owner = Owner(ByValue(false, true), true);
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> a = Element(1), b = Element(2);
  ASSERT_EQ(set.addToSet(a), 1);
  TVorSwizzler<CVorCollection> root;
  set.getSetRoot(root, false, nullptr);
  ASSERT_NE(root->getMark(), 0u) << "the tree of a stored owner belongs to the database";
  EXPECT_EQ(a->fUses, 1);
  EXPECT_EQ(set.addToSet(b), 1);
  EXPECT_EQ(b->fUses, 1);
  // A refused duplicate counts nothing.
  EXPECT_EQ(set.addToSet(b), 0);
  EXPECT_EQ(b->fUses, 1);
  // Nor does an insertion that fails.
  TVorSwizzler<VorSetElement> c = Element(3);
  c->fThrowOnInsert = kInsertFailed;
  EXPECT_THROW(set.addToSet(c), VorCode);
  EXPECT_EQ(c->fUses, 0);
  EXPECT_EQ(set.getCount(), 2);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{a->getID(), b->getID()}));
  // The use goes with the entry.
  EXPECT_EQ(set.deleteFromSet(b), 1);
  EXPECT_EQ(b->fUses, 0);
}

TEST_F(VorSetMembershipTest, UnreachableTargetLocationFailsWithACode) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList(false, true));
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> a = Element(1);
  ASSERT_EQ(set.addToSet(a), 1);
  // A location ID that names nothing in the owner's database.
  set.fTarget.setStoredID(0x7777);
  TVorSwizzler<CVorKey> key(new CVorIDKey(a->getID()));
  auto expectNoTarget = [](const char* what, const std::function<void()>& body) {
    SCOPED_TRACE(what);
    try {
      body();
      ADD_FAILURE() << "no failure";
    } catch (VorCode code) {
      EXPECT_EQ(code, kVorSetNoTarget);
    }
  };
  expectNoTarget("getTargetDatabase", [&] { set.getTargetDatabase(); });
  expectNoTarget("addToSet", [&] { set.addToSet(a); });
  expectNoTarget("deleteFromSet", [&] { set.deleteFromSet(a); });
  expectNoTarget("addToSetByID", [&] { set.addToSetByID(a->getID(), true); });
  expectNoTarget("deleteFromSetByID", [&] { set.deleteFromSetByID(a->getID(), false); });
  expectNoTarget("hasMatchingEntry", [&] { set.hasMatchingEntry(key); });
  EXPECT_EQ(set.getCount(), 1);
  EXPECT_EQ(EntryIDs(set), std::vector<VorObjectID>{a->getID()});
  EXPECT_EQ(VorTargetDatabase(), nullptr) << "the settings in force are put back";
}

TEST_F(VorSetMembershipTest, ByIDWithoutLoadingInsertsTheIDAlone) {
  TVorSwizzler<VorSetHolder> owner = Owner(IDList(false, true), true);
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> a = Element(1);
  ASSERT_EQ(set.addToSet(a), 1);
  // An ID no object has: inserted all the same, since nothing is loaded.
  const VorObjectID ghost = a->getID() + 100;
  EXPECT_EQ(set.addToSetByID(ghost, false), 1);
  EXPECT_EQ(set.addToSetByID(ghost, false), 0) << "a duplicate ID";
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{a->getID(), ghost}));
  EXPECT_EQ(set.getCount(), 2);
  // Loading finds no such object: nothing is added.
  EXPECT_EQ(set.addToSetByID(ghost + 1, true), 0);
  // With loading the object goes through addToSet and gains its use.
  TVorSwizzler<VorSetElement> b = Element(2);
  EXPECT_EQ(set.addToSetByID(b->getID(), true), 1);
  EXPECT_EQ(b->fUses, 1);
  EXPECT_EQ(set.addToSetByID(b->getID(), false), 0);
  // Removing by ID without loading: the ghost entry goes; b's entry takes
  // its use with it.
  EXPECT_EQ(set.deleteFromSetByID(ghost, false), 1);
  EXPECT_EQ(set.deleteFromSetByID(b->getID(), false), 1);
  EXPECT_EQ(b->fUses, 0);
  EXPECT_EQ(set.deleteFromSetByID(b->getID(), false), 0);
  EXPECT_EQ(EntryIDs(set), std::vector<VorObjectID>{a->getID()});
  EXPECT_EQ(set.getCount(), 1);
}

TEST_F(VorSetMembershipTest, InvertedSetHoldsOneEntryPerValue) {
  TVorSwizzler<VorSetHolder> owner = Owner(Inverted());
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> a = Element(0), b = Element(0);
  a->fInverted = {30, 10};
  b->fInverted = {20};
  EXPECT_EQ(set.addToSet(a), 0) << "an inverted add answers 0";
  EXPECT_EQ(set.addToSet(b), 0);
  EXPECT_EQ(EntryValues(set), (std::vector<VorLong>{10, 20, 30}));
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{a->getID(), b->getID(), a->getID()}));
  EXPECT_EQ(set.getCount(), 2);
  EXPECT_EQ(CVorTestInvertedLeaf::Insertions(), 3);
  // Values already there insert nothing, whatever the duplicates flag, but
  // the call is counted.
  set.fFlags |= EVorSet::kDuplicatesFlag;
  EXPECT_EQ(set.addToSet(a), 0);
  EXPECT_EQ(CVorTestInvertedLeaf::Insertions(), 3);
  EXPECT_EQ(set.getCount(), 3);
  EXPECT_EQ(set.deleteFromSet(a), 0) << "an inverted delete answers 0";
  EXPECT_EQ(EntryValues(set), std::vector<VorLong>{20});
  EXPECT_EQ(set.getCount(), 2);
  EXPECT_EQ(set.deleteFromSet(b), 0);
  EXPECT_EQ(set.deleteFromSet(b), 0);
  EXPECT_EQ(set.deleteFromSet(b), 0);
  EXPECT_TRUE(EntryValues(set).empty());
  EXPECT_EQ(set.getCount(), 0) << "the count never falls below 0";
}

TEST_F(VorSetMembershipTest, InvertedSetCountsOneUsePerObject) {
  TVorSwizzler<VorSetHolder> owner = Owner(Inverted(true), true);
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> first = Element(0), a = Element(0);
  first->fInverted = {1};
  a->fInverted = {5, 6, 7};
  set.addToSet(first);  // makes the stored root
  set.addToSet(a);
  EXPECT_EQ(a->fUses, 1) << "three entries, one use";
  set.addToSet(a);
  EXPECT_EQ(a->fUses, 1) << "nothing new went in";
  set.deleteFromSet(a);
  EXPECT_EQ(a->fUses, 0);
  set.deleteFromSet(a);
  EXPECT_EQ(a->fUses, 0) << "nothing left to remove";
}

// The model: random adds (duplicates and keyless objects among them),
// deletes by object and by ID over an ID-sorted set with and without
// duplicates, a use-counting ID-sorted set and a random set, against
// std::multiset and std::vector; count, order and use counts checked after
// every step.
TEST_F(VorSetMembershipTest, MatchesAModelUnderRandomOperations) {
  struct Kind {
    const char* name;
    VorSetSettings settings;
  };
  const Kind kinds[] = {
      {"ID-sorted", IDList(false)},
      {"ID-sorted with duplicates", IDList(true)},
      {"ID-sorted counting uses", IDList(false, true)},
      {"random", IDList(false, false, true)},
      {"value-sorted with duplicates", ByValue(true)},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(2812);
    TVorSwizzler<VorSetHolder> owner = Owner(kind.settings, true);
    EVorSet& set = owner->fSet;
    const bool sorted = !set.isRandom();
    const bool byValue = kind.settings.leafClassID == kVorTestInvertedNodeID;
    std::vector<TVorSwizzler<VorSetElement>> pool;
    for (int i = 0; i < 24; ++i) {
      pool.push_back(Element(VorLong(random() % 5)));
      pool.back()->fNoKey = byValue && i % 7 == 3;
    }
    auto sortKey = [&](VorObjectID id) {
      for (auto& e : pool)
        if (e->getID() == id) return std::make_pair(byValue ? e->fValue : 0, id);
      return std::make_pair(VorLong(0), id);
    };
    std::multiset<std::pair<VorLong, VorObjectID>> model;  // sorted sets
    std::vector<VorObjectID> sequence;                      // random sets
    std::map<VorObjectID, VorLong> entries;                 // entries per object
    for (int step = 0; step < 1500; ++step) {
      SCOPED_TRACE(step);
      TVorSwizzler<VorSetElement>& e = pool[random() % pool.size()];
      const VorObjectID id = e->getID();
      const int op = int(random() % 4);
      SCOPED_TRACE(::testing::Message() << "op " << op << " id " << id);
      if (op <= 1) {
        const bool present = entries[id] > 0;
        const bool goesIn = !(byValue && e->fNoKey) && (!sorted || set.allowsDuplicates() || !present);
        const bool useCounted = set.countsUses();  // the owner is stored: so is its tree
        const VorLong uses = e->fUses;
        EXPECT_EQ(set.addToSet(e), goesIn ? 1 : 0);
        if (goesIn) {
          model.insert(sortKey(id));
          sequence.push_back(id);
          ++entries[id];
        }
        EXPECT_EQ(e->fUses, uses + (goesIn && useCounted ? 1 : 0));
      } else if (op == 2) {
        const bool present = entries[id] > 0 && !(byValue && e->fNoKey);
        EXPECT_EQ(set.deleteFromSet(e), present ? 1 : 0);
        if (present) {
          model.erase(model.find(sortKey(id)));
          sequence.erase(std::find(sequence.begin(), sequence.end(), id));
          --entries[id];
        }
      } else {
        const bool present = entries[id] > 0;
        EXPECT_EQ(set.deleteFromSetByID(id, random() % 2 == 0), present && !(byValue && e->fNoKey) ? 1 : 0);
        if (present && !(byValue && e->fNoKey)) {
          model.erase(model.find(sortKey(id)));
          sequence.erase(std::find(sequence.begin(), sequence.end(), id));
          --entries[id];
        }
      }
      std::vector<VorObjectID> want;
      if (sorted) {
        for (const auto& m : model) want.push_back(m.second);
      } else {
        want = sequence;
      }
      ASSERT_EQ(EntryIDs(set), want);
      ASSERT_EQ(set.getCount(), VorLong(want.size()));
    }
    if (set.countsUses()) {
      for (auto& e : pool) EXPECT_EQ(e->fUses, entries[e->getID()]);
    }
  }
}

}  // namespace

namespace {

// The first object of another database names that database as the
// members'; the last removal forgets it; a third database's object is
// refused, as is one of the owner's own while the members live elsewhere.
TEST_F(VorSetMembershipTest, MembersOfAnotherDatabase) {
  TVorSwizzler<VorSetHolder> owner = Holder(IDList());
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> there = Element(1, true, second.get()), also = Element(2, true, second.get());
  TVorSwizzler<VorSetElement> here = Element(3);
  EXPECT_EQ(set.addToSet(there), 1);
  ASSERT_TRUE(set.hasTargetLocation());
  EXPECT_EQ(set.getTargetDatabase(), second.get());
  EXPECT_EQ(set.addToSet(also), 1);
  EXPECT_EQ(set.addToSet(here), 0) << "its ID would name another object in the members' database";

  TVorSwizzler<CVorDatabase> third(new CVorDatabase());
  CVorString file(path("third.db").c_str());
  ASSERT_EQ(third->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  DefineSetClasses(third);
  ASSERT_TRUE(third->addClass(third->getMetaClass(kVorSetElementID)));
  {
    TVorSwizzler<VorSetElement> far = Element(4, true, third.get());
    EXPECT_EQ(set.addToSet(far), 0);
    EXPECT_EQ(set.deleteFromSet(far), 0);
    EXPECT_EQ(set.getTargetDatabase(), second.get()) << "a third database changes nothing";
  }
  third->close(false);
  third = nullptr;

  // The entries are found in the members' database.
  EXPECT_EQ(set.deleteFromSetByID(there->getID(), true), 1);
  EXPECT_TRUE(set.hasTargetLocation()) << "a member is left";
  EXPECT_EQ(set.deleteFromSet(also), 1);
  EXPECT_FALSE(set.hasTargetLocation()) << "the last removal clears it";
  EXPECT_EQ(set.getTargetDatabase(), db.get());
  // An object of the owner's database added to the empty set sets nothing.
  EXPECT_EQ(set.addToSet(here), 1);
  EXPECT_FALSE(set.hasTargetLocation());
  EXPECT_EQ(set.addToSet(there), 0);
}

}  // namespace

namespace {

// The model through the owner's life: random adds (duplicates and keyless
// objects among them), deletes by object and by ID, removals through set
// iterators, commits, purges and reopens, over an ID-sorted set with and
// without duplicates, a use-counting ID-sorted set, a random set and a
// value-sorted set with duplicates; count, order and use counts checked
// against std::multiset and std::vector after every step.
TEST_F(VorSetMembershipTest, MatchesAModelThroughCommitsPurgesAndReopens) {
  struct Kind {
    const char* name;
    VorSetSettings settings;
  };
  const Kind kinds[] = {
      {"ID-sorted", IDList(false)},
      {"ID-sorted with duplicates", IDList(true)},
      {"ID-sorted counting uses", IDList(false, true)},
      {"random", IDList(false, false, true)},
      {"value-sorted with duplicates", ByValue(true)},
      {"Long-sorted", ByLong(false)},
      {"Long-sorted with duplicates counting uses", ByLong(true, true)},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::mt19937 random(2813);
    VorSetHolder::FactorySettings() = kind.settings;
    TVorSwizzler<VorSetHolder> owner = Holder(kind.settings);
    const VorObjectID ownerID = owner->getID();
    const bool sorted = !kind.settings.random;
    const bool byValue = kind.settings.sortTag == kVorSetValueTag;
    const bool counting = kind.settings.useCounting;
    // The elements by ID with their values; the ones the model holds.
    std::map<VorObjectID, VorLong> values;
    std::vector<VorObjectID> ids;
    for (int i = 0; i < 20; ++i) {
      TVorSwizzler<VorSetElement> e = Element(VorLong(random() % 4));
      values[e->getID()] = e->fValue;
      ids.push_back(e->getID());
    }
    const VorObjectID keyless = kind.settings.leafClassID == kVorTestInvertedNodeID ? ids[3] : 0;
    auto load = [&](VorObjectID id) {
      TVorSwizzler<CVorPersistBase> found = Load(kVorSetElementID, id);
      TVorSwizzler<VorSetElement> e(dynamic_cast<VorSetElement*>(found.get()));
      if (e != nullptr) e->fNoKey = id == keyless;
      return e;
    };
    std::multiset<std::pair<VorLong, VorObjectID>> model;
    std::vector<VorObjectID> sequence;
    std::map<VorObjectID, VorLong> entries;
    auto key = [&](VorObjectID id) { return std::make_pair(byValue ? values[id] : 0, id); };
    auto forget = [&](VorObjectID id) {
      model.erase(model.find(key(id)));
      sequence.erase(std::find(sequence.begin(), sequence.end(), id));
      --entries[id];
    };
    for (int step = 0; step < 600; ++step) {
      SCOPED_TRACE(step);
      const VorObjectID id = ids[random() % ids.size()];
      const int op = int(random() % 20);
      EVorSet& set = owner->fSet;
      if (op < 8) {
        TVorSwizzler<VorSetElement> e = load(id);
        if (e == nullptr) {
          ASSERT_TRUE(counting) << "only a use-counting set removes its members' objects";
          ASSERT_EQ(entries[id], 0);
          // Its last use took it out of the database: a new one stands in.
          TVorSwizzler<VorSetElement> fresh = Element(values[id]);
          *std::find(ids.begin(), ids.end(), id) = fresh->getID();
          values[fresh->getID()] = fresh->fValue;
          continue;
        }
        const bool goesIn = id != keyless && (!sorted || kind.settings.duplicates || entries[id] == 0);
        const VorLong uses = e->fUses;
        EXPECT_EQ(set.addToSet(e), goesIn ? 1 : 0);
        if (goesIn) {
          model.insert(key(id));
          sequence.push_back(id);
          ++entries[id];
        }
        EXPECT_EQ(e->fUses, uses + (goesIn && counting ? 1 : 0));
      } else if (op < 11) {
        const bool present = entries[id] > 0 && id != keyless;
        TVorSwizzler<VorSetElement> e = load(id);
        if (e == nullptr) continue;
        EXPECT_EQ(set.deleteFromSet(e), present ? 1 : 0);
        if (present) forget(id);
      } else if (op < 14) {
        const bool present = entries[id] > 0 && id != keyless;
        EXPECT_EQ(set.deleteFromSetByID(id, random() % 2 == 0), present ? 1 : 0);
        if (present) forget(id);
      } else if (op < 17) {
        if (set.getCount() == 0) continue;
        const VorLong at = VorLong(random() % VorULong(set.getCount()));
        TVorSwizzler<CVorIterator> it;
        set.getIterator(it, nullptr, true, -1);
        ASSERT_TRUE(it->leap(at));
        EXPECT_EQ(it->removeCurrent(), 1);
        VorObjectID gone = 0;
        if (sorted) {
          auto m = model.begin();
          std::advance(m, at);
          gone = m->second;
        } else {
          gone = sequence[size_t(at)];
        }
        if (sorted) {
          model.erase(model.find(key(gone)));
          sequence.erase(std::find(sequence.begin(), sequence.end(), gone));
          --entries[gone];
        } else {
          sequence.erase(sequence.begin() + at);
          model.erase(model.find(key(gone)));
          --entries[gone];
        }
      } else if (op == 17) {
        commit();
      } else if (op == 18) {
        commit();
        VorLong budget = 1 << 20;
        set.purge(&budget);
      } else {
        owner = nullptr;
        Reopen();
        DefineSetClasses(db.get());
        owner = TVorSwizzler<VorSetHolder>(dynamic_cast<VorSetHolder*>(Load(kVorSetHolderID, ownerID).get()));
        ASSERT_NE(owner, nullptr);
      }
      std::vector<VorObjectID> want;
      if (sorted) {
        for (const auto& m : model) want.push_back(m.second);
      } else {
        want = sequence;
      }
      ASSERT_EQ(EntryIDs(owner->fSet), want);
      ASSERT_EQ(owner->fSet.getCount(), VorLong(want.size()));
      if (counting && step % 25 == 0) {
        for (VorObjectID each : ids) {
          TVorSwizzler<VorSetElement> e = load(each);
          ASSERT_EQ(e != nullptr ? e->fUses : 0, entries[each]) << each;
        }
      }
    }
    owner = nullptr;
  }
}

}  // namespace

namespace {

// Members that live in a database whose file has gone: every operation on
// them fails with the code; none looks their IDs up in the owner's
// database, where the same IDs name other objects.
TEST_F(VorSetMembershipTest, TargetWhoseFileIsGoneFailsWithACode) {
  TVorSwizzler<VorSetHolder> owner = Holder(IDList());
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> there = Element(1, true, second.get());
  ASSERT_EQ(set.addToSet(there), 1);
  const VorObjectID id = there->getID();
  there = nullptr;
  second->close(false);
  second = nullptr;
  ASSERT_EQ(std::remove(path("second.db").c_str()), 0);
  // The location object stays; its database is gone and cannot be opened.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    try {
      if (i == 0) set.addToSetByID(id, true);
      if (i == 1) set.deleteFromSetByID(id, true);
      if (i == 2) set.getTargetDatabase();
      ADD_FAILURE() << "no failure";
    } catch (VorCode code) {
      EXPECT_EQ(code, kVorSetNoTarget);
    }
  }
  EXPECT_EQ(set.getCount(), 1);
  EXPECT_EQ(EntryIDs(set), std::vector<VorObjectID>{id});
}

}  // namespace

namespace {

// A set sorted by a member through the typed Long family: entries in
// (value, ID) order. The family keys an object whose class lacks the
// member under the starting value 0, so it has an entry of its own there,
// and removing it takes that entry, not another member's.
TEST_F(VorSetMembershipTest, LongSortedSetKeepsValueThenIDOrder) {
  for (bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates" : "no duplicates");
    VorSetSettings settings = ByLong(duplicates);
    settings.elementClassID = kVorPersistID;
    VorSetHolder::FactorySettings() = settings;
    TVorSwizzler<VorSetHolder> owner = Holder(settings);
    EVorSet& set = owner->fSet;
    EXPECT_EQ(CVorIndexID::NodeClass(set.getLeafClassID()), 0x815A0080u) << "the Long family's node";
    TVorSwizzler<VorSetElement> high = Element(30), low = Element(10), mid = Element(20), low2 = Element(10);
    for (auto* e : {high.get(), low.get(), mid.get(), low2.get()}) EXPECT_EQ(set.addToSet(e), 1);
    EXPECT_EQ(set.addToSet(mid), duplicates ? 1 : 0);
    std::vector<VorObjectID> want = {low->getID(), low2->getID(), mid->getID(), high->getID()};
    if (duplicates) want.insert(want.begin() + 2, mid->getID());
    EXPECT_EQ(EntryIDs(set), want);
    TVorSwizzler<VorNestingThing> lacking = Add(kVorObjA);
    EXPECT_EQ(set.addToSet(lacking), 1);
    std::vector<VorObjectID> withLacking = want;
    withLacking.insert(withLacking.begin(), lacking->getID());
    EXPECT_EQ(EntryIDs(set), withLacking) << "under the starting value 0";
    EXPECT_EQ(set.deleteFromSet(lacking), 1);
    EXPECT_EQ(EntryIDs(set), want) << "its own entry went";
    EXPECT_EQ(set.deleteFromSet(low2), 1);
    want.erase(want.begin() + 1);
    const VorObjectID ownerID = owner->getID();
    owner = nullptr;
    high = low = mid = low2 = nullptr;
    lacking = nullptr;
    Reopen();
    DefineSetClasses(db.get());
    owner = TVorSwizzler<VorSetHolder>(dynamic_cast<VorSetHolder*>(Load(kVorSetHolderID, ownerID).get()));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(EntryIDs(owner->fSet), want) << "read back from the file";
    EXPECT_EQ(owner->fSet.getCount(), VorLong(want.size()));
  }
}

}  // namespace

namespace {

// An inverted set's value entries are stored with the tree and read back;
// removing an object after the reopen takes every entry of its values.
TEST_F(VorSetMembershipTest, InvertedSetSurvivesAReopen) {
  VorSetSettings settings = Inverted(true);
  VorSetHolder::FactorySettings() = settings;
  TVorSwizzler<VorSetHolder> owner = Holder(settings);
  TVorSwizzler<VorSetElement> a = Element(0), b = Element(0);
  a->fInverted = {40, 10, 30};
  b->fInverted = {20};
  owner->fSet.addToSet(a);
  owner->fSet.addToSet(b);
  const VorObjectID ownerID = owner->getID(), aID = a->getID();
  EXPECT_EQ(a->fUses, 1);
  owner = nullptr;
  a = b = nullptr;
  Reopen();
  DefineSetClasses(db.get());
  owner = TVorSwizzler<VorSetHolder>(dynamic_cast<VorSetHolder*>(Load(kVorSetHolderID, ownerID).get()));
  ASSERT_NE(owner, nullptr);
  EVorSet& set = owner->fSet;
  EXPECT_EQ(EntryValues(set), (std::vector<VorLong>{10, 20, 30, 40}));
  EXPECT_EQ(set.getCount(), 2);
  a = TVorSwizzler<VorSetElement>(dynamic_cast<VorSetElement*>(Load(kVorSetElementID, aID).get()));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->fUses, 1) << "stored with the element";
  a->fInverted = {40, 10, 30};  // the inverted values are not stored
  set.deleteFromSet(a);
  EXPECT_EQ(EntryValues(set), std::vector<VorLong>{20});
  EXPECT_EQ(set.getCount(), 1);
}

}  // namespace

namespace {

// A set whose leaf class is an ID index owns its members' file storage, as
// a class extent does: no use is counted, and removing an entry removes
// the object from its database.
TEST_F(VorSetMembershipTest, IDIndexLeavesOwnTheirObjects) {
  VorSetSettings settings = IDList(false, true);
  settings.leafClassID = 0x815A0097u;
  TVorSwizzler<VorSetHolder> owner = Holder(settings);
  EVorSet& set = owner->fSet;
  TVorSwizzler<VorSetElement> a = Element(1), b = Element(2);
  EXPECT_EQ(set.addToSet(b), 1);
  EXPECT_EQ(set.addToSet(a), 1);
  EXPECT_EQ(EntryIDs(set), (std::vector<VorObjectID>{a->getID(), b->getID()}));
  EXPECT_EQ(a->fUses, 0);
  EXPECT_EQ(b->fUses, 0);
  ASSERT_NE(a->getMark(), 0u);
  EXPECT_EQ(set.deleteFromSet(a), 1);
  EXPECT_EQ(a->getMark(), 0u) << "the entry took the object out of its database";
  EXPECT_EQ(EntryIDs(set), std::vector<VorObjectID>{b->getID()});
  EXPECT_EQ(b->fUses, 0);
}

}  // namespace
