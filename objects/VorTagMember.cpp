// VorTagMember.cpp: tag fields, translated when read from old files.
#include "objects/VorTagMember.h"

#include "objects/VorFormatRules.h"
#include "runtime/VorTagMap.h"
#include "storage/VorStream.h"

// Reads a tag from the stream, translates it through up to two maps when the input format is old,
// and stores the result as an unsigned long.
CVorTagMember::CVorTagMember(VorLong offset, VorTag tag, const char* name)
    : TVorTypeMember<PVorULongType>(offset, tag, name) {}

VorDataType CVorTagMember::getDataType() const { return kVorTagDataType; }

void CVorTagMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  VorTag tag = stream->readTag(fTag);
  const CVorFormat* format = stream->getInputFormat();
  if (VorIsOldFormat(format)) {
    VorTag mapped = CVorTagMap::Old2New(tag);
    // The built-in table wins; the format's own map is asked only about tags that table left
    // unchanged.
    if (mapped == tag && format != nullptr && format->fTagMap != nullptr)
      mapped = format->fTagMap->old2New(tag);
    tag = mapped;
  }
  // The tag is read even without a field, so the stream still moves past it.
  if (hasField()) store(object, tag);
}
