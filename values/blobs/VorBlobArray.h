// VorBlobArray.h: EVorBlobArrayBase, a blob whose bytes hold an array of
// fixed-size slots.
//
// Three signed 32-bit numbers follow the blob: the delta (the slots a
// growth step adds when it names no number), the count (slots in use) and
// the slots (slots the bytes hold). The slot size and the growing and
// shrinking belong to the template built on it (the metaclass table's slot
// array); this base reads, writes, copies and describes the numbers.
//
// Stored form on a container stream: the blob's mark and length
// (values/blobs/VorBlob.h), then the delta, the count and the slots, each 4 bytes
// little-endian (writeLong, tags 0x5AC06164 "ad", 0x5AC06163 "ac" and
// 0x5AC06173 "as"); the slots themselves are the blob's bytes in their
// extent. The numbers are outside input when read: a negative one, or a
// count above the slots, fails with "Bad blob array record!".
#ifndef VOR_VALUES_BLOBS_VORBLOBARRAY_H
#define VOR_VALUES_BLOBS_VORBLOBARRAY_H

#include "values/blobs/VorBlob.h"

class EVorBlobArrayBase : public EVorBlob {
 public:
  static constexpr VorTag kDeltaTag = 0x5AC06164u;  // "Array Delta"
  static constexpr VorTag kCountTag = 0x5AC06163u;  // "Array Count"
  static constexpr VorTag kSlotsTag = 0x5AC06173u;  // "Array Slots"

  // An empty blob; delta, count and slots 0.
  EVorBlobArrayBase(CVorPersistBase* owner, bool streamFlag) : EVorBlob(owner, streamFlag) {}
  // The blob's copy, then the three numbers.
  EVorBlobArrayBase(const EVorBlobArrayBase& other);

  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag);

  // The members of an embedded slot array: the blob's ("Blob Mark", "Blob
  // Length", "Blob Data"), then "Array Delta", "Array Count" and "Array
  // Slots" (Longs, default 0), then the members of `extra`; the record
  // (`extra`, or a new blob record) takes the offset, tag and name.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* extra);

  VorLong getDelta() const { return fDelta; }
  void setDelta(VorLong delta) { fDelta = delta; }
  VorLong getCount() const { return fCount; }
  void setCount(VorLong count) { fCount = count; }
  VorLong getSlots() const { return fSlots; }
  void setSlots(VorLong slots) { fSlots = slots; }

 private:
  VorLong fDelta = 0;
  VorLong fCount = 0;
  VorLong fSlots = 0;
};

#endif  // VOR_VALUES_BLOBS_VORBLOBARRAY_H
