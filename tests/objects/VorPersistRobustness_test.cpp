// Robustness of reading stored objects against outside input: records of
// random bytes, valid records with bytes changed, and valid records cut
// short, in every format. Reading may fail, but only through VorFail (-3);
// the body (tests/fuzz/support/VorObjectFuzz.h, also the libFuzzer
// target's) aborts on a broken invariant, and the sanitizer run catches any
// overrun.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/VorRecyclable.h"
#include "tests/fuzz/support/VorObjectFuzz.h"
#include "tests/support/VorFailure.h"

namespace {

// Runs the body with its failure messages kept off the test's output;
// answers whether the record was read.
bool Reads(const std::vector<uint8_t>& bytes) {
  int read = 0;
  VorFailureMessage([&] { read = VorFuzzObjectRead(bytes.data(), bytes.size()); });
  return read == 1;
}

TEST(VorPersistRobustness, ValidRecordsOfEveryOptionAreRead) {
  for (int format = 3; format < 32; format += 4) {
    SCOPED_TRACE(format);
    std::vector<uint8_t> record = VorFuzzObjectRecord(uint8_t(format));
    // The format byte, then at least the flags, the count and 32 entries of
    // 12 bytes: a record that lost its body would read as well.
    EXPECT_GT(record.size(), 1u + 2 + 2 + 32 * 12);
    EXPECT_TRUE(Reads(record));
  }
}

TEST(VorPersistRobustness, RandomAndDamagedRecordsNeverCrashTheReader) {
  VorLong used = CVorRecyclable::FCacheUsed;
  std::mt19937 random(20240610);
  int read = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes;
    if (i % 2 == 0) {
      bytes.resize(random() % 400);
      for (uint8_t& b : bytes) b = uint8_t(random());
    } else {
      bytes = VorFuzzObjectRecord(uint8_t(random() % 32));
      for (int changes = 1 + int(random() % 4); changes > 0; --changes)
        bytes[random() % bytes.size()] = uint8_t(random());
    }
    if (Reads(bytes)) ++read;
  }
  EXPECT_GT(read, 0);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
}

TEST(VorPersistRobustness, RecordsCutShortAtEveryLength) {
  VorLong used = CVorRecyclable::FCacheUsed;
  for (int format : {0, 3, 7, 14, 15, 31}) {
    SCOPED_TRACE(format);
    std::vector<uint8_t> record = VorFuzzObjectRecord(uint8_t(format));
    for (size_t length = 0; length <= record.size(); ++length) {
      bool read = Reads(std::vector<uint8_t>(record.begin(), record.begin() + long(length)));
      // Whole records of the current version (format & 3 == 3) are valid.
      if (length == record.size() && (format & 3) == 3) {
        EXPECT_TRUE(read);
      }
    }
  }
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
}

}  // namespace
