// VorDatabaseRecycle.cpp: the database's file space (forwarded to its free
// list) and its answer to the memory budget.
//
// recycle: a database in bulk work (mode 1 or 2) with dirty objects
// commits them first when the desperation is above 1, so that they can be
// dropped (the recycling flag keeps that commit from running deferred
// frees, and the bytes it frees count against the budget); then, while
// budget is left, the free list and the class catalogue drop the nodes
// and objects nothing else holds; at a desperation above 2 the add
// location drops its location object.
#include "database/VorDatabase.h"
#include "runtime/VorFocus.h"
#include "trees/VorFreeList.h"

void CVorDatabaseBase::freeSpace(VorMark mark, VorLong length) {
  CVorFreeList::FreeSpace(getDatabase(), mark, length);
}

VorMark CVorDatabaseBase::getSpace(VorLong length) { return CVorFreeList::GetSpace(getDatabase(), length); }

VorMark CVorDatabaseBase::getSpaceBefore(VorLong length, VorMark limit, bool exact) {
  return CVorFreeList::GetSpaceBefore(getDatabase(), length, limit, exact);
}

void CVorDatabaseBase::setFastAllocation(bool on) { fFreeList.fFastAllocation += on ? 1 : -1; }

bool CVorDatabaseBase::recycle(VorLong& budget) const {
  CVorDatabaseBase* self = const_cast<CVorDatabaseBase*>(this);
  if ((fMode == 1 || fMode == 2) && CVorRecyclable::GetDesperation() > 1 && fDirtyCount != 0) {
    TVorFocus<unsigned char> recycling(&self->fRecycling, fRecycling);
    self->fRecycling = 1;
    const VorLong before = CVorRecyclable::FCacheUsed;
    self->commit(0, false, fRootTransaction.get());
    budget -= before - CVorRecyclable::FCacheUsed;
  }
  if (budget > 0 && fFreeList.fHead.getLoadedRoot() != nullptr) fFreeList.fHead.purge(&budget);
  if (budget > 0 && fCatalogueHead.getLoadedRoot() != nullptr) fCatalogueHead.purge(&budget);
  // Beyond the levels the budget walks with: the add location keeps only
  // its ID (read again by the next add that needs it).
  if (budget > 0 && CVorRecyclable::GetDesperation() > kVorDesperationHigh && !!fAddLocation)
    fAddLocation.purge();
  return CVorRecyclable::FCacheUsed <= CVorRecyclable::GetRecycleGoal();
}
