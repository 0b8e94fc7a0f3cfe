// VorStringMember.cpp: the members of text fields.
#include "objects/VorStringMember.h"

#include <cstring>
#include <vector>

#include "objects/VorTypedKeySeams.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"
#include "types/VorType.h"

namespace {

// Moves text between object fields, callers' values and streams for two kinds of field: fixed
// arrays of char or char16_t units, and CVorString objects. The fixed members copy and compare at
// most fLength units and leave other type codes to CVorType::Convert, which they feed with
// terminated text. The CVorString members work on the string's C text and use fLength for the
// stored form alone. Lengths are held to 1..255, so the 256-unit scratch buffers keep room for a
// terminator.
constexpr VorShort kMaxLength = 255;

// The length setStringLength gives `n`, or `current` when n is outside 0..255.
VorShort StringLength(VorShort n, VorShort current) {
  // Zero asks for the longest length. With a current length of 40, 0 gives 255, 20 gives 20, and
  // 300 or -1 keeps 40.
  if (n == 0) return kMaxLength;
  return n >= 1 && n <= kMaxLength ? n : current;
}

// Fails on lengths that setStringLength would ignore, as a new member has no earlier length to
// keep. After the check, StringLength only has to turn 0 into 255.
VorShort CheckedLength(VorShort n) {
  if (n < 0 || n > kMaxLength) VorFail("Bad string length!");
  return StringLength(n, kMaxLength);
}

// strncpy over units: up to the source's terminator or `length` units, the
// rest of the destination zeros, no terminator after a full copy.
template <class Unit>
void FixedCopy(Unit* to, const Unit* from, VorLong length) {
  VorLong i = 0;
  for (; i < length && from[i] != 0; ++i) to[i] = from[i];
  // Clears the tail so that nothing of a longer earlier text stays behind: "ab" copied over "wxyz"
  // at length 4 leaves a, b, 0, 0.
  for (; i < length; ++i) to[i] = 0;
}

// Whether the first `length` units (up to a terminator) agree.
template <class Unit>
bool FixedSame(const Unit* a, const Unit* b, VorLong length) {
  for (VorLong i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
    // The units are equal here, so both texts end at this point; whatever lies behind the
    // terminators does not count.
    if (a[i] == 0) return true;
  }
  return true;
}

template <class Unit>
bool IsTerminated(const Unit* text, VorLong length) {
  for (VorLong i = 0; i < length; ++i)
    if (text[i] == 0) return true;
  return false;
}

// Codes under which a value is handed out as the address of its text.
bool IsAddressCode(VorTypeCode type) {
  return type == kVorPointerType || type == kVorStringPtrType || type == kVorUnicodePtrType;
}

const char* TextOf(const void* nativeString) {
  return *static_cast<const CVorString*>(nativeString);
}

}  // namespace

// --- the shared base ----------------------------------------------------------------

template <class T>
CVorKey* TVorMember<T>::getKey() const {
  // The key is made from the type code alone: it gets the null tag, not this member's tag.
  return VorMakeTypedKey(T::FTypeCode, kVorNullTag, nullptr);
}

// The template bodies are in this .cpp, so other sources link against these instantiations; a
// further text type needs its own line.
template class TVorMember<PVorStringPtrType>;
template class TVorMember<PVorUnicodePtrType>;
template class TVorMember<PVorNativeStringType>;

// --- fixed fields ----------------------------------------------------------------------

template <class T, class Unit>
TVorFixedTextMember<T, Unit>::TVorFixedTextMember(VorLong offset, VorTag tag, const char* name, VorShort length)
    : TVorMember<T>(offset, tag, name, T::FValueDefault), fLength(CheckedLength(length)), fFullText() {}

template <class T, class Unit>
void TVorFixedTextMember<T, Unit>::setStringLength(VorShort length) {
  // Only the number changes, not the objects. Their fields must have room for the new length,
  // since copies into them run for fLength units, 255 after a 0.
  fLength = StringLength(length, fLength);
}

template <class T, class Unit>
VorLong TVorFixedTextMember<T, Unit>::getFileLength(const void*, const CVorFormat*) const {
  // Counts the whole field, not the text in it: 20 units of char16_t are 40 bytes even when the
  // text is empty.
  return fLength * VorLong(sizeof(Unit));
}

template <class T, class Unit>
bool TVorFixedTextMember<T, Unit>::getDefaultValue(VorTypeCode type, void* value) const {
  if (type == kOwnCode) {
    FixedCopy(static_cast<Unit*>(value), this->fDefault, fLength);
    return true;
  }
  return CVorType::Convert(kOwnCode, this->fDefault, type, value);
}

template <class T, class Unit>
bool TVorFixedTextMember<T, Unit>::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!this->hasField()) return false;
  const Unit* text = field(object);
  // The caller's buffer must hold fLength units, and a full field arrives there without a
  // terminator.
  if (type == kOwnCode) {
    FixedCopy(static_cast<Unit*>(value), text, fLength);
    return true;
  }
  if (IsTerminated(text, fLength)) return CVorType::Convert(kOwnCode, text, type, value);
  // A full field has no terminator: the converter reads a terminated copy.
  if (IsAddressCode(type)) {
    // An address must stay good after the return, so this copy lives in the member and not on the
    // stack. The member has one such buffer for all objects: the next call that gets here
    // overwrites the text, so callers must use or copy it before then.
    FixedCopy(fFullText, text, fLength);
    fFullText[fLength] = 0;
    return CVorType::Convert(kOwnCode, fFullText, type, value);
  }
  Unit scratch[256];
  FixedCopy(scratch, text, fLength);
  scratch[fLength] = 0;
  return CVorType::Convert(kOwnCode, scratch, type, value);
}

template <class T, class Unit>
bool TVorFixedTextMember<T, Unit>::setValue(void* object, VorTypeCode type, const void* value) {
  if (!this->hasField()) return false;
  if (type == kOwnCode) {
    FixedCopy(field(object), static_cast<const Unit*>(value), fLength);
    return true;
  }
  // Converting into scratch first leaves the field untouched when the conversion fails. The
  // capacity counts a terminator, 21 units for length 20, which FixedCopy then drops if the text
  // fills the field.
  Unit scratch[256] = {};
  if (!CVorType::Convert(type, value, kOwnCode, scratch, size_t(fLength) + 1)) return false;
  FixedCopy(field(object), scratch, fLength);
  return true;
}

template <class T, class Unit>
bool TVorFixedTextMember<T, Unit>::isDifferentValue(void* object, VorTypeCode, const void* value) const {
  // The type code is ignored: value must already point at text in the member's own units.
  return this->hasField() && !FixedSame(field(object), static_cast<const Unit*>(value), fLength);
}

template <class T, class Unit>
bool TVorFixedTextMember<T, Unit>::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  if (!this->hasField()) return false;
  // The value may come in another type, so the field is compared before and after the set. False
  // therefore means either a failed set or an unchanged text.
  Unit before[256];
  FixedCopy(before, field(object), fLength);
  if (!this->setValue(object, type, value)) return false;
  return !FixedSame(field(object), before, fLength);
}

template <class T, class Unit>
bool TVorFixedTextMember<T, Unit>::isEqual(const void* a, const void* b) const {
  return this->hasField() && FixedSame(field(a), field(b), fLength);
}

template <class T, class Unit>
void TVorFixedTextMember<T, Unit>::resetValue(void* object, CVorParent*) {
  if (this->hasField()) FixedCopy(field(object), this->fDefault, fLength);
}

template <class T, class Unit>
void TVorFixedTextMember<T, Unit>::update(void* object, CVorParent*, const void* source) {
  if (this->hasField() && object != source) FixedCopy(field(object), field(source), fLength);
}

template <class T, class Unit>
void TVorFixedTextMember<T, Unit>::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  const bool wide = sizeof(Unit) == 2;
  Unit* target = field(object);
  std::vector<Unit> scratch;
  if (target == nullptr) {
    // Skipping moves the mark by the same byte count that getFileLength gives, so the next member
    // is read from its right place.
    if (stream->isContainerStream()) {
      stream->setMark(stream->getMark() + VorMark(fLength) * sizeof(Unit));
      return;
    }
    // A filter stream still gets a real read, into a buffer that is thrown away; a stream of
    // neither kind is left untouched.
    if (!stream->isFilterStream()) return;
    scratch.assign(size_t(fLength), 0);
    target = scratch.data();
  }
  // An ordinary if, so both calls are compiled for both unit types and the stream's functions must
  // accept either pointer.
  if (wide)
    stream->readUnicode(target, fLength, this->fTag);
  else
    stream->readString(target, fLength, this->fTag);
}

template <class T, class Unit>
void TVorFixedTextMember<T, Unit>::writeObject(const void* object, CVorStream* stream) {
  const bool wide = sizeof(Unit) == 2;
  // A member without a field writes fLength zero units, which keeps the place that readObject
  // skips over.
  Unit zeros[256] = {};
  const Unit* text = this->hasField() ? field(object) : zeros;
  if (wide)
    stream->writeUnicode(text, fLength, this->fTag);
  else
    stream->writeString(text, fLength, this->fTag);
}

template class TVorFixedTextMember<PVorStringPtrType, char>;
template class TVorFixedTextMember<PVorUnicodePtrType, char16_t>;

// --- CVorString fields -------------------------------------------------------------

CVorNativeStringMember::CVorNativeStringMember(VorLong offset, VorTag tag, const char* name, VorShort length)
    : TVorMember<PVorNativeStringType>(offset, tag, name, PVorNativeStringType::ValueDefault()),
      fLength(CheckedLength(length)) {}

void CVorNativeStringMember::setStringLength(VorShort length) { fLength = StringLength(length, fLength); }

// The stored size is fixed: at length 30 a string of 3 characters still counts 30. The length does
// not limit the string in memory, as setValue never looks at it.
VorLong CVorNativeStringMember::getFileLength(const void*, const CVorFormat*) const { return fLength; }

bool CVorNativeStringMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type == kVorNativeStringType) {
    *static_cast<CVorString*>(value) = fDefault;
    return true;
  }
  return CVorType::Convert(kVorNativeStringType, &fDefault, type, value);
}

bool CVorNativeStringMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!hasField()) return false;
  if (type == kVorNativeStringType) {
    *static_cast<CVorString*>(value) = CVorString(TextOf(field(object)));
    return true;
  }
  return CVorType::Convert(kVorNativeStringType, field(object), type, value);
}

bool CVorNativeStringMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  if (type == kVorNativeStringType) {
    *field(object) = CVorString(TextOf(value));
    return true;
  }
  return CVorType::Convert(type, value, kVorNativeStringType, field(object));
}

bool CVorNativeStringMember::isDifferentValue(void* object, VorTypeCode, const void* value) const {
  // Here value must point at a CVorString whatever the type code says. The comparison is by bytes,
  // so case matters.
  return hasField() && std::strcmp(TextOf(field(object)), TextOf(value)) != 0;
}

bool CVorNativeStringMember::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  // Keeps a string of its own, because setValue replaces the field's text and a bare pointer to
  // the old text might not outlast that.
  CVorString before(TextOf(field(object)));
  if (!setValue(object, type, value)) return false;
  return std::strcmp(TextOf(field(object)), before) != 0;
}

bool CVorNativeStringMember::isEqual(const void* a, const void* b) const {
  return hasField() && std::strcmp(TextOf(field(a)), TextOf(field(b))) == 0;
}

void CVorNativeStringMember::resetValue(void* object, CVorParent*) {
  if (hasField()) *field(object) = fDefault;
}

void CVorNativeStringMember::update(void* object, CVorParent*, const void* source) {
  if (hasField() && object != source) *field(object) = CVorString(TextOf(field(source)));
}

void CVorNativeStringMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  CVorString scratch;
  // Unlike the fixed members, this one reads on every kind of stream; without a field the text
  // goes into scratch and is dropped.
  stream->readNativeString(hasField() ? *field(object) : scratch, fLength, fTag);
}

void CVorNativeStringMember::writeObject(const void* object, CVorStream* stream) {
  // Without a field a string made from null is written, still under fLength and the tag, so the
  // member keeps its place in the record.
  CVorString scratch(hasField() ? TextOf(field(object)) : nullptr);
  stream->writeNativeString(scratch, fLength, fTag);
}
