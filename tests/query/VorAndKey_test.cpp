// AND and range keys: the leading-term count and the side code, empty keys,
// order tags, the range bounds and the shared pool.
#include "query/VorAndKey.h"

#include <gtest/gtest.h>

#include "objects/VorOrder.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

typedef TVorTypeKey<PVorLongType> CLongKey;

CVorKey* LongKey(VorTag tag, VorLong value, VorLong operation) {
  CVorKey* key = new CLongKey(tag, value);
  key->setOperation(operation);
  return key;
}

class VorAndKeyTest : public VorKeysTest {};

TEST_F(VorAndKeyTest, LeadingTermsGiveTheSideCode) {
  // (x > 5, y = 3) on an entry x = 7, y = 4.
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  key->addTerm(LongKey(kVorTestXTag, 5, kVorGreaterThan), -1);
  key->addTerm(LongKey(kVorTestYTag, 3, kVorEqual), -1);
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(7, 4);
  CVorKeyTestNode node(0x815A0080u);
  node.addEntry(object);
  struct Case {
    VorShort leading;
    VorLong answer, side;
  };
  // Leading count 0 is taken as 1: an index walk along x goes on past it.
  for (const Case& c : {Case{1, 4, 2}, Case{0, 4, 2}, Case{2, 4, 4}}) {
    key->setLeadingCount(c.leading);
    VorLong side = -1;
    EXPECT_EQ(key->compare(object, -1, &side), c.answer);
    EXPECT_EQ(side, c.side) << "leading " << c.leading;
    side = -1;
    EXPECT_EQ(key->compare(&node, 0, &side), c.answer);
    EXPECT_EQ(side, c.side);
  }
  // Terms after the first mismatch are not asked: x = 3 fails the first
  // term, and the second term's side code is never taken.
  object->fX = 3;
  key->setLeadingCount(2);
  VorLong side = -1;
  EXPECT_EQ(key->compare(object, -1, &side), 1);
  EXPECT_EQ(side, 1);
  // All terms match.
  object->fX = 6;
  object->fY = 3;
  EXPECT_EQ(key->compare(object, -1, &side), 2);
  EXPECT_EQ(side, 2);
  // The key's own mask applies to the last answer.
  key->setOperation(kVorNotEqual);
  EXPECT_EQ(key->compare(object, -1, &side), 4);
}

TEST_F(VorAndKeyTest, AnAndKeyWithoutTermsMatchesEverything) {
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  VorLong side = 77;
  EXPECT_EQ(key->compare(object, -1, &side), 2);
  EXPECT_EQ(side, 77);  // not set
  EXPECT_EQ(key->getTag(), CVorAndKey::kClassID);
  EXPECT_TRUE(key->hasFlag(kVorKeyReorderable));
}

// A hash level places an AND key where its leading term places the
// entries; a key with no terms keeps the base's hash (0, none).
TEST_F(VorAndKeyTest, AnAndKeyHashesAsItsFirstTerm) {
  for (VorLong value : {0, 7, -123456}) {
    TVorSwizzler<CVorKey> lone(new TVorTypeKey<PVorLongType>(0x5AC07401u, value));
    TVorSwizzler<CVorAndKey> both(new CVorAndKey);
    both->addTerm(new TVorTypeKey<PVorLongType>(0x5AC07401u, value), -1);
    both->addTerm(new TVorTypeKey<PVorLongType>(0x5AC07402u, value + 99), -1);
    EXPECT_NE(lone->getHashValue(), 0u);
    EXPECT_EQ(both->getHashValue(), lone->getHashValue()) << value;
  }
  TVorSwizzler<CVorAndKey> none(new CVorAndKey);
  EXPECT_EQ(none->getHashValue(), 0u);
}

TEST_F(VorAndKeyTest, OrderTagsComeFromTheTermsUntilTheOrderIsFull) {
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  for (VorTag tag : {1u, 2u, 3u}) key->addTerm(LongKey(tag, 0, 2), -1);
  TVorSwizzler<CVorAndKey> inner(new CVorAndKey());
  for (VorTag tag : {4u, 5u}) inner->addTerm(LongKey(tag, 0, 2), -1);
  key->addTerm(inner, -1);
  key->addTerm(LongKey(6, 0, 2), -1);
  CVorOrder order;
  EXPECT_EQ(key->getOrder(&order), 0);
  EXPECT_EQ(order.getCount(), 4);
  EXPECT_EQ(order.getTag(3), 4u);
  CVorOrder fits;
  EXPECT_EQ(inner->getOrder(&fits), 1);
  EXPECT_EQ(fits.getCount(), 2);
}

TEST_F(VorAndKeyTest, RangeKeysBoundBothWays) {
  TVorSwizzler<CVorRangeKey> range(new CVorRangeKey(LongKey(kVorTestXTag, 3, kVorEqual), LongKey(kVorTestXTag, 8, kVorAny)));
  ASSERT_EQ(range->getTermCount(), 2);
  EXPECT_EQ(range->getTermAtOffset(0)->getOperation(), kVorGreaterOrEqual);
  EXPECT_EQ(range->getTermAtOffset(1)->getOperation(), kVorLessOrEqual);
  EXPECT_EQ(range->getTag(), CVorAndKey::kClassID);  // recognised as an AND key
  struct Case {
    VorLong x, answer;
  };
  for (const Case& c : {Case{2, 1}, Case{3, 2}, Case{8, 2}, Case{9, 4}}) {
    TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(c.x);
    EXPECT_EQ(range->compare(object, -1, nullptr), c.answer) << "x " << c.x;
  }
  TVorSwizzler<CVorRangeKey> upper(new CVorRangeKey(nullptr, LongKey(kVorTestXTag, 8, kVorEqual)));
  EXPECT_EQ(upper->getTermCount(), 1);
  EXPECT_EQ(upper->getTermAtOffset(0)->getOperation(), kVorLessOrEqual);
  TVorSwizzler<CVorKey> another(upper->getAnother());
  ASSERT_NE(dynamic_cast<CVorRangeKey*>(another.get()), nullptr);
  EXPECT_EQ(static_cast<CVorRangeKey*>(another.get())->getTermCount(), 0);
}

TEST_F(VorAndKeyTest, AndAndRangeKeysShareOnePoolAndGoBackToItAtOnce) {
  CVorAndKey::FPool.clear();
  {
    TVorSwizzler<CVorKey> a(new CVorAndKey());
    TVorSwizzler<CVorKey> b(new CVorRangeKey());
    TVorSwizzler<CVorKey> c(a->clone());
    EXPECT_EQ(CVorAndKey::FPool.getCount(), 0);
  }
  EXPECT_EQ(CVorAndKey::FPool.getCount(), 3);
  TVorSwizzler<CVorKey> reused(new CVorRangeKey());
  EXPECT_EQ(CVorAndKey::FPool.getCount(), 2);
  EXPECT_GE(CVorAndKey::FPool.getBlockSize(), sizeof(CVorRangeKey));
}

}  // namespace
