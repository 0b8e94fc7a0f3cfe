// VorFreeListState.h: EVorFreeListState, what the free-space list keeps in
// the database whose file it lists.
//
// The free list (trees/VorFreeList.h) is a tree of this layer, but its head
// and its counters belong to one database: the database embeds this record
// and hands it out through the database seam (objects/VorDatabaseSeams.h,
// VorDatabaseFreeList). Only the head's root mark is stored (in the file
// header); the rest lives in memory while the database is open.
//
// What a caller must guarantee: the record lives as long as its database and
// is changed only by the free list's operations and the database's commit,
// open and close.
#ifndef VOR_TREES_VORFREELISTSTATE_H
#define VOR_TREES_VORFREELISTSTATE_H

#include "runtime/VorTypes.h"
#include "trees/VorHead.h"

struct EVorFreeListState {
  // The head of the free-space tree.
  EVorHead fHead;
  // Set while a free-list operation changes the tree: meanwhile a request
  // for space before a limit answers 0 and a free is deferred.
  bool fBusy = false;
  // Above 0: every allocation appends to the file.
  VorLong fFastAllocation = 0;
  // The frees queued on the database's laborer and not yet done.
  VorLong fDeferredFrees = 0;
};

#endif  // VOR_TREES_VORFREELISTSTATE_H
