// VorTypeCodes.h: the numbering of value types.
//
// A type code is one byte naming a value type; members, keys, streams and
// the converter share it. A data type is 16 bits: the type code in the high
// byte and a variant 0xC0 + n in the low byte. A tag carries a data type in
// its high 16 bits when bit 23 (0x00800000) is set.
#ifndef VOR_TYPES_VORTYPECODES_H
#define VOR_TYPES_VORTYPECODES_H

#include <cstdint>

#include "runtime/VorTypes.h"

typedef uint8_t VorTypeCode;
typedef VorUShort VorDataType;

// Type codes.
constexpr VorTypeCode kVorNullType = 0x00;
constexpr VorTypeCode kVorPointerType = 0x01;
constexpr VorTypeCode kVorSwizzlerType = 0x10;
constexpr VorTypeCode kVorIDSwizzlerType = 0x20;
constexpr VorTypeCode kVorOddIDSwizzlerType = 0x30;
constexpr VorTypeCode kVorBooleanType = 0x50;
constexpr VorTypeCode kVorCharType = 0x52;
constexpr VorTypeCode kVorUShortType = 0x54;
constexpr VorTypeCode kVorShortType = 0x56;
constexpr VorTypeCode kVorULongType = 0x58;
constexpr VorTypeCode kVorLongType = 0x5A;
constexpr VorTypeCode kVorLongLongType = 0x5E;
constexpr VorTypeCode kVorFloatType = 0x64;
constexpr VorTypeCode kVorDoubleType = 0x68;
constexpr VorTypeCode kVorLongDoubleType = 0x6C;
constexpr VorTypeCode kVorStringType = 0x94;
constexpr VorTypeCode kVorStringPtrType = 0x95;
constexpr VorTypeCode kVorBlobStringType = 0x98;
constexpr VorTypeCode kVorNativeStringType = 0x9C;
constexpr VorTypeCode kVorUnicodeType = 0xB4;
constexpr VorTypeCode kVorUnicodePtrType = 0xB5;
constexpr VorTypeCode kVorBlobUnicodeType = 0xB8;
constexpr VorTypeCode kVorListType = 0xD0;
constexpr VorTypeCode kVorBlobType = 0xE2;
constexpr VorTypeCode kVorFileSpecType = 0xE4;
constexpr VorTypeCode kVorKeyType = 0xE8;
constexpr VorTypeCode kVorOrderType = 0xEA;
constexpr VorTypeCode kVorSelectType = 0xEC;
constexpr VorTypeCode kVorSetType = 0xEE;
constexpr VorTypeCode kVorWildCardType = 0xF0;
constexpr VorTypeCode kVorMarkType = 0xF2;

// Data types. 0xE0C1 is also the data type of Guid values.
constexpr VorDataType kVorNullDataType = 0x00C0;
constexpr VorDataType kVorPointerDataType = 0x01C0;
constexpr VorDataType kVorObjectPtrDataType = 0x01C1;
constexpr VorDataType kVorSwizzlerDataType = 0x10C0;
constexpr VorDataType kVorIDSwizzlerDataType = 0x20C0;
constexpr VorDataType kVorOddIDSwizzlerDataType = 0x30C0;
constexpr VorDataType kVorBooleanDataType = 0x50C0;
constexpr VorDataType kVorCharDataType = 0x52C0;
constexpr VorDataType kVorUShortDataType = 0x54C0;
constexpr VorDataType kVorShortDataType = 0x56C0;
constexpr VorDataType kVorULongDataType = 0x58C0;
constexpr VorDataType kVorTagDataType = 0x58C1;
constexpr VorDataType kVorVersionDataType = 0x58C2;
constexpr VorDataType kVorTypeDataType = 0x58C3;
constexpr VorDataType kVorAbsoluteOrdinalDataType = 0x58C4;
constexpr VorDataType kVorEnumerationDataType = 0x58C5;
constexpr VorDataType kVorLongDataType = 0x5AC0;
constexpr VorDataType kVorIDDataType = 0x5AC1;
constexpr VorDataType kVorClassIDDataType = 0x5AC2;
constexpr VorDataType kVorLongLongDataType = 0x5EC0;
constexpr VorDataType kVorFloatDataType = 0x64C0;
constexpr VorDataType kVorDoubleDataType = 0x68C0;
constexpr VorDataType kVorLongDoubleDataType = 0x6CC0;
constexpr VorDataType kVorStringDataType = 0x94C0;
constexpr VorDataType kVorStringPtrDataType = 0x95C0;
constexpr VorDataType kVorBlobStringDataType = 0x98C0;
constexpr VorDataType kVorURLDataType = 0x98C1;
constexpr VorDataType kVorNativeStringDataType = 0x9CC0;
constexpr VorDataType kVorUnicodeDataType = 0xB4C0;
constexpr VorDataType kVorUnicodePtrDataType = 0xB5C0;
constexpr VorDataType kVorBlobUnicodeDataType = 0xB8C0;
constexpr VorDataType kVorListDataType = 0xD0C0;
constexpr VorDataType kVorRecordDataType = 0xE0C0;
constexpr VorDataType kVorIteratorDataType = 0xE0C1;
constexpr VorDataType kVorObjectSpecifierDataType = 0xE0C2;
constexpr VorDataType kVorBlobDataType = 0xE2C0;
constexpr VorDataType kVorFileSpecDataType = 0xE4C0;
constexpr VorDataType kVorKeyDataType = 0xE8C0;
constexpr VorDataType kVorRangeDataType = 0xE8C1;
constexpr VorDataType kVorOrderDataType = 0xEAC0;
constexpr VorDataType kVorSelectDataType = 0xECC0;
constexpr VorDataType kVorSetDataType = 0xEEC0;
constexpr VorDataType kVorPseudoSetDataType = 0xEEC1;
constexpr VorDataType kVorWildCardDataType = 0xF0C0;
constexpr VorDataType kVorMarkDataType = 0xF2C0;

// The type code of a data type.
constexpr VorTypeCode VorTypeOfDataType(VorDataType dataType) { return VorTypeCode(dataType >> 8); }

#endif  // VOR_TYPES_VORTYPECODES_H
