// Tests of I/O cursors: the cursor stack, recording of written granules,
// the saved bytes of a partly written granule, writes in progress seen by
// other cursors, update-cursor pre-reads and refocusing.
#include "storage/VorIOState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/VorContainerStream.h"
#include "storage/VorIOBlock.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

namespace {

using Transfer = CVorMemoryContainerStream::Transfer;

class VorIOStateTest : public ::testing::Test {
 protected:
  explicit VorIOStateTest(VorLong blocks = 4) : queue(blocks) {}
  void SetUp() override {
    ASSERT_EQ(CVorIOState::FIOState, nullptr);
    stream.setFile(std::vector<uint8_t>(3 * 4096, 0x11));
  }
  void TearDown() override { EXPECT_EQ(CVorIOState::FIOState, nullptr); }
  void Write(const char* bytes, VorLong n) { stream.writeChunk(bytes, n, kVorNullTag); }

  CVorScopedBlockQueue queue;
  CVorMemoryContainerStream stream;
};

TEST_F(VorIOStateTest, TheLastEnteredCursorIsThePosition) {
  CVorIOState a(&stream, 40, kVorIORead);
  CVorIOState b(&stream, 900, kVorIORead);
  a.enter();
  EXPECT_EQ(stream.getMark(), 40u);
  stream.readLong(kVorNullTag);
  b.enter();
  EXPECT_EQ(stream.getMark(), 900u);
  EXPECT_EQ(b.getBelow(), &a);
  b.leave();
  EXPECT_EQ(CVorIOState::FIOState, &a);
  EXPECT_EQ(stream.getMark(), 44u);
  a.leave();
}

TEST_F(VorIOStateTest, AFocusIsLeftWhenAnExceptionPasses) {
  try {
    CVorIOFocus focus(&stream, 8, kVorIOWrite);
    EXPECT_EQ(CVorIOState::FIOState, &focus);
    throw 5;
  } catch (int) {
  }
  EXPECT_EQ(CVorIOState::FIOState, nullptr);
}

TEST_F(VorIOStateTest, AWriteCursorWritesByGranulesOnlyWhatItCovered) {
  {
    CVorIOFocus focus(&stream, 4096 + 24, kVorIOWrite);
    Write("abcdefgh" "ijk", 11);
  }
  stream.flush(false);
  // Granules 3 and 4 of the block: 16 bytes from 4120; the 5 bytes after
  // "ijk" are those of a fresh block, 0, not another file's.
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 4120, 16}}));
  EXPECT_EQ(VorFileBytes(stream, 4120, 16),
            (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 0, 0, 0, 0, 0}));
}

// A write cursor that starts or goes on in the middle of a granule the
// block knows nothing of takes the granule's bytes before its mark from the
// file, so writing the granule back keeps them.
TEST_F(VorIOStateTest, AWriteInTheMiddleOfAnUnknownGranuleKeepsTheBytesBeforeIt) {
  {
    CVorIOFocus focus(&stream, 4096 + 3, kVorIOWrite);
    Write("xy", 2);
  }
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 4096, 8), (std::vector<uint8_t>{0x11, 0x11, 0x11, 'x', 'y', 0, 0, 0}));
}

class VorIOStateOneBlock : public VorIOStateTest {
 protected:
  VorIOStateOneBlock() : VorIOStateTest(1) {}
};

TEST_F(VorIOStateOneBlock, SavedBytesCarryAPartlyWrittenGranuleAcrossBlockReuse) {
  {
    CVorIOFocus focus(&stream, 64, kVorIOWrite);
    Write("ABCDE", 5);
    stream.setMark(8192 + 8);  // another block
    {
      // Someone else reads elsewhere: the only block is reused.
      CVorIOFocus reader(&stream, 8192, kVorIORead);
      stream.readLong(kVorNullTag);
    }
    stream.setMark(64 + 5);  // back, into a fresh block
    Write("fgh", 3);
  }
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 64, 8), (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'f', 'g', 'h'}));
  EXPECT_EQ(VorFileBytes(stream, 72, 1), (std::vector<uint8_t>{0x11}));
}

TEST_F(VorIOStateTest, SavedBytesGoBackOnlyIntoTheirOwnGranule) {
  // Granules 0-1 of block 4096 hold "BBBB..." written and flushed; the block
  // stays cached but not whole-valid.
  {
    CVorIOFocus focus(&stream, 4096, kVorIOWrite);
    Write("BBBBBBBBBBBBBBBB", 16);
  }
  stream.flush(false);
  {
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    Write("AAAAA", 5);        // a partly written granule at 0
    stream.setMark(4096 + 5);  // into the middle of granule 0 of block 4096
    Write("ccc", 3);
  }
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 4096, 8), (std::vector<uint8_t>{'B', 'B', 'B', 'B', 'B', 'c', 'c', 'c'}));
  EXPECT_EQ(VorFileBytes(stream, 0, 5), (std::vector<uint8_t>{'A', 'A', 'A', 'A', 'A'}));
}

TEST_F(VorIOStateTest, WritesInProgressBelowCountAsValidButNotOwnOnes) {
  CVorIOFocus writer(&stream, 8, kVorIOWrite);
  Write("0123456789", 10);  // offsets 8..17, not yet recorded
  CVorIOBlock* block = writer.getBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(writer.isWritingToOffset(block, 12));  // only cursors below count
  {
    CVorIOState reader(&stream, 0, kVorIORead);
    reader.enter();
    EXPECT_TRUE(reader.isWritingToOffset(block, 8));
    EXPECT_TRUE(reader.isWritingToOffset(block, 23));  // rounded up to granule 2's end
    EXPECT_FALSE(reader.isWritingToOffset(block, 24));
    EXPECT_FALSE(reader.isWritingToOffset(block, 7));
    EXPECT_TRUE(block->isValidAtOffset(20));
    EXPECT_FALSE(block->isValidAtOffset(30));
    reader.leave();
  }
}

// --- update cursors ----------------------------------------------------------------------

TEST_F(VorIOStateTest, UpdateOfFiveBytesReadsBothEdgesInOneRead) {
  for (size_t i = 0; i < 64; ++i) stream.fFile[i] = uint8_t(i);
  {
    CVorIOFocus focus(&stream, 13, kVorIOUpdate);
    Write("\xA1\xA2\xA3\xA4\xA5", 5);
  }
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{false, 8, 16}}));
  stream.fLog.clear();
  stream.flush(false);
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 8, 16}}));
  std::vector<uint8_t> expected;
  for (int i = 8; i < 24; ++i) expected.push_back(uint8_t(i));
  for (int i = 0; i < 5; ++i) expected[5 + i] = uint8_t(0xA1 + i);
  EXPECT_EQ(VorFileBytes(stream, 8, 16), expected);
}

TEST_F(VorIOStateTest, UpdateEndingOnAGranuleBoundaryReadsOnlyTheHead) {
  for (size_t i = 0; i < 64; ++i) stream.fFile[i] = uint8_t(i);
  {
    CVorIOFocus focus(&stream, 13, kVorIOUpdate);
    Write("\xB1\xB2\xB3", 3);
  }
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{false, 8, 5}}));
  stream.fLog.clear();
  stream.flush(false);
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 8, 8}}));
  EXPECT_EQ(VorFileBytes(stream, 8, 8), (std::vector<uint8_t>{8, 9, 10, 11, 12, 0xB1, 0xB2, 0xB3}));
}

TEST_F(VorIOStateTest, SuccessiveUpdatesInOneGranuleKeepEachOther) {
  for (size_t i = 0; i < 64; ++i) stream.fFile[i] = uint8_t(i);
  {
    CVorIOFocus focus(&stream, 9, kVorIOUpdate);
    Write("\xC1\xC2", 2);
    Write("\xC3", 1);  // same granule: must not re-read bytes 9-10 from the file
  }
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 8, 8), (std::vector<uint8_t>{8, 0xC1, 0xC2, 0xC3, 12, 13, 14, 15}));
}

TEST_F(VorIOStateTest, UpdatePreReadsPastTheRealLengthGiveZeros) {
  stream.setFile(std::vector<uint8_t>(6, 0x22));
  stream.setLengths(64, 6);
  {
    CVorIOFocus focus(&stream, 3, kVorIOUpdate);
    Write("\xD1\xD2", 2);  // one read of granule 0, clipped at 6
  }
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{false, 0, 6}}));
  stream.setLengths(64, 8);
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 0, 8), (std::vector<uint8_t>{0x22, 0x22, 0x22, 0xD1, 0xD2, 0x22, 0, 0}));
}

// --- refocus --------------------------------------------------------------------------------

TEST_F(VorIOStateTest, RefocusPointsACursorElsewhereAndPutsItBack) {
  CVorIOState cursor(&stream, 100, kVorIORead);
  cursor.enter();
  {
    CVorIORefocus refocus(&cursor, 500, kVorIOWrite);
    EXPECT_EQ(cursor.getType(), kVorIOWrite);
    EXPECT_EQ(stream.getMark(), 500u);
    stream.writeLong(0x44434241, kVorNullTag);
  }
  EXPECT_TRUE(cursor.isEntered());
  EXPECT_EQ(cursor.getType(), kVorIORead);
  EXPECT_EQ(stream.getMark(), 100u);
  EXPECT_EQ(CVorIOState::FIOState, &cursor);
  cursor.leave();
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 500, 4), (std::vector<uint8_t>{'A', 'B', 'C', 'D'}));
}

TEST_F(VorIOStateTest, ANewStateOfTheStreamIsAReadOrWriteCursorAtZero) {
  CVorIOStateBase* r = stream.getNewIOState(VorLong(0x80000001u));
  CVorIOStateBase* w = stream.getNewIOState(VorLong(0xC0000000u));
  auto* rs = dynamic_cast<CVorIOState*>(r);
  auto* ws = dynamic_cast<CVorIOState*>(w);
  ASSERT_TRUE(rs && ws);
  EXPECT_EQ(rs->getType(), kVorIORead);
  EXPECT_EQ(ws->getType(), kVorIOWrite);
  EXPECT_EQ(rs->getMark(), 0u);
  EXPECT_FALSE(rs->isEntered());
  delete r;
  delete w;
}

}  // namespace
