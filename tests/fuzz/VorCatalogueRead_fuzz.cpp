// libFuzzer target: a stored catalogue or subclass-list node read from
// outside bytes (see tests/fuzz/support/VorCatalogueFuzz.h). Built with
// -DVOR_BUILD_FUZZ=ON and clang; run as
// ./build-fuzz/tests/fuzz/VorCatalogueRead_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorCatalogueFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzCatalogueRead(data, size);
  return 0;
}
