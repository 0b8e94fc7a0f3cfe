// VorBlobIndexFuzz.h: one stored blob index node read from bytes that come
// from outside.
//
// The first byte chooses the format: bit 0 8-byte marks, bit 1 objects
// with version. The rest is the record of an application's blob index leaf
// (tests/values/support/VorBlobIndexTestSupport.h), standing in a file of
// its own bytes, so that an entry's blob may name any place of it. Reading
// may fail, but only through VorFail (the int -3), never by a crash or an
// overrun; a node that was read holds 0 to 32 entries whose values belong
// to it, lie inside the file (or name no extent) and hold no bytes yet, and written back and
// read again it writes the same bytes a second time.
//
// Shared by the libFuzzer target (tests/fuzz/VorBlobIndexRead_fuzz.cpp) and
// the seeded test that CI runs (tests/values/blobs/VorBlobIndex_test.cpp).
// Answers 1 when the record was read, 0 when reading failed; aborts when an
// invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORBLOBINDEXFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORBLOBINDEXFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzBlobIndexRead(const uint8_t* data, size_t size);

// The format byte and the record of a node of `count` entries (IDs 10, 20,
// ...; empty values) as the engine writes it: the seed of the corpus.
std::vector<uint8_t> VorFuzzBlobIndexRecord(uint8_t formatByte, int count);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORBLOBINDEXFUZZ_H
