// ID keys: ID 0 matches everything and is stored without an ID, other IDs
// order as signed numbers and survive a round trip, the class ID of the
// frame, and the Long pool they share.
#include "query/VorIDKey.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/query/support/VorKeyTestSupport.h"

namespace {

// A test object whose object ID is `id`.
TVorSwizzler<CVorKeyTestObject> WithID(VorObjectID id) {
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  object->CVorRefCntID::setID(id);
  return object;
}

class VorIDKeyTest : public VorKeysTest {};

TEST_F(VorIDKeyTest, IDZeroMatchesEveryObjectAndIsStoredWithoutAnID) {
  TVorSwizzler<CVorIDKey> key(new CVorIDKey(0));
  EXPECT_TRUE(key->hasFlag(kVorKeyNoValue));
  EXPECT_EQ(key->getTag(), kVorIDTag);
  for (VorObjectID id : {0, 1, -7, 0x7FFFFFFF}) EXPECT_EQ(key->compare(WithID(id), -1, nullptr), 2) << id;
  std::vector<uint8_t> bytes = VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, 0); });
  const std::vector<uint8_t> expected{0x64, 0x29, 0x5A, 0x82,  // 0x825A2964
                                      0x02, 0x00, 0x00, 0x00,  // operation 2
                                      0x00, 0x00, 0xC1, 0x5A,  // the object-ID tag
                                      0x00, 0x00,              // the list's count
                                      0xFF};                   // no value, so no ID
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(key->getHashValue(), 0x6B5ACDA5u);
}

TEST_F(VorIDKeyTest, OtherIDsRoundTripAndOrderAsSigned) {
  for (bool filter : {false, true}) {
    TVorSwizzler<CVorIDKey> key(new CVorIDKey(-5));
    VorKeyRoundTrip trip = VorKeyWriteAndRead(key, filter);
    EXPECT_EQ(trip.bytes.size(), 19u);
    EXPECT_EQ(std::vector<uint8_t>(trip.bytes.begin() + 15, trip.bytes.end()),
              (std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF}));
    auto* read = dynamic_cast<CVorIDKey*>(trip.key.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getObjectID(), -5);
    EXPECT_FALSE(read->hasFlag(kVorKeyNoValue));
    struct Case {
      VorObjectID id;
      VorLong answer;
    };
    for (const Case& c : {Case{-5, 2}, Case{-6, 1}, Case{3, 4}, Case{VorObjectID(0x80000000u), 1}}) {
      EXPECT_EQ(read->compare(WithID(c.id), -1, nullptr), c.answer) << c.id;
      CVorKeyTestNode node(0x815A0097u);
      node.addEntry(WithID(c.id));
      EXPECT_EQ(read->compare(&node, 0, nullptr), c.answer) << c.id;
    }
  }
}

TEST_F(VorIDKeyTest, IDKeysShareTheLongPool) {
  TVorTypeKey<PVorLongType>::FPool.clear();
  {
    TVorSwizzler<CVorKey> a(new CVorIDKey(1));
    TVorSwizzler<CVorKey> b(a->clone());
    TVorSwizzler<CVorKey> c(a->getAnother());
    TVorSwizzler<CVorKey> d(new TVorTypeKey<PVorLongType>());
    EXPECT_EQ(static_cast<CVorIDKey*>(b.get())->getObjectID(), 1);
    EXPECT_TRUE(c->hasFlag(kVorKeyNoValue));
    EXPECT_NE(dynamic_cast<CVorIDKey*>(c.get()), nullptr);
  }
  EXPECT_EQ(TVorTypeKey<PVorLongType>::FPool.getCount(), 4);
}

}  // namespace
