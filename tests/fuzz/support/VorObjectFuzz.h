// VorObjectFuzz.h: one stored object read from bytes that come from outside.
//
// The bytes decide the file's format (their first byte: version, mark size,
// versions and fruit counts) and hold the record of an object whose class
// has every member kind this layer reads from a file: the flags word, the
// version, a 16-bit count and a list of 32 entries it counts (each an ID, a
// mark and a tag), a class ID, a LongLong, a Double, a Guid, a char, a fruit
// count, a field that only formats from 0x501 on carry, a reference by ID
// and a one-word reference (an even ID there is refused). Reading may fail,
// but only through VorFail (the int -3), never by a crash or an overrun.
// When it succeeds, the object written back in the current version (the
// only one the engine writes) and read again writes the same bytes a second
// time.
//
// Shared by the libFuzzer target (tests/fuzz/VorObjectRead_fuzz.cpp) and
// the seeded robustness test that CI runs (tests/objects/
// VorPersistRobustness_test.cpp). Answers 1 when the record was read, 0
// when reading failed; aborts when an invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VOROBJECTFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VOROBJECTFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzObjectRead(const uint8_t* data, size_t size);

// A record of that class as the engine writes it, in the current version
// with the options of `formatByte`, after that byte: valid for the bytes
// that name the current version (formatByte & 3 == 3), and the seed of
// truncation tests and of a fuzz corpus for every byte.
std::vector<uint8_t> VorFuzzObjectRecord(uint8_t formatByte);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VOROBJECTFUZZ_H
