// libFuzzer target: key members and stored selections read from outside
// bytes (see tests/fuzz/support/VorSelectFuzz.h). Built with
// -DVOR_BUILD_FUZZ=ON and clang; run as
// ./build-fuzz/tests/fuzz/VorSelectRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorSelectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzStoredSelections(data, size);
  return 0;
}
