// VorPosix.cpp: the table of file calls, filled with the system's own.
#include "storage/VorPosix.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds the table of file calls from the system's functions; open needs a wrapper because its
// variable argument list does not match the table's three-argument pointer.
int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemStat(const char* path, struct stat* info) { return ::stat(path, info); }

}  // namespace

const VorPosixCalls& VorPosixSystem() {
  // Filled by position, so the order must follow the struct: swapped entries of one type, such as
  // fsync and close, would still compile.
  static const VorPosixCalls calls = {SystemOpen, ::read,  ::write, ::lseek, ::ftruncate,
                                      ::fsync,    ::close, SystemStat, ::unlink,
                                      ::rename};
  return calls;
}

VorPosixCalls& VorPosix() {
  static VorPosixCalls calls = VorPosixSystem();
  return calls;
}

void VorPosixRestore() { VorPosix() = VorPosixSystem(); }

void VorPosixClearError() { errno = 0; }

bool VorPosixFailed(long result) { return result == -1 && errno != 0; }
