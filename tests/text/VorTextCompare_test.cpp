// The bounded text compares and the 8-bit character maps: results by case,
// bound and null text, the signed order of the high bytes, and no read past
// the bound of a field without a terminator.
#include "text/VorTextCompare.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int Sign(int r) { return r < 0 ? -1 : r > 0 ? 1 : 0; }

typedef int (*Compare)(const void*, const void*, unsigned int);

struct Case {
  const char* name;
  Compare compare;
  const void* a;
  const void* b;
  unsigned int n;
  int sign;
};

TEST(VorTextCompare, BoundedComparesByCaseBoundAndNull) {
  const unsigned int kAll = 0x7FFFFFFF;
  const Case cases[] = {
      {"nicmp ABC abd 2", &__Vorstrnicmp, "ABC", "abd", 2, 0},
      {"nicmp ABC abd 3", &__Vorstrnicmp, "ABC", "abd", 3, -1},
      {"nicmp ABC abd 0", &__Vorstrnicmp, "ABC", "abd", 0, 0},
      {"nicmp shorter", &__Vorstrnicmp, "AB", "abc", kAll, -1},
      {"nicmp umlauts", &__Vorstrnicmp, "\x80", "\x8A", kAll, 0},
      {"nicmp high bytes below ASCII", &__Vorstrnicmp, "\xE1", "a", kAll, -1},
      {"ncasecmp is nicmp", &__Vorstrncasecmp, "ABC", "abd", 3, -1},
      {"ncmp case", &__Vorstrncmp, "ABC", "abc", kAll, -1},
      {"ncmp high bytes above ASCII", &__Vorstrncmp, "\xE1", "a", kAll, 1},
      {"ncmp bound", &__Vorstrncmp, "abX", "abY", 2, 0},
      {"wcsncmp null first", &__Vorwcsncmp, nullptr, u"x", kAll, -1},
      {"wcsncmp null first n 0", &__Vorwcsncmp, nullptr, u"x", 0, -1},
      {"wcsncmp null second", &__Vorwcsncmp, u"x", nullptr, 3, 1},
      {"wcsncmp both null", &__Vorwcsncmp, nullptr, nullptr, 3, 0},
      {"wcsncmp n 0", &__Vorwcsncmp, u"a", u"b", 0, 0},
      {"wcsncmp bound", &__Vorwcsncmp, u"ab", u"ac", 1, 0},
      {"wcsncmp units unsigned", &__Vorwcsncmp, u"\xFFFF", u"a", kAll, 1},
      {"wcsncmp case", &__Vorwcsncmp, u"A", u"a", kAll, -1},
      {"wcsnicmp case", &__Vorwcsnicmp, u"ABC", u"abc", kAll, 0},
      {"wcsnicmp full folding", &__Vorwcsnicmp, u"STRASSE", u"stra\u00DFe", kAll, 0},
      {"wcsnicmp bound", &__Vorwcsnicmp, u"abX", u"ABY", 2, 0},
      {"wcsnicmp null", &__Vorwcsnicmp, nullptr, u"", kAll, -1},
      {"wcsnicmp order", &__Vorwcsnicmp, u"b", u"A", kAll, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Sign(c.compare(c.a, c.b, c.n)), c.sign) << c.name;
  // The 16-bit case-sensitive compare answers the difference of the units.
  EXPECT_EQ(__Vorwcsncmp(u"ab", u"ad", kAll), 'b' - 'd');
}

TEST(VorTextCompare, CaseDifferencesFollowTheSignedMap) {
  EXPECT_EQ(VorStrCaseCmp("a", "a\xE1"), 1);  // 0xE1 maps below the NUL
  EXPECT_EQ(VorStrCaseDiff("a", "a\xE1"), 0x00 - int8_t(0xE1));
  EXPECT_EQ(VorStrCaseDiff("A", "c"), 'a' - 'c');
  EXPECT_EQ(VorStrCaseDiff("Hello", "hELLO"), 0);
  EXPECT_EQ(VorStrnCaseDiff("abX", "ABY", 2), 0);
  EXPECT_EQ(VorStrnCaseDiff("x", "y", 0), 0);
  EXPECT_EQ(VorStrnCaseCmp("abX", "ABY", 3), -1);
  EXPECT_EQ(VorWcsicmp(u"\u00C4", u"\u00E4"), 0);
  EXPECT_EQ(VorWcsnicmp(u"abc", nullptr, 5), 1);  // a null text counts as empty
}

TEST(VorTextCompare, TheCharacterMaps) {
  struct Row {
    int byte;
    int insensitive;
    int sensitive;
  };
  const Row rows[] = {{0x00, 0x00, 0x00}, {0x41, 0x61, 0x41}, {0x5A, 0x7A, 0x5A}, {0x61, 0x61, 0x61},
                      {0x80, 0x8A, 0x80}, {0x85, 0x9A, 0x85}, {0x86, 0x9F, 0x86}, {0x87, 0x87, 0x87},
                      {0xC0, 0xC0, 0xC0}, {0xC1, 0xE1, 0xE1}, {0xDA, 0xFA, 0xFA}, {0xDB, 0xDB, 0xDB},
                      {0xFF, 0xFF, 0xFF}};
  for (const Row& r : rows) {
    EXPECT_EQ(charMapCaseInsensitive[r.byte], int8_t(r.insensitive)) << r.byte;
    EXPECT_EQ(charMapCaseSensitive[r.byte], int8_t(r.sensitive)) << r.byte;
  }
  EXPECT_LT(charMapCaseInsensitive[0xE1], 0);  // read signed
}

TEST(VorTextCompare, AFullFieldIsReadNoFurtherThanTheBound) {
  // 32 units on the heap with no terminator: a read past them is caught by
  // the sanitizer build.
  std::vector<char> narrow(32, 'a');
  std::vector<char16_t> wide(32, u'a');
  std::vector<char> narrowKey(33, 'a');
  narrowKey[32] = 0;
  std::vector<char16_t> wideKey(33, u'a');
  wideKey[32] = 0;
  EXPECT_EQ(__Vorstrncmp(narrow.data(), narrowKey.data(), 32), 0);
  EXPECT_EQ(__Vorstrnicmp(narrow.data(), narrowKey.data(), 32), 0);
  EXPECT_EQ(__Vorwcsncmp(wide.data(), wideKey.data(), 32), 0);
  EXPECT_EQ(__Vorwcsnicmp(wide.data(), wideKey.data(), 32), 0);
}

TEST(VorTextCompare, WildcardPatternsAgainstTexts) {
  const unsigned int kAll = 0x7FFFFFFF;
  const Case cases[] = {
      {"a?c matches abc, n 3", &__Vorstrnwildcmp, "abc", "a?c", 3, 0},
      {"a?c matches abc, n 7", &__Vorstrnwildcmp, "abc", "a?c", 7, 0},
      {"a?c matches abc, unbounded", &__Vorstrnwildcmp, "abc", "a?c", kAll, 0},
      {"a?c matches axc", &__Vorstrnwildcmp, "axc", "a?c", kAll, 0},
      {"a?c against abd", &__Vorstrnwildcmp, "abd", "a?c", kAll, 1},
      {"a? matches a prefix", &__Vorstrnwildcmp, "abc", "a?", kAll, 0},
      {"the text ends first", &__Vorstrnwildcmp, "ab", "abc", kAll, -1},
      {"b* after a", &__Vorstrnwildcmp, "abc", "b*", kAll, -1},
      {"a%c ignoring case", &__Vorstrncasewildcmp, "ABCD", "a%c", kAll, 0},
      {"a%c with case", &__Vorstrnwildcmp, "ABCD", "a%c", kAll, -1},
      {"*x found nowhere", &__Vorstrnwildcmp, "abc", "*x", kAll, -1},
      {"ab* takes any rest", &__Vorstrnwildcmp, "abc", "ab*", kAll, 0},
      {"a lone * and the empty text", &__Vorstrnwildcmp, "", "*", kAll, 0},
      {"a*d over a run", &__Vorstrnwildcmp, "axyzd9", "a*d", kAll, 0},
      {"a*d ignoring case", &__Vorstrncasewildcmp, "AXYZD", "a*d", kAll, 0},
      {"a*d with case", &__Vorstrnwildcmp, "AXYZD", "a*d", kAll, -1},
      {"a mismatch under the bound counts", &__Vorstrnwildcmp, "abx", "abc", 3, 1},
      {"a mismatch past the bound does not", &__Vorstrnwildcmp, "abx", "abc", 2, 0},
      {"count 0 compares nothing", &__Vorstrnwildcmp, "abc", "x", 0, 0},
      // The match of *d needs the 5th character: under a bound of 3 the
      // answer is 0, so that the caller compares the whole text again.
      {"the bound runs out inside a *", &__Vorstrnwildcmp, "abcxd", "*d", 3, 0},
      {"the same unbounded", &__Vorstrnwildcmp, "abcxd", "*d", kAll, 0},
      {"the same unbounded, no d", &__Vorstrnwildcmp, "abcxe", "*d", kAll, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Sign(c.compare(c.a, c.b, c.n)), c.sign) << c.name;
  // The raw match answers differences of mapped characters, and a missing
  // character -1.
  EXPECT_EQ(VorWildMatch("abc", "b*", charMapCaseSensitive, 0x7FFFFFFF), 'a' - 'b');
  EXPECT_EQ(VorWildMatch("abc", "*x", charMapCaseSensitive, 0x7FFFFFFF), 0 - 'x');
  EXPECT_EQ(VorWildMatch("ab", "abc", charMapCaseSensitive, 0x7FFFFFFF), -1);
}

TEST(VorTextCompare, AWildcardMatchReadsNoFurtherThanTheBound) {
  // A full 32-character entry, no terminator, on the heap: character 33 is
  // never read, whether compared one to one or skipped by '*'.
  std::vector<char> entry(32, 'a');
  const char* patterns[] = {"*b", "a*b", "*a*b", "????????????????????????????????x", "a*", "*"};
  for (const char* pattern : patterns) {
    EXPECT_EQ(__Vorstrnwildcmp(entry.data(), pattern, 32), 0) << pattern;
    EXPECT_EQ(__Vorstrncasewildcmp(entry.data(), pattern, 32), 0) << pattern;
  }
  std::vector<char> other(32, 'a');
  other[5] = 'c';
  EXPECT_EQ(__Vorstrnwildcmp(other.data(), "aaaaab*", 32), 1);
}

}  // namespace
