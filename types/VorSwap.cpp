/*
 * Reverses fixed-size numbers through one shared helper, while 16-bit text of any length is
 * swapped pair by pair without a buffer.
 */
#include "types/VorSwap.h"

#include <cstdint>
#include <cstring>

namespace {

// Reverses `n` bytes; the copy through a local buffer lets source and
// destination be the same place.
void ReverseBytes(const void* source, void* destination, size_t n) {
  // Bounds `n` at 16, which nothing checks; the callers below pass 4, 8 or 10.
  uint8_t buffer[16];
  std::memcpy(buffer, source, n);
  uint8_t* out = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < n; ++i) out[i] = buffer[n - 1 - i];
}

}  // namespace

void VorSwapLong(const void* source, void* destination) { ReverseBytes(source, destination, 4); }

void VorSwapLongLong(const void* source, void* destination) {
  ReverseBytes(source, destination, 8);
}

void VorSwapDouble(const void* source, void* destination) { ReverseBytes(source, destination, 8); }

void VorSwapLongDouble(const void* source, void* destination) {
  ReverseBytes(source, destination, 10);
}

void VorSwapShorts(const void* source, void* destination, VorLong byteCount) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(destination);
  // Both bytes are read before either is written, so swapping in place works. For 5 bytes, i takes
  // 0 and 2.
  for (VorLong i = 0; i + 1 < byteCount; i += 2) {
    uint8_t first = in[i];
    uint8_t second = in[i + 1];
    out[i] = second;
    out[i + 1] = first;
  }
  // Byte 4 of 5 lands here; a count of zero or less writes nothing.
  if (byteCount > 0 && byteCount % 2 != 0) out[byteCount - 1] = in[byteCount - 1];
}
