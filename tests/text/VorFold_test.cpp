/*
 * Checks the case folding and Latin-1 upper-casing of 16-bit text against listed cases, the
 * folding tables and, where installed, the Unicode data file. Small wrappers turn the
 * pointer-range calls into functions on strings, so that cases read as text. The two table tests
 * share kRanges, which restates each table's bounds and entry width, and compare its contents with
 * what Fold gives back. The fixture tests fold one short text in place at several capacities and
 * look at the units behind it, to see exactly how far a call wrote.
 */
#include "text/VorFold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::u16string U;

int Compare(const U& a, const U& b) {
  return VorFoldCompare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

bool Prefix(const U& text, const U& pattern) {
  return VorFoldPrefix(text.data(), text.data() + text.size(), pattern.data(),
                       pattern.data() + pattern.size());
}

// The three units of room match the widest entry in kRanges; the returned count decides how many
// of them belong to the folding.
std::vector<char16_t> Fold(char16_t c) {
  char16_t out[3] = {0, 0, 0};
  int n = VorFoldChar(c, out);
  return std::vector<char16_t>(out, out + n);
}

TEST(VorFoldChar, ListedFoldings) {
  struct Case {
    char16_t c;
    std::vector<char16_t> folded;
  } cases[] = {
      {0x0041, {0x0061}},         {0x00B5, {0x03BC}},
      {0x00DF, {0x0073, 0x0073}}, {0x0130, {0x0069, 0x0307}},
      {0x0149, {0x02BC, 0x006E}}, {0x1E96, {0x0068, 0x0331}},
      {0x2160, {0x2170}},         {0x24B6, {0x24D0}},
      {0xFB03, {0x0066, 0x0066, 0x0069}}, {0xFF21, {0xFF41}},
      // Outside the ranges, and surrogates, fold to themselves.
      {0x03A3, {0x03A3}},         {0xD800, {0xD800}},
      {0x0040, {0x0040}},         {0x0061, {0x0061}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.folded, Fold(c.c)) << std::hex << int(c.c);
    EXPECT_EQ(int(c.folded.size()), VorFoldLength(c.c)) << std::hex << int(c.c);
  }
}

struct RangeSpec {
  const nQVUFT100::VorFoldRangeHeader* header;
  char16_t first;
  char16_t last;
  int width;
};

// The bounds are written out here and not taken from the headers, so that the sweep can check the
// headers against them. The width is the number of units each table entry takes; a wrong one would
// misplace every entry after the first.
const RangeSpec kRanges[] = {
    {&nQVUFT100::_table0041to0232, 0x0041, 0x0232, 2},
    {&nQVUFT100::_table1E00to1E9B, 0x1E00, 0x1E9B, 2},
    {&nQVUFT100::_table2160to216F, 0x2160, 0x216F, 1},
    {&nQVUFT100::_table24B6to24CF, 0x24B6, 0x24CF, 1},
    {&nQVUFT100::_tableFB00toFB06, 0xFB00, 0xFB06, 3},
    {&nQVUFT100::_tableFF21toFF3A, 0xFF21, 0xFF3A, 1},
};

const RangeSpec* RangeOf(char16_t c) {
  for (const RangeSpec& r : kRanges)
    if (c >= r.first && c <= r.last) return &r;
  return nullptr;
}

// Every unit: inside a range its folding is the table entry up to the
// first 0 (at most the range's width, trailing units 0), outside it is the
// unit itself.
TEST(VorFoldTables, SweepEveryUnitAgainstTableWidths) {
  for (const RangeSpec& r : kRanges) {
    EXPECT_EQ(r.first, r.header->first);
    EXPECT_EQ(r.last, r.header->last);
  }
  // The counter is wider than a unit because a char16_t wraps from 0xFFFF to 0 and the loop would
  // never end.
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    char16_t c = char16_t(u);
    std::vector<char16_t> folded = Fold(c);
    const RangeSpec* r = RangeOf(c);
    if (r == nullptr) {
      ASSERT_EQ(std::vector<char16_t>{c}, folded) << std::hex << u;
      continue;
    }
    // Entries lie end to end: U+00DF in the first range is entry 0xDF - 0x41 = 158, so with width
    // 2 it starts at unit 316.
    const char16_t* entry = r->header->data + (c - r->first) * r->width;
    int n = 0;
    while (n < r->width && entry[n] != 0) ++n;
    // Even a unit that folds to itself needs a nonzero entry inside a range. U+0061 lies in the
    // first range and is stored as itself.
    ASSERT_GE(n, 1) << std::hex << u;
    ASSERT_EQ(std::vector<char16_t>(entry, entry + n), folded) << std::hex << u;
    for (int k = n; k < r->width; ++k) ASSERT_EQ(0, entry[k]) << std::hex << u;
    ASSERT_EQ(n, VorFoldLength(c)) << std::hex << u;
  }
}

// When the Unicode data file is installed, the tables must be exactly its
// full case folding (statuses C and F) over the six ranges.
TEST(VorFoldTables, MatchCaseFoldingFileWhenInstalled) {
  std::ifstream in("/usr/share/unicode/CaseFolding.txt");
  if (!in) GTEST_SKIP() << "CaseFolding.txt not installed";
  std::map<uint32_t, std::vector<char16_t>> file;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    unsigned code = 0;
    char status = 0;
    // Blank and comment lines yield fewer than two fields and are skipped here.
    if (std::sscanf(line.c_str(), "%x; %c;", &code, &status) != 2) continue;
    // The file can list a code twice, as it does U+0130 with F and T. Without this filter the
    // later line would replace the full folding in the map.
    if (status != 'C' && status != 'F') continue;
    // The mapping is what follows the second semicolon: "00DF; F; 0073 0073;" leaves "0073 0073;",
    // and the closing semicolon ends the hex reading after two units.
    std::istringstream mapping(line.substr(line.find(';', line.find(';') + 1) + 1));
    std::vector<char16_t> units;
    unsigned unit = 0;
    while (mapping >> std::hex >> unit) units.push_back(char16_t(unit));
    file[code] = units;
  }
  ASSERT_FALSE(file.empty());
  for (const RangeSpec& r : kRanges) {
    for (uint32_t u = r.first; u <= r.last; ++u) {
      auto it = file.find(u);
      std::vector<char16_t> expected =
          it != file.end() ? it->second : std::vector<char16_t>{char16_t(u)};
      EXPECT_EQ(expected, Fold(char16_t(u))) << std::hex << u;
    }
  }
}

TEST(VorFoldCompare, ListedCases) {
  struct Case {
    U a;
    U b;
    int expected;
  } cases[] = {
      {u"AB", u"ab", 0},
      {u"A", u"b", -1},
      {u"\u00DF", u"ss", 0},
      {u"s", u"\u00DF", -1},  // the folded "s" ends first
      {u"\u00DF", u"s", 1},
      {u"\u03A3", u"\u03C3", -1},  // Greek is not folded
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"\uFB03", u"FFI", 0},
      // Equal raw units met inside a multi-unit folding.
      {u"\u00DFs", u"sss", 0},
      {u"s\u00DF", u"\u00DFs", 0},
      {u"\u00DFa", u"ssb", -1},
      {u"x\u00DF", u"xst", -1},
      // Folded units compare unsigned.
      {u"\uFF21", u"a", 1},
  };
  // Each pair is also compared the other way round, where the sign must turn. For U+FF21 against
  // "a" the folded units are FF41 and 0061; taken as signed 16-bit numbers the first would be
  // negative and the answer would be -1, not 1.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Compare(c.a, c.b));
    EXPECT_EQ(-c.expected, Compare(c.b, c.a));
  }
}

TEST(VorFoldPrefix, InsideAndAcrossFoldings) {
  EXPECT_TRUE(Prefix(u"\uFB03", u"FF"));
  // The folded text is f, f, i, so the pattern f, i already differs at the second unit.
  EXPECT_FALSE(Prefix(u"\uFB03", u"FI"));
  EXPECT_TRUE(Prefix(u"\uFB03", u"ffi"));
  EXPECT_TRUE(Prefix(u"\u00DF", u"s"));      // ends inside one folding
  EXPECT_FALSE(Prefix(u"s", u"\u00DF"));     // text ends first
  EXPECT_TRUE(Prefix(u"Hello", u""));
  EXPECT_TRUE(Prefix(u"STRASSE", u"stra\u00DF"));
  EXPECT_FALSE(Prefix(u"STRASSE", u"strasz"));
}

TEST(VorFoldFind, ForwardAndBackward) {
  U text = u"x\uFB03";
  U i = u"i";
  // A match must begin at the start of a text unit. The "i" exists only as the third unit of
  // U+FB03's folding, so it is not found, while "FFI" begins with that folding and is found at 1.
  EXPECT_EQ(-1, VorFoldFind(text.data(), VorLong(text.size()), 0, i.data(), 1));
  U ffi = u"FFI";
  EXPECT_EQ(1, VorFoldFind(text.data(), VorLong(text.size()), 0, ffi.data(), 3));
  EXPECT_EQ(1, VorFoldFindLast(text.data(), VorLong(text.size()), 5, ffi.data(), 3));

  U hay = u"abcABC";
  U bc = u"BC";
  EXPECT_EQ(1, VorFoldFind(hay.data(), 6, 0, bc.data(), 2));
  EXPECT_EQ(4, VorFoldFind(hay.data(), 6, 2, bc.data(), 2));
  EXPECT_EQ(-1, VorFoldFind(hay.data(), 6, 5, bc.data(), 2));
  EXPECT_EQ(4, VorFoldFindLast(hay.data(), 6, 100, bc.data(), 2));
  // The start of a backward search is the highest index where a match may begin. The match at 4
  // lies above 3, so the one at 1 is the answer.
  EXPECT_EQ(1, VorFoldFindLast(hay.data(), 6, 3, bc.data(), 2));
  EXPECT_EQ(-1, VorFoldFindLast(hay.data(), 6, 0, bc.data(), 2));

  U strasse = u"Die Stra\u00DFe";
  U ss = u"SS";
  // The answer counts units of the unfolded text, where U+00DF is the ninth.
  EXPECT_EQ(8, VorFoldFind(strasse.data(), VorLong(strasse.size()), 0, ss.data(), 2));
}

TEST(VorFoldFind, StartOutsideTextAnswersMinusOne) {
  // Exactly sized heap buffers: a read past the text shows under the
  // address sanitizer.
  std::vector<char16_t> text = {u'a', u'b', u'a'};
  std::vector<char16_t> pattern = {u'A'};
  // A forward start is not clamped: 3 equals the length and already finds nothing, though "a"
  // stands at 0 and 2. The backward search below takes 1000 as the end of the text, but finds
  // nothing from a negative start.
  for (VorLong start : {-1, -100, 3, 4, 1000}) {
    EXPECT_EQ(-1, VorFoldFind(text.data(), 3, start, pattern.data(), 1)) << start;
  }
  for (VorLong start : {-1, -100}) {
    EXPECT_EQ(-1, VorFoldFindLast(text.data(), 3, start, pattern.data(), 1)) << start;
  }
  EXPECT_EQ(2, VorFoldFindLast(text.data(), 3, 1000, pattern.data(), 1));
  EXPECT_EQ(-1, VorFoldFindLast(text.data(), 0, 0, pattern.data(), 1));
  EXPECT_EQ(-1, VorFoldFind(text.data(), 0, 0, pattern.data(), 1));
}

class VorFoldStringTest : public ::testing::Test {
 protected:
  // U+00DF U+0041, terminator, then markers.
  void SetUp() override {
    const char16_t init[6] = {0x00DF, 0x0041, 0, 0xEEEE, 0xEEEE, 0xEEEE};
    std::copy(init, init + 6, text);
  }
  std::vector<char16_t> Units(int n) const { return std::vector<char16_t>(text, text + n); }
  char16_t text[6];
};

TEST_F(VorFoldStringTest, RoomForTerminator) {
  VorLong error = 0;
  // The folding s, s, a takes three units, and the fourth takes the terminator, which replaces the
  // first marker.
  EXPECT_EQ(3, VorFoldString(text, 4, error));
  EXPECT_EQ(0, error);
  EXPECT_EQ((std::vector<char16_t>{0x73, 0x73, 0x61, 0x0000, 0xEEEE}), Units(5));
}

TEST_F(VorFoldStringTest, CapacityEqualToLengthWritesNoTerminator) {
  VorLong error = 0;
  EXPECT_EQ(3, VorFoldString(text, 3, error));
  EXPECT_EQ(0, error);
  EXPECT_EQ((std::vector<char16_t>{0x73, 0x73, 0x61, 0xEEEE}), Units(4));
}

TEST_F(VorFoldStringTest, CapacityTooSmallChangesNothing) {
  VorLong error = 0;
  // The need is three units, so a capacity of 2 must fail before the first unit is written; a
  // partly folded text would show in the last check.
  EXPECT_EQ(0, VorFoldString(text, 2, error));
  EXPECT_EQ(kVorFoldNoRoom, error);
  EXPECT_EQ(-50150, error);
  EXPECT_EQ((std::vector<char16_t>{0xDF, 0x41, 0, 0xEEEE}), Units(4));
}

TEST_F(VorFoldStringTest, CapacityZeroMeasures) {
  VorLong error = 0;
  // Zero is no error, unlike 2: it answers the length needed and leaves the text alone.
  EXPECT_EQ(3, VorFoldString(text, 0, error));
  EXPECT_EQ(0, error);
  EXPECT_EQ((std::vector<char16_t>{0xDF, 0x41, 0, 0xEEEE}), Units(4));
}

TEST_F(VorFoldStringTest, NegativeErrorDoesNothing) {
  VorLong error = -1;
  // Six units would be ample, so the 0 comes from the incoming error alone, which must also be
  // kept.
  EXPECT_EQ(0, VorFoldString(text, 6, error));
  EXPECT_EQ(-1, error);
  EXPECT_EQ((std::vector<char16_t>{0xDF, 0x41, 0, 0xEEEE}), Units(4));
}

TEST(VorFoldString, ExpandsEveryUnitInPlace) {
  // Several expanding units, so each folding is written over units not yet
  // read only after they were read.
  char16_t text[16] = {0xFB03, 0x00DF, u'X', 0x0130, 0};
  VorLong error = 0;
  // Four units become 3 + 2 + 1 + 2 = 8. Written plainly from the front, U+FB03's three units
  // would overwrite U+00DF and X before they were read.
  EXPECT_EQ(8, VorFoldString(text, 16, error));
  U expected = {0x66, 0x66, 0x69, 0x73, 0x73, 0x78, 0x69, 0x0307};
  EXPECT_EQ(expected, U(text));
}

TEST(VorUpperLatin1, Cases) {
  // U+00F7 lies among the small letters but is the division sign, and the capital of U+00FF is
  // outside Latin-1, so both stay.
  char16_t text[] = {0x0061, 0x00F7, 0x00FF, 0};
  VorLong error = 0;
  EXPECT_EQ(3, VorUpperLatin1(text, 3, error));
  EXPECT_EQ((U{0x0041, 0x00F7, 0x00FF}), U(text));

  char16_t letters[] = {u'a', u'z', 0xE0, 0xFE, u'{', 0xDF, 0};
  EXPECT_EQ(6, VorUpperLatin1(letters, 100, error));  // stops at the 0 unit
  EXPECT_EQ((U{u'A', u'Z', 0xC0, 0xDE, u'{', 0xDF}), U(letters));

  char16_t part[] = {u'a', u'b', u'c', 0};
  // The count limits how many units are changed and is no capacity to fail on: "c" stays as it is,
  // without an error.
  EXPECT_EQ(2, VorUpperLatin1(part, 2, error));
  EXPECT_EQ(U(u"ABc"), U(part));

  char16_t measure[] = {u'a', u'b', 0};
  EXPECT_EQ(2, VorUpperLatin1(measure, 0, error));
  EXPECT_EQ(U(u"ab"), U(measure));

  char16_t empty[] = {0};
  EXPECT_EQ(0, VorUpperLatin1(empty, 5, error));
  // One error variable runs through all the calls above, so this single check covers them.
  EXPECT_EQ(0, error);

  VorLong failed = -7;
  EXPECT_EQ(0, VorUpperLatin1(measure, 2, failed));
  EXPECT_EQ(U(u"ab"), U(measure));
  EXPECT_EQ(-7, failed);
}

}  // namespace
