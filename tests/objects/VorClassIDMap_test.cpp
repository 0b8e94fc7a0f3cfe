// The translation of old class IDs, and its use by the container stream.
#include "objects/VorClassIDMap.h"

#include <gtest/gtest.h>

#include "storage/VorContainerStreamSeams.h"

namespace {

// Checks class ID translation in both directions, the smaller list of pairs for metaclasses, and
// the function the container stream calls for old formats. Code packs four characters into the
// signed number that old class IDs use. Several old numbers can share one new number, so
// translating there and back need not return the start.
constexpr VorLong Code(char a, char b, char c, char d) { return VorLong(VorFourCC(a, b, c, d)); }

TEST(VorClassIDMap, OldAndNewNumbersTranslateByTheFirstMatchingPair) {
  struct Case {
    VorLong from;
    VorLong old2New;
    VorLong new2Old;
  };
  // Each number is sent through both directions. One already in the target numbering, or in no
  // pair at all such as 2, comes back unchanged.
  const Case cases[] = {
      {1, VorLong(0x80000000u), 1},
      {VorLong(0x80000000u), VorLong(0x80000000u), 1},
      {Code('T', 'E', 'X', 'T'), VorLong(0x829C0000u), Code('T', 'E', 'X', 'T')},
      {VorLong(0x829C0000u), VorLong(0x829C0000u), Code('T', 'E', 'X', 'T')},
      {VorLong(0x81560080u), VorLong(0x81560080u), -33},  // row 3 comes before row 19
      {9, VorLong(0x81560080u), 9},
      {VorLong(0x815A0097u), VorLong(0x815A0097u), 7},
      {7, VorLong(0x815A0097u), 7},
      {2, 2, 2},
      {VorLong(0x825A2964u), VorLong(0x825A2964u), VorLong(0x825A2964u)},
      {Code('u', 'l', '~', 'g'), VorLong(0x82580000u), Code('u', 'l', '~', 'g')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(CVorClassIDMap::Old2New(c.from), c.old2New);
    EXPECT_EQ(CVorClassIDMap::New2Old(c.from), c.new2Old);
  }
  // 9 becomes 0x81560080, whose first matching pair gives -33 and not 9.
  EXPECT_EQ(CVorClassIDMap::New2Old(CVorClassIDMap::Old2New(9)), -33);
}

TEST(VorClassIDMap, TheMetaMapListsFivePairs) {
  VorLong oldID = 0, newID = 0;
  EXPECT_TRUE(CVorClassIDMetaMap::OldAndNew(0, oldID, newID));
  EXPECT_EQ(oldID, 1);
  EXPECT_EQ(newID, VorLong(0x80000000u));
  EXPECT_TRUE(CVorClassIDMetaMap::OldAndNew(4, oldID, newID));
  EXPECT_EQ(oldID, -39);
  EXPECT_EQ(newID, VorLong(0xC6000027u));
  // Valid positions are 0 to 4. Outside them the answer is false and the outputs keep their
  // values.
  EXPECT_FALSE(CVorClassIDMetaMap::OldAndNew(5, oldID, newID));
  EXPECT_FALSE(CVorClassIDMetaMap::OldAndNew(-1, oldID, newID));
  EXPECT_EQ(oldID, -39);  // unchanged
}

TEST(VorClassIDMap, ComparisonFramesOfOldFormatsUseTheOldNumbering) {
  // Installed by the start-up for the container stream.
  auto new2Old = VorGetContainerStreamSeams().classIDNew2Old;
  // Stops the test here on a mismatch, because the next lines call through this pointer.
  ASSERT_EQ(new2Old, &VorClassIDNew2Old);
  EXPECT_EQ(new2Old(0x825A0000u), VorClassID(Code('l', 'o', 'n', 'g')));
  EXPECT_EQ(new2Old(0x81560080u), VorClassID(-33));
}

}  // namespace
