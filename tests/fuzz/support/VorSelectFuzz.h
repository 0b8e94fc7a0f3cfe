// VorSelectFuzz.h: key members and stored selections read from outside
// bytes.
//
// The input: a byte choosing the stream (bit 0: a filter over the container
// stream) and the format (bit 1: an old format, 0x501), then the file.
// From mark 0 the fields of an object are read one after another through
// their real member descriptors, a key member's field, then a select
// member's field, and so on, at most eight, until one read fails. The key
// classes are the library's own, with one class that is not a key added
// for the run.
//
// Every read must either give a field or end in the engine's clear failure
// (VorFail, -3) with no list left open and the field as it was before (the
// same key held, every field of the selection unchanged). Every field read
// must then have a stable stored form: written back it takes no more than
// the member's stored length, and read again it writes the same bytes
// (unless it holds a key whose stored form cannot read back: a reverse key
// over an object or class key), but for a selection's presence tag, which
// follows the tag its key reads back with (a logical frame keeps the key's
// class ID in place of its tag). A failed check aborts, which the fuzzer
// reports; VOR_FUZZ_TRACE=1 prints the two stored forms of a field that
// is not stable.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORSELECTFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORSELECTFUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/VorTypes.h"

class CVorKey;
class CVorSelect;
template <class T>
class TVorSwizzler;

// Runs the input; answers how many fields were read before a read failed
// or the eighth was read.
size_t VorFuzzStoredSelections(const uint8_t* data, size_t size);

// An input of the fields given, written by their own members: each pair is
// a key field (null: no key) and a selection, in that order; `mode` is the
// input's first byte. For the seeds of the target.
std::vector<uint8_t> VorStoredSelectionsInput(
    uint8_t mode, const std::vector<std::pair<TVorSwizzler<CVorKey>, CVorSelect>>& fields);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORSELECTFUZZ_H
