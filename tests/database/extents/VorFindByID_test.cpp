// Finding an object by its ID directly, against the database's search by a
// selection keyed by the ID and against a model of what each class's tree
// holds: random databases of a class and its two subclasses, with objects
// removed, objects of a second database linked in, objects held in memory
// and read back, before and after a reopen, with a target database set
// around the search, and with a class that the direct finder leaves to the
// selection's search; and with the inner nodes' hints of their children's
// first IDs left behind by removals, merges and splits or set wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "database/catalogue/VorClassEntry.h"
#include "database/extents/VorFindByID.h"
#include "database/support/VorIteratorTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorSelect.h"
#include "query/VorIDKey.h"
#include "trees/VorInode.h"
#include "runtime/VorSavedValue.h"

namespace {

constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;

// An object of the model: its class and the database it is stored in.
struct Held {
  VorClassID classID;
  CVorDatabase* home;
};

// What each class's ID tree in the first database holds, by ID.
using Model = std::map<VorClassID, std::map<VorObjectID, Held>>;

// The classes a search of `classID` visits, in the walk's order (a class,
// then its subclasses in list order).
std::vector<VorClassID> WalkOf(VorClassID classID, bool deep) {
  if (classID == kA && deep) return {kA, kB, kC};
  return {classID};
}

// A selection's answer in the model: the first class of the walk whose tree
// holds the ID (null when none does).
const Held* Expected(const Model& model, VorClassID classID, bool deep, VorObjectID id) {
  for (VorClassID visited : WalkOf(classID, deep)) {
    auto tree = model.find(visited);
    if (tree == model.end()) continue;
    auto found = tree->second.find(id);
    if (found != tree->second.end()) return &found->second;
  }
  return nullptr;
}

CVorPersistBase* AsObject(const CVorSwizzler& slot) { return dynamic_cast<CVorPersistBase*>(slot.get()); }

struct Query {
  VorClassID classID;
  bool deep;
};

const Query kQueries[] = {{kA, true}, {kA, false}, {kB, true}, {kB, false}, {kC, true}, {kC, false}};

class VorFindByIDTest : public VorTwoDatabaseTest {
 public:
  ~VorFindByIDTest() noexcept override {}

 protected:
  // The object of `id` through the database's search of a selection keyed
  // by the ID.
  CVorSwizzler BySelection(VorClassID classID, bool deep, VorObjectID id) {
    TVorSwizzler<CVorKey> key(new CVorIDKey(id));
    CVorSelect select(classID, deep, key, static_cast<const CVorOrder*>(nullptr));
    CVorSwizzler slot;
    db->findObject(slot, &select, -1);
    return slot;
  }

  // Every ID that was ever used, and some never used, asked of every query
  // both ways: the answers are the same object, the model's. `declines` is
  // the class the direct finder must leave to the selection (0: none): a
  // direct search declines exactly when its walk reaches that class.
  void ExpectBothAgree(const Model& model, VorClassID declines, const char* stage) {
    long direct = 0;
    std::vector<VorObjectID> ids(fUsed.begin(), fUsed.end());
    for (VorObjectID id : {-7, fHighest + 1, fHighest + 50, kLinkedIDs - 1, 0x7FFFFFFF}) ids.push_back(id);
    for (VorObjectID id : ids) {
      for (const Query& q : kQueries) {
        SCOPED_TRACE(testing::Message() << stage << ": class " << std::hex << q.classID << std::dec
                                        << " deep " << q.deep << " id " << id);
        const Held* expected = Expected(model, q.classID, q.deep, id);
        // Either way may be the first to read the object (odd IDs: the
        // direct one); the other then finds it in memory.
        CVorSwizzler selected, found;
        if (id % 2 == 0) selected = BySelection(q.classID, q.deep, id);
        CVorPersistBase::FindByID(found, db.get(), q.classID, id, q.deep, -1);
        if (id % 2 != 0) selected = BySelection(q.classID, q.deep, id);
        EXPECT_EQ(found.get(), selected.get()) << "the same object both ways";
        CVorPersistBase* object = AsObject(found);
        if (expected == nullptr) {
          EXPECT_EQ(object, nullptr);
        } else if (object == nullptr) {
          ADD_FAILURE() << "the model's object is not found";
        } else {
          EXPECT_EQ(object->getID(), id);
          EXPECT_EQ(object->getClassID(), expected->classID);
          EXPECT_EQ(object->getDatabase(), expected->home);
        }
        // The direct finder alone: it covers every walk that does not
        // reach the declined class before the object is found.
        bool reaches = false;
        for (VorClassID visited : WalkOf(q.classID, q.deep)) {
          if (visited == declines) reaches = true;
          if (reaches || (model.count(visited) != 0 && model.at(visited).count(id) != 0)) break;
        }
        CVorSwizzler alone;
        const bool covered = VorFindObjectByID(db, alone, q.classID, id, q.deep);
        EXPECT_EQ(covered, !reaches);
        if (covered) {
          EXPECT_EQ(alone.get(), found.get());
          ++direct;
        }
        EXPECT_EQ(VorTargetDatabase(), nullptr) << "the target is put back";
      }
      // Any class: the whole catalogue walked, the system's own classes too.
      CVorSwizzler selected = BySelection(0, false, id);
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, db.get(), 0, id, false, -1);
      EXPECT_EQ(found.get(), selected.get()) << stage << ": any class, id " << id;
    }
    EXPECT_GT(direct, 0) << stage << ": the direct finder answered";
  }

  // The first ID the second database hands out: its objects linked into
  // the first never share an ID with the first's own.
  static constexpr VorObjectID kLinkedIDs = 100000;
  std::set<VorObjectID> fUsed;  // every ID given to an object
  VorObjectID fHighest = 0;     // of the first database's own objects

  // The objects the shared ID list of A and B reaches through its entries
  // (each found by its ID): the model's objects of A and B.
  void ExpectSharedListReachesTheModel(const Model& model) {
    std::set<VorObjectID> wanted;
    for (VorClassID classID : {kA, kB})
      if (model.count(classID) != 0)
        for (const auto& item : model.at(classID)) wanted.insert(item.first);
    struct Reached {
      const Model* model;
      std::set<VorObjectID> ids;
      long wrong = 0;
    } reached{&model, {}, 0};
    CVorSwizzler slot;
    db->doUntilObject(
        slot, nullptr, kA, 1, false,
        [](CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) -> VorULong {
          auto& seen = *static_cast<Reached*>(data);
          TVorSwizzler<CVorPersistBase> object;
          node->getObject(object, index);
          const Held* held = object != nullptr ? Expected(*seen.model, kA, true, object->getID()) : nullptr;
          if (held == nullptr || held->classID != object->getClassID() || held->home != object->getDatabase())
            ++seen.wrong;
          else
            seen.ids.insert(object->getID());
          return 0;
        },
        &reached);
    EXPECT_EQ(reached.wrong, 0);
    EXPECT_EQ(reached.ids, wanted);
  }
};

}  // namespace

TEST_F(VorFindByIDTest, TheDirectFinderAnswersAsTheSelectionForEveryIDOfRandomDatabases) {
  // A and B share a second tree (an ID list owned by A), whose entries are
  // found by their IDs.
  AddIDListIndex(kA, kA);
  AddIDListIndex(kB, kA);
  DefineAll(second.get());
  VorDatabaseUniqueID(second, kLinkedIDs);
  std::mt19937 random(40);
  Model model;
  std::map<VorObjectID, TVorSwizzler<VorNestingThing>> own;     // by ID, in the first database
  std::map<VorObjectID, TVorSwizzler<VorNestingThing>> linked;  // stored in the second
  auto classOf = [&](unsigned draw) { return draw < 60 ? kA : draw < 85 ? kB : kC; };
  for (int step = 0; step < 3200; ++step) {
    const unsigned draw = random() % 100;
    if (draw < 78) {
      TVorSwizzler<VorNestingThing> thing = Add(classOf(random() % 100));
      model[thing->fClass][thing->getID()] = {thing->fClass, db.get()};
      own[thing->getID()] = thing;
      fUsed.insert(thing->getID());
      fHighest = std::max(fHighest, thing->getID());
    } else if (draw < 84) {
      // An object of the second database, linked into the first: the link
      // has no place in the first file, the object is found at home.
      TVorSwizzler<VorNestingThing> thing(new VorNestingThing(random() % 2 == 0 ? kB : kC));
      second->addObject(thing, false, nullptr);
      ASSERT_GE(thing->getID(), kLinkedIDs);
      db->addXDBLink(thing, false);
      fUsed.insert(thing->getID());
      model[thing->fClass][thing->getID()] = {thing->fClass, second.get()};
      linked[thing->getID()] = thing;
    } else if (draw < 97 && !own.empty()) {
      auto it = own.begin();
      std::advance(it, random() % own.size());
      db->removeObject(it->second, false);
      model[it->second->fClass].erase(it->first);
      own.erase(it);
    } else if (!linked.empty()) {
      auto it = linked.begin();
      std::advance(it, random() % linked.size());
      db->removeXDBLink(it->second, false);
      model[it->second->fClass].erase(it->first);
      linked.erase(it);
    }
  }
  {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    ASSERT_NE(Entry(kA, &node, &index), nullptr);
    TVorSwizzler<CVorCollection> root, child;
    node->entry(index).getIndexRoot(root, 0, index, false, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->isLeaf());
    root->getNextChild(child, -1);
    ASSERT_FALSE(child->isLeaf()) << "A's tree has inner nodes over inner nodes";
  }
  ASSERT_FALSE(linked.empty());
  ExpectBothAgree(model, 0, "in memory");
  ExpectSharedListReachesTheModel(model);
  // Objects held are the ones found, not copies.
  for (const auto& item : own) {
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, db.get(), kA, item.first, true, -1);
    ASSERT_EQ(found.get(), static_cast<CVorRefCnt*>(item.second.get())) << item.first;
  }

  second->commit(0, false, nullptr);
  own.clear();
  CVorDatabase* before = db.get();
  Reopen();
  for (auto& tree : model)
    for (auto& item : tree.second)
      if (item.second.home == before) item.second.home = db.get();
  // Some objects held again before the searches, the others read by them.
  std::vector<TVorSwizzler<CVorPersistBase>> held;
  for (const auto& item : model[kB])
    if (item.second.home == db.get() && item.first % 3 == 0) held.push_back(Load(kB, item.first));
  ASSERT_FALSE(held.empty());
  ExpectBothAgree(model, 0, "after a reopen");
  ExpectSharedListReachesTheModel(model);
  for (const auto& object : held) {
    ASSERT_NE(object, nullptr);
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, db.get(), kA, object->getID(), true, -1);
    EXPECT_EQ(found.get(), static_cast<CVorRefCnt*>(object.get()));
  }
  {
    // A target database set around the search changes neither answer.
    TVorSavedValue<CVorDatabase*> target(VorTargetDatabase(), second.get());
    for (VorObjectID id : fUsed) {
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, db.get(), kA, id, true, -1);
      EXPECT_EQ(found.get(), BySelection(kA, true, id).get()) << id;
      const Held* expected = Expected(model, kA, true, id);
      EXPECT_EQ(AsObject(found) != nullptr ? AsObject(found)->getDatabase() : nullptr,
                expected != nullptr ? expected->home : nullptr)
          << id;
    }
  }

  // C's ID index switched off (Owner ID 0, as a damaged file can hold): the
  // selection scans C's extent, and the direct finder leaves C to it.
  Entry(kC)->fIndices[0].fOwnerID = 0;
  ExpectBothAgree(model, kC, "C's ID index switched off");
  Entry(kC)->fIndices[0].fOwnerID = kC;
}

TEST_F(VorFindByIDTest, AReplacedSearchIsAskedForIDsToo) {
  const VorObjectID id = Add(kA)->getID();
  VorDatabaseSeams saved = VorGetDatabaseSeams();
  static long asked = 0;
  asked = 0;
  VorGetDatabaseSeams().findObject = [](CVorDatabase*, CVorSwizzler& result, const CVorSelect*, VorLong) {
    ++asked;
    result = nullptr;
  };
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, db.get(), kA, id, true, -1);
  VorGetDatabaseSeams() = saved;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(found.get(), nullptr);
  CVorPersistBase::FindByID(found, db.get(), kA, id, true, -1);
  EXPECT_EQ(VorSlotID(found), id);
}

namespace {

// Every inner node of the tree under `node`, parents before children.
void ForEachInner(CVorCollection* node, const std::function<void(const CVorInode*)>& visit) {
  if (node == nullptr || node->isLeaf() || node->getClassID() != CVorTnode::kInodeClassID) return;
  visit(static_cast<const CVorInode*>(node));
  for (VorLong i = 0; i < node->getCount(); ++i) {
    TVorSwizzler<CVorCollection> child;
    node->getNextChild(child, i - 1);
    ForEachInner(child, visit);
  }
}

}  // namespace

TEST_F(VorFindByIDTest, StaleOrWrongFirstIDHintsNeverChangeAnAnswer) {
  std::mt19937 random(4041);
  std::map<VorObjectID, TVorSwizzler<VorNestingThing>> own;
  auto add = [&](int count) {
    for (int i = 0; i < count; ++i) {
      TVorSwizzler<VorNestingThing> thing = Add(kA);
      own[thing->getID()] = thing;
      fUsed.insert(thing->getID());
      fHighest = std::max(fHighest, thing->getID());
    }
  };
  auto root = [&]() {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    Entry(kA, &node, &index);
    TVorSwizzler<CVorCollection> tree;
    node->entry(index).getIndexRoot(tree, 0, index, false, nullptr);
    return tree;
  };
  // Every ID ever used and a few never used: found as the model says, the
  // same object as the selection finds.
  auto expectModel = [&](const char* stage) {
    std::vector<VorObjectID> ids(fUsed.begin(), fUsed.end());
    for (VorObjectID id : {-3, fHighest + 1, fHighest + 999}) ids.push_back(id);
    for (VorObjectID id : ids) {
      CVorSwizzler found;
      ASSERT_TRUE(VorFindObjectByID(db, found, kA, id, true)) << stage << ", id " << id;
      auto held = own.find(id);
      ASSERT_EQ(found.get(), held == own.end() ? nullptr : static_cast<CVorRefCnt*>(held->second.get()))
          << stage << ", id " << id;
      ASSERT_EQ(found.get(), BySelection(kA, true, id).get()) << stage << ", id " << id;
    }
  };
  add(3000);
  {
    TVorSwizzler<CVorCollection> tree = root();
    ASSERT_FALSE(tree->isLeaf());
    TVorSwizzler<CVorCollection> child;
    tree->getNextChild(child, -1);
    ASSERT_FALSE(child->isLeaf()) << "inner nodes over inner nodes";
  }
  expectModel("hints learned");
  long learned = 0;
  ForEachInner(root(), [&](const CVorInode* node) {
    for (VorLong i = 0; i < node->getCount(); ++i) learned += node->getFirstIDHint(i) != 0;
  });
  ASSERT_GT(learned, 50) << "the finds learned the children's first IDs";

  // Removals (leaves losing their first entries, merged, borrowed from)
  // and adds (splits) after the hints were learned.
  for (int round = 0; round < 3; ++round) {
    for (auto it = own.begin(); it != own.end();) {
      if (random() % 3 == 0) {
        db->removeObject(it->second, false);
        it = own.erase(it);
      } else {
        ++it;
      }
    }
    add(700);
    expectModel("after removals and splits");
  }

  // Hints set wrong on purpose: each a random ID of the range, or the
  // first ID of a later child. A descent that trusted them would miss.
  long wrong = 0;
  ForEachInner(root(), [&](const CVorInode* node) {
    for (VorLong i = 0; i < node->getCount(); ++i) {
      const VorObjectID later = node->getFirstIDHint(std::min<VorLong>(i + 2, node->getCount() - 1));
      node->setFirstIDHint(i, random() % 2 == 0 && later != 0 ? later : VorObjectID(1 + random() % fHighest));
      ++wrong;
    }
  });
  ASSERT_GT(wrong, 50);
  expectModel("hints set wrong");
  expectModel("hints mended");
}

// A damaged file can leave one extent leaf's last ID above the next leaf's
// first (the file reads it: each leaf's IDs rise). An add then takes the
// search's descent into that leaf, where a descent by first IDs never
// looks: the commit kept the object and every find by ID missed it. The
// direct finder answers as the selection does there too.
TEST_F(VorFindByIDTest, AnObjectAddedToALeafOutOfOrderIsFoundAsTheSelectionFindsIt) {
  VorObjectID highest = 0;
  for (int i = 0; i < 300; ++i) highest = std::max(highest, Add(kA)->getID());
  // Room in the first leaf, so that the adds below stay in it.
  for (VorObjectID id : {2, 3, 4, 5}) db->removeObject(Load(kA, id), false);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  Reopen();
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &node, &index), nullptr);
  TVorSwizzler<CVorCollection> root;
  node->entry(index).getIndexRoot(root, 0, index, false, nullptr);
  ASSERT_FALSE(root->isLeaf());
  ASSERT_GT(root->getCount(), 1);
  TVorSwizzler<CVorCollection> first;
  root->getNextChild(first, -1);
  ASSERT_TRUE(first->isLeaf()) << "an inner node over leaves";
  // The damage: the first leaf's last ID far above every other.
  auto* last = static_cast<EVorEntryDirect*>(first->getEntry(first->getCount() - 1));
  const VorObjectID raised = highest + 100000;
  last->fID = raised;

  std::vector<TVorSwizzler<VorNestingThing>> added;
  for (int i = 0; i < 3; ++i) added.push_back(Add(kA));
  // Whether the leaf holding the raised ID holds `id` too.
  auto besideTheRaisedID = [&](VorObjectID id) {
    for (VorLong c = 0; c < root->getCount(); ++c) {
      TVorSwizzler<CVorCollection> leaf;
      root->getNextChild(leaf, c - 1);
      bool raisedHere = false, idHere = false;
      for (VorLong i = 0; i < leaf->getCount(); ++i) {
        const VorObjectID at = static_cast<const EVorEntryDirect*>(leaf->getEntry(i))->fID;
        raisedHere = raisedHere || at == raised;
        idHere = idHere || at == id;
      }
      if (raisedHere) return idHere;
    }
    return false;
  };
  for (const auto& thing : added) {
    const VorObjectID id = thing->getID();
    ASSERT_GT(id, highest);
    ASSERT_TRUE(besideTheRaisedID(id)) << "the add took the search's descent, id " << id;
    CVorSwizzler found;
    ASSERT_TRUE(VorFindObjectByID(db, found, kA, id, true)) << id;
    EXPECT_EQ(found.get(), static_cast<CVorRefCnt*>(thing.get())) << id;
    EXPECT_EQ(found.get(), BySelection(kA, true, id).get()) << id;
    CVorPersistBase::FindByID(found, db.get(), kA, id, true, -1);
    EXPECT_EQ(found.get(), static_cast<CVorRefCnt*>(thing.get())) << id;
  }
  // IDs nobody holds are still absent, on both paths.
  for (VorObjectID id : {highest + 50, raised + 1, VorObjectID(-3)}) {
    CVorSwizzler found;
    ASSERT_TRUE(VorFindObjectByID(db, found, kA, id, true)) << id;
    EXPECT_EQ(found.get(), nullptr) << id;
    EXPECT_EQ(BySelection(kA, true, id).get(), nullptr) << id;
  }
}
