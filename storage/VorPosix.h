// VorPosix.h: the one seam through which the storage layer calls the
// operating system's file interface.
//
// The file stream and file locations reach open, read, write, lseek,
// ftruncate, fsync, close, stat, unlink and rename only through VorPosix(), a table
// of function pointers that starts out holding the system's own calls. A
// test replaces one entry to make that call fail (set errno, answer -1) and
// restores the table with VorPosixRestore().
//
// Failure convention of the engine: a call counts as failed only when errno
// is non-zero afterwards, so every caller clears errno right before it
// calls. VorPosixFailed() is that test.
#ifndef VOR_STORAGE_VORPOSIX_H
#define VOR_STORAGE_VORPOSIX_H

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

struct VorPosixCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*stat)(const char* path, struct stat* info);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
};

// The table in use (built on first use with the system's calls).
VorPosixCalls& VorPosix();

// The system's own calls.
const VorPosixCalls& VorPosixSystem();

// Puts the system's calls back into the table.
void VorPosixRestore();

// Clears errno; callers do this right before each call.
void VorPosixClearError();

// Whether a call that answered `result` failed: result -1 with errno set.
bool VorPosixFailed(long result);

// Runs `call` (a call of the table answering the system's result) with
// errno cleared before it, again for as long as a signal interrupts it
// (a negative result with EINTR); answers the last result.
template <typename Call>
auto VorPosixRetry(Call call) -> decltype(call()) {
  for (;;) {
    VorPosixClearError();
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

#endif  // VOR_STORAGE_VORPOSIX_H
