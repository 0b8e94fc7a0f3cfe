// Fault injection: each file call of the file stream and the file location
// is made to fail in turn through the file-call seam. Every failure must
// print its exact message and throw -3, leak no descriptor and no cache
// block, leave no cursor entered, and leave a cache that still works.
#include "storage/VorFileStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "database/locations/VorFileLocation.h"
#include "storage/VorIOState.h"
#include "storage/support/VorFileTestSupport.h"
#include "text/VorString.h"

namespace {

// Makes one system call at a time fail under a file operation and checks what is left behind.
// ArmFault swaps the wrappers below into the shared call table and sets a countdown; each wrapper
// asks Trip whether this is the call to fail and otherwise forwards to the real system. A stream
// case is prepared with the real calls, armed, run, disarmed and then put through
// expectCacheStillWorks. The countdown, the chosen call and the table are globals, so Disarm has
// to come before any step that needs working files.
enum Call { kOpen, kRead, kWrite, kLseek, kFtruncate, kFsync, kClose, kUnlink };

Call gFailing = kOpen;
int gCountdown = 0;     // the call that fails: 1 = the next one
bool gReallyClose = false;  // a failing close that still releases the descriptor

// Counts only calls of the armed kind and fires once. With kLseek and a countdown of 2, the first
// lseek takes it to 1 and goes through, the second takes it to 0 and fails, and later ones pass
// because the countdown is no longer above 0.
bool Trip(Call call) {
  if (gCountdown <= 0 || call != gFailing) return false;
  if (--gCountdown != 0) return false;
  // EIO rather than EINTR: the stream retries an interrupted transfer, and the case would then
  // succeed.
  errno = EIO;
  return true;
}

int FaultOpen(const char* p, int f, mode_t m) { return Trip(kOpen) ? -1 : VorPosixSystem().open(p, f, m); }
ssize_t FaultRead(int fd, void* b, size_t n) { return Trip(kRead) ? -1 : VorPosixSystem().read(fd, b, n); }
ssize_t FaultWrite(int fd, const void* b, size_t n) {
  return Trip(kWrite) ? -1 : VorPosixSystem().write(fd, b, n);
}
off_t FaultLseek(int fd, off_t o, int w) { return Trip(kLseek) ? -1 : VorPosixSystem().lseek(fd, o, w); }
int FaultFtruncate(int fd, off_t l) { return Trip(kFtruncate) ? -1 : VorPosixSystem().ftruncate(fd, l); }
int FaultFsync(int fd) { return Trip(kFsync) ? -1 : VorPosixSystem().fsync(fd); }
int FaultClose(int fd) {
  if (!Trip(kClose)) return VorPosixSystem().close(fd);
  if (gReallyClose) VorPosixSystem().close(fd);
  // Set again after Trip, because the real close in between may have changed errno.
  errno = EIO;
  return -1;
}
int FaultUnlink(const char* p) { return Trip(kUnlink) ? -1 : VorPosixSystem().unlink(p); }

// All eight wrappers go in whichever call is armed, since those not chosen just forward.
// reallyClose matters only when the armed call is kClose.
void ArmFault(Call call, int nth, bool reallyClose = false) {
  gFailing = call;
  gCountdown = nth;
  gReallyClose = reallyClose;
  VorPosixCalls& calls = VorPosix();
  calls.open = FaultOpen;
  calls.read = FaultRead;
  calls.write = FaultWrite;
  calls.lseek = FaultLseek;
  calls.ftruncate = FaultFtruncate;
  calls.fsync = FaultFsync;
  calls.close = FaultClose;
  calls.unlink = FaultUnlink;
}

void Disarm() {
  gCountdown = 0;
  VorPosixRestore();
}

// 12388 bytes: three whole blocks and a 100-byte tail, so that setLength(100) is a cut and
// setLength(50000) a growth.
constexpr VorULong kFileLength = 3 * 4096 + 100;
constexpr VorLong kReadWrite = VorLong(0xC0000000u);

bool InQueue(const CVorIOBlock* block) {
  for (CVorIOBlock* b = gVorIOBlockQueue->getLRUBlock(); b != nullptr; b = b->fNext)
    if (b == block) return true;
  return false;
}

// Wraps at 256. At offset 8200 it gives 109, so the check there cannot be met by a zero-filled
// block.
uint8_t PatternByte(size_t i) { return uint8_t(i * 13 + 5); }

class VorFileStreamFaults : public VorFileTest {
 protected:
  // A fresh file of kFileLength pattern bytes for each case.
  void makeFile() {
    std::vector<uint8_t> bytes(kFileLength);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternByte(i);
    int fd = open(path("db").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
  }
  void TearDown() override {
    // Runs first so that the base fixture tears down with the real calls, also when a test ended
    // early with a fault still armed.
    Disarm();
    VorFileTest::TearDown();
  }

  void name(CVorFileStream& stream) {
    CVorString spec(path("db").c_str());
    stream.setFileSpec(&spec);
  }

  // After a failure: no cursor entered, every block the stream owns is on
  // its list, and the cache reads and writes correctly through it again.
  void expectCacheStillWorks(CVorFileStream& stream) {
    EXPECT_EQ(CVorIOState::FIOState, nullptr);
    int listed = 0;
    for (CVorIOBlock* b = stream.getBlockList().getFirst(); b != nullptr; b = b->fNextInStream) {
      EXPECT_EQ(b->getStream(), &stream);
      EXPECT_TRUE(InQueue(b));
      ++listed;
    }
    EXPECT_EQ(listed, VorBlocksOwnedBy(&stream));

    // Closed before the file is rewritten, so that blocks still dirty from the case are written
    // back now and do not land on the fresh pattern later. After a failed close the stream is no
    // longer open.
    if (stream.isOpen()) stream.close();
    makeFile();  // a case may have cut the file on purpose before it failed
    stream.open(kReadWrite);
    {
      CVorIOFocus focus(&stream, 40, kVorIOWrite);
      // Marks 40 and 4136 lie in different blocks, so the flush has two to write back.
      stream.writeLong(0x0A0B0C0D, kVorNullTag);
      stream.setMark(4096 + 40);
      stream.writeDouble(2.5, kVorNullTag);
    }
    stream.flush(true);
    {
      CVorIOFocus focus(&stream, 40, kVorIORead);
      EXPECT_EQ(stream.readLong(kVorNullTag), 0x0A0B0C0D);
      stream.setMark(4096 + 40);
      EXPECT_EQ(stream.readDouble(kVorNullTag), 2.5);
      stream.setMark(2 * 4096 + 8);
      EXPECT_EQ(uint8_t(stream.readChar(kVorNullTag)), PatternByte(2 * 4096 + 8));
    }
    stream.close();
    // With no block left after the close, the read below has to fetch its value from the file.
    EXPECT_EQ(VorBlocksOwnedBy(&stream), 0);
    stream.open(kReadWrite);  // the data reached the file
    {
      CVorIOFocus focus(&stream, 40, kVorIORead);
      EXPECT_EQ(stream.readLong(kVorNullTag), 0x0A0B0C0D);
    }
    stream.close();
  }
};

struct FaultCase {
  const char* name;
  Call call;
  // Counted from the arming, so calls made by the first open or by prepare do not use it up.
  int nth;
  bool openFirst;                                       // open before the fault is armed
  std::function<void(CVorFileStream&)> prepare;         // runs with the real calls
  std::function<void(CVorFileStream&)> act;             // runs with the fault armed
  const char* message;
};

// The mark decides which block has to be filled: 4100 needs the one at 4096, 8200 the one at 8192.
// When readLong throws, the destructor of the focus leaves the cursor.
void ReadAt(CVorFileStream& s, VorMark mark) {
  CVorIOFocus focus(&s, mark, kVorIORead);
  s.readLong(kVorNullTag);
}

// Dirties two blocks, the one at 0 and the one at 4096, which is why a flush afterwards can be
// made to fail at its second write.
void WriteDirty(CVorFileStream& s) {
  CVorIOFocus focus(&s, 16, kVorIOWrite);
  s.writeLong(1234, kVorNullTag);
  s.setMark(4096 + 16);
  s.writeLong(5678, kVorNullTag);
}

// nth follows the order in which the stream makes its calls. Opening seeks to the current
// position, the end and back, hence 1, 2 and 3. In setLength the first lseek finds the end; the
// second belongs to the cut when 12388 bytes go to 100, or to the last byte when they grow to
// 50000. Another seek in the stream would shift these numbers.
const std::vector<FaultCase>& Cases() {
  auto none = [](CVorFileStream&) {};
  static const std::vector<FaultCase> cases = {
      {"open", kOpen, 1, false, none, [](CVorFileStream& s) { s.open(kReadWrite); },
       "File open failed!"},
      {"lseek: position at open", kLseek, 1, false, none,
       [](CVorFileStream& s) { s.open(kReadWrite); }, "Failed to get current file position!"},
      {"lseek: end at open", kLseek, 2, false, none, [](CVorFileStream& s) { s.open(kReadWrite); },
       "Failed to seek to the end of the file!"},
      {"lseek: back at open", kLseek, 3, false, none, [](CVorFileStream& s) { s.open(kReadWrite); },
       "Failed to reset file position back to current after seeking to end!"},
      {"read: block fill", kRead, 1, true, none, [](CVorFileStream& s) { ReadAt(s, 4100); },
       "File read failed!"},
      {"lseek: before a block fill", kLseek, 1, true, none,
       [](CVorFileStream& s) { ReadAt(s, 4100); }, "Set file mark failed!"},
      {"read: second fill while blocks are cached", kRead, 1, true,
       [](CVorFileStream& s) { ReadAt(s, 0); }, [](CVorFileStream& s) { ReadAt(s, 8200); },
       "File read failed!"},
      {"read: whole blocks past the cache", kRead, 1, true, none,
       [](CVorFileStream& s) {
         std::vector<uint8_t> buffer(8192);
         CVorIOFocus focus(&s, 0, kVorIORead);
         s.readChunk(buffer.data(), 8192, kVorNullTag);
       },
       "File read failed!"},
      {"write: flush", kWrite, 1, true, WriteDirty, [](CVorFileStream& s) { s.flush(false); },
       "File write failed!"},
      {"write: second block of a flush", kWrite, 2, true, WriteDirty,
       [](CVorFileStream& s) { s.flush(false); }, "File write failed!"},
      {"lseek: before a write-back", kLseek, 1, true, WriteDirty,
       [](CVorFileStream& s) { s.flush(false); }, "Set file mark failed!"},
      {"write: block reused", kWrite, 1, true, WriteDirty,
       [](CVorFileStream& s) {
         // Touch more blocks than the cache holds, so the dirty ones are reused.
         for (VorMark m = 0; m < 40 * 4096; m += 4096) {
           // The 40 marks run up to 159744, and each one dirties a block, so a write-back has to
           // come before the loop ends and meets the armed write.
           CVorIOFocus focus(&s, m, kVorIOWrite);
           s.writeLong(7, kVorNullTag);
         }
       },
       "File write failed!"},
      {"write: whole blocks past the cache", kWrite, 1, true, none,
       [](CVorFileStream& s) {
         std::vector<uint8_t> buffer(8192, 0x5A);
         CVorIOFocus focus(&s, 0, kVorIOWrite);
         s.writeChunk(buffer.data(), 8192, kVorNullTag);
       },
       "File write failed!"},
      {"write: close writes back", kWrite, 1, true, WriteDirty,
       [](CVorFileStream& s) { s.close(); }, "File write failed!"},
      {"fsync", kFsync, 1, true, WriteDirty, [](CVorFileStream& s) { s.flush(true); },
       "File flush buffer failed"},
      {"lseek: end in setLength", kLseek, 1, true, none,
       [](CVorFileStream& s) { s.setLength(100, true); }, "Failed to seek to the end of the file!"},
      {"ftruncate", kFtruncate, 1, true, none, [](CVorFileStream& s) { s.setLength(100, true); },
       "Failed to ftruncate file in VorSetFileLength!"},
      {"lseek: after ftruncate", kLseek, 2, true, none,
       [](CVorFileStream& s) { s.setLength(100, true); },
       "Failed to seek to position in VorSetFileLength!"},
      {"lseek: last byte of a growth", kLseek, 2, true, none,
       [](CVorFileStream& s) { s.setLength(50000, true); },
       "Failed to seek to end of file position in VorSetFileLength!"},
      {"write: last byte of a growth", kWrite, 1, true, none,
       [](CVorFileStream& s) { s.setLength(50000, true); }, "File write failed!"},
      {"lseek: current length", kLseek, 2, true, none,
       [](CVorFileStream& s) { s.getCurrentLength(); }, "Failed to seek to the end of the file!"},
      {"close", kClose, 1, true, WriteDirty, [](CVorFileStream& s) { s.close(); },
       "File close failed!"},
  };
  return cases;
}

TEST_F(VorFileStreamFaults, EachFailingCallReportsCleanly) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    makeFile();
    int descriptors = VorOpenDescriptorCount();
    {
      CVorFileStream stream(nullptr);
      name(stream);
      if (c.openFirst) stream.open(kReadWrite);
      c.prepare(stream);
      // A failing close releases the descriptor all the same, as the
      // system's does.
      ArmFault(c.call, c.nth, /*reallyClose=*/c.call == kClose);
      VorExpectFails([&] { c.act(stream); }, c.message);
      // Without this check a case could pass on the same message from some other failure.
      EXPECT_EQ(gCountdown, 0) << "the armed call was not reached";
      Disarm();
      if (c.call == kClose) {
        // The stream lets the number go: a later close must not release
        // whatever file took it since.
        EXPECT_FALSE(stream.isOpen());
        EXPECT_EQ(VorOpenDescriptorCount(), descriptors);
      } else if (!c.openFirst) {
        EXPECT_FALSE(stream.isOpen());  // a failed open leaves nothing open
        EXPECT_EQ(VorOpenDescriptorCount(), descriptors);
      }
      expectCacheStillWorks(stream);
    }
    EXPECT_EQ(VorOpenDescriptorCount(), descriptors);
    EXPECT_EQ(VorBlocksOwnedBy(nullptr), gVorIOBlockQueue->getBlockCount());
  }
}

// The stream is on the heap so that its destructor runs inside the checked lambda. The write error
// is expected to leave that destructor, which C++ allows only if it is declared noexcept(false);
// otherwise the program would terminate. The descriptor must be closed before the error goes on,
// since nobody can close the stream afterwards.
TEST_F(VorFileStreamFaults, DestroyingAStreamWhoseWriteBackFailsReleasesItsDescriptor) {
  makeFile();
  int descriptors = VorOpenDescriptorCount();
  CVorFileStream* stream = new CVorFileStream(nullptr);
  name(*stream);
  stream->open(kReadWrite);
  WriteDirty(*stream);
  ArmFault(kWrite, 1);
  VorExpectFails([&] { delete stream; }, "File write failed!");
  Disarm();
  EXPECT_EQ(VorOpenDescriptorCount(), descriptors);
  EXPECT_EQ(VorBlocksOwnedBy(nullptr), gVorIOBlockQueue->getBlockCount());
}

// --- the file location's calls ----------------------------------------------------

struct LocationCase {
  const char* name;
  Call call;
  // Chooses only the name: db, which makeFile has just written, or new, which makeFile does not
  // touch.
  bool fileExists;
  std::function<void(const CVorFileLocation&)> act;
  const char* message;
};

TEST_F(VorFileStreamFaults, LocationCallsReportCleanly) {
  const std::vector<LocationCase> cases = {
      {"unlink before create", kUnlink, true, [](const CVorFileLocation& l) { l.create(0); },
       "File delete failed!"},
      {"open in create", kOpen, false, [](const CVorFileLocation& l) { l.create(0); },
       "File create failed!"},
      {"close in create", kClose, false, [](const CVorFileLocation& l) { l.create(0); },
       "File close failed!"},
      {"unlink in removeContainer", kUnlink, true,
       [](const CVorFileLocation& l) { l.removeContainer(); }, "File delete failed!"},
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile();
    int descriptors = VorOpenDescriptorCount();
    CVorFileLocation location;
    location.setPathName(CVorString(path(c.fileExists ? "db" : "new").c_str()));
    // Really closing keeps the descriptor count even when close is the failing call; the other
    // cases do not look at the flag.
    ArmFault(c.call, 1, /*reallyClose=*/true);
    VorExpectFails([&] { c.act(location); }, c.message);
    EXPECT_EQ(gCountdown, 0);
    Disarm();
    EXPECT_EQ(VorOpenDescriptorCount(), descriptors);
    location.create(0);  // works again
    EXPECT_TRUE(location.exists());
  }
}

}  // namespace
