// Removing objects from a database and taking them out of the indexes of a
// member: the class extent, inherited indexes, the object count, and the
// requests made while a remove or an add runs.
#include <gtest/gtest.h>

#include "tests/support/VorLongRun.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/support/VorObjectTestSupport.h"
#include "support/VorFailure.h"

namespace {

constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;
constexpr VorTag kIDTag = kVorObjIDTag;
// A member tag only the test's second index is ordered by.
constexpr VorTag kXTag = 0x5AC00078u;

}  // namespace

using VorObjectRemovingTest = VorObjectTest;

TEST_F(VorObjectRemovingTest, ARemovedObjectLeavesItsClassExtentAndItsFilePlace) {
  auto a1 = Add(kA), a2 = Add(kA), a3 = Add(kA), b1 = Add(kB), b2 = Add(kB);
  commit();
  db->removeObject(a2, false);
  db->removeObject(b1, false);
  EXPECT_EQ(a2->getMark(), 0u);
  EXPECT_EQ(a2->getParent(), nullptr);
  EXPECT_TRUE(db->getHeaderDirty());
  EXPECT_EQ(IDs(kA), (std::vector<VorObjectID>{a1->getID(), a3->getID()}));
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{b2->getID()});
  EXPECT_EQ(db->getObjectCount(kA, true), 3);
  const std::vector<VorObjectID> inA = IDs(kA), inB = IDs(kB);
  Reopen();
  EXPECT_EQ(IDs(kA), inA);
  EXPECT_EQ(IDs(kB), inB);
  EXPECT_EQ(db->getObjectCount(kA, false), 2);
  EXPECT_EQ(db->getObjectCount(kB, false), 1);
}

TEST_F(VorObjectRemovingTest, AnObjectNeverStoredOrWithoutDatabaseIsLeftAlone) {
  auto kept = Add(kA);
  commit();
  ASSERT_FALSE(db->getHeaderDirty());
  TVorSwizzler<VorNestingThing> loose(new VorNestingThing(kA));
  db->removeObject(loose, true);  // never stored
  TVorSwizzler<VorNestingThing> unplaced(new VorNestingThing(kA));
  unplaced->setMark(VorMark(-1));
  unplaced->setParent(db);
  db->removeObject(unplaced, false);  // mark -1
  TVorSwizzler<VorNestingThing> homeless(new VorNestingThing(kA));
  homeless->setMark(kept->getMark());
  db->removeObject(homeless, false);  // no database
  EXPECT_FALSE(db->getHeaderDirty());
  EXPECT_EQ(db->getObjectCount(kA, false), 1);
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{kept->getID()});
}

TEST_F(VorObjectRemovingTest, TheCountStopsAtZeroAndAnUnknownLeafFallsBackToTheKeySearch) {
  auto a = Add(kA);
  const VorObjectID id = a->getID();
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &leaf, &index), nullptr);
  leaf->entry(index).fObjectCount = 0;  // as a damaged file may say
  // A second copy of the stored object, not held by the ID leaf.
  TVorSwizzler<VorNestingThing> twin(new VorNestingThing(kA));
  twin->setID(id);
  twin->setMark(a->getMark());
  twin->setParent(db);
  db->removeObject(twin, false);
  EXPECT_TRUE(IDs(kA).empty()) << "the entry was found by its key";
  EXPECT_EQ(db->getObjectCount(kA, false), 0) << "no wrap below 0; the class stays entered";
}

TEST_F(VorObjectRemovingTest, TwoIndexesInheritedFromOneSuperclassAreBothEmptied) {
  for (VorClassID c : {kA, kB}) {
    AddIDListIndex(c, kA);
    AddIDListIndex(c, kA, {kIDTag, kXTag});
  }
  auto b1 = Add(kB), b2 = Add(kB), a = Add(kA);
  const std::vector<VorObjectID> all{b1->getID(), b2->getID(), a->getID()};
  ASSERT_EQ(IDs(kA, 1), all);
  ASSERT_EQ(IDs(kA, 2), all);
  db->removeObject(b1, false);
  db->removeObject(b2, false);
  const std::vector<VorObjectID> left{a->getID()};
  EXPECT_EQ(IDs(kA, 1), left);
  EXPECT_EQ(IDs(kA, 2), left);
  EXPECT_TRUE(IDs(kB).empty());
  EXPECT_EQ(db->getObjectCount(kB, false), 0);
  EXPECT_EQ(db->getObjectCount(kA, false), 1);
}

TEST_F(VorObjectRemovingTest, AnUnindexThenAnIndexOfATagLeavesTheCountAndTheOtherIndexes) {
  AddIDListIndex(kA, kA, {kXTag});
  auto a1 = Add(kA), a2 = Add(kA);
  const std::vector<VorObjectID> both{a1->getID(), a2->getID()};
  db->unindexObject(a1, kXTag);
  EXPECT_EQ(IDs(kA, 1), std::vector<VorObjectID>{a2->getID()});
  EXPECT_EQ(IDs(kA, 0), both) << "the ID index is not ordered by the tag";
  EXPECT_NE(a1->getMark(), 0u);
  db->indexObject(a1, kXTag);
  EXPECT_EQ(IDs(kA, 1), both);
  EXPECT_EQ(db->getObjectCount(kA, false), 2);
  // A tag no index is ordered by changes no tree, and the count balances.
  db->unindexObject(a2, 0x5AC0007Au);
  db->indexObject(a2, 0x5AC0007Au);
  EXPECT_EQ(IDs(kA, 1), both);
  EXPECT_EQ(IDs(kA, 0), both);
  EXPECT_EQ(db->getObjectCount(kA, false), 2);
}

TEST_F(VorObjectRemovingTest, NestedUnindexesAndIndexesLeaveTheCountAtTheObjectsOfTheClass) {
  // The only object of its class leaves two indexes at once and comes
  // back: the second unindex once found the count at 0 and left it, and
  // the two indexes raised it to 2.
  constexpr VorTag kYTag = 0x5AC00079u;
  AddIDListIndex(kA, kA, {kXTag});
  AddIDListIndex(kA, kA, {kYTag});
  auto a = Add(kA);
  const std::vector<VorObjectID> one{a->getID()};
  struct Step {
    bool index;
    VorTag tag;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{false, kYTag}, {false, kXTag}, {true, kXTag}, {true, kYTag}},
      {{false, kXTag}, {false, kYTag}, {true, kXTag}, {true, kYTag}},
      {{false, kXTag}, {false, kXTag}, {true, kXTag}},
      {{false, kXTag}, {false, kYTag}, {true, kYTag}, {false, kYTag}, {true, kYTag}, {true, kXTag}},
  };
  for (std::size_t n = 0; n < sequences.size(); ++n) {
    SCOPED_TRACE("sequence " + std::to_string(n));
    for (const Step& step : sequences[n]) {
      if (step.index)
        db->indexObject(a, step.tag);
      else
        db->unindexObject(a, step.tag);
      EXPECT_EQ(db->getObjectCount(kA, false), 1);
    }
    a->setDirty(kVorChanged, nullptr);
    Reopen();
    EXPECT_EQ(db->getObjectCount(kA, false), 1);
    EXPECT_EQ(db->getObjectCount(kA, true), 1);
    EXPECT_EQ(IDs(kA), one);
    EXPECT_EQ(IDs(kA, 1), one);
    EXPECT_EQ(IDs(kA, 2), one);
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), kA, one[0], false, -1);
    a = TVorSwizzler<VorNestingThing>(dynamic_cast<VorNestingThing*>(slot.get()));
    ASSERT_NE(a, nullptr);
  }
  // A real remove still counts the object out, and the class then forgets
  // where its objects lived.
  db->removeObject(a, false);
  EXPECT_EQ(db->getObjectCount(kA, false), 0);
  Reopen();
  EXPECT_EQ(db->getObjectCount(kA, false), 0);
  EXPECT_TRUE(IDs(kA).empty());
}

TEST_F(VorObjectRemovingTest, ANestedRemoveWaitsAndIsDoneBeforeTheOutermostRemoveReturns) {
  auto outer = Add(kA), inner = Add(kB), kept = Add(kC);
  VorMark markWhileQueued = 0;
  VorLong queuedWhileQueued = 0;
  outer->fDuringRemove = [&] {
    db->removeObject(inner, false);
    markWhileQueued = inner->getMark();
    queuedWhileQueued = *db->queuedRemovesField();
  };
  db->removeObject(outer, false);
  EXPECT_NE(markWhileQueued, 0u);
  EXPECT_EQ(queuedWhileQueued, 1);
  EXPECT_EQ(inner->getMark(), 0u);
  EXPECT_EQ(*db->queuedRemovesField(), 0);
  EXPECT_EQ(db->getObjectCount(kA, true), 1);
  EXPECT_EQ(IDs(kC), std::vector<VorObjectID>{kept->getID()});
}

TEST_F(VorObjectRemovingTest, ARemoveAskedDuringAnAddIsDoneByThatAddsDrain) {
  auto stored = Add(kB);
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  outer->fDuringAdd = [&] { db->removeObject(stored, false); };
  db->addObject(outer, false, nullptr);
  EXPECT_EQ(stored->getMark(), 0u);
  EXPECT_EQ(*db->queuedRemovesField(), 0);
  EXPECT_TRUE(IDs(kB).empty());
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{outer->getID()});
}

// Random adds, removes, member changes, commits and reopens against a plain
// map of ID to class and X value, checked after every step through the ID
// index of each class, the Long index on X that A's subclass B inherits
// (in (X, ID) order), and the object counts.
class VorObjectRemovingModelTest : public VorObjectTest {
 public:
  VorObjectRemovingModelTest() { fWithLongX = true; }
  ~VorObjectRemovingModelTest() noexcept override {}
};

TEST_F(VorObjectRemovingModelTest, RandomAddsRemovesReindexesAndReopensMatchAPlainMap) {
  auto defineIndexes = [&] {
    AddLongIndex(kA, kA);
    AddLongIndex(kB, kA);
  };
  defineIndexes();
  struct Held {
    VorClassID classID;
    VorLong x;
  };
  std::map<VorObjectID, Held> model;
  std::map<VorObjectID, TVorSwizzler<CVorPersistBase>> held;
  std::mt19937 random(20);
  const VorClassID classes[] = {kA, kB, kC};
  auto pick = [&]() -> VorObjectID {
    auto at = model.begin();
    std::advance(at, std::uniform_int_distribution<size_t>(0, model.size() - 1)(random));
    return at->first;
  };
  auto anyX = [&] { return std::uniform_int_distribution<VorLong>(-40, 40)(random); };
  auto object = [&](VorObjectID id) {
    auto found = held.find(id);
    if (found != held.end()) return found->second;
    TVorSwizzler<CVorPersistBase> loaded = Load(model[id].classID, id);
    held[id] = loaded;
    return loaded;
  };
  // A long run (tests/support/VorLongRun.h) takes more steps and seeds; the
  // model then stops growing at a few hundred objects, as a CI run never
  // reaches.
  const long steps = VorModelOperations(400);
  // The ID the engine hands out next, and the IDs removed objects leave
  // free: an add given one of those, or one past the counter, keeps it.
  VorObjectID next = db->getNextObjectID();
  std::vector<VorObjectID> freed;
  for (uint32_t seed : VorModelSeeds(20)) {
    random.seed(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (long step = 0; step < steps; ++step) {
      int op = std::uniform_int_distribution<int>(0, 99)(random);
      if (op < 50 && model.size() >= 300) op = 50;
      std::string what;
      if (op < 50 || model.empty()) {
        const VorClassID c = classes[std::uniform_int_distribution<int>(0, 2)(random)];
        TVorSwizzler<VorNestingThing> thing(new VorNestingThing(c));
        thing->fX = anyX();
        const int idKind = std::uniform_int_distribution<int>(0, 9)(random);
        VorObjectID given = 0;
        if (idKind == 0) given = next + std::uniform_int_distribution<VorObjectID>(0, 5)(random);
        if (idKind == 1 && !freed.empty())
          given = freed[std::uniform_int_distribution<size_t>(0, freed.size() - 1)(random)];
        if (given != 0) thing->setID(given);
        db->addObject(thing, false, nullptr);
        if (given == 0) {
          ASSERT_EQ(thing->getID(), next) << "step " << step << ": the engine's ID";
          ++next;
        } else {
          ASSERT_EQ(thing->getID(), given);
          next = std::max(next, given + 1);
        }
        freed.erase(std::remove(freed.begin(), freed.end(), thing->getID()), freed.end());
        model[thing->getID()] = {c, thing->fX};
        held[thing->getID()] = thing.get();
        what = "add";
      } else if (op < 80) {
        const VorObjectID id = pick();
        TVorSwizzler<CVorPersistBase> victim = object(id);
        ASSERT_NE(victim, nullptr) << "step " << step << ": object " << id << " not found";
        db->removeObject(victim, false);
        EXPECT_EQ(victim->getMark(), 0u);
        model.erase(id);
        held.erase(id);
        freed.push_back(id);
        what = "remove";
      } else if (op < 90) {
        // Out of the index on X, a new X, back in.
        const VorObjectID id = pick();
        TVorSwizzler<CVorPersistBase> target = object(id);
        ASSERT_NE(target, nullptr);
        auto* thing = dynamic_cast<VorNestingThing*>(target.get());
        ASSERT_NE(thing, nullptr);
        // At times nested: a second unindex finds nothing to take out, and
        // the count must still come back to the class's objects.
        const bool nested = std::uniform_int_distribution<int>(0, 2)(random) == 0;
        db->unindexObject(target, kXTag);
        if (nested) db->unindexObject(target, kXTag);
        thing->fX = model[id].x = anyX();
        thing->setDirty(kVorChanged, nullptr);
        db->indexObject(target, kXTag);
        what = nested ? "nested re-index" : "re-index";
      } else if (op < 96) {
        commit();
        what = "commit";
      } else {
        held.clear();
        Reopen();
        defineIndexes();
        what = "reopen";
      }
      std::map<VorClassID, std::vector<VorObjectID>> expected;
      std::map<std::pair<VorLong, VorObjectID>, VorClassID> byX;
      for (const auto& [id, h] : model) {
        expected[h.classID].push_back(id);
        if (h.classID != kC) byX[{h.x, id}] = h.classID;
      }
      std::vector<VorObjectID> inherited;
      for (const auto& entry : byX) inherited.push_back(entry.first.second);
      for (VorClassID c : classes) {
        ASSERT_EQ(IDs(c), expected[c]) << "step " << step << " after " << what << std::hex << " class " << c;
        ASSERT_EQ(db->getObjectCount(c, false), VorLong(expected[c].size())) << "step " << step;
      }
      ASSERT_EQ(IDs(kA, 1), inherited) << "step " << step << " after " << what;
      ASSERT_EQ(db->getNextObjectID(), next) << "step " << step << " after " << what;
    }
  }
  EXPECT_GT(model.size(), 32u) << "the trees grew past one leaf";
}

TEST_F(VorObjectRemovingTest, ClearingTemporariesEmptiesEveryIndexOfATemporaryClassOnly) {
  AddIDListIndex(kC, kC);
  auto a = Add(kA), b = Add(kB), c1 = Add(kC), c2 = Add(kC);
  db->markClassTemporary(kC, true);
  commit();
  db->removeTempObjects(false);
  EXPECT_TRUE(IDs(kC).empty());
  EXPECT_TRUE(IDs(kC, 1).empty());
  EXPECT_EQ(db->getObjectCount(kC, false), 0) << "the class keeps its entry";
  EXPECT_EQ(c1->getMark(), 0u) << "the dismantled ID index gave its objects' places back";
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{a->getID()});
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{b->getID()});
  Reopen();
  AddIDListIndex(kC, kC);
  EXPECT_TRUE(IDs(kC).empty());
  EXPECT_EQ(db->getObjectCount(kC, false), 0);
  EXPECT_EQ(db->getObjectCount(kA, true), 2);
  // The class takes new objects as before.
  EXPECT_EQ(IDs(kC, 1), std::vector<VorObjectID>{});
  auto c3 = Add(kC);
  EXPECT_EQ(IDs(kC, 1), std::vector<VorObjectID>{c3->getID()});
}

TEST_F(VorObjectRemovingTest, ClearingEveryTemporaryObjectRemovesTheFlaggedObjectsOfOtherClasses) {
  AddIDListIndex(kA, kA);
  AddIDListIndex(kB, kA);
  auto a1 = Add(kA), a2 = Add(kA), b1 = Add(kB), b2 = Add(kB), c1 = Add(kC);
  for (auto* flagged : {a2.get(), b1.get()})
    flagged->setFlags(flagged->getFlags() | CVorPersistBase::kTemporaryFlag);
  commit();
  // Without `all` only Temporary classes are cleared: none here.
  db->removeTempObjects(false);
  EXPECT_EQ(IDs(kA), (std::vector<VorObjectID>{a1->getID(), a2->getID()}));
  db->removeTempObjects(true);
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{a1->getID()});
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{b2->getID()});
  EXPECT_EQ(IDs(kC), std::vector<VorObjectID>{c1->getID()});
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{a1->getID(), b2->getID()})) << "the inherited index too";
  EXPECT_EQ(db->getObjectCount(kA, true), 3);
  Reopen();
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{a1->getID()});
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{b2->getID()});
}

TEST_F(VorObjectRemovingTest, ANewIDOfAStoredObjectRefilesItThroughTheDatabase) {
  AddIDListIndex(kA, kA);
  auto a = Add(kA), other = Add(kA);
  a->setID(900);
  EXPECT_NE(a->getMark(), 0u);
  EXPECT_EQ(IDs(kA), (std::vector<VorObjectID>{other->getID(), 900}));
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{other->getID(), 900}));
  EXPECT_EQ(db->getObjectCount(kA, false), 2);
  Reopen();
  EXPECT_EQ(IDs(kA), (std::vector<VorObjectID>{other->getID(), 900}));
}

TEST_F(VorObjectRemovingTest, TheDatabasesUseCountingAddsAnUnstoredObjectAndRemovesAStoredOne) {
  TVorSwizzler<VorNestingThing> fresh(new VorNestingThing(kA));
  db->addUse(fresh);
  EXPECT_NE(fresh->getMark(), 0u) << "an object without a use is added";
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{fresh->getID()});
  auto stored = Add(kB);
  db->addUse(stored);  // a stored object: nothing more happens
  EXPECT_EQ(db->getObjectCount(kB, false), 1);
  db->removeUse(stored);
  EXPECT_EQ(stored->getMark(), 0u) << "its last use gone, the object is removed";
  EXPECT_TRUE(IDs(kB).empty());
  EXPECT_EQ(db->getObjectCount(kB, false), 0);
  TVorSwizzler<VorNestingThing> loose(new VorNestingThing(kC));
  db->removeUse(loose);  // never stored: nothing to remove
  EXPECT_EQ(db->getObjectCount(kC, false), 0);
}
