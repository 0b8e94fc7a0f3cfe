// VorTypeTraits.cpp: the names of the typed index node classes and the one
// default that is not a constant.
#include "objects/VorTypeTraits.h"

const CVorString& PVorNativeStringType::ValueDefault() {
  static const CVorString empty;
  return empty;
}

const char* PVorBooleanIndirectNodeIndexClass::FIndexClassName = "CVorBooleanIndirectNodeIndex";
const char* PVorShortIndirectNodeIndexClass::FIndexClassName = "CVorShortIndirectNodeIndex";
const char* PVorULongIndirectNodeIndexClass::FIndexClassName = "CVorULongIndirectNodeIndex";
const char* PVorLongIndirectNodeIndexClass::FIndexClassName = "CVorLongIndirectNodeIndex";
const char* PVorLongLongIndirectNodeIndexClass::FIndexClassName = "CVorLongLongIndirectNodeIndex";
const char* PVorFloatIndirectNodeIndexClass::FIndexClassName = "CVorFloatIndirectNodeIndex";
const char* PVorDoubleIndirectNodeIndexClass::FIndexClassName = "CVorDoubleIndirectNodeIndex";
const char* PVorLongDoubleIndirectNodeIndexClass::FIndexClassName =
    "CVorLongDoubleIndirectNodeIndex";
const char* PVorGuidIndirectNodeIndexClass::FIndexClassName = "CVorGuidIndirectNodeIndex";
const char* PVorStringIndirectNodeIndexClass::FIndexClassName = "CVorStringIndirectNodeIndex";
const char* PVorNatStringIndirectNodeIndexClass::FIndexClassName =
    "CVorNativeStringIndirectNodeIndexClass";
const char* PVorUnicodeIndirectNodeIndexClass::FIndexClassName = "CVorUnicodeIndirectNodeIndex";
