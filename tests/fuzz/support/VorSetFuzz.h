// VorSetFuzz.h: the record of an object holding an embedded set, read from
// bytes that come from outside.
//
// The first byte chooses the file's format: bits 0-2 the version (0x600,
// 0x501, 0x500, 0x4FF, 0x300, 0x5FF, and 0x600 twice more), bit 3 8-byte
// marks, bit 4 objects with version, bits 5-7 whether the format's sets
// carry their element class, their order and their leaf class. The rest is
// the record of a test owner (tests/values/support/VorSetTestSupport.h)
// whose one member is the set. Reading may fail, but only through VorFail
// (the int -3), never by a crash or an overrun; a set that was read has a
// count of 0 or more and a leaf class of an index node, and written back
// in the current version (within the length the record reserves) and read
// again it gives the same fields and writes the same bytes a second time.
// The same bytes read as a set object (values/sets/VorSetObject.h), whose record
// has the same layout, give the same set and write the same bytes.
//
// Shared by the libFuzzer target (tests/fuzz/VorSetRead_fuzz.cpp) and the
// seeded robustness test (tests/values/sets/VorSet_test.cpp). Answers 1 when
// the record was read, 0 when reading failed; aborts when an invariant
// breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORSETFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORSETFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzSetRead(const uint8_t* data, size_t size);

// The record of an owner whose set has `count` members counted, an order
// of two tags, both flags and a target location ID, written in the format
// the byte chooses, after that byte: the seeds.
std::vector<uint8_t> VorFuzzSetRecord(uint8_t formatByte, uint32_t count);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORSETFUZZ_H
