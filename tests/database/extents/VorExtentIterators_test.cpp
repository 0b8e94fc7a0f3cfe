// The iterators a database hands out over class extents, compared with a
// model of the objects of a deep class hierarchy: forward and backward
// walks with and without subclasses, stepping back across classes, fast
// advances across classes, reset, removing the current object, counts with
// and without a key; a chain of empty classes, a class tree deeper than the
// path's room, a tree shared by several classes, an order that no index
// has, classes that only the database's table knows. (The index iterator's
// own tests cover copies, the class term and the end states.)
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/extents/VorIndexIterator.h"
#include "database/locations/VorLocation.h"
#include "database/support/VorIteratorTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorSelect.h"
#include "query/VorClassKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIterator.h"
#include "values/queries/VorQuery.h"
#include "query/VorAndKey.h"
#include "query/VorReverseKey.h"
#include "query/VorStringKey.h"
#include "typed/support/VorTypedTestSupport.h"

#include <cstdio>
#include <string>

namespace {

// The hierarchy of the model test, in pre-order (each class's subclasses
// in the order they are entered):
//
//   R ─┬─ P ─┬─ P1 ── P11
//      │     └─ P2
//      ├─ Q ─── Q1 ── Q11
//      └─ S
constexpr VorClassID kR = 0x7E5C0001u;
constexpr VorClassID kP = 0x7E5C0002u;
constexpr VorClassID kP1 = 0x7E5C0003u;
constexpr VorClassID kP11 = 0x7E5C0004u;
constexpr VorClassID kP2 = 0x7E5C0005u;
constexpr VorClassID kQ = 0x7E5C0006u;
constexpr VorClassID kQ1 = 0x7E5C0007u;
constexpr VorClassID kQ11 = 0x7E5C0008u;
constexpr VorClassID kS = 0x7E5C0009u;

struct ClassDef {
  VorClassID id;
  VorClassID super;
};
const ClassDef kHierarchy[] = {{kR, 0},    {kP, kR},   {kP1, kP},  {kP11, kP1}, {kP2, kP},
                               {kQ, kR},   {kQ1, kQ},  {kQ11, kQ1}, {kS, kR}};

// The classes of the shared-tree tests: C owns an index on X that D, E
// (below C), F (below D) and K inherit; K is below H, a class below C
// without that index; G, beside C under the top class T, keeps its own.
constexpr VorClassID kT = 0x7E5D0001u;
constexpr VorClassID kC = 0x7E5D0002u;
constexpr VorClassID kD = 0x7E5D0003u;
constexpr VorClassID kE = 0x7E5D0004u;
constexpr VorClassID kF = 0x7E5D0005u;
constexpr VorClassID kG = 0x7E5D0006u;
constexpr VorClassID kH = 0x7E5D0007u;
constexpr VorClassID kK = 0x7E5D0008u;
constexpr VorTag kX = 0x5AC00078u;

// The chains of the depth tests: class kChain + i is below kChain + i - 1.
constexpr VorClassID kChain = 0x7E5E0000u;

// A test object that answers its ID for X, so that the ID lists on X are
// ordered on X and keys on X select by ID.
class CVorXThing : public VorNestingThing {
 public:
  using VorNestingThing::VorNestingThing;
  bool getValue(VorTag tag, VorTypeCode type, void* value) const override {
    if (tag != kX || type != 0x5A) return VorNestingThing::getValue(tag, type, value);
    *static_cast<VorLong*>(value) = getID();
    return true;
  }
};

template <VorClassID kClass>
void NewThing(CVorSwizzler& result) {
  result = new CVorXThing(kClass);
}

// An ID key: the objects whose ID is greater than `id`.
TVorSwizzler<CVorKey> IDsAbove(VorObjectID id) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(id));
  key->setOperation(4);
  return key;
}

// A key on X (the ID lists answer the ID for it): objects above `value`.
TVorSwizzler<CVorKey> XAbove(VorLong value) {
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kX, value));
  key->setOperation(4);
  return key;
}

class VorExtentIteratorsTest : public VorObjectTest {
 public:
  ~VorExtentIteratorsTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectTest::SetUp();
    DefineHierarchy();
  }

  void DefineHierarchy() {
    new CVorMetaClass(kR, 0, "R", CVorPersistBase::FMembers, &NewThing<kR>, nullptr, db.get(), false);
    new CVorMetaClass(kP, kR, "P", CVorPersistBase::FMembers, &NewThing<kP>, nullptr, db.get(), false);
    new CVorMetaClass(kP1, kP, "P1", CVorPersistBase::FMembers, &NewThing<kP1>, nullptr, db.get(), false);
    new CVorMetaClass(kP11, kP1, "P11", CVorPersistBase::FMembers, &NewThing<kP11>, nullptr, db.get(),
                      false);
    new CVorMetaClass(kP2, kP, "P2", CVorPersistBase::FMembers, &NewThing<kP2>, nullptr, db.get(), false);
    new CVorMetaClass(kQ, kR, "Q", CVorPersistBase::FMembers, &NewThing<kQ>, nullptr, db.get(), false);
    new CVorMetaClass(kQ1, kQ, "Q1", CVorPersistBase::FMembers, &NewThing<kQ1>, nullptr, db.get(), false);
    new CVorMetaClass(kQ11, kQ1, "Q11", CVorPersistBase::FMembers, &NewThing<kQ11>, nullptr, db.get(),
                      false);
    new CVorMetaClass(kS, kR, "S", CVorPersistBase::FMembers, &NewThing<kS>, nullptr, db.get(), false);
    // Entered once; after a reopen the catalogue has them.
    for (const ClassDef& c : kHierarchy) Enter(c.id);
  }

  // T, C, D, E, F, G with C's index on X shared by D, E and F.
  void DefineSharedTree() {
    new CVorMetaClass(kT, 0, "T", CVorPersistBase::FMembers, &NewThing<kT>, nullptr, db.get(), false);
    new CVorMetaClass(kC, kT, "C", CVorPersistBase::FMembers, &NewThing<kC>, nullptr, db.get(), false);
    new CVorMetaClass(kD, kC, "D", CVorPersistBase::FMembers, &NewThing<kD>, nullptr, db.get(), false);
    new CVorMetaClass(kE, kC, "E", CVorPersistBase::FMembers, &NewThing<kE>, nullptr, db.get(), false);
    new CVorMetaClass(kF, kD, "F", CVorPersistBase::FMembers, &NewThing<kF>, nullptr, db.get(), false);
    new CVorMetaClass(kG, kT, "G", CVorPersistBase::FMembers, &NewThing<kG>, nullptr, db.get(), false);
    new CVorMetaClass(kH, kC, "H", CVorPersistBase::FMembers, &NewThing<kH>, nullptr, db.get(), false);
    new CVorMetaClass(kK, kH, "K", CVorPersistBase::FMembers, &NewThing<kK>, nullptr, db.get(), false);
    for (VorClassID c : {kC, kD, kE, kF, kK}) AddIDListIndex(c, kC, {kX});
    AddIDListIndex(kT, kT, {kX});
    AddIDListIndex(kG, kG, {kX});
    for (VorClassID c : {kT, kC, kD, kE, kF, kG, kH, kK}) Enter(c);
  }

  // A chain of `depth` classes, each below the one before; objects go to
  // the last when `objects`.
  std::vector<TVorSwizzler<VorNestingThing>> DefineChain(int depth, int objects) {
    for (int i = 0; i < depth; ++i)
      Define(kChain + VorClassID(i), i == 0 ? 0 : kChain + VorClassID(i - 1));
    for (int i = 0; i < depth; ++i) Enter(kChain + VorClassID(i));
    std::vector<TVorSwizzler<VorNestingThing>> things;
    for (int i = 0; i < objects; ++i) things.push_back(Add(kChain + VorClassID(depth - 1)));
    return things;
  }

  // A new object of the class, answering its ID for X, added.
  TVorSwizzler<VorNestingThing> Add(VorClassID classID) {
    TVorSwizzler<VorNestingThing> thing(new CVorXThing(classID));
    db->addObject(thing, false, nullptr);
    return thing;
  }

  TVorSwizzler<CVorIterator> Iterator(VorClassID classID, bool deep, bool forward,
                                      const TVorSwizzler<CVorKey>& key = nullptr) {
    TVorSwizzler<CVorIterator> it;
    CVorSelect select(classID, deep, key, static_cast<const CVorOrder*>(nullptr));
    db->getIterator(it, &select, forward, 0, true);
    return it;
  }
};

// The plain reference: the IDs of each class, and the order of the
// classes.
class Model {
 public:
  void add(VorClassID classID, TVorSwizzler<VorNestingThing> thing) {
    fObjects[classID][thing->getID()] = thing;
  }
  void remove(VorObjectID id) {
    for (auto& entry : fObjects) entry.second.erase(id);
  }
  // Lets go of the objects (their IDs stay), before their database goes.
  void release() {
    for (auto& entry : fObjects)
      for (auto& object : entry.second) object.second = nullptr;
  }
  // The IDs of the class, and with `deep` of its subclasses in pre-order,
  // each class's in ascending order; backward the same reversed.
  std::vector<VorObjectID> walk(VorClassID classID, bool deep, bool forward) const {
    std::vector<VorObjectID> ids;
    collect(classID, deep, ids);
    if (!forward) std::reverse(ids.begin(), ids.end());
    return ids;
  }
  size_t size() const {
    size_t n = 0;
    for (const auto& entry : fObjects) n += entry.second.size();
    return n;
  }
  VorClassID classOf(VorObjectID id) const {
    for (const auto& entry : fObjects)
      if (entry.second.count(id) != 0) return entry.first;
    return 0;
  }

 private:
  void collect(VorClassID classID, bool deep, std::vector<VorObjectID>& ids) const {
    auto found = fObjects.find(classID);
    if (found != fObjects.end())
      for (const auto& object : found->second) ids.push_back(object.first);
    if (!deep) return;
    for (const ClassDef& c : kHierarchy)
      if (c.super == classID) collect(c.id, true, ids);
  }

  std::map<VorClassID, std::map<VorObjectID, TVorSwizzler<VorNestingThing>>> fObjects;
};

std::vector<VorObjectID> Above(const std::vector<VorObjectID>& ids, VorObjectID pivot) {
  std::vector<VorObjectID> out;
  for (VorObjectID id : ids)
    if (id > pivot) out.push_back(id);
  return out;
}

}  // namespace

// Random adds and removals over the hierarchy, with objects in some classes
// only (P, Q and Q1 never get any; P1 and P11 both do, so a backward walk
// must give P11's before P1's), the file reopened halfway. After each round
// every class is walked with and without subclasses in both directions and
// checked against the model, and random positions are reached by fast
// advance, stepped back from and removed at.
TEST_F(VorExtentIteratorsTest, IteratorsWalkADeepHierarchyAsTheModelSays) {
  const VorClassID populated[] = {kR, kP1, kP11, kP2, kQ11, kS};
  std::mt19937 random(2112);
  Model model;
  for (int round = 0; round < 12; ++round) {
    if (round == 6) {
      // From here on the objects come from the file, loaded by ID as the
      // iterators reach them.
      model.release();
      Reopen();
      DefineHierarchy();
    }
    // Adds: enough for trees of several leaves in some classes.
    const int adds = int(random() % 40) + 10;
    for (int i = 0; i < adds; ++i) {
      const VorClassID classID = populated[random() % 6];
      model.add(classID, Add(classID));
    }
    // Removals at random positions of a deep forward walk over everything.
    const int removals = int(random() % 12);
    for (int i = 0; i < removals && model.size() > 1; ++i) {
      const std::vector<VorObjectID> all = model.walk(kR, true, true);
      const VorLong at = VorLong(random() % all.size());
      TVorSwizzler<CVorIterator> it = Iterator(kR, true, true);
      ASSERT_EQ(it->fastAdvance(at), 0) << "round " << round;
      ASSERT_EQ(VorCurrentID(it), all[size_t(at)]);
      ASSERT_EQ(it->removeCurrent(), 1);
      model.remove(all[size_t(at)]);
      const VorObjectID next = size_t(at) + 1 < all.size() ? all[size_t(at) + 1] : 0;
      EXPECT_EQ(VorCurrentID(it), next) << "removing leaves the iterator on the next match";
      const std::vector<VorObjectID> after = model.walk(kR, true, true);
      EXPECT_EQ(VorRestIDs(it), std::vector<VorObjectID>(after.begin() + at, after.end()));
    }
    // Every class, with and without its subclasses, both ways.
    for (const ClassDef& c : kHierarchy) {
      for (bool deep : {true, false}) {
        for (bool forward : {true, false}) {
          TVorSwizzler<CVorIterator> it = Iterator(c.id, deep, forward);
          const std::vector<VorObjectID> expected = model.walk(c.id, deep, forward);
          EXPECT_EQ(VorRestIDs(it), expected) << std::hex << c.id << " deep " << deep << " forward " << forward;
          EXPECT_EQ(it->getCount(), VorLong(expected.size())) << std::hex << c.id;
          it->reset();
          EXPECT_EQ(VorRestIDs(it), expected) << "after reset, " << std::hex << c.id;
        }
      }
    }
    const std::vector<VorObjectID> all = model.walk(kR, true, true);
    // Stepping back from a random position against the own direction
    // crosses back over the classes walked.
    {
      TVorSwizzler<CVorIterator> it = Iterator(kR, true, true);
      const size_t at = random() % all.size();
      ASSERT_EQ(it->fastAdvance(VorLong(at)), 0);
      std::vector<VorObjectID> back;
      CVorSwizzler object;
      for (it->currentObject(object); object != nullptr; it->previousObject(object))
        back.push_back(VorSlotID(object));
      std::vector<VorObjectID> expected(all.begin(), all.begin() + long(at) + 1);
      std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(back, expected) << "stepping back from " << at;
    }
    // Fast advances forward and backward across classes, and past the end.
    {
      TVorSwizzler<CVorIterator> it = Iterator(kR, true, true);
      VorLong position = 0;
      for (int step = 0; step < 6; ++step) {
        const VorLong move = VorLong(random() % 60) - 20;
        if (position + move < 0) continue;
        if (position + move >= VorLong(all.size())) {
          EXPECT_NE(it->fastAdvance(move), 0) << "a move past the last object leaves some unmoved";
          EXPECT_FALSE(it->more());
          break;
        }
        ASSERT_EQ(it->fastAdvance(move), 0) << "from " << position << " by " << move;
        position += move;
        EXPECT_EQ(VorCurrentID(it), all[size_t(position)]) << "at " << position;
      }
    }
    // A key: the objects above the middle ID, counted by a fresh walk.
    const VorObjectID pivot = all[all.size() / 2];
    for (const ClassDef& c : kHierarchy) {
      for (bool forward : {true, false}) {
        TVorSwizzler<CVorIterator> it = Iterator(c.id, true, forward, IDsAbove(pivot));
        const std::vector<VorObjectID> expected = Above(model.walk(c.id, true, forward), pivot);
        EXPECT_EQ(VorRestIDs(it), expected) << "key above " << pivot << " from " << std::hex << c.id;
        EXPECT_EQ(it->getCount(), VorLong(expected.size()));
      }
    }
  }
}

// A chain of empty classes is tried once per class by a deep reset (not
// once per path through it, which doubles at every level), and the
// iterator then stands on no node.
TEST_F(VorExtentIteratorsTest, AResetOverAChainOfEmptyClassesTriesEachClassOnce) {
  const int depth = 20;
  DefineChain(depth, 0);
  static int tried = 0;
  static VorClassFunc original = nullptr;
  original = CVorIndexIterator::SubclassResetIteratorPtr;
  struct Restore {
    ~Restore() { CVorIndexIterator::SubclassResetIteratorPtr = original; }
  } restore;
  CVorIndexIterator::SubclassResetIteratorPtr = [](CVorClass* node, VorLong index, VorLong parentID,
                                                   void* data) -> VorULong {
    ++tried;
    return original(node, index, parentID, data);
  };
  for (bool forward : {true, false}) {
    tried = 0;
    TVorSwizzler<CVorIterator> it = Iterator(kChain, true, forward);
    EXPECT_EQ(it->getState(), kVorNoNode);
    EXPECT_EQ(tried, depth - 1) << "forward " << forward;
  }
}

// The class path has room for 32 classes: from the chain's second class,
// the last class stands at level 32 and is reached both by a reset and by
// a cross from the class above it; from the chain's top it stands at 33,
// and either way of reaching it ends with the depth error.
TEST_F(VorExtentIteratorsTest, AClassThirtyThreeLevelsDeepGivesThePathError) {
  std::vector<TVorSwizzler<VorNestingThing>> things = DefineChain(33, 1);
  const VorObjectID deepest = things[0]->getID();
  TVorSwizzler<VorNestingThing> at32 = Add(kChain + 31);
  for (bool forward : {true, false}) {
    TVorSwizzler<CVorIterator> it = Iterator(kChain + 1, true, forward);
    EXPECT_EQ(VorRestIDs(it), (std::vector<VorObjectID>{forward ? at32->getID() : deepest,
                                                   forward ? deepest : at32->getID()}))
        << "forward " << forward;
    ExpectPathTooDeep([&] {
      TVorSwizzler<CVorIterator> tooDeep = Iterator(kChain, true, forward);
      VorRestIDs(tooDeep);
    });
  }
}

// A tree shared by C, D, E, F and K: each selection gets its own objects
// and no others, each once, in the tree's order; G and T keep their own
// trees, H has none on X (its extent is scanned).
TEST_F(VorExtentIteratorsTest, ATreeSharedByCAndItsSubclassesGivesEachSelectionItsOwnObjectsOnce) {
  DefineSharedTree();
  std::map<VorClassID, std::vector<VorObjectID>> ids;
  std::vector<TVorSwizzler<VorNestingThing>> held;
  const VorClassID order[] = {kC, kD, kE, kF, kG, kT, kH, kK};
  for (int i = 0; i < 80; ++i) {
    const VorClassID c = order[i % 8];
    held.push_back(Add(c));
    ids[c].push_back(held.back()->getID());
  }
  {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    ASSERT_NE(Entry(kC, &node, &index), nullptr);
    ASSERT_EQ(node->getIndexUseCnt(index, 1), 5) << "C's tree on X holds C's, D's, E's, F's and K's objects";
  }
  auto join = [&](std::vector<VorClassID> classes) {
    std::vector<VorObjectID> out;
    for (VorClassID c : classes) out.insert(out.end(), ids[c].begin(), ids[c].end());
    std::sort(out.begin(), out.end());
    return out;
  };
  auto descending = [](std::vector<VorObjectID> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  auto then = [](std::vector<VorObjectID> a, const std::vector<VorObjectID>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<VorObjectID> shared = join({kC, kD, kE, kF, kK});
  struct Case {
    VorClassID classID;
    bool deep;
    std::vector<VorObjectID> forward;   // the walk forward
    std::vector<VorObjectID> backward;  // and backward
  };
  const Case cases[] = {
      // The tree walked once where the walk first meets it (C forward, K
      // backward), the classes it serves passed over after; H scanned.
      {kC, true, then(shared, join({kH})), then(descending(shared), descending(join({kH})))},
      // C's own tree limited to C; D does not own it: limited to D (and F).
      {kC, false, join({kC}), descending(join({kC}))},
      {kD, true, join({kD, kF}), descending(join({kD, kF}))},
      {kD, false, join({kD}), descending(join({kD}))},
      {kE, true, join({kE}), descending(join({kE}))},
      {kF, false, join({kF}), descending(join({kF}))},
      // H does not hold the shared index (its extent is scanned), K below
      // it does: K's objects only, never the rest of C's tree.
      {kH, true, then(ids[kH], ids[kK]), then(descending(ids[kK]), descending(ids[kH]))},
      {kK, true, join({kK}), descending(join({kK}))},
      {kG, true, join({kG}), descending(join({kG}))},  // a tree of its own
      // From T (its own tree on X): the shared tree for C and the classes
      // below it, then H's extent, then G's tree.
      {kT, true, then(then(then(ids[kT], shared), ids[kH]), ids[kG]),
       then(then(then(descending(ids[kG]), descending(shared)), descending(ids[kH])), descending(ids[kT]))},
  };
  for (const Case& c : cases) {
    for (bool forward : {true, false}) {
      TVorSwizzler<CVorIterator> it = Iterator(c.classID, c.deep, forward, XAbove(0));
      const std::vector<VorObjectID>& expected = forward ? c.forward : c.backward;
      EXPECT_EQ(VorRestIDs(it), expected) << std::hex << c.classID << " deep " << c.deep << " forward " << forward;
      EXPECT_EQ(it->getCount(), VorLong(expected.size())) << std::hex << c.classID;
    }
  }
  // In the tree's order without a key, the class term stands alone (H has
  // no index in that order).
  for (const Case& c : cases) {
    if (c.classID == kH) continue;
    CVorOrder onX;
    onX.addTag(kX);
    TVorSwizzler<CVorIterator> it;
    db->getIterator(it, c.classID, c.deep, nullptr, &onX, true, 0, true);
    EXPECT_EQ(VorRestIDs(it), c.forward) << "in X order, " << std::hex << c.classID << " deep " << c.deep;
    EXPECT_EQ(it->getKey(), nullptr) << "the class term is no key of the caller's";
  }
}

// An index that is to be built again is never walked: a class that owns it
// or inherits it is walked through its own extent, every entry compared
// with the key, and gets only its own objects.
TEST_F(VorExtentIteratorsTest, AnIndexBeingRebuiltIsPassedForEachClassesExtent) {
  DefineSharedTree();
  std::map<VorClassID, std::vector<VorObjectID>> ids;
  std::vector<TVorSwizzler<VorNestingThing>> held;
  const VorClassID order[] = {kC, kD, kE, kF, kH, kK};
  for (int i = 0; i < 36; ++i) {
    held.push_back(Add(order[i % 6]));
    ids[order[i % 6]].push_back(held.back()->getID());
  }
  EVorClassEntry* owner = Entry(kC);
  ASSERT_NE(owner, nullptr);
  owner->fIndices[1].fRebuild = 1;
  auto extents = [&](std::vector<VorClassID> classes) {
    std::vector<VorObjectID> out;
    for (VorClassID c : classes) out.insert(out.end(), ids[c].begin(), ids[c].end());
    return out;
  };
  struct Case {
    VorClassID classID;
    bool deep;
    std::vector<VorObjectID> expected;
  };
  const Case cases[] = {
      {kC, false, extents({kC})},
      {kD, false, extents({kD})},
      {kK, true, extents({kK})},
      // Class by class in the walk's pre-order, each from its extent.
      {kC, true, extents({kC, kD, kF, kE, kH, kK})},
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorIterator> it = Iterator(c.classID, c.deep, true, XAbove(0));
    ASSERT_NE(it->getNode(), nullptr);
    EXPECT_EQ(it->getNode()->getClassID(), CVorIDIndex::kClassID) << "the extent, not the ID list";
    EXPECT_TRUE(it->isScanMode());
    EXPECT_EQ(VorRestIDs(it), c.expected) << std::hex << c.classID << " deep " << c.deep;
  }
}

// An order that no index of the class has is sorted through a temporary
// query, which leaves the database with the iterator; an order an index
// has, or the key's own order, is served by the tree itself.
TEST_F(VorExtentIteratorsTest, AnOrderNoIndexHasIsSortedThroughAQueryAndAnIndexedOrderIsServed) {
  DefineSharedTree();
  std::vector<TVorSwizzler<VorNestingThing>> held;
  std::vector<VorObjectID> inG;
  for (int i = 0; i < 5; ++i) {
    held.push_back(Add(kG));
    inG.push_back(held.back()->getID());
  }
  const VorTag kUnindexed = 0x5AC00079u;
  struct Case {
    TVorSwizzler<CVorKey> key;
    std::vector<VorTag> order;
    bool served;
  };
  const Case cases[] = {
      {nullptr, {kX}, true},                      // G's index on X
      {XAbove(0), {kX}, true},                    // the key's tree is in that order
      {nullptr, {kUnindexed}, false},             // no index begins with it
      {XAbove(0), {kX, kUnindexed}, false},       // nor with the two
      {TVorSwizzler<CVorKey>(new CVorIDKey(0)), {kUnindexed}, false},
  };
  for (const Case& c : cases) {
    CVorOrder order;
    for (VorTag tag : c.order) order.addTag(tag);
    TVorSwizzler<CVorIterator> it;
    db->getIterator(it, kG, false, c.key.get(), &order, true, 0, true);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(db->getObjectCount(CVorQuery::kClassID, false), c.served ? 0 : 1);
    EXPECT_EQ(VorRestIDs(it), inG);
    it = nullptr;
    EXPECT_EQ(db->getObjectCount(CVorQuery::kClassID, false), 0) << "no query is left behind";
  }
}

// Classes known only to the database's own metaclass table (every class of
// these tests) are crossed into and matched by deep class terms like any
// other; a class that neither table knows is passed over.
TEST_F(VorExtentIteratorsTest, ClassesKnownOnlyToTheDatabaseAreCrossedIntoAndUnknownOnesPassedOver) {
  ASSERT_EQ(CVorMetaClassBase::FindByID(kS), nullptr) << "S is in no global table";
  Model model;
  for (VorClassID c : {kR, kP2, kS}) model.add(c, Add(c));
  for (VorClassID c : {kP2, kS, kP11}) model.add(c, Add(c));
  TVorSwizzler<CVorIterator> it = Iterator(kR, true, true);
  EXPECT_EQ(VorRestIDs(it), model.walk(kR, true, true));
  // A deep class term of R (as a shared tree gets) takes an object of P11,
  // whose superclasses only the database's table knows.
  TVorSwizzler<CVorKey> term(new CVorClassKey(kR, true));
  TVorSwizzler<CVorKey> other(new CVorClassKey(kQ, true));
  const TVorSwizzler<CVorPersistBase> far = Load(kP11, model.walk(kP11, false, true)[0]);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(term->compare(far, -1, nullptr), 2);
  EXPECT_EQ(other->compare(far, -1, nullptr), 0);
  // Once P2 leaves the table, its objects are no longer walked into.
  db->unregisterMeta(db->getMetaClass(kP2));
  std::vector<VorObjectID> expected;
  for (VorObjectID id : model.walk(kR, true, true))
    if (model.classOf(id) != kP2) expected.push_back(id);
  TVorSwizzler<CVorIterator> again = Iterator(kR, true, true);
  EXPECT_EQ(VorRestIDs(again), expected);
}

// The seam that persistent objects use hands out the database's iterators.
TEST_F(VorExtentIteratorsTest, TheSeamHandsOutTheDatabasesIterator) {
  Model model;
  for (VorClassID c : {kR, kQ11, kP1}) model.add(c, Add(c));
  CVorSelect select(kR, true, nullptr, static_cast<const CVorOrder*>(nullptr));
  TVorSwizzler<CVorIterator> it;
  VorDatabaseGetIterator(db, it, &select, false, 0, true);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(VorRestIDs(it), model.walk(kR, true, false));
}

namespace {

using VorExtentIteratorTargetTest = VorTwoDatabaseTest;

}  // namespace

// A class whose entry names a Target Location is walked with that
// location's database as the iterator's target; the classes walked after
// it, and a reset that starts elsewhere, look in their own database again.
TEST_F(VorExtentIteratorTargetTest, TheTargetDatabaseFollowsTheClassWalked) {
  std::vector<TVorSwizzler<VorNestingThing>> held;
  for (VorClassID c : {kVorObjA, kVorObjA, kVorObjC, kVorObjC}) held.push_back(Add(c));
  TVorSwizzler<CVorLocation> local;
  secondLocation->getLocalEquivalent(local, db);
  ASSERT_NE(local, nullptr);
  const VorObjectID locationID = local->getID();
  commit();
  local = nullptr;
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  ASSERT_NE(Entry(kVorObjC, &node, &index), nullptr);
  node->entry(index).fTargetLocation.setStoredID(locationID);
  ASSERT_EQ(node->entry(index).targetDatabase(), second.get());
  // Backward, C's tree comes first: its target is the second database.
  TVorSwizzler<CVorIterator> it;
  CVorSelect select(kVorObjA, true, nullptr, static_cast<const CVorOrder*>(nullptr));
  db->getIterator(it, &select, false, 0, true);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->getTargetDatabase(), second.get());
  // Two entries on (no objects are read), A's tree: its own database.
  EXPECT_EQ(it->fastAdvance(-2), 0);
  ASSERT_NE(it->getNode(), nullptr);
  EXPECT_EQ(it->getVerb().fObjClassID, kVorObjA);
  EXPECT_EQ(it->getTargetDatabase(), nullptr);
  it->reset();
  EXPECT_EQ(it->getTargetDatabase(), second.get());
  // Forward the walk starts in A: no target, even after a walk that had one.
  TVorSwizzler<CVorIterator> forward;
  db->getIterator(forward, &select, true, 0, true);
  EXPECT_EQ(forward->getTargetDatabase(), nullptr);
  EXPECT_EQ(forward->fastAdvance(2), 0);
  EXPECT_EQ(forward->getTargetDatabase(), second.get());
  forward->reset();
  EXPECT_EQ(forward->getTargetDatabase(), nullptr);
}

// --- selections over typed indexes, against a plain model -----------------------------------

namespace {

constexpr VorTag kNTag = VorTypedTag(0x5A);
constexpr VorTag kSTag = VorTypedTag(0x95);

// A thing of the typed class (A) or its subclass (B) with a Long N and a
// String S, both indexed by A and kept deep.
class VorTypedSelectionTest : public VorTypedDatabaseTest {
 public:
  ~VorTypedSelectionTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTypedDatabaseTest::SetUp();
    Index(0x5A);
    Index(0x95);
    Create();
  }

  VorObjectID Add(VorLong n, const std::string& s, VorClassID classID = kVorTypedThingID) {
    TVorSwizzler<VorTypedThing> thing(classID == kVorTypedSubThingID ? new VorTypedSubThing
                                                                     : new VorTypedThing);
    thing->fLong = n;
    std::snprintf(thing->fString, sizeof thing->fString, "%s", s.c_str());
    db->addObject(thing.get(), false, nullptr);
    return thing->getID();
  }

  // The IDs a walk of the selection meets, in the walk's order.
  std::vector<VorObjectID> Select(VorClassID classID, bool deep, CVorKey* key, VorTag orderTag, bool forward) {
    CVorOrder order;
    if (orderTag != kVorNullTag) order.addTag(orderTag);
    TVorSwizzler<CVorIterator> it;
    db->getIterator(it, classID, deep, key, orderTag != kVorNullTag ? &order : nullptr, forward, 0, false);
    if (it == nullptr) {
      ADD_FAILURE() << "no iterator";
      return {};
    }
    return VorRestIDs(it.get(), 1000);
  }
};

TVorSwizzler<CVorKey> LongKey(VorLong value, VorLong operation) {
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kNTag, value));
  key->setOperation(operation);
  return key;
}

TVorSwizzler<CVorKey> StringKey(const std::string& value, VorLong operation) {
  TVorSwizzler<CVorKey> key(VorNewStringKey(0x94, kSTag, value.c_str()));
  key->setOperation(operation);
  return key;
}

TVorSwizzler<CVorKey> Reversed(const TVorSwizzler<CVorKey>& inner) {
  auto* reverse = new CVorReverseKey;
  TVorSwizzler<CVorKey> key(reverse);
  reverse->setKey(inner.get());
  return key;
}

bool Accepts(VorLong operation, int order) { return (operation & (order < 0 ? 1 : order == 0 ? 2 : 4)) != 0; }

const char* const kOperationNames[] = {"none", "<", "==", "<=", ">", "!=", ">=", "any"};

std::vector<VorObjectID> Sorted(std::vector<VorObjectID> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(VorTypedSelectionTest, ANotEqualKeyNeverPositionsASearchAndFindsEveryOtherValue) {
  // Without the rule the index choice positioned the search with the key
  // and the walk ended at the run of equal entries: five of the nine.
  std::vector<VorObjectID> notFive;
  for (VorLong n : {3, 7, 1, 9, 5, 0, 8, 2, 6, 4}) {
    const VorObjectID id = Add(n, std::string(1, char('a' + n)));
    if (n != 5) notFive.push_back(id);
  }
  EXPECT_FALSE(LongKey(5, kVorNotEqual)->canPosition());
  EXPECT_FALSE(StringKey("f", kVorNotEqual)->canPosition());
  EXPECT_FALSE(Reversed(LongKey(5, kVorNotEqual))->canPosition());
  struct Case {
    const char* name;
    TVorSwizzler<CVorKey> key;
  };
  auto leadingNotEqual = [](TVorSwizzler<CVorKey> first, TVorSwizzler<CVorKey> second) {
    auto* both = new CVorAndKey;
    TVorSwizzler<CVorKey> key(both);
    both->addTerm(first.get(), -1);
    both->addTerm(second.get(), -1);
    return key;
  };
  const Case cases[] = {
      {"N != 5", LongKey(5, kVorNotEqual)},
      {"S != f", StringKey("f", kVorNotEqual)},
      {"reverse N != 5", Reversed(LongKey(5, kVorNotEqual))},
      {"N != 5 and N >= 0", leadingNotEqual(LongKey(5, kVorNotEqual), LongKey(0, 6))},
      {"S != f and S >= a", leadingNotEqual(StringKey("f", kVorNotEqual), StringKey("a", 6))},
  };
  for (const Case& c : cases) {
    for (VorTag order : {kVorNullTag, kNTag, kSTag}) {
      for (bool forward : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (order == kNTag ? " in N order" : order == kSTag ? " in S order" : "") +
                     (forward ? " forward" : " backward"));
        std::vector<VorObjectID> got = Select(kVorTypedThingID, true, c.key.get(), order, forward);
        EXPECT_EQ(Sorted(got), notFive);
      }
    }
  }
  // findObject in the subclass alone: its one object differs from -7.
  Add(-7, "x");
  const VorObjectID b = Add(14, "y", kVorTypedSubThingID);
  for (const TVorSwizzler<CVorKey>& key : {LongKey(-7, kVorNotEqual), StringKey("x", kVorNotEqual)}) {
    CVorSwizzler found;
    db->findObject(found, kVorTypedSubThingID, true, key.get(), -1);
    EXPECT_EQ(VorSlotID(found), b);
    // Walked, in either index's order (the subclass's part of its
    // superclass's trees), both ways.
    for (VorTag order : {kVorNullTag, kNTag, kSTag}) {
      for (bool forward : {true, false}) {
        SCOPED_TRACE(std::string(forward ? "forward" : "backward") + (order == kNTag ? " by N" : order == kSTag ? " by S" : ""));
        EXPECT_EQ(Select(kVorTypedSubThingID, true, key.get(), order, forward), std::vector<VorObjectID>{b});
      }
    }
  }
}

// Each compare operation, plain and reversed, both ways, with and without
// the order of its index, over values that repeat: the walk yields exactly
// the model's matches (in index order when one is asked for). A `<` walked
// forward and a `>` walked backward once landed inside the run of the
// bound and stopped at its neighbour.
TEST_F(VorTypedSelectionTest, EveryOperationOverRepeatedValuesYieldsTheModelsMatchesBothWays) {
  const VorLong values[] = {14, 28, 28, 1, 2, 18, 18, 22, 28, 5};
  std::vector<std::pair<VorLong, VorObjectID>> model;
  for (VorLong n : values) {
    const std::string s(1, char('a' + n % 26));
    model.emplace_back(n, Add(n, s));
  }
  std::vector<std::pair<std::string, VorObjectID>> texts;
  for (const auto& [n, id] : model) texts.emplace_back(std::string(1, char('a' + n % 26)), id);
  std::sort(model.begin(), model.end());
  std::sort(texts.begin(), texts.end());
  for (int reopen = 0; reopen < 2; ++reopen) {
    for (VorLong operation = 1; operation <= 7; ++operation) {
      for (VorLong bound : {28, 18, 1, 0, 30}) {
        const std::string text(1, char('a' + bound % 26));
        for (bool reverse : {false, true}) {
          for (bool forward : {true, false}) {
            const std::string name = std::string(reverse ? "reverse " : "") + kOperationNames[operation] + " " +
                                     std::to_string(bound) + (forward ? " forward" : " backward");
            std::vector<VorObjectID> wantLong, wantText;
            for (const auto& [n, id] : model)
              if (Accepts(operation, n < bound ? -1 : n > bound ? 1 : 0)) wantLong.push_back(id);
            for (const auto& [s, id] : texts)
              if (Accepts(operation, s.compare(text) < 0 ? -1 : s.compare(text) > 0 ? 1 : 0)) wantText.push_back(id);
            if (!forward) std::reverse(wantLong.begin(), wantLong.end());
            if (!forward) std::reverse(wantText.begin(), wantText.end());
            TVorSwizzler<CVorKey> longKey = LongKey(bound, operation);
            TVorSwizzler<CVorKey> textKey = StringKey(text, operation);
            if (reverse) longKey = Reversed(longKey);
            if (reverse) textKey = Reversed(textKey);
            SCOPED_TRACE(name);
            EXPECT_EQ(Select(kVorTypedThingID, true, longKey.get(), kNTag, forward), wantLong) << "N";
            EXPECT_EQ(Sorted(Select(kVorTypedThingID, true, longKey.get(), kVorNullTag, forward)),
                      Sorted(wantLong)) << "N, no order";
            EXPECT_EQ(Select(kVorTypedThingID, true, textKey.get(), kSTag, forward), wantText) << "S";
            EXPECT_EQ(Sorted(Select(kVorTypedThingID, true, textKey.get(), kVorNullTag, forward)),
                      Sorted(wantText)) << "S, no order";
          }
        }
      }
    }
    Reopen();
  }
}

TEST_F(VorTypedSelectionTest, ADeepWalkBackwardAfterTheSubclassEmptiedGivesEachObjectOnce) {
  // The emptied subclass stayed on the class path, and the walk crossed
  // back into the class's own tree: 3, 2, 3, 2.
  TVorSwizzler<VorTypedSubThing> b(new VorTypedSubThing);
  db->addObject(b.get(), false, nullptr);
  db->removeObject(b.get(), false);
  const VorObjectID second = Add(1, "a");
  const VorObjectID third = Add(2, "b");
  for (int reopen = 0; reopen < 2; ++reopen) {
    for (VorTag order : {kVorNullTag, kNTag}) {
      SCOPED_TRACE(std::string(reopen ? "after a reopen" : "before a commit") + (order == kNTag ? ", N order" : ""));
      EXPECT_EQ(Select(kVorTypedThingID, true, nullptr, order, false), (std::vector<VorObjectID>{third, second}));
      EXPECT_EQ(Select(kVorTypedThingID, true, nullptr, order, true), (std::vector<VorObjectID>{second, third}));
      EXPECT_EQ(Select(kVorTypedSubThingID, true, nullptr, order, false), std::vector<VorObjectID>{});
    }
    Reopen();
  }
}

}  // namespace
