// VorVersionMember.cpp: the version member.
#include "objects/VorVersionMember.h"

#include "objects/VorFormatRules.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "storage/VorStream.h"

// Keeps an object's version in a field that only some formats store. Length, read and write all
// ask VorObjectsHaveVersion, and must go on agreeing, or the stored length would not match what is
// written.
CVorVersionMember::CVorVersionMember(VorLong offset, VorTag tag, const char* name)
    : TVorTypeMember<PVorULongType>(offset, tag, name) {}

VorDataType CVorVersionMember::getDataType() const { return kVorVersionDataType; }

VorLong CVorVersionMember::getFileLength(const void*, const CVorFormat* format) const {
  return VorObjectsHaveVersion(format) ? 4 : 0;
}

void CVorVersionMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  VorULong version = 1;
  // Read before the field test, so a member without a field still takes its item from the stream.
  if (VorObjectsHaveVersion(stream->getInputFormat())) version = stream->readULong(fTag);
  if (hasField()) store(object, version);
}

void CVorVersionMember::writeObject(const void* object, CVorStream* stream) {
  if (!VorObjectsHaveVersion(stream->getOutputFormat())) return;
  // Without a field a 0 is written, because getFileLength has counted the 4 bytes anyway.
  stream->writeULong(hasField() ? load(object) : 0, fTag);
}

void CVorVersionMember::update(void* object, CVorParent* parent, const void* source) {
  CVorPersistBase* owner =
      parent != nullptr && parent->isPersistObject() ? static_cast<CVorPersistBase*>(parent) : nullptr;
  // The gate lasts until the function returns, so it spans both the copy and setDirty.
  CVorPersistGate gate(owner, kVorGateChange);
  TVorTypeMember<PVorULongType>::update(object, parent, source);
  if (owner != nullptr) owner->setDirty(kVorChanged, nullptr);
}
