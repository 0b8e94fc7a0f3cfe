// VorMarkMember.cpp: file-mark fields.
#include "objects/VorMarkMember.h"

#include <cstring>

#include "objects/VorFormatRules.h"
#include "storage/VorContainerStream.h"
#include "types/VorType.h"

namespace {

// The type codes a mark is given and taken in as its 32 bits.
bool TakesMarkBits(VorTypeCode type) {
  // Shared by the default, get and set paths, so a code listed here is never handed to
  // CVorType::Convert.
  return type == kVorMarkType || type == kVorULongType || type == kVorLongType;
}

}  // namespace

CVorMarkMember::CVorMarkMember(VorLong offset, VorTag tag, const char* name)
    : TVorFieldMember<VorMark>(offset, tag, name, 0) {}

VorDataType CVorMarkMember::getDataType() const { return kVorMarkDataType; }

bool CVorMarkMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (TakesMarkBits(type)) {
    // Copying by bytes lets `value` point at any of the three accepted types, without a cast
    // between them.
    std::memcpy(value, &fDefault, sizeof(VorMark));
    return true;
  }
  return CVorType::Convert(kVorMarkType, &fDefault, type, value);
}

VorLong CVorMarkMember::getFileLength(const void*, const CVorFormat* format) const {
  return VorMarksAreWide(format) ? 8 : 4;
}

bool CVorMarkMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!hasField()) return false;
  VorMark mark = load(object);
  if (TakesMarkBits(type)) {
    std::memcpy(value, &mark, sizeof(VorMark));
    return true;
  }
  return CVorType::Convert(kVorMarkType, &mark, type, value);
}

bool CVorMarkMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  // Works on a local copy: a failed conversion returns before store, so the field keeps its old
  // mark.
  VorMark mark = load(object);
  if (TakesMarkBits(type)) {
    std::memcpy(&mark, value, sizeof(VorMark));
  } else if (!CVorType::Convert(type, value, kVorMarkType, &mark)) {
    return false;
  }
  store(object, mark);
  return true;
}

void CVorMarkMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  // The 0 is what gets stored when the stream is not a container stream. On a container stream the
  // mark is consumed even without a field, so the next member starts at the right place.
  VorMark mark = 0;
  if (stream->isContainerStream()) static_cast<CVorContainerStream*>(stream)->readMark(mark, fTag);
  if (hasField()) store(object, mark);
}

void CVorMarkMember::writeObject(const void* object, CVorStream* stream) {
  if (!stream->isContainerStream()) return;
  // A member without a field still writes a 0 mark, matching the one readObject consumes.
  static_cast<CVorContainerStream*>(stream)->writeMark(hasField() ? load(object) : 0, fTag);
}

void CVorMarkMember::fill(void* object, CVorParent*, const void* source) {
  VorMark mark;
  // hasField must be tested first, and `mark` is stored only after getValue has set it.
  if (hasField() && getValue(source, kVorMarkType, &mark)) store(object, mark);
}
