// The order member: the stored order by format, the whole order as 0xEA
// and its first tag as a Long, and the scratch order of a member without a
// field.
#include "objects/VorOrderMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

typedef VorTestFile::Bytes Bytes;

constexpr VorTag A = 0x5AC00001u, B = 0x5AC00002u, C = 0x5AC00003u;

// Ignores what addTag answers, so a list of more than four tags would be cut to its first four
// without a failure here.
CVorOrder Order(std::initializer_list<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) order.addTag(tag);
  return order;
}

// The Long ahead of the order makes a wrong offset visible: a read that lands too early would
// overwrite its 0x11111111.
struct Record {
  VorLong before = 0x11111111;
  CVorOrder order;
};

TEST(VorOrderMember, TheFormatDecidesTheStoredOrder) {
  CVorOrderMember member(offsetof(Record, order), 0x1111u, "Order");
  EXPECT_EQ(member.getDataType(), 0xEAC0);
  VorTestFormat old(0x501, false), current(0x600, false);
  // No object is passed, so the length depends on the format alone. It is 20 for current formats
  // even though the two-tag list below takes only 10 bytes.
  EXPECT_EQ(member.getFileLength(nullptr, &old), 4);
  EXPECT_EQ(member.getFileLength(nullptr, &current), 20);

  Record record;
  record.order = Order({A, B});
  VorTestFile file;
  file.stream.setOutputFormat(&old);
  // The old form has room for one tag, so B is dropped and A is stored low byte first.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&record, s); }), (Bytes{1, 0, 0xC0, 0x5A}));
  file.stream.setOutputFormat(&current);
  // A two-byte count of 2, then A and B with the low byte first: 2 + 2 * 4 = 10 bytes.
  const Bytes list{2, 0, 1, 0, 0xC0, 0x5A, 2, 0, 0xC0, 0x5A};
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&record, s); }), list);
  file.stream.setOutputFormat(nullptr);

  Record back;
  file.stream.setInputFormat(&current);
  EXPECT_EQ(file.read(100, list, [&](CVorStream* s) { member.readObject(&back, s, nullptr); }), list.size());
  EXPECT_EQ(back.order, record.order);
  EXPECT_EQ(back.before, 0x11111111);
  file.stream.setInputFormat(nullptr);
}

TEST(VorOrderMember, AWholeOrderOrItsFirstTagAsALong) {
  CVorOrderMember member(offsetof(Record, order), 0x1111u, "Order");
  Record record;
  record.order = Order({A, B});
  VorTag first = 0;
  EXPECT_TRUE(member.getValue(&record, kVorLongType, &first));
  EXPECT_EQ(first, A);
  CVorOrder whole;
  EXPECT_TRUE(member.getValue(&record, kVorOrderType, &whole));
  EXPECT_EQ(whole, record.order);

  // Setting a Long replaces the whole order and does not append: {A, B} becomes {C}, not {A, B,
  // C}.
  EXPECT_TRUE(member.setValue(&record, kVorLongType, &C));
  EXPECT_EQ(record.order, Order({C}));
  VorShort shortValue = 3;
  EXPECT_FALSE(member.setValue(&record, kVorShortType, &shortValue));
  EXPECT_FALSE(member.getValue(&record, kVorShortType, &shortValue));
  EXPECT_EQ(record.order, Order({C}));

  // The default order is empty: its first tag is the null tag.
  EXPECT_TRUE(member.getDefaultValue(kVorLongType, &first));
  EXPECT_EQ(first, kVorNullTag);
  member.resetValue(&record, nullptr);
  EXPECT_EQ(record.order.getCount(), 0);

  Record other;
  other.order = Order({B});
  EXPECT_FALSE(member.isEqual(&record, &other));
  member.update(&record, nullptr, &other);
  EXPECT_TRUE(member.isEqual(&record, &other));
  // The address is that of the record's own field, so writing through it changes the record.
  EXPECT_EQ(member.getValuePtr(&record, kVorOrderType), &record.order);
}

TEST(VorOrderMember, WithoutAFieldItKeepsTheLayoutAndLeavesTheObjectAlone) {
  // The negative offset stands for a member without a field.
  CVorOrderMember member(-4, 0x1111u, "Order");
  Record record;
  record.order = Order({A});
  VorTestFile file;
  // The record holds A, yet a count of zero is written, because the empty scratch order stands in
  // for the field.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&record, s); }), (Bytes{0, 0}));
  // All six bytes, the count and one tag, must be consumed although nothing keeps them. Otherwise
  // whatever is stored after the order would be read from the wrong position.
  EXPECT_EQ(file.read(100, {1, 0, 2, 0, 0xC0, 0x5A}, [&](CVorStream* s) { member.readObject(&record, s, nullptr); }),
            6u);
  EXPECT_EQ(record.order, Order({A}));
  VorTag tag = B;
  EXPECT_FALSE(member.setValue(&record, kVorLongType, &tag));
  EXPECT_FALSE(member.getValue(&record, kVorLongType, &tag));
  EXPECT_EQ(member.getValuePtr(&record, kVorOrderType), nullptr);
  EXPECT_EQ(record.order, Order({A}));
}

}  // namespace
