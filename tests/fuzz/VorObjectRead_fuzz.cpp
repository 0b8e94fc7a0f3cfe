// libFuzzer target: a stored object read from outside bytes (see
// tests/fuzz/support/VorObjectFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorObjectRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorObjectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzObjectRead(data, size);
  return 0;
}
