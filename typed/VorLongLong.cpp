// VorLongLong.cpp: the LongLong family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// A family of its own beside Long, with separate node and traits classes; an instantiation for one
// does not serve the other.
template struct TVorTypeEntry<PVorIndirectEntry, PVorLongLongType>;
template class TVorNode<PVorIndirectEntry, PVorLongLongType, PVorLongLongIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorLongLongType, PVorLongLongIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorLongLongType, PVorLongLongIndirectNodeIndexClass>;

namespace {

// Constant and local to this file; the start-up function below is the way to it.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorLongLongIndirectIndexClassTraits>();

}  // namespace

void VorLongLongStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
