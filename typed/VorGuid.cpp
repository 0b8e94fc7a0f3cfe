// VorGuid.cpp: the Guid family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// The node class named here must be the one given to the index traits three lines down.
template struct TVorTypeEntry<PVorIndirectEntry, PVorGuidType>;
template class TVorNode<PVorIndirectEntry, PVorGuidType, PVorGuidIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorGuidType, PVorGuidIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorGuidType, PVorGuidIndirectNodeIndexClass>;

namespace {

// The row is derived from the traits at compile time and is never changed afterwards.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorGuidIndirectIndexClassTraits>();

}  // namespace

void VorGuidStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
