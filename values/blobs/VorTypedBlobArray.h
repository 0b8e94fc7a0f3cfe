// VorTypedBlobArray.h: TVorBlobArray<T>, an EVorBlobArrayBase whose bytes
// are an array of T slots.
//
// The slots live in the blob's bytes (values/blobs/VorBlob.h), so they are
// charged to the memory budget with them. The array grows and shrinks by
// whole buffers: a new zero-filled buffer of the new number of slots takes
// the slots that remain, byte for byte, and the blob takes the buffer.
// Slots past the count are zero bytes.
//
// What a caller must guarantee: T is a plain record whose bytes may be
// moved to another address and whose all-zero bytes are a valid, empty
// slot (counted references qualify: one pointer, null when zero). The
// caller keeps the count within the slots and gives every slot up (its
// references released) before the array drops it.
#ifndef VOR_VALUES_BLOBS_VORTYPEDBLOBARRAY_H
#define VOR_VALUES_BLOBS_VORTYPEDBLOBARRAY_H

#include <cstdlib>
#include <cstring>

#include "runtime/VorError.h"
#include "values/blobs/VorBlobArray.h"

template <class T>
class TVorBlobArray : public EVorBlobArrayBase {
 public:
  TVorBlobArray(CVorPersistBase* owner, VorLong delta) : EVorBlobArrayBase(owner, false) { setDelta(delta); }
  TVorBlobArray(const TVorBlobArray&) = delete;
  TVorBlobArray& operator=(const TVorBlobArray&) = delete;

  // The address of slot `index` (which must lie below the slots), the blob
  // locked while its bytes are taken.
  T& operator[](VorLong index) const {
    EVorBlob* blob = const_cast<TVorBlobArray*>(this);
    bool wasLocked = blob->setLocked(true);
    char* bytes;
    try {
      bytes = getBlob();
    } catch (...) {
      blob->setLocked(wasLocked);
      throw;
    }
    blob->setLocked(wasLocked);
    if (bytes == nullptr || index < 0 || index >= getSlots()) VorFail("Slot outside its array!");
    return reinterpret_cast<T*>(bytes)[index];
  }

  // Grows by `count` slots (the delta when 0).
  void expand(VorUShort count) {
    VorLong more = count != 0 ? count : getDelta();
    VorLong slots = getSlots() + more;
    resize(slots, getBuffer() == nullptr ? 0 : getSlots());
  }

  // Shrinks by `count` slots (the delta when 0); with none left the blob is
  // emptied.
  void shrink(VorUShort count) {
    VorLong fewer = count != 0 ? count : getDelta();
    VorLong slots = getSlots() > fewer ? getSlots() - fewer : 0;
    if (slots == 0) {
      setBlob(nullptr, 0);
      setSlots(0);
      return;
    }
    resize(slots, slots);
  }

 private:
  // A zero-filled buffer of `slots` slots receives the first `kept` slots.
  void resize(VorLong slots, VorLong kept) {
    char* buffer = static_cast<char*>(std::calloc(std::size_t(slots), sizeof(T)));
    if (buffer == nullptr) VorFail("Out of memory!");
    const char* old = nullptr;
    try {
      if (kept > 0) old = getBlob();
    } catch (...) {
      std::free(buffer);
      throw;
    }
    if (old != nullptr) std::memcpy(buffer, old, std::size_t(kept) * sizeof(T));
    adoptBlob(buffer, VorLong(std::size_t(slots) * sizeof(T)));
    setSlots(slots);
  }
};

#endif  // VOR_VALUES_BLOBS_VORTYPEDBLOBARRAY_H
