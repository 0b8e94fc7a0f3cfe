// Tests of the container stream: the byte-exact value encoding, lists and
// their limits, key frames, blobs and the road of large transfers.
#include "storage/VorContainerStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorIOState.h"
#include "storage/VorStreamSeams.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Transfer = CVorMemoryContainerStream::Transfer;

// A format of the given version and mark size (formats are deleted only as
// themselves, so tests make their own derived kind).
struct VorTestFormat : CVorFormat {
  // Only the version and the mark size vary. The other arguments are fixed, so two formats made
  // here differ in just the two values the stream is tested on.
  VorTestFormat(VorULong version, VorLong markSize)
      : CVorFormat(0, version, true, true, true, true, 16, 8, markSize, 4, 4) {}
};

// The fixture of most stream tests. They write through a cursor and compare the bytes that reach
// the file, or put bytes into the file and read them through a cursor. The 0xEE fill makes a byte
// nobody wrote easy to tell from a written zero.
class VorContainerStreamTest : public ::testing::Test {
 protected:
  // A cursor left entered by an earlier test would become the current one here, so the setup stops
  // at once. The file is 3 * 4096 = 12288 bytes, and the range tests count on that size.
  void SetUp() override {
    ASSERT_EQ(CVorIOState::FIOState, nullptr);
    stream.setFile(Bytes(3 * 4096, 0xEE));
  }
  // Cursors are scoped objects, so none may remain entered, not even after a test body in which a
  // call failed.
  void TearDown() override { EXPECT_EQ(CVorIOState::FIOState, nullptr); }

  // Runs `body` with a write cursor at `mark`, flushes, and answers the
  // bytes the body wrote.
  Bytes Written(VorMark mark, const std::function<void()>& body) {
    // Taken inside the block, while the cursor is still entered; the cursor leaves at the closing
    // brace and its mark with it.
    VorMark end;
    {
      CVorIOFocus focus(&stream, mark, kVorIOWrite);
      body();
      end = stream.getMark();
    }
    // Without the flush the written bytes could still sit in cached blocks, and the comparison
    // looks at the file.
    stream.flush(false);
    return VorFileBytes(stream, mark, end - mark);
  }
  // Puts `bytes` into the file at `mark` and runs `body` with a read cursor
  // there; answers how many bytes the body consumed.
  VorULong Read(VorMark mark, const Bytes& bytes, const std::function<void()>& body) {
    // The bytes go into the file directly and not through a cursor. There is no bounds check: the
    // mark plus the size of the bytes must stay within the file.
    std::memcpy(stream.fFile.data() + mark, bytes.data(), bytes.size());
    CVorIOFocus focus(&stream, mark, kVorIORead);
    body();
    return stream.getMark() - mark;
  }

  // Declared before the stream, so it is constructed first and destroyed last, and the stream has
  // a block queue for its whole life. Tests that need another cache size close the stream before
  // they put their own queue in place.
  CVorScopedBlockQueue queue{4};
  CVorMemoryContainerStream stream;
};

// --- the value encoding ----------------------------------------------------------------

struct EncodingCase {
  // Shown by SCOPED_TRACE when the case fails, as all cases share one expectation.
  const char* name;
  std::function<void(CVorContainerStream&)> write;
  // The whole output, so a case also fails when the right bytes are followed by extra ones.
  Bytes bytes;
};

// Fixes the file format byte by byte: numbers go out with the low byte first. A round trip alone
// could not show this, since a writer and a reader with the same wrong order would still agree.
TEST_F(VorContainerStreamTest, EveryValueHasItsExactBytes) {
  // The high word is set on purpose: of 0x00012345 only 0x2345 is written, as 45 23. Being static,
  // the constant can be used by a lambda that captures nothing.
  static const VorLong kEnum = 0x00012345;
  CVorString abc("abc");
  const char16_t units[3] = {0x0041, 0x2030, 0x00FF};
  // Some rows need a closer look. The LongLong is built from high and low halves, but the low half
  // 0x05060708 comes first in the file. A native string starts with a length byte that counts
  // against the capacity, so capacity 3 leaves room for two characters. The plain string has no
  // length byte and passes its embedded zero through.
  const std::vector<EncodingCase> cases = {
      {"Long -2", [](CVorContainerStream& s) { s.writeLong(-2, kVorNullTag); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"ULong", [](CVorContainerStream& s) { s.writeULong(0x89ABCDEFu, kVorNullTag); }, {0xEF, 0xCD, 0xAB, 0x89}},
      {"UShort 0x1234", [](CVorContainerStream& s) { s.writeUShort(0x1234, kVorNullTag); }, {0x34, 0x12}},
      {"Short -2", [](CVorContainerStream& s) { s.writeShort(-2, kVorNullTag); }, {0xFE, 0xFF}},
      {"Double 1.0", [](CVorContainerStream& s) { s.writeDouble(1.0, kVorNullTag); },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"Float 1.0", [](CVorContainerStream& s) { s.writeFloat(1.0f, kVorNullTag); }, {0, 0, 0x80, 0x3F}},
      {"Boolean true", [](CVorContainerStream& s) { s.writeBoolean(true, kVorNullTag); }, {0xFF}},
      {"Boolean false", [](CVorContainerStream& s) { s.writeBoolean(false, kVorNullTag); }, {0x00}},
      {"Char", [](CVorContainerStream& s) { s.writeChar('\x9C', kVorNullTag); }, {0x9C}},
      {"ID", [](CVorContainerStream& s) { s.writeID(0x64617461, kVorNullTag); }, {0x61, 0x74, 0x61, 0x64}},
      {"Tag", [](CVorContainerStream& s) { s.writeTag(0x5AC10000u, kVorNullTag); }, {0, 0, 0xC1, 0x5A}},
      {"LongLong low then high",
       [](CVorContainerStream& s) { s.writeLongLong(EVorLongLong(0x01020304, 0x05060708), kVorNullTag); },
       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"LongDouble with zero filler", [](CVorContainerStream& s) { s.writeLongDouble(1.0, kVorNullTag); },
       {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0}},
      {"Enum low 16 bits", [](CVorContainerStream& s) { s.writeEnum(&kEnum, kVorNullTag); }, {0x45, 0x23}},
      {"Mark without format", [](CVorContainerStream& s) { s.writeMark(0x1000, kVorNullTag); }, {0, 0x10, 0, 0}},
      {"NativeString abc cap 32", [&](CVorContainerStream& s) { s.writeNativeString(abc, 32, kVorNullTag); },
       {3, 'a', 'b', 'c'}},
      {"NativeString cut at cap-1", [&](CVorContainerStream& s) { s.writeNativeString(abc, 3, kVorNullTag); },
       {2, 'a', 'b'}},
      {"Unicode in memory order", [&](CVorContainerStream& s) { s.writeUnicode(units, 3, kVorNullTag); },
       {0x41, 0x00, 0x30, 0x20, 0xFF, 0x00}},
      {"String", [](CVorContainerStream& s) { s.writeString("xy\0z", 4, kVorNullTag); }, {'x', 'y', 0, 'z'}},
      {"Logical frame", [](CVorContainerStream& s) { s.openLogical(0x82000010u, kVorNullTag); s.closeLogical(); },
       {0x10, 0, 0, 0x82, 2, 0, 0, 0, 0x10, 0, 0, 0x82}},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes at the same mark, over the bytes of the case before. Old bytes cannot help
    // a short write to pass, because the compared length is the distance the cursor moved.
    EXPECT_EQ(Written(200, [&] { c.write(stream); }), c.bytes);
  }
}

// The same value takes 4 or 8 bytes depending on the format set, and the input and output formats
// are set separately. The wide form of 0x1000 is the narrow one followed by four zero bytes.
TEST_F(VorContainerStreamTest, MarksFollowTheFormatsMarkSize) {
  VorTestFormat narrow(0x600, 4), wide(0x600, 8);
  stream.setOutputFormat(&narrow);
  EXPECT_EQ(Written(0, [&] { stream.writeMark(0x1000, kVorNullTag); }), (Bytes{0, 0x10, 0, 0}));
  stream.setOutputFormat(&wide);
  EXPECT_EQ(Written(0, [&] { stream.writeMark(0x1000, kVorNullTag); }), (Bytes{0, 0x10, 0, 0, 0, 0, 0, 0}));

  stream.setInputFormat(&wide);
  VorMark mark = 0;
  // The returned 8 is the distance the cursor moved, which shows that the upper four bytes are
  // consumed too.
  EXPECT_EQ(Read(40, {0x08, 0x30, 0, 0, 0, 0, 0, 0}, [&] { stream.readMark(mark, kVorNullTag); }), 8u);
  EXPECT_EQ(mark, 0x3008u);
  stream.setInputFormat(&narrow);
  EXPECT_EQ(Read(40, {0x08, 0x30, 0, 0}, [&] { stream.readMark(mark, kVorNullTag); }), 4u);
  // Both formats are locals of this test while the stream belongs to the fixture and outlives
  // them, so the stream must let go of them first.
  stream.setInputFormat(nullptr);
  stream.setOutputFormat(nullptr);
}

// Nothing in the bytes tells one value from the next, so the reads must follow the writes in type
// and order. One value read with the wrong width would shift all those after it.
TEST_F(VorContainerStreamTest, ValuesReadBackAsWritten) {
  const VorLong kEnum = 0x7FFF1234;
  CVorString name("a native name");
  // The second unit is zero to show that the count, and not a terminator, decides how much is
  // moved.
  const char16_t units[2] = {0x263A, 0x0000};
  Written(64, [&] {
    stream.writeShort(-12345, kVorNullTag);
    stream.writeUShort(54321, kVorNullTag);
    stream.writeLong(-123456789, kVorNullTag);
    stream.writeULong(4000000000u, kVorNullTag);
    stream.writeFloat(-2.5f, kVorNullTag);
    stream.writeDouble(3.141592653589793, kVorNullTag);
    stream.writeLongDouble(-0.125, kVorNullTag);
    stream.writeLongLong(EVorLongLong(-1, 2147483643u), kVorNullTag);
    stream.writeEnum(&kEnum, kVorNullTag);
    stream.writeBoolean(true, kVorNullTag);
    stream.writeChar('q', kVorNullTag);
    stream.writeNativeString(name, 255, kVorNullTag);
    stream.writeUnicode(units, 2, kVorNullTag);
  });
  CVorIOFocus focus(&stream, 64, kVorIORead);
  EXPECT_EQ(stream.readShort(kVorNullTag), -12345);
  EXPECT_EQ(stream.readUShort(kVorNullTag), 54321);
  EXPECT_EQ(stream.readLong(kVorNullTag), -123456789);
  EXPECT_EQ(stream.readULong(kVorNullTag), 4000000000u);
  EXPECT_EQ(stream.readFloat(kVorNullTag), -2.5f);
  EXPECT_EQ(stream.readDouble(kVorNullTag), 3.141592653589793);
  EXPECT_EQ(stream.readLongDouble(kVorNullTag), -0.125);
  EXPECT_EQ(stream.readLongLong(kVorNullTag), EVorLongLong(-1, 2147483643u));
  // Starts with all bits set. Only 16 bits are stored, so getting exactly 0x1234 shows that
  // readEnum also clears the upper half.
  VorLong e = -1;
  stream.readEnum(&e, kVorNullTag);
  EXPECT_EQ(e, 0x1234);
  EXPECT_TRUE(stream.readBoolean(kVorNullTag));
  EXPECT_EQ(stream.readChar(kVorNullTag), 'q');
  CVorString back;
  stream.readNativeString(back, 255, kVorNullTag);
  EXPECT_STREQ(back, "a native name");
  // Filled with ones, so the zero expected in the second place can only come from the read.
  char16_t unitsBack[2] = {1, 1};
  stream.readUnicode(unitsBack, 2, kVorNullTag);
  EXPECT_EQ(unitsBack[0], 0x263A);
  EXPECT_EQ(unitsBack[1], 0);
}

// The writer stores true as 0xFF, but the reader must accept other non-zero bytes as well, such as
// 0x01 and 0x80.
TEST_F(VorContainerStreamTest, AnyNonZeroByteReadsAsTrue) {
  // Each variable starts as the opposite of what is expected, so a read that sets nothing fails
  // the test.
  bool a = false, b = false, c = true;
  Read(0, {0x01, 0x80, 0x00}, [&] {
    a = stream.readBoolean(kVorNullTag);
    b = stream.readBoolean(kVorNullTag);
    c = stream.readBoolean(kVorNullTag);
  });
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(c);
}

// --- native strings ---------------------------------------------------------------------

TEST_F(VorContainerStreamTest, ANativeStringLongerThanTheCapacityIsCutAndSkipped) {
  CVorString text;
  VorLong next = 0;
  // "abc" read with capacity 3 keeps "ab"; the "c" is skipped, so the Long
  // after it is read from its own bytes.
  VorULong used = Read(10, {3, 'a', 'b', 'c', 0x78, 0x56, 0x34, 0x12}, [&] {
    stream.readNativeString(text, 3, kVorNullTag);
    next = stream.readLong(kVorNullTag);
  });
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(next, 0x12345678);
  // One length byte, three characters and four bytes of the Long: the dropped character is
  // consumed although it is not kept.
  EXPECT_EQ(used, 8u);
}

TEST_F(VorContainerStreamTest, NativeStringCapacitiesAboveTheBufferActAs256) {
  std::string long255(255, 'w');
  CVorString text;
  Bytes field(256, 'w');
  // The first byte is the length and the other 255 are text, the longest string one length byte
  // can describe.
  field[0] = 255;
  VorULong used = Read(0, field, [&] { stream.readNativeString(text, 100000, kVorNullTag); });
  // Length byte plus 255 characters. The large capacity neither cuts the text nor makes the read
  // go further.
  EXPECT_EQ(used, 256u);
  EXPECT_EQ(std::string(static_cast<const char*>(text)), long255);
}

// --- lists ----------------------------------------------------------------------------------

TEST_F(VorContainerStreamTest, AListOfThreeLongsGetsItsCountAtClose) {
  // openList puts a two-byte zero where the count belongs, and closeList replaces it with the
  // number of items. The tag given to openList does not appear in the bytes.
  Bytes bytes = Written(100, [&] {
    stream.openList(0x5AC00001u);
    EXPECT_EQ(stream.getCurrentTag(), CVorContainerStream::kListTag);
    for (VorLong v : {7, 8, 9}) {
      stream.writeLong(v, kVorNullTag);
      // Writing a value does not count it. The writer must call this once for each item, or the
      // count in the file will not match the values behind it.
      stream.incrementListCount();
    }
    stream.closeList();
  });
  EXPECT_EQ(bytes, (Bytes{3, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(stream.getCurrentTag(), kVorNullTag);

  CVorIOFocus focus(&stream, 100, kVorIORead);
  stream.openList(0x5AC00001u);
  // On reading, the count comes from the two bytes that openList consumed, before any item is
  // read.
  EXPECT_EQ(stream.countItems(), 3);
  std::vector<VorLong> values;
  for (bool more = stream.firstItem(); more; more = stream.nextItem()) values.push_back(stream.readLong(kVorNullTag));
  stream.closeList();
  EXPECT_EQ(values, (std::vector<VorLong>{7, 8, 9}));
  // The depth is an index: 0 is one open list, -1 is none.
  EXPECT_EQ(stream.getListDepth(), -1);
}

TEST_F(VorContainerStreamTest, AnEmptyListKeepsItsPlaceholderAndANestedListIsOneItem) {
  EXPECT_EQ(Written(16, [&] {
              stream.openList(kVorNullTag);
              stream.closeList();
            }),
            (Bytes{0, 0}));
  // Three increments are made, yet the outer count is 2: one for 'a' and one made by opening the
  // inner list. The increment after 'b' belongs to the inner list, because it goes to the
  // innermost open one.
  EXPECT_EQ(Written(32, [&] {
              stream.openList(kVorNullTag);
              stream.writeChar('a', kVorNullTag);
              stream.incrementListCount();
              stream.openList(kVorNullTag);  // counts as one item of the outer list
              stream.writeChar('b', kVorNullTag);
              stream.incrementListCount();
              stream.closeList();
              stream.closeList();
            }),
            (Bytes{2, 0, 'a', 1, 0, 'b'}));
}

TEST_F(VorContainerStreamTest, TheCountOfAListWhoseStartLeftTheCacheStillLands) {
  // With one block, the count's block is written back and reused while the
  // list goes on in later blocks; closeList's update cursor then reads the
  // bytes around the count from the file.
  stream.close();
  // Takes the place of the fixture's queue of four until the end of the test. The stream is closed
  // before this and again at the end, so that it holds no block of a queue that is being replaced
  // or destroyed.
  CVorScopedBlockQueue small(1);
  stream.fOpen = true;
  // The list needs 2 + 3000 * 4 = 12002 bytes from 4088 on. It ends at 16090 and crosses three
  // block borders, so the single block is reused several times before the count is patched.
  stream.setFile(Bytes(20000, 0xEE));
  Written(4088, [&] {
    stream.openList(kVorNullTag);
    for (VorLong i = 0; i < 3000; ++i) {
      stream.writeLong(i * 3, kVorNullTag);
      stream.incrementListCount();
    }
    stream.closeList();
  });
  // 3000 is 0x0BB8, stored as B8 0B. The eight bytes before it must still be 0xEE: patching two
  // bytes may not disturb their neighbours.
  EXPECT_EQ(VorFileBytes(stream, 4080, 10), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xB8, 0x0B}));
  {
    CVorIOFocus focus(&stream, 4088, kVorIORead);
    stream.openList(kVorNullTag);
    ASSERT_EQ(stream.countItems(), 3000);
    VorLong i = 0;
    for (bool more = stream.firstItem(); more; more = stream.nextItem(), ++i)
      ASSERT_EQ(stream.readLong(kVorNullTag), i * 3);
    stream.closeList();
  }
  stream.close();
}

// The writer stands in the middle of a granule when its block leaves the
// cache; closeList patches the count through an update cursor in a fresh
// block; the writer's next value must not put its old copy of the granule
// (with the 0 placeholder) back over the count.
TEST_F(VorContainerStreamTest, ACountPatchedWhileTheWritersBlockWasAwayIsKept) {
  stream.close();
  struct Eviction {
    const char* name;
    // The size of the cache for the case. It must be no larger than the number of other blocks
    // evict() touches, or the writer's block could stay cached.
    VorLong blocks;
    // Runs while the list is open, after its first item and before closeList.
    std::function<void()> evict;
  };
  const Eviction evictions[] = {
      {"a blob elsewhere takes the only block", 1,
       [&] { stream.writeBlob("blob bytes", 8192, 10, kVorNullTag); }},
      {"reads of as many other blocks as the cache holds", 4,
       [&] {
         // A nested cursor: the writer's cursor becomes current again when this one leaves, and
         // goes on from its own mark.
         CVorIOFocus reader(&stream, 0, kVorIORead);
         // Visits 4096, 8192, 12288 and 16384: four blocks for a cache of four, none of them the
         // writer's block at 0.
         for (VorMark m = 4096; m <= 4 * 4096; m += 4096) {
           stream.setMark(m);
           stream.readChar(kVorNullTag);
         }
       }},
  };
  for (const Eviction& e : evictions) {
    SCOPED_TRACE(e.name);
    CVorScopedBlockQueue cache(e.blocks);
    stream.fOpen = true;
    // Six blocks, so that the highest read, at 16384, still lies inside the file.
    stream.setFile(Bytes(6 * 4096, 0xEE));
    // The count takes 96 and 97 and the first Long 98 to 101, so the writer stops at 102, inside
    // the granule that also holds the count. The second Long then begins in that same granule. A
    // stale copy of the granule would turn the leading 1, 0 back into 0, 0.
    Written(96, [&] {
      stream.openList(kVorNullTag);
      stream.writeLong(7, kVorNullTag);
      stream.incrementListCount();
      e.evict();
      stream.closeList();
      stream.writeLong(9, kVorNullTag);
    });
    EXPECT_EQ(VorFileBytes(stream, 96, 10), (Bytes{1, 0, 7, 0, 0, 0, 9, 0, 0, 0}));
    // Closed before the round's cache is destroyed; the next round sets up a new cache and a new
    // file.
    stream.close();
  }
}

// Any other cursor that writes into the bytes a writer already wrote in its
// open granule is kept the same way, also when the update's block has left
// the cache too before the writer goes on.
TEST_F(VorContainerStreamTest, AnUpdateBehindAnInterruptedWriterIsKept) {
  stream.close();
  // Two rounds: the update's block is still cached when the writer goes on, or it has been evicted
  // as well and the updated bytes must come back from the file.
  for (bool evictedAgain : {false, true}) {
    SCOPED_TRACE(evictedAgain);
    CVorScopedBlockQueue cache(1);
    stream.fOpen = true;
    stream.setFile(Bytes(3 * 4096, 0xEE));
    // Reading in a distant block forces the only cached block out, and with it whatever the writer
    // or the update left there.
    auto elsewhere = [&] {
      CVorIOFocus reader(&stream, 8192, kVorIORead);  // takes the only block
      stream.readChar(kVorNullTag);
    };
    // The writer fills 40 to 44, the update replaces 41 and 42, and the writer goes on at 45. All
    // of this falls in the granule from 40 to 47, so the result needs bytes from both cursors: a,
    // XY, de, fgh.
    Written(40, [&] {
      stream.writeString("abcde", 5, kVorNullTag);
      elsewhere();
      {
        // Scoped, so that the update cursor has left before the writer's last string, which must
        // continue at the writer's own mark.
        CVorIOFocus update(&stream, 41, kVorIOUpdate);
        stream.writeString("XY", 2, kVorNullTag);
      }
      if (evictedAgain) elsewhere();
      stream.writeString("fgh", 3, kVorNullTag);
    });
    EXPECT_EQ(VorFileBytes(stream, 40, 8), (Bytes{'a', 'X', 'Y', 'd', 'e', 'f', 'g', 'h'}));
    stream.close();
  }
}

TEST_F(VorContainerStreamTest, GetKeyTagPeeksWithoutMoving) {
  VorTag outside = 0, inside = 0, current = 0;
  VorULong used = Read(8, {3, 0, 0x74, 0x67, 0xC1, 0x5A, 9, 9}, [&] {
    outside = stream.getKeyTag(kVorNullTag);  // no list open: not recorded
    EXPECT_EQ(stream.getMark(), 8u);
    EXPECT_EQ(stream.getCurrentTag(), kVorNullTag);
    stream.openList(kVorNullTag);
    // The two count bytes are consumed by now, so the peek sees 74 67 C1 5A, which is 0x5AC16774.
    // With a list open, the tag is also recorded as the current one.
    inside = stream.getKeyTag(kVorNullTag);
    current = stream.getCurrentTag();
    stream.closeList();
  });
  EXPECT_EQ(outside, 0x67740003u);
  EXPECT_EQ(inside, 0x5AC16774u);
  EXPECT_EQ(current, inside);
  // Only the list's count was consumed; neither of the two peeks moved the cursor.
  EXPECT_EQ(used, 2u);
}

TEST_F(VorContainerStreamTest, ListLimitsFailClearly) {
  EXPECT_EQ(VorFailureMessage([&] {
              CVorIOFocus focus(&stream, 0, kVorIOWrite);
              // Ten lists may be nested, at depths 0 to 9; the eleventh call is the one that
              // fails.
              for (int i = 0; i < 11; ++i) stream.openList(kVorNullTag);
            }),
            "Too many nested lists!");
  EXPECT_EQ(stream.getListDepth(), 9);
  // The failure leaves the ten opened lists open, so the test closes them itself, going from depth
  // 9 to -1. The write cursor left with the failure, hence a cursor for each round.
  while (stream.getListDepth() >= 0) {
    CVorIOFocus focus(&stream, 0, kVorIORead);
    stream.closeList();
  }
  EXPECT_EQ(VorFailureMessage([&] {
              CVorIOFocus focus(&stream, 0, kVorIOWrite);
              stream.openList(kVorNullTag);
              // The count must fit a signed 16-bit number. 32767 calls succeed and the last one
              // fails, leaving the count at its limit and the list open.
              for (int i = 0; i < 32768; ++i) stream.incrementListCount();
            }),
            "Too many items in a list!");
  EXPECT_EQ(stream.countItems(), 32767);
  {
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    stream.closeList();
  }
  EXPECT_EQ(VorFailureMessage([&] { stream.countItems(); }), "No list is open!");
  // The bytes 00 80 are 0x8000, which is negative as a signed 16-bit count. It is refused when the
  // list is opened, and the check below shows that the refused list does not stay open.
  EXPECT_EQ(VorFailureMessage([&] { Read(8000, {0x00, 0x80}, [&] { stream.openList(kVorNullTag); }); }),
            "Bad list item count!");
  EXPECT_EQ(stream.getListDepth(), -1);
}

// --- key frames -------------------------------------------------------------------------

struct KeyDouble {
  // Written as a Long after the class ID. The value 7 also sets the no-value flag byte.
  VorLong compareOp;
  VorTag memberTag;
  bool topFlag;
};

// Tests key frames without real keys: a KeyDouble is passed as a key pointer and the keyFrame seam
// casts it back. This works only while the stream does nothing with the pointer except hand it to
// the seam.
class VorContainerStreamKeys : public VorContainerStreamTest {
 protected:
  void SetUp() override {
    VorContainerStreamTest::SetUp();
    // The seams are shared by the whole program, so the old ones are kept here and put back in
    // TearDown. Otherwise later tests would run with these replacements.
    saved = VorGetContainerStreamSeams();
    VorGetContainerStreamSeams().keyFrame = [](const CVorKey* key, VorLong* op, VorTag* tag, bool* top) {
      const KeyDouble* k = reinterpret_cast<const KeyDouble*>(key);
      *op = k->compareOp;
      *tag = k->memberTag;
      *top = k->topFlag;
    };
    // Renumbers a single class and returns any other ID unchanged, so a 0x2D in the output proves
    // that the conversion was called.
    VorGetContainerStreamSeams().classIDNew2Old = [](VorClassID id) { return id == 0x82000003u ? 0x2Du : id; };
  }
  void TearDown() override {
    VorGetContainerStreamSeams() = saved;
    VorContainerStreamTest::TearDown();
  }
  // Writes a complete frame at mark 0 with one Long, 42, as its value. The caller counts the item,
  // as with any other list.
  Bytes Frame(const KeyDouble& k) {
    return Written(0, [&] {
      stream.openComparision(0x82000003u, reinterpret_cast<const CVorKey*>(&k), kVorNullTag);
      stream.writeLong(42, kVorNullTag);
      stream.incrementListCount();
      stream.closeComparision();
    });
  }
  VorContainerStreamSeams saved;
};

TEST_F(VorContainerStreamKeys, AComparisonFrameHoldsClassOperationTagAndAList) {
  // Class ID, operation and member tag take four bytes each, then come the two-byte count at 12
  // and the flag byte at 14, and the value starts at 15. The flag byte is inside the list but is
  // not counted as an item.
  EXPECT_EQ(Frame({2, 0x5AC06E61u, false}),
            (Bytes{0x03, 0, 0, 0x82, 2, 0, 0, 0, 0x61, 0x6E, 0xC0, 0x5A, 1, 0, 0x00, 42, 0, 0, 0}));
  // No value: the top flag bit, or compare operation 7.
  EXPECT_EQ(Frame({2, 1, true})[14], 0xFF);
  // The top flag is off here, so the operation alone causes the 0xFF.
  EXPECT_EQ(Frame({7, 1, false})[14], 0xFF);
}

TEST_F(VorContainerStreamKeys, OldFormatsGetTheOldClassNumbering) {
  // A version below the 0x600 used for the mark tests; it makes the stream convert class IDs as it
  // writes them.
  VorTestFormat old(0x501, 4);
  stream.setOutputFormat(&old);
  Bytes bytes = Frame({4, 1, false});
  stream.setOutputFormat(nullptr);
  // Only the class ID differs between the numberings, so the first four bytes are enough.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x2D, 0, 0, 0}));
  // With no conversion installed, an old format must fail instead of writing the new ID.
  VorGetContainerStreamSeams().classIDNew2Old = nullptr;
  stream.setOutputFormat(&old);
  EXPECT_EQ(VorFailureMessage([&] { Frame({4, 1, false}); }),
            "Class IDs are not set up!");
  stream.setOutputFormat(nullptr);
  // The failure inside openComparision leaves no list open.
  EXPECT_EQ(stream.getListDepth(), -1);
}

// What the key seam was handed by readKey.
struct KeyRead {
  VorClassID classID;
  VorTag memberTag;
  VorLong compareOp;
  VorShort listDepth;
};
// The callback captures nothing, so it passes what it was given to the test through this global.
KeyRead gKeyRead;

TEST_F(VorContainerStreamTest, ReadKeyReadsTheFrameAndHandsTheKeyItsList) {
  // Class ID, compare operation, member tag, then the key's list: its count.
  const Bytes frame{0x03, 0, 0, 0x82, 2, 0, 0, 0, 0x61, 0x6E, 0xC0, 0x5A, 1, 0, 0x00, 42, 0, 0, 0};
  std::memcpy(stream.fFile.data() + 300, frame.data(), frame.size());
  VorStreamSeams saved = VorGetStreamSeams();
  // Records its arguments and looks at the open list, but reads nothing from the stream and leaves
  // the key alone. The mark and the null key checked later depend on that.
  VorGetStreamSeams().keyReads = [](TVorSwizzler<CVorKey>&, VorClassID classID, VorTag memberTag,
                                    VorLong compareOp, CVorStream* s) {
    gKeyRead = {classID, memberTag, compareOp, static_cast<CVorContainerStream*>(s)->getListDepth()};
    EXPECT_EQ(s->countItems(), 1);
  };
  TVorSwizzler<CVorKey> key;
  {
    CVorIOFocus focus(&stream, 300, kVorIORead);
    stream.readKey(key, kVorNullTag, false, kVorNullTag);
    // 300 plus three four-byte fields plus the two-byte count. The flag byte and the value belong
    // to the key, and this callback does not read them.
    EXPECT_EQ(stream.getMark(), 314u);
    EXPECT_EQ(stream.getListDepth(), -1);
  }
  EXPECT_EQ(gKeyRead.classID, 0x82000003u);
  EXPECT_EQ(gKeyRead.memberTag, 0x5AC06E61u);
  EXPECT_EQ(gKeyRead.compareOp, 2);
  EXPECT_EQ(gKeyRead.listDepth, 0);  // the frame's list is open for the key

  // A key that fails while it reads itself leaves no list open.
  VorGetStreamSeams().keyReads = [](TVorSwizzler<CVorKey>&, VorClassID, VorTag, VorLong, CVorStream* s) {
    // Opens a second list inside the frame's own before failing, so readKey has two lists to close
    // and not just the one it opened.
    s->openList(kVorNullTag);
    VorFail("Bad key!");
  };
  {
    CVorIOFocus focus(&stream, 300, kVorIORead);
    VorExpectFails([&] { stream.readKey(key, kVorNullTag, false, kVorNullTag); }, "Bad key!");
    EXPECT_EQ(stream.getListDepth(), -1);
  }
  // Before the keys layer installs its entry, reading a key fails clearly.
  VorGetStreamSeams().keyReads = nullptr;
  {
    CVorIOFocus focus(&stream, 300, kVorIORead);
    VorExpectFails([&] { stream.readKey(key, kVorNullTag, false, kVorNullTag); }, "Keys are not set up!");
    EXPECT_EQ(stream.getListDepth(), -1);
  }
  // This test uses the plain stream fixture, which does not restore these seams, so it puts them
  // back itself.
  VorGetStreamSeams() = saved;
  EXPECT_EQ(key, nullptr);
}

// --- attributes -------------------------------------------------------------------------

class VorContainerStreamSeamsTest : public ::testing::Test {
 protected:
  // Kept and restored around each test, as the seams are shared by the whole program.
  void SetUp() override { saved = VorGetContainerStreamSeams(); }
  void TearDown() override { VorGetContainerStreamSeams() = saved; }
  VorContainerStreamSeams saved;
};

TEST_F(VorContainerStreamSeamsTest, ADatabaseGivesTheStreamItsCreatorTypeAndLength) {
  int database = 0;  // stands for a database: only its address is passed on
  VorGetContainerStreamSeams().databaseAttributes = nullptr;  // as before the database layer
  // The constructor itself asks for the attributes, so the failure comes while the stream is being
  // made.
  EXPECT_EQ(
      VorFailureMessage([&] { CVorMemoryContainerStream s(reinterpret_cast<CVorDatabase*>(&database)); }),
      "Databases cannot give a stream its attributes until the library is started!");
  VorGetContainerStreamSeams().databaseAttributes = [](CVorDatabase*, VorULong* creator, VorULong* type,
                                                       VorULong* length) {
    *creator = 0x43524541u;
    *type = 0x54595045u;
    *length = 8192;
  };
  CVorMemoryContainerStream s(reinterpret_cast<CVorDatabase*>(&database));
  EXPECT_EQ(s.getCreator(), 0x43524541u);
  EXPECT_EQ(s.getType(), 0x54595045u);
  EXPECT_EQ(s.getLength(), 8192u);
  // One length from the database sets both the logical and the real length.
  EXPECT_EQ(s.getRealLength(), 8192u);
  EXPECT_EQ(s.getListDepth(), -1);
  EXPECT_EQ(s.getDatabase(), nullptr);  // no location yet
}

// --- blobs ------------------------------------------------------------------------------------

class VorContainerStreamBlobs : public VorContainerStreamTest {
 protected:
  void SetUp() override {
    VorContainerStreamTest::SetUp();
    // The budget counters are static and shared with other tests. They are kept here, both to
    // restore them later and as the starting point for checking what a read charged.
    used = CVorRecyclable::FCacheUsed;
    size = CVorRecyclable::FCacheSize;
    CVorRecyclable::FCacheSize = 0;  // no recycling in these tests
  }
  void TearDown() override {
    CVorRecyclable::FCacheUsed = used;
    CVorRecyclable::FCacheSize = size;
    VorContainerStreamTest::TearDown();
  }
  VorLong used = 0, size = 0;
};

TEST_F(VorContainerStreamBlobs, ABlobIsReadAtItsMarkAndChargedToTheBudget) {
  for (int i = 0; i < 16; ++i) stream.fFile[100 + i] = uint8_t(0x30 + i);
  // The cursor stands at 7, away from the blob, to show that readBlob goes to its own mark and
  // returns.
  CVorIOFocus focus(&stream, 7, kVorIORead);
  VorLong length = 16;
  void* bytes = stream.readBlob(100, length, false, kVorNullTag);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(VorFileBytes(stream, 100, 16), Bytes(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + 16));
  EXPECT_EQ(stream.getMark(), 7u);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 16);
  // The caller owns the bytes and frees them with std::free. That does not touch the charge, which
  // TearDown takes back by restoring the counter.
  std::free(bytes);
}

TEST_F(VorContainerStreamBlobs, EmptyOrOutOfRangeBlobsReadNothing) {
  CVorIOFocus focus(&stream, 0, kVorIORead);
  // A zero or negative length gives null, and the length variable is set to 0, so the caller sees
  // that nothing was read.
  for (VorLong asked : {0, -5}) {
    VorLong length = asked;
    EXPECT_EQ(stream.readBlob(100, length, false, kVorNullTag), nullptr);
    EXPECT_EQ(length, 0);
  }
  VorLong length = 16;
  // Mark 0 means no blob, even with a positive length.
  EXPECT_EQ(stream.readBlob(0, length, false, kVorNullTag), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
  // Two ways to leave the file. 12273 + 16 is 12289, one byte past the end. 0xFFFFFFF0 + 16 wraps
  // to 0 in 32 bits, so comparing only the sum with the length would let it through. Neither may
  // leave a charge behind.
  for (VorMark mark : {VorMark(3 * 4096 - 15), VorMark(0xFFFFFFF0u)}) {
    length = 16;
    EXPECT_EQ(VorFailureMessage([&] { stream.readBlob(mark, length, false, kVorNullTag); }), "File read failed!");
    EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
  }
}

TEST_F(VorContainerStreamBlobs, AFailedBlobReadGivesItsChargeBack) {
  stream.fReadsBeforeFailure = 0;
  CVorIOFocus focus(&stream, 0, kVorIORead);
  // 12088 bytes from 100 end at 12188, inside the file. The range is valid, so the failure comes
  // from the transfer, after the blob has been charged.
  VorLong length = 3 * 4096 - 200;
  EXPECT_EQ(VorFailureMessage([&] { stream.readBlob(100, length, false, kVorNullTag); }), "File read failed!");
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
  // Whatever cursor the blob read used has left, and the caller's cursor is current again despite
  // the failure.
  EXPECT_EQ(CVorIOState::FIOState, &focus);
}

TEST_F(VorContainerStreamBlobs, WriteBlobPutsTheBytesAtTheMarkAndComesBack) {
  {
    CVorIOFocus focus(&stream, 5, kVorIOWrite);
    stream.writeBlob("hello", 200, 5, kVorNullTag);
    // Null bytes write nothing even though the length is 5; the 0xEE at 300 checked below must
    // survive.
    stream.writeBlob(nullptr, 300, 5, kVorNullTag);
    EXPECT_EQ(stream.getMark(), 5u);
  }
  stream.flush(false);
  EXPECT_EQ(VorFileBytes(stream, 200, 5), (Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(VorFileBytes(stream, 300, 1), (Bytes{0xEE}));
}

// --- the road of large transfers -------------------------------------------------------------------

TEST_F(VorContainerStreamTest, ALargeWriteSplitsIntoCacheDirectAndCache) {
  stream.setFile(Bytes(16384, 0));
  Bytes data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 1);
  {
    CVorIOFocus focus(&stream, 8192, kVorIOWrite);  // cache blocks 4096 and 8192
    stream.writeLong(1, kVorNullTag);
    stream.setMark(4096);
    stream.writeLong(2, kVorNullTag);
  }
  // Drops the transfers of the preparation, so the log holds just what the large write causes.
  stream.fLog.clear();
  {
    CVorIOFocus focus(&stream, 4000, kVorIOWrite);
    // The range from 4000 to 14000 splits into 96 bytes up to 4096, two whole blocks up to 12288,
    // and 1712 bytes after that.
    stream.writeChunk(data.data(), 10000, kVorNullTag);
    EXPECT_EQ(stream.getMark(), 14000u);
  }
  // The cached blocks 4096 and 8192 were written back (their one dirty
  // granule each), then the 8192 whole bytes went straight to the file.
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 4096, 8}, {true, 8192, 8}, {true, 4096, 8192}}));
  // The cached copies must be gone after the direct write. If they stayed, later reads would see
  // old bytes, and a write-back could put them over the new ones.
  EXPECT_EQ(stream.getBlockList().findBlock(4096), nullptr);
  EXPECT_EQ(stream.getBlockList().findBlock(8192), nullptr);
  stream.fLog.clear();
  stream.flush(false);
  // 1712 bytes through the cache at 12288, then 96 at 4000: the first block
  // is written last.
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{true, 12288, 1712}, {true, 4000, 96}}));
  EXPECT_EQ(VorFileBytes(stream, 4000, 10000), data);
}

TEST_F(VorContainerStreamTest, ALargeReadTakesWholeBlocksStraightFromTheFile) {
  for (size_t i = 0; i < stream.fFile.size(); ++i) stream.fFile[i] = uint8_t(i * 5);
  Bytes back(9000);
  {
    CVorIOFocus focus(&stream, 100, kVorIORead);
    stream.readChunk(back.data(), 9000, kVorNullTag);
  }
  // 9000 bytes from 100 are 3996 from the first block, all of the second and 908 of the third.
  // Each block is transferred once, and the two partly used ones are still read whole.
  EXPECT_EQ(stream.fLog, (std::vector<Transfer>{{false, 0, 4096}, {false, 4096, 4096}, {false, 8192, 4096}}));
  EXPECT_EQ(back, VorFileBytes(stream, 100, 9000));
}

// Past the real length a read answers zeros whatever its size, also the
// whole blocks that go straight to the file.
TEST_F(VorContainerStreamTest, AnyReadPastTheRealLengthGivesZeros) {
  Bytes file(5000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + 1);
  stream.setFile(file);
  // From 4096 there are 5000 - 4096 = 904 real bytes. The first count stays within them, the
  // second is exactly two whole blocks, and the third has three whole blocks and a 50-byte rest.
  for (VorULong count : {VorULong(100), VorULong(8192), VorULong(3 * 4096 + 50)}) {
    SCOPED_TRACE(count);
    // Filled with 0xAA, so zeros must have been written by the read and cannot be left over.
    Bytes back(count, 0xAA);
    stream.fLog.clear();
    CVorIOFocus focus(&stream, 4096, kVorIORead);
    stream.readChunk(back.data(), VorLong(count), kVorNullTag);
    Bytes expected(file.begin() + 4096, file.end());
    // Cuts the expectation for the count of 100 and pads it with zeros for the larger ones.
    expected.resize(count, 0);
    EXPECT_EQ(back, expected);
    // The zeros are made by the stream: no transfer may ask the file for bytes past its end.
    for (const Transfer& t : stream.fLog) EXPECT_LE(t.offset + VorULong(t.length), 5000u);
  }
}

TEST_F(VorContainerStreamTest, SetLengthDropsOnlyTheBlocksPastTheNewLength) {
  {
    CVorIOFocus focus(&stream, 0, kVorIORead);
    // Brings all three blocks into the cache, so that setLength has something to keep and
    // something to drop.
    for (VorMark m : {0u, 4096u, 8192u}) {
      stream.setMark(m);
      stream.readChar(kVorNullTag);
    }
  }
  // 5000 lies inside the block at 4096, which still holds valid bytes and stays. The block at 8192
  // is wholly past the end and goes.
  stream.setLength(5000, true);
  EXPECT_NE(stream.getBlockList().findBlock(4096), nullptr);
  EXPECT_EQ(stream.getBlockList().findBlock(8192), nullptr);
  EXPECT_EQ(stream.getLength(), 5000u);
  EXPECT_EQ(stream.getRealLength(), 5000u);
  // With false the real length is left as it was, at 5000.
  stream.setLength(8192, false);
  EXPECT_EQ(stream.getRealLength(), 5000u);
}

// A count of 0 moves nothing: no null pointer reaches a copy, the mark
// stays, nothing is written to the buffer.
TEST_F(VorContainerStreamTest, ZeroCountsMoveNothing) {
  {
    CVorIOFocus focus(&stream, 16, kVorIOWrite);
    stream.writeLong(5, kVorNullTag);  // the cursor now holds a block
    stream.writeChunk(nullptr, 0, kVorNullTag);
    stream.writeString(nullptr, 0, kVorNullTag);
    stream.writeUnicode(nullptr, 0, kVorNullTag);
    EXPECT_EQ(stream.getMark(), 20u);
  }
  CVorIOFocus focus(&stream, 16, kVorIORead);
  EXPECT_EQ(stream.readLong(kVorNullTag), 5);  // a whole-valid block now
  // A recognizable value, so that even a single unit stored by a zero count would show.
  char16_t units[1] = {0x4141};
  stream.readChunk(nullptr, 0, kVorNullTag);
  stream.readString(units, 0, kVorNullTag);
  stream.readUnicode(units, 0, kVorNullTag);
  EXPECT_EQ(units[0], 0x4141);
  EXPECT_EQ(stream.getMark(), 20u);
}

TEST_F(VorContainerStreamTest, MisuseFailsClearly) {
  EXPECT_EQ(VorFailureMessage([&] { stream.readLong(kVorNullTag); }), "No I/O cursor of this stream is entered!");
  EXPECT_EQ(VorFailureMessage([&] {
              CVorIOFocus focus(&stream, 0, kVorIORead);
              stream.writeLong(1, kVorNullTag);
            }),
            "Cannot write through a read cursor!");
  EXPECT_EQ(VorFailureMessage([&] {
              // Four bytes from 0xFFFFFFFE do not fit below the 32-bit limit. The end would wrap
              // to 2, so this must fail and not land at the start of the file.
              CVorIOFocus focus(&stream, 0xFFFFFFFEu, kVorIOWrite);
              stream.writeLong(1, kVorNullTag);
            }),
            "File write failed!");
  EXPECT_EQ(VorFailureMessage([&] {
              CVorIOFocus focus(&stream, 0xFFFFFFFEu, kVorIORead);
              stream.readLong(kVorNullTag);
            }),
            "File read failed!");
  EXPECT_EQ(VorFailureMessage([&] {
              CVorIOFocus focus(&stream, 0, kVorIORead);
              char buffer[4];
              // A negative count is refused as a failed read and is not treated like a count of 0,
              // which does nothing.
              stream.readChunk(buffer, -1, kVorNullTag);
            }),
            "File read failed!");
}

}  // namespace
