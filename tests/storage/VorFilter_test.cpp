// Tests of the filter stream: every operation reaches the inner stream with
// the same arguments, the filter's own answers, its formats, and the
// two-letter form of blob bytes.
#include "storage/VorFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/VorEnvironment.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFormatMgr.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorFileStream.h"
#include "storage/support/VorFileTestSupport.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

namespace {

// Expected log entries are built with std::to_string(kTag), the same conversion the inner stream
// uses, so a tag that is dropped or replaced on the way shows up as a different string.
constexpr VorTag kTag = 0x5AC0ABCD;

// An inner stream over a byte vector that logs each operation it is asked
// for, with the tag, before doing the base behaviour.
class LoggingStream : public CVorStream {
 public:
  // The flag is borrowed, not owned. It must outlive the stream, because the destructor writes
  // through it; null means nobody is told.
  explicit LoggingStream(bool* destroyed = nullptr) : fDestroyed(destroyed) {}
  // An overriding destructor may not have a looser exception specification than the one it
  // overrides, so noexcept(false) here is what allows FailingStream below to throw from its own
  // destructor.
  ~LoggingStream() noexcept(false) override {
    if (fDestroyed) *fDestroyed = true;
  }

  // Entries stand in call order. The plain queries, such as getMark, getLength, countItems and
  // getKeyTag, answer without leaving an entry, so tests may ask them without disturbing the log.
  std::vector<std::string> log;
  std::vector<uint8_t> bytes;
  // One position serves both reads and writes. Tests set it to 0 directly before reading back,
  // which avoids a "setMark" entry in the log.
  VorMark at = 0;

// Records the operation's name only. Arguments are recorded just by writeChunk, readChunk and
// open, which build their entries by hand.
#define VOR_LOG(name) log.push_back(std::string(name))
  VorClassID getClassID() const override { return 0x6C6F6773; }
  VorMark getMark() const override { return at; }
  void setMark(VorMark mark) override { VOR_LOG("setMark"); at = mark; }
  void writeChunk(const void* data, VorLong count, VorTag tag) override {
    log.push_back("writeChunk " + std::to_string(count) + " " + std::to_string(tag));
    if (at + size_t(count) > bytes.size()) bytes.resize(at + size_t(count));
    // With a count of 0 the vector may still be empty and its data() null, which memcpy must not
    // be given even for zero bytes.
    if (count > 0) std::memcpy(bytes.data() + at, data, size_t(count));
    at += VorMark(count);
  }
  void readChunk(void* data, VorLong count, VorTag tag) override {
    log.push_back("readChunk " + std::to_string(count) + " " + std::to_string(tag));
    // The check comes before the copy, so a read past the end leaves both the caller's buffer and
    // the position as they were. The attempt is already in the log by then.
    if (at + size_t(count) > bytes.size()) VorFail("File read failed!");
    if (count > 0) std::memcpy(data, bytes.data() + at, size_t(count));
    at += VorMark(count);
  }
  VorULong getCreator() const override { return 0x43524541; }
  VorULong getType() const override { return 0x54595045; }
  void setCreator(VorULong) override { VOR_LOG("setCreator"); }
  void setType(VorULong) override { VOR_LOG("setType"); }
  void close() override { VOR_LOG("close"); }
  void create() override { VOR_LOG("create"); }
  void flush(bool) override { VOR_LOG("flush"); }
  void open(VorLong permission) override { log.push_back("open " + std::to_string(permission)); }
  bool isOpen() const override { return false; }
  VorULong getLength() const override { return 4321; }
  void setLength(VorULong, bool) override { VOR_LOG("setLength"); }
  void closeComparision() override { VOR_LOG("closeComparision"); }
  void closeList() override { VOR_LOG("closeList"); }
  void closeLogical() override { VOR_LOG("closeLogical"); }
  VorLong countItems() override { return 3; }
  bool firstItem() override { VOR_LOG("firstItem"); return true; }
  // The answer depends on the argument, so the test can tell that the operator was handed through:
  // 2 must come back as 102.
  VorLong getCompOpFromOperator(VorLong op) const override { return op + 100; }
  VorTag getCurrentTag() override { return 0x11111111; }
  VorTag getKeyTag(VorTag) override { return 0x22222222; }
  void incrementListCount() override { VOR_LOG("incrementListCount"); }
  bool nextItem() override { VOR_LOG("nextItem"); return true; }
  void openComparision(VorClassID, const CVorKey*, VorTag) override { VOR_LOG("openComparision"); }
  void openList(VorTag) override { VOR_LOG("openList"); }
  void openLogical(VorClassID, VorTag) override { VOR_LOG("openLogical"); }
  void readKey(TVorSwizzler<CVorKey>&, VorTag, bool, VorTag) override { VOR_LOG("readKey"); }
  void readRange(CVorRangeKey*, VorTag) override { VOR_LOG("readRange"); }
  void readObject(CVorPersistBase*, VorTag) override { VOR_LOG("readObject"); }
  void writeObject(CVorPersistBase*, VorTag) override { VOR_LOG("writeObject"); }
  void writeRange(const CVorKey*, const CVorKey*, VorTag) override { VOR_LOG("writeRange"); }
  // The typed forms log their name and then run the base version, whose bytes come back through
  // the virtual readChunk or writeChunk of this class. One writeChar(c, tag) therefore leaves two
  // entries, "writeChar" and "writeChunk 1 <tag>".
  VorLong readLong(VorTag tag) override { VOR_LOG("readLong"); return CVorStream::readLong(tag); }
  void writeLong(VorLong v, VorTag tag) override { VOR_LOG("writeLong"); CVorStream::writeLong(v, tag); }
  VorULong readULong(VorTag tag) override { VOR_LOG("readULong"); return CVorStream::readULong(tag); }
  void writeULong(VorULong v, VorTag tag) override { VOR_LOG("writeULong"); CVorStream::writeULong(v, tag); }
  char readChar(VorTag tag) override { VOR_LOG("readChar"); return CVorStream::readChar(tag); }
  void writeChar(char v, VorTag tag) override { VOR_LOG("writeChar"); CVorStream::writeChar(v, tag); }
  // Overwrites the caller's length with 0 to match the null result, so no caller is told of bytes
  // that do not exist.
  void* readBlob(VorMark, VorLong& length, bool, VorTag) override {
    VOR_LOG("readBlob");
    length = 0;
    return nullptr;
  }
  void writeBlob(const void*, VorMark, VorLong, VorTag) override { VOR_LOG("writeBlob"); }
#undef VOR_LOG

 private:
  bool* fDestroyed;
};

// The smallest complete filter: no objects to import.
class TestFilter : public CVorFilter {
 public:
  using CVorFilter::CVorFilter;
  using CVorFilter::setContinueOnError;  // a subclass may set it
  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong,
                      VorULong) override {}
  // The unchecked cast holds only for a filter built over a LoggingStream. The tests that build
  // one from a path use getInnerStream() instead.
  LoggingStream& inner() { return *static_cast<LoggingStream*>(fInner); }
};

// Compares whole entries, so "open" does not match "open 1073741824". It tells that an entry is
// present, not how often or in which order.
bool Logged(const LoggingStream& s, const std::string& entry) {
  for (const std::string& e : s.log)
    if (e == entry) return true;
  return false;
}

TEST(VorFilter, OwnAnswers) {
  bool destroyed = false;
  {
    // The inner scope ends the filter's life before the flag is read again. The flag is still
    // false on the scope's last line and true after it, which ties the stream's destruction to the
    // filter's.
    TestFilter filter(new LoggingStream(&destroyed));
    EXPECT_TRUE(filter.isFilterStream());
    EXPECT_FALSE(filter.isContainerStream());
    EXPECT_FALSE(filter.isRPCStream());
    EXPECT_FALSE(filter.isReadOnly());
    EXPECT_EQ(filter.getBlobEncoding(), 0);
    EXPECT_FALSE(filter.getContinueOnError());
    filter.setContinueOnError(true);
    EXPECT_TRUE(filter.getContinueOnError());
    VorLong length = 5;
    EXPECT_EQ(filter.readBlobString(length, false, kTag), nullptr);
    filter.writeBlobString("abc", 3, kTag);
    filter.writeObjectSafely(nullptr, VorULong(-1), 7);
    filter.readObjectSafely(nullptr, VorULong(-1), 7);
    EXPECT_TRUE(filter.inner().log.empty());  // none of these reached the inner stream
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);  // the filter owns its inner stream
}

TEST(VorFilter, AnswersAreTheInnerStreams) {
  TestFilter filter(new LoggingStream);
  // The numbers expected here are the constants of LoggingStream, and they all differ, so a query
  // forwarded to the wrong inner method gives a wrong value instead of passing by chance.
  EXPECT_EQ(filter.getClassID(), 0x6C6F6773u);
  EXPECT_EQ(filter.getCreator(), 0x43524541u);
  EXPECT_EQ(filter.getType(), 0x54595045u);
  EXPECT_FALSE(filter.isOpen());
  EXPECT_EQ(filter.getLength(), 4321u);
  EXPECT_EQ(filter.countItems(), 3);
  EXPECT_TRUE(filter.firstItem());
  EXPECT_TRUE(filter.nextItem());
  EXPECT_EQ(filter.getCompOpFromOperator(2), 102);
  EXPECT_EQ(filter.getCurrentTag(), 0x11111111u);
  EXPECT_EQ(filter.getKeyTag(kTag), 0x22222222u);
}

TEST(VorFilter, OperationsArePassedOn) {
  // One forwarded operation: the call to make on the filter, and the exact entry it must leave in
  // the inner stream's log.
  struct Case {
    std::function<void(CVorFilter&)> call;
    std::string logged;
  };
  // The readKey case captures this by reference, so it has to be declared before the table and
  // live as long as it. The null objects, keys and ranges in the other cases are fine because
  // LoggingStream never looks at them.
  TVorSwizzler<CVorKey> key;
  const std::vector<Case> cases = {
      {[](CVorFilter& f) { f.setCreator(1); }, "setCreator"},
      {[](CVorFilter& f) { f.setType(1); }, "setType"},
      {[](CVorFilter& f) { f.close(); }, "close"},
      {[](CVorFilter& f) { f.create(); }, "create"},
      {[](CVorFilter& f) { f.flush(true); }, "flush"},
      {[](CVorFilter& f) { f.open(0x40000000); }, "open 1073741824"},
      {[](CVorFilter& f) { f.setLength(5, true); }, "setLength"},
      {[](CVorFilter& f) { f.setMark(5); }, "setMark"},
      {[](CVorFilter& f) { f.openList(kTag); }, "openList"},
      {[](CVorFilter& f) { f.closeList(); }, "closeList"},
      {[](CVorFilter& f) { f.incrementListCount(); }, "incrementListCount"},
      {[](CVorFilter& f) { f.openComparision(1, nullptr, kTag); }, "openComparision"},
      {[](CVorFilter& f) { f.closeComparision(); }, "closeComparision"},
      {[](CVorFilter& f) { f.openLogical(1, kTag); }, "openLogical"},
      {[](CVorFilter& f) { f.closeLogical(); }, "closeLogical"},
      {[&](CVorFilter& f) { f.readKey(key, kTag, true, kTag); }, "readKey"},
      {[](CVorFilter& f) { f.readRange(nullptr, kTag); }, "readRange"},
      {[](CVorFilter& f) { f.readObject(nullptr, kTag); }, "readObject"},
      {[](CVorFilter& f) { f.writeObject(nullptr, kTag); }, "writeObject"},
      {[](CVorFilter& f) { f.writeRange(nullptr, nullptr, kTag); }, "writeRange"},
      {[](CVorFilter& f) { VorLong n = 4; f.readBlob(8, n, false, kTag); }, "readBlob"},
      {[](CVorFilter& f) { f.writeBlob("x", 8, 1, kTag); }, "writeBlob"},
      {[](CVorFilter& f) { f.writeLong(1, kTag); }, "writeLong"},
      {[](CVorFilter& f) { f.writeULong(1, kTag); }, "writeULong"},
      {[](CVorFilter& f) { f.writeChar('c', kTag); }, "writeChar"},
      // The base forms kept by the filter end in the passed-on operations.
      {[](CVorFilter& f) { f.writeID(1, kTag); }, "writeLong"},
      {[](CVorFilter& f) { f.writeTag(1, kTag); }, "writeULong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // A new filter for each case starts with an empty log, so an entry cannot come from an earlier
    // call.
    TestFilter filter(new LoggingStream);
    c.call(filter);
    // Asks only for presence, because some calls leave several entries: writeLong also logs its
    // chunk, and writeID arrives as a writeLong.
    EXPECT_TRUE(Logged(filter.inner(), c.logged));
  }
}

TEST(VorFilter, TypedValuesReachTheInnerStreamWithTheirTags) {
  TestFilter filter(new LoggingStream);
  CVorString text("abc");
  const char16_t units[] = {0x41, 0x42};
  // Wider than 16 bits on purpose. writeEnum puts out two bytes, so only 0x2345 can come back.
  uint32_t e = 0x12345;
  filter.writeBoolean(true, kTag);
  filter.writeShort(-2, kTag);
  filter.writeUShort(0x1234, kTag);
  filter.writeFloat(1.0f, kTag);
  filter.writeDouble(1.0, kTag);
  filter.writeLongDouble(2.0, kTag);
  filter.writeLongLong(EVorLongLong(3, 4), kTag);
  filter.writeEnum(&e, kTag);
  // The 8 is the field's width, not the text's length: "abc" still takes a chunk of 8 bytes, and
  // reading it back needs the same width.
  filter.writeNativeString(text, 8, kTag);
  filter.writeString("xy", 2, kTag);
  filter.writeBits("z", 1, kTag);
  filter.writeChunk("w", 1, kTag);
  filter.writeUnicode(units, 2, kTag);
  filter.writeID(9, kTag);
  const std::string tag = std::to_string(kTag);
  // Every value ended in one chunk of the inner stream with the caller's tag.
  std::vector<std::string> chunks;
  // rfind with position 0 tests for a prefix. It drops entries such as "writeLong", which name the
  // typed call and not the bytes it produced.
  for (const std::string& entry : filter.inner().log)
    if (entry.rfind("writeChunk", 0) == 0) chunks.push_back(entry);
  // One entry per call above, in the same order. The long double takes 8 bytes like the double,
  // two 16-bit units take 4, and the ID takes 4; together the chunks hold 55 bytes.
  const std::vector<std::string> expected = {
      "writeChunk 1 " + tag, "writeChunk 2 " + tag, "writeChunk 2 " + tag, "writeChunk 4 " + tag,
      "writeChunk 8 " + tag, "writeChunk 8 " + tag, "writeChunk 8 " + tag, "writeChunk 2 " + tag,
      "writeChunk 8 " + tag, "writeChunk 2 " + tag, "writeChunk 1 " + tag, "writeChunk 1 " + tag,
      "writeChunk 4 " + tag, "writeChunk 4 " + tag};
  EXPECT_EQ(chunks, expected);

  // The bytes carry no type marks, so the reads below must follow the order and widths of the
  // writes exactly. One read of the wrong width would shift every value after it.
  filter.inner().at = 0;
  EXPECT_TRUE(filter.readBoolean(kTag));
  EXPECT_EQ(filter.readShort(kTag), -2);
  EXPECT_EQ(filter.readUShort(kTag), 0x1234);
  EXPECT_EQ(filter.readFloat(kTag), 1.0f);
  EXPECT_EQ(filter.readDouble(kTag), 1.0);
  EXPECT_EQ(filter.readLongDouble(kTag), 2.0);
  EVorLongLong ll = filter.readLongLong(kTag);
  EXPECT_EQ(ll.high, 3);
  EXPECT_EQ(ll.low, 4u);
  // Starts at 0 so that the upper half compares as 0 whether or not readEnum touches it.
  uint32_t eBack = 0;
  filter.readEnum(&eBack, kTag);
  EXPECT_EQ(eBack, 0x2345u);
  CVorString textBack;
  filter.readNativeString(textBack, 8, kTag);
  EXPECT_STREQ(static_cast<const char*>(textBack), "abc");
  // readString is asked for two characters; the zeroed third element ends the text for the
  // comparison.
  char two[3] = {};
  filter.readString(two, 2, kTag);
  EXPECT_STREQ(two, "xy");
  char one = 0;
  filter.readBits(&one, 1, kTag);
  EXPECT_EQ(one, 'z');
  filter.readChunk(&one, 1, kTag);
  EXPECT_EQ(one, 'w');
  char16_t unitsBack[2] = {};
  filter.readUnicode(unitsBack, 2, kTag);
  EXPECT_EQ(unitsBack[1], 0x42);
  EXPECT_EQ(filter.readID(kTag), 9);
  EXPECT_TRUE(Logged(filter.inner(), "readLong"));  // readID's base form went through it
}

// --- blob encodings ------------------------------------------------------------

TEST(VorFilterBlob, LetterFormOfBytes) {
  TestFilter filter(new LoggingStream);
  filter.setBlobEncoding(CVorFilter::kLetterEncoding);
  // Each byte becomes two letters, high half first, with 'A' standing for 0 and 'P' for 15. So
  // 0x7F gives 7 and 15, "HP", and 0x80 gives 8 and 0, "IA". The four bytes cover both extremes of
  // each half.
  const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF};
  filter.writeEncodedBlob(bytes, 4, kTag);
  EXPECT_EQ(std::string(filter.inner().bytes.begin(), filter.inner().bytes.end()), "AAHPIAPP");
  EXPECT_EQ(filter.inner().log.size(), 8u * 2);  // writeChar and its chunk, per letter
  filter.inner().at = 0;
  uint8_t back[4] = {};
  filter.readEncodedBlob(back, 4, kTag);
  EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
}

TEST(VorFilterBlob, EveryByteValueRoundTrips) {
  TestFilter filter(new LoggingStream);
  filter.setBlobEncoding(CVorFilter::kLetterEncoding);
  // 40000 bytes become 80000 letters. Both counts are beyond what a signed 16-bit number holds, so
  // a length cut to that size could not pass.
  std::vector<uint8_t> all(40000);
  // 7 is odd and so shares no factor with 256: every 256 consecutive steps produce each byte value
  // exactly once.
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i * 7);
  filter.writeEncodedBlob(all.data(), VorLong(all.size()), kTag);
  EXPECT_EQ(filter.inner().bytes.size(), 80000u);
  // ASSERT ends the test at the first wrong letter, where EXPECT could print up to 80000 failures.
  for (uint8_t c : filter.inner().bytes) ASSERT_TRUE(c >= 'A' && c <= 'P');
  filter.inner().at = 0;
  std::vector<uint8_t> back(all.size());
  filter.readEncodedBlob(back.data(), VorLong(back.size()), kTag);
  EXPECT_EQ(back, all);
}

// No encoding is set here: a new filter answers 0 for its encoding, and that value passes the
// bytes on unchanged.
TEST(VorFilterBlob, RawEncodingIsOneChunk) {
  TestFilter filter(new LoggingStream);
  const uint8_t bytes[] = {1, 2, 3};
  filter.writeEncodedBlob(bytes, 3, kTag);
  // Must be an ASSERT, since the next line indexes the log and would read past an empty one.
  ASSERT_EQ(filter.inner().log.size(), 1u);
  EXPECT_EQ(filter.inner().log[0], "writeChunk 3 " + std::to_string(kTag));
  filter.inner().at = 0;
  uint8_t back[3] = {};
  filter.readEncodedBlob(back, 3, kTag);
  EXPECT_EQ(back[2], 3);
}

TEST(VorFilterBlob, NonPositiveLengthsMoveNothing) {
  TestFilter filter(new LoggingStream);
  filter.setBlobEncoding(CVorFilter::kLetterEncoding);
  uint8_t byte = 0;
  // Calls the letter routines directly, so the length check is shown to be in them and not only in
  // the encoded forms that lead to them.
  filter.writeASCIIBlob(&byte, 0, kTag);
  filter.writeASCIIBlob(&byte, -3, kTag);
  filter.readASCIIBlob(&byte, -3, kTag);
  EXPECT_TRUE(filter.inner().log.empty());
}

TEST(VorFilterBlob, BadLetterIsAnOSErrorAfterTheLetter) {
  // '@' and 'Q' are the neighbours of 'A' and 'P', 'a' shows that case matters, and \x80 is
  // negative where char is signed. The last literal is split because an 'A' directly after \x80
  // would be taken as another hex digit.
  for (const char* text : {"AQ", "Aa", "@A", "PP\x80" "A"}) {
    SCOPED_TRACE(text);
    TestFilter filter(new LoggingStream);
    filter.inner().bytes.assign(text, text + std::strlen(text));
    filter.setBlobEncoding(CVorFilter::kLetterEncoding);
    uint8_t back[2] = {};
    // Index of the first character outside 'A' to 'P': 1, 1, 0 and 2 for the four texts, so the
    // stream must stand at 2, 2, 1 and 3. For "@A" this shows that the first letter is judged
    // before the second is read.
    size_t bad = std::strcspn(text, "@Qa\x80");
    VorExpectFails([&] { filter.readEncodedBlob(back, 2, kTag); }, "OS Error!");
    EXPECT_EQ(filter.inner().at, bad + 1);  // stands after the offending character
  }
}

TEST(VorFilterBlob, UnknownEncodingFailsClearly) {
  TestFilter filter(new LoggingStream);
  // The setter takes any value; the refusal comes only when a blob is written or read. It comes
  // before any byte moves, which the empty log confirms.
  filter.setBlobEncoding(2);
  uint8_t byte = 7;
  VorExpectFails([&] { filter.writeEncodedBlob(&byte, 1, kTag); }, "Unknown blob encoding!");
  VorExpectFails([&] { filter.readEncodedBlob(&byte, 1, kTag); }, "Unknown blob encoding!");
  EXPECT_TRUE(filter.inner().log.empty());
}

// --- formats -----------------------------------------------------------------------

TEST(VorFilter, SetFormatsInstallsTheManagersFormatsInBoth) {
  // The manager is global to the process, so another test may already have made it. It is created
  // only when absent and is left in place for later tests.
  if (CVorFormatMgr::FFormatMgr == nullptr) CVorEnvironment::MakeDefault();
  ASSERT_NE(CVorFormatMgr::FFormatMgr, nullptr);
  TestFilter filter(new LoggingStream);
  filter.setFormats(0x600, 0x55);
  ASSERT_NE(filter.getOutputFormat(), nullptr);
  ASSERT_NE(filter.getInputFormat(), nullptr);
  // Pointers are compared, not contents: the filter and its inner stream must share the very same
  // format objects.
  EXPECT_EQ(filter.inner().getOutputFormat(), filter.getOutputFormat());
  EXPECT_EQ(filter.inner().getInputFormat(), filter.getInputFormat());
  filter.setFormats(0x600, 0x56);  // the earlier pair is given back (sanitizer run)
  EXPECT_EQ(filter.inner().getOutputFormat(), filter.getOutputFormat());
}

// An inner stream whose destruction fails: the filter still gives its
// formats back (sanitizer run); the failure passes on, except while another
// error is already passing, which then goes on alone.
TEST(VorFilter, AFailingInnerStreamDestructorNeverEndsTheProcess) {
  struct FailingStream : LoggingStream {
    ~FailingStream() noexcept(false) override { throw VorCode(-3); }
  };
  if (CVorFormatMgr::FFormatMgr == nullptr) CVorEnvironment::MakeDefault();
  VorCode code = 0;
  try {
    // Created on the heap so that the destructor runs at the delete, with no other error under
    // way. The inner stream's -3 can then leave it and reach the catch.
    TestFilter* filter = new TestFilter(new FailingStream);
    filter->setFormats(0x600, 0x55);
    delete filter;
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, -3);
  code = 0;
  try {
    TestFilter filter(new FailingStream);
    filter.setFormats(0x600, 0x55);
    // Leaving the block destroys the filter while 9 is in flight, and the inner stream throws -3
    // during that unwinding. An exception escaping a destructor at that point would call
    // std::terminate, so the filter has to hold it back, and 9 is what arrives.
    throw VorCode(9);
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, 9);
}

// The filter reads 16-bit text through the base form: a count of 0 leaves
// the caller's buffer alone.
TEST(VorFilter, AZeroUnitReadWritesNothing) {
  TestFilter filter(new LoggingStream);
  // A recognisable value: a closing zero or any other unit written by the read would replace it.
  char16_t units[1] = {0x4141};
  filter.readUnicode(units, 0, kVorNullTag);
  EXPECT_EQ(units[0], 0x4141);
}

// --- a filter over a file -------------------------------------------------------------

class VorFilterFile : public VorFileTest {};

// When a constructor throws, the destructor of that object does not run, so the filter's
// constructor must itself release the file stream it has already made.
TEST_F(VorFilterFile, PathTheLocationRefusesFailsInTheConstructor) {
  CVorString spec;
  std::memset(static_cast<char*>(spec), 'p', 255);  // one character too long
  static_cast<char*>(spec)[255] = 0;
  // The sanitizer run checks that the file stream made for it was freed.
  VorExpectFails([&] { TestFilter filter(&spec); }, "File path longer than 254 characters!");
}

TEST_F(VorFilterFile, PathConstructorMakesAFileStream) {
  CVorString spec(path("export").c_str());
  TestFilter filter(&spec);
  ASSERT_NE(filter.getInnerStream(), nullptr);
  EXPECT_EQ(filter.getClassID(), CVorFileStream::kClassID);
  filter.create();
  filter.open(0x40000000);
  EXPECT_TRUE(filter.isOpen());
  filter.setLength(4096, true);
  {
    // The cursor is placed on the inner file stream, yet the write goes through the filter, which
    // passes it down to where that cursor stands. The braces end the focus before the file is
    // closed.
    CVorIOFocus focus(static_cast<CVorFileStream*>(filter.getInnerStream()), 0, kVorIOWrite);
    filter.setBlobEncoding(CVorFilter::kLetterEncoding);
    const uint8_t bytes[] = {0xAB, 0x01};
    filter.writeEncodedBlob(bytes, 2, kVorNullTag);
  }
  filter.close();
  EXPECT_FALSE(filter.isOpen());
  filter.open(VorLong(0x80000000u));
  {
    CVorIOFocus focus(static_cast<CVorFileStream*>(filter.getInnerStream()), 0, kVorIORead);
    char letters[5] = {};
    // Reads the stored characters without decoding them, to show the form in the file: 0xAB is 10
    // and 11, "KL", and 0x01 is 0 and 1, "AB". The fifth, zeroed element ends the text.
    filter.readString(letters, 4, kVorNullTag);
    EXPECT_STREQ(letters, "KLAB");
  }
  filter.close();
}

}  // namespace
