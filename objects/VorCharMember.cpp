// VorCharMember.cpp: one-character fields.
#include "objects/VorCharMember.h"

#include "storage/VorStream.h"
#include "types/VorType.h"

CVorCharMember::CVorCharMember(VorLong offset, VorTag tag, const char* name)
    : TVorFieldMember<char>(offset, tag, name, 0) {}

VorDataType CVorCharMember::getDataType() const { return kVorCharDataType; }

// A Char request copies the default straight out. For other codes the answer is whatever Convert
// returns, so callers must test it before using the value.
bool CVorCharMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type == kVorCharType) {
    *static_cast<char*>(value) = fDefault;
    return true;
  }
  return CVorType::Convert(kVorCharType, &fDefault, type, value);
}

VorLong CVorCharMember::getFileLength(const void*, const CVorFormat*) const { return 1; }

bool CVorCharMember::getValue(const void* object, VorTypeCode type, void* value) const {
  // Both tests come before the value is touched, so after a false answer the caller's variable
  // still holds what it held before.
  if (type != kVorCharType || !hasField()) return false;
  *static_cast<char*>(value) = load(object);
  return true;
}

bool CVorCharMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (type != kVorCharType || !hasField()) return false;
  store(object, *static_cast<const char*>(value));
  return true;
}

void CVorCharMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  // The character is read even when there is no field to hold it, so the stream moves past it and
  // the next member starts in the right place.
  char value = stream->readChar(fTag);
  if (hasField()) store(object, value);
}

void CVorCharMember::writeObject(const void* object, CVorStream* stream) {
  // A member without a field still writes one zero character, which keeps the output at the length
  // getFileLength answers.
  stream->writeChar(hasField() ? load(object) : char(0), fTag);
}

void CVorCharMember::fill(void* object, CVorParent*, const void* source) {
  char value;
  // The local character is uninitialised until getValue succeeds; the order of the tests keeps it
  // from being stored otherwise.
  if (hasField() && getValue(source, kVorCharType, &value)) store(object, value);
}
