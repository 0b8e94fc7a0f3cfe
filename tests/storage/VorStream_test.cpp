// Tests of the tagged stream's base behaviours: every typed operation moves
// its bytes in memory order as exactly one chunk, with the caller's tag.
#include "storage/VorStream.h"

#include <gtest/gtest.h>

#include "tests/storage/support/VorFileTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "storage/VorStreamSeams.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

namespace {

// A stream over a byte vector. Writes overwrite or append at the position;
// reads past the end fail like a file stream's would.
class MemoryStream : public CVorStream {
 public:
  VorClassID getClassID() const override { return 0x6D656D73; }
  VorMark getMark() const override { return fAt; }
  void setMark(VorMark mark) override { fAt = mark; }
  VorULong getLength() const override { return VorULong(bytes.size()); }

  // The vector grows only when the write ends past it, so writing over earlier bytes keeps the
  // tail: 3 bytes at 20 in a 32-byte stream leave the size at 32.
  void writeChunk(const void* data, VorLong count, VorTag tag) override {
    ++chunkCalls;
    tags.push_back(tag);
    if (fAt + size_t(count) > bytes.size()) bytes.resize(fAt + size_t(count));
    if (count > 0) std::memcpy(bytes.data() + fAt, data, size_t(count));  // data may be null for 0
    fAt += VorMark(count);
  }
  void readChunk(void* data, VorLong count, VorTag tag) override {
    // Counted and tagged before the failure check, so a refused chunk still shows up. A test that
    // finds chunkCalls at 0 after a failure knows the request was turned down before it got here.
    ++chunkCalls;
    tags.push_back(tag);
    // Failing here leaves both the position and the caller's buffer as they were.
    if (failReads || fAt + size_t(count) > bytes.size()) VorFail("File read failed!");
    if (count > 0) std::memcpy(data, bytes.data() + fAt, size_t(count));
    fAt += VorMark(count);
  }

  std::vector<uint8_t> bytes;
  std::vector<VorTag> tags;
  int chunkCalls = 0;
  // Makes readChunk fail even for bytes that exist, which reaches the error paths that lie behind
  // a passed range check.
  bool failReads = false;

 private:
  VorMark fAt = 0;
};

// Takes ints so that a list can mix values such as 0xFE and 'a' without narrowing errors; each is
// cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(uint8_t(b));
  return out;
}

constexpr VorTag kTag = 0x5AC01234;

TEST(VorStreamBase, TypedWritesAreOneChunkInMemoryOrderWithTheTag) {
  // Expected bytes are low byte first: -2 is 0xFFFFFFFE and gives FE FF FF FF. Three cases are
  // less obvious. An enum stores only its low 16 bits, so 0x00012345 becomes 45 23. A long double
  // takes 8 bytes, the same as a double. A LongLong stores its high half before its low half, so
  // (1, 2) becomes 1 0 0 0 2 0 0 0.
  struct Case {
    const char* name;
    std::function<void(CVorStream&)> write;
    std::vector<uint8_t> expected;
  };
  // The host is little-endian, so memory order is the file order here.
  const std::vector<Case> cases = {
      {"Long -2", [](CVorStream& s) { s.writeLong(-2, kTag); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {"UShort", [](CVorStream& s) { s.writeUShort(0x1234, kTag); }, Bytes({0x34, 0x12})},
      {"Short", [](CVorStream& s) { s.writeShort(-2, kTag); }, Bytes({0xFE, 0xFF})},
      {"ULong", [](CVorStream& s) { s.writeULong(0x01020304, kTag); }, Bytes({4, 3, 2, 1})},
      {"ID", [](CVorStream& s) { s.writeID(7, kTag); }, Bytes({7, 0, 0, 0})},
      {"Tag", [](CVorStream& s) { s.writeTag(0x11223344, kTag); }, Bytes({0x44, 0x33, 0x22, 0x11})},
      {"Double 1.0", [](CVorStream& s) { s.writeDouble(1.0, kTag); },
       Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"Float 1.0", [](CVorStream& s) { s.writeFloat(1.0f, kTag); }, Bytes({0, 0, 0x80, 0x3F})},
      {"LongDouble", [](CVorStream& s) { s.writeLongDouble(1.0, kTag); },
       Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"LongLong", [](CVorStream& s) { s.writeLongLong(EVorLongLong(1, 2), kTag); },
       Bytes({1, 0, 0, 0, 2, 0, 0, 0})},
      {"Boolean true", [](CVorStream& s) { s.writeBoolean(true, kTag); }, Bytes({0xFF})},
      {"Boolean false", [](CVorStream& s) { s.writeBoolean(false, kTag); }, Bytes({0x00})},
      {"Char", [](CVorStream& s) { s.writeChar('x', kTag); }, Bytes({'x'})},
      {"Enum", [](CVorStream& s) { uint32_t e = 0x00012345; s.writeEnum(&e, kTag); },
       Bytes({0x45, 0x23})},
      {"Unicode", [](CVorStream& s) { const char16_t u[] = {1, 2, 0x303}; s.writeUnicode(u, 3, kTag); },
       Bytes({1, 0, 2, 0, 3, 3})},
      {"String", [](CVorStream& s) { s.writeString("abc", 3, kTag); }, Bytes({'a', 'b', 'c'})},
      {"Bits", [](CVorStream& s) { const uint8_t b[] = {9, 8}; s.writeBits(b, 2, kTag); }, Bytes({9, 8})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh stream for each case, so the bytes, the call count and the tags belong to one write
    // alone.
    MemoryStream stream;
    c.write(stream);
    EXPECT_EQ(stream.bytes, c.expected);
    EXPECT_EQ(stream.chunkCalls, 1);
    ASSERT_EQ(stream.tags.size(), 1u);
    EXPECT_EQ(stream.tags[0], kTag);
  }
}

// The bytes carry no type information, so the reads must follow the order of the writes exactly.
// One read of the wrong width would shift every value after it; the last check, that the position
// equals the length, catches a width error at the end too.
TEST(VorStreamBase, TypedReadsGiveBackWhatWasWritten) {
  MemoryStream s;
  // Has a bit above the low 16, which the stored form drops; the read below therefore expects
  // 0x2345.
  uint32_t e = 0x00012345;
  const char16_t units[] = {0x41, 0x1234, 0xFFFF};
  s.writeLong(-2, kTag);
  s.writeUShort(0xBEEF, kTag);
  s.writeShort(-300, kTag);
  s.writeULong(0xDEADBEEF, kTag);
  s.writeDouble(-2.5, kTag);
  s.writeFloat(0.25f, kTag);
  s.writeLongDouble(3.5, kTag);
  s.writeLongLong(EVorLongLong(-1, 0x7FFFFFFF), kTag);
  s.writeEnum(&e, kTag);
  s.writeUnicode(units, 3, kTag);
  s.writeChar('q', kTag);
  s.writeID(99, kTag);
  s.writeTag(0x50C06D61, kTag);
  s.setMark(0);
  EXPECT_EQ(s.readLong(kTag), -2);
  EXPECT_EQ(s.readUShort(kTag), 0xBEEF);
  EXPECT_EQ(s.readShort(kTag), -300);
  EXPECT_EQ(s.readULong(kTag), 0xDEADBEEFu);
  EXPECT_EQ(s.readDouble(kTag), -2.5);
  EXPECT_EQ(s.readFloat(kTag), 0.25f);
  EXPECT_EQ(s.readLongDouble(kTag), 3.5);
  EVorLongLong ll = s.readLongLong(kTag);
  EXPECT_EQ(ll.high, -1);
  EXPECT_EQ(ll.low, 0x7FFFFFFFu);
  // Starts with all bits set, so a read that filled only the low half would leave 0xFFFF2345 and
  // be noticed.
  uint32_t readBack = 0xFFFFFFFF;
  s.readEnum(&readBack, kTag);
  EXPECT_EQ(readBack, 0x00002345u);  // high 16 bits cleared
  char16_t back[3] = {};
  s.readUnicode(back, 3, kTag);
  EXPECT_EQ(std::memcmp(back, units, 6), 0);
  EXPECT_EQ(s.readChar(kTag), 'q');
  EXPECT_EQ(s.readID(kTag), 99);
  EXPECT_EQ(s.readTag(kTag), 0x50C06D61u);
  EXPECT_EQ(s.getMark(), s.getLength());
}

// Writing true stores 0xFF, but reading must not depend on that one value. Each read takes one
// byte, so the four answers match the four bytes in turn.
TEST(VorStreamBase, AnyNonZeroByteReadsAsTrue) {
  MemoryStream s;
  s.bytes = Bytes({0x01, 0x80, 0x00, 0xFF});
  EXPECT_TRUE(s.readBoolean(kTag));
  EXPECT_TRUE(s.readBoolean(kTag));
  EXPECT_FALSE(s.readBoolean(kTag));
  EXPECT_TRUE(s.readBoolean(kTag));
}

// MemoryStream overrides only the class ID, position, length and chunk methods, so the answers
// checked here come from CVorStream itself. A derived stream that overrides none of them gets the
// same ones.
TEST(VorStreamBase, DefaultAnswers) {
  MemoryStream s;
  EXPECT_EQ(s.getCurrentTag(), 0x00C00000u);
  EXPECT_EQ(s.getCreator(), 0u);
  EXPECT_EQ(s.getType(), 0u);
  EXPECT_EQ(s.getCompOpFromOperator(5), 5);
  EXPECT_EQ(s.countItems(), 0);
  EXPECT_FALSE(s.firstItem());
  EXPECT_FALSE(s.nextItem());
  EXPECT_FALSE(s.isContainerStream());
  EXPECT_FALSE(s.isFilterStream());
  EXPECT_FALSE(s.isRPCStream());
  EXPECT_FALSE(s.isReadOnly());
  EXPECT_TRUE(s.isOpen());
  EXPECT_EQ(s.getInputFormat(), nullptr);
  EXPECT_EQ(s.getOutputFormat(), nullptr);
  // The caller owns the returned state: it is entered, left and then deleted through the base
  // pointer.
  CVorIOStateBase* state = s.getNewIOState(0xC0000000);
  ASSERT_NE(state, nullptr);
  state->enter();
  state->leave();
  delete state;
}

TEST(VorStreamBase, LengthFieldIsStoredByTheBase) {
  // Undoes MemoryStream's override, which answers with the vector's size, so that the value kept
  // by setLength is the one read back.
  struct Bare : MemoryStream {
    VorULong getLength() const override { return CVorStream::getLength(); }
  } s;
  EXPECT_EQ(s.getLength(), 0u);
  s.setLength(1234, true);
  EXPECT_EQ(s.getLength(), 1234u);
}

// The buffers start with text in them and the read is made to fail. A zero first unit afterwards
// means that a caller who catches the failure finds an empty string, not the old text.
TEST(VorStreamBase, ReadStringAndUnicodeClearTheFirstUnitBeforeReading) {
  MemoryStream s;
  s.failReads = true;
  char text[4] = {'x', 'y', 'z', 0};
  char16_t units[2] = {0x41, 0};
  VorExpectFails([&] { s.readString(text, 3, kTag); }, "File read failed!");
  EXPECT_EQ(text[0], 0);
  VorExpectFails([&] { s.readUnicode(units, 1, kTag); }, "File read failed!");
  EXPECT_EQ(units[0], 0);
}

// A count of 0 writes nothing into the caller's buffer (which may have no
// room at all) and moves no bytes; a unit count whose byte count does not
// fit 32 bits is refused before anything moves.
TEST(VorStreamBase, ZeroAndOversizedTextCounts) {
  MemoryStream s;
  s.bytes = Bytes({1, 2, 3, 4});
  // Room for a single unit with a recognisable value: a terminator or cleared first unit written
  // for a count of 0 would change it.
  char16_t units[1] = {0x4141};
  char text[1] = {'x'};
  s.readUnicode(units, 0, kTag);
  s.readString(text, 0, kTag);
  EXPECT_EQ(units[0], 0x4141);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(s.getMark(), 0u);
  s.writeUnicode(nullptr, 0, kTag);
  EXPECT_EQ(s.bytes, Bytes({1, 2, 3, 4}));
  // Taken after the calls with a count of 0, which may or may not reach the chunk methods; only
  // the refused counts below must add none.
  int calls = s.chunkCalls;
  // At 2 bytes a unit, 0x40000000 units need 0x80000000 bytes, one more than a signed 32-bit count
  // can hold, so it is the smallest count that must be refused. 0x7FFFFFFF is the largest count
  // there is, and -1 stands for the negative ones.
  for (VorLong count : {VorLong(0x40000000), VorLong(0x7FFFFFFF), VorLong(-1)}) {
    SCOPED_TRACE(count);
    VorExpectFails([&] { s.readUnicode(units, count, kTag); }, "File read failed!");
    VorExpectFails([&] { s.writeUnicode(units, count, kTag); }, "File write failed!");
  }
  EXPECT_EQ(s.chunkCalls, calls);
  EXPECT_EQ(units[0], 0x4141);
}

// --- fixed-field native strings -------------------------------------------

TEST(VorStreamNativeString, FieldIsAsLongAsTheCapacity) {
  // The field is one length byte, the characters, then zeros up to fieldLength. At most
  // fieldLength - 1 characters are kept, so 20 characters in a field of 11 store the first 10.
  struct Case {
    size_t textLength;
    VorLong capacity;
    int lengthByte;
    size_t fieldLength;
  };
  const Case cases[] = {
      {255, 256, 255, 256},  // the whole text fits in the largest field
      {20, 11, 10, 11},      // cut to capacity - 1, no padding
      {3, 11, 3, 11},        // 3 characters and 7 padding bytes
      {0, 1, 0, 1},          // just the length byte
      {5, 0, 5, 255},        // capacity 0 is a field of 255 bytes
      {5, 300, 5, 256},      // above 256 acts as 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.textLength << " chars, capacity " << c.capacity);
    CVorString text;
    // Fills the string's own buffer directly. The longest case writes 255 characters and a
    // terminator, so the buffer must hold 256 bytes.
    char* chars = text;
    for (size_t i = 0; i < c.textLength; ++i) chars[i] = char('a' + i % 26);
    chars[c.textLength] = 0;
    MemoryStream s;
    s.writeNativeString(text, c.capacity, kTag);
    EXPECT_EQ(s.chunkCalls, 1);
    ASSERT_EQ(s.bytes.size(), c.fieldLength);
    EXPECT_EQ(s.bytes[0], c.lengthByte);
    EXPECT_EQ(std::memcmp(s.bytes.data() + 1, chars, size_t(c.lengthByte)), 0);
    // The padding has to be zeros, not leftovers from memory: 3 characters in a field of 11 leave
    // bytes 4 to 10 to check.
    for (size_t i = 1 + size_t(c.lengthByte); i < c.fieldLength; ++i) EXPECT_EQ(s.bytes[i], 0);

    s.setMark(0);
    // Starts non-empty so that the case without characters shows the old text being replaced.
    CVorString back("junk");
    s.readNativeString(back, c.capacity, kTag);
    EXPECT_EQ(std::string(static_cast<const char*>(back)), std::string(chars, size_t(c.lengthByte)));
    // The whole field is consumed, padding included, whatever the text length; otherwise the next
    // value would be read from inside the padding.
    EXPECT_EQ(s.getMark(), c.fieldLength);
  }
}

TEST(VorStreamNativeString, StoredLengthAboveTheCapacityIsClampedAndTheReaderStaysInStep) {
  MemoryStream s;
  // An 11-byte field whose length byte claims 200 characters, then a Long.
  s.bytes = Bytes({200, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0x2A, 0, 0, 0});
  CVorString text;
  // Capacity 11 leaves room for 10 characters, so the stored 200 is cut to 10. The position still
  // moves by the 11 bytes of the field, which puts the next read on 0x2A, or 42. Following the
  // stored length instead would run past the 15 bytes there are.
  s.readNativeString(text, 11, kTag);
  EXPECT_STREQ(static_cast<const char*>(text), "abcdefghij");
  EXPECT_EQ(s.readLong(kTag), 42);
}

// --- blobs ------------------------------------------------------------------

// Blob reads charge the process-wide budget; each test puts it back.
class VorStreamBlob : public testing::Test {
 protected:
  void SetUp() override {
    fSavedUsed = CVorRecyclable::FCacheUsed;
    fSavedSize = CVorRecyclable::FCacheSize;
    CVorRecyclable::FCacheSize = 0;  // no recycling in these tests
  }
  // Also removes charges left by successful reads: freeing a blob with std::free does not lower
  // FCacheUsed.
  void TearDown() override {
    CVorRecyclable::FCacheUsed = fSavedUsed;
    CVorRecyclable::FCacheSize = fSavedSize;
  }
  VorLong fSavedUsed = 0;
  VorLong fSavedSize = 0;
};

// The budget figures are 32-bit: a charge that would pass that range is
// refused before anything is charged or allocated.
TEST_F(VorStreamBlob, AChargeBeyondThe32BitRangeIsRefused) {
  // Tried with no budget and with the largest one, since the refusal must come from the range of
  // the figure and not from the budget's size.
  for (VorLong size : {VorLong(0), VorLong(0x7FFFFFFF)}) {
    SCOPED_TRACE(size);
    CVorRecyclable::FCacheSize = size;
    // This is 255 below 0x7FFFFFFF, so a charge of 0x1000 (4096) cannot be added without overflow.
    CVorRecyclable::FCacheUsed = 0x7FFFFF00;
    VorExpectFails([&] { VorStreamTakeBlobBuffer(8, 0x1000, 0xFFFFFFFFu); }, "Out of memory!");
    EXPECT_EQ(CVorRecyclable::FCacheUsed, 0x7FFFFF00);
  }
}

TEST_F(VorStreamBlob, ReadsAtTheMarkAndReturnsToThePosition) {
  MemoryStream s;
  s.bytes.resize(200);
  // Each byte holds its own index, so bytes read from the wrong offset would not compare equal.
  for (size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = uint8_t(i);
  s.setMark(7);
  // Passed by reference: it gives the wanted length and comes back as the length read.
  VorLong length = 16;
  VorLong before = CVorRecyclable::FCacheUsed;
  void* blob = s.readBlob(100, length, false, kTag);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, before + 16);  // the caller owns the charge
  EXPECT_EQ(length, 16);
  EXPECT_EQ(std::memcmp(blob, s.bytes.data() + 100, 16), 0);
  EXPECT_EQ(s.getMark(), 7u);
  EXPECT_EQ(s.tags.back(), kVorNullTag);  // the bytes are untagged
  std::free(blob);
}

// Nothing to read is not a failure: the result is null, and a negative length comes back as 0, so
// the caller never sees a negative size. Neither the budget nor the position is touched.
TEST_F(VorStreamBlob, LengthOfZeroOrLessReadsNothing) {
  for (VorLong asked : {0, -1, -100000}) {
    MemoryStream s;
    s.bytes.resize(64);
    s.setMark(3);
    VorLong length = asked;
    VorLong before = CVorRecyclable::FCacheUsed;
    EXPECT_EQ(s.readBlob(10, length, false, kTag), nullptr);
    EXPECT_EQ(CVorRecyclable::FCacheUsed, before);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(s.chunkCalls, 0);
    EXPECT_EQ(s.getMark(), 3u);
  }
}

TEST_F(VorStreamBlob, RangePastTheEndIsARefusedRead) {
  MemoryStream s;
  s.bytes.resize(64);
  // 60 + 16 is 76, past the 64 bytes of the stream.
  VorLong length = 16;
  VorLong before = CVorRecyclable::FCacheUsed;
  VorExpectFails([&] { s.readBlob(60, length, false, kTag); }, "File read failed!");
  EXPECT_EQ(s.chunkCalls, 0);  // refused before reading
  EXPECT_EQ(CVorRecyclable::FCacheUsed, before);
  // Mark plus length is 0x17FFFFFEF here, more than 32 bits hold; the range must be refused all
  // the same.
  VorLong huge = 0x7FFFFFFF;
  VorExpectFails([&] { s.readBlob(0xFFFFFFF0u, huge, false, kTag); }, "File read failed!");
}

TEST_F(VorStreamBlob, FailedReadGivesTheChargeBackAndFreesTheBuffer) {
  MemoryStream s;
  s.bytes.resize(64);
  // The range 8 to 24 lies inside the 64 bytes, so the request passes the range check and fails
  // only in readChunk, after the buffer has been charged.
  s.failReads = true;
  VorLong length = 16;
  VorLong before = CVorRecyclable::FCacheUsed;
  s.setMark(3);
  VorExpectFails([&] { s.readBlob(8, length, false, kTag); }, "File read failed!");
  EXPECT_EQ(CVorRecyclable::FCacheUsed, before);  // the charge was given back
  // The sanitizer run checks that the buffer was freed.
}

// Unlike the bytes of a blob read, which go untagged, written blob bytes carry the caller's tag.
TEST_F(VorStreamBlob, WriteGoesToTheMarkAndReturns) {
  MemoryStream s;
  s.bytes.resize(32);
  s.setMark(5);
  const uint8_t data[] = {1, 2, 3};
  s.writeBlob(data, 20, 3, kTag);
  EXPECT_EQ(s.getMark(), 5u);
  EXPECT_EQ(s.bytes[20], 1);
  EXPECT_EQ(s.bytes[22], 3);
  EXPECT_EQ(s.tags.back(), kTag);
  s.writeBlob(nullptr, 0, 3, kTag);  // null data writes nothing
  EXPECT_EQ(s.chunkCalls, 1);
}

// --- the layers above --------------------------------------------------------

// What the object seam saw, in order.
struct ObjectCall {
  bool write;
  CVorPersistBase* object;
  CVorStream* stream;
  VorTag tag;
};
// The recording lambdas capture nothing, so they need a global to write to. It is cleared before
// they are installed.
std::vector<ObjectCall> gObjectCalls;

TEST(VorStreamSeams, ObjectsReadAndWriteThemselvesThroughTheirSeam) {
  // A copy of the table. VorGetStreamSeams returns a reference to shared state, so the entries
  // replaced below would outlast this test unless put back.
  VorStreamSeams saved = VorGetStreamSeams();
  gObjectCalls.clear();
  VorGetStreamSeams().objectReads = [](CVorPersistBase* object, CVorStream* stream, VorTag tag) {
    gObjectCalls.push_back({false, object, stream, tag});
  };
  VorGetStreamSeams().objectWrites = [](CVorPersistBase* object, CVorStream* stream, VorTag tag) {
    gObjectCalls.push_back({true, object, stream, tag});
  };
  MemoryStream s;
  auto* object = reinterpret_cast<CVorPersistBase*>(&s);  // only its address is passed on
  s.readObject(object, kTag);
  // A different tag from the read, so that the two recorded calls cannot be mistaken for each
  // other.
  s.writeObject(object, kTag + 1);
  ASSERT_EQ(gObjectCalls.size(), 2u);
  EXPECT_FALSE(gObjectCalls[0].write);
  EXPECT_EQ(gObjectCalls[0].object, object);
  EXPECT_EQ(gObjectCalls[0].stream, &s);
  EXPECT_EQ(gObjectCalls[0].tag, kTag);
  EXPECT_TRUE(gObjectCalls[1].write);
  EXPECT_EQ(gObjectCalls[1].tag, kTag + 1);

  // Before the start-up installed them, the calls fail clearly.
  VorGetStreamSeams() = VorStreamSeams{};
  VorExpectFails([&] { s.readObject(object, kTag); }, "Persistent objects are not set up!");
  VorExpectFails([&] { s.writeObject(object, kTag); }, "Persistent objects are not set up!");
  VorGetStreamSeams() = saved;
  // The stream moved no bytes of its own: what an object stores is left entirely to the seam.
  EXPECT_EQ(s.chunkCalls, 0);
}

// The bounds the key seam was handed by writeRange.
std::vector<const CVorKey*> gRangeBounds;

TEST(VorStreamSeams, RangesWriteEachBoundThroughTheKeySeam) {
  VorStreamSeams saved = VorGetStreamSeams();
  gRangeBounds.clear();
  // This entry takes no tag, so only the bounds and their order are recorded.
  VorGetStreamSeams().keyWrites = [](const CVorKey* key, CVorStream*) { gRangeBounds.push_back(key); };
  MemoryStream s;
  auto* low = reinterpret_cast<const CVorKey*>(&s);  // only the addresses are passed on
  // A second address, different from the first, so that the check can tell low before high from
  // the reverse.
  auto* high = reinterpret_cast<const CVorKey*>(&gRangeBounds);
  s.writeRange(low, high, kTag);
  EXPECT_EQ(gRangeBounds, (std::vector<const CVorKey*>{low, high}));

  // Before the keys layer installs its entry, writing a range fails clearly.
  VorGetStreamSeams().keyWrites = nullptr;
  // Null bounds will do, because the missing entry is reported whatever the bounds are.
  VorExpectFails([&] { s.writeRange(nullptr, nullptr, kTag); }, "Keys are not set up!");
  VorGetStreamSeams() = saved;
  EXPECT_EQ(s.chunkCalls, 0);
}

}  // namespace
