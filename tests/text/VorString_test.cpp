/*
 * Exercises CVorString's concatenation, comparison and construction. The concatenation cases pass
 * a raw buffer, the length already in it, a source and its stated length, then check both the
 * answered total and the bytes left behind. They share one rule: a text holds at most 254
 * characters, with its NUL no later than index 254. The last case runs the same static call on an
 * object instead of a raw buffer.
 */
#include "text/VorString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A 256-byte destination pre-filled with a marker so that bytes written
// past the NUL are visible.
struct Buffer {
  char text[CVorString::kSize];
  Buffer() { std::memset(text, '#', sizeof text); }
};

TEST(VorStringConcat, AppendsAndAnswersTotal) {
  Buffer b;
  std::strcpy(b.text, "abc");
  EXPECT_EQ(5, CVorString::ConcatStrings(b.text, 3, "de", 2));
  EXPECT_STREQ("abcde", b.text);
}

TEST(VorStringConcat, LengthZeroReplaces) {
  Buffer b;
  std::strcpy(b.text, "old text");
  EXPECT_EQ(3, CVorString::ConcatStrings(b.text, 0, "new", 3));
  EXPECT_STREQ("new", b.text);
}

TEST(VorStringConcat, CutsTotalAt254) {
  Buffer b;
  std::memset(b.text, 'x', 250);
  b.text[250] = 0;
  // Only 254 - 250 = 4 of the ten digits fit, so "0123" is kept and the NUL lands at index 254.
  EXPECT_EQ(254, CVorString::ConcatStrings(b.text, 250, "0123456789", 10));
  EXPECT_EQ(std::string(250, 'x') + "0123", std::string(b.text));
  EXPECT_EQ('#', b.text[255]);  // nothing beyond the NUL at 254

  std::string longText(300, 'y');
  Buffer c;
  EXPECT_EQ(254, CVorString::ConcatStrings(c.text, 0, longText.c_str(), 255));
  EXPECT_EQ(254u, std::strlen(c.text));
}

TEST(VorStringConcat, ExistingLengthAbove254CopiesNothing) {
  Buffer b;
  std::memset(b.text, 'x', sizeof b.text);
  // The room left is 254 - 255 = -1, which has to count as none. The text is still terminated at
  // 254, so the answer is smaller than the length passed in.
  EXPECT_EQ(254, CVorString::ConcatStrings(b.text, 255, "abc", 3));
  EXPECT_EQ(0, b.text[254]);
  EXPECT_EQ('x', b.text[253]);
  EXPECT_EQ('x', b.text[255]);  // not overwritten by a wrapped count
}

TEST(VorStringConcat, SourceShorterThanStatedLengthStopsAtItsNul) {
  Buffer b;
  std::strcpy(b.text, "ab");
  char source[8] = {'c', 'd', 0, '!', '!', '!', '!', '!'};
  // The NUL at source[2] ends the copy despite the stated 8: 2 + 2 = 4, with the new NUL at index
  // 4.
  EXPECT_EQ(4, CVorString::ConcatStrings(b.text, 2, source, 8));
  EXPECT_STREQ("abcd", b.text);
  EXPECT_EQ('#', b.text[5]);
}

TEST(VorStringConcat, OverlappingSelfCopy) {
  Buffer b;
  std::strcpy(b.text, "abc");
  // The first appended character overwrites the NUL that ends the source, so the stated length 3
  // has to stop the copy.
  EXPECT_EQ(6, CVorString::ConcatStrings(b.text, 3, b.text, 3));
  EXPECT_STREQ("abcabc", b.text);
}

TEST(VorStringCompare, EmptyRulesThenStrcmp) {
  struct Case {
    const char* a;
    uint8_t aLength;
    const char* b;
    uint8_t bLength;
    int sign;
  } cases[] = {
      {"", 0, "", 0, 0},     {"", 0, "abc", 3, -1},  {"abc", 3, "", 0, 1},
      {"abc", 3, "abd", 3, -1}, {"abd", 3, "abc", 3, 1}, {"abc", 3, "abc", 3, 0},
      // The lengths only say whether a text is empty; the texts decide.
      {"abc", 1, "abd", 1, -1}, {"zz", 0, "aa", 0, 0},
  };
  for (const Case& c : cases) {
    int r = CVorString::CompareStrings(c.a, c.aLength, c.b, c.bLength);
    // Reduced to -1, 0 or 1, because strcmp promises only the sign of its result.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " / " << c.b;
  }
  // The empty rules answer exactly -1 and 1.
  EXPECT_EQ(-1, CVorString::CompareStrings("", 0, "abc", 3));
  EXPECT_EQ(1, CVorString::CompareStrings("abc", 3, "", 0));
}

TEST(VorStringObject, ConstructsCutAndConverts) {
  CVorString empty;
  EXPECT_EQ(0, empty.length());
  EXPECT_STREQ("", static_cast<const char*>(empty));

  CVorString nullText(nullptr);
  EXPECT_EQ(0, nullText.length());

  std::string longText(400, 'q');
  CVorString cut(longText.c_str());
  // The constructor cuts at the limit; it does not wrap, which would give 400 % 256 = 144.
  EXPECT_EQ(254, cut.length());

  CVorString name("VorApp");
  EXPECT_STREQ("VorApp", static_cast<const char*>(name));
  CVorString::ConcatStrings(name, name.length(), "!", 1);
  EXPECT_STREQ("VorApp!", static_cast<const char*>(name));
}

}  // namespace
