// VorLong.cpp: the Long family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// All four templates share the indirect entry and the Long type; only the last two arguments tie
// them to their node and index classes.
template struct TVorTypeEntry<PVorIndirectEntry, PVorLongType>;
template class TVorNode<PVorIndirectEntry, PVorLongType, PVorLongIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorLongType, PVorLongIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorLongType, PVorLongIndirectNodeIndexClass>;

namespace {

constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorLongIndirectIndexClassTraits>();

}  // namespace

// Start and priority pass through untouched; the row alone selects the family.
void VorLongStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
