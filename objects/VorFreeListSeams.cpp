// VorFreeListSeams.cpp: the file space persistent objects take and give
// back.
#include "objects/VorFreeListSeams.h"

#include "runtime/VorSeam.h"

// Gives access to a replaceable table of free-space functions. Each wrapper below fetches its
// entry anew on every call, so a newly installed table takes effect at once, and VorSeamEntry
// checks the entry before it is called.
VorFreeListSeams& VorGetFreeListSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorFreeListSeams seams = {};
  return seams;
}

VorMark VorFreeListGetSpace(CVorDatabase* database, VorLong length) {
  return VorSeamEntry(VorGetFreeListSeams().getSpace,
                      "File space cannot be taken until the library is started!")(database, length);
}

VorMark VorFreeListGetSpaceBefore(CVorDatabase* database, VorLong length, VorMark limit,
                                  bool exactOnly) {
  return VorSeamEntry(VorGetFreeListSeams().getSpaceBefore,
                      "File space cannot be taken until the library is started!")(database, length, limit,
                                                                                  exactOnly);
}

// Has its own failure text, unlike the two calls that take space, so the message tells which
// direction failed.
void VorFreeListFreeSpace(CVorDatabase* database, VorMark mark, VorLong length) {
  VorSeamEntry(VorGetFreeListSeams().freeSpace,
               "File space cannot be given back until the library is started!")(database, mark, length);
}
