// VorSelect.cpp: the copy of a selection that clones its key, and the
// stored form.
#include "objects/VorSelect.h"

#include "objects/VorTypedKeySeams.h"
#include "storage/VorStream.h"

// Copies a selection with its key shared or cloned, and measures, writes and reads its stored
// form. getFileLength, writeObject and readObject have to agree item by item, so a change to the
// layout in one of them belongs in all three.
CVorSelect::CVorSelect(const CVorSelect& other, bool cloneKey)
    : fDeep(other.fDeep), fClassID(other.fClassID), fOrder(other.fOrder) {
  if (!cloneKey || other.fKey == nullptr) {
    fKey = other.fKey;
    return;
  }
  VorCloneKey(fKey, other.fKey);
}

VorLong CVorSelect::getFileLength(const CVorFormat* format) const {
  // The 9 is deep flag 1, class ID 4 and key tag 4. With an order of two tags stored as a list (2
  // + 8) and no key, the length is 19.
  VorLong length = 9 + CVorOrder::GetFileLength(format);
  if (fKey != nullptr) length += VorKeyFileLength(fKey, format);
  return length;
}

void CVorSelect::writeObject(CVorStream* stream, VorTag tag) const {
  stream->writeBoolean(fDeep, tag);
  stream->writeID(VorLong(fClassID), tag);
  fOrder.writeObject(stream, tag);
  if (fKey == nullptr) {
    stream->writeTag(kVorNullTag, tag);
    return;
  }
  VorTag keyTag = VorKeyTag(fKey);
  stream->writeTag(keyTag == kVorNullTag ? kVorKeyFrameTag : keyTag, tag);
  VorWriteKey(fKey, stream, kVorKeyFrameTag);
}

void CVorSelect::readObject(CVorStream* stream, VorTag tag) {
  // Read whole before any field changes, so a failing read changes nothing.
  const bool deep = stream->readBoolean(tag);
  const VorClassID classID = VorClassID(stream->readID(tag));
  CVorOrder order;
  order.readObject(stream, tag);
  const VorTag keyTag = stream->readTag(tag);
  // Starts from the key held now, so when no key follows, the final assignment puts that same key
  // back.
  TVorSwizzler<CVorKey> key = fKey;
  if (keyTag != kVorNullTag) stream->readKey(key, keyTag, true, kVorKeyFrameTag);
  fDeep = deep;
  fClassID = classID;
  fOrder = order;
  fKey = key;
}
