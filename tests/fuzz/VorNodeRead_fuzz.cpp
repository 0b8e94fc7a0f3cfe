// libFuzzer target: a stored tree node read from outside bytes (see
// tests/fuzz/support/VorNodeFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorNodeRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorNodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzNodeRead(data, size);
  return 0;
}
