// Class walks over C -> {D -> {F}, E}: pre-order with parents, every class
// of the catalogue, backwards, a callback that stops the walk, a class
// looked at once, a cycle of stored lists; and the object walks over the
// database's trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <initializer_list>
#include <utility>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/catalogue/VorSubclass.h"
#include "database/support/VorClassUseTestSupport.h"
#include "objects/VorMetaClass.h"
#include "query/VorTraversingInfo.h"
#include "runtime/VorSavedValue.h"
#include "support/VorFailure.h"

namespace {

constexpr VorClassID kC = 0x2003, kD = 0x2004, kE = 0x2005, kF = 0x2006;

struct Visit {
  VorClassID classID;
  VorLong parentID;
  VorClassID objClassID;  // the process-wide object class during the call
  bool operator==(const Visit& other) const {
    return classID == other.classID && parentID == other.parentID && objClassID == other.objClassID;
  }
};

struct Recorder {
  std::vector<Visit> visits;
  VorULong stopWith = 0;  // answered on the first visit
};

VorULong Record(CVorClass* node, VorLong index, VorLong parentID, void* data) {
  auto* recorder = static_cast<Recorder*>(data);
  recorder->visits.push_back({node->entry(index).fID, parentID, CVorMetaClassBase::FObjClassID});
  return recorder->stopWith;
}

std::vector<VorClassID> IDs(const Recorder& recorder) {
  std::vector<VorClassID> ids;
  for (const Visit& v : recorder.visits) ids.push_back(v.classID);
  return ids;
}

class VorClassWalksTest : public VorClassUseTest {
 protected:
  // C -> {D -> {F}, E}, D before E in C's list; C under `rootSuper`.
  void Build(VorClassID rootSuper = 0) {
    Define(kC, rootSuper);
    Define(kD, kC);
    Define(kE, kC);
    Define(kF, kD);
    ASSERT_TRUE(Enter(kF));
    ASSERT_TRUE(Enter(kE));
  }
};

TEST_F(VorClassWalksTest, ADeepWalkIsPreOrderWithEachClassesParent) {
  Build();
  Recorder recorder;
  const VorClassID before = CVorMetaClassBase::FObjClassID;
  EXPECT_EQ(db->doUntilClass(kC, true, &Record, &recorder), 0u);
  const std::vector<Visit> expected = {{kC, 0, kC}, {kD, VorLong(kC), kD}, {kF, VorLong(kD), kF},
                                       {kE, VorLong(kC), kE}};
  EXPECT_EQ(recorder.visits, expected);
  EXPECT_EQ(CVorMetaClassBase::FObjClassID, before);
  // Without deep, the class alone.
  Recorder shallow;
  db->doUntilClass(kD, false, &Record, &shallow);
  EXPECT_EQ(IDs(shallow), std::vector<VorClassID>{kD});
}

// A path of the classes given, element 1 first.
CVorTraversingInfo PathOf(std::initializer_list<VorClassID> classes) {
  CVorTraversingInfo path;
  for (VorClassID c : classes) path.push(VorLong(c));
  return path;
}

// A per-class callback that keeps the path as an index iterator does: a
// subclass is pushed above its parent, a class visited itself (parent 0)
// becomes the top again.
VorULong KeepPath(CVorClass* node, VorLong index, VorLong parentID, void* data) {
  auto* state = static_cast<std::pair<CVorTraversingInfo*, Recorder*>*>(data);
  CVorTraversingInfo& path = *state->first;
  const VorLong id = VorLong(node->entry(index).fID);
  if (parentID == 0) {
    path.popTo(id);
  } else {
    path.popTo(parentID);
    path.push(id);
  }
  return Record(node, index, parentID, state->second);
}

TEST_F(VorClassWalksTest, TraverseSubtreeGoesOnAfterOrBeforeTheTopOfThePath) {
  Build();
  struct Case {
    std::initializer_list<VorClassID> path;
    bool forward;
    std::vector<Visit> expected;
  };
  const Case cases[] = {
      // Forward on [C, D]: D's subtree (F), then D's later sibling E.
      {{kC, kD}, true, {{kF, VorLong(kD), kF}, {kE, VorLong(kC), kE}}},
      // Backward on [C, D, F]: D itself, then C itself, each with parent 0
      // and without the walk's object class.
      {{kC, kD, kF}, false, {{kD, 0, 0}, {kC, 0, 0}}},
      // Backward on [C, E]: D's subtree before E, the reverse of its
      // pre-order (F, then D), then C.
      {{kC, kE}, false, {{kF, VorLong(kD), kF}, {kD, VorLong(kC), kD}, {kC, 0, 0}}},
      // At the root of the path there is nowhere to go back to.
      {{kC}, false, {}},
      // The last class forward: nothing follows inside C's subtree.
      {{kC, kE}, true, {}},
  };
  for (const Case& c : cases) {
    CVorTraversingInfo path = PathOf(c.path);
    Recorder recorder;
    TVorSavedValue<VorClassID> saved(CVorMetaClassBase::FObjClassID, 0);
    const VorClassID before = 0;
    EXPECT_EQ(CVorClass::TraverseSubtree(db.get(), &path, c.forward, 0, &Record, &recorder), 0u);
    EXPECT_EQ(recorder.visits, c.expected) << "forward " << c.forward << " from " << c.path.size();
    EXPECT_EQ(CVorMetaClassBase::FObjClassID, before);
  }
}

TEST_F(VorClassWalksTest, TraverseSubtreeStopsWhereTheCallbackSaysAndResumesThere) {
  Build();
  // A walk over C's subtree one class at a time, as an iterator steps:
  // each stop leaves the path on the class visited.
  auto steps = [&](std::initializer_list<VorClassID> from, bool forward) {
    CVorTraversingInfo path = PathOf(from);
    Recorder recorder;
    recorder.stopWith = 1;
    std::pair<CVorTraversingInfo*, Recorder*> state(&path, &recorder);
    std::vector<VorClassID> order;
    while (CVorClass::TraverseSubtree(db.get(), &path, forward, 0, &KeepPath, &state) != 0)
      order.push_back(VorClassID(path.top()));
    return order;
  };
  EXPECT_EQ(steps({kC}, true), (std::vector<VorClassID>{kD, kF, kE}));
  // Backward from E, the same steps meet the classes in the reverse order,
  // each class after its subclasses, so a backward iterator misses none.
  EXPECT_EQ(steps({kC, kE}, false), (std::vector<VorClassID>{kF, kD, kC}));
}

TEST_F(VorClassWalksTest, ABackwardWalkReversesLeavesAndLists) {
  Build();
  Recorder recorder;
  CVorDoFindVerb verb(db, kC, &Record, &recorder, CVorSelectVerb(kC, true, nullptr, -1));
  verb.fDirection = 0;
  CVorClass::DoUntilClass(verb);
  EXPECT_EQ(IDs(recorder), (std::vector<VorClassID>{kC, kE, kD, kF}));
  Recorder all;
  CVorDoFindVerb every(db, 0, &Record, &all, CVorSelectVerb(VorClassID(0), false, nullptr, -1));
  every.fDirection = 0;
  CVorClass::DoUntilClass(every);
  EXPECT_EQ(IDs(all), (std::vector<VorClassID>{kF, kE, kD, kC}));
}

TEST_F(VorClassWalksTest, EveryClassOfTheCatalogueInOrderAndEachSubtreeOnceMore) {
  struct Case {
    const char* what;
    VorClassID rootSuper;
    std::vector<VorClassID> shallow;
    int fVisits;  // how often a deep walk of every class meets F
  };
  // With the root persistent class entered above C its subtree walk meets
  // F once more; 0x80000000 stands first (signed order).
  const Case cases[] = {
      {"C at the root", 0, {kC, kD, kE, kF}, 3},
      {"C under 0x80000000", kVorPersistID, {kVorPersistID, kC, kD, kE, kF}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Build(c.rootSuper);
    Recorder shallow;
    EXPECT_EQ(db->doUntilClass(0, false, &Record, &shallow), 0u);
    EXPECT_EQ(IDs(shallow), c.shallow);
    Recorder deep;
    db->doUntilClass(0, true, &Record, &deep);
    int fVisits = 0;
    std::set<VorLong> fParents;
    for (const Visit& v : deep.visits) {
      if (v.classID != kF) continue;
      ++fVisits;
      fParents.insert(v.parentID);
    }
    EXPECT_EQ(fVisits, c.fVisits);
    // As an entry of its own (parent 0), else always reached through D.
    EXPECT_EQ(fParents, (std::set<VorLong>{0, VorLong(kD)}));
    // Parent 0 only for the catalogue's own entries; every class reached
    // through a list has its superclass as parent.
    size_t direct = 0;
    for (const Visit& v : deep.visits) {
      if (v.parentID == 0) {
        ++direct;
        continue;
      }
      EXPECT_EQ(VorClassID(v.parentID), db->getMetaClass(v.classID)->getSuperID(0)) << std::hex << v.classID;
    }
    EXPECT_EQ(direct, c.shallow.size());
  }
}

TEST_F(VorClassWalksTest, ACallbackAnsweringNonZeroEndsTheWalkAtOnce) {
  Build();
  Recorder recorder;
  recorder.stopWith = 5;
  EXPECT_EQ(db->doUntilClass(kC, true, &Record, &recorder), 5u);
  EXPECT_EQ(IDs(recorder), std::vector<VorClassID>{kC});
  Recorder all;
  all.stopWith = 5;
  EXPECT_EQ(db->doUntilClass(0, true, &Record, &all), 5u);
  EXPECT_EQ(all.visits.size(), 1u);
}

TEST_F(VorClassWalksTest, ClassesOutsideTheCatalogueAreNotVisited) {
  Recorder empty;
  EXPECT_EQ(db->doUntilClass(0, true, &Record, &empty), 0u) << "no catalogue yet";
  Build();
  Recorder missing;
  EXPECT_EQ(db->doUntilClass(0x7777, true, &Record, &missing), 0u);
  EXPECT_EQ(CVorClass::DoOnce(db, 0x7777, &Record, &missing), 0u);
  EXPECT_TRUE(missing.visits.empty());
  // DoOnce calls back once, with parent 0, and goes no deeper.
  Recorder once;
  once.stopWith = 9;
  EXPECT_EQ(CVorClass::DoOnce(db, kD, &Record, &once), 9u);
  ASSERT_EQ(once.visits.size(), 1u);
  EXPECT_EQ(once.visits[0].classID, kD);
  EXPECT_EQ(once.visits[0].parentID, 0);
}

TEST_F(VorClassWalksTest, NineSubclassesOverTwoLeavesComeInAppendOrderOrReversed) {
  constexpr VorClassID kTop = 0x4000;
  Define(kTop);
  std::vector<VorClassID> appended;
  // Appended in an order that is not the order of their IDs.
  for (VorClassID id : {0x4009u, 0x4003u, 0x4007u, 0x4001u, 0x4005u, 0x4008u, 0x4002u, 0x4006u, 0x4004u}) {
    Define(id, kTop);
    ASSERT_TRUE(Enter(id));
    appended.push_back(id);
  }
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kTop, &leaf, &index), nullptr);
  TVorSwizzler<CVorCollection> list;
  leaf->entry(index).getSubclassRoot(list, index, false, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isLeaf()) << "9 IDs need two leaves of 8";

  Recorder forward;
  db->doUntilClass(kTop, true, &Record, &forward);
  std::vector<VorClassID> expected{kTop};
  expected.insert(expected.end(), appended.begin(), appended.end());
  EXPECT_EQ(IDs(forward), expected);
  for (size_t k = 1; k < forward.visits.size(); ++k) EXPECT_EQ(forward.visits[k].parentID, VorLong(kTop));

  Recorder backward;
  CVorDoFindVerb verb(db, kTop, &Record, &backward, CVorSelectVerb(kTop, true, nullptr, -1));
  verb.fDirection = 0;
  CVorClass::DoUntilClass(verb);
  std::vector<VorClassID> reversed{kTop};
  reversed.insert(reversed.end(), appended.rbegin(), appended.rend());
  EXPECT_EQ(IDs(backward), reversed);

  // Skipping up to the third entry visits the six after it; a skip the
  // list does not hold passes over everything.
  struct Case {
    VorClassID skip;
    std::vector<VorClassID> visited;
  };
  const Case cases[] = {{appended[2], std::vector<VorClassID>(appended.begin() + 3, appended.end())},
                        {0x7777, {}},
                        {appended[8], {}}};
  for (const Case& c : cases) {
    Recorder skipped;
    CVorDoFindVerb from(db, kTop, &Record, &skipped, CVorSelectVerb(kTop, true, nullptr, -1));
    EXPECT_EQ(CVorSubclass::DoUntilClass(from, list, c.skip), 0u);
    EXPECT_EQ(IDs(skipped), c.visited) << std::hex << c.skip;
  }
  Recorder none;
  EXPECT_EQ(CVorSubclass::DoUntilClass(verb, nullptr, 0), 0u);
}

TEST_F(VorClassWalksTest, ACycleOfSubclassListsEndsWithTheDepthError) {
  Build();
  // F's list names C again, as a damaged file could have it.
  AppendToList(kF, kC);
  const VorClassID before = CVorMetaClassBase::FObjClassID;
  Recorder recorder;
  ExpectPathTooDeep([&] { db->doUntilClass(kC, true, &Record, &recorder); });
  // The path's room: 32 classes were visited, C first.
  ASSERT_EQ(recorder.visits.size(), size_t(kVorClassPathRoom));
  EXPECT_EQ(recorder.visits[0].classID, kC);
  EXPECT_EQ(CVorMetaClassBase::FObjClassID, before);
}

TEST_F(VorClassWalksTest, AStoredCycleReadBackEndsTheWalkWithTheDepthError) {
  Build();
  AppendToList(kF, kC);
  commit();
  reload();
  ASSERT_EQ(db->catalogueHead().getLoadedRoot(), nullptr);
  // Read back from the file: F's list names C.
  EXPECT_EQ(Subclasses(kF), std::vector<VorClassID>{kC});
  Recorder recorder;
  ExpectPathTooDeep([&] { db->doUntilClass(0, true, &Record, &recorder); });
  // A walk that stays out of the cycle still works.
  Recorder e;
  EXPECT_EQ(db->doUntilClass(kE, true, &Record, &e), 0u);
  EXPECT_EQ(IDs(e), std::vector<VorClassID>{kE});
}

// --- object walks over the database's trees -------------------------------------------

struct ObjectVisits {
  std::vector<CVorPersistBase*> seen;
  CVorPersistBase* stopAt = nullptr;
};

VorULong SeeObject(CVorSwizzler&, CVorPersistBase* object, void* data, VorLong, VorLong) {
  auto* visits = static_cast<ObjectVisits*>(data);
  visits->seen.push_back(object);
  return object == visits->stopAt ? 7 : 0;
}

TEST_F(VorClassWalksTest, TheObjectWalkReachesTheCatalogueAndEverySubclassList) {
  Build();
  // Each of C, D and E holds a subclass list (E gets one of its own).
  constexpr VorClassID kG = 0x2007;
  Define(kG, kE);
  ASSERT_TRUE(Enter(kG));
  TVorSwizzler<CVorClass> catalogue;
  VorLong c = 0;
  ASSERT_NE(Entry(kC, &catalogue, &c), nullptr);
  auto listOf = [&](VorClassID classID) {
    TVorSwizzler<CVorClass> leaf;
    VorLong index = 0;
    EVorClassEntry* entry = Entry(classID, &leaf, &index);
    TVorSwizzler<CVorCollection> root;
    entry->getSubclassRoot(root, index, false, nullptr);
    return root.get();
  };
  CVorCollection* lists[] = {listOf(kC), listOf(kD), listOf(kE)};
  for (CVorCollection* list : lists) ASSERT_NE(list, nullptr);

  ObjectVisits all;
  CVorSwizzler slot;
  EXPECT_EQ(db->doUntil(slot, &SeeObject, &all, false, 0), 0u);
  std::set<CVorPersistBase*> seen(all.seen.begin(), all.seen.end());
  EXPECT_EQ(seen.count(catalogue.get()), 1u);
  for (CVorCollection* list : lists) EXPECT_EQ(seen.count(list), 1u);
  // The node comes after the trees of its entries.
  auto position = [&](CVorPersistBase* object) {
    return std::find(all.seen.begin(), all.seen.end(), object) - all.seen.begin();
  };
  for (CVorCollection* list : lists) EXPECT_LT(position(list), position(catalogue.get()));

  // An answer from D's list ends the walk before E's list.
  ObjectVisits stopped;
  stopped.stopAt = lists[1];
  EXPECT_EQ(db->doUntil(slot, &SeeObject, &stopped, false, 0), 7u);
  std::set<CVorPersistBase*> before(stopped.seen.begin(), stopped.seen.end());
  EXPECT_EQ(before.count(lists[0]), 1u);
  EXPECT_EQ(before.count(lists[2]), 0u);
  EXPECT_EQ(before.count(catalogue.get()), 0u);
}

}  // namespace

TEST_F(VorClassWalksTest, WithLoadTheObjectWalkReadsTheStoredTreesBack) {
  Build();
  commit();
  reload();
  ObjectVisits inMemory;
  CVorSwizzler slot;
  db->doUntil(slot, &SeeObject, &inMemory, false, 0);
  for (CVorPersistBase* object : inMemory.seen)
    EXPECT_EQ(dynamic_cast<CVorClass*>(object), nullptr) << "no catalogue node is loaded";
  ObjectVisits loaded;
  EXPECT_EQ(db->doUntil(slot, &SeeObject, &loaded, true, 0), 0u);
  int nodes = 0, lists = 0;
  for (CVorPersistBase* object : loaded.seen) {
    nodes += dynamic_cast<CVorClass*>(object) != nullptr;
    lists += dynamic_cast<CVorSubclass*>(object) != nullptr;
  }
  EXPECT_EQ(nodes, 1);
  EXPECT_EQ(lists, 2) << "the lists of C and D";
}

// --- object walks over a class's index tree ---------------------------------------------

namespace {

struct EntryVisits {
  std::vector<VorObjectID> ids;
  std::vector<VorClassID> objClasses;
  VorObjectID fillAt = 0;  // the callback puts this object into the slot
};

VorULong SeeEntry(CVorSwizzler& slot, const CVorCollection* node, VorLong index, VorLong, void* data) {
  auto* visits = static_cast<EntryVisits*>(data);
  VorLong id = 0;
  node->getEntryValue(index, 0x5AC10000u, 0x5A, &id);
  visits->ids.push_back(id);
  visits->objClasses.push_back(CVorMetaClassBase::FObjClassID);
  if (id != visits->fillAt) return 0;
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  slot = object.get();
  return 1;
}

class VorObjectWalksTest : public VorClassWalksTest {
 protected:
  // C holds 1, 2, 3; D holds 4; F holds 6; E holds 5.
  void Fill() {
    Build();
    Insert(kC, 1);
    Insert(kC, 2);
    Insert(kC, 3);
    Insert(kD, 4);
    Insert(kE, 5);
    Insert(kF, 6);
  }
};

TEST_F(VorObjectWalksTest, AClassTreeIsWalkedWithItsClassInForce) {
  Fill();
  EntryVisits visits;
  CVorSwizzler slot;
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, false, &SeeEntry, &visits), 0u);
  EXPECT_EQ(visits.ids, (std::vector<VorObjectID>{1, 2, 3}));
  EXPECT_EQ(visits.objClasses, (std::vector<VorClassID>{kC, kC, kC}));
  EXPECT_EQ(slot.get(), nullptr);
}

TEST_F(VorObjectWalksTest, ADeepWalkGoesOnIntoTheSubclassesUntilTheSlotIsFilled) {
  Fill();
  EntryVisits all;
  CVorSwizzler slot;
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &all), 0u);
  EXPECT_EQ(all.ids, (std::vector<VorObjectID>{1, 2, 3, 4, 6, 5}));
  EXPECT_EQ(all.objClasses, (std::vector<VorClassID>{kC, kC, kC, kD, kF, kE}));
  // An object found in C's own tree: the subclasses are not walked.
  EntryVisits found;
  found.fillAt = 2;
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &found), 1u);
  EXPECT_EQ(found.ids, (std::vector<VorObjectID>{1, 2}));
  ASSERT_NE(slot.get(), nullptr);
  EXPECT_EQ(static_cast<CVorPersistBase*>(slot.get())->getID(), 2);
  // Found under D: E is not walked.
  EntryVisits deeper;
  deeper.fillAt = 4;
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &deeper), 1u);
  EXPECT_EQ(deeper.ids, (std::vector<VorObjectID>{1, 2, 3, 4}));
}

TEST_F(VorObjectWalksTest, AGivenObjectNamesTheClassAndTheFirstEntry) {
  Fill();
  EntryVisits visits;
  CVorSwizzler slot;
  TVorSwizzler<CVorPersistBase> second;
  {
    TVorSwizzler<CVorClass> leaf;
    VorLong index = 0;
    EVorClassEntry* entry = Entry(kC, &leaf, &index);
    TVorSwizzler<CVorCollection> root;
    entry->getIndexRoot(root, 0, index, false, nullptr);
    root->getObject(second, 1);
  }
  ASSERT_NE(second.get(), nullptr);
  // The class argument gives way to the object's own class.
  EXPECT_EQ(db->doUntilObject(slot, static_cast<CVorPersist*>(second.get()), 0x7777, 0, false, &SeeEntry,
                              &visits),
            0u);
  EXPECT_EQ(visits.ids, (std::vector<VorObjectID>{2, 3}));
}

TEST_F(VorObjectWalksTest, NoClassNoTreeOrNoSuchIndexWalksNothing) {
  EntryVisits visits;
  CVorSwizzler slot;
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &visits), 0u);
  Build();
  Insert(kF, 6);
  EXPECT_EQ(db->doUntilObject(slot, nullptr, 0x7777, 0, true, &SeeEntry, &visits), 0u);
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kE, 0, false, &SeeEntry, &visits), 0u) << "no tree";
  EXPECT_TRUE(visits.ids.empty());
  // C has no tree of its own, and no index 3: the deep walk still reaches F.
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &visits), 0u);
  EXPECT_EQ(visits.ids, std::vector<VorObjectID>{6});
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 3, true, &SeeEntry, &visits), 0u);
  EXPECT_EQ(visits.ids, std::vector<VorObjectID>{6});
}

TEST_F(VorObjectWalksTest, ATargetLocationThatNamesNoStoredLocationLeavesTheClassInItsOwnDatabase) {
  Fill();
  // The location is looked up by its ID in the database; none is stored
  // under 12, so there is no other database to read the entries from.
  Entry(kC)->fTargetLocation.setStoredID(12);
  EXPECT_EQ(Entry(kC)->targetDatabase(), nullptr);
  EntryVisits visits;
  CVorSwizzler slot;
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, false, &SeeEntry, &visits), 0u);
  EXPECT_EQ(visits.ids.size(), 3u);
  Entry(kC)->fTargetLocation.setStoredID(0);
}

TEST_F(VorObjectWalksTest, ACycleOfSubclassListsEndsTheObjectWalkWithTheDepthError) {
  Build();
  AppendToList(kF, kC);
  EntryVisits visits;
  CVorSwizzler slot;
  ExpectPathTooDeep([&] { db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &visits); });
  // The bound is per walk: the next one starts from the top again.
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kF, &leaf, &index), nullptr);
  leaf->removeSubclass(index, kC);
  EXPECT_EQ(db->doUntilObject(slot, nullptr, kC, 0, true, &SeeEntry, &visits), 0u);
}

}  // namespace

// --- random subclass lists against a plain model ------------------------------------------

namespace {

// Subclass lists as a damaged file could hold them: classes in each
// other's lists, in their own, twice in one list. The model walks them as
// the class walk must: pre-order, each list entry walked with its own
// subtree, and a class that would stand deeper than a class path's room
// ends the walk with the depth error.
struct ListModel {
  std::vector<std::vector<int>> lists;  // list entries, by class number
  std::vector<VorLong> counts;          // Object Counts

  struct Walk {
    std::vector<std::pair<int, int>> visits;  // (class, parent or -1)
    VorLong total = 0;
    bool tooDeep = false;
  };

  void walk(int classNumber, int parent, int depth, Walk& out, size_t limit) const {
    out.visits.push_back({classNumber, parent});
    out.total += counts[classNumber];
    for (int sub : lists[classNumber]) {
      if (out.tooDeep || out.visits.size() > limit) return;
      if (depth + 1 >= kVorClassPathRoom) {
        out.tooDeep = true;
        return;
      }
      walk(sub, classNumber, depth + 1, out, limit);
    }
  }
};

struct Seen {
  std::vector<std::pair<VorClassID, VorLong>> visits;
};

VorULong See(CVorClass* node, VorLong index, VorLong parentID, void* data) {
  static_cast<Seen*>(data)->visits.push_back({node->entry(index).fID, parentID});
  return 0;
}

TEST_F(VorClassWalksTest, RandomSubclassListsWalkAsAPlainModelDoes) {
  constexpr int kClasses = 8;
  constexpr size_t kVisitLimit = 4000;  // rounds whose walks would be longer are drawn again
  std::mt19937 random(20261226);
  int rounds = 0, tooDeep = 0;
  for (int attempt = 0; rounds < 40 && attempt < 400; ++attempt) {
    ListModel model;
    model.lists.resize(kClasses);
    for (int i = 0; i < kClasses; ++i) {
      model.counts.push_back(VorLong(random() % 5));
      const int kind = int(random() % 3);
      if (kind == 1) {
        // Forward only: a class after this one, up to twice.
        const int n = 1 + int(random() % 2);
        for (int k = 0; k < n && i + 1 < kClasses; ++k)
          model.lists[i].push_back(i + 1 + int(random() % (kClasses - i - 1)));
      } else if (kind == 2) {
        model.lists[i].push_back(int(random() % kClasses));  // anywhere, itself too
      }
    }
    std::vector<ListModel::Walk> walks(kClasses);
    bool tooLong = false;
    for (int i = 0; i < kClasses; ++i) {
      model.walk(i, -1, 0, walks[i], kVisitLimit);
      tooLong = tooLong || walks[i].visits.size() > kVisitLimit;
    }
    if (tooLong) continue;

    const VorClassID base = 0x10000u * VorClassID(++rounds);
    auto id = [&](int number) { return base + VorClassID(number); };
    for (int i = 0; i < kClasses; ++i) {
      Define(id(i));
      ASSERT_TRUE(Enter(id(i)));
      Entry(id(i))->fObjectCount = VorULong(model.counts[i]);
    }
    for (int i = 0; i < kClasses; ++i)
      for (int sub : model.lists[i]) AppendToList(id(i), id(sub));
    if (rounds % 8 == 0) {  // read the lists back from the file
      commit();
      reload();
    }
    for (int i = 0; i < kClasses; ++i) {
      SCOPED_TRACE(testing::Message() << "round " << rounds << " class " << i);
      const ListModel::Walk& expected = walks[i];
      Seen seen;
      VorLong count = -2;
      if (expected.tooDeep) {
        ++tooDeep;
        ExpectPathTooDeep([&] { db->doUntilClass(id(i), true, &See, &seen); });
        ExpectPathTooDeep([&] { count = db->getObjectCount(id(i), true); });
        EXPECT_EQ(count, -2);
      } else {
        EXPECT_EQ(db->doUntilClass(id(i), true, &See, &seen), 0u);
        EXPECT_EQ(db->getObjectCount(id(i), true), expected.total);
      }
      // Every class visited before the end, in order, with its parent.
      ASSERT_EQ(seen.visits.size(), expected.visits.size());
      for (size_t k = 0; k < seen.visits.size(); ++k) {
        EXPECT_EQ(seen.visits[k].first, id(expected.visits[k].first)) << k;
        const int parent = expected.visits[k].second;
        EXPECT_EQ(seen.visits[k].second, parent < 0 ? 0 : VorLong(id(parent))) << k;
      }
    }
  }
  EXPECT_EQ(rounds, 40);
  EXPECT_GT(tooDeep, 0) << "the draw made no cycle: the depth bound went untested";
}

}  // namespace
