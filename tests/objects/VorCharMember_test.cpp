// The char member: one byte, given and taken as Char only.
#include "objects/VorCharMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Checks the one-byte member by pointing it at plain char arrays instead of persistent objects.
// The first test gives it offset 1 and follows the byte through writing, reading, value access,
// copying and reset. The second gives it offset -1, meaning no field, where the file layout must
// stay and memory must not change.
TEST(VorCharMember, OneByteUnderItsTagAndValuesAsCharOnly) {
  CVorCharMember member(1, 0x52C00001u, "Letter");
  EXPECT_EQ(member.getDataType(), 0x52C0);
  EXPECT_EQ(member.getFileLength(nullptr, nullptr), 1);
  // The neighbours differ from the middle byte, so a wrong offset would show in what is written.
  char object[3] = {'x', 'q', 'y'};
  VorTestFile file;
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(object, s); }), (VorTestFile::Bytes{'q'}));
  char back[3] = {};
  EXPECT_EQ(file.read(40, {'z'}, [&](CVorStream* s) { member.readObject(back, s, nullptr); }), 1u);
  EXPECT_EQ(back[1], 'z');

  char c = 0;
  EXPECT_TRUE(member.getValue(object, kVorCharType, &c));
  EXPECT_EQ(c, 'q');
  VorLong asLong = 99;
  EXPECT_FALSE(member.getValue(object, kVorLongType, &asLong));  // Char only
  // A refused request leaves the caller's variable as it was.
  EXPECT_EQ(asLong, 99);
  EXPECT_FALSE(member.setValue(object, kVorLongType, &asLong));
  EXPECT_EQ(object[1], 'q');
  char w = 'w';
  EXPECT_TRUE(member.setDifferentValue(object, kVorCharType, &w));
  // The value is already 'w' by now, so there is nothing to change.
  EXPECT_FALSE(member.setDifferentValue(object, kVorCharType, &w));
  EXPECT_EQ(object[1], 'w');

  // The default is given as Char and converted for other codes, which the
  // converter does not do for Char.
  EXPECT_TRUE(member.getDefaultValue(kVorCharType, &c));
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(member.getDefaultValue(kVorLongType, &asLong));

  member.fill(back, nullptr, object);
  EXPECT_EQ(back[1], 'w');
  member.resetValue(back, nullptr);
  EXPECT_EQ(back[1], 0);
  EXPECT_FALSE(member.isEqual(object, back));
  EXPECT_TRUE(member.isDifferentValue(object, kVorCharType, &back[1]));
}

TEST(VorCharMember, WithoutAFieldItKeepsTheLayoutAndLeavesTheObjectAlone) {
  CVorCharMember member(-1, 0x52C00001u, "Letter");
  char object[2] = {'a', 'b'};
  VorTestFile file;
  // Without a field one zero byte is still written, not the 'b' in memory, so later members keep
  // their place.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&object[1], s); }), (VorTestFile::Bytes{0}));
  EXPECT_EQ(file.read(8, {'z'}, [&](CVorStream* s) { member.readObject(&object[1], s, nullptr); }), 1u);
  char c = 'c';
  EXPECT_FALSE(member.getValue(&object[1], kVorCharType, &c));
  EXPECT_FALSE(member.setValue(&object[1], kVorCharType, &c));
  EXPECT_EQ(member.getValuePtr(&object[1], kVorCharType), nullptr);
  member.resetValue(&object[1], nullptr);
  member.update(&object[1], nullptr, &c);
  member.fill(&object[1], nullptr, &c);
  // The tests pass the address of object[1], so using -1 as a real offset would hit object[0].
  // Both bytes are therefore checked.
  EXPECT_EQ(object[0], 'a');
  EXPECT_EQ(object[1], 'b');
}

}  // namespace
