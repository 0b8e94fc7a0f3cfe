// VorSwap.h: byte reversal of stored numbers.
//
// The container stream keeps numbers little-endian whatever the host; on a
// big-endian host it passes them through these routines. Each copies from
// `source` to `destination` with the bytes reversed; the two may be the same
// place (or overlap exactly), never partly overlap.
#ifndef VOR_TYPES_VORSWAP_H
#define VOR_TYPES_VORSWAP_H

#include "runtime/VorTypes.h"

// 4 bytes reversed: longs, unsigned longs, floats, IDs, tags and marks.
void VorSwapLong(const void* source, void* destination);
// 8 bytes reversed: 64-bit integers.
void VorSwapLongLong(const void* source, void* destination);
// 8 bytes reversed: doubles.
void VorSwapDouble(const void* source, void* destination);
// 10 bytes reversed: the 10-byte long double item.
void VorSwapLongDouble(const void* source, void* destination);
// The two bytes of each 16-bit unit swapped, over `byteCount` bytes (an odd
// last byte is copied unchanged); for 16-bit text.
void VorSwapShorts(const void* source, void* destination, VorLong byteCount);

#endif  // VOR_TYPES_VORSWAP_H
