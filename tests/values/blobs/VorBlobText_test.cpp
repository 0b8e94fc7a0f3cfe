// Text in blob bytes: the compare functions and the concatenations, on
// well-formed and on damaged bytes (no terminator, no bytes at all).
#include "values/blobs/VorBlobText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/VorFailure.h"

namespace {

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Exactly `text.size()` bytes on the heap, so that a read past them is an
// error under the sanitizer.
struct Exact {
  explicit Exact(const std::string& text) : bytes(new char[text.size() ? text.size() : 1]) {
    std::memcpy(bytes.get(), text.data(), text.size());
  }
  std::unique_ptr<char[]> bytes;
};

TEST(VorBlobText, EightBitTextsCompareLikeStrcmpWithinTheirLengths) {
  struct Case {
    std::string a;
    VorLong aLength;
    std::string b;
    VorLong bLength;
    int sign;
  };
  const Case kCases[] = {
      {std::string("abc", 4), 4, std::string("abc", 4), 4, 0},
      {std::string("abc", 4), 4, std::string("abd", 4), 4, -1},
      {std::string("abc", 4), 4, std::string("ab", 3), 3, 1},
      {"", 0, std::string("", 1), 1, -1},  // empty before a lone terminator
      {"", 0, "", -5, 0},
      {"x", 1, "", 0, 1},
      {std::string("\xE9", 2), 2, std::string("e", 2), 2, 1},  // unsigned bytes
      {"abcd", 4, std::string("abcd", 5), 5, 0},  // no terminator: ends at the length
      {"abcd", 2, "abzz", 2, 0},                  // only the first two count
      {std::string("ab\0x", 4), 4, std::string("ab\0y", 4), 4, 0},  // ends at the first NUL
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    Exact a(c.a), b(c.b);
    EXPECT_EQ(Sign(VorBlobStringCompare(a.bytes.get(), c.aLength, b.bytes.get(), c.bLength)), c.sign);
    EXPECT_EQ(Sign(VorBlobStringCompare(b.bytes.get(), c.bLength, a.bytes.get(), c.aLength)), -c.sign);
  }
  // No bytes with a length: the empty text.
  EXPECT_EQ(VorBlobStringCompare(nullptr, 4, "", 1), 0);
  EXPECT_LT(VorBlobStringCompare(nullptr, 4, "a", 2), 0);
}

TEST(VorBlobText, SixteenBitTextsCompareUnitsAsUnsigned) {
  const char16_t abc[] = u"abc";
  const char16_t abd[] = u"abd";
  const char16_t high[] = {0xFFFF, 0};
  EXPECT_EQ(VorBlobUnicodeCompare(abc, 8, abc, 8), 0);
  EXPECT_LT(VorBlobUnicodeCompare(abc, 8, abd, 8), 0);
  EXPECT_GT(VorBlobUnicodeCompare(abc, 8, abc, 4), 0);  // "abc" after "ab"
  EXPECT_EQ(VorBlobUnicodeCompare(abc, 8, abc, 6), 0);  // no terminator: ends at the length
  EXPECT_GT(VorBlobUnicodeCompare(high, 4, abc, 8), 0);
  EXPECT_LT(VorBlobUnicodeCompare(abc, 0, abc, 2), 0);
  EXPECT_EQ(VorBlobUnicodeCompare(nullptr, 6, u"", 2), 0);
  // A lone odd byte holds no unit.
  EXPECT_EQ(VorBlobUnicodeUnits(abc, 7), 3);
  EXPECT_EQ(VorBlobUnicodeUnits(abc, 1), 0);
}

TEST(VorBlobText, ConcatenationsJoinThePartsWithATerminator) {
  VorLong n = -1;
  EXPECT_EQ(VorConcatStrings("ab", 0, "cd", -2, n), nullptr);
  EXPECT_EQ(n, 0);
  char* joined = VorConcatStrings("xyz", 0, "abc", 3, n);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(joined, 4), std::string("abc", 4));
  std::free(joined);
  joined = VorConcatStrings("ab", 2, "cde", 3, n);
  EXPECT_EQ(std::string(joined, 6), std::string("abcde", 6));
  std::free(joined);
  joined = VorConcatStrings(nullptr, 5, "q", 1, n);  // a part without bytes is empty
  EXPECT_EQ(n, 1);
  std::free(joined);

  char16_t* wide = VorConcatUnicode(u"ab", 4, u"c", 2, n);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"abc", 4));
  std::free(wide);
  // An odd first length: the second part starts on the unit boundary below.
  wide = VorConcatUnicode(u"ab", 3, u"c", 2, n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], u'c');
  EXPECT_EQ(wide[2], 0);
  std::free(wide);
  EXPECT_EQ(VorConcatUnicode(u"", -1, nullptr, 8, n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(VorBlobText, JoinedLengthsThatCannotBeStoredFailCleanly) {
  // The lengths are claims; nothing is read before the sum is checked.
  const VorLong kMax = std::numeric_limits<VorLong>::max();
  VorLong n = 0;
  EXPECT_EQ(VorFailureMessage([&] { VorConcatStrings("a", kMax, "b", kMax, n); }), "Out of memory!");
  EXPECT_EQ(VorFailureMessage([&] { VorConcatUnicode(u"a", kMax - 1, u"b", 2, n); }), "Out of memory!");
}

TEST(VorBlobText, ViewsAreTerminatedWhateverTheBytesHold) {
  std::string scratch;
  Exact unterminated("abcd");
  EXPECT_STREQ(VorBlobTextView(unterminated.bytes.get(), 4, scratch), "abcd");
  const char* terminated = "ab\0cd";
  EXPECT_EQ(VorBlobTextView(terminated, 5, scratch), terminated);  // no copy
  EXPECT_STREQ(VorBlobTextView(nullptr, 5, scratch), "");
  EXPECT_STREQ(VorBlobTextView("abc", 0, scratch), "");

  std::u16string wide;
  Exact units(std::string("a\0b\0", 4));
  EXPECT_EQ(std::u16string(VorBlobUnicodeView(units.bytes.get(), 4, wide)), u"ab");
  EXPECT_EQ(std::u16string(VorBlobUnicodeView(nullptr, 4, wide)), u"");
  // Bytes at an odd address are copied, never read as units in place.
  alignas(2) char odd[8] = {'x', 'a', 0, 'b', 0, 0, 0, 0};
  EXPECT_EQ(std::u16string(VorBlobUnicodeView(odd + 1, 6, wide)), u"ab");
}

}  // namespace
