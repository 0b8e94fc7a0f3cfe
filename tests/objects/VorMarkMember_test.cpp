// The mark member: 4 or 8 bytes by the format on a container stream, and
// nothing at all on any other stream.
#include "objects/VorMarkMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/types/support/VorValueTestStream.h"

namespace {

// The tests drive a CVorMarkMember straight against small VorMark arrays that take the place of an
// object. VorTestFile is the container stream and VorValueTestStream the other kind. The size of a
// transfer follows the format set on the file stream beforehand, so a test sets the format,
// transfers, and sets it back to null.
typedef VorTestFile::Bytes Bytes;

TEST(VorMarkMember, TheMarkSizeOfTheFormatDecidesItsLength) {
  CVorMarkMember member(0, kVorDatabaseMarkTag, "Mark");
  EXPECT_EQ(member.getDataType(), 0xF2C0);
  VorTestFormat narrow(0x600, false, 4), wide(0x600, false, 8);
  EXPECT_EQ(member.getFileLength(nullptr, &narrow), 4);
  EXPECT_EQ(member.getFileLength(nullptr, &wide), 8);
  // Without a format the length falls back to the narrow size.
  EXPECT_EQ(member.getFileLength(nullptr, nullptr), 4);

  VorMark mark = 0x12345678u;
  VorTestFile file;
  file.stream.setOutputFormat(&narrow);
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&mark, s); }), (Bytes{0x78, 0x56, 0x34, 0x12}));
  file.stream.setOutputFormat(&wide);
  // The same 32-bit mark fills the first four bytes, lowest byte first, and the upper four are
  // written as zero.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&mark, s); }),
            (Bytes{0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}));
  file.stream.setOutputFormat(nullptr);

  VorMark back = 0;
  file.stream.setInputFormat(&wide);
  EXPECT_EQ(file.read(100, {8, 0, 0, 0, 0, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&back, s, nullptr); }), 8u);
  EXPECT_EQ(back, 8u);
  file.stream.setInputFormat(nullptr);
}

TEST(VorMarkMember, OtherStreamsCarryNoMark) {
  CVorMarkMember member(0, kVorDatabaseMarkTag, "Mark");
  VorValueTestStream filter(true);
  VorMark mark = 640;
  member.writeObject(&mark, &filter);
  EXPECT_TRUE(filter.bytes.empty());
  filter.bytes = {1, 2, 3, 4};
  member.readObject(&mark, &filter, nullptr);
  // The field held 640 and four bytes were waiting, yet the read sets the field to 0 instead of
  // leaving it.
  EXPECT_EQ(mark, 0u);
  EXPECT_TRUE(filter.readTags.empty());  // nothing was read
}

TEST(VorMarkMember, MarksAreGivenAsMarkULongOrLongAndConvertedOtherwise) {
  // Offset 4 puts the field in object[1].
  CVorMarkMember member(4, kVorDatabaseMarkTag, "Mark");
  // The top bit is set, so the Long case also shows that the bits pass through unchanged.
  VorMark object[2] = {0, 0x80000010u};
  for (VorTypeCode type : {kVorMarkType, kVorULongType, kVorLongType}) {
    VorULong out = 0;
    EXPECT_TRUE(member.getValue(object, type, &out));
    EXPECT_EQ(out, 0x80000010u);
    VorULong in = 24;
    EXPECT_TRUE(member.setValue(object, type, &in));
    EXPECT_EQ(object[1], 24u);
    object[1] = 0x80000010u;
    EXPECT_TRUE(member.getDefaultValue(type, &out));
    EXPECT_EQ(out, 0u);
  }
  double d = 1.0;
  EXPECT_FALSE(member.setValue(object, kVorDoubleType, &d));  // the converter takes no marks
  EXPECT_EQ(object[1], 0x80000010u);
  VorULong same = 0x80000010u;
  // Setting an equal value reports false, because nothing differs.
  EXPECT_FALSE(member.setDifferentValue(object, kVorMarkType, &same));
  VorMark copy[2] = {};
  member.fill(copy, nullptr, object);
  EXPECT_EQ(copy[1], 0x80000010u);
  member.resetValue(copy, nullptr);
  EXPECT_EQ(copy[1], 0u);
}

TEST(VorMarkMember, WithoutAFieldItKeepsTheLayoutAndLeavesTheObjectAlone) {
  // A negative offset means there is no field. The calls pass &object[1], so an offset of -4
  // applied by mistake would hit object[0], which is checked at the end.
  CVorMarkMember member(-4, kVorDatabaseMarkTag, "Mark");
  VorMark object[2] = {0x11111111u, 0x22222222u};
  VorTestFile file;
  // Four zero bytes still go out, and the read below still consumes four, so whatever follows the
  // mark keeps its position.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&object[1], s); }), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(file.read(8, {1, 2, 3, 4}, [&](CVorStream* s) { member.readObject(&object[1], s, nullptr); }), 4u);
  VorMark mark = 5;
  EXPECT_FALSE(member.getValue(&object[1], kVorMarkType, &mark));
  EXPECT_FALSE(member.setValue(&object[1], kVorMarkType, &mark));
  EXPECT_FALSE(member.isEqual(&object[1], &object[1]));
  member.resetValue(&object[1], nullptr);
  member.update(&object[1], nullptr, &mark);
  EXPECT_EQ(object[0], 0x11111111u);
  EXPECT_EQ(object[1], 0x22222222u);
}

}  // namespace
