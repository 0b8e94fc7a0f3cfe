// VorFreeSpaceChore.cpp: a free of file space that waits.
#include "trees/VorFreeSpaceChore.h"

#include "objects/VorDatabaseSeams.h"
#include "trees/VorFreeList.h"
#include "trees/VorFreeListState.h"

// Retries the free of one extent through CVorFreeList::PerformDeferredFree; the constructor and
// perform together keep the database's deferred-free count in step.
CVorFreeSpace::CVorFreeSpace(CVorDatabase* database, VorMark mark, VorLong length)
    : CVorChore(VorDatabaseLaborer(database)), fDatabase(database), fMark(mark), fLength(length) {
  ++VorDatabaseFreeList(database)->fDeferredFrees;
}

CVorFreeSpace::~CVorFreeSpace() noexcept(false) {}

VorLong CVorFreeSpace::getClassID() const { return kClassID; }

bool CVorFreeSpace::perform(VorLong*) {
  if (!CVorFreeList::PerformDeferredFree(fDatabase, fMark, fLength)) return false;
  // Reached only after a successful free; a declined attempt returned above and stays counted.
  --VorDatabaseFreeList(fDatabase)->fDeferredFrees;
  return true;
}
