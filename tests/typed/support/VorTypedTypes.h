// VorTypedTypes.h: the nine scalar families as a type list for typed tests,
// with what each is expected to be.
//
//   VorTypedFamilyTypes  the key-manager traits of the nine types
//   VorTypedExpected     per type code: node class ID and name, key class
//                        name, stored value length
//   VorTypedPattern      a value of T whose bytes all equal `byte` (so its
//                        stored form is the same bytes whatever the byte
//                        order)
#ifndef VOR_TESTS_TYPED_SUPPORT_VORTYPEDTYPES_H
#define VOR_TESTS_TYPED_SUPPORT_VORTYPEDTYPES_H

#include <gtest/gtest.h>

#include <cstring>

#include "typed/VorTypedFamilies.h"

typedef testing::Types<PVorBooleanIndirectIndexClassTraits, PVorShortIndirectIndexClassTraits,
                       PVorULongIndirectIndexClassTraits, PVorLongIndirectIndexClassTraits,
                       PVorLongLongIndirectIndexClassTraits, PVorFloatIndirectIndexClassTraits,
                       PVorDoubleIndirectIndexClassTraits, PVorLongDoubleIndirectIndexClassTraits,
                       PVorGuidIndirectIndexClassTraits>
    VorTypedFamilyTypes;

struct VorTypedExpected {
  VorTypeCode code;
  VorClassID nodeClassID;
  const char* nodeName;
  const char* keyName;
  VorLong storedLength;
};

// The row of `code`; null for a code outside the nine.
const VorTypedExpected* VorTypedExpectedOf(VorTypeCode code);

template <class T>
typename T::ValueType VorTypedPattern(uint8_t byte) {
  typename T::ValueType value;
  std::memset(static_cast<void*>(&value), byte, sizeof value);
  return value;
}

#endif  // VOR_TESTS_TYPED_SUPPORT_VORTYPEDTYPES_H
