/*
 * Checks how CVorUnicode compares 16-bit texts and converts from and to 8-bit text. The conversion
 * cases build an object from bytes or a CVorString, look at its units through text(), and narrow
 * it again through the conversion to const char*.
 */
#include "text/VorUnicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(VorUnicodeCompare, EmptyRulesThenFirstDifference) {
  const char16_t ab[] = u"ab";
  const char16_t abc[] = u"abc";
  // The first difference is the NUL of "ab" against 'c' (0x63), so the answer is the difference of
  // the units, not just a sign.
  EXPECT_EQ(0 - 0x63, CVorUnicode::CompareStrings(ab, 2, abc, 3));
  EXPECT_EQ(0x63, CVorUnicode::CompareStrings(abc, 3, ab, 2));
  EXPECT_EQ(0, CVorUnicode::CompareStrings(abc, 3, abc, 3));
  EXPECT_EQ(0, CVorUnicode::CompareStrings(u"", 0, u"", 0));
  EXPECT_EQ(-1, CVorUnicode::CompareStrings(u"", 0, abc, 3));
  EXPECT_EQ(1, CVorUnicode::CompareStrings(abc, 3, u"", 0));
}

TEST(VorUnicodeCompare, UnitsAreUnsigned) {
  const char16_t high[] = {0xFF00, 0};
  const char16_t low[] = {0x0041, 0};
  // Read as signed 16-bit, 0xFF00 would be -256 and sort below 0x41.
  EXPECT_EQ(0xFF00 - 0x41, CVorUnicode::CompareStrings(high, 1, low, 1));
  EXPECT_LT(CVorUnicode::CompareStrings(low, 1, high, 1), 0);
}

TEST(VorUnicodeWiden, Latin1RoundTrip) {
  // 0xFC is negative where char is signed; it must widen to 0x00FC, not 0xFFFC.
  const char bytes[] = {'\x5A', '\xFC', '\x72', '\x69', '\x63', '\x68', 0};
  CVorUnicode u(bytes);
  const char16_t expected[] = {0x005A, 0x00FC, 0x0072, 0x0069, 0x0063, 0x0068, 0};
  EXPECT_EQ(6, u.length());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], u.text()[i]) << i;
  const char* back = u;
  EXPECT_EQ(6u, std::strlen(back));
  EXPECT_EQ(0, std::memcmp(bytes, back, 7));
}

TEST(VorUnicodeWiden, FromShortStringAndNull) {
  CVorString s("path/name");
  CVorUnicode u(s);
  EXPECT_EQ(9, u.length());
  EXPECT_EQ(u'/', u.text()[4]);

  CVorUnicode none(static_cast<const char*>(nullptr));
  EXPECT_EQ(0, none.length());
  EXPECT_STREQ("", static_cast<const char*>(none));
}

TEST(VorUnicodeWiden, LengthTakenModulo256) {
  // The stored rule keeps length % 256 units: 300 characters keep 44.
  std::string text(300, 'a');
  // Marks the last unit kept: 300 - 256 = 44 units, indexes 0 to 43.
  text[43] = 'z';
  CVorUnicode u(text.c_str());
  EXPECT_EQ(44, u.length());
  EXPECT_EQ(u'z', u.text()[43]);
  EXPECT_EQ(0, u.text()[44]);

  std::string full(255, 'b');
  EXPECT_EQ(255, CVorUnicode(full.c_str()).length());
  std::string exact(256, 'c');
  EXPECT_EQ(0, CVorUnicode(exact.c_str()).length());
}

TEST(VorUnicodeNarrow, KeepsLowByteAndFollowsChanges) {
  CVorUnicode u("ab");
  // Written through text() before narrowing, so the conversion has to read the current units:
  // 0x0163 gives 0x63.
  u.text()[1] = 0x0163;  // high byte is dropped
  const char* narrow = u;
  EXPECT_EQ('a', narrow[0]);
  EXPECT_EQ('\x63', narrow[1]);
  EXPECT_EQ(0, narrow[2]);
}

}  // namespace
