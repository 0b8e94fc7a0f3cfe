// VorLocationFuzz.h: a stored file location read from bytes that come from
// outside.
//
// The bytes are a database file: their first byte decides the mark size
// (bit 0: 8-byte marks), the rest is the file from offset 16 on. At offset
// 16 lies the record of a file location (database/locations/VorFileLocation.h), whose
// "Pathname" blob's mark and length point anywhere. Reading the record and
// rebuilding the native path from the "Pathname" may fail, but only through
// VorFail (the int -3), never by a crash or an overrun. A native path
// rebuilt is at most 254 characters and the universal path is "file://"
// followed by it; the location written back after the file's end and read
// again gives the same fields and the same native path. The memory budget
// comes back to where it was.
//
// Shared by the libFuzzer target (tests/fuzz/VorLocationRead_fuzz.cpp) and
// the seeded robustness test of tests/database/locations/VorFileLocation_test.cpp.
// Answers 1 when the native path was rebuilt, 0 when reading or rebuilding
// failed; aborts when an invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORLOCATIONFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORLOCATIONFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzLocationRead(const uint8_t* data, size_t size);

// Valid input for the first byte `formatByte`: a file location of the path
// as the engine stores it, followed by its "Pathname" bytes.
std::vector<uint8_t> VorFuzzLocationFile(uint8_t formatByte, const char* path);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORLOCATIONFUZZ_H
