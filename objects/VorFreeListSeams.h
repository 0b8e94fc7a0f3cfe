// VorFreeListSeams.h: the file space that persistent objects take and give
// back.
//
// Every stored object takes its extent of the database file from the
// database's free-space list when it is added, moves into lower free space
// when a commit compacts, and gives the extent back when it is removed or
// converted to another length (CVorFreeList::GetSpace, GetSpaceBefore and
// FreeSpace). The free list is a tree of a later layer; this table of
// function pointers is the only way persistent objects reach it. The layer
// that builds it installs the entries from the ordered start-up routine;
// tests install a double allocator and put the table back afterwards.
//
// Until installed, each call fails clearly (VorFail, -3):
//   VorFreeListGetSpace        "File space cannot be taken until the library is started!"
//   VorFreeListGetSpaceBefore  "File space cannot be taken until the library is started!"
//   VorFreeListFreeSpace       "File space cannot be given back until the library is started!"
// Lengths are in bytes; the free list rounds them up to multiples of 8.
#ifndef VOR_OBJECTS_VORFREELISTSEAMS_H
#define VOR_OBJECTS_VORFREELISTSEAMS_H

#include "runtime/VorTypes.h"

class CVorDatabase;

struct VorFreeListSeams {
  // The mark of an extent of at least `length` bytes; 0 when the length is
  // below 1.
  VorMark (*getSpace)(CVorDatabase* database, VorLong length);
  // Takes an extent out of the list only (the file never grows): its mark
  // is not above `limit` (0: any) and, with `exactOnly`, its length is
  // exactly the rounded length. Answers its mark, or 0 when none.
  VorMark (*getSpaceBefore)(CVorDatabase* database, VorLong length, VorMark limit, bool exactOnly);
  // Returns the extent to the list, or cuts it off the file.
  void (*freeSpace)(CVorDatabase* database, VorMark mark, VorLong length);
};

// The process-wide table, every entry null until installed.
VorFreeListSeams& VorGetFreeListSeams();

VorMark VorFreeListGetSpace(CVorDatabase* database, VorLong length);
VorMark VorFreeListGetSpaceBefore(CVorDatabase* database, VorLong length, VorMark limit, bool exactOnly);
void VorFreeListFreeSpace(CVorDatabase* database, VorMark mark, VorLong length);

#endif  // VOR_OBJECTS_VORFREELISTSEAMS_H
