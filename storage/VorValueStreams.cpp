// VorValueStreams.cpp: the stream forms of the values and descriptions that
// write themselves (the 64-bit value, the GUID and the format block).
//
// Their classes live below the storage layer (types/, runtime/) and only
// name CVorStream; the bodies that call the stream are here, on the storage
// side, so that the lower folders never include storage/.
#include "runtime/VorFormat.h"
#include "storage/VorStream.h"
#include "types/VorGuid.h"
#include "types/VorLongLong.h"

// --- EVorGuid: 16 bytes as they are in memory -------------------------------

void EVorGuid::writeObject(CVorStream* stream, VorShort /*version*/, VorTag tag) const {
  stream->writeChunk(this, kSize, tag);
}

void EVorGuid::readObject(CVorStream* stream, VorShort /*version*/, VorTag tag) {
  stream->readChunk(this, kSize, tag);
}

// --- EVorLongLong: low word, then high word from version 5 on -----------------

void EVorLongLong::writeObject(CVorStream* stream, VorShort version, VorTag tag) const {
  if (stream->isFilterStream()) {
    stream->writeLongLong(*this, tag);
    return;
  }
  stream->writeULong(low, kLowTag);
  if (version > 4) stream->writeULong(VorULong(high), kHighTag);
}

void EVorLongLong::readObject(CVorStream* stream, VorShort version, VorTag tag) {
  if (stream->isFilterStream()) {
    *this = stream->readLongLong(tag);
    return;
  }
  low = stream->readULong(kLowTag);
  // Old layouts stored only the low word; the high word is left as it was.
  if (version > 4) high = VorLong(stream->readULong(kHighTag));
}

// --- CVorFormat: the format block ---------------------------------------------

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
