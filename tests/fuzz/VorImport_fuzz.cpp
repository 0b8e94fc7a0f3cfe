// libFuzzer target: objects imported into a database from outside bytes
// (see tests/fuzz/support/VorImportFuzz.h). Built with -DVOR_BUILD_FUZZ=ON
// and clang; run as ./build-fuzz/tests/fuzz/VorImport_fuzz.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/support/VorImportFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzImport(data, size);
  return 0;
}
