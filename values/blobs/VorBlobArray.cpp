// VorBlobArray.cpp: the numbers of slot arrays kept in blobs.
#include "values/blobs/VorBlobArray.h"

#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"

// The base copy runs first and gives this blob its own bytes, so the three numbers copied after it
// describe a private set of slots, not the source's buffer.
EVorBlobArrayBase::EVorBlobArrayBase(const EVorBlobArrayBase& other)
    : EVorBlob(other), fDelta(other.fDelta), fCount(other.fCount), fSlots(other.fSlots) {}

void EVorBlobArrayBase::readObject(CVorStream* stream, VorTag tag) {
  EVorBlob::readObject(stream, tag);
  VorLong delta = stream->readLong(kDeltaTag);
  VorLong count = stream->readLong(kCountTag);
  VorLong slots = stream->readLong(kSlotsTag);
  // The numbers are checked as locals before a field changes, so a rejected record leaves the old
  // three in place, although the blob part has been read by then. A count of 4 with 4 slots
  // passes; 5 with 4 fails.
  if (delta < 0 || count < 0 || slots < 0 || count > slots) VorFail("Bad blob array record!");
  fDelta = delta;
  fCount = count;
  fSlots = slots;
}

void EVorBlobArrayBase::writeObject(CVorStream* stream, VorTag tag) {
  EVorBlob::writeObject(stream, tag);
  stream->writeLong(fDelta, kDeltaTag);
  stream->writeLong(fCount, kCountTag);
  stream->writeLong(fSlots, kSlotsTag);
}

CVorRecordMember* EVorBlobArrayBase::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                    CVorRecordMember* extra) {
  // The probe exists only to measure field offsets by address; without an owner or bytes it
  // touches no database.
  EVorBlobArrayBase probe(nullptr, false);
  auto offsetOf = [&probe](const VorLong* field) {
    return VorLong(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&probe));
  };
  CVorMember* delta = new TVorTypeMember<PVorLongType>(offsetOf(&probe.fDelta), kDeltaTag, "Array Delta");
  CVorMember* count = new TVorTypeMember<PVorLongType>(offsetOf(&probe.fCount), kCountTag, "Array Count");
  CVorMember* slots = new TVorTypeMember<PVorLongType>(offsetOf(&probe.fSlots), kSlotsTag, "Array Slots");
  delta->setNext(count);
  count->setNext(slots);
  // Joining from the back keeps the members in stored order: blob, delta, count, slots, then the
  // extra ones.
  return EVorBlob::CreateMetadata(offset, tag, name, EVorBlob::JoinMembers(delta, extra));
}
