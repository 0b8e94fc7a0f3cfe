// VorObjectIDMember.cpp: the object-ID member.
#include "objects/VorObjectIDMember.h"

#include "objects/VorPersist.h"
#include "types/VorType.h"

// Presents an object's ID as a Long member that takes no room in the record: the stream operations
// do nothing, and changes go through the object's setID instead of a plain store into the field.
CVorObjectIDMember::CVorObjectIDMember(VorLong offset, VorTag tag, const char* name)
    : TVorTypeMember<PVorLongType>(offset, tag, name) {}

VorDataType CVorObjectIDMember::getDataType() const { return kVorObjectIDDataType; }

VorLong CVorObjectIDMember::getFileLength(const void*, const CVorFormat*) const { return 0; }

void CVorObjectIDMember::readObject(void*, CVorStream*, CVorPersistBase*) {}

void CVorObjectIDMember::writeObject(const void*, CVorStream*) {}

bool CVorObjectIDMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  VorLong id = 0;
  if (type == kVorLongType) {
    id = *static_cast<const VorLong*>(value);
  } else if (!CVorType::Convert(type, value, kVorLongType, &id)) {
    return false;
  }
  auto* persist = static_cast<CVorPersistBase*>(object);
  // An equal ID skips setID, so a stored object is not re-filed needlessly; the answer is still
  // true.
  if (id != persist->getID()) persist->setID(id);
  return true;
}

bool CVorObjectIDMember::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  VorLong before = load(object);
  // setValue alone cannot tell: setting 7 over 7 answers true there, but false here.
  return setValue(object, type, value) && load(object) != before;
}
