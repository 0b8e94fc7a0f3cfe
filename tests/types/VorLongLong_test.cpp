/*
 * Checks a 64-bit integer kept as two words whose value is high * 2^31 + low, with high taken as
 * unsigned. Text() and FromText() wrap get and set, so the text tests can compare digits with
 * words in both directions. The arithmetic tests cover the carry between the words, and the order
 * tests cover the comparison. The stream tests show two forms: separate low and high words on an
 * ordinary stream, where the short argument decides whether high is stored, and one whole item on
 * a filter stream.
 */
#include "types/VorLongLong.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/types/support/VorValueTestStream.h"

namespace {

// The extra element holds the terminating zero, which get must write because the buffer starts
// uninitialized and is returned as a C string.
std::string Text(const EVorLongLong& v) {
  char buffer[EVorLongLong::kMaxDigits + 1];
  v.get(buffer);
  return buffer;
}

EVorLongLong FromText(const char* text) {
  // Both words start at 77, so a set that leaves either one unwritten cannot pass for a result of
  // zero.
  EVorLongLong v(77, 77);
  v.set(text);
  return v;
}

TEST(VorLongLongText, GetDigits) {
  struct Case {
    VorLong high;
    VorULong low;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {1, 0, "2147483648"},
      {0, 2147483647u, "2147483647"},
      {-1, 2147483643u, "9223372036854775803"},  // -5, high taken unsigned
      {5, 1608260661u, "12345678901"},
      {-1, 2147483647u, "9223372036854775807"},  // the largest: 19 digits
      {0, 7, "7"},
      // A low word out of range (as a damaged file may hold) still gives
      // at most 19 digits.
      {-1, 0xFFFFFFFFu, "9223372039002259455"},
  };
  // For {5, 1608260661} the sum is 5 * 2147483648 + 1608260661 = 12345678901.
  for (const Case& c : cases) EXPECT_EQ(c.text, Text(EVorLongLong(c.high, c.low)));
}

TEST(VorLongLongText, SetDigitsCarriesIntoHigh) {
  EVorLongLong v = FromText("12345678901");
  EXPECT_EQ(5, v.high);
  EXPECT_EQ(1608260661u, v.low);
  EXPECT_EQ("12345678901", Text(v));

  v = FromText("2147483648");
  EXPECT_EQ(1, v.high);
  EXPECT_EQ(0u, v.low);

  v = FromText("2147483647");
  EXPECT_EQ(0, v.high);
  EXPECT_EQ(2147483647u, v.low);

  v = FromText("0");
  EXPECT_EQ(0, v.high);
  EXPECT_EQ(0u, v.low);

  // 4294967296 is 2 * 2^31, so it must become high 2 and low 0 and still print the same digits.
  for (const char* text : {"9223372036854775807", "4294967296", "1000000000000"})
    EXPECT_EQ(text, Text(FromText(text)));
}

// Parsing stops at the first character that is not a digit and keeps what came before, so "12a3"
// gives 12 and not 123. A sign is no digit either, so "-5" and "+7" give 0.
TEST(VorLongLongText, NullAndNonDigits) {
  struct Case {
    const char* text;
    VorLong high;
    VorULong low;
  } cases[] = {
      {nullptr, 0, 0}, {"", 0, 0},         {"-5", 0, 0},
      {"12a3", 0, 12}, {"42 ", 0, 42},     {"+7", 0, 0},
      {"3000000000x9", 1, 852516352u},  // 3000000000 = 2^31 + 852516352
  };
  for (const Case& c : cases) {
    EVorLongLong v = FromText(c.text);
    EXPECT_EQ(c.high, v.high) << (c.text ? c.text : "(null)");
    EXPECT_EQ(c.low, v.low) << (c.text ? c.text : "(null)");
  }
}

TEST(VorLongLongArithmetic, DivideAndMultiplyByTen) {
  EVorLongLong v(1, 0);  // 2^31 = 2147483648
  EXPECT_EQ(8u, v.divideByTen());
  EXPECT_EQ(0, v.high);
  EXPECT_EQ(214748364u, v.low);

  EVorLongLong big(-1, 2147483647u);  // high taken as unsigned
  // The remainder of high moves down into low: 4294967295 / 10 is 429496729 with 5 left over, then
  // (5 * 2^31 + 2147483647) / 10 is 1288490188 with 7 left over. Signed division of -1 would give
  // a high word of 0.
  EXPECT_EQ(7u, big.divideByTen());
  EXPECT_EQ(429496729, big.high);
  EXPECT_LT(big.low, EVorLongLong::kLowLimit);

  EVorLongLong m(0, 1000000000u);
  m.multiplyByTen();  // 10^10 = 4 * 2^31 + 1410065408
  EXPECT_EQ(4, m.high);
  EXPECT_EQ(1410065408u, m.low);

  EVorLongLong wrap(0x40000000, 0);
  // 0x40000000 * 10 is 0x280000000, of which the lower 32 bits, 0x80000000, remain.
  wrap.multiplyByTen();  // high wraps at 32 bits
  EXPECT_EQ(VorLong(0x80000000u), wrap.high);
  EXPECT_EQ(0u, wrap.low);
}

TEST(VorLongLongOrder, UnsignedPatternOfTheWords) {
  EVorLongLong zero;
  EVorLongLong maxLow(0, 2147483647u);
  EVorLongLong twoTo31(1, 0);
  EVorLongLong minusFive(-1, 2147483643u);
  EVorLongLong highBit(VorLong(0x80000000u), 0);

  EXPECT_EQ(0, EVorLongLong::Compare(twoTo31, EVorLongLong(1, 0)));
  EXPECT_TRUE(zero < maxLow);
  EXPECT_TRUE(maxLow < twoTo31);
  // A signed comparison of the high words would put highBit below zero and fail here.
  EXPECT_TRUE(twoTo31 < highBit);
  EXPECT_TRUE(highBit < minusFive);  // negative values sort above positives
  EXPECT_EQ(1, EVorLongLong::Compare(minusFive, twoTo31));
  EXPECT_EQ(-1, EVorLongLong::Compare(twoTo31, minusFive));
  EXPECT_TRUE(EVorLongLong(2, 5) != EVorLongLong(2, 6));
  EXPECT_TRUE(EVorLongLong(3, 0) > EVorLongLong(2, 2147483647u));
}

TEST(VorLongLongStream, ContainerFormWritesLowThenHighByVersion) {
  EVorLongLong v(5, 1608260661u);
  VorValueTestStream four;
  v.writeObject(&four, 4, 0x5EC00001);
  ASSERT_EQ(1u, four.chunks.size());
  // With 4 only the low word goes out, under its own tag "low " and not under the tag passed in.
  EXPECT_EQ(4u, four.bytes.size());
  EXPECT_EQ(VorFourCC('l', 'o', 'w', ' '), four.chunks[0].tag);

  VorValueTestStream five;
  v.writeObject(&five, 5, 0x5EC00001);
  ASSERT_EQ(2u, five.chunks.size());
  EXPECT_EQ(0x6C6F7720u, five.chunks[0].tag);  // "low "
  EXPECT_EQ(0x68696768u, five.chunks[1].tag);  // "high"
  VorULong low = 0, high = 0;
  std::memcpy(&low, five.chunks[0].bytes.data(), 4);
  std::memcpy(&high, five.chunks[1].bytes.data(), 4);
  EXPECT_EQ(1608260661u, low);
  EXPECT_EQ(5u, high);
  // An ordinary stream gets two word writes and no call to writeLongLong, which is kept for the
  // filter form.
  EXPECT_TRUE(five.longLongsWritten.empty());

  // The 99s show which words a read replaces: both with 5, only low with 4.
  EVorLongLong back(99, 99);
  back.readObject(&five, 5, 0x5EC00001);
  EXPECT_EQ(v, back);

  EVorLongLong old(99, 99);
  old.readObject(&four, 4, 0x5EC00001);
  EXPECT_EQ(99, old.high);  // left as it was
  EXPECT_EQ(1608260661u, old.low);
}

// The file bytes: low word first, each little-endian; the high word only
// when the short argument is above 4.
TEST(VorLongLongStream, ContainerStreamBytes) {
  CVorScopedBlockQueue queue(4);
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(4096, 0xEE));
  EVorLongLong v(0x01020304, 0x05060708);
  {
    // The first write adds 4 bytes (16 to 20) and the second adds 8 (20 to 28), which makes the
    // twelve bytes compared below.
    CVorIOFocus focus(&stream, 16, kVorIOWrite);
    v.writeObject(&stream, 4, 0x5EC00001);
    EXPECT_EQ(20u, stream.getMark());
    v.writeObject(&stream, 5, 0x5EC00001);
    EXPECT_EQ(28u, stream.getMark());
  }
  stream.flush(false);
  EXPECT_EQ((std::vector<uint8_t>{0x08, 0x07, 0x06, 0x05, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                  0x02, 0x01}),
            VorFileBytes(stream, 16, 12));

  // Nothing in the bytes tells the two forms apart. The reads must therefore use 4 and then 5, in
  // the order of the writes, or the second would start at the wrong mark.
  CVorIOFocus focus(&stream, 16, kVorIORead);
  EVorLongLong old(99, 99);
  old.readObject(&stream, 4, 0x5EC00001);
  EXPECT_EQ(EVorLongLong(99, 0x05060708), old);
  EVorLongLong back;
  back.readObject(&stream, 5, 0x5EC00001);
  EXPECT_EQ(v, back);
}

TEST(VorLongLongStream, FilterFormIsOneLongLong) {
  EVorLongLong v(-1, 2147483643u);
  // The short argument is 4 here too, yet the high word must survive: a filter stream takes both
  // words whatever that argument is.
  VorValueTestStream filter(true);
  v.writeObject(&filter, 4, 0x5EC00007);
  ASSERT_EQ(1u, filter.longLongsWritten.size());
  EXPECT_EQ(v, filter.longLongsWritten[0].first);
  EXPECT_EQ(0x5EC00007u, filter.longLongsWritten[0].second);

  EVorLongLong back;
  back.readObject(&filter, 4, 0x5EC00007);
  EXPECT_EQ(v, back);
  // One read under the caller's tag brings back both words.
  ASSERT_EQ(1u, filter.readTags.size());
  EXPECT_EQ(0x5EC00007u, filter.readTags[0]);
}

}  // namespace
