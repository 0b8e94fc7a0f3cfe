/*
 * Turns type codes, data types and tags into text for display by looking them up in two constant
 * tables. Each public function searches a table from the top, picks one of the row's strings or a
 * fixed fallback, and hands it to SetName, which overwrites the caller's string. A tag is first
 * reduced to a data type by its high 16 bits, so tag names come from the data type table.
 * VorTag2AsciiString uses no table and builds its text from the tag's own four bytes. Nothing here
 * changes shared state, so calls may come in any order.
 */
#include "types/VorTypeNames.h"

#include <cstdio>
#include <cstring>

#include "types/VorTypeCodes.h"

namespace {

// One row of the type code table. Both strings are literals, so a pointer to a row and its texts
// stays valid for the whole run.
struct TypeName {
  VorTypeCode code;
  const char* constantName;
  const char* shortName;
};

// The order of rows has no effect on results as long as each code appears once, because the search
// takes the first match. A code without a row gets the fallback: 0xE0, the high byte of
// kVorRecordDataType (0xE0C0), has none, so VorType2String gives "kVorUnknownType" for it although
// the data type itself has a name.
const TypeName kTypeNames[] = {
    {kVorNullType, "kVorNullType", "Null"},
    {kVorPointerType, "kVorPointerType", "Pointer"},
    {kVorSwizzlerType, "kVorSwizzlerType", "Swizzler"},
    {kVorIDSwizzlerType, "kVorIDSwizzlerType", "IDSwizzler"},
    {kVorOddIDSwizzlerType, "kVorOddIDSwizzlerType", "OddIDSwizzler"},
    {kVorBooleanType, "kVorBooleanType", "Boolean"},
    {kVorCharType, "kVorCharType", "Char"},
    {kVorUShortType, "kVorUShortType", "UShort"},
    {kVorShortType, "kVorShortType", "Short"},
    {kVorULongType, "kVorULongType", "ULong"},
    {kVorLongType, "kVorLongType", "Long"},
    {kVorLongLongType, "kVorLongLongType", "LongLong"},
    {kVorFloatType, "kVorFloatType", "Float"},
    {kVorDoubleType, "kVorDoubleType", "Double"},
    {kVorLongDoubleType, "kVorLongDoubleType", "LongDouble"},
    {kVorStringType, "kVorStringType", "String"},
    {kVorStringPtrType, "kVorStringPtrType", "StringPtr"},
    {kVorBlobStringType, "kVorBlobStringType", "BlobString"},
    {kVorNativeStringType, "kVorNativeStringType", "NativeString"},
    {kVorUnicodeType, "kVorUnicodeType", "Unicode"},
    {kVorUnicodePtrType, "kVorUnicodePtrType", "UnicodePtr"},
    {kVorBlobUnicodeType, "kVorBlobUnicodeType", "BlobUnicode"},
    {kVorListType, "kVorListType", "List"},
    {kVorBlobType, "kVorBlobType", "Blob"},
    {kVorFileSpecType, "kVorFileSpecType", "FileSpec"},
    {kVorKeyType, "kVorKeyType", "Key"},
    {kVorOrderType, "kVorOrderType", "Order"},
    {kVorSelectType, "kVorSelectType", "Select"},
    {kVorSetType, "kVorSetType", "Set"},
    {kVorWildCardType, "kVorWildCardType", "WildCard"},
    {kVorMarkType, "kVorMarkType", "Mark"},
};

// The tag of a data type (identifier 0) is named after the data type; the
// null tag has no name (tagName null).
struct DataTypeName {
  // The full 16 bits are the key, variant byte included, so 0x5AC0 and 0x5AC1 are separate rows.
  VorDataType dataType;
  const char* constantName;
  // May be null, so a found row does not guarantee a tag name; VorTag2String tests for both.
  const char* tagName;
};

// A new data type constant needs a row here, or it prints as unknown. One value can have only one
// name: 0xE0C1, shared with Guid values, prints as the iterator.
const DataTypeName kDataTypeNames[] = {
    {kVorNullDataType, "kVorNullDataType", nullptr},
    {kVorPointerDataType, "kVorPointerDataType", "pVorPointerType"},
    {kVorObjectPtrDataType, "kVorObjectPtrDataType", "pVorObjectPtrType"},
    {kVorSwizzlerDataType, "kVorSwizzlerDataType", "pVorSwizzlerType"},
    {kVorIDSwizzlerDataType, "kVorIDSwizzlerDataType", "pVorIDSwizzlerType"},
    {kVorOddIDSwizzlerDataType, "kVorOddIDSwizzlerDataType", "pVorOddIDSwizzlerType"},
    {kVorBooleanDataType, "kVorBooleanDataType", "pVorBooleanType"},
    {kVorCharDataType, "kVorCharDataType", "pVorCharType"},
    {kVorUShortDataType, "kVorUShortDataType", "pVorUShortType"},
    {kVorShortDataType, "kVorShortDataType", "pVorShortType"},
    {kVorULongDataType, "kVorULongDataType", "pVorULongType"},
    {kVorTagDataType, "kVorTagDataType", "pVorTagType"},
    {kVorVersionDataType, "kVorVersionDataType", "pVorVersionType"},
    {kVorTypeDataType, "kVorTypeDataType", "pVorTypeType"},
    {kVorAbsoluteOrdinalDataType, "kVorAbsoluteOrdinalDataType", "pVorAbsoluteOrdinalType"},
    {kVorEnumerationDataType, "kVorEnumerationDataType", "pVorEnumerationType"},
    {kVorLongDataType, "kVorLongDataType", "pVorLongType"},
    {kVorIDDataType, "kVorIDDataType", "pVorIDType"},
    {kVorClassIDDataType, "kVorClassIDDataType", "pVorClassIDType"},
    {kVorLongLongDataType, "kVorLongLongDataType", "pVorLongLongType"},
    {kVorFloatDataType, "kVorFloatDataType", "pVorFloatType"},
    {kVorDoubleDataType, "kVorDoubleDataType", "pVorDoubleType"},
    {kVorLongDoubleDataType, "kVorLongDoubleDataType", "pVorLongDoubleType"},
    {kVorStringDataType, "kVorStringDataType", "pVorStringType"},
    {kVorStringPtrDataType, "kVorStringPtrDataType", "pVorStringPtrType"},
    {kVorBlobStringDataType, "kVorBlobStringDataType", "pVorBlobStringType"},
    {kVorURLDataType, "kVorURLDataType", "pVorURLType"},
    {kVorNativeStringDataType, "kVorNativeStringDataType", "pVorNativeStringType"},
    {kVorUnicodeDataType, "kVorUnicodeDataType", "pVorUnicodeType"},
    {kVorUnicodePtrDataType, "kVorUnicodePtrDataType", "pVorUnicodePtrType"},
    {kVorBlobUnicodeDataType, "kVorBlobUnicodeDataType", "pVorBlobUnicodeType"},
    {kVorListDataType, "kVorListDataType", "pVorListType"},
    {kVorRecordDataType, "kVorRecordDataType", "pVorRecordType"},
    {kVorIteratorDataType, "kVorIteratorDataType", "pVorIteratorType"},
    {kVorObjectSpecifierDataType, "kVorObjectSpecifierDataType", "pVorObjectSpecifierType"},
    {kVorBlobDataType, "kVorBlobDataType", "pVorBlobType"},
    {kVorFileSpecDataType, "kVorFileSpecDataType", "pVorFileSpecType"},
    {kVorKeyDataType, "kVorKeyDataType", "pVorKeyType"},
    {kVorRangeDataType, "kVorRangeDataType", "pVorRangeType"},
    {kVorOrderDataType, "kVorOrderDataType", "pVorOrderType"},
    {kVorSelectDataType, "kVorSelectDataType", "pVorSelectType"},
    {kVorSetDataType, "kVorSetDataType", "pVorSetType"},
    {kVorPseudoSetDataType, "kVorPseudoSetDataType", "pVorPseudoSetType"},
    {kVorWildCardDataType, "kVorWildCardDataType", "pVorWildCardType"},
    {kVorMarkDataType, "kVorMarkDataType", "pVorMarkType"},
};

void SetName(CVorString& name, const char* text) { name = CVorString(text); }

// Returns a pointer into the table, not a copy, or null when no row matches; callers must test
// before reading a name.
const TypeName* FindType(uint8_t typeCode) {
  for (const TypeName& t : kTypeNames)
    if (t.code == typeCode) return &t;
  return nullptr;
}

// Compares all 16 bits, so a known type code with an unlisted variant, such as 0x5AC3, is not
// found.
const DataTypeName* FindDataType(VorUShort dataType) {
  for (const DataTypeName& d : kDataTypeNames)
    if (d.dataType == dataType) return &d;
  return nullptr;
}

}  // namespace

void VorType2String(uint8_t typeCode, CVorString& name) {
  const TypeName* t = FindType(typeCode);
  SetName(name, t != nullptr ? t->constantName : "kVorUnknownType");
}

// Same search as VorType2String, but reads the other name column.
void VorBaseType2String(uint8_t typeCode, CVorString& name) {
  const TypeName* t = FindType(typeCode);
  SetName(name, t != nullptr ? t->shortName : "Unknown ");
}

void VorDataType2String(VorUShort dataType, CVorString& name) {
  const DataTypeName* d = FindDataType(dataType);
  SetName(name, d != nullptr ? d->constantName : "kVorUnknownDataType");
}

void VorTag2String(VorTag tag, CVorString& name) {
  // A tag with a nonzero identifier is never looked up. 0x5AC10000 has a zero low half and shifts
  // down to 0x5AC1, giving "pVorIDType", while 0x5AC10001 is unknown at once.
  const DataTypeName* d = (tag & 0xFFFF) == 0 ? FindDataType(VorUShort(tag >> 16)) : nullptr;
  // The second null test is for 0x00C00000: its row exists but holds no tag name, so it ends as
  // "pVorUnknownTag" too.
  SetName(name, d != nullptr && d->tagName != nullptr ? d->tagName : "pVorUnknownTag");
}

// For example, 0x4E616D65 holds the bytes 4E 61 6D 65 and gives "Name", while 0x61622063 is "ab c"
// and is cut to "ab".
void VorTag2AsciiString(VorTag tag, CVorString& name) {
  // Four-character codes are written most significant byte first.
  char text[16];
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    char c = char((tag >> (24 - 8 * i)) & 0xFF);
    // Plain char may be signed, which would make bytes from 0x80 up negative; the casts compare
    // them as 128 to 255. The accepted range 0x20 to 0x7E includes the blank, which is dealt with
    // below.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      printable = false;
    text[i] = c;
  }
  // Ends the four characters so that strchr and SetName can treat them as a C string.
  text[4] = 0;
  if (!printable) {
    // Overwrites the raw bytes. A 32-bit value needs at most ten characters and the terminator, as
    // in "0xffffffff", so 16 bytes are enough. Tag 0 prints as "0", since the # flag adds no
    // prefix to zero.
    std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(tag));
  } else {
    // The text ends at the first blank: trailing blanks go, and a code that
    // begins with a blank gives the empty text.
    char* blank = std::strchr(text, ' ');
    if (blank != nullptr) *blank = 0;
  }
  SetName(name, text);
}
