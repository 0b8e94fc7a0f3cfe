// VorFreeListRead_fuzz.cpp: free-space leaves read from random bytes and
// used as a database's free list (support/VorFreeListFuzz.h).
//
// Built with VOR_BUILD_FUZZ (clang, libFuzzer); the test builds replay the
// kept inputs of corpus/VorFreeListRead and regressions/VorFreeListRead.
#include "tests/fuzz/support/VorFreeListFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorFuzzFreeListRead(data, size);
  return 0;
}
