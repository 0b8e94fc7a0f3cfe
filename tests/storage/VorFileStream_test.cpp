// Tests of the file stream: opening by permission, sizes, the raw transfers
// with their retries, flushing, closing and naming through the location.
#include "storage/VorFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/VorEnvironment.h"
#include "database/locations/VorFileLocation.h"
#include "database/locations/VorLocation.h"
#include "storage/VorIOState.h"
#include "storage/support/VorFileTestSupport.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

// Checks the file stream's answers against what is really on disk. The helpers build and read
// files with plain system calls, past the stream and its block cache. A typical test writes a
// file, names and opens a stream, works inside a CVorIOFocus scope and closes the stream before
// looking at the file, because written values may stay in cached blocks until a flush or close.
// Tests that replace an entry of VorPosix do so after the set-up calls that should run
// undisturbed.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  uint8_t buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  close(fd);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
}

// The factor 31 is odd, so all 256 byte values occur before the sequence repeats, and neighbours
// differ. The seed shifts it: byte 0 is 0 with seed 0 but 3 with seed 3, which tells it from a
// zero-filled block.
std::vector<uint8_t> Pattern(size_t length, int seed = 0) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t((i * 31 + size_t(seed)) & 0xFF);
  return bytes;
}

class VorFileStreamTest : public VorFileTest {
 protected:
  // A stream named for `name` in the test directory.
  void name(CVorFileStream& stream, const std::string& file) {
    CVorString spec(path(file).c_str());
    stream.setFileSpec(&spec);
  }
};

TEST_F(VorFileStreamTest, PermissionsChooseTheModeAndReadOnlyFlag) {
  WriteFile(path("db"), Pattern(100));
  struct Case {
    VorULong permission;
    bool readOnly;
  };
  for (Case c : {Case{0x80000000u, true}, Case{0x80000001u, true}, Case{0x40000000u, false},
                 Case{0xC0000000u, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.permission);
    CVorFileStream stream(nullptr);
    name(stream, "db");
    stream.open(VorLong(c.permission));
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.isReadOnly(), c.readOnly);
    EXPECT_EQ(stream.getLength(), 100u);
    EXPECT_EQ(stream.getRealLength(), 100u);
    EXPECT_EQ(stream.getCurrentLength(), 100u);
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.getDescriptor(), -1);
  }
}

TEST_F(VorFileStreamTest, UnknownPermissionOpensNothing) {
  WriteFile(path("db"), Pattern(10));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  VorExpectFails([&] { stream.open(0x12345678); },
                 "Error, could not understand file open permission string");
  EXPECT_FALSE(stream.isOpen());
}

// Both attempts use one stream, so a failed open must leave it fit for naming and trying again.
// Having no name gives the same message as naming a file that is not there.
TEST_F(VorFileStreamTest, MissingFileOrNoPathFailsToOpen) {
  CVorFileStream stream(nullptr);
  VorExpectFails([&] { stream.open(VorLong(0xC0000000u)); }, "File open failed!");
  name(stream, "absent");
  VorExpectFails([&] { stream.open(VorLong(0xC0000000u)); }, "File open failed!");
  EXPECT_FALSE(stream.isOpen());
}

TEST_F(VorFileStreamTest, ClosedStreamAnswersDefaults) {
  CVorFileStream stream(nullptr);
  EXPECT_FALSE(stream.isOpen());
  EXPECT_EQ(stream.getDescriptor(), -1);
  EXPECT_EQ(stream.getCurrentLength(), 256u);
  EXPECT_EQ(stream.getClassID(), 0x87000001u);
  EXPECT_EQ(stream.getOpenCount(), 0);  // the database counts its opens from 0
  EXPECT_EQ(stream.getFileSpec(), nullptr);
  CVorString text("junk");
  stream.getName(text);
  EXPECT_STREQ(static_cast<const char*>(text), "");
  CVorUnicode wide(CVorString("junk"));
  stream.getPathName(wide);
  EXPECT_EQ(wide.text()[0], 0);
  EXPECT_FALSE(stream.existsOnDisk());
  stream.close();  // closing a closed stream does nothing
  stream.flush(true);
}

TEST_F(VorFileStreamTest, CreateWriteCloseReopenRead) {
  CVorFileStream stream(nullptr);
  name(stream, "db");
  EXPECT_FALSE(stream.existsOnDisk());
  stream.create();
  EXPECT_TRUE(stream.existsOnDisk());
  stream.open(VorLong(0xC0000000u));
  EXPECT_EQ(stream.getLength(), 0u);

  const std::vector<uint8_t> big = Pattern(10000, 7);
  stream.setLength(16000, true);
  {
    CVorIOFocus focus(&stream, 8, kVorIOWrite);
    stream.writeLong(-2, kVorNullTag);
    stream.writeDouble(1.0, kVorNullTag);
    stream.setMark(4000);
    // Covers bytes 4000 to 13999: the last 96 of the first block, two whole blocks and 1712 bytes
    // of the one at 12288, so one call meets both partial and whole blocks.
    stream.writeChunk(big.data(), VorLong(big.size()), kVorNullTag);
  }
  stream.close();
  EXPECT_EQ(VorBlocksOwnedBy(&stream), 0);

  std::vector<uint8_t> file = ReadFile(path("db"));
  ASSERT_EQ(file.size(), 16000u);
  // Little-endian: -2 as FE FF FF FF at offset 8, then 1.0 (0x3FF0000000000000) low byte first
  // from offset 12, with no padding to align the double.
  const uint8_t head[] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::memcmp(file.data() + 8, head, sizeof head), 0);
  EXPECT_EQ(std::memcmp(file.data() + 4000, big.data(), big.size()), 0);

  stream.open(VorLong(0x80000000u));
  EXPECT_TRUE(stream.isReadOnly());
  EXPECT_EQ(stream.getLength(), 16000u);
  {
    CVorIOFocus focus(&stream, 8, kVorIORead);
    EXPECT_EQ(stream.readLong(kVorNullTag), -2);
    EXPECT_EQ(stream.readDouble(kVorNullTag), 1.0);
    std::vector<uint8_t> back(big.size());
    stream.setMark(4000);
    stream.readChunk(back.data(), VorLong(back.size()), kVorNullTag);
    EXPECT_EQ(back, big);
  }
  stream.close();
  stream.remove();
  EXPECT_FALSE(stream.existsOnDisk());
}

TEST_F(VorFileStreamTest, GrowWritesTheLastByteAndShrinkDropsBlocksAbove) {
  WriteFile(path("db"), Pattern(4096));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0xC0000000u));
  stream.setLength(10000, true);
  EXPECT_EQ(stream.getRealLength(), 10000u);
  EXPECT_EQ(stream.getCurrentLength(), 10000u);
  std::vector<uint8_t> file = ReadFile(path("db"));
  ASSERT_EQ(file.size(), 10000u);
  // Growth writes this one byte, 0x30, at length - 1; the next check shows that the old content is
  // kept.
  EXPECT_EQ(file[9999], 0x30);
  EXPECT_EQ(file[100], Pattern(4096)[100]);

  {  // bring the blocks at 0, 4096 and 8192 into the cache
    CVorIOFocus focus(&stream, 0, kVorIORead);
    for (VorMark mark : {0u, 4096u, 8192u}) {
      stream.setMark(mark);
      stream.readLong(kVorNullTag);
    }
  }
  ASSERT_NE(stream.getBlockList().findBlock(8192), nullptr);
  // 5000 falls inside the block at 4096, which therefore stays; the block at 8192 lies wholly
  // above the cut and must go.
  stream.setLength(5000, true);
  EXPECT_EQ(ReadFile(path("db")).size(), 5000u);
  EXPECT_EQ(stream.getLength(), 5000u);
  EXPECT_EQ(stream.getRealLength(), 5000u);
  EXPECT_NE(stream.getBlockList().findBlock(0), nullptr);
  EXPECT_NE(stream.getBlockList().findBlock(4096), nullptr);
  EXPECT_EQ(stream.getBlockList().findBlock(8192), nullptr);

  // Without the flag only the stream's length changes.
  stream.setLength(8192, false);
  EXPECT_EQ(stream.getLength(), 8192u);
  EXPECT_EQ(stream.getRealLength(), 5000u);
  EXPECT_EQ(ReadFile(path("db")).size(), 5000u);
  stream.close();
}

// The cache answers what the file holds after every change of length:
// zeros past a cut, also in the block that stays, and after growing again.
TEST_F(VorFileStreamTest, CachedBytesFollowCutsAndRegrowth) {
  // With seed 3 the bytes checked after the cut start out non-zero, 147 at 6000 and 212 at 9999,
  // so a 0 there cannot be leftover data.
  const std::vector<uint8_t> pattern = Pattern(12288, 3);
  WriteFile(path("db"), pattern);
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0xC0000000u));
  auto byteAt = [&](VorMark mark) {
    CVorIOFocus focus(&stream, mark, kVorIORead);
    return uint8_t(stream.readChar(kVorNullTag));
  };
  for (VorMark mark : {0u, 4096u, 8192u}) EXPECT_EQ(byteAt(mark), pattern[mark]);

  // To the current length: nothing changes, the last byte included.
  stream.setLength(12288, true);
  EXPECT_EQ(ReadFile(path("db")), pattern);
  EXPECT_EQ(byteAt(12287), pattern[12287]);

  stream.setLength(5000, true);
  // The freed block waits at the most recently used end.
  EXPECT_EQ(gVorIOBlockQueue->getMRUBlock()->getStream(), nullptr);
  ASSERT_NE(stream.getBlockList().findBlock(4096), nullptr);
  // The cut runs through the block at 4096: byte 4999 keeps its 92, while byte 5000, which was
  // 123, has to read as 0 although its block stayed in the cache.
  EXPECT_EQ(byteAt(4999), pattern[4999]);
  EXPECT_EQ(byteAt(5000), 0);
  EXPECT_EQ(byteAt(6000), 0);
  EXPECT_EQ(byteAt(9999), 0);  // past the end: a block of zeros

  stream.setLength(10000, true);
  EXPECT_EQ(byteAt(6000), 0);
  EXPECT_EQ(byteAt(4999), pattern[4999]);
  // The read of 9999 before the growth cached a block of zeros for 8192. The same byte must now be
  // 0x30, so that copy may not survive unchanged.
  EXPECT_EQ(byteAt(9999), 0x30);
  stream.close();
  std::vector<uint8_t> file = ReadFile(path("db"));
  ASSERT_EQ(file.size(), 10000u);
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 5000, pattern.begin()));
  EXPECT_EQ(std::count(file.begin() + 5000, file.begin() + 9999, 0), 4999);
}

// A stream opened for reading only refuses a write at once, and its cache
// goes on working for every stream.
TEST_F(VorFileStreamTest, AWriteThroughAReadOnlyStreamIsRefused) {
  WriteFile(path("db"), Pattern(8192));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0x80000000u));
  // Tries the writes before the test has read the block at 0 and again with it cached, since a
  // cached block could be changed without any file call to refuse it.
  for (bool cached : {false, true}) {
    if (cached) {
      CVorIOFocus reader(&stream, 100, kVorIORead);
      EXPECT_EQ(stream.readChar(kVorNullTag), char(Pattern(8192)[100]));
    }
    EXPECT_EQ(VorFailureMessage([&] {
                CVorIOFocus focus(&stream, 100, kVorIOWrite);
                stream.writeLong(1, kVorNullTag);
              }),
              "Cannot write to a read-only file!");
    EXPECT_EQ(VorFailureMessage([&] {
                // 9000 bytes from 8000 end at 17000 and take in the whole blocks at 8192 and
                // 12288. This write also asks for update mode instead of write mode.
                CVorIOFocus focus(&stream, 8000, kVorIOUpdate);
                const std::vector<uint8_t> big(9000, 1);
                stream.writeChunk(big.data(), VorLong(big.size()), kVorNullTag);
              }),
              "Cannot write to a read-only file!");
  }
  stream.close();
  EXPECT_EQ(ReadFile(path("db")), Pattern(8192));
}

// A stream destroyed while another error passes cleans up quietly: the
// first error goes on, the descriptor is given back.
TEST_F(VorFileStreamTest, DestructionDuringAnotherErrorKeepsThatError) {
  WriteFile(path("db"), Pattern(4096));
  int caught = 0;
  try {
    CVorFileStream stream(nullptr);
    name(stream, "db");
    stream.open(VorLong(0xC0000000u));
    {
      CVorIOFocus focus(&stream, 8, kVorIOWrite);
      stream.writeLong(1, kVorNullTag);
    }
    // Installed after the write above, so the stream still has a dirty block and its destructor
    // meets a failing write while 7 is passing. An exception leaving the destructor at that point
    // would terminate the program.
    VorPosix().write = [](int, const void*, size_t) -> ssize_t {
      errno = EIO;
      return -1;
    };
    throw 7;
  } catch (int code) {
    caught = code;
  }
  EXPECT_EQ(caught, 7);
}

TEST_F(VorFileStreamTest, LengthBeyondTheMaximumIsAnOSError) {
  WriteFile(path("db"), Pattern(10));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0xC0000000u));
  // The limit belongs to a global environment, which may not exist yet. The old value is put back
  // right after the call so that other tests keep their limit.
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  if (environment == nullptr) environment = CVorEnvironment::MakeDefault();
  float saved = environment->getMaxFileLength();
  environment->setMaxFileLength(1000.0f);
  VorExpectFails([&] { stream.setLength(2000, true); }, "OS Error!");
  environment->setMaxFileLength(saved);
  EXPECT_EQ(stream.getLength(), 10u);
  stream.close();
}

TEST_F(VorFileStreamTest, OpeningAnOpenStreamIsRefusedAndKeepsItsData) {
  WriteFile(path("db"), Pattern(64));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0xC0000000u));
  const int descriptor = stream.getDescriptor();
  stream.setLength(9000, false);  // grown in memory only, as a commit does
  {
    CVorIOFocus focus(&stream, 8000, kVorIOWrite);
    // Dirties the block at 4096, which lies past the 64 bytes on disk, so the value exists only in
    // the cache when the second open is tried.
    stream.writeLong(0x01020304, kVorNullTag);
  }
  VorExpectFails([&] { stream.open(VorLong(0x80000000u)); }, "File is already open!");
  EXPECT_EQ(stream.getDescriptor(), descriptor);
  EXPECT_FALSE(stream.isReadOnly());
  EXPECT_EQ(stream.getLength(), 9000u);
  // Brings the file up to the stream's length; the earlier call with false left it at 64 bytes.
  stream.setLength(9000, true);
  stream.close();  // the dirty value was not lost (the fixture checks descriptors)
  std::vector<uint8_t> file = ReadFile(path("db"));
  ASSERT_EQ(file.size(), 9000u);
  EXPECT_EQ(file[8000], 4);
  EXPECT_EQ(file[8003], 1);
}

// Lengths are 32 bits: a file of 4 GiB or more must not be taken for the
// length of its low word (a later setLength would cut it to that).
TEST_F(VorFileStreamTest, FileOfFourGiBOrMoreIsRefused) {
  const off_t fourGiB = off_t(1) << 32;
  int fd = open(path("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  if (ftruncate(fd, fourGiB - 1) != 0) {  // sparse: takes no space
    close(fd);
    GTEST_SKIP() << "the file system has no sparse files of 4 GiB";
  }
  {  // 4 GiB - 1 is the longest length there is
    CVorFileStream stream(nullptr);
    name(stream, "big");
    stream.open(VorLong(0x80000000u));
    EXPECT_EQ(stream.getLength(), 0xFFFFFFFFu);
    EXPECT_EQ(stream.getCurrentLength(), 0xFFFFFFFFu);
    // Grown behind the stream's back: measuring it now fails too.
    ASSERT_EQ(ftruncate(fd, fourGiB + 100), 0);
    // The size is now 4 GiB + 100, whose low 32 bits are just 100, so a truncated answer would
    // pass for a very short file.
    VorExpectFails([&] { stream.getCurrentLength(); },
                   "File is too large: a database file must be shorter than 4 GiB!");
    stream.close();
  }
  close(fd);
  CVorFileStream stream(nullptr);
  name(stream, "big");
  // Read-write this time, the mode in which a wrong length could later cut the file. The size is
  // measured once the file is open, so this failure has to close the descriptor again.
  VorExpectFails([&] { stream.open(VorLong(0xC0000000u)); },
                 "File is too large: a database file must be shorter than 4 GiB!");
  EXPECT_FALSE(stream.isOpen());  // and its descriptor was closed again
  struct stat info;
  ASSERT_EQ(stat(path("big").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, fourGiB + 100);  // untouched
}

TEST_F(VorFileStreamTest, DescriptorZeroIsAnOpenFile) {
  WriteFile(path("db"), Pattern(64));
  int savedStdin = dup(0);
  ASSERT_GE(savedStdin, 0);
  // POSIX open returns the lowest free number, so freeing 0 gives it to the stream's file. A
  // stream that took 0 for closed would fail the checks below.
  close(0);
  {
    CVorFileStream stream(nullptr);
    name(stream, "db");
    stream.open(VorLong(0x80000000u));
    EXPECT_EQ(stream.getDescriptor(), 0);
    EXPECT_TRUE(stream.isOpen());
    {
      CVorIOFocus focus(&stream, 4, kVorIORead);
      // Low byte first: 124 and 155 give 155 * 256 + 124 = 39804.
      EXPECT_EQ(stream.readUShort(kVorNullTag), uint16_t(Pattern(64)[4] | Pattern(64)[5] << 8));
    }
    stream.close();
    EXPECT_EQ(stream.getDescriptor(), -1);
  }
  // Done only after the stream has closed its file, because dup2 would silently close whatever
  // still held number 0.
  ASSERT_EQ(dup2(savedStdin, 0), 0);
  close(savedStdin);
}

TEST_F(VorFileStreamTest, DestructorClosesTheFile) {
  WriteFile(path("db"), Pattern(64));
  {
    CVorFileStream stream(nullptr);
    name(stream, "db");
    stream.open(VorLong(0xC0000000u));
    // Declared after the stream and so destroyed before it: the cursor is left first, then the
    // stream's destructor writes the dirty block back and closes the file.
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    stream.writeLong(0x01020304, kVorNullTag);
  }
  // The fixture checks the descriptor is gone; the write reached the file.
  std::vector<uint8_t> file = ReadFile(path("db"));
  EXPECT_EQ(file[0], 4);
  EXPECT_EQ(file[3], 1);
}

// --- interrupted and partial system calls ----------------------------------

int gInterruptEvery = 0;
int gCalls = 0;
// Has to be set above 0 before the two functions below are installed; at 0 they would move no
// bytes.
size_t gMaxChunk = 0;

// Each gInterruptEvery-th call moves nothing and fails with EINTR; the others move at most
// gMaxChunk bytes. The count is shared with ChoppyRead and stands still while gInterruptEvery is
// 0.
ssize_t ChoppyWrite(int fd, const void* data, size_t count) {
  if (gInterruptEvery && ++gCalls % gInterruptEvery == 0) {
    errno = EINTR;
    return -1;
  }
  return write(fd, data, count < gMaxChunk ? count : gMaxChunk);
}

ssize_t ChoppyRead(int fd, void* data, size_t count) {
  if (gInterruptEvery && ++gCalls % gInterruptEvery == 0) {
    errno = EINTR;
    return -1;
  }
  return read(fd, data, count < gMaxChunk ? count : gMaxChunk);
}

TEST_F(VorFileStreamTest, PartialAndInterruptedTransfersAreRetried) {
  const std::vector<uint8_t> data = Pattern(9000, 3);
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.create();
  stream.open(VorLong(0xC0000000u));
  stream.setLength(12288, true);
  gInterruptEvery = 3;
  gCalls = 0;
  gMaxChunk = 1000;
  VorPosix().write = ChoppyWrite;
  VorPosix().read = ChoppyRead;
  // 9000 bytes in pieces of at most 1000 need at least nine successful transfers, and with each
  // third call interrupted that makes at least 13 calls. The stream has to go on exactly where the
  // last piece ended, or data would be skipped or repeated.
  stream.reallyWriteChunk(data.data(), 100, VorLong(data.size()));
  std::vector<uint8_t> back(data.size());
  stream.reallyReadChunk(back.data(), 100, VorLong(back.size()));
  EXPECT_EQ(back, data);
  EXPECT_GT(gCalls, 9);  // the transfers really were cut up
  VorPosixRestore();
  stream.close();
  std::vector<uint8_t> file = ReadFile(path("db"));
  EXPECT_EQ(std::memcmp(file.data() + 100, data.data(), data.size()), 0);
}

TEST_F(VorFileStreamTest, ShortReadIsAReadFailure) {
  WriteFile(path("db"), Pattern(100));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0x80000000u));
  uint8_t buffer[200];
  // Only 50 bytes remain from offset 50, so the request for 100 fails instead of returning a part.
  // Reading past the end through the cache is different: there the missing bytes come back as
  // zeros.
  VorExpectFails([&] { stream.reallyReadChunk(buffer, 50, 100); }, "File read failed!");
  stream.reallyReadChunk(buffer, 50, 50);  // exactly to the end is fine
  EXPECT_EQ(buffer[0], Pattern(100)[50]);
  stream.close();
}

int gFsyncCalls = 0;
int CountingFsync(int fd) {
  ++gFsyncCalls;
  return fsync(fd);
}

TEST_F(VorFileStreamTest, FlushToTheDeviceUsesFsync) {
  WriteFile(path("db"), Pattern(64));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0xC0000000u));
  gFsyncCalls = 0;
  VorPosix().fsync = CountingFsync;
  {
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    stream.writeLong(77, kVorNullTag);
  }
  stream.flush(false);
  EXPECT_EQ(gFsyncCalls, 0);
  // Pattern byte 0 is 0, so the 77 shows the write-back.
  EXPECT_EQ(ReadFile(path("db"))[0], 77);  // written back without fsync
  stream.flush(true);
  // The first flush left nothing dirty, yet a flush to the device still calls fsync, once.
  EXPECT_EQ(gFsyncCalls, 1);
  VorPosixRestore();
  stream.close();
}

int SilentFailingFsync(int) { return -1; }  // leaves errno alone

// A -1 alone is not taken as a failure here; errno must be set too. The stub leaves errno as it
// finds it, so if the stream did not clear it before fsync, the stale EIO would be blamed on that
// call. A stub that is meant to fail therefore has to set errno itself.
TEST_F(VorFileStreamTest, ErrnoIsClearedBeforeEachCall) {
  WriteFile(path("db"), Pattern(64));
  CVorFileStream stream(nullptr);
  name(stream, "db");
  stream.open(VorLong(0xC0000000u));
  VorPosix().fsync = SilentFailingFsync;
  errno = EIO;  // left over from something else: must not count
  EXPECT_NO_THROW(stream.flush(true));
  VorPosixRestore();
  stream.close();
}

// --- naming and codes --------------------------------------------------------

TEST_F(VorFileStreamTest, NamesComeFromTheLocationItMakes) {
  CVorFileStream stream(nullptr);
  // No location exists before this call, so the type has nowhere to go until one is made.
  stream.setType(0x54595045);  // makes a location of that type
  ASSERT_NE(VorLocationOf(&stream), nullptr);
  EXPECT_EQ(VorLocationOf(&stream)->getType(), 0x54595045u);
  EXPECT_EQ(VorLocationOf(&stream)->getClassID(), 0xC6000028u);
  stream.setPathName(CVorString("/a/b/c.db"));
  CVorString name, pathName;
  stream.getName(name);
  stream.getPathName(pathName);
  EXPECT_STREQ(static_cast<const char*>(name), "c.db");
  EXPECT_STREQ(static_cast<const char*>(pathName), "/a/b/c.db");
  CVorUnicode wide;
  stream.getName(wide);
  EXPECT_EQ(std::u16string(wide.text()), u"c.db");
  ASSERT_NE(stream.getFileSpec(), nullptr);
  EXPECT_STREQ(static_cast<const char*>(*stream.getFileSpec()), "/a/b/c.db");
  // A location but no database: the null creator and type 0.
  EXPECT_EQ(stream.getCreator(), 0x00C00000u);
  EXPECT_EQ(stream.getType(), 0u);
}

TEST_F(VorFileStreamTest, SixteenBitPathMakesTheLocationToo) {
  CVorFileStream stream(nullptr);
  // The stream gets no file spec and no type, so create can find its path only through the
  // location that setPathName makes.
  CVorUnicode wide(CVorString(path("w.db").c_str()));
  stream.setPathName(wide);
  stream.create();
  EXPECT_TRUE(stream.existsOnDisk());
  stream.remove();
  EXPECT_FALSE(stream.existsOnDisk());
}

}  // namespace
