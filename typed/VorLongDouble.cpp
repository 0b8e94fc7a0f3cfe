// VorLongDouble.cpp: the LongDouble family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Instantiated separately from the Double family: the two have their own type, node class and
// traits, and share only the indirect entry.
template struct TVorTypeEntry<PVorIndirectEntry, PVorLongDoubleType>;
template class TVorNode<PVorIndirectEntry, PVorLongDoubleType, PVorLongDoubleIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorLongDoubleType, PVorLongDoubleIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorLongDoubleType, PVorLongDoubleIndirectNodeIndexClass>;

namespace {

// Evaluated at compile time, so the start-up call below can rely on it at any moment.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorLongDoubleIndirectIndexClassTraits>();

}  // namespace

void VorLongDoubleStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
