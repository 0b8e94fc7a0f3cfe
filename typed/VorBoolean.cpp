// VorBoolean.cpp: the Boolean family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// These explicit instantiations put the members of the four templates in this translation unit;
// the arguments must agree with the traits used for the row below.
template struct TVorTypeEntry<PVorIndirectEntry, PVorBooleanType>;
template class TVorNode<PVorIndirectEntry, PVorBooleanType, PVorBooleanIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorBooleanType, PVorBooleanIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorBooleanType, PVorBooleanIndirectNodeIndexClass>;

namespace {

// A compile-time constant, so it is ready before any start-up code runs.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorBooleanIndirectIndexClassTraits>();

}  // namespace

void VorBooleanStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
