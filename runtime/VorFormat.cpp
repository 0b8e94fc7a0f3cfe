#include "runtime/VorFormat.h"

#include "storage/VorStream.h"

bool CVorFormat::FUseFruitCount = false;

CVorFormat::CVorFormat(VorULong userFormat, VorULong formatVersion, bool objectsHaveVersion,
                       bool setsHaveElementClass, bool setsHaveOrder, bool setsHaveNodeClass,
                       VorULong classEntriesPerNode, VorUShort indexesPerClass,
                       VorLong markSize, VorLong idSize, VorLong tagSize)
    : fUserFormat(userFormat),
      fFormatVersion(formatVersion),
      fUseFruitCount(FUseFruitCount),
      fSetsHaveElementClass(setsHaveElementClass),
      fSetsHaveOrder(setsHaveOrder),
      fSetsHaveNodeClass(setsHaveNodeClass),
      fObjectsHaveVersion(objectsHaveVersion),
      fClassEntriesPerNode(classEntriesPerNode),
      fIndexesPerClass(indexesPerClass),
      fTagsPerOrder(4),
      fMarkSize(markSize),
      fIDSize(idSize),
      fTagSize(tagSize),
      fEntriesPerNode(32),
      fHeaderLength(256),
      fTagMap(nullptr) {}

// The block layout is written down in VorFormat.h.
void CVorFormat::readObject(CVorStream* stream) {
  const bool oldLayout = fFormatVersion <= kVorLastOldFormat;
  fHeaderLength = stream->readUShort(kVorNullTag);
  fObjectsHaveVersion = stream->readBoolean(kVorNullTag);
  fIndexesPerClass = stream->readUShort(kVorNullTag);
  fIDSize = stream->readUShort(kVorNullTag);
  fTagSize = stream->readUShort(kVorNullTag);
  fClassEntriesPerNode = stream->readUShort(kVorNullTag);
  fSetsHaveElementClass =
      oldLayout ? stream->readID(kVorNullTag) != 0 : stream->readBoolean(kVorNullTag);
  fSetsHaveOrder = stream->readBoolean(kVorNullTag);
  fSetsHaveNodeClass =
      oldLayout ? stream->readID(kVorNullTag) != 0 : stream->readBoolean(kVorNullTag);
}

void CVorFormat::writeObject(CVorStream* stream) {
  stream->writeUShort(static_cast<VorUShort>(fHeaderLength), kVorNullTag);
  stream->writeBoolean(fObjectsHaveVersion, kVorNullTag);
  stream->writeUShort(fIndexesPerClass, kVorNullTag);
  stream->writeUShort(static_cast<VorUShort>(fIDSize), kVorNullTag);
  stream->writeUShort(static_cast<VorUShort>(fTagSize), kVorNullTag);
  stream->writeUShort(static_cast<VorUShort>(fClassEntriesPerNode), kVorNullTag);
  stream->writeBoolean(fSetsHaveElementClass, kVorNullTag);
  stream->writeBoolean(fSetsHaveOrder, kVorNullTag);
  stream->writeBoolean(fSetsHaveNodeClass, kVorNullTag);
}

VorLong CVorFormat::compareClasses(CVorFormat* other) const {
  if (fFormatVersion > other->fFormatVersion || fUserFormat > other->fUserFormat) return 6;
  if (fFormatVersion == other->fFormatVersion && fUserFormat == other->fUserFormat) return 2;
  return 1;
}

VorLong CVorFormat::compareIndices(CVorFormat* /*other*/) const { return 2; }
