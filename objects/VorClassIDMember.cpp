// VorClassIDMember.cpp: class-ID fields, translated when read from old
// files.
#include "objects/VorClassIDMember.h"

#include "objects/VorClassIDMap.h"
#include "objects/VorFormatRules.h"
#include "storage/VorStream.h"

CVorClassIDMember::CVorClassIDMember(VorLong offset, VorTag tag, const char* name)
    : TVorTypeMember<PVorLongType>(offset, tag, name) {}

VorDataType CVorClassIDMember::getDataType() const { return kVorClassIDDataType; }

void CVorClassIDMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  // The ID is taken from the stream before the field is checked, so a member without a field still
  // consumes it.
  VorLong id = stream->readID(fTag);
  // For example, 3 from an old file becomes 0x81000093, while an ID outside the map is stored as
  // read.
  if (VorIsOldFormat(stream->getInputFormat())) id = CVorClassIDMap::Old2New(id);
  if (hasField()) store(object, id);
}

void CVorClassIDMember::writeObject(const void* object, CVorStream* stream) {
  // Without a field 0 is written, so that readObject still finds an ID here.
  stream->writeID(hasField() ? load(object) : 0, fTag);
}
