// Tests of the laundry: the state table cell by cell, the order of its
// objects across leaf splits, the remove action (its answers against a
// model, and its cost), and what a destroyed laundry leaves behind.
#include "database/transactions/VorLaundry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/transactions/VorTransaction.h"
#include "database/support/VorCommitTestSupport.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "query/VorObjectKey.h"
#include "trees/VorIterator.h"

namespace {

// The decoded table, typed apart from the code's bytes: for each row
// (dirty state << 2 | laundry bits) and kind, the laundry action ("+"
// insert, "-" remove, "" none) and the new dirty state.
const char* const kDecoded[16][8] = {
    {"0", "+1", "+2", "+3", "0", "+1", "+2", "+3"},
    {"0", "1", "2", "3", "-0", "1", "1", "-0"},
    {"0", "0", "2", "3", "-0", "2", "2", "3"},
    {"0", "0", "2", "3", "-0", "2", "3", "3"},
    {"-0", "1", "1", "-0", "0", "1", "2", "3"},
    {"0", "1", "1", "0", "0", "1", "1", "0"},
    {"0", "1", "1", "0", "0", "2", "2", "3"},
    {"0", "1", "1", "0", "0", "2", "3", "3"},
    {"-0", "2", "2", "3", "0", "1", "2", "3"},
    {"0", "2", "2", "3", "0", "2", "1", "0"},
    {"0", "2", "2", "3", "0", "2", "2", "3"},
    {"0", "2", "2", "3", "0", "2", "3", "3"},
    {"-0", "2", "3", "3", "0", "1", "2", "3"},
    {"0", "2", "3", "3", "0", "1", "1", "0"},
    {"0", "2", "3", "3", "0", "2", "2", "3"},
    {"0", "2", "3", "3", "0", "2", "3", "3"},
};

class VorLaundryTest : public ::testing::Test {
 public:
  ~VorLaundryTest() noexcept override {}

 protected:
  void SetUp() override {
    db = new CVorDatabase();
    transaction = new CVorTransaction(db.get(), nullptr, nullptr, 0);
  }
  void TearDown() override {
    transaction = nullptr;
    db = nullptr;
  }
  EVorHead* head() { return &transaction->laundryHead(); }
  // The objects in entry order, and how many entries hold `object`.
  std::vector<CVorPersistBase*> objects() { return VorLaundryObjects(transaction.get()); }
  int entriesOf(const CVorPersistBase* object) {
    int n = 0;
    for (CVorPersistBase* each : objects()) n += each == object;
    return n;
  }
  void change(CVorPersistBase* object, unsigned char kind) {
    CVorLaundry::AddObject(db.get(), head(), transaction.get(), object, kind);
  }

  TVorSwizzler<CVorDatabase> db;
  TVorSwizzler<CVorTransaction> transaction;
};

TEST_F(VorLaundryTest, TheClassIsRegisteredWithAListOfCountedPointers) {
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(CVorLaundry::kClassID);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->getName(), "CVorLaundry");
  ASSERT_EQ(meta->getMemberList(), CVorLaundry::FMembers);
  auto* list = dynamic_cast<CVorListMember*>(CVorLaundry::FMembers->getEmbeddedMemberByTag(kVorEntryListTag));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getEntryLength(), VorLong(sizeof(EVorLaundryEntry)));
  EXPECT_EQ(sizeof(EVorLaundryEntry), sizeof(void*));
  EXPECT_EQ(list->getMaxCount(), 32);
  EXPECT_EQ(list->getCountMember(), CVorLaundry::FMembers->getEmbeddedMemberByTag(CVorNode::kEntryCountTag));
  CVorLaundry node;
  EXPECT_EQ(node.getID(), VorLong(CVorLaundry::kClassID));
  EXPECT_EQ(node.getMaxCount(), 32);
}

TEST_F(VorLaundryTest, EveryCellOfTheStateTableActsAsDecoded) {
  for (unsigned row = 0; row < 16; ++row) {
    for (unsigned kind = 0; kind < 8; ++kind) {
      const std::string cell = kDecoded[row][kind];
      const int action = cell[0] == '+' ? 1 : cell[0] == '-' ? -1 : 0;
      const VorUShort state = VorUShort(cell.back() - '0');
      TVorSwizzler<VorCommitThing> thing(new VorCommitThing);
      thing->setMark(0x1000);
      // The object starts in the laundry, so that an insert, a remove and
      // no action each leave a different number of entries.
      CVorLaundry::Append(db.get(), head(), transaction.get(), thing.get());
      const VorUShort other = VorUShort(0xC020 | 0x0200);
      thing->setFlags(VorUShort(other | ((row >> 2) << 0) | ((row & 3) << 2)));
      const VorLong count = db->getDirtyCount();
      change(thing.get(), static_cast<unsigned char>(kind));
      const std::string where = "row " + std::to_string(row) + " kind " + std::to_string(kind);
      EXPECT_EQ(thing->getDirtyState(), state) << where;
      EXPECT_EQ(thing->getFlags() & ~3, other | ((row & 3) << 2)) << where << ": other bits changed";
      EXPECT_EQ(entriesOf(thing.get()), 1 + action) << where;
      EXPECT_EQ(db->getDirtyCount(), count + action) << where;
      // Empty the laundry for the next cell.
      transaction->laundryHead().setRoot(nullptr, CVorLaundry::kClassID, nullptr, -1);
    }
  }
}

TEST_F(VorLaundryTest, ANeverStoredObjectIsTakenOnlyForKindsOneAndFive) {
  for (unsigned kind = 0; kind < 8; ++kind) {
    TVorSwizzler<VorCommitThing> thing(new VorCommitThing);
    ASSERT_EQ(thing->getMark(), 0u);
    const VorUShort before = thing->getFlags();
    change(thing.get(), static_cast<unsigned char>(kind));
    const bool taken = kind == 1 || kind == 5;
    EXPECT_EQ(thing->getDirtyState(), taken ? 1 : 0) << kind;
    EXPECT_EQ(thing->getFlags() & ~3, before & ~3) << kind;
    EXPECT_EQ(entriesOf(thing.get()), taken ? 1 : 0) << kind;
    transaction->laundryHead().setRoot(nullptr, CVorLaundry::kClassID, nullptr, -1);
  }
}

TEST_F(VorLaundryTest, AKindWithoutAColumnChangesNothing) {
  TVorSwizzler<VorCommitThing> thing(new VorCommitThing);
  thing->setMark(0x1000);
  const VorUShort before = thing->getFlags();
  change(thing.get(), 8);
  change(thing.get(), 0xFF);
  EXPECT_EQ(thing->getFlags(), before);
  EXPECT_EQ(entriesOf(thing.get()), 0);
  EXPECT_EQ(db->getDirtyCount(), 0);
}

TEST_F(VorLaundryTest, ObjectsStayInTheOrderTheyEnteredAcrossLeafSplits) {
  std::vector<TVorSwizzler<VorCommitThing>> things;
  std::vector<CVorPersistBase*> expected;
  for (int i = 0; i < 100; ++i) {
    things.emplace_back(new VorCommitThing(i));
    things.back()->setMark(VorMark(0x1000 + 8 * i));
    change(things.back().get(), kVorChanged);
    expected.push_back(things.back().get());
  }
  EXPECT_EQ(objects(), expected);
  EXPECT_EQ(db->getDirtyCount(), 100);
  TVorSwizzler<CVorCollection> root = transaction->laundryHead().getLoadedRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->isLeaf()) << "100 objects need more than one leaf";
  // Removing from the middle and the ends keeps the others in order.
  for (int i : {0, 31, 32, 50, 99}) {
    change(things[i].get(), kVorReverted);
    expected.erase(std::find(expected.begin(), expected.end(), things[i].get()));
    EXPECT_EQ(things[i]->getDirtyState(), 0);
  }
  EXPECT_EQ(objects(), expected);
  EXPECT_EQ(db->getDirtyCount(), 95);
}

TEST_F(VorLaundryTest, TheRemoveActionLowersTheCountWithoutAnEntryToRemove) {
  TVorSwizzler<VorCommitThing> absent(new VorCommitThing);
  absent->setMark(0x1000);
  absent->setFlags(VorUShort(absent->getFlags() | kVorChanged));
  change(absent.get(), kVorReverted);  // an empty laundry
  EXPECT_EQ(db->getDirtyCount(), -1);
  TVorSwizzler<VorCommitThing> present(new VorCommitThing);
  present->setMark(0x2000);
  change(present.get(), kVorChanged);
  absent->setFlags(VorUShort(absent->getFlags() | kVorChanged));
  change(absent.get(), kVorReverted);  // a laundry without it
  EXPECT_EQ(db->getDirtyCount(), -1);
  EXPECT_EQ(objects(), std::vector<CVorPersistBase*>{present.get()});
}

// Random appends and removals over a laundry of a few thousand objects
// (several levels of inner nodes): after every step the laundry holds what
// a plain list holds, in order, and Holds answers for a present and a
// removed object. Removing an object costs a few entry steps, not a walk
// through the entries before or after it: over all the removals at most
// one walk through the whole laundry (3000 entries) besides.
TEST_F(VorLaundryTest, RemovalsInAnyOrderMatchAListAndWalkNoOtherEntries) {
  std::mt19937 random(4040);
  std::vector<TVorSwizzler<VorCommitThing>> things;
  std::vector<CVorPersistBase*> model;
  uint64_t removalSteps = 0;
  long removals = 0;
  for (int step = 0; step < 9000; ++step) {
    const bool append = model.size() < 200 || (model.size() < 3000 && random() % 3 != 0);
    if (append) {
      things.emplace_back(new VorCommitThing(step));
      things.back()->setMark(VorMark(0x1000 + 8 * step));
      change(things.back().get(), kVorChanged);
      model.push_back(things.back().get());
    } else {
      const std::size_t at = random() % model.size();
      CVorPersistBase* gone = model[at];
      const uint64_t before = CVorIteratorBase::FStepCount;
      change(gone, kVorReverted);
      removalSteps += CVorIteratorBase::FStepCount - before;
      ++removals;
      model.erase(model.begin() + long(at));
      ASSERT_EQ(gone->getDirtyState(), 0) << "step " << step;
      ASSERT_FALSE(CVorLaundry::Holds(head(), transaction.get(), gone)) << "step " << step;
    }
    ASSERT_EQ(db->getDirtyCount(), long(model.size())) << "step " << step;
    if (step % 97 == 0 || step > 8900) {
      ASSERT_EQ(objects(), model) << "step " << step;
      ASSERT_TRUE(CVorLaundry::Holds(head(), transaction.get(), model[random() % model.size()]));
    }
  }
  ASSERT_GT(removals, 2000);
  EXPECT_LE(removalSteps, uint64_t(4 * removals + 3000)) << "removals walked the laundry";
  // An entry taken out past the laundry's own calls (by an iterator of
  // its tree), its object then appended again: found at its new place,
  // still without a walk.
  CVorPersistBase* moved = model[model.size() / 4];
  {
    TVorSwizzler<CVorKey> key(new CVorObjectKey(moved));
    TVorSwizzler<CVorIterator> finder(new CVorIterator(head(), VorLong(CVorLaundry::kClassID), transaction.get(),
                                                       nullptr, CVorLaundry::kHeadTag, key.get(), true, 0, true));
    ASSERT_TRUE(finder->more());
    finder->removeCurrent();
  }
  model.erase(std::find(model.begin(), model.end(), moved));
  CVorLaundry::Append(db.get(), head(), transaction.get(), moved);
  model.push_back(moved);
  ASSERT_EQ(objects(), model);
  const uint64_t before = CVorIteratorBase::FStepCount;
  moved->setFlags(VorUShort(moved->getFlags() | kVorChanged));
  change(moved, kVorReverted);
  EXPECT_LE(CVorIteratorBase::FStepCount - before, 4u);
  model.pop_back();
  ASSERT_EQ(objects(), model);
  // A second entry of an object in the middle: the first goes first, then
  // the second, the others staying in order.
  CVorPersistBase* twice = model[model.size() / 2];
  CVorLaundry::Append(db.get(), head(), transaction.get(), twice);
  model.push_back(twice);
  for (int round = 0; round < 2; ++round) {
    twice->setFlags(VorUShort(twice->getFlags() | kVorChanged));
    change(twice, kVorReverted);
    model.erase(std::find(model.begin(), model.end(), twice));
    ASSERT_EQ(objects(), model) << "round " << round;
    EXPECT_EQ(CVorLaundry::Holds(head(), transaction.get(), twice), round == 0);
  }
  CVorPersistBase* other = model[model.size() / 3];
  change(other, kVorReverted);
  model.erase(std::find(model.begin(), model.end(), other));
  EXPECT_EQ(objects(), model);
}

// An object appended twice (Append takes it whatever its state) has two
// entries: a removal takes the first, Holds still finds the second, and
// the other objects keep their order throughout. Such a laundry is
// searched entry by entry, and a removal walks no further than the entry
// it removes.
TEST_F(VorLaundryTest, AnObjectInTwiceLosesItsFirstEntryFirst) {
  std::vector<TVorSwizzler<VorCommitThing>> things;
  for (int i = 0; i < 80; ++i) {
    things.emplace_back(new VorCommitThing(i));
    things.back()->setMark(VorMark(0x1000 + 8 * i));
    change(things.back().get(), kVorChanged);
  }
  CVorPersistBase* twice = things[10].get();
  CVorLaundry::Append(db.get(), head(), transaction.get(), twice);
  std::vector<CVorPersistBase*> expected = objects();
  ASSERT_EQ(entriesOf(twice), 2);
  for (int i : {70, 3, 40}) {
    const uint64_t before = CVorIteratorBase::FStepCount;
    change(things[i].get(), kVorReverted);
    EXPECT_LE(CVorIteratorBase::FStepCount - before, uint64_t(i + 4)) << "object " << i;
    expected.erase(std::find(expected.begin(), expected.end(), things[i].get()));
  }
  EXPECT_EQ(objects(), expected);
  twice->setFlags(VorUShort(twice->getFlags() | kVorChanged));
  change(twice, kVorReverted);
  expected.erase(std::find(expected.begin(), expected.end(), twice));
  EXPECT_EQ(objects(), expected);
  EXPECT_EQ(expected.back(), twice) << "the later entry stays";
  EXPECT_TRUE(CVorLaundry::Holds(head(), transaction.get(), twice));
  twice->setFlags(VorUShort(twice->getFlags() | kVorChanged));
  change(twice, kVorReverted);
  expected.pop_back();
  EXPECT_EQ(objects(), expected);
  EXPECT_FALSE(CVorLaundry::Holds(head(), transaction.get(), twice));
}

TEST_F(VorLaundryTest, ADestroyedLaundryCleansWhatItStillHolds) {
  TVorSwizzler<VorCommitThing> a(new VorCommitThing), b(new VorCommitThing);
  a->setMark(0x1000);
  b->setMark(0x2000);
  change(a.get(), kVorChanged);
  change(b.get(), kVorRemoved);
  b->setFlags(VorUShort(b->getFlags() | 0x0008));  // laundry bits as well
  EXPECT_EQ(a->getRefCount(), 2);
  transaction = nullptr;
  EXPECT_EQ(a->getFlags() & 0xF, 0);
  EXPECT_EQ(b->getFlags() & 0xF, 0);
  EXPECT_EQ(a->getRefCount(), 1) << "the laundry's reference is given back";
  EXPECT_EQ(db->getDirtyCount(), 2) << "destroying a laundry does not count";
}

}  // namespace
