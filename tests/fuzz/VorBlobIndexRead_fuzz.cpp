// libFuzzer target: a stored blob index node read from outside bytes (see
// tests/fuzz/support/VorBlobIndexFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorBlobIndexRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorBlobIndexFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzBlobIndexRead(data, size);
  return 0;
}
