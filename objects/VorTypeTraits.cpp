// VorTypeTraits.cpp: the names of the typed index node classes and the one
// default that is not a constant.
#include "objects/VorTypeTraits.h"

const CVorString& PVorNativeStringType::ValueDefault() {
  static const CVorString empty;
  return empty;
}

template <>
const char* PVorBooleanIndirectNodeIndexClass::FIndexClassName = "CVorBooleanIndirectNodeIndex";
template <>
const char* PVorShortIndirectNodeIndexClass::FIndexClassName = "CVorShortIndirectNodeIndex";
template <>
const char* PVorULongIndirectNodeIndexClass::FIndexClassName = "CVorULongIndirectNodeIndex";
template <>
const char* PVorLongIndirectNodeIndexClass::FIndexClassName = "CVorLongIndirectNodeIndex";
template <>
const char* PVorLongLongIndirectNodeIndexClass::FIndexClassName = "CVorLongLongIndirectNodeIndex";
template <>
const char* PVorFloatIndirectNodeIndexClass::FIndexClassName = "CVorFloatIndirectNodeIndex";
template <>
const char* PVorDoubleIndirectNodeIndexClass::FIndexClassName = "CVorDoubleIndirectNodeIndex";
template <>
const char* PVorLongDoubleIndirectNodeIndexClass::FIndexClassName =
    "CVorLongDoubleIndirectNodeIndex";
template <>
const char* PVorGuidIndirectNodeIndexClass::FIndexClassName = "CVorGuidIndirectNodeIndex";
template <>
const char* PVorStringIndirectNodeIndexClass::FIndexClassName = "CVorStringIndirectNodeIndex";
template <>
const char* PVorNatStringIndirectNodeIndexClass::FIndexClassName =
    "CVorNativeStringIndirectNodeIndexClass";
template <>
const char* PVorUnicodeIndirectNodeIndexClass::FIndexClassName = "CVorUnicodeIndirectNodeIndex";
