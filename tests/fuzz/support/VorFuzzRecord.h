// VorFuzzRecord.h: one persistent object's stored record, written to and
// read from a memory file, for the fuzz bodies that read objects.
//
// The record stands at kVorFuzzRecordMark of the file (the bytes before it
// are zero), as a stored object stands at its mark in a database file.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORFUZZRECORD_H
#define VOR_TESTS_FUZZ_SUPPORT_VORFUZZRECORD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/VorTypes.h"

class CVorFormat;
class CVorPersistBase;

constexpr VorMark kVorFuzzRecordMark = 16;

// The object's record written in `format`.
std::vector<uint8_t> VorFuzzWrittenRecord(CVorPersistBase* object, CVorFormat& format);

// Reads the object from `record`; false when reading failed with the fatal
// error (-3). Any other failure, or a failure that leaves the I/O cursor
// behind, aborts: that is a fault the fuzzer reports.
bool VorFuzzReadRecord(CVorPersistBase* object, CVorFormat& format, const uint8_t* record, size_t size);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORFUZZRECORD_H
