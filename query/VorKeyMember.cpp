// VorKeyMember.cpp: key fields.
#include "query/VorKeyMember.h"

#include "objects/VorSelect.h"
#include "query/VorKey.h"
#include "storage/VorStream.h"
#include "types/VorType.h"
#include "types/VorTypeCodes.h"

// Implements a member whose field is a counted reference to a key. The value methods copy that
// reference, so the object, the caller and the default can all end up sharing one key, and a
// change to it shows in each of them. The stream methods leave the stored form to the key itself,
// or use a four-byte null tag when there is none.
CVorKeyMember::CVorKeyMember(VorLong offset, VorTag tag, const char* name)
    : CVorMember(offset, tag, name) {}

CVorKeyMember::~CVorKeyMember() noexcept(false) = default;

CVorMember* CVorKeyMember::Make(VorLong offset, VorTag tag, const char* name) {
  return new CVorKeyMember(offset, tag, name);
}

void CVorKeyMember::setDefaultKey(CVorKey* key) { fDefault = key; }

VorDataType CVorKeyMember::getDataType() const { return kVorKeyDataType; }

bool CVorKeyMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type != kVorKeyType) return CVorType::Convert(kVorKeyType, &fDefault, type, value);
  *static_cast<TVorSwizzler<CVorKey>*>(value) = fDefault;
  return true;
}

VorLong CVorKeyMember::getFileLength(const void* object, const CVorFormat* format) const {
  // Must agree with writeObject, which writes one Long of 4 bytes in the same two cases: no field,
  // or an empty one.
  if (!hasField() || *keyOf(object) == nullptr) return 4;
  return (*keyOf(object))->getFileLength(format);
}

bool CVorKeyMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!hasField() || type != kVorKeyType) return false;
  *static_cast<TVorSwizzler<CVorKey>*>(value) = *keyOf(object);
  return true;
}

// Answers the field's address whatever the type code, without testing hasField.
void* CVorKeyMember::getValuePtr(const void* object, VorTypeCode) const { return fieldOf(object); }

bool CVorKeyMember::isEqual(const void*, const void*) const { return false; }

void CVorKeyMember::resetValue(void* object, CVorParent*) {
  if (hasField()) *keyOf(object) = fDefault;
}

bool CVorKeyMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField() || type != kVorKeyType) return false;
  *keyOf(object) = *static_cast<const TVorSwizzler<CVorKey>*>(value);
  return true;
}

void CVorKeyMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  // Gives a member without a field somewhere to read into, so the stored key is still consumed and
  // the next member starts at the right place.
  TVorSwizzler<CVorKey> scratch;
  TVorSwizzler<CVorKey>& key = hasField() ? *keyOf(object) : scratch;
  VorTag next = stream->getKeyTag(kVorKeyFrameTag);
  if (next == kVorNullTag || next == 0) {
    // The stored form of no key: take it, so the members after it read.
    stream->readLong(kVorKeyFrameTag);
    // Cleared only after the read, so a failing read leaves the old key in the field.
    key = nullptr;
    return;
  }
  stream->readKey(key, next, true, kVorKeyFrameTag);
}

void CVorKeyMember::writeObject(const void* object, CVorStream* stream) {
  const CVorKey* key = hasField() ? keyOf(object)->get() : nullptr;
  if (key == nullptr) {
    stream->writeLong(VorLong(kVorNullTag), kVorKeyFrameTag);
    return;
  }
  key->writeObject(stream, kVorKeyFrameTag);
}

// Both objects are read at this member's own offset, so source must have the same layout as
// object.
void CVorKeyMember::update(void* object, CVorParent*, const void* source) {
  if (hasField()) *keyOf(object) = *keyOf(source);
}
