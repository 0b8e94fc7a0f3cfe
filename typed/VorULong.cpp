// VorULong.cpp: the ULong family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Explicit instantiation compiles the members here even where nothing calls them, so a type that
// does not fit the templates fails in this file.
template struct TVorTypeEntry<PVorIndirectEntry, PVorULongType>;
template class TVorNode<PVorIndirectEntry, PVorULongType, PVorULongIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorULongType, PVorULongIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorULongType, PVorULongIndirectNodeIndexClass>;

namespace {

// Local to this file, so another family can reuse the name.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorULongIndirectIndexClassTraits>();

}  // namespace

void VorULongStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
