#include "runtime/VorDestructObjectChore.h"

VorLong CVorDestructObjectChore::FDestructRecurseCount = 0;
VorLong CVorDestructObjectChore::FDestructChoreCount = 0;

CVorDestructObjectChore::CVorDestructObjectChore(CVorLaborer* laborer, CVorRefCnt* object)
    : CVorChore(laborer), fObject(object) {}

CVorDestructObjectChore::~CVorDestructObjectChore() {}

VorLong CVorDestructObjectChore::getClassID() const { return kClassID; }

bool CVorDestructObjectChore::perform(VorLong*) {
  // Releasing the object runs its destruct() one level deeper than this; it
  // must land at a depth where destruct() deletes instead of queueing again.
  if (FDestructRecurseCount >= CVorRefCntBase::kMaxDestructDepth) return false;
  fObject.assign(nullptr);
  --FDestructChoreCount;
  return true;
}
