// VorTypedFamilies.h: the typed index families, nine scalar and three
// text ones, and their initialisers.
//
// One family per scalar value type (objects/VorTypeTraits.h): its node
// class TVorNode<PVorIndirectEntry, PVor<T>Type, PVor<T>IndirectNodeIndexClass>
// (typed/VorTypedNode.h), its entry (typed/VorTypedEntry.h) and its key
// manager (typed/VorTypedKeyManager.h), each compiled once in its type file
// typed/Vor<T>.cpp, which also holds the family's row and initialiser.
//
//   T           node class ID  node class name                    own pool
//   Boolean     0x81500080     "CVorBooleanIndirectNodeIndex"     Boolean key
//   Short       0x81560080     "CVorShortIndirectNodeIndex"       Short key
//   ULong       0x81580080     "CVorULongIndirectNodeIndex"       ULong key
//   Long        0x815A0080     "CVorLongIndirectNodeIndex"        (Long key)
//   LongLong    0x815E0080     "CVorLongLongIndirectNodeIndex"    LongLong key
//   Float       0x81640080     "CVorFloatIndirectNodeIndex"       Float key
//   Double      0x81680080     "CVorDoubleIndirectNodeIndex"      Double key
//   LongDouble  0x816C0080     "CVorLongDoubleIndirectNodeIndex"  LongDouble key
//   Guid        0x81E00080     "CVorGuidIndirectNodeIndex"        Guid key
//   String      0x81940080     "CVorStringIndirectNodeIndex"      8-bit string key
//   NativeString 0x819C0080    "CVorNativeStringIndirectNodeIndexClass"
//                                                                 8-bit string key,
//                                                                 CVorString key
//   Unicode     0x81B40080     "CVorUnicodeIndirectNodeIndex"     16-bit string key
//
// The text families are the same templates with the value hooks of
// typed/VorTextIndex.h. Every family also uses the Long key pool (its ID
// keys), so that pool's use count is 12 after start-up, and the 8-bit
// string keys' pool is used by two (String, NativeString). The initialisers are steps of the ordered
// start-up only (typed/VorTypedFamily.h): (1, 0xFFFF) starts, (0, 0xFFFF)
// ends, anything else does nothing.
#ifndef VOR_TYPED_VORTYPEDFAMILIES_H
#define VOR_TYPED_VORTYPEDFAMILIES_H

#include "typed/VorTextIndex.h"
#include "typed/VorTypedKeyManager.h"
#include "typed/VorTypedNode.h"

void VorBooleanStaticInit(int start, int priority);
void VorShortStaticInit(int start, int priority);
void VorULongStaticInit(int start, int priority);
void VorLongStaticInit(int start, int priority);
void VorLongLongStaticInit(int start, int priority);
void VorFloatStaticInit(int start, int priority);
void VorDoubleStaticInit(int start, int priority);
void VorLongDoubleStaticInit(int start, int priority);
void VorGuidStaticInit(int start, int priority);
void VorStringStaticInit(int start, int priority);
void VorNativeStringStaticInit(int start, int priority);
void VorUnicodeStaticInit(int start, int priority);

// Compiled once, in the type files.
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorBooleanType>;
extern template class TVorNode<PVorIndirectEntry, PVorBooleanType, PVorBooleanIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorBooleanType, PVorBooleanIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorBooleanType, PVorBooleanIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorShortType>;
extern template class TVorNode<PVorIndirectEntry, PVorShortType, PVorShortIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorShortType, PVorShortIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorShortType, PVorShortIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorULongType>;
extern template class TVorNode<PVorIndirectEntry, PVorULongType, PVorULongIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorULongType, PVorULongIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorULongType, PVorULongIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorLongType>;
extern template class TVorNode<PVorIndirectEntry, PVorLongType, PVorLongIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorLongType, PVorLongIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorLongType, PVorLongIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorLongLongType>;
extern template class TVorNode<PVorIndirectEntry, PVorLongLongType, PVorLongLongIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorLongLongType, PVorLongLongIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorLongLongType, PVorLongLongIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorFloatType>;
extern template class TVorNode<PVorIndirectEntry, PVorFloatType, PVorFloatIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorFloatType, PVorFloatIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorFloatType, PVorFloatIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorDoubleType>;
extern template class TVorNode<PVorIndirectEntry, PVorDoubleType, PVorDoubleIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorDoubleType, PVorDoubleIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorDoubleType, PVorDoubleIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorLongDoubleType>;
extern template class TVorNode<PVorIndirectEntry, PVorLongDoubleType, PVorLongDoubleIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorLongDoubleType, PVorLongDoubleIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorLongDoubleType, PVorLongDoubleIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorGuidType>;
extern template class TVorNode<PVorIndirectEntry, PVorGuidType, PVorGuidIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorGuidType, PVorGuidIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorGuidType, PVorGuidIndirectNodeIndexClass>;

extern template struct TVorTypeEntry<PVorIndirectEntry, PVorStringType>;
extern template class TVorNode<PVorIndirectEntry, PVorStringType, PVorStringIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorStringPtrType, PVorStringIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorStringPtrType, PVorStringIndirectNodeIndexClass, PVorStringType>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorNativeStringType>;
extern template class TVorNode<PVorIndirectEntry, PVorNativeStringType, PVorNatStringIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorNativeStringType, PVorNativeStringIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorNativeStringType, PVorNatStringIndirectNodeIndexClass>;
extern template struct TVorTypeEntry<PVorIndirectEntry, PVorUnicodeType>;
extern template class TVorNode<PVorIndirectEntry, PVorUnicodeType, PVorUnicodeIndirectNodeIndexClass>;
extern template struct TVorKeyManager<PVorIndirectEntry, PVorUnicodePtrType, PVorUnicodeIndirectIndexClassTraits>;
extern template struct TVorIndirectIndexClassTraits<PVorUnicodePtrType, PVorUnicodeIndirectNodeIndexClass, PVorUnicodeType>;

#endif  // VOR_TYPED_VORTYPEDFAMILIES_H
