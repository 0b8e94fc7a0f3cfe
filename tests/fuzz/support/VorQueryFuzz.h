// VorQueryFuzz.h: the record of a stored query read from bytes that come
// from outside.
//
// The first byte chooses the file's format: bit 0 version 0x501 (the key
// alone, the class under the old numbering) rather than 0x600 (the whole
// selection), bit 3 8-byte marks, bit 4 objects with version. The rest is
// the query's record: its list count, the deep flag, the target location
// ID, up to four set records and the selection (or its key). Reading may
// fail, but only through VorFail (the int -3), never by a crash or an
// overrun (a count outside 0..4 included); a query that was read has 0 to 4
// lists, each owned by the query with no loaded tree, and written back in
// the same format and read again it gives the same fields and writes the
// same bytes a second time.
//
// Shared by the libFuzzer target (tests/fuzz/VorQueryRead_fuzz.cpp) and the
// seeded robustness test (tests/values/queries/VorQuery_test.cpp). Answers 1 when
// the record was read, 0 when reading failed; aborts when an invariant
// breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORQUERYFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORQUERYFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzQueryRead(const uint8_t* data, size_t size);

// The record of a query of `lists` lists (in orders of one or two tags), a
// Long key and a target location ID, written in the format the byte
// chooses, after that byte: the seeds.
std::vector<uint8_t> VorFuzzQueryRecord(uint8_t formatByte, int lists);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORQUERYFUZZ_H
