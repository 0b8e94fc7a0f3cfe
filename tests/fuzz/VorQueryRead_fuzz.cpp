// libFuzzer target: the record of a stored query, read from outside bytes
// (see tests/fuzz/support/VorQueryFuzz.h). Built with -DVOR_BUILD_FUZZ=ON
// and clang; run as ./build-fuzz/tests/fuzz/VorQueryRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorQueryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzQueryRead(data, size);
  return 0;
}
