// Tag fields read from old files pass through the tag tables.
#include "objects/VorTagMember.h"

#include <gtest/gtest.h>

#include "runtime/VorTagMap.h"
#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Puts the low byte first, as a tag lies in the file: 0x5AC00042 becomes 42 00 C0 5A.
VorTestFile::Bytes Stored(VorTag tag) {
  return {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
}

TEST(VorTagMember, OldTagsAreTranslatedByTheTableThenByTheFilesOwnMap) {
  CVorTagMember member(0, 0x58C10001u, "Order Tag");
  // The data type is the upper half of the member's tag: 0x58C10001 gives 0x58C1.
  EXPECT_EQ(member.getDataType(), 0x58C1);
  const VorTag oldID = VorFourCC('I', 'D', ' ', ' ');
  const VorTag unknown = VorFourCC('o', 'l', 'd', 'x');
  // Each row pairs an old tag with its new one, and the end marker has to close the array because
  // no length is passed along.
  CVorTagMap own[2] = {{unknown, 0x5AC00042u}, {kVorTagMapEnd, 0}};
  VorTestFormat plain(0x501, false), mapped(0x501, false), current(0x600, false);
  mapped.fTagMap = own;
  // The newer format gets the same map, so only its version can explain why the tag stays
  // untranslated.
  current.fTagMap = own;
  struct Case {
    CVorFormat* format;
    VorTag stored;
    VorTag field;
  };
  const Case cases[] = {
      {&plain, oldID, CVorTagMap::Old2New(oldID)},  // the built-in table
      {&plain, unknown, unknown},                  // no map of its own: as read
      {&mapped, unknown, 0x5AC00042u},             // the file's own map
      {&mapped, oldID, CVorTagMap::Old2New(oldID)},
      {&current, unknown, unknown},                // current files: never
  };
  // If the built-in table left this tag alone, the rows that expect a translation would pass
  // without one.
  ASSERT_NE(CVorTagMap::Old2New(oldID), oldID);
  VorTestFile file;
  for (const Case& c : cases) {
    file.stream.setInputFormat(c.format);
    VorTag field = 0;
    file.read(0, Stored(c.stored), [&](CVorStream* s) { member.readObject(&field, s, nullptr); });
    EXPECT_EQ(field, c.field);
  }
  file.stream.setInputFormat(nullptr);
}

}  // namespace
