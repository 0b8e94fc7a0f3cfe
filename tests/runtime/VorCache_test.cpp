// Block pools: reuse order, capacity, finalisation, alignment, block sizes
// and what happens when the system allocator runs dry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "runtime/VorCache.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"
#include "tests/support/VorFailure.h"

namespace {

// A pool whose system allocator can be watched and starved.
class TestPool : public CVorPoolBase {
 public:
  explicit TestPool(std::size_t blockSize = 0) : CVorPoolBase(blockSize) {}
  // Must happen in this destructor: once the base destructor runs, virtual calls no longer reach
  // this class, and the malloc blocks would miss the systemFree below.
  ~TestPool() override { clear(); }  // through our systemFree

  int fFailures = 0;  // the next allocations that fail
  int fAllocations = 0;
  std::size_t fLastBytes = 0;
  std::vector<void*> fFreed;  // blocks given back to the system

 protected:
  void* systemAllocate(std::size_t bytes) override {
    // Recorded before the failure check, so a refused request leaves its size here too, while
    // fAllocations leaves refused requests out.
    fLastBytes = bytes;
    if (fFailures > 0) {
      --fFailures;
      return nullptr;
    }
    ++fAllocations;
    return std::malloc(bytes);
  }
  void systemFree(void* block) override {
    // Addresses are kept for comparison only; the memory behind them is gone.
    fFreed.push_back(block);
    std::free(block);
  }
};

// The caller's memory starts one header into the system block, and fFreed lists system blocks, so
// addresses must be shifted back before they are compared.
void* BlockOf(void* memory) { return static_cast<char*>(memory) - CVorPoolBase::kHeaderSize; }

}  // namespace

TEST(VorPool, HandsOutAlignedMemoryAfterTheHeader) {
  TestPool pool;
  EXPECT_EQ(pool.getCapacity(), 10);
  EXPECT_EQ(pool.getCount(), 0);
  // A header that is a multiple of the strictest alignment keeps the caller's memory as aligned as
  // the malloc block in front of it.
  EXPECT_EQ(CVorPoolBase::kHeaderSize % alignof(std::max_align_t), 0u);
  EXPECT_GE(CVorPoolBase::kHeaderSize, 2 * sizeof(void*));
  void* memory = pool.alloc(24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(pool.fLastBytes, 24 + CVorPoolBase::kHeaderSize);
  std::memset(memory, 0xAB, 24);  // the caller's bytes are all its own
  pool.free(memory, 24);
  EXPECT_EQ(pool.getCount(), 1);
  EXPECT_EQ(pool.getEntryObject(pool.getHead()), memory);
  EXPECT_EQ(pool.alloc(24), memory);  // reused, no new system memory
  EXPECT_EQ(pool.fAllocations, 1);
  EXPECT_EQ(pool.getCount(), 0);
  // Goes back to the pool so that the destructor's clear can release it.
  pool.free(memory, 24);
}

TEST(VorPool, KeepsTenBlocksFirstInFirstOut) {
  TestPool pool;
  std::vector<void*> blocks;
  // One more than the capacity of 10, so the last free finds the pool full.
  for (int i = 0; i < 11; ++i) blocks.push_back(pool.alloc(32));
  for (void* block : blocks) pool.free(block, 32);
  EXPECT_EQ(pool.getCount(), 10);
  ASSERT_EQ(pool.fFreed.size(), 1u);
  EXPECT_EQ(pool.fFreed[0], BlockOf(blocks[10]));  // the 11th went back to the system
  // The block freed first comes out first: blocks[0], not the most recently freed blocks[9].
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pool.alloc(32), blocks[i]) << i;
  EXPECT_EQ(pool.getCount(), 0);
  EXPECT_EQ(pool.getHead(), nullptr);
  // Still the 11 from the first loop, so the ten blocks above all came from the pool.
  EXPECT_EQ(pool.fAllocations, 11);
  for (int i = 0; i < 10; ++i) pool.free(blocks[i], 32);
}

TEST(VorPool, ClearAndFinalise) {
  TestPool pool;
  std::vector<void*> blocks;
  for (int i = 0; i < 3; ++i) blocks.push_back(pool.alloc(16));
  for (void* block : blocks) pool.free(block, 16);
  pool.clear();
  EXPECT_EQ(pool.getCount(), 0);
  EXPECT_EQ(pool.getHead(), nullptr);
  EXPECT_EQ(pool.fFreed.size(), 3u);

  // Taken before finalize and freed after it, like an object that outlives its pool's shutdown.
  void* late = pool.alloc(16);
  pool.finalize();
  // The count is set to the capacity with no blocks held, so the pool looks full and a later free
  // takes the same way as the 11th block in the test above.
  EXPECT_EQ(pool.getCount(), pool.getCapacity());
  pool.free(late, 16);  // straight back to the system
  EXPECT_EQ(pool.fFreed.size(), 4u);
  EXPECT_EQ(pool.fFreed.back(), BlockOf(late));
  EXPECT_EQ(pool.getHead(), nullptr);
}

TEST(VorPool, BlockSizeMakesEveryFreshBlockLargeEnough) {
  struct Owner {
    double d[6];
  };
  struct Sharer {
    double d[2];
  };
  VOR_POOL_SHARED_BY(Owner, Sharer);  // must compile: Sharer fits
  static_assert(VorFitsPoolBlock<Owner>(sizeof(Owner)), "the owner fits its own blocks");
  static_assert(!VorFitsPoolBlock<Owner>(sizeof(Sharer)), "a larger class does not fit");

  TestPool pool(sizeof(Owner));
  // Asks for the two doubles of a Sharer but must get a block sized for the six of an Owner,
  // because the pool may hand the same block to either class.
  void* small = pool.alloc(sizeof(Sharer));
  EXPECT_EQ(pool.fLastBytes, sizeof(Owner) + CVorPoolBase::kHeaderSize);
  pool.free(small, sizeof(Sharer));
  void* big = pool.alloc(sizeof(Owner));
  // The reused block was first requested at the smaller size; without the minimum block size the
  // memset below would run past its end.
  ASSERT_EQ(big, small);
  std::memset(big, 0, sizeof(Owner));  // the reused block holds an Owner
  pool.free(big, sizeof(Owner));
}

namespace {

// Keeps the recycling figures and installs one recyclable that reports
// success without freeing anything.
class PoolOutOfMemoryTest : public ::testing::Test {
 protected:
  class Owner : public CVorRefCnt {};
  class Recyclable : public CVorRecyclable {
   public:
    explicit Recyclable(Owner* owner) : fOwner(owner) {}
    // Leaves the amount alone and only reports success, so whether the retry works depends on
    // fFailures and not on memory won back.
    bool recycle(VorLong& /*amount*/) const override {
      ++fCalls;
      return true;
    }
    void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const override { holder = fOwner; }
    Owner* fOwner;
    mutable int fCalls = 0;
  };

  void SetUp() override {
    // These figures are static and shared by the whole program, so each test puts them back.
    fGoal = CVorRecyclable::FRecycleGoal;
    fDesperation = CVorRecyclable::FRecycleDesperation;
    fOwner = new Owner;
    fOwner->setRefCount(1);  // the fixture's own hold: never destroyed by a release
  }
  void TearDown() override {
    CVorRecyclable::FRecycleGoal = fGoal;
    CVorRecyclable::FRecycleDesperation = fDesperation;
    // Deleted directly, as the hold set in SetUp is never released.
    delete fOwner;
  }
  VorLong fGoal = 0;
  VorDesperation fDesperation = kVorDesperationNone;
  Owner* fOwner = nullptr;
};

}  // namespace

TEST_F(PoolOutOfMemoryTest, RecyclesAndRetries) {
  Recyclable recyclable(fOwner);
  TestPool pool;
  // The first request fails, recycling runs once, and the second request succeeds; that is the
  // single allocation counted.
  pool.fFailures = 1;
  void* memory = pool.alloc(40);
  EXPECT_NE(memory, nullptr);
  EXPECT_EQ(recyclable.fCalls, 1);
  EXPECT_EQ(pool.fAllocations, 1);
  pool.free(memory, 40);
}

TEST_F(PoolOutOfMemoryTest, FailsWhenTheRetryFailsToo) {
  Recyclable recyclable(fOwner);
  TestPool pool;
  // Enough to fail the first request and the retry. The one recycle call shows that the pool does
  // not go on trying.
  pool.fFailures = 2;
  VorExpectFails([&] { pool.alloc(40); }, "Out of memory!");
  EXPECT_EQ(recyclable.fCalls, 1);
  EXPECT_EQ(pool.getCount(), 0);
}

TEST_F(PoolOutOfMemoryTest, FailsWhenNothingCanBeRecycled) {
  // The test means something only with an empty recycle list, so a recyclable left behind by
  // another test stops it here.
  ASSERT_EQ(CVorRecyclable::FRecycleHead, nullptr);
  TestPool pool;
  // A second request would succeed, so the expected failure also shows that no retry is made when
  // nothing was recycled.
  pool.fFailures = 1;
  VorExpectFails([&] { pool.alloc(40); }, "Out of memory!");
}
