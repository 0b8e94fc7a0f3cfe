#include "runtime/VorEnvironmentSeams.h"

VorEnvironmentSeams& VorGetEnvironmentSeams() {
  // Constant-initialised: usable from any static initialiser.
  static VorEnvironmentSeams seams = {};
  return seams;
}
