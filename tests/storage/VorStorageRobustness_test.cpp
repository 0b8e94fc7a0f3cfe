// Robustness of the container stream against outside input: every typed
// value, list and blob is read from files of random bytes, each read
// checked against a plain model of the encoding, and from valid records cut
// short at every length. Reads may fail, but only through VorFail (-3) with
// the stream still usable: never a crash, an overrun or a runaway
// allocation. Runs under the sanitizers in CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/storage/support/VorValueModel.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a file of random bytes one operation at a time. Each must do what
// the plain model of the encoding (tests/storage/support/VorValueModel.h)
// says of those bytes: give the value it predicts and leave the position
// after it, or end in the fatal error with the message it predicts, the
// cursor and the lists as they were. Past the end of the file a read gives
// zeros.
class Reader {
 public:
  Reader(CVorContainerStream& stream, const Bytes& file, bool wide, std::mt19937& random)
      : fStream(stream), fFile(file), fWide(wide), fRandom(random) {}

  void readOne() {
    VorMark at = fStream.getMark();
    switch (fRandom() % 8) {
      case 0: case 1: case 2:
        readValue(at);
        break;
      case 3: {  // a list: its count from the file
        VorLong count = StoredShort(at);
        bool deep = fCounts.size() >= size_t(CVorContainerStream::kMaxListLevels);
        const char* message = deep ? "Too many nested lists!" : count < 0 ? "Bad list item count!" : nullptr;
        if (expectOutcome([&] { fStream.openList(kVorNullTag); }, message)) {
          EXPECT_EQ(fStream.getMark(), at + 2);
          EXPECT_EQ(fStream.countItems(), count);
          EXPECT_EQ(fStream.firstItem(), count > 0);
          fCounts.push_back(count);
        } else {
          fStream.setMark(at);
        }
        break;
      }
      case 4:
        if (expectOutcome([&] { fStream.closeList(); }, fCounts.empty() ? "No list is open!" : nullptr))
          fCounts.pop_back();
        EXPECT_EQ(fStream.getMark(), at);
        break;
      case 5: {  // a blob reference: mark and length as a record holds them
        VorMark mark = VorMark(fRandom() % (fFile.size() + 64));
        VorLong length = VorLong(fRandom() % 9000) - 100;
        VorLong asked = length;
        bool none = mark == 0 || asked <= 0;
        bool past = !none && uint64_t(mark) + uint64_t(asked) > fFile.size();
        void* bytes = nullptr;
        if (expectOutcome([&] { bytes = fStream.readBlob(mark, length, false, kVorNullTag); },
                          past ? "File read failed!" : nullptr)) {
          if (none) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(length, 0);
          } else {
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(length, asked);
            EXPECT_EQ(std::memcmp(bytes, fFile.data() + mark, size_t(length)), 0);
            std::free(bytes);
            CVorRecyclable::FCacheUsed -= length;  // the caller owns the charge
          }
        }
        EXPECT_EQ(fStream.getMark(), at);
        break;
      }
      case 6: {  // the next tag, without moving
        VorTag tag = fStream.getKeyTag(kVorNullTag);
        size_t consumed;
        EXPECT_EQ(tag, VorModelGet32(VorModelStoredValue(kModelULong, 0, fWide, fFile, at, consumed).data()));
        EXPECT_EQ(fStream.getMark(), at);
        break;
      }
      case 7:
        fStream.setMark(VorMark(fRandom() % (fFile.size() + 64)));
        break;
    }
  }

  // Messages of the failures so far, one a line, as the stream printed them.
  const std::string& messages() const { return fMessages; }
  int failures() const { return fFailures; }

 private:
  void readValue(VorMark at) {
    VorModelKind kind = VorModelKind(fRandom() % kModelKindCount);
    VorLong param = 0;
    if (kind == kModelNativeString) param = VorLong(fRandom() % 300) - 5;
    if (kind == kModelString || kind == kModelChunk || kind == kModelBits)
      param = VorLong(fRandom() % 8 == 0 ? fRandom() % 9000 : fRandom() % 40);
    if (kind == kModelUnicode) param = VorLong(fRandom() % 100);
    size_t consumed = 0;
    Bytes expected = VorModelStoredValue(kind, param, fWide, fFile, at, consumed);
    bool clean = false;
    VorLong keep = kind == kModelNativeString ? expected[0] : 0;
    Bytes got;
    if (!expectOutcome([&] { got = VorModelReadValue(&fStream, &fStream, kind, param, keep, &clean); }, nullptr))
      return;
    EXPECT_EQ(got, expected) << "kind " << kind;
    EXPECT_TRUE(clean) << "kind " << kind;
    EXPECT_EQ(fStream.getMark(), at + consumed) << "kind " << kind;
  }

  VorLong StoredShort(VorMark at) const {
    size_t consumed;
    Bytes b = VorModelStoredValue(kModelShort, 0, fWide, fFile, at, consumed);
    return VorShort(b[0] | (b[1] << 8));
  }

  // Runs `step`; it must fail with `message`, or succeed when that is null.
  // Answers whether it succeeded.
  bool expectOutcome(const std::function<void()>& step, const char* message) {
    VorShort depth = fStream.getListDepth();
    CVorIOState* cursor = CVorIOState::FIOState;
    try {
      step();
    } catch (VorCode code) {
      EXPECT_EQ(code, -3);
      EXPECT_NE(message, nullptr) << "an unexpected failure";
      EXPECT_EQ(CVorIOState::FIOState, cursor);
      EXPECT_EQ(fStream.getListDepth(), depth);
      fMessages += std::string(message != nullptr ? message : "?") + "\n";
      ++fFailures;
      return false;
    }
    EXPECT_EQ(message, nullptr) << "no failure where one was due";
    return true;
  }

  CVorContainerStream& fStream;
  const Bytes& fFile;
  bool fWide;
  std::mt19937& fRandom;
  std::vector<VorLong> fCounts;  // the open lists
  std::string fMessages;
  int fFailures = 0;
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

  CVorScopedBlockQueue queue{2};  // small, so blocks are reused all the time
  VorLong cacheSize = 0, cacheUsed = 0;
  int failures = 0;
};

TEST_F(VorStorageRobustness, RandomBytesReadAsTheModelSays) {
  std::mt19937 random(20261226);
  std::string expected;
  testing::internal::CaptureStdout();
  for (int file = 0; file < 1000 && !HasFailure(); ++file) {
    Bytes bytes(random() % 20000);
    for (uint8_t& b : bytes) b = uint8_t(random());
    // Plenty of small numbers, so that lists and lengths are often sane.
    for (size_t i = 0; i < bytes.size(); i += 1 + random() % 7) bytes[i] = uint8_t(random() % 4);
    bool wide = file % 3 == 0;
    CVorMemoryContainerStream stream;
    stream.setFile(bytes);
    CVorModelFormat format(wide ? 8 : 4);
    stream.setInputFormat(&format);
    Reader reader(stream, bytes, wide, random);
    {
      CVorIOFocus focus(&stream, bytes.empty() ? 0 : VorMark(random() % (bytes.size() + 64)), kVorIORead);
      for (int i = 0; i < 80 && !HasFailure(); ++i) reader.readOne();
      while (stream.getListDepth() >= 0) stream.closeList();
    }
    stream.setInputFormat(nullptr);
    expected += reader.messages();
    failures += reader.failures();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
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
