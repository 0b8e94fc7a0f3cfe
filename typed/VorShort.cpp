// VorShort.cpp: the Short family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Emits the single compiled copy of the Short entry, node, key manager and traits that
// VorTypedFamilies.h declares extern, and gathers their registration values into a constant row
// for the initialiser to pass on.
template struct TVorTypeEntry<PVorIndirectEntry, PVorShortType>;
template class TVorNode<PVorIndirectEntry, PVorShortType, PVorShortIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorShortType, PVorShortIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorShortType, PVorShortIndirectNodeIndexClass>;

namespace {

constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorShortIndirectIndexClassTraits>();

}  // namespace

void VorShortStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
