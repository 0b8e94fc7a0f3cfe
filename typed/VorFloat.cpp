// VorFloat.cpp: the Float family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Explicit instantiation defines the template members here, once for the Float arguments, whether
// or not this file calls them.
template struct TVorTypeEntry<PVorIndirectEntry, PVorFloatType>;
template class TVorNode<PVorIndirectEntry, PVorFloatType, PVorFloatIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorFloatType, PVorFloatIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorFloatType, PVorFloatIndirectNodeIndexClass>;

namespace {

// Internal to this file, so the other families can use the same name for their rows.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorFloatIndirectIndexClassTraits>();

}  // namespace

void VorFloatStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
