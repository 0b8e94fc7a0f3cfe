// libFuzzer target: a stored hash node read from outside bytes (see
// tests/fuzz/support/VorHashNodeFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorHashNodeRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorHashNodeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzHashNodeRead(data, size);
  return 0;
}
