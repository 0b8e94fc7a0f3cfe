// VorSetSeams.cpp: the table through which sets reach other databases'
// locations.
#include "values/sets/VorSetSeams.h"

#include "runtime/VorError.h"

VorSetSeams& VorGetSetSeams() {
  static VorSetSeams seams{};
  return seams;
}

const VorSetSeams& VorSetLocations() {
  const VorSetSeams& seams = VorGetSetSeams();
  if (seams.getLocation == nullptr || seams.getTarget == nullptr || seams.openTarget == nullptr ||
      seams.getLocalEquivalent == nullptr)
    VorFail("Set locations are not set up!");
  return seams;
}
