// VorImportFuzz.h: objects imported into a database from outside bytes.
//
// The input: a byte whose bit 0 gives the database three objects of its
// own before the import (IDs 1 to 3, of a class with only the persistent
// base's members; both classes lie below the root persistent class), then the bytes a record filter (tests/database/support/
// VorExportTestSupport.h) reads its records from. The import may end
// normally, with the fatal error (a record or an object that cannot be
// read, a class the database lacks, an ID out of range) or with
// kVorImportIDInUse; nothing else. Afterwards the database is in its mode
// again; every object the filter yielded but the last is stored, each
// under an ID of its own below the next ID, found by that ID; the class
// counts hold the objects stored; an import that ended normally read every
// byte and closed the filter; an export of every object writes each one
// stored once. Committed, closed and opened again, the
// file holds the same objects under the same IDs, all below its next ID.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORIMPORTFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORIMPORTFUZZ_H

#include <cstddef>
#include <cstdint>

void VorFuzzImport(const uint8_t* data, size_t size);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORIMPORTFUZZ_H
