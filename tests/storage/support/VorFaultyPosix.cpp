// VorFaultyPosix.cpp: counting file calls with one failure.
#include "tests/storage/support/VorFaultyPosix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

#include "storage/VorPosix.h"

namespace {

// Calls of every kind share this one count, which starts again at each Arm.
long gCalls = 0;
// The number of the call to fail, counted from 1. With 0 none fails, since the count is at least 1
// when compared.
long gFailing = 0;
bool gTripped = false;
// Means something only while gTripped is set; Arm does not reset it.
VorPosixCall gTrippedCall = kVorCallOpen;
bool gRecording = false;
std::vector<VorRecordedWrite> gRecorded;

// Counts the call and answers whether it is the one to fail. After Arm(3), the third call fails
// with EIO and the fourth goes through again, because the count has moved past the number.
bool Trip(VorPosixCall call) {
  ++gCalls;
  // Looked up once, at the first call; changing the variable later has no effect.
  static const bool trace = std::getenv("VOR_TRACE_CALLS") != nullptr;
  if (trace) std::fprintf(stderr, "call %ld: %s\n", gCalls, VorFaultyPosix::CallName(call));
  if (gCalls != gFailing) return false;
  gTripped = true;
  gTrippedCall = call;
  errno = EIO;
  return true;
}

// The wrappers must call the system table directly: after Install, VorPosix() holds the wrappers
// themselves and would recurse.
const VorPosixCalls& System() { return VorPosixSystem(); }

int Open(const char* p, int f, mode_t m) { return Trip(kVorCallOpen) ? -1 : System().open(p, f, m); }
ssize_t Read(int fd, void* b, size_t n) { return Trip(kVorCallRead) ? -1 : System().read(fd, b, n); }
ssize_t Write(int fd, const void* b, size_t n) {
  if (Trip(kVorCallWrite)) return -1;
  // Asked before the write moves the position, and past the wrapper so that recording does not
  // change the count.
  const off_t at = gRecording ? System().lseek(fd, 0, SEEK_CUR) : -1;
  const ssize_t written = System().write(fd, b, n);
  if (gRecording && at >= 0 && written > 0) {
    VorRecordedWrite change;
    change.fd = fd;
    change.offset = uint64_t(at);
    // Only the bytes that were accepted, which a short write makes fewer than n.
    change.bytes.assign(static_cast<const char*>(b), size_t(written));
    gRecorded.push_back(std::move(change));
  }
  return written;
}
off_t Lseek(int fd, off_t o, int w) { return Trip(kVorCallLseek) ? -1 : System().lseek(fd, o, w); }
int Ftruncate(int fd, off_t l) {
  if (Trip(kVorCallFtruncate)) return -1;
  const int result = System().ftruncate(fd, l);
  // Only cuts that took effect are recorded, so the list keeps the changes in the order they
  // happened.
  if (gRecording && result == 0) {
    VorRecordedWrite change;
    change.fd = fd;
    change.kind = VorRecordedWrite::kCut;
    change.length = uint64_t(l);
    gRecorded.push_back(std::move(change));
  }
  return result;
}
int Fsync(int fd) {
  if (Trip(kVorCallFsync)) return -1;
  const int result = System().fsync(fd);
  if (gRecording && result == 0) {
    VorRecordedWrite change;
    change.kind = VorRecordedWrite::kSync;
    change.fd = fd;
    gRecorded.push_back(std::move(change));
  }
  return result;
}
// The system releases the descriptor even when its close fails.
int Close(int fd) {
  // Decided first, yet the real close still runs, so an injected failure does not leak the
  // descriptor.
  const bool failing = Trip(kVorCallClose);
  const int result = System().close(fd);
  if (!failing) return result;
  // Set again because the real close may have changed it since Trip.
  errno = EIO;
  return -1;
}
int Stat(const char* p, struct stat* s) { return Trip(kVorCallStat) ? -1 : System().stat(p, s); }
int Unlink(const char* p) { return Trip(kVorCallUnlink) ? -1 : System().unlink(p); }
int Rename(const char* from, const char* to) { return Trip(kVorCallRename) ? -1 : System().rename(from, to); }

}  // namespace

void VorFaultyPosix::Install() {
  // Filled by position, so the order must match the fields of VorPosixCalls.
  VorPosix() = VorPosixCalls{Open, Read, Write, Lseek, Ftruncate, Fsync, Close, Stat, Unlink, Rename};
  Arm(0);
}

void VorFaultyPosix::Restore() {
  Arm(0);
  VorPosixRestore();
}

// Arm(0) gives a run that only counts; Calls() then tells how many failure points there are to
// try.
void VorFaultyPosix::Arm(long failing) {
  gCalls = 0;
  gFailing = failing;
  gTripped = false;
}

long VorFaultyPosix::Calls() { return gCalls; }
bool VorFaultyPosix::Tripped() { return gTripped; }
VorPosixCall VorFaultyPosix::TrippedCall() { return gTrippedCall; }

// Switching on starts an empty list; switching off keeps it for Recorded().
void VorFaultyPosix::Record(bool on) {
  if (on) gRecorded.clear();
  gRecording = on;
}

const std::vector<VorRecordedWrite>& VorFaultyPosix::Recorded() { return gRecorded; }

// Indexed by the enum's value, so the names must stay in the order of VorPosixCall.
const char* VorFaultyPosix::CallName(VorPosixCall call) {
  static const char* const names[] = {"open", "read", "write", "lseek", "ftruncate",
                                      "fsync", "close", "stat", "unlink", "rename"};
  return names[call];
}

// The texts that belong to a failure of each call, in the same order as the names above. Open and
// lseek have several because the text depends on the operation that made the call.
const std::vector<std::string>& VorFaultyPosix::Messages(VorPosixCall call) {
  static const std::vector<std::string> messages[] = {
      {"File open failed!", "File create failed!"},
      {"File read failed!"},
      {"File write failed!"},
      {"Failed to get current file position!", "Failed to seek to the end of the file!",
       "Failed to reset file position back to current after seeking to end!", "Set file mark failed!",
       "Failed to seek to end of file position in VorSetFileLength!",
       "Failed to seek to position in VorSetFileLength!"},
      {"Failed to ftruncate file in VorSetFileLength!"},
      {"File flush buffer failed"},
      {"File close failed!"},
      {"File status failed!"},
      {"File delete failed!"},
      {"File rename failed!"},
  };
  return messages[call];
}
