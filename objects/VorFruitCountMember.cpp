// VorFruitCountMember.cpp: the fruit count of inner tree nodes.
#include "objects/VorFruitCountMember.h"

#include "objects/VorFormatRules.h"
#include "storage/VorStream.h"

// Reads a count only from formats that store one, and otherwise supplies 0.
CVorFruitCountMember::CVorFruitCountMember(VorLong offset, VorTag tag, const char* name)
    : TVorTypeMember<PVorLongType>(offset, tag, name) {}

void CVorFruitCountMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  const CVorFormat* format = stream->getInputFormat();
  VorULong version = VorFormatVersionOf(format);
  // Version 0x500 needs the flag; 0x4FF reads nothing even with it.
  bool stored = version > kVorLastOldFormat ||
                (version > 0x4FF && format != nullptr && format->fUseFruitCount);
  VorLong count = stored ? stream->readLong(fTag) : 0;
  // Tested after the read, so a member without a field still consumes the stored value.
  if (hasField()) store(object, count);
}
