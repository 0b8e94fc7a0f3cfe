// VorFreeListSeams.cpp: the file space persistent objects take and give
// back.
#include "objects/VorFreeListSeams.h"

#include "runtime/VorError.h"

VorFreeListSeams& VorGetFreeListSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorFreeListSeams seams = {};
  return seams;
}

VorMark VorFreeListGetSpace(CVorDatabase* database, VorLong length) {
  auto getSpace = VorGetFreeListSeams().getSpace;
  if (getSpace == nullptr) VorFail("File space cannot be taken yet!");
  return getSpace(database, length);
}

VorMark VorFreeListGetSpaceBefore(CVorDatabase* database, VorLong length, VorMark limit,
                                  bool exactOnly) {
  auto getSpaceBefore = VorGetFreeListSeams().getSpaceBefore;
  if (getSpaceBefore == nullptr) VorFail("File space cannot be taken yet!");
  return getSpaceBefore(database, length, limit, exactOnly);
}

void VorFreeListFreeSpace(CVorDatabase* database, VorMark mark, VorLong length) {
  auto freeSpace = VorGetFreeListSeams().freeSpace;
  if (freeSpace == nullptr) VorFail("File space cannot be given back yet!");
  freeSpace(database, mark, length);
}
