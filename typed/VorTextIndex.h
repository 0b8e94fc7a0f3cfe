// VorTextIndex.h: the text index families, String, Unicode and
// NativeString: how their entries hold text and how their key managers make
// text keys.
//
// The text indexes are the typed-index templates (typed/VorTypedEntry.h,
// VorTypedNode.h, VorTypedKeyManager.h) with the value hooks below:
//
//   family        entry value                 entry "Value" member      key (pool)
//   String        32 8-bit characters         CVorStringMember, 32      TVorKey<PVorStringPtrType>
//   Unicode       32 16-bit units             CVorUnicodeMember, 32     TVorKey<PVorUnicodePtrType>
//   NativeString  a CVorString (<= 254 chars) CVorNativeStringMember,   TVorKey<PVorNativeStringType>
//                                             255
//
// A String or Unicode entry keeps the first 32 units of the text: a shorter
// text is followed by zeros, a text of 32 units or more fills the array and
// has no terminator. The keys compare such a full entry with the object's
// whole text again (query/VorStringKey.h), so the index still orders and
// finds by the whole text.
//
// Entry values by type code (the current order tag asked; any other tag as
// the scalar entries answer it):
//   pointer code (0x95, 0xB5)  the address of the entry's own array (not
//                              terminated when full; valid while the node is)
//   array code (0x94, 0xB4)    the 32 units, zeros after a shorter text
//   0x9C (NativeString)        the text copied into the caller's CVorString
//   any other code             converted (CVorType::Convert) from a
//                              terminated copy of the text
// An object that gives no text is indexed under the empty text. Filling
// asks the object for the pointer code (String, Unicode) or 0x9C.
//
// Keys ('vgky' the object's, 'vgek' the entry's): the value key of the AND
// key is a string key on the order tag holding its own terminated copy of
// the text. A text pointer would not do: a full entry has no terminator,
// which the hash node needs to hash and compare key texts, and the pointer
// a full text field hands out is a copy its member descriptor keeps for
// one request only, which the next comparison with another object's full
// text would overwrite under the key.

// Positioning ('vcsp'): the index stands in the order of the case-sensitive
// keys 'vgky' makes, so only a case-sensitive key (flag 30) on the order
// tag can position a search; a case-insensitive one answers 0, and in an
// AND key the leading terms end before the first case-insensitive term on
// the order tag (none leading answers 0).
//
// A String index ordered on a blob-string member (an order tag whose type
// code has the bit pattern 10xx10xx): 'vgky' answers an AND key led by a
// blob string key holding a copy of the object's text (the empty text
// when it has none); 'vgek' empties its result.
#ifndef VOR_TYPED_VORTEXTINDEX_H
#define VOR_TYPED_VORTEXTINDEX_H

#include <cstring>
#include <type_traits>

#include "objects/VorStringMember.h"
#include "query/VorAndKey.h"
#include "query/VorStringKey.h"
#include "runtime/VorError.h"
#include "typed/VorTypedKeyManager.h"
#include "values/blobs/VorBlobStringKey.h"

// The units an entry keeps of a text.
constexpr int kVorEntryTextUnits = 32;

// The value hook of the String (Unit char) and Unicode (char16_t) entries.
template <class T, class Unit, class Member>
struct TVorArrayEntryValue {
  typedef typename T::ValueType ValueType;
  static constexpr VorTypeCode kArrayCode = T::FTypeCode;  // 0x94, 0xB4
  static constexpr VorTypeCode kPointerCode = VorTypeCode(kArrayCode + 1);

  static const ValueType& Default() { return T::FValueDefault; }

  static bool Take(const CVorPersistBase* object, VorTag tag, ValueType& value) {
    const Unit* text = nullptr;
    const bool given = object->getValue(tag, kPointerCode, &text);
    Copy(value.fText, given ? text : nullptr);
    return given;
  }

  static bool Answer(const ValueType& value, VorTypeCode type, void* out) {
    if (type == kPointerCode) {
      const Unit* text = value.fText;
      std::memcpy(out, &text, sizeof text);
      return true;
    }
    if (type == kArrayCode) {
      Copy(static_cast<Unit*>(out), value.fText);
      return true;
    }
    // A full array has no terminator: the converter reads a terminated copy.
    Unit terminated[kVorEntryTextUnits + 1];
    std::memcpy(terminated, value.fText, sizeof value.fText);
    terminated[kVorEntryTextUnits] = 0;
    return CVorType::Convert(kArrayCode, terminated, type, out);
  }

  static CVorMember* NewMember(VorLong offset, VorTag tag, const char* name) {
    return new Member(offset, tag, name, kVorEntryTextUnits);
  }

  // The first 32 units of `text` (null: the empty text) into `array`, zeros
  // after a shorter text.
  static void Copy(Unit* array, const Unit* text) {
    int i = 0;
    for (; text != nullptr && i < kVorEntryTextUnits && text[i] != 0; ++i) array[i] = text[i];
    for (; i < kVorEntryTextUnits; ++i) array[i] = 0;
  }
};

template <>
struct TVorEntryValue<PVorStringType> : TVorArrayEntryValue<PVorStringType, char, CVorStringMember> {};
template <>
struct TVorEntryValue<PVorUnicodeType> : TVorArrayEntryValue<PVorUnicodeType, char16_t, CVorUnicodeMember> {};

// The value hook of the NativeString entries: a CVorString copied whole.
template <>
struct TVorEntryValue<PVorNativeStringType> {
  typedef CVorString ValueType;
  static constexpr VorTypeCode kCode = PVorNativeStringType::FTypeCode;

  static const ValueType& Default() { return PVorNativeStringType::ValueDefault(); }
  static bool Take(const CVorPersistBase* object, VorTag tag, ValueType& value) {
    return object->getValue(tag, kCode, &value);
  }
  static bool Answer(const ValueType& value, VorTypeCode type, void* out) {
    if (type == kCode) {
      *static_cast<CVorString*>(out) = value;
      return true;
    }
    return CVorType::Convert(kCode, &value, type, out);
  }
  static CVorMember* NewMember(VorLong offset, VorTag tag, const char* name) {
    return new CVorNativeStringMember(offset, tag, name, 255);
  }
};

// The entries of the text indexes, by the names their families use.
template <class E, class T>
using TVorArrayEntry = TVorTypeEntry<E, T>;
template <class E, class T>
using TVorEntry = TVorTypeEntry<E, T>;

// What the text key managers share: a string key on the order tag, and
// positioning by case-sensitive keys only.
template <class T>
struct TVorTextKeyValue {
  typedef TVorKey<T> Key;

  static Key* NewKey(VorTag tag) {
    Key* key = new Key;
    key->setTag(tag);
    return key;
  }
  static bool OtherObjectKey(const CVorPersistBase*, VorTag, TVorSwizzler<CVorKey>&) { return false; }
  static bool CanPosition(const CVorKey* key) {
    const VorULong flags = key->getFlags();
    return (flags & kVorKeyCannotPosition) == 0 && (flags & kVorKeyCaseSensitive) != 0;
  }
  // Ends the leading terms of an AND key before its first term on the order
  // tag that ignores case (nested AND keys likewise); answers whether any
  // term still leads.
  static bool AfterLeading(CVorKey* key, VorTag orderTag) {
    auto* both = dynamic_cast<CVorAndKeyBase*>(key);
    if (both == nullptr) return true;
    const VorShort leading = both->getLeadingCount();
    for (VorShort i = 0; i < leading; ++i) {
      CVorKey* term = both->getTermAtOffset(i);
      const bool leads = term->getTag() == CVorAndKeyBase::kClassID
                             ? AfterLeading(term, orderTag)
                             : term->getTag() != orderTag || (term->getFlags() & kVorKeyCaseSensitive) != 0;
      if (!leads) {
        both->setLeadingCount(i);
        return i != 0;
      }
    }
    return leading != 0;
  }
};

// The String and Unicode keys: a terminated copy of the object's or the
// entry's text.
template <class T, class A>
struct TVorPointerKeyValue : TVorTextKeyValue<T> {
  typedef TVorTypeEntry<PVorIndirectEntry, A> Entry;
  typedef TVorKey<T> Key;
  typedef typename TVorEntryValue<A>::ValueType ArrayType;
  typedef typename std::remove_extent<decltype(ArrayType::fText)>::type Unit;
  static constexpr VorTypeCode kArrayCode = A::FTypeCode;

  static const void* Start() { return &T::FValueDefault; }
  static bool FromObject(const CVorPersistBase* object, VorTag tag, Key* key) {
    const Unit* text = nullptr;
    if (!object->getValue(tag, T::FTypeCode, &text)) return false;
    return key->setValue(kArrayCode, text != nullptr ? text : T::FValueDefault);
  }
  static bool FromEntry(const Entry* entry, VorTag tag, Key* key) {
    Unit terminated[kVorEntryTextUnits + 1];
    if (!entry->getValue(tag, kArrayCode, terminated)) return false;
    terminated[kVorEntryTextUnits] = 0;
    return key->setValue(kArrayCode, terminated);
  }
  static void CheckOrder(VorTag) {}
};

template <>
struct TVorIndexKeyValue<PVorStringPtrType> : TVorPointerKeyValue<PVorStringPtrType, PVorStringType> {
  static bool IsBlobOrder(VorTag tag) { return (VorTypeCode(tag >> 24) & 0xCC) == 0x88; }
  // A blob-string order: the object's value key is a blob string key with
  // a copy of its text; an object without one is keyed by the empty text,
  // as its entry holds it.
  static bool OtherObjectKey(const CVorPersistBase* object, VorTag tag, TVorSwizzler<CVorKey>& key) {
    if (!IsBlobOrder(tag)) return false;
    key = VorGetBlobStringKey(static_cast<const CVorPersist*>(object), tag);
    if (key == nullptr) key = new CVorBlobStringKey(tag, EVorString());
    return true;
  }
  // The entry of a blob-string order gives no key.
  static bool FromEntry(const Entry* entry, VorTag tag, Key* key) {
    if (IsBlobOrder(tag)) return false;
    return TVorPointerKeyValue::FromEntry(entry, tag, key);
  }
};
template <>
struct TVorIndexKeyValue<PVorUnicodePtrType> : TVorPointerKeyValue<PVorUnicodePtrType, PVorUnicodeType> {};

// The NativeString key holds a copy of the text.
template <>
struct TVorIndexKeyValue<PVorNativeStringType> : TVorTextKeyValue<PVorNativeStringType> {
  typedef TVorTypeEntry<PVorIndirectEntry, PVorNativeStringType> Entry;
  static constexpr VorTypeCode kCode = PVorNativeStringType::FTypeCode;

  static const void* Start() { return &PVorNativeStringType::ValueDefault(); }
  static bool FromObject(const CVorPersistBase* object, VorTag tag, Key* key) {
    return object->getValue(tag, kCode, key->getValuePtr(kCode));
  }
  static bool FromEntry(const Entry* entry, VorTag tag, Key* key) {
    return entry->getValue(tag, kCode, key->getValuePtr(kCode));
  }
  static void CheckOrder(VorTag) {}
};

// The key-manager traits of the text families.
typedef TVorIndirectIndexClassTraits<PVorStringPtrType, PVorStringIndirectNodeIndexClass, PVorStringType>
    PVorStringIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorUnicodePtrType, PVorUnicodeIndirectNodeIndexClass, PVorUnicodeType>
    PVorUnicodeIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorNativeStringType, PVorNatStringIndirectNodeIndexClass>
    PVorNativeStringIndirectIndexClassTraits;

#endif  // VOR_TYPED_VORTEXTINDEX_H
