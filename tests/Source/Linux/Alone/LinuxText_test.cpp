#include "Source/Linux/Alone/LinuxText.h"

#include <gtest/gtest.h>

namespace {

int Sign(int r) { return (r > 0) - (r < 0); }

TEST(VorWcsicmp, FoldsWholeTexts) {
  EXPECT_EQ(0, VorWcsicmp(u"Hello", u"hELLO"));
  EXPECT_EQ(0, VorWcsicmp(u"Stra\u00DFe", u"STRASSE"));
  EXPECT_EQ(0, VorWcsicmp(u"\uFB03x", u"FFIX"));
  EXPECT_LT(VorWcsicmp(u"abc", u"ABD"), 0);
  EXPECT_GT(VorWcsicmp(u"abcd", u"ABC"), 0);
  EXPECT_LT(VorWcsicmp(u"", u"a"), 0);
  EXPECT_EQ(0, VorWcsicmp(u"", u""));
  EXPECT_LT(VorWcsicmp(u"\u03A3", u"\u03C3"), 0);  // Greek not folded
}

TEST(VorWcsnicmp, ComparesAtMostCountUnits) {
  EXPECT_EQ(0, VorWcsnicmp(u"ABCdef", u"abcXYZ", 3));
  EXPECT_NE(0, VorWcsnicmp(u"ABCdef", u"abcXYZ", 4));
  EXPECT_EQ(0, VorWcsnicmp(u"abc", u"ABC", 100));   // stops at the terminators
  EXPECT_EQ(0, VorWcsnicmp(u"abc", u"xyz", 0));
  EXPECT_EQ(Sign(VorWcsicmp(u"ab", u"abc")), Sign(VorWcsnicmp(u"ab", u"abc", 3)));
  // The count is in raw units, before folding: "s" + sharp s (2 units)
  // folds to "sss", longer than the 2 units "ss".
  EXPECT_GT(VorWcsnicmp(u"s\u00DF", u"sss", 2), 0);
  EXPECT_GT(VorWcsnicmp(u"\u00DFx", u"ssy", 1), 0);
  EXPECT_EQ(0, VorWcsnicmp(u"\u00DFx", u"SSx", 3));
}

TEST(VorWcsnicmp, DoesNotReadPastCount) {
  // No terminator within the count: only `count` units may be read.
  char16_t a[2] = {u'A', u'b'};
  char16_t b[2] = {u'a', u'B'};
  EXPECT_EQ(0, VorWcsnicmp(a, b, 2));
}

}  // namespace
