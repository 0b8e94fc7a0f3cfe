// VorBlobFuzz.h: blob records and blob bytes read from bytes that come from
// outside.
//
// The bytes are a database file: their first byte decides the mark size
// (bit 0: 8-byte marks), the rest is the file from offset 16 on. At offset
// 16 lies the record of an object whose class has a blob, a blob string, a
// blob-Unicode string (their members), a blob described as a record and a
// slot array described as a record; right after it a slot array read by
// its own reader. The marks and lengths in them point anywhere. Reading may
// fail, but only through VorFail (the int -3), never by a crash, an overrun
// or a giant allocation. When it succeeds, every blob is loaded, read in
// ranges, compared, viewed as 16-bit text and converted to text, numbers
// and Booleans; the places must lie inside the file, the orderings must
// agree with each other, and the object written back and read again must
// give the same places, and the same blob string where no other place read
// shares its bytes (outside bytes may give two blobs one byte; the blobs
// described as records write theirs back, and a write fills the rest of
// its last 8-byte granule). The memory budget comes back to where it was.
//
// Shared by the libFuzzer target (tests/fuzz/VorBlobRead_fuzz.cpp) and the
// seeded robustness test that CI runs (tests/values/
// VorBlobRobustness_test.cpp). Answers 1 when the records were read, 0 when
// reading failed; aborts when an invariant breaks.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORBLOBFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORBLOBFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

int VorFuzzBlobRead(const uint8_t* data, size_t size);

// Valid input for the first byte `formatByte`: the records as the engine
// writes them, followed by the blobs' bytes (texts with and without their
// terminators).
std::vector<uint8_t> VorFuzzBlobFile(uint8_t formatByte);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORBLOBFUZZ_H
