// VorStringKey.cpp: the three string keys.
#include "query/VorStringKey.h"

#include <cstring>
#include <type_traits>

#include "objects/VorPersist.h"
#include "query/VorKeyNodeSeams.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorStream.h"
#include "text/VorTextCompare.h"
#include "types/VorType.h"

namespace {

// The comparison frame's head in a container stream: class ID, operation,
// tag (4 each), the list count (2), the no-value Boolean (1); then the two
// Booleans of the string keys. The stored lengths are these and the
// greatest value written, exactly what the longest text writes.
constexpr VorLong kHeadBytes = 15 + 2;
// Units of the stored text field of the 8-bit and 16-bit keys.
constexpr VorLong kFieldUnits = 256;

// Uses only the sign of the result. The object's text is the first operand, so 1 means the object
// lies below the key and 4 above it.
VorLong Ordering(int r) { return r < 0 ? 1 : r == 0 ? 2 : 4; }

// What differs between the 8-bit and the 16-bit key.
template <class T>
struct TextOps;

// Supplies the char versions of whatever TVorKey cannot write generically: unit type, type codes,
// comparison functions and stream calls. The shared member templates below depend on both
// specialisations having the same names.
template <>
struct TextOps<PVorStringPtrType> {
  typedef char Unit;
  static constexpr VorTypeCode kPointerCode = kVorStringPtrType;
  static constexpr VorTypeCode kTextCode = kVorStringType;
  static constexpr bool kWide = false;
  static VorStringCompareFunc Compare(bool caseSensitive) { return caseSensitive ? &__Vorstrncmp : &__Vorstrnicmp; }
  static void Read(CVorStream* stream, Unit* field) { stream->readString(field, kFieldUnits, kVorKeyValueTag); }
  static void Write(CVorStream* stream, const Unit* field) { stream->writeString(field, kFieldUnits, kVorKeyValueTag); }
};

template <>
struct TextOps<PVorUnicodePtrType> {
  typedef char16_t Unit;
  static constexpr VorTypeCode kPointerCode = kVorUnicodePtrType;
  static constexpr VorTypeCode kTextCode = kVorUnicodeType;
  static constexpr bool kWide = true;
  // Only picks the function; compare hands it to stringCompare together with the key's text.
  static VorStringCompareFunc Compare(bool caseSensitive) { return caseSensitive ? &__Vorwcsncmp : &__Vorwcsnicmp; }
  static void Read(CVorStream* stream, Unit* field) { stream->readUnicode(field, kFieldUnits, kVorKeyValueTag); }
  static void Write(CVorStream* stream, const Unit* field) { stream->writeUnicode(field, kFieldUnits, kVorKeyValueTag); }
};

// For a pointer type code the value is the address of a pointer and not of the text. Copying its
// bytes reads it without assuming how the word is aligned.
template <class Unit>
const Unit* LoadPointer(const void* word) {
  const Unit* text;
  std::memcpy(&text, word, sizeof text);
  return text;
}

// A pointer key `key` holding `held` takes `text`, copying it when `copy`,
// and releases the text it owned before (flag 27).
template <class T>
void TakeText(CVorKeyBase& key, typename T::ValueType& held, typename T::ValueType text, bool copy) {
  // Both are saved before anything changes: the old pointer to restore on failure, the flag to
  // decide on the release at the end.
  typename T::ValueType before = held;
  bool owned = key.hasFlag(kVorKeyOwnsString);
  held = T::FValueDefault;  // so SetValue releases nothing: a shared text is not ours
  try {
    T::SetValue(&text, &held, copy);
  } catch (...) {
    held = before;  // no copy was made: the key keeps what it had
    throw;
  }
  // Marks only a copy made by this call as owned. A borrowed or missing text clears the flag, so
  // it is never deleted here.
  key.setFlag(kVorKeyOwnsString, copy && held != T::FValueDefault);
  // Released last because the new text may lie inside the old one and must be copied first. The
  // comparison with held spares a text the key still points to. delete[] requires that SetValue
  // makes its copies with new[].
  if (owned && before != T::FValueDefault && before != held) delete[] before;
}

}  // namespace

// One pool for each instantiation, with blocks of exactly that key's size.
template <class T>
CVorKeyPool TVorKey<T>::FPool(sizeof(TVorKey<T>));

// Builds the class ID for the stored frame with case sensitivity set to 0 and bits 0-13 cleared.
// It reads nothing from a key, so keys of one kind write the same ID whatever their flags.
template <class T>
VorClassID TVorKey<T>::StoredClassID() {
  VorClassID id = std::is_same<T, PVorNativeStringType>::value ? kVorNativeStringKeyID
                  : std::is_same<T, PVorUnicodePtrType>::value ? kVorUnicodePtrKeyID
                                                                : kVorStringPtrKeyID;
  CVorKeyID keyID(id);
  keyID.setCaseSensitivity(VorCaseSensitivity(0));
  return keyID.get() & ~VorClassID(0x3FFF);
}

// Needs a key made with new, and the key must not be touched afterwards.
template <class T>
void TVorKey<T>::destruct() const {
  delete this;
}

template <class T>
CVorKey* TVorKey<T>::clone() const {
  return new TVorKey(*this);
}

template <class T>
CVorKey* TVorKey<T>::getAnother() const {
  return new TVorKey();
}

template <class T>
void* TVorKey<T>::getValuePtr(VorTypeCode) {
  return &fValue;
}

template <class T>
void TVorKey<T>::New(CVorSwizzler& result) {
  result = new TVorKey();
}

// Computed on the first call and then kept. A cached 0 means not computed yet, so a text that
// hashes to 0 is merely hashed again each time. Code that changes fValue must call clearHash, or a
// stale hash would be returned.
template <class T>
VorULong TVorKey<T>::getHashValue() {
  if (cachedHash() == 0) storeHash(T::HashValue(fValue));
  return cachedHash();
}

template <class T>
void TVorKey<T>::writeObject(CVorStream* stream, VorTag tag) const {
  writeTextComparison(stream, tag, StoredClassID());
}

template <class T>
void TVorKey<T>::readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) {
  readTextComparison(stream, tag, operation, listTag);
}

// --- the 8-bit and 16-bit keys --------------------------------------------------

template <class T>
TVorKey<T>::TVorKey() : CVorTypeKey(kVorNullTag), fValue(T::FValueDefault) {
  setFlag(kVorKeyWideString, TextOps<T>::kWide);
}

template <class T>
TVorKey<T>::TVorKey(const TVorKey& other) : CVorTypeKey(other), fValue(T::FValueDefault) {
  // Ownership describes the source's text and not this key's; TakeText sets the flag again when it
  // makes a copy.
  setFlag(kVorKeyOwnsString, false);
  // An owned text is duplicated so that each key deletes its own. A borrowed one is shared, and
  // must then outlive both keys.
  TakeText<T>(*this, fValue, other.fValue, other.ownsText());
  clearHash();
}

template <class T>
TVorKey<T>::~TVorKey() noexcept(false) {
  // Taking the default text without copying deletes an owned text and merely lets go of a borrowed
  // one.
  TakeText<T>(*this, fValue, T::FValueDefault, false);
  clearHash();
}

// Takes a pointer, a text buffer or a value to convert. When a conversion fails it returns false
// before the key is touched.
template <class T>
bool TVorKey<T>::setValue(VorTypeCode type, const void* value) {
  typedef typename TextOps<T>::Unit Unit;
  if (type == TextOps<T>::kPointerCode) {
    // Keeps the key's present habit: a key that owns its text copies the new one, any other key
    // borrows it, and the caller must then keep the text alive.
    TakeText<T>(*this, fValue, LoadPointer<Unit>(value), ownsText());
  } else if (type == TextOps<T>::kTextCode) {
    TakeText<T>(*this, fValue, static_cast<const Unit*>(value), true);
  } else {
    Unit scratch[kFieldUnits] = {};
    if (!CVorType::Convert(type, value, TextOps<T>::kTextCode, scratch, kFieldUnits)) return false;
    // Has to copy, because scratch ends with this block.
    TakeText<T>(*this, fValue, scratch, true);
  }
  clearHash();
  return true;
}

template <class T>
bool TVorKey<T>::getValue(VorTypeCode type, void* value) const {
  if (type == TextOps<T>::kPointerCode) {
    // Hands out the key's own pointer and not a copy. The caller must not delete it, and an owned
    // text is gone once the key takes another value or is destroyed.
    std::memcpy(value, &fValue, sizeof fValue);
    return true;
  }
  return CVorType::Convert(TextOps<T>::kPointerCode, &fValue, type, value);
}

// Always the full field, whatever the text: 17 + 256 = 273 for the 8-bit key and 17 + 256 * 2 =
// 529 for the 16-bit key.
template <class T>
VorLong TVorKey<T>::getFileLength(const CVorFormat*) const {
  return kHeadBytes + kFieldUnits * VorLong(sizeof(typename TextOps<T>::Unit));
}

template <class T>
void TVorKey<T>::readValue(CVorStream* stream) {
  // One unit longer than the stored field, so a field with all 256 units in use can still be
  // terminated.
  typename TextOps<T>::Unit scratch[kFieldUnits + 1] = {};
  TextOps<T>::Read(stream, scratch);
  scratch[kFieldUnits] = 0;
  TakeText<T>(*this, fValue, scratch, true);
  clearHash();
}

template <class T>
void TVorKey<T>::writeValue(CVorStream* stream) const {
  // Zero-filled, so the units after the text are written as zeros. At most 255 units are copied
  // and the last stays zero: a text of 300 units is stored as its first 255.
  typename TextOps<T>::Unit field[kFieldUnits] = {};
  for (VorLong i = 0; i < kFieldUnits - 1 && fValue[i] != 0; ++i) field[i] = fValue[i];
  TextOps<T>::Write(stream, field);
}

template <class T>
VorLong TVorKey<T>::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  VorLong ordering = 2;
  // A key without a value never looks at the target; the ordering stays 2.
  if (!hasFlag(kVorKeyNoValue))
    ordering = stringCompare(target, index, TextOps<T>::Compare(hasFlag(kVorKeyCaseSensitive)), fValue);
  return answerOrdering(ordering, side);
}

// --- the CVorString key -----------------------------------------------------------

template <>
TVorKey<PVorNativeStringType>::TVorKey() : CVorTypeKey(kVorNullTag), fValue(PVorNativeStringType::ValueDefault()) {}

// The string member manages its own memory, so this kind needs neither TakeText nor the ownership
// flag.
template <>
TVorKey<PVorNativeStringType>::TVorKey(const TVorKey& other) : CVorTypeKey(other), fValue(other.fValue) {
  clearHash();
}

template <>
TVorKey<PVorNativeStringType>::~TVorKey() noexcept(false) {
  clearHash();
}

template <>
bool TVorKey<PVorNativeStringType>::setValue(VorTypeCode type, const void* value) {
  if (type == kVorNativeStringType) {
    fValue = CVorString(static_cast<const char*>(*static_cast<const CVorString*>(value)));
  } else if (!CVorType::Convert(type, value, kVorNativeStringType, &fValue)) {
    return false;
  }
  clearHash();
  return true;
}

template <>
bool TVorKey<PVorNativeStringType>::getValue(VorTypeCode type, void* value) const {
  if (type == kVorNativeStringType) {
    *static_cast<CVorString*>(value) = fValue;
    return true;
  }
  return CVorType::Convert(kVorNativeStringType, &fValue, type, value);
}

// The extra 1 is for the terminating zero, which writeValue counts in with length() + 1.
template <>
VorLong TVorKey<PVorNativeStringType>::getFileLength(const CVorFormat*) const {
  return kHeadBytes + 1 + CVorString::kMaxLength;
}

template <>
void TVorKey<PVorNativeStringType>::readValue(CVorStream* stream) {
  stream->readNativeString(fValue, PVorNativeStringType::FValueFileLength, kVorKeyValueTag);
  clearHash();
}

template <>
void TVorKey<PVorNativeStringType>::writeValue(CVorStream* stream) const {
  stream->writeNativeString(fValue, fValue.length() + 1, kVorKeyValueTag);
}

template <>
VorLong TVorKey<PVorNativeStringType>::compare(const CVorPersistBase* target, VorLong index,
                                                VorLong* side) const {
  VorLong ordering = 2;
  if (!hasFlag(kVorKeyNoValue)) {
    // Stays empty when the target has no such value, so that entry matches a key with empty text
    // and lies below any other key (1).
    CVorString tested;
    VorKeyTargetValue(target, index, getTag(), kVorNativeStringType, &tested);  // none: empty
    ordering = PVorNativeStringType::Compare(this, &fValue, &tested);
  }
  return answerOrdering(ordering, side);
}

// Ranks the object against the key, so the object's text goes first. With key "B" and object "a",
// the case-sensitive comparison gives 4, because 'a' has the higher character code; without case
// it gives 1.
VorLong PVorNativeStringType::Compare(const CVorKeyBase* key, const void* keyText, const void* objectText) {
  const char* k = *static_cast<const CVorString*>(keyText);
  const char* o = *static_cast<const CVorString*>(objectText);
  return Ordering(key->hasFlag(kVorKeyCaseSensitive) ? std::strcmp(o, k) : VorStrCaseCmp(o, k));
}

// The member templates are defined only here, so other source files rely on these instantiations,
// and a further kind needs a line of its own. They must follow the specialisations above, which
// C++ requires to be declared before first use.
template class TVorKey<PVorStringPtrType>;
template class TVorKey<PVorUnicodePtrType>;
template class TVorKey<PVorNativeStringType>;

// Text and pointer codes of one width lead to the same class, but value must fit the code: the
// text itself for a text code, the address of a pointer for a pointer code. Any other code returns
// null with nothing allocated.
CVorKey* VorNewStringKey(VorTypeCode code, VorTag tag, const void* value) {
  CVorKey* key;
  switch (code) {
    case kVorStringType:
    case kVorStringPtrType: key = new TVorKey<PVorStringPtrType>(); break;
    case kVorUnicodeType:
    case kVorUnicodePtrType: key = new TVorKey<PVorUnicodePtrType>(); break;
    case kVorNativeStringType: key = new TVorKey<PVorNativeStringType>(); break;
    default: return nullptr;
  }
  try {
    key->setTag(tag);
    // Each accepted code is one its class takes without conversion. A text code copies the text,
    // while a pointer code leaves the new key borrowing the caller's.
    if (value != nullptr) key->setValue(code, value);
  } catch (...) {
    // Nothing else holds the key yet, so it has to be destroyed here before the exception goes on.
    key->destruct();
    throw;
  }
  return key;
}
