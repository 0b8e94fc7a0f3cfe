// Stored tree nodes read from damaged, truncated and random bytes: every
// node kind (the typed index nodes of seven types among them) reads its own
// records back, refuses entry counts outside its
// capacity with the fatal error, and never crashes or overruns (the body of
// the VorNodeRead fuzz target, run on seeded inputs).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/support/VorNodeFuzz.h"

namespace {

// Where the 16-bit entry count lies in a record after the kind byte: the
// flags word, then the version when the format keeps versions.
size_t CountOffset(uint8_t kindByte) { return 1 + 2 + ((kindByte & 0x10) != 0 ? 4 : 0); }

// Every kind in both mark widths, with and without versions: the ID and
// inner nodes (bits 0-2), then the seven typed nodes (bits 5-7).
std::vector<uint8_t> KindBytes() {
  std::vector<uint8_t> bytes;
  for (int byte = 0; byte < 32; ++byte) bytes.push_back(uint8_t(byte));
  for (int typed = 1; typed < 8; ++typed)
    for (int format : {0x00, 0x08, 0x10, 0x18}) bytes.push_back(uint8_t(typed << 5 | format));
  return bytes;
}

TEST(VorNodeRecords, EveryKindReadsItsOwnRecordsBack) {
  for (uint8_t byte : KindBytes()) {
    for (int count : {0, 1, 5, 31, 32}) {
      std::vector<uint8_t> record = VorFuzzNodeRecord(byte, count);
      EXPECT_EQ(VorFuzzNodeRead(record.data(), record.size()), 1) << int(byte) << " " << count;
    }
  }
}

TEST(VorNodeRecords, CountsOutsideTheCapacityAreRefused) {
  for (uint8_t byte : KindBytes()) {
    std::vector<uint8_t> record = VorFuzzNodeRecord(byte, 3);
    const size_t at = CountOffset(byte);
    for (int count : {33, -1, 0x7FFF, -32768}) {
      std::vector<uint8_t> damaged = record;
      damaged[at] = uint8_t(count & 0xFF);
      damaged[at + 1] = uint8_t((count >> 8) & 0xFF);
      EXPECT_EQ(VorFuzzNodeRead(damaged.data(), damaged.size()), 0) << int(byte) << " " << count;
    }
  }
}

TEST(VorNodeRecords, TruncatedAndRandomRecordsFailOnlyClearly) {
  std::mt19937 random(77);
  for (uint8_t byte : KindBytes()) {
    std::vector<uint8_t> record = VorFuzzNodeRecord(byte, 4);
    // A record cut short reads nothing past the file (the missing bytes
    // read as zeros) or fails through the fatal error.
    for (size_t length = 1; length < record.size(); length += 3) VorFuzzNodeRead(record.data(), length);
  }
  for (int run = 0; run < 400; ++run) {
    std::vector<uint8_t> bytes(1 + random() % 300);
    for (uint8_t& b : bytes) b = uint8_t(random());
    VorFuzzNodeRead(bytes.data(), bytes.size());
  }
}

}  // namespace
