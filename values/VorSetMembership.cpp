// VorSetMembership.cpp: adding, finding and removing the members of a set.
#include "values/VorSet.h"

#include "runtime/VorError.h"

// Both pointers are null until InstallInvertedCallbacks has run, so it must come before any call
// through them.
VorInvertFunc EVorSet::AddInvertedToSetPtr = nullptr;
VorInvertFunc EVorSet::RemoveInvertedFromSetPtr = nullptr;

// Repeating the call stores the same two addresses again and changes nothing.
void EVorSet::InstallInvertedCallbacks() {
  AddInvertedToSetPtr = &AddInvertedToSet;
  RemoveInvertedFromSetPtr = &RemoveInvertedFromSet;
}

VorLong EVorSet::addToSet(CVorPersistBase*) { VorFail("Set members cannot be added yet!"); }
VorLong EVorSet::addToSetByID(VorObjectID, bool) { VorFail("Set members cannot be added yet!"); }
void EVorSet::insertEntry(CVorPersistBase*, CVorCollection*, VorLong) {
  VorFail("Set members cannot be added yet!");
}
VorLong EVorSet::deleteFromSet(CVorPersistBase*) { VorFail("Set members cannot be removed yet!"); }
VorLong EVorSet::deleteFromSetByID(VorObjectID, bool) { VorFail("Set members cannot be removed yet!"); }
void EVorSet::deleteEntry(CVorCollection*, VorLong, CVorPersistBase*) {
  VorFail("Set members cannot be removed yet!");
}
VorLong EVorSet::hasMatchingEntry(CVorKey*) { VorFail("Set members cannot be found yet!"); }
void EVorSet::getKey(TVorSwizzler<CVorKey>&, CVorPersistBase*) { VorFail("Set members cannot be found yet!"); }
// The set keeps no target of its own here: the answer is whatever database its owner is in.
CVorDatabase* EVorSet::getTargetDatabase() const { return getOwnerDatabase(); }
// Its address is stored in AddInvertedToSetPtr, so the parameter list must stay that of
// VorInvertFunc, as must the one of RemoveInvertedFromSet.
void EVorSet::AddInvertedToSet(CVorPersistBase*, const void*, VorTypeCode, void*) {
  VorFail("Set members cannot be added yet!");
}
void EVorSet::RemoveInvertedFromSet(CVorPersistBase*, const void*, VorTypeCode, void*) {
  VorFail("Set members cannot be removed yet!");
}
