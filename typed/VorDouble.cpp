// VorDouble.cpp: the Double family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Entry, node, key manager and index traits are instantiated together for one type; changing the
// node class means changing it in both places below.
template struct TVorTypeEntry<PVorIndirectEntry, PVorDoubleType>;
template class TVorNode<PVorIndirectEntry, PVorDoubleType, PVorDoubleIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorDoubleType, PVorDoubleIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorDoubleType, PVorDoubleIndirectNodeIndexClass>;

namespace {

// Needs no run-time construction, so start-up order can't affect it.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorDoubleIndirectIndexClassTraits>();

}  // namespace

void VorDoubleStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
