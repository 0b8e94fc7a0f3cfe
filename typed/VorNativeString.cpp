// VorNativeString.cpp: the NativeString family of typed indexes.
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"

// Unlike the numeric families, the index traits here take a third argument, which repeats the
// native string type.
template struct TVorTypeEntry<PVorIndirectEntry, PVorNativeStringType>;
template class TVorNode<PVorIndirectEntry, PVorNativeStringType, PVorNatStringIndirectNodeIndexClass>;
template struct TVorKeyManager<PVorIndirectEntry, PVorNativeStringType, PVorNativeStringIndirectIndexClassTraits>;
template struct TVorIndirectIndexClassTraits<PVorNativeStringType, PVorNatStringIndirectNodeIndexClass, PVorNativeStringType>;

namespace {

// The row also gets the address of a key pool, that of the string-pointer key type rather than the
// native string type.
constexpr VorTypedFamilyRow kRow = VorTypedFamilyRowOf<PVorNativeStringIndirectIndexClassTraits>(&TVorKey<PVorStringPtrType>::FPool);

}  // namespace

void VorNativeStringStaticInit(int start, int priority) { VorTypedFamilyStaticInit(kRow, start, priority); }
