// Tests of the shared block cache: queue order, per-stream lists, granule
// bookkeeping, write-back runs, clipping at the real length and failures.
#include "storage/VorIOBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

namespace {

using Transfer = CVorMemoryContainerStream::Transfer;

std::vector<Transfer> Writes(const CVorMemoryContainerStream& s) {
  std::vector<Transfer> out;
  for (const Transfer& t : s.fLog)
    if (t.write) out.push_back(t);
  return out;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7);
  return bytes;
}

// A block owned by `stream` at `offset`, outside any queue, for driving
// flush and fill directly.
struct LooseBlock {
  LooseBlock(CVorMemoryContainerStream* stream, VorULong offset) {
    block.fStream = stream;
    block.fOffset = offset;
  }
  CVorIOBlock block;
};

// --- the queue ------------------------------------------------------------------

TEST(VorIOBlockQueue, AllocateAddsAtTheLeastRecentlyUsedEnd) {
  CVorIOBlockQueue queue(2);
  CVorIOBlock* oldLRU = queue.getLRUBlock();
  CVorIOBlock* oldMRU = queue.getMRUBlock();
  EXPECT_EQ(queue.allocateBlocks(4), 4);
  EXPECT_EQ(queue.getBlockCount(), 6);
  EXPECT_EQ(queue.getMRUBlock(), oldMRU);
  EXPECT_NE(queue.getLRUBlock(), oldLRU);
  // The four new blocks come first, then the two old ones.
  CVorIOBlock* b = queue.getLRUBlock();
  for (int i = 0; i < 4; ++i) b = b->fNext;
  EXPECT_EQ(b, oldLRU);
}

TEST(VorIOBlockQueue, TouchRemoveAndReinsertKeepTheLinksRight) {
  CVorIOBlockQueue queue(3);
  CVorIOBlock* a = queue.getLRUBlock();
  CVorIOBlock* c = queue.getMRUBlock();
  queue.touchBlock(a);
  EXPECT_EQ(queue.getMRUBlock(), a);
  EXPECT_EQ(queue.getLRUBlock()->fNext, c);
  EXPECT_TRUE(queue.removeBlock(c));
  EXPECT_FALSE(queue.removeBlock(c));
  EXPECT_EQ(queue.getBlockCount(), 2);
  queue.touchBlock(c);  // not queued: nothing happens
  EXPECT_EQ(queue.getBlockCount(), 2);
  queue.addMRUBlock(c);
  queue.addMRUBlock(nullptr);
  EXPECT_EQ(queue.getMRUBlock(), c);
  EXPECT_EQ(c->fPrev, a);
  EXPECT_EQ(queue.getBlockCount(), 3);
}

TEST(VorIOBlockQueue, DeallocateKeepsTheLastBlock) {
  CVorIOBlockQueue queue(3);
  EXPECT_EQ(queue.deallocateBlocks(2), 2);
  EXPECT_EQ(queue.deallocateBlocks(5), 0);
  EXPECT_EQ(queue.getBlockCount(), 1);
}

TEST(VorIOBlockQueue, AnEmptyQueueRefusesClearly) {
  CVorIOBlockQueue queue(1);
  CVorIOBlock* only = queue.removeLRUBlock();
  EXPECT_EQ(VorFailureMessage([&] { queue.removeLRUBlock(); }), "No I/O block available!");
  queue.addLRUBlock(only);
  EXPECT_EQ(queue.getBlockCount(), 1);
}

TEST(VorIOBlockQueue, DestroyingTheCacheUnderAnOpenStreamLeavesItNoDanglingBlock) {
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(4096, 1));
  {
    CVorScopedBlockQueue scoped(2);
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    stream.writeLong(5, kVorNullTag);
    focus.leave();
    EXPECT_NE(stream.getBlockList().getFirst(), nullptr);
  }
  EXPECT_EQ(stream.getBlockList().getFirst(), nullptr);
}

TEST(VorIOBlockQueue, EnvironmentSeamsGrowAndShrinkTheSharedQueue) {
  CVorScopedBlockQueue scoped(16);
  EXPECT_EQ(VorAllocateIOBlocks(4), 4);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 20);
  EXPECT_EQ(VorDeallocateIOBlocks(10), 10);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 10);
}

// --- granules and write-back runs -------------------------------------------------------

class VorIOBlockFlush : public ::testing::Test {
 protected:
  void SetUp() override { stream.setFile(std::vector<uint8_t>(16384, 0xEE)); }
  CVorMemoryContainerStream stream;
};

TEST_F(VorIOBlockFlush, DirtyRunsInsideOneValidStretchAreOneWrite) {
  LooseBlock loose(&stream, 0);
  CVorIOBlock& b = loose.block;
  b.setValidAtOffset(4 * 8);
  b.setValidAtOffset(5 * 8);
  b.setDirtyBits(2 * 8, 3 * 8 + 7);
  b.setDirtyBits(6 * 8, 6 * 8);
  b.flush();
  EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 16, 40}}));
  EXPECT_FALSE(b.isDirty());
  EXPECT_FALSE(b.isGranuleDirty(2));
}

TEST_F(VorIOBlockFlush, AnInvalidGranuleSplitsTheRun) {
  LooseBlock loose(&stream, 4096);
  CVorIOBlock& b = loose.block;
  b.setValidAtOffset(5 * 8);  // granule 4 stays invalid
  b.setDirtyBits(2 * 8, 3 * 8 + 7);
  b.setDirtyBits(6 * 8, 6 * 8 + 3);
  b.flush();
  EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 4096 + 16, 16}, {true, 4096 + 48, 8}}));
}

TEST_F(VorIOBlockFlush, AllGranulesValidAfterTheMergeMakeTheBlockWholeValid) {
  LooseBlock loose(&stream, 0);
  CVorIOBlock& b = loose.block;
  for (VorLong g = 0; g < kVorGranulesPerBlock; ++g)
    if (g != 10 && g != 300) b.setValidAtOffset(g * 8);
  b.setDirtyBits(10 * 8, 10 * 8);
  b.setDirtyBits(300 * 8, 300 * 8);
  b.flush();
  EXPECT_TRUE(b.isWholeValid());
  EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 80, (300 - 10 + 1) * 8}}));
}

TEST_F(VorIOBlockFlush, NothingAtOrPastTheRealLengthIsWritten) {
  stream.setLengths(16384, 5000);
  LooseBlock inside(&stream, 4096), beyond(&stream, 8192);
  inside.block.setValid(true);
  inside.block.setDirtyBits(0, 4095);
  beyond.block.setValid(true);
  beyond.block.setDirtyBits(0, 4095);
  inside.block.flush();
  beyond.block.flush();
  // 5000 is a granule boundary: the run ends there.
  EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 4096, 5000 - 4096}}));
  EXPECT_FALSE(beyond.block.isDirty());
  EXPECT_FALSE(beyond.block.isGranuleDirty(0));
}

TEST_F(VorIOBlockFlush, ARealLengthInsideAGranuleKeepsThatWholeGranule) {
  stream.setLengths(16384, 4096 + 21);
  LooseBlock b(&stream, 4096);
  b.block.setValid(true);
  b.block.setDirtyBits(0, 4095);
  b.block.flush();
  EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 4096, 24}}));
}

TEST_F(VorIOBlockFlush, AFailedWriteKeepsTheUnwrittenRunsDirty) {
  LooseBlock loose(&stream, 0);
  CVorIOBlock& b = loose.block;
  b.setDirtyBits(0, 7);
  b.setDirtyBits(100 * 8, 100 * 8);  // two stretches of valid granules
  stream.fWritesBeforeFailure = 1;
  EXPECT_EQ(VorFailureMessage([&] { b.flush(); }), "File write failed!");
  EXPECT_TRUE(b.isDirty());
  EXPECT_FALSE(b.isGranuleDirty(0));
  EXPECT_TRUE(b.isGranuleDirty(100));
  stream.fWritesBeforeFailure = -1;
  stream.fLog.clear();
  b.flush();
  EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 800, 8}}));
}

// --- filling ------------------------------------------------------------------------------

TEST_F(VorIOBlockFlush, FillZerosTheBytesPastTheRealLength) {
  stream.setFile(Pattern(4096 + 100, 3));
  LooseBlock loose(&stream, 4096);
  std::memset(loose.block.fData, 0xAB, kVorIOBlockSize);  // a previous owner's bytes
  loose.block.fill();
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{false, 4096, 100}}));
  EXPECT_TRUE(loose.block.isWholeValid());
  EXPECT_EQ(0, std::memcmp(loose.block.fData, stream.fFile.data() + 4096, 100));
  for (VorULong i = 100; i < kVorIOBlockSize; ++i) ASSERT_EQ(loose.block.fData[i], 0) << i;
}

TEST_F(VorIOBlockFlush, ABlockWhollyPastTheEndIsNotRead) {
  stream.setFile(Pattern(4096, 1));
  LooseBlock loose(&stream, 8192);
  std::memset(loose.block.fData, 0xAB, kVorIOBlockSize);
  loose.block.fill();
  EXPECT_TRUE(stream.fLog.empty());
  EXPECT_TRUE(loose.block.isWholeValid());
  for (VorULong i = 0; i < kVorIOBlockSize; ++i) ASSERT_EQ(loose.block.fData[i], 0) << i;
}

// --- lists and the road through the shared queue ---------------------------------------

class VorIOBlockCache : public ::testing::Test {
 protected:
  explicit VorIOBlockCache(VorLong blocks = 4) : queue(blocks) {}
  void SetUp() override { stream.setFile(Pattern(5 * 4096, 9)); }
  // Reads one byte at each offset, so that the stream owns those blocks.
  void Touch(std::initializer_list<VorULong> offsets) {
    CVorIOFocus focus(&stream, 0, kVorIORead);
    for (VorULong o : offsets) {
      stream.setMark(o);
      stream.readChar(kVorNullTag);
    }
  }
  std::vector<VorULong> Offsets() const {
    std::vector<VorULong> out;
    for (CVorIOBlock* b = const_cast<CVorMemoryContainerStream&>(stream).getBlockList().getFirst();
         b != nullptr; b = b->fNextInStream)
      out.push_back(b->getOffset());
    return out;
  }
  CVorScopedBlockQueue queue;
  CVorMemoryContainerStream stream;
};

TEST_F(VorIOBlockCache, ListsAreSortedByOffset) {
  Touch({8192, 0});
  EXPECT_EQ(Offsets(), (std::vector<VorULong>{0, 8192}));
  EXPECT_EQ(stream.getBlockList().findBlock(4096), nullptr);
  Touch({4096});
  EXPECT_EQ(Offsets(), (std::vector<VorULong>{0, 4096, 8192}));
  EXPECT_NE(stream.getBlockList().findBlock(4096), nullptr);
}

TEST_F(VorIOBlockCache, DumpBlocksFreesTheRangeOnly) {
  Touch({0, 4096, 8192});
  CVorIOBlock* b4096 = stream.getBlockList().findBlock(4096);
  stream.getBlockList().dumpBlocks(4096, 8192);
  EXPECT_EQ(Offsets(), (std::vector<VorULong>{0}));
  EXPECT_EQ(b4096->getStream(), nullptr);
  EXPECT_EQ(queue.get()->getBlockCount(), 4);
  // Freed blocks go to the most recently used end.
  EXPECT_EQ(queue.get()->getMRUBlock()->getStream(), nullptr);
}

TEST_F(VorIOBlockCache, ReuseTakesTheLeastRecentlyUsedBlock) {
  Touch({0, 4096, 8192, 12288});
  Touch({0});  // block 0 becomes the most recently used
  Touch({16384});
  EXPECT_EQ(Offsets(), (std::vector<VorULong>{0, 8192, 12288, 16384}));
}

// Every way a stream uses a block again makes it the most recently used
// one, so the next block the stream needs recycles the least recently used
// (4096), never the block just used.
TEST(VorIOBlockRecency, ABlockUsedAgainMovesToTheMostRecentlyUsedEnd) {
  struct Case {
    const char* how;
    std::function<void(CVorMemoryContainerStream&)> useBlockZeroAgain;
  };
  const Case cases[] = {
      {"read through a new cursor",
       [](CVorMemoryContainerStream& s) {
         CVorIOFocus focus(&s, 40, kVorIORead);
         s.readChar(kVorNullTag);
       }},
      {"written through a new cursor",
       [](CVorMemoryContainerStream& s) {
         CVorIOFocus focus(&s, 8, kVorIOWrite);
         s.writeChar('w', kVorNullTag);
       }},
      // The cursor standing in block 0 since the start moves within it.
      {"read on by the cursor standing in it",
       [](CVorMemoryContainerStream& s) {
         s.setMark(24);
         s.readChar(kVorNullTag);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CVorScopedBlockQueue queue(4);
    CVorMemoryContainerStream stream;
    stream.setFile(Pattern(5 * 4096, 9));
    auto touch = [&](VorMark mark) {
      CVorIOFocus focus(&stream, mark, kVorIORead);
      stream.readChar(kVorNullTag);
    };
    {
      CVorIOFocus standing(&stream, 0, kVorIORead);
      stream.readChar(kVorNullTag);
      for (VorMark mark : {4096u, 8192u, 12288u}) touch(mark);
      CVorIOBlock* zero = stream.getBlockList().findBlock(0);
      ASSERT_EQ(queue.get()->getLRUBlock(), zero);
      c.useBlockZeroAgain(stream);
      EXPECT_EQ(queue.get()->getMRUBlock(), zero);
    }
    touch(16384);
    std::vector<VorULong> offsets;
    for (CVorIOBlock* b = stream.getBlockList().getFirst(); b != nullptr; b = b->fNextInStream)
      offsets.push_back(b->getOffset());
    EXPECT_EQ(offsets, (std::vector<VorULong>{0, 8192, 12288, 16384}));
    stream.close();
  }
}

TEST_F(VorIOBlockCache, AWriteIntoANeverReadBlockIsTwoGranules) {
  {
    CVorIOFocus focus(&stream, 4104, kVorIOWrite);
    const char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    stream.writeChunk(ten, 10, kVorNullTag);
    CVorIOBlock* b = stream.getBlockList().findBlock(4096);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isWholeValid());
    stream.flush(false);
    EXPECT_TRUE(b->isGranuleValid(1) && b->isGranuleValid(2));
    EXPECT_FALSE(b->isGranuleValid(0) || b->isGranuleValid(3));
  }
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 4104, 16}}));
}

// The first block holds a database's header, which a flush writes after
// every other block: a read that fills it once wrote its dirty granules
// back on the spot, and a close that dumps the blocks wrote it first.
TEST_F(VorIOBlockCache, TheFirstBlockIsWrittenAfterTheOthersWhenFilledOrDumped) {
  const std::vector<uint8_t> original = Pattern(5 * 4096, 9);
  for (bool dump : {false, true}) {
    SCOPED_TRACE(dump ? "dumped by the close" : "filled by a read, then flushed");
    stream.setFile(original);
    stream.fLog.clear();
    {
      CVorIOFocus focus(&stream, 16, kVorIOWrite);
      stream.writeLong(0x01020304, kVorNullTag);
    }
    if (!dump) {
      CVorIOFocus focus(&stream, 200, kVorIORead);  // the block is not whole-valid: a fill
      EXPECT_EQ(uint8_t(stream.readChar(kVorNullTag)), original[200]);
      CVorIOBlock* header = stream.getBlockList().findBlock(0);
      ASSERT_NE(header, nullptr);
      EXPECT_TRUE(header->isWholeValid());
      EXPECT_TRUE(header->isDirty());
      EXPECT_EQ(std::vector<uint8_t>(header->getData() + 16, header->getData() + 20),
                (std::vector<uint8_t>{4, 3, 2, 1}));
      EXPECT_EQ(std::vector<uint8_t>(header->getData() + 24, header->getData() + 32),
                std::vector<uint8_t>(original.begin() + 24, original.begin() + 32));
    }
    EXPECT_TRUE(Writes(stream).empty());
    {
      CVorIOFocus focus(&stream, 4096 + 16, kVorIOWrite);
      stream.writeLong(0x05060708, kVorNullTag);
    }
    if (dump) {
      stream.close();
    } else {
      stream.flush(false);
    }
    EXPECT_EQ(Writes(stream), (std::vector<Transfer>{{true, 4096 + 16, 8}, {true, 16, 8}}));
    EXPECT_EQ(std::vector<uint8_t>(stream.fFile.begin() + 16, stream.fFile.begin() + 20),
              (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(stream.fFile.begin() + 24, stream.fFile.begin() + 4096),
              std::vector<uint8_t>(original.begin() + 24, original.begin() + 4096));
  }
}

TEST_F(VorIOBlockCache, AFailedFillPutsTheBlockBackAsAFreeBlock) {
  stream.fReadsBeforeFailure = 0;
  EXPECT_EQ(VorFailureMessage([&] { Touch({4096}); }), "File read failed!");
  EXPECT_EQ(queue.get()->getBlockCount(), 4);
  EXPECT_EQ(stream.getBlockList().getFirst(), nullptr);
  EXPECT_EQ(queue.get()->getLRUBlock()->getStream(), nullptr);
  stream.fReadsBeforeFailure = -1;
  CVorIOFocus focus(&stream, 4096, kVorIORead);
  EXPECT_EQ(uint8_t(stream.readChar(kVorNullTag)), stream.fFile[4096]);
}

class VorIOBlockOneBlock : public VorIOBlockCache {
 protected:
  VorIOBlockOneBlock() : VorIOBlockCache(1) {}
};

TEST_F(VorIOBlockOneBlock, AFailedWriteBackOnReuseLeavesTheQueueConsistent) {
  CVorMemoryContainerStream other;
  other.setFile(Pattern(8192, 40));
  {
    CVorIOFocus focus(&stream, 4096 + 16, kVorIOWrite);  // not the first block, which waits anyway
    stream.writeLong(0x01020304, kVorNullTag);
  }
  CVorIOBlock* block = queue.get()->getLRUBlock();
  ASSERT_EQ(block->getStream(), &stream);

  stream.fWritesBeforeFailure = 0;
  EXPECT_EQ(VorFailureMessage([&] {
              CVorIOFocus focus(&other, 0, kVorIORead);
              other.readLong(kVorNullTag);
            }),
            "File write failed!");
  // Still queued, still owned by the writer, still dirty.
  EXPECT_EQ(queue.get()->getBlockCount(), 1);
  EXPECT_EQ(queue.get()->getLRUBlock(), block);
  EXPECT_EQ(block->getStream(), &stream);
  EXPECT_EQ(stream.getBlockList().getFirst(), block);
  EXPECT_TRUE(block->isDirty());
  EXPECT_EQ(other.getBlockList().getFirst(), nullptr);

  // Once writing works again the cache goes on and nothing was lost.
  stream.fWritesBeforeFailure = -1;
  {
    CVorIOFocus focus(&other, 0, kVorIORead);
    EXPECT_EQ(uint8_t(other.readChar(kVorNullTag)), other.fFile[0]);
  }
  EXPECT_EQ(VorFileBytes(stream, 4096 + 16, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  other.close();
}

class VorIOBlockTwoBlocks : public VorIOBlockCache {
 protected:
  VorIOBlockTwoBlocks() : VorIOBlockCache(2) {}
};

// A block whose write-back fails fails the one request that met it, then
// waits at the most recently used end with its dirty bytes, so the other
// streams go on; once its file works again nothing is lost.
TEST_F(VorIOBlockTwoBlocks, AFailingWriteBackDoesNotStallTheOtherStreams) {
  CVorMemoryContainerStream other;
  other.setFile(Pattern(4 * 4096, 40));
  {
    CVorIOFocus focus(&stream, 4096 + 16, kVorIOWrite);  // not the first block, which waits anyway
    stream.writeLong(0x01020304, kVorNullTag);
  }
  auto readOther = [&](VorMark mark) {
    CVorIOFocus focus(&other, mark, kVorIORead);
    return uint8_t(other.readChar(kVorNullTag));
  };
  EXPECT_EQ(readOther(4096), other.fFile[4096]);  // takes the free block
  CVorIOBlock* failing = queue.get()->getLRUBlock();
  ASSERT_EQ(failing->getStream(), &stream);
  stream.fWritesBeforeFailure = 0;
  EXPECT_EQ(VorFailureMessage([&] { readOther(0); }), "File write failed!");
  EXPECT_EQ(queue.get()->getMRUBlock(), failing);
  EXPECT_TRUE(failing->hasWriteFailed());
  EXPECT_EQ(queue.get()->getBlockCount(), 2);
  for (VorMark mark : {0u, 4096u, 8192u, 12288u}) EXPECT_EQ(readOther(mark), other.fFile[mark]);
  EXPECT_EQ(failing->getStream(), &stream);
  EXPECT_TRUE(failing->isDirty());

  stream.fWritesBeforeFailure = -1;
  stream.flush(false);
  EXPECT_FALSE(failing->hasWriteFailed());
  EXPECT_EQ(VorFileBytes(stream, 4096 + 16, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  other.close();
}

// A stream's dirty first block holds a database's header, which a flush
// writes last: the queue hands out any other block before it, and it alone
// only when nothing else can serve.
TEST_F(VorIOBlockTwoBlocks, ADirtyFirstBlockIsTakenOnlyWhenNoOtherCanServe) {
  CVorMemoryContainerStream other;
  other.setFile(Pattern(4 * 4096, 40));
  {
    CVorIOFocus focus(&stream, 16, kVorIOWrite);
    stream.writeLong(0x01020304, kVorNullTag);
  }
  CVorIOBlock* header = stream.getBlockList().findBlock(0);
  ASSERT_NE(header, nullptr);
  for (VorMark mark : {4096u, 8192u, 12288u}) {
    CVorIOFocus focus(&other, mark, kVorIORead);
    EXPECT_EQ(uint8_t(other.readChar(kVorNullTag)), other.fFile[mark]);
    EXPECT_EQ(stream.getBlockList().findBlock(0), header) << "taken for " << mark;
    EXPECT_TRUE(header->isDirty());
  }
  EXPECT_EQ(std::vector<uint8_t>(header->getData() + 16, header->getData() + 20), (std::vector<uint8_t>{4, 3, 2, 1}));
  const std::vector<uint8_t> original = Pattern(5 * 4096, 9);
  EXPECT_EQ(VorFileBytes(stream, 16, 4), std::vector<uint8_t>(original.begin() + 16, original.begin() + 20))
      << "written back before its flush";
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 16, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  other.close();
}

// The only block is a dirty first block: it was once written back to serve
// the next request, ahead of every block a flush would write before it.
// The cache grows by a block instead, and the first block waits for its
// flush.
TEST_F(VorIOBlockOneBlock, ADirtyFirstBlockWaitsForItsFlushEvenWhenItIsTheOnlyOne) {
  CVorMemoryContainerStream other;
  other.setFile(Pattern(2 * 4096, 40));
  {
    CVorIOFocus focus(&stream, 16, kVorIOWrite);
    stream.writeLong(0x01020304, kVorNullTag);
  }
  CVorIOBlock* header = stream.getBlockList().findBlock(0);
  ASSERT_NE(header, nullptr);
  for (VorMark mark : {8u, 4096u + 8}) {
    CVorIOFocus focus(&other, mark, kVorIORead);
    EXPECT_EQ(uint8_t(other.readChar(kVorNullTag)), other.fFile[mark]);
  }
  EXPECT_EQ(stream.getBlockList().findBlock(0), header);
  EXPECT_TRUE(header->isDirty());
  EXPECT_EQ(queue.get()->getBlockCount(), 2);
  const std::vector<uint8_t> original = Pattern(5 * 4096, 9);
  EXPECT_EQ(std::vector<uint8_t>(stream.fFile.begin() + 16, stream.fFile.begin() + 20),
            std::vector<uint8_t>(original.begin() + 16, original.begin() + 20))
      << "written back before its flush";
  stream.flush(false);
  EXPECT_EQ(std::vector<uint8_t>(stream.fFile.begin() + 16, stream.fFile.begin() + 20),
            (std::vector<uint8_t>{4, 3, 2, 1}));
  other.close();
}

TEST_F(VorIOBlockOneBlock, AReusedBlockTakenForWritingHoldsNoOtherFilesBytes) {
  CVorMemoryContainerStream other;
  other.setFile(std::vector<uint8_t>(4096, 0xAB));
  {
    CVorIOFocus focus(&other, 0, kVorIORead);  // the only block now holds 0xAB
    other.readLong(kVorNullTag);
  }
  {
    CVorIOFocus focus(&stream, 40, kVorIOWrite);
    stream.writeChar('\x5C', kVorNullTag);
  }
  stream.flush(false);
  // Nothing was read for the write; the rest of the granule is 0, not 0xAB.
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 40, 8}}));
  EXPECT_EQ(VorFileBytes(stream, 40, 8), (std::vector<uint8_t>{0x5C, 0, 0, 0, 0, 0, 0, 0}));
  other.close();
}

TEST_F(VorIOBlockOneBlock, AStreamDestroyedUnclosedLeavesNoBlockPointingAtIt) {
  {
    CVorMemoryContainerStream doomed;
    doomed.setFile(Pattern(4096, 1));
    CVorIOFocus focus(&doomed, 0, kVorIOWrite);
    doomed.writeLong(7, kVorNullTag);
  }
  EXPECT_EQ(queue.get()->getLRUBlock()->getStream(), nullptr);
  EXPECT_EQ(queue.get()->getBlockCount(), 1);
  CVorIOFocus focus(&stream, 0, kVorIORead);
  EXPECT_EQ(uint8_t(stream.readChar(kVorNullTag)), stream.fFile[0]);
}

// --- a stream's list against a plain map ----------------------------------------------

// Random adds and removes on one stream's list (blocks outside any queue)
// checked after every step against a map by offset: the list runs in
// ascending offset order, every offset finds its block or none, a block
// that is not on the list is refused and changes nothing.
TEST(VorIOBlockListModel, RandomAddsAndRemovesAgreeWithAMapByOffset) {
  constexpr int kBlocks = 300;
  constexpr VorULong kOffsets = 600;
  std::mt19937 random(4040);
  CVorMemoryContainerStream owner;
  CVorIOBlockList list(&owner);
  std::vector<CVorIOBlock> blocks(kBlocks);
  std::vector<CVorIOBlock*> free;
  for (CVorIOBlock& b : blocks) free.push_back(&b);
  std::map<VorULong, CVorIOBlock*> model;
  // Another stream's block at an offset this list holds.
  CVorIOBlock stranger;

  for (int step = 0; step < 20000; ++step) {
    const VorULong offset = VorULong(random() % kOffsets) * kVorIOBlockSize;
    const bool grow = model.size() < 40 || (!free.empty() && random() % 2 == 0);
    if (grow && model.count(offset) == 0 && !free.empty()) {
      CVorIOBlock* b = free.back();
      free.pop_back();
      b->fOffset = offset;
      list.addBlock(b);
      model[offset] = b;
    } else if (!model.empty()) {
      auto at = model.lower_bound(offset);
      if (at == model.end()) at = model.begin();
      stranger.fOffset = at->first;
      ASSERT_FALSE(list.removeBlock(&stranger));
      ASSERT_TRUE(list.removeBlock(at->second));
      ASSERT_FALSE(list.removeBlock(at->second));
      at->second->IVorIOBlock();
      free.push_back(at->second);
      model.erase(at);
    }
    auto entry = model.begin();
    for (CVorIOBlock* b = list.getFirst(); b != nullptr; b = b->fNextInStream, ++entry) {
      ASSERT_NE(entry, model.end());
      ASSERT_EQ(b, entry->second);
    }
    ASSERT_EQ(entry, model.end());
    for (int probe = 0; probe < 8; ++probe) {
      const VorULong o = VorULong(random() % (kOffsets + 2)) * kVorIOBlockSize;
      auto found = model.find(o);
      ASSERT_EQ(list.findBlock(o), found == model.end() ? nullptr : found->second) << o;
      ASSERT_EQ(list.findBlock(o + 8), nullptr);
    }
  }
}

// --- the cache against a plain byte model ---------------------------------------------

// Two streams share a three-block cache; random update writes anywhere,
// write-cursor records of any length, records whose writing is interrupted
// by other cursors (updates into what the record already wrote, reads that
// take the cache's blocks away) and reads must always see what a plain
// byte array says, and the files must end up equal to it. A record starts
// at a multiple of 8, as stored records do; the rest of its last granule is
// whatever the block held (the file's bytes or 0), so the model stops
// knowing those bytes until they are written again.
TEST(VorIOBlockModel, RandomCursorsAgreeWithAPlainByteModel) {
  CVorScopedBlockQueue queue(3);
  std::mt19937 random(77);
  const VorULong kSize = 6 * 4096;
  CVorMemoryContainerStream streams[2];
  std::vector<uint8_t> model[2];
  std::vector<bool> known[2];
  for (int i = 0; i < 2; ++i) {
    model[i].resize(kSize);
    known[i].assign(kSize, true);
    for (uint8_t& b : model[i]) b = uint8_t(random());
    streams[i].setFile(model[i]);
  }
  auto span = [&](VorULong maxLength, VorULong& offset, VorULong& length) {
    offset = random() % (kSize - 1);
    length = 1 + random() % std::min<VorULong>(maxLength, kSize - offset);
  };
  auto bytes = [&](VorULong n) {
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data) b = uint8_t(random());
    return data;
  };
  auto put = [&](int s, VorULong offset, const std::vector<uint8_t>& data) {
    streams[s].writeChunk(data.data(), VorLong(data.size()), kVorNullTag);
    std::copy(data.begin(), data.end(), model[s].begin() + offset);
    std::fill(known[s].begin() + offset, known[s].begin() + offset + data.size(), true);
  };
  auto endRecord = [&](int s, VorULong end) {
    for (VorULong m = end; m % 8 != 0 && m < kSize; ++m) known[s][m] = false;
  };
  auto agrees = [&](int s, VorULong offset, const std::vector<uint8_t>& back) {
    for (size_t i = 0; i < back.size(); ++i)
      if (known[s][offset + i] && back[i] != model[s][offset + i]) return false;
    return true;
  };
  auto check = [&](int s, VorULong offset, VorULong length) {
    std::vector<uint8_t> back(length);
    CVorIOFocus reader(&streams[s], offset, kVorIORead);
    streams[s].readChunk(back.data(), VorLong(length), kVorNullTag);
    return agrees(s, offset, back);
  };
  auto evict = [&](int s) {  // the other stream takes every block
    CVorIOFocus reader(&streams[1 - s], 0, kVorIORead);
    for (VorMark m = 0; m < 3 * 4096; m += 4096) {
      streams[1 - s].setMark(m);
      streams[1 - s].readChar(kVorNullTag);
    }
  };

  for (int step = 0; step < 4000; ++step) {
    int s = int(random() % 2);
    VorULong offset, length;
    switch (random() % 4) {
      case 0: {  // update anywhere, now and then long enough to bypass the cache
        span(random() % 8 == 0 ? 9000 : 40, offset, length);
        CVorIOFocus update(&streams[s], offset, kVorIOUpdate);
        put(s, offset, bytes(length));
        break;
      }
      case 1: {  // a record through a write cursor
        offset = (random() % (kSize / 8 - 1)) * 8;
        length = 1 + random() % std::min<VorULong>(500, kSize - offset);
        CVorIOFocus write(&streams[s], offset, kVorIOWrite);
        put(s, offset, bytes(length));
        endRecord(s, offset + length);
        break;
      }
      case 2: {
        span(random() % 8 == 0 ? 9000 : 64, offset, length);
        ASSERT_TRUE(check(s, offset, length)) << "step " << step;
        break;
      }
      case 3: {  // a record whose writing is interrupted by other cursors
        offset = (random() % (kSize / 8 - 40)) * 8;
        CVorIOFocus write(&streams[s], offset, kVorIOWrite);
        put(s, offset, bytes(1 + random() % 60));
        VorULong mark = streams[s].getMark();
        if (random() % 2 == 0) evict(s);
        {
          // Back into what the record wrote (a count patched at closeList),
          // or anywhere else.
          VorULong o, n;
          span(24, o, n);
          if (random() % 2 == 0) {
            o = offset + random() % (mark - offset);
            n = 1 + random() % (mark - o);
          }
          n = std::min<VorULong>(n, kSize - o);
          CVorIOFocus update(&streams[s], o, kVorIOUpdate);
          put(s, o, bytes(n));
        }
        if (random() % 2 == 0) evict(s);
        if (random() % 2 == 0) {
          VorULong o, n;
          span(100, o, n);
          ASSERT_TRUE(check(int(random() % 2), o, n)) << "step " << step;
        }
        VorULong more = 1 + random() % 60;
        put(s, mark, bytes(more));
        endRecord(s, mark + more);
        break;
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    streams[i].flush(false);
    EXPECT_TRUE(agrees(i, 0, streams[i].fFile)) << "stream " << i;
  }
}

}  // namespace
