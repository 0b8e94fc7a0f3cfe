// VorUnicode.cpp: the Unicode family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

template struct TVorTypeEntry<PVorIndirectEntry, PVorUnicodeType>;
template class TVorNode<PVorIndirectEntry, PVorUnicodeType, PVorUnicodeIndirectNodeIndexClass>;
// Key manager and traits take PVorUnicodePtrType while entry and node take PVorUnicodeType, so the
// traits name both; keep the two apart when editing.
template struct TVorKeyManager<PVorIndirectEntry, PVorUnicodePtrType, PVorUnicodeIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorUnicodePtrType, PVorUnicodeIndirectNodeIndexClass, PVorUnicodeType>;

namespace {

// A compile-time constant, so it is ready even when VorUnicodeStaticInit runs during static
// initialization.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorUnicodeIndirectIndexClassTraits>();

}  // namespace

void VorUnicodeStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
