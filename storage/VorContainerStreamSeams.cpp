// VorContainerStreamSeams.cpp: the container stream's table of calls into
// later layers.
#include "storage/VorContainerStreamSeams.h"

VorContainerStreamSeams& VorGetContainerStreamSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorContainerStreamSeams seams = {};
  return seams;
}
