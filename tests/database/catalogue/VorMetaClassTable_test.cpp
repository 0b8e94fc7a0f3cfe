// Metaclass tables: registration, the search by class ID and by name, the
// merge and full sorts, notifications of failed lookups, copies, and the
// index operations with private copies for a database.
#include "database/catalogue/VorMetaClassTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaSwizzler.h"
#include "runtime/VorEnvironment.h"
#include "tests/database/support/VorNotifyTestSupport.h"
#include "tests/database/support/VorTestMetaTable.h"
#include "trees/VorIterator.h"
#include "tests/support/VorFailure.h"

namespace {

CVorRecordMember* gNone = nullptr;

// A table of the test's own; the environment's notifications are recorded.
class VorMetaClassTableTest : public ::testing::Test {
 public:
  // Counted references may throw from their release, as every one may.
  ~VorMetaClassTableTest() noexcept override {}

 protected:
  void SetUp() override {
    fNotify.emplace(&Notified, this);
  }
  void TearDown() override { fNotify.reset(); }

  CVorMetaClass* make(VorClassID classID, VorClassID parentID = 0, const char* name = "Class") {
    return own.make(classID, parentID, name);
  }
  std::vector<VorClassID> order() const { return own.order(); }

  static bool Notified(VorULong code, const CVorDatabase*, void* data, void* cookie) {
    auto* test = static_cast<VorMetaClassTableTest*>(cookie);
    test->notifications.push_back({code, data});
    return test->answer ? test->answer(code, data) : false;
  }

  struct Notification {
    VorULong code;
    void* data;
  };
  std::vector<Notification> notifications;
  std::function<bool(VorULong, void*)> answer;
  CVorTestMetaTable own;
  TVorSwizzler<CVorMetaClassTable>& table = own.table;

 private:
  std::optional<VorNotifyHook> fNotify;
};



void* AsData(VorClassID classID) { return reinterpret_cast<void*>(std::uintptr_t(classID)); }

TEST_F(VorMetaClassTableTest, RegistrationAppendsAndTheSortOrdersByClassID) {
  make(0x300);
  make(0x100);
  make(0x200, 0, "Two");
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x300, 0x100, 0x200}));
  EXPECT_TRUE(table->isPending());
  EXPECT_EQ(table->getLowestPending(), 0x100u);
  EXPECT_EQ(table->getHighestPending(), 0x300u);
  EXPECT_EQ(table->getPendingCount(), 3);
  // Unsorted, the bisection misses 0x200 (the first entry is above it);
  // the name is found by scanning.
  EXPECT_EQ(table->getByID(0x200), nullptr);
  ASSERT_NE(table->getByName("Two"), nullptr);
  EXPECT_EQ(table->getByName("Two")->classID(), 0x200u);
  table->sortMetaClasses();
  EXPECT_FALSE(table->isPending());
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x200, 0x300}));
  EXPECT_EQ(table->getByID(0x200)->classID(), 0x200u);
  EXPECT_EQ(table->getByID(0x250), nullptr);
  EXPECT_TRUE(notifications.empty());
}

TEST_F(VorMetaClassTableTest, ANearbyRegistrationMergesAndAFarOneSortsAll) {
  for (VorClassID id : {0x300u, 0x100u, 0x200u}) make(id);
  table->sortMetaClasses();
  CVorMetaClass* first = table->entry(0).fMeta.get();
  make(0x150);
  table->sortMetaClasses();
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x150, 0x200, 0x300}));
  EXPECT_EQ(table->entry(0).fMeta.get(), first);
  make(0x80000000u);
  make(0x120);
  EXPECT_EQ(table->getHighestPending() - table->getLowestPending(), 0x80000000u - 0x120u);
  table->sortMetaClasses();
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x120, 0x150, 0x200, 0x300, 0x80000000u}));
}

TEST_F(VorMetaClassTableTest, ARemovalSincePendingRegistrationsMakesTheSortAFullOne) {
  for (VorClassID id : {0x100u, 0x200u, 0x300u}) make(id);
  table->sortMetaClasses();
  TVorSwizzler<CVorMetaClass> late(make(0x150));
  // The late class is the last entry; it leaves again before any sort, and
  // the pending count still says one entry was registered since.
  table->unregisterMeta(late);
  EXPECT_TRUE(table->isPending());
  EXPECT_EQ(table->getPendingCount(), 1);
  table->sortMetaClasses();
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x200, 0x300}));
  for (VorClassID id : {0x100u, 0x200u, 0x300u}) EXPECT_NE(table->getByID(id), nullptr);
}

// Classes registered since the last sort stand unsorted at the end, where
// the search by class ID can miss them: one that leaves again before the
// next sort once stayed in the table (and a test's class, gone with its
// member list, was found there by the next lookup).
TEST_F(VorMetaClassTableTest, AClassLeavingBeforeTheNextSortIsTakenOut) {
  for (VorClassID id : {0x100u, 0x200u, 0x300u, 0x400u, 0x500u}) make(id);
  table->sortMetaClasses();
  const std::vector<VorClassID> late = {0x80000000u, 0x00C100AAu, 0x150u, 0x7E000001u};
  for (VorClassID leaving : late) {
    SCOPED_TRACE(leaving);
    for (VorClassID id : late) make(id);
    TVorSwizzler<CVorMetaClass> gone;
    for (VorLong i = 0; i < table->getCount(); ++i)
      if (table->entry(i).fMeta->classID() == leaving) gone = table->entry(i).fMeta;
    ASSERT_NE(gone, nullptr);
    table->unregisterMeta(gone);
    EXPECT_EQ(gone->getRefCount(), 1);  // the table holds it no more
    table->sortMetaClasses();
    EXPECT_EQ(table->getByID(leaving), nullptr);
    for (VorClassID id : late) {
      if (id == leaving) continue;
      CVorMetaClass* stays = table->getByID(id);
      ASSERT_NE(stays, nullptr);
      table->unregisterMeta(stays);
    }
    EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x200, 0x300, 0x400, 0x500}));
  }
}

TEST_F(VorMetaClassTableTest, UnregisteringTakesTheEntryOutAndTheLaterOnesMoveDown) {
  for (VorClassID id : {0x100u, 0x200u, 0x300u, 0x400u}) make(id);
  table->sortMetaClasses();
  TVorSwizzler<CVorMetaClass> two(table->getByID(0x200));
  EXPECT_EQ(table->getCacheSize(), 1u);
  table->unregisterMeta(two);
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x300, 0x400}));
  EXPECT_EQ(table->getCacheSize(), 0u);
  EXPECT_EQ(two->getRefCount(), 1);  // neither the entry nor the cache holds it
  EXPECT_EQ(table->getByID(0x200), nullptr);
  for (VorClassID id : {0x100u, 0x300u, 0x400u}) EXPECT_EQ(table->getByID(id)->classID(), id);
  table->unregisterMeta(two);  // no longer there: nothing changes
  EXPECT_EQ(table->getCount(), 3);
}

TEST_F(VorMetaClassTableTest, UnregisteringOneOfTwoEntriesOfAClassLeavesTheOther) {
  make(0x100, 0, "First");
  make(0x100, 0, "Second");
  make(0x200);
  table->sortMetaClasses();
  TVorSwizzler<CVorMetaClass> leaving(table->entry(0).fMeta);
  table->unregisterMeta(leaving);
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x200}));
  EXPECT_NE(table->entry(0).fMeta.get(), leaving.get());
  EXPECT_NE(table->getByID(0x100), nullptr);
}

TEST_F(VorMetaClassTableTest, AnIteratorOnTheTableFollowsItsEntry) {
  for (VorClassID id : {0x100u, 0x200u, 0x300u}) make(id);
  table->sortMetaClasses();
  TVorSwizzler<CVorIterator> iterator;
  table->getIterator(iterator, nullptr, true);
  CVorSwizzler object;
  iterator->nextObject(object);
  iterator->nextObject(object);
  ASSERT_EQ(dynamic_cast<CVorMetaClass*>(object.get())->classID(), 0x300u);
  TVorSwizzler<CVorMetaClass> two(table->getByID(0x200));
  table->unregisterMeta(two);
  EXPECT_EQ(iterator->getIndex(), 1);
  iterator->currentObject(object);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(dynamic_cast<CVorMetaClass*>(object.get())->classID(), 0x300u);
  // An entry inserted in front moves it up again.
  EVorMetaEntry entry;
  entry.fMeta = table->entry(0).fMeta->clone();  // a copy is not registered
  entry.fID = entry.fMeta->getID();
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  table->insertEntry(verb, 0, &entry, nullptr);
  EXPECT_EQ(entry.fMeta, nullptr);  // the reference moved into the table
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x100, 0x300}));
  EXPECT_EQ(iterator->getIndex(), 2);
  iterator->currentObject(object);
  EXPECT_EQ(dynamic_cast<CVorMetaClass*>(object.get())->classID(), 0x300u);
}

TEST_F(VorMetaClassTableTest, ClassIDsOrderAsUnsignedNumbers) {
  make(0x80000000u);
  make(0x00001234u);
  make(0xC6000028u);
  make(0x7FFFFFFFu);
  table->sortMetaClasses();
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x1234u, 0x7FFFFFFFu, 0x80000000u, 0xC6000028u}));
  for (VorClassID id : order()) EXPECT_EQ(table->getByID(id)->classID(), id);
}

TEST_F(VorMetaClassTableTest, TheNotifyingLookupSortsPendingRegistrationsFirst) {
  for (VorClassID id : {0x300u, 0x100u, 0x200u}) make(id);
  ASSERT_EQ(table->getByID(0x200), nullptr);
  CVorMetaClass* found = table->findByID(0x200);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->classID(), 0x200u);
  EXPECT_TRUE(notifications.empty());  // no notification for a registered class
  EXPECT_FALSE(table->isPending());
}

TEST_F(VorMetaClassTableTest, AMissIsNotifiedTwiceUnlessTheApplicationAsksForMore) {
  make(0x100);
  EXPECT_EQ(table->findByID(0x999), nullptr);
  ASSERT_EQ(notifications.size(), 2u);
  for (const Notification& n : notifications) {
    EXPECT_EQ(n.code, 0x02000001u);
    EXPECT_EQ(n.data, AsData(0x999));
  }
  notifications.clear();
  // An application that registers the class on the first notification.
  answer = [this](VorULong, void*) {
    if (table->getByName("Late") == nullptr) make(0x999, 0, "Late");
    return true;
  };
  CVorMetaClass* late = table->findByID(0x999);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->classID(), 0x999u);
  EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(VorMetaClassTableTest, RetriesEndAfterABoundedNumberOfNotifications) {
  answer = [](VorULong, void*) { return true; };  // always asks for another try
  EXPECT_EQ(table->findByID(0x999), nullptr);
  EXPECT_EQ(notifications.size(), std::size_t(CVorMetaClassTable::kMaxAttempts));
  notifications.clear();
  EXPECT_EQ(table->findByName("Nobody"), nullptr);
  EXPECT_EQ(notifications.size(), std::size_t(CVorMetaClassTable::kMaxAttempts));
}

TEST_F(VorMetaClassTableTest, NameLookupsNotifyWithTheNameAndSkipNamelessClasses) {
  make(0x100, 0, nullptr);  // no name
  make(0x200, 0, "Named");
  EXPECT_EQ(table->getByName("Named")->classID(), 0x200u);
  const char* name = "Missing";
  EXPECT_EQ(table->findByName(name), nullptr);
  ASSERT_EQ(notifications.size(), 2u);
  EXPECT_EQ(notifications[0].code, 0x02000003u);
  EXPECT_EQ(notifications[0].data, name);
}

TEST_F(VorMetaClassTableTest, FoundMetaclassesAreCached) {
  CVorMetaClass* meta = make(0x100);
  table->sortMetaClasses();
  EXPECT_EQ(meta->getRefCount(), 1);
  EXPECT_EQ(table->getByID(0x100), meta);
  EXPECT_EQ(table->getCacheSize(), 1u);
  EXPECT_EQ(meta->getRefCount(), 2);
  VorLong position = -1;
  EXPECT_TRUE(table->locateMetaEntry(0x100, position));
  EXPECT_EQ(position, 0);
  EXPECT_FALSE(table->locateMetaEntry(0x101, position));
}

TEST_F(VorMetaClassTableTest, TheSameClassTwiceGetsTwoEntries) {
  CVorMetaClass* first = make(0x100, 0, "First");
  CVorMetaClass* second = make(0x100, 0, "Second");
  table->sortMetaClasses();
  EXPECT_EQ(order(), (std::vector<VorClassID>{0x100, 0x100}));
  EXPECT_EQ(table->getByName("First"), first);
  EXPECT_EQ(table->getByName("Second"), second);
}

TEST_F(VorMetaClassTableTest, TheArrayGrowsAndShrinksByWholeDeltas) {
  EXPECT_EQ(table->getSlots(), 0);
  std::vector<CVorMetaClass*> metas;
  metas.push_back(make(1));
  EXPECT_EQ(table->getSlots(), 128);
  for (VorClassID id = 2; id <= 129; ++id) metas.push_back(make(id));
  EXPECT_EQ(table->getSlots(), 256);
  table->sortMetaClasses();
  // Highest first: each one is the last entry.
  for (auto it = metas.rbegin(); it != metas.rend(); ++it) {
    TVorSwizzler<CVorMetaClass> keep(*it);
    table->unregisterMeta(*it);
  }
  EXPECT_EQ(table->getCount(), 0);
  EXPECT_EQ(table->getSlots(), 128);  // 0 + 2 * 128 <= 256 once, then no further
}

TEST_F(VorMetaClassTableTest, EntriesAnswerTheirMetaclassAndClassID) {
  CVorMetaClass* meta = make(0x1234);
  CVorMetaClassBase* asPointer = nullptr;
  EXPECT_TRUE(table->getEntryValue(0, kVorMetaEntryTag, kVorPointerType, &asPointer));
  EXPECT_EQ(asPointer, meta);
  VorLong id = 0;
  EXPECT_TRUE(table->getEntryValue(0, 0x5AC10000u, 0x5A, &id));
  EXPECT_EQ(id, 0x1234);
  EXPECT_FALSE(table->getEntryValue(0, kVorMetaEntryTag, 0x5A, &id));
  VorLong attribute = 0;  // other tags: the metaclass's attributes
  EXPECT_TRUE(table->getEntryValue(0, kVorMetaClassIDTag, 0x5A, &attribute));
  EXPECT_EQ(attribute, 0x1234);
  EXPECT_FALSE(table->getEntryValue(1, kVorMetaEntryTag, kVorPointerType, &asPointer));
  TVorSwizzler<CVorPersistBase> object;
  table->getObject(object, 0);
  EXPECT_EQ(static_cast<CVorSwizzler&>(object).get(), static_cast<CVorRefCnt*>(meta));
  EXPECT_EQ(meta->getRefCount(), 2);
  static_cast<CVorSwizzler&>(object) = static_cast<CVorRefCnt*>(nullptr);
}

TEST_F(VorMetaClassTableTest, ATableIsOneLeafThatIsNeverStored) {
  make(0x100);
  make(0x200);
  EXPECT_EQ(table->getMaxCount(), 32767);
  CVorSwizzler holder(table.get());
  VorLong goal = 1000;
  EXPECT_FALSE(table->purge(holder, &goal));
  EXPECT_EQ(table->getCount(), 2);
  EXPECT_FALSE(table->commit(nullptr, true, false, false));
  EXPECT_FALSE(table->revert(nullptr));
  TVorSwizzler<CVorCollection> leaf;
  table->getFirstLeaf(leaf);
  EXPECT_EQ(leaf.get(), table.get());
  table->getNext(leaf);
  EXPECT_EQ(leaf, nullptr);
  EXPECT_EQ(table->getEntryPosition(0, true), 0);
  EXPECT_EQ(table->getEntryPosition(0, false), 1);
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  CVorPersist thing;
  VorExpectFails([&] { table->insertObject(verb, 0, &thing); }, "A metaclass table holds only metaclasses!");
  EXPECT_EQ(table->getCount(), 2);
}

TEST_F(VorMetaClassTableTest, ACopySharesTheMetaclassesInOrderWithThePendingState) {
  for (VorClassID id : {0x300u, 0x100u, 0x200u}) make(id);
  TVorSwizzler<CVorMetaClassTable> copy(new CVorMetaClassTable(*table.get()));
  ASSERT_EQ(copy->getCount(), 3);
  for (VorLong i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->entry(i).fMeta.get(), table->entry(i).fMeta.get());
    EXPECT_EQ(copy->entry(i).fMeta->getRefCount(), 2);
  }
  EXPECT_TRUE(copy->isPending());
  EXPECT_EQ(copy->getPendingCount(), 3);
  EXPECT_EQ(copy->getSlots(), 128);
  EXPECT_EQ(copy->getFirstIterator(), nullptr);
  copy->sortMetaClasses();  // the copy sorts apart from the source
  EXPECT_EQ(table->entry(0).fMeta->classID(), 0x300u);
  EXPECT_EQ(copy->entry(0).fMeta->classID(), 0x100u);
  copy = nullptr;
  EXPECT_EQ(table->entry(0).fMeta->getRefCount(), 1);
}

TEST_F(VorMetaClassTableTest, IsAFollowsOnlyTheSuperclassesTheTableKnows) {
  CVorMetaClass* base = make(0x100, kVorPersistID);
  CVorMetaClass* derived = make(0x200, 0x100);
  CVorMetaClass* loose = make(0x300, 0x777);  // 0x777 is not in this table
  CVorMetaClass* a = make(0x400, 0x500);
  make(0x500, 0x400);  // a loop
  table->sortMetaClasses();
  EXPECT_TRUE(table->isA(derived, 0x100));
  EXPECT_TRUE(table->isA(derived, 0x200));
  EXPECT_FALSE(table->isA(base, 0x200));
  EXPECT_FALSE(table->isA(derived, kVorPersistID));  // the persistent base is not in this table
  EXPECT_FALSE(table->isA(loose, 0x777));
  EXPECT_TRUE(table->isA(a, 0x500));
  EXPECT_FALSE(table->isA(a, 0x999));
}

// --- index operations ----------------------------------------------------------------------------

CVorIndex* MemberIndex(VorTag tag) {
  CVorOrder order;
  order.addTag(tag);
  return new CVorIndex(0x815A00A0u, 0, order);
}

TEST_F(VorMetaClassTableTest, ADeepIndexReachesEverySubclass) {
  CVorMetaClass* base = make(0x100, kVorPersistID);
  CVorMetaClass* one = make(0x200, 0x100);
  CVorMetaClass* two = make(0x300, 0x200);
  CVorMetaClass* other = make(0x400, kVorPersistID);
  table->sortMetaClasses();
  table->addIndex(0x100, MemberIndex(0x5AC00001u), true);
  // The table was the only holder of each: no private copies.
  EXPECT_EQ(table->getByID(0x100), base);
  ASSERT_EQ(base->getIndexCount(), 2);
  const CVorIndex* index = base->getIndexList()->fNext;
  EXPECT_EQ(index->fClassID, 0x100u);
  EXPECT_EQ(index->fClassCount, 3);
  for (CVorMetaClass* sub : {one, two}) {
    ASSERT_EQ(table->getByID(sub->classID()), sub);
    const CVorIndex* theirs = sub->getIndex(index);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, index);
    EXPECT_EQ(theirs->fClassID, 0x100u);
    EXPECT_EQ(theirs->fClassCount, 1);
  }
  EXPECT_EQ(other->getIndexCount(), 1);
  // Removing it deeply takes it from all three.
  table->removeIndex(0x100, index, true);
  EXPECT_EQ(base->getIndexCount(), 1);
  EXPECT_EQ(one->getIndexCount(), 1);
  EXPECT_EQ(two->getIndexCount(), 1);
  // Classes the table does not know change nothing.
  table->addIndex(0x999, MemberIndex(0x5AC00001u), true);
  table->removeIndexByID(0x999, 0x5AC00001u, true, 0);
}

TEST_F(VorMetaClassTableTest, ASharedIndexOnlyLosesItsClassWhenOthersStillUseIt) {
  CVorMetaClass* base = make(0x100, kVorPersistID);
  table->sortMetaClasses();
  table->addIndex(0x100, MemberIndex(0x5AC00001u), false);
  CVorIndex* index = base->getIndexList()->fNext;
  index->fClassCount = 2;  // shared with a class that has a copy elsewhere
  table->removeIndex(0x100, index, false);
  ASSERT_EQ(base->getIndexCount(), 2);
  EXPECT_EQ(index->fClassID, 0u);
  table->removeIndexByID(0x100, 0x5AC00001u, false, 0x815A00A0u);  // by tag: count 2 still
  EXPECT_EQ(base->getIndexCount(), 2);
}

// A database's copy of the global table: changes of a shared metaclass go to
// a private copy, which gives way to the global one again once the
// descriptions match.
class VorMetaClassTableSharing : public ::testing::Test {
 public:
  ~VorMetaClassTableSharing() noexcept override {}

 protected:
  static constexpr VorClassID kClass = 0xC7000011u;  // sorts after every library class
  void SetUp() override {
    holder.setObject2(new CVorMetaClass(kClass, 0, "SharedThing", gNone, nullptr, nullptr, nullptr, false));
    global = CVorMetaClassBase::GetGlobalMetaClassTable();
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(CVorMetaClassBase::FindByID(kClass), holder.get());
    copy = new CVorMetaClassTable(*global);
  }
  CVorMetaClass* inCopy() { return copy->findByID(kClass); }

  CVorMetaSwizzler holder;  // leaves the global table at the end
  CVorMetaClassTable* global = nullptr;
  TVorSwizzler<CVorMetaClassTable> copy;
};

TEST_F(VorMetaClassTableSharing, AnIndexChangeMakesAPrivateCopyAndTheMatchSharesAgain) {
  EXPECT_EQ(inCopy(), holder.get());
  copy->addIndex(kClass, MemberIndex(0x5AC00001u), false);
  CVorMetaClass* own = inCopy();
  ASSERT_NE(own, holder.get());
  EXPECT_EQ(own->getIndexCount(), 1);
  EXPECT_EQ(holder->getIndexCount(), 0);  // the global one is untouched
  EXPECT_EQ(own->getRefCount(), 2);       // entry and cache
  CVorIndex pattern;
  pattern.fOrder.addTag(0x5AC00001u);
  copy->removeIndex(kClass, &pattern, false);
  EXPECT_EQ(inCopy(), holder.get());
}

TEST_F(VorMetaClassTableSharing, EqualCountsAloneDoNotShareAgain) {
  CVorMetaClassBase::AddIndex(kClass, 0x5AC00001u, kClass, false, 0);  // the global one: A
  ASSERT_EQ(holder->getIndexCount(), 1);
  copy = new CVorMetaClassTable(*global);
  copy->addIndex(kClass, MemberIndex(0x5AC00002u), false);  // private: A and B
  CVorMetaClass* own = inCopy();
  ASSERT_NE(own, holder.get());
  ASSERT_EQ(own->getIndexCount(), 2);
  CVorIndex a;
  a.fOrder.addTag(0x5AC00001u);
  copy->removeIndex(kClass, &a, false);  // private: B only; the global one: A only
  CVorMetaClass* after = inCopy();
  EXPECT_NE(after, holder.get());
  ASSERT_EQ(after->getIndexCount(), 1);
  EXPECT_EQ(after->getIndexList()->firstTag(), 0x5AC00002u);
  CVorIndex b;
  b.fOrder.addTag(0x5AC00002u);
  copy->removeIndex(kClass, &b, false);
  EXPECT_EQ(inCopy()->getIndexCount(), 0);
}

// --- a randomized model of registration and sorting ----------------------------------------------

TEST_F(VorMetaClassTableTest, SortedTablesAgreeWithAnOrderedModel) {
  std::mt19937 random(20261226);
  std::multiset<VorClassID> model;
  const VorClassID bases[] = {0x100u, 0x81000000u, 0x82000000u, 0xC6000000u, 0x7F000000u};
  for (int step = 0; step < 600; ++step) {
    int action = int(random() % 10);
    if (action < 6) {
      VorClassID base = bases[random() % 5];
      VorClassID id = base + VorClassID(random() % (action < 3 ? 64 : 0x8000000));
      make(id);
      model.insert(id);
    } else if (action < 8) {
      table->sortMetaClasses();
      std::vector<VorClassID> expected(model.begin(), model.end());
      ASSERT_EQ(order(), expected) << "step " << step;
    } else if (!model.empty()) {
      // A lookup of a registered class always succeeds (it sorts first).
      auto it = model.begin();
      std::advance(it, random() % model.size());
      CVorMetaClass* found = table->findByID(*it);
      ASSERT_NE(found, nullptr) << "step " << step;
      EXPECT_EQ(found->classID(), *it);
    } else if (!model.empty() && !table->isPending()) {
      // Any entry leaves a sorted table (one of several of its class ID).
      VorLong position = VorLong(random() % model.size());
      TVorSwizzler<CVorMetaClass> leaving(table->entry(position).fMeta);
      bool alone = model.count(leaving->classID()) == 1;
      table->unregisterMeta(leaving);
      model.erase(model.find(leaving->classID()));
      // Neither an entry nor the cache keeps a class that left for good.
      if (alone) {
        EXPECT_EQ(leaving->getRefCount(), 1) << "step " << step;
      }
    }
    ASSERT_EQ(table->getCount(), VorLong(model.size()));
    ASSERT_LE(table->getCount(), table->getSlots());
  }
  EXPECT_TRUE(notifications.empty());
}

}  // namespace
