// VorSetUpkeep.cpp: the set's life with its owner and its settings.
//
// Stand-ins: each operation fails clearly until the upkeep is built.
#include "values/VorSet.h"

#include "runtime/VorError.h"

// No member of the set is touched before VorFail, so a failed call leaves the set as it was.
void EVorSet::add(CVorDatabase*) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::remove(CVorDatabase*) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::removeSet(CVorDatabase*, bool, bool) { VorFail("Set upkeep is not built yet!"); }
// VorFail does not return, which is why this and the other value-returning bodies have no return
// statement.
bool EVorSet::revert() { VorFail("Set upkeep is not built yet!"); }
void EVorSet::update(const EVorSet*) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::reallyUpdate(const EVorSet*, bool) { VorFail("Set upkeep is not built yet!"); }
bool EVorSet::commit(CVorContainerStream*, bool, bool, bool) { VorFail("Set upkeep is not built yet!"); }
// The callback is handed a collection and receives the caller's void pointer last.
VorULong EVorSet::doUntilSet(CVorSwizzler&,
                             VorULong (*)(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void*),
                             void*) {
  VorFail("Set upkeep is not built yet!");
}
// Here the callback is handed an object, and the void pointer comes before the two VorLong
// arguments. A function written for doUntilSet therefore does not fit, and the compiler rejects
// it.
VorULong EVorSet::doUntil(CVorSwizzler&, VorULong (*)(CVorSwizzler&, CVorPersistBase*, void*, VorLong, VorLong),
                          void*, bool, VorLong) {
  VorFail("Set upkeep is not built yet!");
}
void EVorSet::getIterator(TVorSwizzler<CVorIterator>&, CVorKey*, bool, VorLong) {
  VorFail("Set upkeep is not built yet!");
}
void EVorSet::setTargetLocation(CVorPersistBase*) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::setLeafClassID(VorClassID) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::setObjClassID(VorClassID) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::setOrder(const CVorOrder*) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::setSortTag(VorTag) { VorFail("Set upkeep is not built yet!"); }
void EVorSet::setRandom(bool) { VorFail("Set upkeep is not built yet!"); }
bool EVorSet::setLocked(bool) { VorFail("Set upkeep is not built yet!"); }
bool EVorSet::purge(VorLong*) const { VorFail("Set upkeep is not built yet!"); }
