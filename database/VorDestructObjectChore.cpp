#include "database/VorDestructObjectChore.h"

VorLong CVorDestructObjectChore::FDestructRecurseCount = 0;
VorLong CVorDestructObjectChore::FDestructChoreCount = 0;

namespace {

// A deferred destruction waits while this many or more destructions are in
// progress on the stack.
constexpr VorLong kDeclineDepth = 5;

}  // namespace

CVorDestructObjectChore::CVorDestructObjectChore(CVorLaborer* laborer, CVorRefCnt* object)
    : CVorChore(laborer), fObject(object) {}

CVorDestructObjectChore::~CVorDestructObjectChore() {}

VorLong CVorDestructObjectChore::getClassID() const { return kClassID; }

bool CVorDestructObjectChore::perform(VorLong*) {
  if (FDestructRecurseCount >= kDeclineDepth) return false;
  fObject.assign(nullptr);
  --FDestructChoreCount;
  return true;
}
