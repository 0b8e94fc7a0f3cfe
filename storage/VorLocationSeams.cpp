// VorLocationSeams.cpp: the streams' table of calls into their location.
#include "storage/VorLocationSeams.h"

#include "runtime/VorError.h"

VorLocationSeams& VorGetLocationSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorLocationSeams seams = {};
  return seams;
}

const VorLocationSeams& VorLocations() {
  const VorLocationSeams& seams = VorGetLocationSeams();
  // The table is installed whole, so its first entry stands for all.
  if (seams.makeFileLocation == nullptr) VorFail("Locations are not set up!");
  return seams;
}
