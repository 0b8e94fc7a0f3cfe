// libFuzzer target: a stored file location read from outside bytes (see
// tests/fuzz/support/VorLocationFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorLocationRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorLocationFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzLocationRead(data, size);
  return 0;
}
