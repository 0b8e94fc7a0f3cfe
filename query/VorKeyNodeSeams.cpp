// VorKeyNodeSeams.cpp: keys' access to index node entries and their targets.
#include "query/VorKeyNodeSeams.h"

#include "objects/VorPersist.h"
#include "runtime/VorError.h"

// Lets a key test an object or an index node entry through one pair of functions. The sign of
// index picks the route: below 0 the target is used directly, from 0 up the call goes through the
// function table, which Installed checks first.
VorKeyNodeSeams& VorGetKeyNodeSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorKeyNodeSeams seams = {};
  return seams;
}

namespace {

// Both entries are checked together, so a half-filled table fails on either call.
const VorKeyNodeSeams& Installed() {
  const VorKeyNodeSeams& seams = VorGetKeyNodeSeams();
  if (seams.entryValue == nullptr || seams.entryObject == nullptr)
    VorFail("Index trees are not set up!");
  return seams;
}

}  // namespace

bool VorKeyTargetValue(const CVorPersistBase* target, VorLong index, VorTag tag, VorTypeCode type,
                       void* value) {
  if (index < 0) return target->getValue(tag, type, value);
  return Installed().entryValue(target, index, tag, type, value);
}

const CVorPersistBase* VorKeyTargetObject(const CVorPersistBase* target, VorLong index,
                                          TVorSwizzler<CVorPersistBase>& holder) {
  // The holder stays untouched here, so the caller's own reference must keep the target alive.
  if (index < 0) return target;
  Installed().entryObject(holder, target, index);
  return holder.get();
}
