// VorEntryFuzz.h: single entries of the ID leaves read from bytes that
// come from outside, as an import reads them.
//
// The first byte chooses the leaf (bits 0-1: an ID index, an ID list, an
// ID-swizzled index, an ID index) and whether the stream names a class the
// registry knows (bit 2 clear) or one it does not. Then steps follow, each
// an index byte (index = byte % 36 - 2, so indexes outside the leaf come
// up) and a mode byte, then the entry itself (its ID and, for an ID index
// entry with an ID, its object's record) read through the leaf's readEntry
// from a filter-like stream over the rest of the bytes. Reading may fail,
// but only through VorFail (the int -3), never by a crash or an overrun;
// after each step the leaf holds 0 .. 32 entries, is not busy, and every
// object it holds has the leaf as parent. The entries read are then written
// with writeEntry, read back one after another into a new leaf, and must
// give the same IDs and the same bytes again.
//
// Shared by the libFuzzer target (tests/fuzz/VorEntryRead_fuzz.cpp) and
// its seeds. Answers the number of steps read; aborts when an invariant
// breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORENTRYFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORENTRYFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzEntryRead(const uint8_t* data, size_t size);

// An input of `count` steps that insert entries with objects at the end,
// after the kind byte: the seed of the fuzz corpus.
std::vector<uint8_t> VorFuzzEntrySteps(uint8_t kindByte, int count);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORENTRYFUZZ_H
