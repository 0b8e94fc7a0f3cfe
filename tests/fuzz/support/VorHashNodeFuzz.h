// VorHashNodeFuzz.h: one stored hash node read from bytes that come from
// outside.
//
// The first byte chooses the file's format and the node's place: bits 0-2
// the Level of a hash node the read node stands under (0: none, the node is
// read as it stands, root or not), bit 3 8-byte marks, bit 4 objects with
// version. The rest is the node's record. Reading may fail, but only
// through VorFail (the int -3), never by a crash or an overrun; a node that
// was read holds all 31 buckets, no loaded child, a Mark in every bucket in
// use, a Level within the bound that follows from its parent, and written
// back and read again it writes the same bytes a second time.
//
// Shared by the libFuzzer target (tests/fuzz/VorHashNodeRead_fuzz.cpp) and
// the seeded tests of the hash node (tests/trees/VorHashNode_test.cpp).
// Answers 1 when the record was read, 0 when reading failed; aborts when an
// invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORHASHNODEFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORHASHNODEFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzHashNodeRead(const uint8_t* data, size_t size);

// A record of a hash node with `used` buckets in use (every third bucket
// from 0, nested hash nodes and leaves in turn), as the engine writes it in
// the format the byte chooses, after that byte; the root flag is set when
// the byte names no parent: the seed of the fuzz corpus and of the tests.
std::vector<uint8_t> VorFuzzHashNodeRecord(uint8_t byte, int used);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORHASHNODEFUZZ_H
