// Key pools: made on first use, blocks reused, oversized requests refused,
// kept blocks given back.
#include "query/VorKeyPool.h"

#include <gtest/gtest.h>

#include "tests/support/VorFailure.h"

namespace {

// Pools are statics, as in the key classes: the pool behind one lives on.
CVorKeyPool gPool(48);
CVorKeyPool gSmallPool(16);

TEST(VorKeyPool, BlocksAreReusedUpToTheCapacity) {
  CVorKeyPool& pool = gPool;
  EXPECT_EQ(pool.getCount(), 0);  // nothing made yet
  void* blocks[12];
  for (void*& block : blocks) block = pool.alloc(40);
  for (void* block : blocks) pool.free(block);
  EXPECT_EQ(pool.getCount(), CVorKeyPool::kCapacity);  // the rest went to the system
  void* again = pool.alloc(48);
  EXPECT_EQ(again, blocks[0]);  // the block freed longest ago
  EXPECT_EQ(pool.getCount(), CVorKeyPool::kCapacity - 1);
  pool.free(again);
  pool.free(nullptr);
  pool.clear();
  EXPECT_EQ(pool.getCount(), 0);
  // After a clear the pool keeps blocks again.
  pool.free(pool.alloc(1));
  EXPECT_EQ(pool.getCount(), 1);
  pool.clear();
}

TEST(VorKeyPool, ARequestLargerThanItsBlocksFails) {
  CVorKeyPool& pool = gSmallPool;
  VorExpectFails([&] { pool.alloc(17); }, "Key too large for its pool!");
  EXPECT_EQ(pool.getBlockSize(), 16u);
  pool.clear();
}

}  // namespace
