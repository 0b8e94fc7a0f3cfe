// VorFreeSpaceKey.cpp: the search key of the free-space tree.
#include "trees/VorFreeSpaceKey.h"

// Builds the key that carries one freed extent down the free-space tree, its outcome pending until
// setOutcome records what happened.
CVorKeyPool CVorFreeSpaceKey::FPool(sizeof(CVorFreeSpaceKey));

CVorFreeSpaceKey::CVorFreeSpaceKey(VorMark mark, VorLong length, bool mayQueue)
    : TVorTypeKey<PVorULongType>(kMarkTag, mark), fLength(length), fMayQueue(mayQueue),
      fOutcome(kPending) {}

void CVorFreeSpaceKey::destruct() const { delete this; }

VorULong CVorFreeSpaceKey::getHashValue() { return 0; }
