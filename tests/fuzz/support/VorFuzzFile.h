// VorFuzzFile.h: what the fuzz bodies that read objects from a file in
// memory share.
//
//   VorFuzzFormat      the current format with 4- or 8-byte marks (bit 0 of
//                      the input's first byte) and objects without version
//   VorFuzzFileSeams   for its scope, the database seams a database double
//                      (tests/objects/support/VorObjectTestSupport.h) needs:
//                      changes are ignored, the file stream is FStream, file
//                      space is handed out from FNextSpace on (none while it
//                      is 0, as while outside bytes are read) and given back
//                      to nowhere; the seams are put back at the end
//   VorFuzzFileFromInput  the stream's file from the input: zeros, then
//                      the input after its first byte from mark 16 on; the
//                      stream reads and writes in the format and becomes
//                      the seams' file stream
//   VorFuzzCheck       a broken invariant aborts, naming its file and line
//   VorFuzzSurvives    runs a step; a failure must be the engine's fatal one
//                      (-3) and leave no cursor entered; answers whether the
//                      step ended normally
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORFUZZFILE_H
#define VOR_TESTS_FUZZ_SUPPORT_VORFUZZFILE_H

#include <cstddef>
#include <cstdint>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFreeListSeams.h"
#include "runtime/VorFormat.h"
#include "storage/VorIOState.h"

class CVorMemoryContainerStream;

struct VorFuzzFormat : CVorFormat {
  explicit VorFuzzFormat(uint8_t byte)
      : CVorFormat(0, 0x600, false, true, true, true, 16, 8, (byte & 1) ? 8 : 4, 4, 4) {}
};

class VorFuzzFileSeams {
 public:
  VorFuzzFileSeams();
  ~VorFuzzFileSeams();
  VorFuzzFileSeams(const VorFuzzFileSeams&) = delete;
  VorFuzzFileSeams& operator=(const VorFuzzFileSeams&) = delete;

  static CVorMemoryContainerStream* FStream;
  static VorMark FNextSpace;

 private:
  VorDatabaseSeams fDatabase;
  VorFreeListSeams fFreeList;
};

void VorFuzzFileFromInput(CVorMemoryContainerStream& stream, CVorFormat& format, const uint8_t* data,
                          size_t size);

void VorFuzzCheckAt(bool invariant, const char* file, int line);
#define VorFuzzCheck(invariant) VorFuzzCheckAt(invariant, __FILE__, __LINE__)

template <class Step>
bool VorFuzzSurvives(Step step) {
  try {
    step();
  } catch (int code) {
    VorFuzzCheck(code == -3);
    VorFuzzCheck(CVorIOState::FIOState == nullptr);
    return false;
  }
  return true;
}

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORFUZZFILE_H
