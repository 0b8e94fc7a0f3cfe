// VorFaultyPosix.h: the file-call seam (storage/VorPosix.h) with a counter
// and one failure, for sweeps that fail every call of a run in turn.
//
// Install() puts counting calls into the table; every call made through it
// is numbered from 1. Arm(k) makes call number k (counted from the Arm)
// fail with EIO, answering -1 without doing anything; 0 fails none.
// tripped() tells whether the failure happened and which call it hit.
// Restore() puts the system's calls back. A failing close still releases
// the descriptor, as the system's does. With VOR_TRACE_CALLS set in the
// environment every call is printed with its number on stderr.
//
// Record(true) also keeps every write that reaches a file (its offset and
// the bytes written), every cut (ftruncate) and every fsync from then on,
// in order, so that a test can rebuild the file as any prefix of them would
// leave it and see where the syncs fell.
#ifndef VOR_TESTS_STORAGE_SUPPORT_VORFAULTYPOSIX_H
#define VOR_TESTS_STORAGE_SUPPORT_VORFAULTYPOSIX_H

#include <cstdint>
#include <string>
#include <vector>

enum VorPosixCall { kVorCallOpen, kVorCallRead, kVorCallWrite, kVorCallLseek, kVorCallFtruncate,
                    kVorCallFsync, kVorCallClose, kVorCallStat, kVorCallUnlink,
                    kVorCallRename };

// One file call that changed a file or made it durable: `bytes` written at
// `offset`, a cut to `length`, or a sync.
struct VorRecordedWrite {
  enum Kind { kWrite, kCut, kSync };
  Kind kind = kWrite;
  int fd = -1;
  uint64_t offset = 0;
  std::string bytes;
  uint64_t length = 0;
};

class VorFaultyPosix {
 public:
  static void Install();
  static void Restore();
  // Restarts the count; call `failing` (0: none) fails.
  static void Arm(long failing);
  // The calls counted since the last Arm.
  static long Calls();
  static bool Tripped();
  static VorPosixCall TrippedCall();
  static const char* CallName(VorPosixCall call);
  // The messages a failure of `call` may end in.
  static const std::vector<std::string>& Messages(VorPosixCall call);
  // Starts (clearing what was kept) or stops keeping the writes and cuts.
  static void Record(bool on);
  static const std::vector<VorRecordedWrite>& Recorded();
};

#endif  // VOR_TESTS_STORAGE_SUPPORT_VORFAULTYPOSIX_H
