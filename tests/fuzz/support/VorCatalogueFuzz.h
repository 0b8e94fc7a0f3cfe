// VorCatalogueFuzz.h: one stored node of a class catalogue or of a subclass
// list read from bytes that come from outside.
//
// The first byte chooses: bit 0 the node class (0 a catalogue leaf, 1 a
// subclass-list leaf), bits 1-3 the file's format version (0x600, 0x501,
// 0x500, 0x400, 0x301, 0x300, 0x200, and 0x600 again), bit 4 8-byte marks,
// bit 5 objects with version. The rest is the node's record. Reading may
// fail, but only through VorFail (the int -3), never by a crash or an
// overrun. A node that was read holds an entry count within its capacity,
// every class entry at most 8 index slots, no loaded tree or location, Use
// Counts not yet counted and no Rebuild flag, and a subclass-list root the
// tree class ID; written back in the current version and read again it
// writes the same bytes a second time.
//
// Shared by the libFuzzer target (tests/fuzz/VorCatalogueRead_fuzz.cpp)
// and the seeded robustness test CI runs (tests/database/
// VorCatalogueRobustness_test.cpp). Answers 1 when the record was read, 0
// when reading failed; aborts when an invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORCATALOGUEFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORCATALOGUEFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzCatalogueRead(const uint8_t* data, size_t size);

// After that byte, the record of a node of the class the byte chooses with
// `count` entries (each catalogue entry with up to 3 index slots and
// subclass and location fields set), written by the node's own members in
// the byte's format: the seed of truncation tests and of the fuzz corpus.
std::vector<uint8_t> VorFuzzCatalogueRecord(uint8_t kindByte, int count);

// Where the node's 16-bit Entry Count stands in such a record, counted
// from the kind byte.
size_t VorFuzzCatalogueCountOffset(uint8_t kindByte);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORCATALOGUEFUZZ_H
