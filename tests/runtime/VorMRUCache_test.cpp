// MRU caches and the metaclass object cache.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/VorMRUCache.h"
#include "runtime/VorMetaCacheJXT.h"
#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"

namespace {

// A counted object that writes its ID into a log when destroyed.
class Item : public CVorRefCntID {
 public:
  // The log is borrowed, not owned, and is written to in the destructor, so it must outlive the
  // item.
  Item(VorLong id, std::vector<VorLong>* log) : fLog(log) { setID(id); }
  ~Item() override { fLog->push_back(getID()); }
  std::vector<VorLong>* fLog;
};

// IDs of the entries in use, from the head.
std::vector<VorLong> InUse(const CVorMRUCacheBase& cache) {
  std::vector<VorLong> ids;
  CVorCacheEntry* entry = cache.getHead();
  // The entries form a ring with no null at the end, so the count bounds the walk; empty entries
  // follow those in use.
  for (VorLong i = 0; i < cache.getCount(); ++i, entry = entry->fNext) {
    CVorRefCntID* object = static_cast<CVorMRUEntry*>(entry)->fObject.get();
    // An entry counted as in use but holding nothing shows up as -1 in the list instead of
    // crashing the test.
    ids.push_back(object == nullptr ? -1 : object->getID());
  }
  return ids;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty cache and an
// empty log.
class MRUCacheTest : public ::testing::Test {
 protected:
  // Uses new items 1..n in turn; the cache holds the only references.
  void UseItems(int n) {
    for (int id = 1; id <= n; ++id) fCache.useObject(new Item(id, &fDestroyed));
  }
  std::vector<VorLong> fDestroyed;  // outlives the cache, which logs into it
  std::unique_ptr<CVorMetaCache> fCacheHolder = std::make_unique<CVorMetaCache>();
  // Must stay declared after the holder: members are initialised in declaration order, and this
  // binds to the object the holder owns.
  CVorMetaCache& fCache = *fCacheHolder;
};

}  // namespace

TEST_F(MRUCacheTest, StartsEmptyWithFiveLinkedEntries) {
  EXPECT_EQ(fCache.getCapacity(), 5);
  EXPECT_EQ(fCache.getCount(), 0);
  CVorCacheEntry* entry = fCache.getHead();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entry->fNext->fPrev, entry);
    EXPECT_EQ(static_cast<CVorMRUEntry*>(entry)->fObject.get(), nullptr);
    entry = entry->fNext;
  }
  // Five steps along fNext lead back to the start, so the ring is closed.
  EXPECT_EQ(entry, fCache.getHead());
}

TEST_F(MRUCacheTest, SixthUseReleasesTheLeastRecentlyUsed) {
  UseItems(6);
  // Five uses fill the ring as 5 4 3 2 1; the sixth takes over the entry of 1 and moves it to the
  // front.
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{6, 5, 4, 3, 2}));
  EXPECT_EQ(fDestroyed, std::vector<VorLong>{1});
  EXPECT_EQ(fCache.getCount(), 5);
}

TEST_F(MRUCacheTest, UsingACachedObjectPromotesIt) {
  UseItems(4);
  // Looking up the entry leaves the order at 4 3 2 1, so the promotion checked below can only come
  // from useObject.
  CVorRefCntID* two = fCache.findEntryByID(2)->fObject.get();
  fCache.useObject(two);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{2, 4, 3, 1}));
  EXPECT_EQ(two->getRefCount(), 1);  // held once, not twice
  EXPECT_EQ(fCache.findEntryByObject(two), fCache.getHead());
}

TEST_F(MRUCacheTest, FindByIDPromotesFindEntryDoesNot) {
  UseItems(6);
  CVorMRUEntry* entry = fCache.findEntryByID(2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{6, 5, 4, 3, 2}));
  CVorRefCntID* two = fCache.findObjectByID(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->getID(), 2);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{2, 6, 5, 4, 3}));
  // Object 1 was pushed out by the sixth use, while 99 was never cached; both lookups answer null.
  EXPECT_EQ(fCache.findObjectByID(1), nullptr);
  EXPECT_EQ(fCache.findEntryByID(99), nullptr);
}

TEST_F(MRUCacheTest, ForgetTheHeadOfAFullCache) {
  UseItems(5);
  CVorCacheEntry* head = fCache.getHead();
  // The lookup promotes, but 5 is already the head, so the order stays the same. Forgetting drops
  // the only reference, so the object is gone after this line.
  fCache.forgetObject(fCache.findObjectByID(5));
  EXPECT_EQ(fDestroyed, std::vector<VorLong>{5});
  EXPECT_EQ(fCache.getCount(), 4);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{4, 3, 2, 1}));
  EXPECT_EQ(fCache.getHead()->fPrev, head);  // the emptied entry is last
  EXPECT_EQ(static_cast<CVorMRUEntry*>(head)->fObject.get(), nullptr);
  // The next new object takes the emptied entry; nothing else is released.
  fCache.useObject(new Item(7, &fDestroyed));
  EXPECT_EQ(fCache.getHead(), head);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{7, 4, 3, 2, 1}));
  EXPECT_EQ(fDestroyed.size(), 1u);
}

TEST_F(MRUCacheTest, ForgetInTheMiddleAndAtTheTail) {
  UseItems(4);  // 4 3 2 1, one empty entry after them
  // Goes through findEntryByID because findObjectByID would first move 3 to the head, and the test
  // would no longer remove from the middle.
  fCache.forgetObject(fCache.findEntryByID(3)->fObject.get());
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{4, 2, 1}));
  fCache.forgetObject(fCache.findEntryByID(1)->fObject.get());
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{4, 2}));
  EXPECT_EQ(fDestroyed, (std::vector<VorLong>{3, 1}));
  // Every entry after those in use is empty and the ring is whole.
  CVorCacheEntry* entry = fCache.getHead()->fNext->fNext;
  // Two of the five entries are in use, so three steps from the third entry cover the empty ones
  // and end at the head.
  for (int i = 0; i < 3; ++i, entry = entry->fNext) {
    EXPECT_EQ(static_cast<CVorMRUEntry*>(entry)->fObject.get(), nullptr);
    EXPECT_EQ(entry->fNext->fPrev, entry);
  }
  EXPECT_EQ(entry, fCache.getHead());
  // An object that is not cached is ignored.
  Item stranger(9, &fDestroyed);
  // The item lives on the stack; a count of one stands for that hold, so a reference taken and
  // dropped by the cache could not bring the count to zero and delete it.
  stranger.setRefCount(1);
  fCache.forgetObject(&stranger);
  EXPECT_EQ(fCache.getCount(), 2);
  stranger.setRefCount(0);
}

TEST_F(MRUCacheTest, ForgetTheTailOfAFullCache) {
  UseItems(5);  // 5 4 3 2 1: object 1 is in the ring's last entry
  // In a ring the entry before the head is the last one.
  CVorCacheEntry* tail = fCache.getHead()->fPrev;
  fCache.forgetObject(fCache.findEntryByID(1)->fObject.get());
  EXPECT_EQ(fDestroyed, std::vector<VorLong>{1});
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{5, 4, 3, 2}));
  EXPECT_EQ(fCache.getHead()->fPrev, tail);  // stays last
  fCache.useObject(new Item(6, &fDestroyed));
  EXPECT_EQ(fCache.getHead(), tail);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{6, 5, 4, 3, 2}));
  EXPECT_EQ(fDestroyed.size(), 1u);
}

TEST_F(MRUCacheTest, ClearReleasesAllAndKeepsTheRing) {
  UseItems(3);
  fCache.clear();
  EXPECT_EQ(fCache.getCount(), 0);
  // Checks only how many were released, which leaves the order within clear() open.
  EXPECT_EQ(fDestroyed.size(), 3u);
  UseItems(2);
  EXPECT_EQ(InUse(fCache), (std::vector<VorLong>{2, 1}));
}

TEST(VorMetaCacheJXT, SameIDReplacesAndReleasesTheFormer) {
  std::vector<VorLong> destroyed;
  CVorMetaCacheJXT cache;
  Item* first = new Item(4, &destroyed);
  Item* second = new Item(4, &destroyed);
  cache.useObject(first);
  cache.useObject(second);
  // Both items log the same ID, so this shows only that one was destroyed; the lookup on the next
  // line shows that the second survived.
  EXPECT_EQ(destroyed, std::vector<VorLong>{4});  // the first one
  EXPECT_EQ(cache.findObjectByID(4), second);
  EXPECT_EQ(cache.size(), 1u);
  cache.useObject(second);  // again: nothing changes
  EXPECT_EQ(second->getRefCount(), 1);
}

TEST(VorMetaCacheJXT, FindForgetAndClearInIDOrder) {
  std::vector<VorLong> destroyed;
  CVorMetaCacheJXT cache;
  // Added out of order, so that the release order at the end can tell ID order from insertion
  // order.
  for (VorLong id : {30, 10, 20, 40}) cache.useObject(new Item(id, &destroyed));
  EXPECT_EQ(cache.findObjectByID(20)->getID(), 20);
  // 25 lies between two cached IDs, so a lookup that settled for a neighbour would fail here.
  EXPECT_EQ(cache.findObjectByID(25), nullptr);
  cache.forgetObject(cache.findObjectByID(40));
  EXPECT_EQ(destroyed, std::vector<VorLong>{40});
  EXPECT_EQ(cache.findObjectByID(40), nullptr);
  Item stranger(50, &destroyed);
  stranger.setRefCount(1);
  cache.forgetObject(&stranger);  // not there: nothing
  EXPECT_EQ(cache.size(), 3u);
  cache.clear();
  // 40 comes from the earlier forgetObject; clear() then adds 10, 20, 30, not the insertion order
  // 30, 10, 20.
  EXPECT_EQ(destroyed, (std::vector<VorLong>{40, 10, 20, 30}));
  EXPECT_EQ(cache.size(), 0u);
  stranger.setRefCount(0);
}
