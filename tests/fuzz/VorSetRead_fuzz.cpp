// libFuzzer target: the record of an object holding an embedded set, read
// from outside bytes (see tests/fuzz/support/VorSetFuzz.h). Built with
// -DVOR_BUILD_FUZZ=ON and clang; run as ./build-fuzz/tests/fuzz/VorSetRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorSetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzSetRead(data, size);
  return 0;
}
