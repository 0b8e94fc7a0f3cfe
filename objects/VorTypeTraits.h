// VorTypeTraits.h: the value-type traits, the per-type table every typed
// family is made from.
//
// Each value type the engine stores in a typed member, compares with a
// typed key or keeps in a typed index is described once by a traits class of
// constants (PVor<T>Type); the typed members (objects/VorTypeMember.h), and
// later the typed keys, index nodes, entries and key managers, are templates
// over these traits. Traits classes have no instances.
//
// The value types (type code = FDataType >> 8):
//
//   T            code  FDataType  stored bytes  value in memory (ValueType)
//   Boolean      0x50  0x50C0       1           one byte
//   Short        0x56  0x56C0       2           signed 16-bit
//   ULong        0x58  0x58C0       4           unsigned 32-bit
//   Long         0x5A  0x5AC0       4           signed 32-bit
//   LongLong     0x5E  0x5EC0       8           EVorLongLong {high, low}
//   Float        0x64  0x64C0       4           IEEE single
//   Double       0x68  0x68C0       8           IEEE double
//   LongDouble   0x6C  0x6CC0      10           a double (the 10-byte form
//                                               exists only in the file)
//   Guid         0xE0  0xE0C1      16           EVorGuid, 16 raw bytes
//   String       0x94  0x94C0      32           32 chars, NUL only if shorter
//   StringPtr    0x95  0x95C0     256           pointer to 8-bit text
//   NativeString 0x9C  0x9CC0     255           CVorString
//   Unicode      0xB4  0xB4C0      64           32 units, 0 only if shorter
//   UnicodePtr   0xB5  0xB5C0     512           pointer to 16-bit text
//
// Guid carries the variant 0xC1 (its data type word is also the iterator
// data type); all others the plain 0xC0. FValueDefault is the value members,
// keys and entries of the type start from: zero, the empty text, or a
// pointer to the shared empty text. Every default is a constant fixed when
// the program is built, except the NativeString one, a CVorString reached
// through ValueDefault() (made on first use: no start-up work).
//
// Class IDs follow from the type code: the typed key class is
// 0x82000000 | code << 16 (registered with parent 0x82000000), the index
// node class of an indexable type (all but StringPtr and UnicodePtr) is
// 0x81000080 | code << 16 (parent kVorPersistID). PVor<T>IndirectNodeIndexClass
// gives each indexable type's node class ID and the name its metaclass is
// registered under. PVorIndirectEntry is the entry-kind parameter of the
// typed node, entry and key-manager templates: an index entry names its
// object by ID.
//
// The text types' value operations (SetValue, HashValue, and the CVorString
// Compare the string keys define) are declared with their traits below; the
// key-manager traits belong to the typed indexes, a later layer, which adds
// them beside these.
#ifndef VOR_OBJECTS_VORTYPETRAITS_H
#define VOR_OBJECTS_VORTYPETRAITS_H

#include <cstdint>

#include "runtime/VorTypes.h"
#include "text/VorString.h"
#include "types/VorGuid.h"
#include "types/VorLongLong.h"
#include "types/VorType.h"
#include "types/VorTypeCodes.h"

// The typed key class and the index node class of a type code.
constexpr VorClassID VorTypedKeyClassID(VorTypeCode code) {
  return 0x82000000u | (VorClassID(code) << 16);
}
constexpr VorClassID VorTypedNodeClassID(VorTypeCode code) {
  return 0x81000080u | (VorClassID(code) << 16);
}
constexpr VorClassID kVorKeyClassID = 0x82000000u;

// One traits class: its data type, its stored length and its value type.
template <VorDataType kDataType, VorULong kFileLength, class V>
struct PVorTypeTraits {
  typedef V ValueType;
  static constexpr VorDataType FDataType = kDataType;
  static constexpr VorTypeCode FTypeCode = VorTypeCode(kDataType >> 8);
  static constexpr VorULong FValueFileLength = kFileLength;
};

struct PVorBooleanType : PVorTypeTraits<0x50C0, 1, uint8_t> {
  static constexpr ValueType FValueDefault = 0;
};
struct PVorShortType : PVorTypeTraits<0x56C0, 2, VorShort> {
  static constexpr ValueType FValueDefault = 0;
};
struct PVorULongType : PVorTypeTraits<0x58C0, 4, VorULong> {
  static constexpr ValueType FValueDefault = 0;
};
struct PVorLongType : PVorTypeTraits<0x5AC0, 4, VorLong> {
  static constexpr ValueType FValueDefault = 0;
};
struct PVorLongLongType : PVorTypeTraits<0x5EC0, 8, EVorLongLong> {
  static constexpr ValueType FValueDefault{};
};
struct PVorFloatType : PVorTypeTraits<0x64C0, 4, float> {
  static constexpr ValueType FValueDefault = 0.0f;
};
struct PVorDoubleType : PVorTypeTraits<0x68C0, 8, double> {
  static constexpr ValueType FValueDefault = 0.0;
};
struct PVorLongDoubleType : PVorTypeTraits<0x6CC0, 10, VorLongDouble> {
  static constexpr ValueType FValueDefault = 0.0;
};
struct PVorGuidType : PVorTypeTraits<0xE0C1, 16, EVorGuid> {
  static constexpr ValueType FValueDefault{};
};

class CVorKeyBase;

// The text types. A String or Unicode value is a fixed array of 32 units,
// terminated only when shorter.
struct EVorStringValue {
  char fText[32];
};
struct EVorUnicodeValue {
  char16_t fText[32];
};

struct PVorStringType : PVorTypeTraits<0x94C0, 32, EVorStringValue> {
  static constexpr ValueType FValueDefault{};
};
struct PVorStringPtrType : PVorTypeTraits<0x95C0, 256, const char*> {
  static constexpr ValueType FValueDefault = kVorEmptyString;
  // The text values of the string keys (see below).
  static void SetValue(const void* source, void* target, bool owning);
  static VorULong HashValue(const char* text);
};
struct PVorNativeStringType : PVorTypeTraits<0x9CC0, 255, CVorString> {
  // The empty text.
  static const CVorString& ValueDefault();
  static VorULong HashValue(const CVorString& text);
  // The tested text (objectText, a CVorString) against the key's: strcmp
  // when the key's flag 30 (case-sensitive) is set, else VorStrCaseCmp;
  // 1 below, 2 equal, 4 above. Defined with the string keys.
  static VorLong Compare(const CVorKeyBase* key, const void* keyText, const void* objectText);
};
struct PVorUnicodeType : PVorTypeTraits<0xB4C0, 64, EVorUnicodeValue> {
  static constexpr ValueType FValueDefault{};
};
struct PVorUnicodePtrType : PVorTypeTraits<0xB5C0, 512, const char16_t*> {
  static constexpr ValueType FValueDefault = kVorEmptyUnicode;
  static void SetValue(const void* source, void* target, bool owning);
  static VorULong HashValue(const char16_t* text);
};

// The text values of the string keys (query/VorStringKey.h):
//
// SetValue (source, target, owning): source and target each hold a text
// pointer. A null or empty source stores the shared empty text
// (FValueDefault), never null. Not owning, the target takes the source
// pointer; owning, it takes a new heap copy of the text and its terminator
// ("Out of memory!" when the heap refuses). The text the target held is
// released only when `owning` says the target owned it and it is not the
// shared empty text, once the new value is in place.
//
// HashValue: the PJW hash of the text's units (8-bit units unsigned):
// h := (h << 4) + c; g := h & 0xF0000000; if g, h ^= g >> 24; h &= ~g. A
// result of 0 (the empty and the null text among others) answers 1, since 0
// marks a hash not computed. The 8-bit and 16-bit texts hash at most their
// first 32 units, the part an index entry keeps, so that a search key and
// the entry key of the same text hash alike; a CVorString hashes whole (its
// entries keep the whole text).
constexpr unsigned int kVorHashedTextUnits = 32;

// The entry kind of the typed index families: entries name their objects
// by object ID.
struct PVorIndirectEntry {};

// The index node class of an indexable type: its class ID and the name its
// metaclass is registered under (each type's name is set in
// VorTypeTraits.cpp; the pointer is writable, the text constant).
template <VorTypeCode kCode>
struct PVorIndirectNodeIndexTraits {
  static constexpr VorClassID FIndexClassID = VorTypedNodeClassID(kCode);
  static const char* FIndexClassName;
};

typedef PVorIndirectNodeIndexTraits<0x50> PVorBooleanIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x56> PVorShortIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x58> PVorULongIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x5A> PVorLongIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x5E> PVorLongLongIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x64> PVorFloatIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x68> PVorDoubleIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x6C> PVorLongDoubleIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0xE0> PVorGuidIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0x94> PVorStringIndirectNodeIndexClass;
// The NativeString one has a shorter name; its metaclass name ends in
// "Class", unlike the other eleven.
typedef PVorIndirectNodeIndexTraits<0x9C> PVorNatStringIndirectNodeIndexClass;
typedef PVorIndirectNodeIndexTraits<0xB4> PVorUnicodeIndirectNodeIndexClass;

template <>
const char* PVorIndirectNodeIndexTraits<0x50>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x56>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x58>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x5A>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x5E>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x64>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x68>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x6C>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0xE0>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x94>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0x9C>::FIndexClassName;
template <>
const char* PVorIndirectNodeIndexTraits<0xB4>::FIndexClassName;

#endif  // VOR_OBJECTS_VORTYPETRAITS_H
