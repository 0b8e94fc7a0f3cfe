// VorLongRun.h: the length of the randomized model tests.
//
// In CI each model test runs a count of operations short enough for both
// test builds, over one fixed seed. With VOR_LONG=1 in the environment
// (the README's long run, not CI) each runs 10^6 operations for each of
// several seeds.
#ifndef VOR_TESTS_SUPPORT_VORLONGRUN_H
#define VOR_TESTS_SUPPORT_VORLONGRUN_H

#include <cstdint>
#include <cstdlib>
#include <vector>

inline bool VorLongRun() {
  const char* text = std::getenv("VOR_LONG");
  return text != nullptr && *text != '\0' && *text != '0';
}

// The operations of one seed's run: `ci` in CI, 10^6 in a long run.
inline long VorModelOperations(long ci) { return VorLongRun() ? 1000000 : ci; }

// The seeds: `ci` alone in CI, it and three more in a long run.
inline std::vector<uint32_t> VorModelSeeds(uint32_t ci) {
  if (!VorLongRun()) return {ci};
  return {ci, ci + 1, ci + 2, ci + 3};
}

#endif  // VOR_TESTS_SUPPORT_VORLONGRUN_H
