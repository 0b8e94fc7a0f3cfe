// Stored catalogue and subclass-list nodes read from damaged, truncated and
// random bytes in every file version: each reads its own records back,
// refuses entry counts outside its capacity with the fatal error, and never
// crashes or overruns (the body of the VorCatalogueRead fuzz target, run on
// seeded inputs).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/support/VorCatalogueFuzz.h"

namespace {

TEST(VorCatalogueRecords, EveryKindAndVersionReadsItsOwnRecordsBack) {
  for (int byte = 0; byte < 64; ++byte) {
    for (int count : {0, 1, 5, 8, 16}) {
      std::vector<uint8_t> record = VorFuzzCatalogueRecord(uint8_t(byte), count);
      EXPECT_EQ(VorFuzzCatalogueRead(record.data(), record.size()), 1) << byte << " " << count;
    }
  }
}

TEST(VorCatalogueRecords, CountsOutsideTheCapacityAreRefused) {
  for (int byte = 0; byte < 64; ++byte) {
    const bool subclassList = (byte & 1) != 0;
    std::vector<uint8_t> record = VorFuzzCatalogueRecord(uint8_t(byte), 3);
    // Room enough behind the count for the entries it claims.
    record.resize(record.size() + 40 * 325, 0);
    const size_t at = VorFuzzCatalogueCountOffset(uint8_t(byte));
    ASSERT_EQ(record[at], 3) << byte;
    for (int count : {subclassList ? 9 : 17, 32, -1, 0x7FFF}) {
      std::vector<uint8_t> damaged = record;
      damaged[at] = uint8_t(count & 0xFF);
      damaged[at + 1] = uint8_t((count >> 8) & 0xFF);
      EXPECT_EQ(VorFuzzCatalogueRead(damaged.data(), damaged.size()), 0) << byte << " " << count;
    }
  }
}

TEST(VorCatalogueRecords, TruncatedAndRandomRecordsFailOnlyClearly) {
  std::mt19937 random(18);
  for (int byte = 0; byte < 64; ++byte) {
    std::vector<uint8_t> record = VorFuzzCatalogueRecord(uint8_t(byte), 4);
    for (size_t length = 1; length < record.size() && length < 400; length += 3)
      VorFuzzCatalogueRead(record.data(), length);
  }
  for (int run = 0; run < 600; ++run) {
    std::vector<uint8_t> bytes(1 + random() % 400);
    for (uint8_t& b : bytes) b = uint8_t(random());
    VorFuzzCatalogueRead(bytes.data(), bytes.size());
  }
}

}  // namespace
