// VorReverseKey.cpp: reverse keys.
#include "query/VorReverseKey.h"

#include "runtime/VorError.h"
#include "storage/VorStream.h"

namespace {

constexpr VorULong kMirroredFlags = 0xE0000000u;  // bits 29-31

// Applying it twice gives the code back, which is why a reverse key over a reverse key answers
// like the innermost one.
VorLong Mirrored(VorLong code) { return code == 1 ? 4 : code == 4 ? 1 : code; }

}  // namespace

// The clone keeps the two reverse keys independent: with a shared inner key, setTag on one would
// change the tag the other compares with.
CVorReverseKeyBase::CVorReverseKeyBase(const CVorReverseKeyBase& other) : CVorKey(other) {
  if (other.fKey != nullptr) fKey = other.fKey->clone();
}

CVorKey* CVorReverseKeyBase::inner() const {
  if (fKey == nullptr) VorFail("Reverse key without a key!");
  return fKey;
}

// The mirrored values are copied once, so a later change made directly on the inner key does not
// show here. Passing null drops the inner key but leaves flags, operation and tag as they were.
void CVorReverseKeyBase::setKey(CVorKey* key) {
  fKey = key;
  if (key == nullptr) return;
  // Visits bits 29, 30 and 31; the next shift leaves the mask and ends the loop.
  for (VorULong bit = 0x20000000u; (bit & kMirroredFlags) != 0; bit <<= 1)
    setFlag(bit, key->hasFlag(bit));
  setOperation(key->getOperation());
  setTag(key->getTag());
}

void CVorReverseKeyBase::setTag(VorTag tag) {
  storeTag(tag);
  if (fKey != nullptr) fKey->setTag(tag);
}

void* CVorReverseKeyBase::getValuePtr(VorTypeCode type) {
  return fKey == nullptr ? nullptr : fKey->getValuePtr(type);
}

bool CVorReverseKeyBase::isOrderReversed() const { return true; }

bool CVorReverseKeyBase::canPosition() const { return false; }

VorLong CVorReverseKeyBase::getFileLength(const CVorFormat* format) const {
  return 19 + (fKey == nullptr ? 0 : fKey->getFileLength(format));
}

void CVorReverseKeyBase::readObject(CVorStream* stream, VorTag tag, VorLong operation,
                                    VorTag listTag) {
  CVorKeyBase::readObject(stream, tag, operation, listTag);
  TVorSwizzler<CVorKey> key;
  stream->readKey(key, stream->getCurrentTag(), false, kVorNullTag);
  if (key == nullptr) VorFail("Stored reverse key without a key!");
  // Runs last, so operation, tag and flags 29-31 end up as the inner key's, whatever the frame
  // passed in.
  setKey(key);
}

void CVorReverseKeyBase::writeObject(CVorStream* stream, VorTag tag) const {
  // Fetched before the frame is opened, so a missing inner key fails with nothing half written.
  CVorKey* key = inner();
  stream->openLogical(kClassID, tag);
  stream->openList(tag);
  key->writeObject(stream, kVorKeyValueTag);
  stream->closeList();
  stream->closeLogical();
}

VorLong CVorReverseKeyBase::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  // Starts at 0 because an inner key may leave the side code alone, as an OR key without terms
  // does; the caller then receives 0.
  VorLong innerSide = 0;
  VorLong answer = inner()->compare(target, index, &innerSide);
  if (side != nullptr) *side = Mirrored(innerSide);
  return Mirrored(answer);
}

CVorKey* CVorReverseKey::clone() const { return new CVorReverseKey(*this); }

CVorKey* CVorReverseKey::getAnother() const { return new CVorReverseKey(); }

void CVorReverseKey::New(CVorSwizzler& result) { result = new CVorReverseKey(); }
