// VorFreeListFuzz.h: a free-space leaf read from bytes that come from
// outside, then used as a database's free list.
//
// The input: a byte of options (bit 0: 8-byte marks), a byte giving the
// number of operations (0 to 15), five bytes per operation (a kind and a
// 32-bit number), then the file, which holds the stored leaf at mark 0.
// Reading may fail, but only through VorFail (the int -3), never by a crash
// or an overrun; a leaf read has at most 32 entries and, written back and
// read again, the same entries. The leaf then becomes the root of the
// database double's free list and the operations run on it: allocations,
// allocations below a limit and frees of what the list handed out or of
// places the input names, each of which may fail only through VorFail.
// What the list does with damaged entries (unsorted, overlapping) is not
// checked, only that it stays within its memory.
//
// Shared by the libFuzzer target (tests/fuzz/VorFreeListRead_fuzz.cpp) and
// the seeded robustness test (tests/trees/VorFreeList_test.cpp). Answers 1
// when the leaf was read, 0 when reading failed; aborts when a check fails.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORFREELISTFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORFREELISTFUZZ_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

int VorFuzzFreeListRead(const uint8_t* data, size_t size);

// An input holding a well-formed leaf with `count` extents (at most 32) and
// the given operations; the seed of the corpus and of the robustness test.
std::vector<uint8_t> VorFuzzFreeListInput(uint8_t options, int count,
                                          const std::vector<std::pair<uint8_t, uint32_t>>& operations);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORFREELISTFUZZ_H
