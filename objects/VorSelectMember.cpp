// VorSelectMember.cpp: selection fields.
#include "objects/VorSelectMember.h"

#include "types/VorTypeCodes.h"

// Moves whole selections between an object's field, a caller's value and a stream, using
// CVorSelect's own assignment and stored form. Without a field, value calls answer false, reset
// and update do nothing, and the stream operations work on a default selection.
CVorSelectMember::CVorSelectMember(VorLong offset, VorTag tag, const char* name)
    : CVorMember(offset, tag, name) {}

VorDataType CVorSelectMember::getDataType() const { return kVorSelectDataType; }

bool CVorSelectMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type != kVorSelectType) return false;
  *static_cast<CVorSelect*>(value) = fDefault;
  return true;
}

VorLong CVorSelectMember::getFileLength(const void* object, const CVorFormat* format) const {
  // fDefault must match the default selection writeObject falls back on, or the counted length
  // would no longer fit the bytes written.
  return (hasField() ? *selectOf(object) : fDefault).getFileLength(format);
}

bool CVorSelectMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!hasField() || type != kVorSelectType) return false;
  *static_cast<CVorSelect*>(value) = *selectOf(object);
  return true;
}

void* CVorSelectMember::getValuePtr(const void* object, VorTypeCode) const { return fieldOf(object); }

bool CVorSelectMember::isEqual(const void*, const void*) const { return false; }

void CVorSelectMember::resetValue(void* object, CVorParent*) {
  if (hasField()) *selectOf(object) = fDefault;
}

bool CVorSelectMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField() || type != kVorSelectType) return false;
  *selectOf(object) = *static_cast<const CVorSelect*>(value);
  return true;
}

void CVorSelectMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  // The read runs even without a field, because it is what moves the stream on to the next
  // member's items.
  CVorSelect scratch;
  (hasField() ? *selectOf(object) : scratch).readObject(stream, fTag);
}

void CVorSelectMember::writeObject(const void* object, CVorStream* stream) {
  const CVorSelect none;
  (hasField() ? *selectOf(object) : none).writeObject(stream, fTag);
}

void CVorSelectMember::update(void* object, CVorParent*, const void* source) {
  // Plain assignment, so afterwards both objects refer to one key.
  if (hasField()) *selectOf(object) = *selectOf(source);
}
