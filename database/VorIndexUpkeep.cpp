// VorIndexUpkeep.cpp: keeping the stored index trees of the class catalogue
// in step with the index descriptions of the metaclasses.
#include "database/VorClass.h"
#include "database/VorClassCallbacks.h"
#include "database/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "runtime/VorError.h"

namespace {

// Holds the entry points for bringing stored index trees up to date, from the database down to
// single class entries; they all fail with this one message. The two file-local callbacks are
// reached through static pointers of CVorClass, which VorIndexUpkeepStaticInit sets.
constexpr const char* kNotBuilt = "Databases cannot update indexes yet!";

VorULong ClassUpdateIndices(CVorClass*, VorLong, VorLong, void*) { VorFail(kNotBuilt); }
VorULong SubclassUpdateIndices(CVorClass*, VorLong, VorLong, void*) { VorFail(kNotBuilt); }

}  // namespace

void CVorDatabaseBase::updateIndices(VorClassID, bool) { VorFail(kNotBuilt); }

bool CVorClass::UpdateIndices(CVorDatabase*, VorClassID, bool) { VorFail(kNotBuilt); }

VorULong CVorClass::UpdateConsistencyTableFunc(CVorClass*, VorLong, VorLong, void*) { VorFail(kNotBuilt); }

VorULong CVorClass::UpdateMetaClassTableFunc(CVorClass*, VorLong, VorLong, void*) { VorFail(kNotBuilt); }

bool EVorClassEntry::updateIndices(CVorDatabase*, const CVorMetaClass*, bool, VorLong) { VorFail(kNotBuilt); }

void EVorClassEntry::updateConsistencyTable(CVorClass*, VorLong) { VorFail(kNotBuilt); }

void EVorClassEntry::updateMetaClassTable(CVorClass*) const { VorFail(kNotBuilt); }

// Must run before anything calls through these two pointers. The callbacks have internal linkage,
// so other files can reach them only this way.
void VorIndexUpkeepStaticInit() {
  CVorClass::ClassUpdateIndicesPtr = &ClassUpdateIndices;
  CVorClass::SubclassUpdateIndicesPtr = &SubclassUpdateIndices;
}
