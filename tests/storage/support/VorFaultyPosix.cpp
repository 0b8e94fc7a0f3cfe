// VorFaultyPosix.cpp: counting file calls with one failure.
#include "tests/storage/support/VorFaultyPosix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "storage/VorPosix.h"

namespace {

long gCalls = 0;
long gFailing = 0;
bool gTripped = false;
VorPosixCall gTrippedCall = kVorCallOpen;

bool Trip(VorPosixCall call) {
  ++gCalls;
  static const bool trace = std::getenv("VOR_TRACE_CALLS") != nullptr;
  if (trace) std::fprintf(stderr, "call %ld: %s\n", gCalls, VorFaultyPosix::CallName(call));
  if (gCalls != gFailing) return false;
  gTripped = true;
  gTrippedCall = call;
  errno = EIO;
  return true;
}

const VorPosixCalls& System() { return VorPosixSystem(); }

int Open(const char* p, int f, mode_t m) { return Trip(kVorCallOpen) ? -1 : System().open(p, f, m); }
ssize_t Read(int fd, void* b, size_t n) { return Trip(kVorCallRead) ? -1 : System().read(fd, b, n); }
ssize_t Write(int fd, const void* b, size_t n) { return Trip(kVorCallWrite) ? -1 : System().write(fd, b, n); }
off_t Lseek(int fd, off_t o, int w) { return Trip(kVorCallLseek) ? -1 : System().lseek(fd, o, w); }
int Ftruncate(int fd, off_t l) { return Trip(kVorCallFtruncate) ? -1 : System().ftruncate(fd, l); }
int Fsync(int fd) { return Trip(kVorCallFsync) ? -1 : System().fsync(fd); }
// The system releases the descriptor even when its close fails.
int Close(int fd) {
  const bool failing = Trip(kVorCallClose);
  const int result = System().close(fd);
  if (!failing) return result;
  errno = EIO;
  return -1;
}
int Stat(const char* p, struct stat* s) { return Trip(kVorCallStat) ? -1 : System().stat(p, s); }
int Unlink(const char* p) { return Trip(kVorCallUnlink) ? -1 : System().unlink(p); }
int Rename(const char* from, const char* to) { return Trip(kVorCallRename) ? -1 : System().rename(from, to); }

}  // namespace

void VorFaultyPosix::Install() {
  VorPosix() = VorPosixCalls{Open, Read, Write, Lseek, Ftruncate, Fsync, Close, Stat, Unlink, Rename};
  Arm(0);
}

void VorFaultyPosix::Restore() {
  Arm(0);
  VorPosixRestore();
}

void VorFaultyPosix::Arm(long failing) {
  gCalls = 0;
  gFailing = failing;
  gTripped = false;
}

long VorFaultyPosix::Calls() { return gCalls; }
bool VorFaultyPosix::Tripped() { return gTripped; }
VorPosixCall VorFaultyPosix::TrippedCall() { return gTrippedCall; }

const char* VorFaultyPosix::CallName(VorPosixCall call) {
  static const char* const names[] = {"open", "read", "write", "lseek", "ftruncate",
                                      "fsync", "close", "stat", "unlink", "rename"};
  return names[call];
}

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
