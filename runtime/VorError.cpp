/*
 * Prints and flushes a fatal message before throwing, so termination cannot lose it.
 */
#include "runtime/VorError.h"

#include <cstdio>

void VorFail(const char* message) {
  std::printf("%s\n", message);
  std::fflush(stdout);
  throw VorCode(kVorFatalError);
}
