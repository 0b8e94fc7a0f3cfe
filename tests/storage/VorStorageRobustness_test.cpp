// Robustness of the container stream against outside input: every typed
// value, list and blob is read from files of random bytes and from valid
// records cut short at every length. Reads may fail, but only through
// VorFail (-3) with the stream still usable: never a crash, an overrun or a
// runaway allocation. Runs under the sanitizers in CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/VorFormat.h"
#include "types/VorLongLong.h"
#include "runtime/VorRecyclable.h"
#include "text/VorString.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct VorTestFormat : CVorFormat {
  explicit VorTestFormat(VorLong markSize) : CVorFormat(0, 0x600, true, true, true, true, 16, 8, markSize, 4, 4) {}
};

// Reads a record whose shape is decided by the bytes themselves: every
// count and length that steers the reader comes from the stream.
class Reader {
 public:
  Reader(CVorContainerStream& stream, std::mt19937& random) : fStream(stream), fRandom(random) {}

  // One typed read chosen by `op`.
  void readOne(int op) {
    CVorContainerStream& s = fStream;
    switch (op) {
      case 0: s.readBoolean(kVorNullTag); break;
      case 1: s.readChar(kVorNullTag); break;
      case 2: s.readShort(kVorNullTag); break;
      case 3: s.readUShort(kVorNullTag); break;
      case 4: s.readLong(kVorNullTag); break;
      case 5: s.readULong(kVorNullTag); break;
      case 6: s.readFloat(kVorNullTag); break;
      case 7: s.readDouble(kVorNullTag); break;
      case 8: s.readLongDouble(kVorNullTag); break;
      case 9: s.readLongLong(kVorNullTag); break;
      case 10: {
        VorLong e;
        s.readEnum(&e, kVorNullTag);
        EXPECT_EQ(VorULong(e) >> 16, 0u);
        break;
      }
      case 11: {
        VorMark mark;
        s.readMark(mark, kVorNullTag);
        break;
      }
      case 12: {
        CVorString text;
        VorLong capacity = VorLong(fRandom() % 300) - 5;
        s.readNativeString(text, capacity, kVorNullTag);
        size_t room = capacity <= 0 ? 254 : size_t(capacity > 256 ? 255 : capacity - 1);
        EXPECT_LE(text.length(), room);
        break;
      }
      case 13: {  // a string whose length is stored before it
        VorLong length = s.readLong(kVorNullTag);
        if (length < 0 || length > (1 << 16)) length = VorLong(fRandom() % 64);
        std::vector<char> buffer(size_t(length) + 1);
        s.readString(buffer.data(), length, kVorNullTag);
        break;
      }
      case 14: {
        VorShort units = s.readShort(kVorNullTag);
        if (units < 0) units = 3;
        std::vector<char16_t> buffer(size_t(units) + 1);
        s.readUnicode(buffer.data(), units, kVorNullTag);
        break;
      }
      case 15: {
        uint8_t bits[16];
        s.readBits(bits, VorShort(fRandom() % 17), kVorNullTag);
        break;
      }
      case 16: s.readID(kVorNullTag); break;
      case 17: s.readTag(kVorNullTag); break;
      case 18: s.getKeyTag(kVorNullTag); break;
      case 19: {  // a blob reference: mark and length as a record holds them
        VorMark mark;
        s.readMark(mark, kVorNullTag);
        VorLong length = s.readLong(kVorNullTag);
        void* bytes = s.readBlob(mark, length, false, kVorNullTag);
        if (bytes != nullptr) {
          EXPECT_GT(length, 0);
          std::free(bytes);
          CVorRecyclable::FCacheUsed -= length;  // the caller owns the charge
        }
        break;
      }
      case 20: readList(); break;
      case 21: s.setMark(s.getMark() + (fRandom() % 9000)); break;
    }
  }

  // A list: its count from the stream, its items read while they last
  // (at most a few dozen, to keep the test quick), nested lists included.
  void readList() {
    fStream.openList(kVorNullTag);
    struct Close {
      CVorContainerStream& s;
      VorShort depth;
      ~Close() {
        while (s.getListDepth() >= depth) s.closeList();
      }
    } close{fStream, fStream.getListDepth()};
    VorLong count = fStream.countItems();
    EXPECT_GE(count, 0);
    int items = 0;
    for (bool more = fStream.firstItem(); more && items < 40; more = fStream.nextItem(), ++items)
      readOne(int(fRandom() % 22));
  }

 private:
  CVorContainerStream& fStream;
  std::mt19937& fRandom;
};

class VorStorageRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CVorIOState::FIOState, nullptr);
    cacheSize = CVorRecyclable::FCacheSize;
    cacheUsed = CVorRecyclable::FCacheUsed;
    CVorRecyclable::FCacheSize = 0;
  }
  void TearDown() override {
    EXPECT_EQ(CVorRecyclable::FCacheUsed, cacheUsed);  // failed blob reads give their charge back
    CVorRecyclable::FCacheSize = cacheSize;
    CVorRecyclable::FCacheUsed = cacheUsed;
    EXPECT_EQ(CVorIOState::FIOState, nullptr);
  }

  // Runs the reader over `file` from `mark`; every failure must be -3 and
  // leave the cursor stack and the lists as they were.
  void ReadAll(const Bytes& file, VorMark mark, std::mt19937& random, int ops, bool wideMarks) {
    CVorMemoryContainerStream stream;
    stream.setFile(file);
    VorTestFormat format(wideMarks ? 8 : 4);
    stream.setInputFormat(&format);
    Reader reader(stream, random);
    CVorIOFocus focus(&stream, mark, kVorIORead);
    for (int i = 0; i < ops; ++i) {
      try {
        reader.readOne(int(random() % 22));
      } catch (VorCode code) {
        ASSERT_EQ(code, -3);
        ASSERT_EQ(CVorIOState::FIOState, &focus);
        ASSERT_EQ(stream.getListDepth(), -1);
        ++failures;
      }
    }
    stream.setInputFormat(nullptr);
  }

  CVorScopedBlockQueue queue{2};  // small, so blocks are reused all the time
  VorLong cacheSize = 0, cacheUsed = 0;
  int failures = 0;
};

TEST_F(VorStorageRobustness, RandomBytesNeverCrashTheReaders) {
  std::mt19937 random(20261226);
  testing::internal::CaptureStdout();
  for (int file = 0; file < 1000; ++file) {
    Bytes bytes(random() % 20000);
    for (uint8_t& b : bytes) b = uint8_t(random());
    // Plenty of small numbers, so that lists and lengths are often sane.
    for (size_t i = 0; i < bytes.size(); i += 1 + random() % 7) bytes[i] = uint8_t(random() % 4);
    VorMark start = bytes.empty() ? 0 : VorMark(random() % (bytes.size() + 64));
    ReadAll(bytes, start, random, 80, file % 3 == 0);
  }
  testing::internal::GetCapturedStdout();
  EXPECT_GT(failures, 0);  // the inputs did reach the error paths
}

// A valid record holding every kind of item, lists nested three deep and a
// blob reference; read back whole, then cut short at every length.
Bytes ValidRecord(VorMark* blobMark, VorMark* recordEnd) {
  CVorScopedBlockQueue queue(4);
  CVorMemoryContainerStream stream;
  stream.setFile(Bytes(4096 * 3, 0));
  CVorString name("robust");
  const VorLong kEnum = 3;
  const char16_t units[4] = {'u', 'n', 'i', 0};
  *blobMark = 8192;
  VorMark end;
  {
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    stream.writeBoolean(true, kVorNullTag);
    stream.writeChar('c', kVorNullTag);
    stream.writeShort(-7, kVorNullTag);
    stream.writeUShort(7, kVorNullTag);
    stream.writeLong(-70000, kVorNullTag);
    stream.writeULong(70000, kVorNullTag);
    stream.writeFloat(1.5f, kVorNullTag);
    stream.writeDouble(2.5, kVorNullTag);
    stream.writeLongDouble(3.5, kVorNullTag);
    stream.writeLongLong(EVorLongLong(1, 2), kVorNullTag);
    stream.writeEnum(&kEnum, kVorNullTag);
    stream.writeNativeString(name, 255, kVorNullTag);
    stream.writeShort(3, kVorNullTag);
    stream.writeUnicode(units, 3, kVorNullTag);
    stream.openList(kVorNullTag);
    for (int i = 0; i < 3; ++i) {
      stream.openList(kVorNullTag);
      stream.writeLong(i, kVorNullTag);
      stream.incrementListCount();
      stream.openList(kVorNullTag);
      stream.writeLong(i * 10, kVorNullTag);
      stream.incrementListCount();
      stream.closeList();
      stream.closeList();
    }
    stream.closeList();
    stream.writeMark(*blobMark, kVorNullTag);
    stream.writeLong(3000, kVorNullTag);
    end = stream.getMark();
    stream.writeBlob(Bytes(3000, 0x5A).data(), *blobMark, 3000, kVorNullTag);
  }
  stream.flush(false);
  EXPECT_LT(end, *blobMark);
  *recordEnd = end;
  Bytes file = stream.fFile;
  file.resize(*blobMark + 3000);  // the record at 0, the blob at its mark
  return file;
}

// Reads the record in the order it was written, steered by its own counts.
// With `intact`, the record's bytes are all there and every value must be
// the one written.
void ReadRecord(CVorContainerStream& s, bool intact) {
  bool b = s.readBoolean(kVorNullTag);
  char c = s.readChar(kVorNullTag);
  VorShort sh = s.readShort(kVorNullTag);
  VorUShort us = s.readUShort(kVorNullTag);
  VorLong l = s.readLong(kVorNullTag);
  VorULong ul = s.readULong(kVorNullTag);
  float f = s.readFloat(kVorNullTag);
  double d = s.readDouble(kVorNullTag);
  VorLongDouble ld = s.readLongDouble(kVorNullTag);
  EVorLongLong ll = s.readLongLong(kVorNullTag);
  VorLong e;
  s.readEnum(&e, kVorNullTag);
  CVorString name;
  s.readNativeString(name, 255, kVorNullTag);
  VorShort units = s.readShort(kVorNullTag);
  char16_t buffer[64] = {};
  if (units >= 0 && units < 64) s.readUnicode(buffer, units, kVorNullTag);
  if (intact) {
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(sh, -7);
    EXPECT_EQ(us, 7);
    EXPECT_EQ(l, -70000);
    EXPECT_EQ(ul, 70000u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(ld, 3.5);
    EXPECT_EQ(ll, EVorLongLong(1, 2));
    EXPECT_EQ(e, 3);
    EXPECT_STREQ(name, "robust");
    EXPECT_EQ(std::u16string(buffer), u"uni");
  }
  std::vector<VorLong> longs;
  s.openList(kVorNullTag);
  for (bool outer = s.firstItem(); outer; outer = s.nextItem()) {
    s.openList(kVorNullTag);
    int item = 0;
    for (bool mid = s.firstItem(); mid; mid = s.nextItem(), ++item) {
      if (item == 1) {  // the second item is a nested list
        s.openList(kVorNullTag);
        for (bool inner = s.firstItem(); inner; inner = s.nextItem()) longs.push_back(s.readLong(kVorNullTag));
        s.closeList();
      } else {
        longs.push_back(s.readLong(kVorNullTag));
      }
    }
    s.closeList();
  }
  s.closeList();
  if (intact) {
    EXPECT_EQ(longs, (std::vector<VorLong>{0, 0, 1, 10, 2, 20}));
  }
  VorMark mark;
  s.readMark(mark, kVorNullTag);
  VorLong length = s.readLong(kVorNullTag);
  void* bytes = s.readBlob(mark, length, false, kVorNullTag);
  if (bytes != nullptr) {
    for (VorLong i = 0; i < length; ++i) EXPECT_EQ(static_cast<uint8_t*>(bytes)[i], 0x5A);
    std::free(bytes);
    CVorRecyclable::FCacheUsed -= length;
  }
}

TEST_F(VorStorageRobustness, TruncatedRecordsFailCleanlyAtEveryLength) {
  VorMark blobMark = 0, recordEnd = 0;
  Bytes record = ValidRecord(&blobMark, &recordEnd);
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut < record.size(); cut += (cut < blobMark + 64 ? 1 : 97)) cuts.push_back(cut);
  cuts.push_back(record.size());
  int cutShort = 0;
  testing::internal::CaptureStdout();
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    CVorMemoryContainerStream stream;
    stream.setFile(Bytes(record.begin(), record.begin() + cut));
    bool intact = cut >= recordEnd;
    bool failed = false;
    try {
      CVorIOFocus focus(&stream, 0, kVorIORead);
      ReadRecord(stream, intact);
    } catch (VorCode code) {
      ASSERT_EQ(code, -3);
      failed = true;
      ++failures;
    }
    ASSERT_EQ(CVorIOState::FIOState, nullptr);
    // The whole file reads back; a whole record whose blob is cut has the
    // blob's range refused; a record cut short reads zeros past the end of
    // the file or fails cleanly.
    if (cut == record.size())
      EXPECT_FALSE(failed);
    else if (intact)
      EXPECT_TRUE(failed);
    else
      cutShort += failed ? 0 : 1;
    while (stream.getListDepth() >= 0) {
      CVorIOFocus focus(&stream, 0, kVorIORead);
      stream.closeList();
    }
  }
  std::string printed = testing::internal::GetCapturedStdout();
  // Every failure was the read error, nothing else.
  std::string expected;
  for (int i = 0; i < failures; ++i) expected += "File read failed!\n";
  EXPECT_EQ(printed, expected);
  EXPECT_GT(failures, 0);
  EXPECT_GT(cutShort, 0);
}

}  // namespace
