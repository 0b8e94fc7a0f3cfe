// The blob-string members: equality of fields, the reset to the default's
// text, and the stored form through the string's own (also without a field).
#include "values/blobs/VorBlobStringMember.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/values/support/VorBlobTestSupport.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The pad moves the first string to offset 8, so a member that ignored its offset and used the
// start of the object would not find it.
struct Texts {
  char pad[8] = {};
  EVorString text;
  EVorUnicode wide;
};
// These offsets are worked out by hand from the layout of Texts. Reordering its fields or resizing
// the pad means changing both constants, or the members would address the wrong bytes.
constexpr VorLong kTextOffset = 8;
constexpr VorLong kWideOffset = 8 + sizeof(EVorString);

TEST(VorBlobStringMember, DataTypesAndEqualityOfTheFields) {
  CVorBlobStringMember text(kTextOffset, 0x98C00001u, "Text");
  CVorBlobUnicodeMember wide(kWideOffset, 0xB8C00002u, "Wide");
  // The data type is the upper half of the tag: 0x98C00001 gives 0x98C0.
  EXPECT_EQ(text.getDataType(), 0x98C0);
  EXPECT_EQ(wide.getDataType(), 0xB8C0);
  Texts a, b;
  EXPECT_TRUE(text.isEqual(&a, &b));  // both empty
  a.text.setText("same", 4);
  EXPECT_FALSE(text.isEqual(&a, &b));
  b.text.setText("same", 4);
  EXPECT_TRUE(text.isEqual(&a, &b));
  // The count is in bytes, so the single unit of u"w" is 2.
  a.wide.setText(u"w", 2);
  EXPECT_FALSE(wide.isEqual(&a, &b));
  b.wide.setText(u"w", 2);
  EXPECT_TRUE(wide.isEqual(&a, &b));
  // Offset -1 means the member has no field. Both texts are "same" by now, yet with nothing to
  // compare the answer is false.
  CVorBlobStringMember fieldless(-1, 0x98C00001u, "Old");
  EXPECT_FALSE(fieldless.isEqual(&a, &b));
}

TEST(VorBlobStringMember, ResetCopiesTheDefaultTextWithoutLocking) {
  CVorBlobStringMember text(kTextOffset, 0x98C00001u, "Text");
  CVorBlobUnicodeMember wide(kWideOffset, 0xB8C00002u, "Wide");
  CVorPersist parent;
  Texts object;
  object.text.setText("old", 3);
  // The lock is set before the reset, which must replace the text and the owner but leave this
  // flag standing.
  object.text.setLocked(true);
  text.resetValue(&object, &parent);
  EXPECT_EQ(object.text.getLength(), 0);  // the default is empty
  EXPECT_EQ(object.text.getBuffer(), nullptr);
  EXPECT_EQ(object.text.getOwner(), &parent);
  EXPECT_TRUE(object.text.isLocked());

  object.wide.setText(u"old", 6);
  wide.resetValue(&object, nullptr);
  EXPECT_EQ(object.wide.getLength(), 0);

  // A member whose default has text: the field gets a copy of it.
  struct WithDefault : CVorBlobStringMember {
    // createBlob stores just the bytes it is given, so the count of 5 includes the terminator of
    // "dflt".
    WithDefault() : CVorBlobStringMember(kTextOffset, 0x98C00001u, "Text") { fDefault.createBlob("dflt", 5); }
  } withDefault;
  withDefault.resetValue(&object, nullptr);
  EXPECT_TRUE(object.text == "dflt");
  // Different buffers show that the field holds its own copy, so changing it cannot alter the
  // default.
  EXPECT_NE(object.text.getBuffer(), withDefault.getDefault().getBuffer());
  Texts source;
  source.text.setText("copied", 6);
  text.update(&object, nullptr, &source);
  EXPECT_TRUE(object.text == "copied");
}

TEST(VorBlobStringMember, FilterStreamsCarryTheTextAlsoForAMemberWithoutAField) {
  CVorBlobStringMember text(kTextOffset, 0x98C00001u, "Text");
  CVorBlobUnicodeMember wide(kWideOffset, 0xB8C00002u, "Wide");
  CVorBlobStringMember fieldless(-1, 0x98C00003u, "Old");
  Texts object;
  object.text.setText("out", 3);
  VorTextFilter filter;
  text.writeObject(&object, &filter);
  wide.writeObject(&object, &filter);
  // There is no field to take a text from, but an empty item still goes out under the member's own
  // tag.
  fieldless.writeObject(&object, &filter);
  ASSERT_EQ(filter.items.size(), 3u);
  EXPECT_EQ(filter.items[0].bytes, std::string("out", 4));
  EXPECT_EQ(filter.items[0].tag, 0x98C00001u);
  EXPECT_EQ(filter.items[1].length, 0);
  EXPECT_EQ(filter.items[2].length, 0);
  EXPECT_EQ(filter.items[2].tag, 0x98C00003u);

  Texts back;
  text.readObject(&back, &filter, nullptr);
  wide.readObject(&back, &filter, nullptr);
  // This read stores nothing but must use up the third item. Otherwise a member read after it
  // would receive the wrong one.
  fieldless.readObject(&back, &filter, nullptr);
  EXPECT_TRUE(back.text == "out");
  EXPECT_EQ(filter.next, 3u);
}

class VorBlobStringMemberTest : public VorBlobsTest {};

TEST_F(VorBlobStringMemberTest, OnTheFileAFieldlessMemberKeepsTheLayout) {
  CVorBlobStringMember fieldless(-1, 0x98C00003u, "Old");
  Texts object;
  EXPECT_EQ(file.written(100, [&](CVorStream* s) { fieldless.writeObject(&object, s); }), (Bytes(8, 0)));
  PutBytes(4000, std::string("gone", 5));
  // The record is a little-endian mark and length: A0 0F is 0x0FA0, or 4000, followed by 5. All 8
  // bytes are consumed although no field receives the text.
  EXPECT_EQ(file.read(100, {0xA0, 0x0F, 0, 0, 5, 0, 0, 0}, [&](CVorStream* s) { fieldless.readObject(&object, s, nullptr); }),
            8u);
  EXPECT_EQ(object.text.getLength(), 0);
}

}  // namespace
