// VorNodeFuzz.h: one stored tree node read from bytes that come from
// outside.
//
// The first byte chooses the node class and the file's format: bits 5-7,
// when not 0, a typed index node (1 Boolean, 2 Short, 3 Long, 4 LongLong,
// 5 Double, 6 LongDouble, 7 Guid), made by its class ID as a tree makes a
// node it reads; otherwise bits 0-2 the kind (an ID list, an ID index in
// the current layout, an ID index in the older layout that stores each
// entry's Mark before its ID, an inner node, an ID-swizzled index, and 5,
// 6, 7 a String, Unicode or NativeString index node, made by class ID); bit 3
// 8-byte marks, bit 4 objects with version. The rest is the node's record. Reading may fail, but only
// through VorFail (the int -3), never by a crash or an overrun; a node that
// was read has an entry count within its capacity, and written back in the
// current version and read again it writes the same bytes a second time.
//
// Shared by the libFuzzer target (tests/fuzz/VorNodeRead_fuzz.cpp) and the
// seeded robustness test that CI runs (tests/trees/VorNodeRobustness_test.cpp).
// Answers 1 when the record was read, 0 when reading failed; aborts when an
// invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORNODEFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORNODEFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzNodeRead(const uint8_t* data, size_t size);

// A record of the node the byte chooses, holding `count` entries, as the
// engine writes it (in the older layout for that kind), after that byte:
// the seed of truncation tests and of the fuzz corpus.
std::vector<uint8_t> VorFuzzNodeRecord(uint8_t kindByte, int count);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORNODEFUZZ_H
