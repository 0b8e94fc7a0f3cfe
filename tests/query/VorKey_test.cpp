// The key model: the compare-operation table, keys without a value under
// every mask, the key record and its copies, the class-ID word, the mask
// guard and the two key factories.
#include "query/VorKey.h"

#include <gtest/gtest.h>

#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorOrder.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorEnvironment.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

typedef TVorTypeKey<PVorLongType> CLongKey;

TVorSwizzler<CVorKey> LongKey(VorLong value, VorLong operation, VorTag tag = kVorTestXTag) {
  TVorSwizzler<CVorKey> key(new CLongKey(tag, value));
  key->setOperation(operation);
  return key;
}

TEST(VorKey, CompareOperationMapsEveryOrderingThroughEveryMask) {
  struct Row {
    VorLong mask;
    VorLong below, equal, above, unordered;
  };
  const Row rows[] = {
      {1, 2, 4, 4, 4}, {2, 1, 2, 4, 0}, {3, 2, 2, 4, 0}, {4, 1, 1, 2, 1},
      {5, 2, 4, 2, 4}, {6, 1, 2, 2, 0}, {7, 2, 2, 2, 0}, {0, 1, 1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mask " << row.mask);
    TVorSwizzler<CVorKey> key = LongKey(0, row.mask);
    EXPECT_EQ(key->compareOperation(1), row.below);
    EXPECT_EQ(key->compareOperation(2), row.equal);
    EXPECT_EQ(key->compareOperation(4), row.above);
    EXPECT_EQ(key->compareOperation(0), row.unordered);
  }
}

class VorKeyTest : public VorKeysTest {};

TEST_F(VorKeyTest, AKeyWithoutAValueTakesTheRawOrderingTwoUnderEveryMask) {
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(-40);
  CVorKeyTestNode node(0x815A0080u);
  node.addEntry(VorKeyTestObject(99));
  // mask -> answer for every object and entry
  const VorLong expected[8] = {1, 4, 2, 2, 1, 4, 2, 2};
  for (VorLong mask = 0; mask < 8; ++mask) {
    TVorSwizzler<CVorKey> key = LongKey(5, mask);
    key->setFlag(kVorKeyNoValue, true);
    VorLong side = -1;
    EXPECT_EQ(key->compare(object, -1, &side), expected[mask]) << "mask " << mask;
    EXPECT_EQ(side, expected[mask]);
    EXPECT_EQ(key->compare(&node, 0, &side), expected[mask]) << "mask " << mask;
  }
}

TEST_F(VorKeyTest, TheRecordStartsAndCopiesAsSpecified) {
  CLongKey key(kVorTestXTag, 7);
  EXPECT_EQ(key.getRefCount(), 0);
  EXPECT_EQ(key.getOperation(), 2);
  EXPECT_EQ(key.getFlags(), kVorKeyCaseSensitive | kVorKeyBit28);
  EXPECT_EQ(key.getNextTerm(), nullptr);

  // A copy of a term keeps the flag bits, tag, operation and hash but not
  // its place in the chain, and nobody holds it yet.
  TVorSwizzler<CVorAndKey> chain(new CVorAndKey());
  TVorSwizzler<CVorKey> first = LongKey(1, 6);
  first->setFlag(kVorKeyNoValue | kVorKeyStringAttribute | kVorKeyCannotPosition, true);
  first->setFlag(0x00FFFFFFu, true);  // the low 24 bits are never set
  chain->addTerm(first, -1);
  chain->addTerm(LongKey(2, 2), -1);
  ASSERT_NE(first->getNextTerm(), nullptr);
  TVorSwizzler<CVorKey> copy(first->clone());
  EXPECT_EQ(copy->getNextTerm(), nullptr);
  EXPECT_EQ(copy->getRefCount(), 1);
  EXPECT_EQ(copy->getFlags(), first->getFlags());
  EXPECT_EQ(copy->getFlags() & 0x00FFFFFFu, 0u);
  EXPECT_EQ(copy->getTag(), first->getTag());
  EXPECT_EQ(copy->getOperation(), 6);
  EXPECT_EQ(copy->getHashValue(), first->getHashValue());
}

TEST_F(VorKeyTest, GetOrderAppendsTheTagUntilTheOrderIsFull) {
  CVorOrder order;
  TVorSwizzler<CVorKey> key = LongKey(0, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(key->getOrder(&order), 1);
  EXPECT_EQ(key->getOrder(&order), 0);
  EXPECT_EQ(order.getCount(), 4);
  EXPECT_EQ(order.getTag(3), kVorTestXTag);
  EXPECT_FALSE(key->isOrderReversed());
}

TEST(VorKeyID, CaseSensitivityLivesInBits14And15) {
  CVorKeyID id(0x8294FFFFu);
  id.setCaseSensitivity(VorCaseSensitivity(2));
  EXPECT_EQ(id.get(), 0x8294BFFFu);
  id.setCaseSensitivity(VorCaseSensitivity(0));
  EXPECT_EQ(id.get(), 0x82943FFFu);
  // 1 stands for the current environment's default.
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  ASSERT_NE(environment, nullptr);
  VorCaseSensitivity saved = environment->getDefaultCaseSensitivity();
  environment->setDefaultCaseSensitivity(VorCaseSensitivity(2));
  id.setCaseSensitivity(kVorCaseUseDefault);
  EXPECT_EQ(id.get(), 0x8294BFFFu);
  environment->setDefaultCaseSensitivity(saved);
}

TEST_F(VorKeyTest, TheOperationGuardPutsTheMaskBackOnEveryWayOut) {
  TVorSwizzler<CVorKey> key = LongKey(5, 6);
  {
    CVorKeyOperationGuard guard(key, kVorEqual);
    EXPECT_EQ(key->getOperation(), 2);
  }
  EXPECT_EQ(key->getOperation(), 6);
  try {
    CVorKeyOperationGuard guard(key, kVorLessThan);
    throw int(-3);
  } catch (int) {
  }
  EXPECT_EQ(key->getOperation(), 6);
}

void NotAKey(CVorSwizzler& result) { result = new CVorKeyTestObject(); }

TEST_F(VorKeyTest, GetByClassIDMakesAKeyThroughTheRegistry) {
  TVorSwizzler<CVorKey> key;
  const VorLong value = 42;
  EXPECT_TRUE(CVorKeyBase::GetByClassID(key, 0x825A0000u, kVorTestXTag, &value, 6));
  ASSERT_NE(dynamic_cast<CLongKey*>(key.get()), nullptr);
  EXPECT_EQ(key->getTag(), kVorTestXTag);
  EXPECT_EQ(key->getOperation(), 6);
  EXPECT_EQ(static_cast<CLongKey*>(key.get())->value(), 42);

  // Without a value the key is made but the answer is false.
  EXPECT_FALSE(CVorKeyBase::GetByClassID(key, CVorAndKey::kClassID, 0x1234u, nullptr, 2));
  EXPECT_NE(dynamic_cast<CVorAndKey*>(key.get()), nullptr);
  EXPECT_EQ(key->getTag(), 0x1234u);

  // No metaclass, no factory (the abstract classes), no key: no key.
  registry.add(0x00C100AAu, kVorPersistID, &NotAKey);
  for (VorClassID classID : {0x82777777u, CVorKey::kClassID, 0x82003479u, 0x00C100AAu}) {
    key = LongKey(1, 2);
    EXPECT_FALSE(CVorKeyBase::GetByClassID(key, classID, kVorTestXTag, &value, 2));
    EXPECT_EQ(key, nullptr) << std::hex << classID;
  }
}

TEST_F(VorKeyTest, GetKeyMakesTheTypedKeyOfTheMembersType) {
  TVorSwizzler<CVorKey> key;
  const double value = 7.9;
  // The tag carries its type (Long): the key is a Long key, and the value is
  // converted from the caller's type.
  EXPECT_TRUE(CVorKeyBase::GetKey(key, nullptr, kVorKeyTestClassID, kVorTestXTag, kVorDoubleType, &value, 4));
  ASSERT_NE(dynamic_cast<CLongKey*>(key.get()), nullptr);
  VorLong expected = 0;
  ASSERT_TRUE(CVorType::Convert(kVorDoubleType, &value, kVorLongType, &expected));
  EXPECT_EQ(static_cast<CLongKey*>(key.get())->value(), expected);
  EXPECT_EQ(key->getOperation(), 4);
  EXPECT_FALSE(CVorKeyBase::GetKey(key, nullptr, kVorKeyTestClassID, kVorTestDoubleTag, kVorDoubleType, nullptr, 2));
  EXPECT_NE(dynamic_cast<TVorTypeKey<PVorDoubleType>*>(key.get()), nullptr);
  // A member type without a typed key class yields no key.
  EXPECT_FALSE(CVorKeyBase::GetKey(key, nullptr, kVorKeyTestClassID, 0x52C00001u, kVorLongType, &expected, 2));
  EXPECT_EQ(key, nullptr);
  // A tag without its own type takes the type of the class's member; a
  // class the registry does not know gives no key.
  key = new CVorIDKey(3);  // emptied by the call
  EXPECT_FALSE(CVorKeyBase::GetKey(key, nullptr, 0xC7000004u, 0x00000004u, kVorLongType, &expected, 2));
  EXPECT_EQ(key, nullptr);
}

// A class registered globally with a Long member under a four-character tag.
TEST(VorKeyFactory, GetKeyTakesTheTypeOfTheClassMember) {
  CVorRecordMember* record =
      new CVorRecordMember(new TVorTypeMember<PVorLongType>(0, 0x00000004u, "Count"), 0xC7000004u, "Thing");
  {
    CVorMetaSwizzler holder;  // leaves the global table at the end
    holder.setObject2(new CVorMetaClass(0xC7000004u, 0, "Thing", record, nullptr, nullptr, nullptr, false));
    TVorSwizzler<CVorKey> key;
    VorLong value = 17;
    EXPECT_TRUE(CVorKeyBase::GetKey(key, nullptr, 0xC7000004u, 0x00000004u, kVorLongType, &value, 2));
    auto* typed = dynamic_cast<TVorTypeKey<PVorLongType>*>(key.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->value(), 17);
    EXPECT_EQ(typed->getTag(), 0x00000004u);
    EXPECT_FALSE(CVorKeyBase::GetKey(key, nullptr, 0xC7000004u, 0x00000005u, kVorLongType, &value, 2));
    EXPECT_EQ(key, nullptr);
  }
  EXPECT_EQ(CVorMetaClassBase::GetMeta(0xC7000004u, false), nullptr);
  delete record;
}

}  // namespace
