// Robustness of reading blob records and blob bytes against outside input:
// random files, valid files with bytes changed, and valid files cut short,
// with narrow and wide marks. Reading may fail, but only through VorFail
// (-3); the body (tests/fuzz/support/VorBlobFuzz.h, also the libFuzzer
// target's) aborts on a broken invariant, and the sanitizer run catches any
// overrun.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/VorRecyclable.h"
#include "tests/fuzz/support/VorBlobFuzz.h"
#include "tests/support/VorFailure.h"

namespace {

bool Reads(const std::vector<uint8_t>& bytes) {
  int read = 0;
  VorFailureMessage([&] { read = VorFuzzBlobRead(bytes.data(), bytes.size()); });
  return read == 1;
}

TEST(VorBlobRobustness, ValidFilesAreRead) {
  for (uint8_t format : {0, 1}) {
    SCOPED_TRACE(int(format));
    EXPECT_TRUE(Reads(VorFuzzBlobFile(format)));
  }
}

TEST(VorBlobRobustness, RandomAndDamagedFilesNeverCrashTheReader) {
  std::mt19937 random(20240611);
  const std::vector<uint8_t> seeds[] = {VorFuzzBlobFile(0), VorFuzzBlobFile(1)};
  int read = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes;
    if (i % 3 == 0) {
      bytes.resize(random() % 300);
      for (uint8_t& b : bytes) b = uint8_t(random());
    } else {
      bytes = seeds[random() % 2];
      for (int changes = 1 + int(random() % 4); changes > 0; --changes)
        bytes[random() % bytes.size()] = uint8_t(random());
    }
    if (Reads(bytes)) ++read;
  }
  EXPECT_GT(read, 100);
}

TEST(VorBlobRobustness, FilesCutShortAtEveryLength) {
  VorLong used = CVorRecyclable::FCacheUsed;
  for (uint8_t format : {0, 1}) {
    SCOPED_TRACE(int(format));
    std::vector<uint8_t> file = VorFuzzBlobFile(format);
    for (size_t length = 0; length <= file.size(); ++length) {
      bool read = Reads(std::vector<uint8_t>(file.begin(), file.begin() + long(length)));
      if (length == file.size()) {
        EXPECT_TRUE(read);
      }
    }
  }
  // No cut leaves loaded bytes charged to the budget.
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
}

}  // namespace
