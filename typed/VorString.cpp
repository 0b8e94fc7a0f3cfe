// VorString.cpp: the String family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Compiles the String index templates once and passes their registration values to the shared
// start and exit steps.
template struct TVorTypeEntry<PVorIndirectEntry, PVorStringType>;
template class TVorNode<PVorIndirectEntry, PVorStringType, PVorStringIndirectNodeIndexClass>;
// Keys use the pointer type and entries the array type, so the traits below also name
// PVorStringType.
template struct TVorKeyManager<PVorIndirectEntry, PVorStringPtrType, PVorStringIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorStringPtrType, PVorStringIndirectNodeIndexClass, PVorStringType>;

namespace {

constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorStringIndirectIndexClassTraits>();

}  // namespace

void VorStringStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
