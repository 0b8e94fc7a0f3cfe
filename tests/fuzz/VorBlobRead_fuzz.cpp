// libFuzzer target: blob records and blob bytes read from outside bytes (see
// tests/fuzz/support/VorBlobFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorBlobRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorBlobFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzBlobRead(data, size);
  return 0;
}
