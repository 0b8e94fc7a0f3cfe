// Sort orders: the four-tag bound, position rules, the comparisons as one
// table, and the stored forms of both format families through a container
// stream and a filter.
#include "objects/VorOrder.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/VorTagMap.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr VorTag A = 0x5AC00001u, B = 0x5AC00002u, C = 0x5AC00003u, D = 0x5AC00004u, E = 0x5AC00005u;

CVorOrder Order(std::initializer_list<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) EXPECT_EQ(order.addTag(tag), 1);
  return order;
}

std::vector<VorTag> Tags(const CVorOrder& order) {
  std::vector<VorTag> tags;
  for (VorShort i = 0; i < order.getCount(); ++i) tags.push_back(order.getTag(i));
  return tags;
}

TEST(VorOrder, AFullOrderRefusesEveryTagTheNullTagIncluded) {
  CVorOrder order = Order({A, B, C, D});
  for (VorTag tag : {E, kVorNullTag, A}) {
    EXPECT_EQ(order.addTag(tag), 0);
    EXPECT_EQ(Tags(order), (std::vector<VorTag>{A, B, C, D}));
  }
  // Positions past the count read as the null tag.
  EXPECT_EQ(order.getTag(4), kVorNullTag);
  EXPECT_EQ(Order({A}).getTag(1), kVorNullTag);
  EXPECT_EQ(Order({}).getTag(-1), kVorNullTag);
}

TEST(VorOrder, RemoveTagAtMovesTheLaterTagsDown) {
  CVorOrder order = Order({A, B, C});
  order.removeTagAt(3);  // past the count: nothing
  EXPECT_EQ(Tags(order), (std::vector<VorTag>{A, B, C}));
  order.removeTagAt(0);
  EXPECT_EQ(Tags(order), (std::vector<VorTag>{B, C}));
  order.removeTagAt(1);
  EXPECT_EQ(Tags(order), (std::vector<VorTag>{B}));
  EXPECT_EQ(order.getTag(1), kVorNullTag);  // the slot left behind does not show
}

TEST(VorOrder, TagOffsetsCopiesAndEquality) {
  CVorOrder order = Order({A, B, A});
  EXPECT_EQ(order.getTagOffset(A), 0);
  EXPECT_EQ(order.getTagOffset(B), 1);
  EXPECT_EQ(order.getTagOffset(C), -1);
  EXPECT_EQ(Order({}).getTagOffset(kVorNullTag), -1);

  CVorOrder copy(order);
  EXPECT_TRUE(copy == order);
  copy.removeTagAt(2);
  EXPECT_FALSE(copy == order);  // counts differ
  CVorOrder other = Order({A, C});
  EXPECT_FALSE(copy == other);  // same count, a tag differs
  // Slots past the count do not count: (A, B) with a stale third slot is (A, B).
  EXPECT_TRUE(copy == Order({A, B}));
}

TEST(VorOrder, MatchCountSuperSetAndCompareOrders) {
  struct Case {
    std::vector<VorTag> a, b;
    VorLong matchCount;  // a.getMatchCount(&b)
    bool superSet;       // a.isSuperSet(&b)
    VorLong compared;    // CompareOrders(a, b)
  };
  const Case cases[] = {
      {{A, B, C}, {A, B}, 2, true, 1},  // C against b's null tag past its count
      {{A}, {A, B}, 1, false, 0},  // b holds more tags: still 0
      {{A, B, C}, {}, 0, true, 1},
      {{}, {}, 0, true, 0},
      {{}, {A}, 0, false, -1},
      {{A}, {}, 0, true, 1},
      {{A, B}, {A}, 1, true, 1},
      {{A, B}, {B}, 0, false, -1},
      {{A, B}, {A, B, C}, 2, false, 0},
      {{B}, {A, C}, 0, false, 1},
      {{A, C}, {A, B}, 1, false, 1},
      {{0x80000000u}, {0x00000001u}, 0, false, 1},  // tags compare unsigned
  };
  for (const Case& c : cases) {
    CVorOrder a, b;
    for (VorTag t : c.a) a.addTag(t);
    for (VorTag t : c.b) b.addTag(t);
    SCOPED_TRACE(testing::Message() << "a has " << c.a.size() << ", b has " << c.b.size());
    EXPECT_EQ(a.getMatchCount(&b), c.matchCount);
    EXPECT_EQ(a.isSuperSet(&b), c.superSet);
    EXPECT_EQ(CVorOrder::CompareOrders(a, b), c.compared);
  }
}

class VorOrderStored : public ::testing::TestWithParam<bool> {};

TEST_P(VorOrderStored, CurrentFormatsStoreATagList) {
  VorTestFormat format(0x600, false);
  CVorOrder order = Order({A, 0x12345678u});
  Bytes bytes = VorKeyWriteBytes(GetParam(), [&](CVorStream* s) { order.writeObject(s, 0x1111u); }, &format);
  // The list's count, then the tags.
  EXPECT_EQ(bytes, (Bytes{2, 0, 0x01, 0, 0xC0, 0x5A, 0x78, 0x56, 0x34, 0x12}));
  CVorOrder read = Order({C, D, E});
  VorULong consumed = VorKeyReadBytes(bytes, GetParam(), [&](CVorStream* s) { read.readObject(s, 0x1111u); }, &format);
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_TRUE(read == order);
  // An empty order is an empty list.
  EXPECT_EQ(VorKeyWriteBytes(GetParam(), [&](CVorStream* s) { Order({}).writeObject(s, 0); }, &format),
            (Bytes{0, 0}));
  EXPECT_EQ(CVorOrder::GetFileLength(&format), 20);
  EXPECT_EQ(CVorOrder::GetFileLength(nullptr), 20);
}

TEST_P(VorOrderStored, AStoredListOfFiveTagsKeepsFourAndIsReadToItsEnd) {
  VorTestFormat format(0x600, false);
  Bytes bytes{5, 0};
  for (VorTag tag : {A, B, C, D, E})
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(tag >> (8 * i)));
  bytes.push_back(0x77);  // what follows the order
  CVorOrder read;
  uint8_t next = 0;
  VorULong consumed = VorKeyReadBytes(bytes, GetParam(), [&](CVorStream* s) {
    read.readObject(s, kVorNullTag);
    s->readChunk(&next, 1, kVorNullTag);
  }, &format);
  EXPECT_EQ(Tags(read), (std::vector<VorTag>{A, B, C, D}));
  EXPECT_EQ(next, 0x77);
  EXPECT_EQ(consumed, bytes.size());
}

TEST_P(VorOrderStored, OldFormatsStoreOneTag) {
  VorTestFormat old(0x501, false);
  EXPECT_EQ(VorKeyWriteBytes(GetParam(), [&](CVorStream* s) { Order({A, B}).writeObject(s, 0x1111u); }, &old),
            (Bytes{0x01, 0, 0xC0, 0x5A}));
  EXPECT_EQ(VorKeyWriteBytes(GetParam(), [&](CVorStream* s) { Order({}).writeObject(s, 0x1111u); }, &old),
            (Bytes{0, 0, 0xC0, 0}));
  EXPECT_EQ(CVorOrder::GetFileLength(&old), 4);

  struct Case {
    VorTag stored;
    VorTag read;
  };
  // A stored null tag is the order by object ID; old tags are mapped.
  const VorTag oldID = CVorTagMap::New2Old(kVorIDTag);
  for (const Case& c : {Case{kVorNullTag, kVorIDTag}, Case{A, A}, Case{oldID, kVorIDTag}}) {
    Bytes bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(c.stored >> (8 * i)));
    CVorOrder read = Order({B, C});
    EXPECT_EQ(VorKeyReadBytes(bytes, GetParam(), [&](CVorStream* s) { read.readObject(s, 0x1111u); }, &old), 4u);
    EXPECT_EQ(Tags(read), (std::vector<VorTag>{c.read}));
  }
}

INSTANTIATE_TEST_SUITE_P(ContainerAndFilter, VorOrderStored, ::testing::Bool());

}  // namespace
