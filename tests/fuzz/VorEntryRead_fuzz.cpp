// libFuzzer target: single ID-leaf entries read from outside bytes (see
// tests/fuzz/support/VorEntryFuzz.h). Built with -DVOR_BUILD_FUZZ=ON and
// clang; run as ./build-fuzz/tests/fuzz/VorEntryRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorEntryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzEntryRead(data, size);
  return 0;
}
