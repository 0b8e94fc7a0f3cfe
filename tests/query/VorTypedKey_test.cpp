// Typed keys: ordering and signedness per type (objects and entries), a
// randomized check of every mask against a plain reference, NaN's one
// place, the hash values, stored lengths against the bytes each frame
// writes, value exchange, copies, pools and the typed members' getKey.
#include "query/VorTypedKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "objects/VorTypeMember.h"
#include "objects/VorTypedKeySeams.h"
#include "query/VorAndKey.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class VorTypedKeyTest : public VorKeysTest {
 protected:
  // The answer of a key of T on `key` under `operation` for an object whose
  // member of T holds `value`; the same answer is expected of a node entry
  // of that object, with the side code equal to it.
  template <class T>
  VorLong Answer(const typename T::ValueType& key, const typename T::ValueType& value,
                 VorLong operation = kVorEqual) {
    // The key's tag is derived from the same type code that picks the object's member, so the key
    // is compared with exactly the value set here.
    TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
    object->set<T>(value);
    TVorSwizzler<TVorTypeKey<T>> typed(new TVorTypeKey<T>(VorKeyTestTag(T::FTypeCode), key));
    typed->setOperation(operation);
    // No comparison answers -1, so the check that follows shows that compare really wrote the side
    // code.
    VorLong side = -1;
    VorLong answer = typed->compare(object, -1, &side);
    EXPECT_EQ(side, answer);
    // The node's class ID is chosen by type as well, so the entry holds its value in the key's own
    // type.
    CVorKeyTestNode node(VorTypedNodeClassID(T::FTypeCode));
    node.addEntry(object);
    EXPECT_EQ(typed->compare(&node, 0, &side), answer);
    EXPECT_EQ(side, answer);
    return answer;
  }
};

// The answers are 1 when the object's value lies below the key, 2 when the operation accepts it
// and 4 when it lies above. Under "greater or equal" the 7 therefore changes from 4 to 2, while
// the 3 stays at 1.
TEST_F(VorTypedKeyTest, EachTypeOrdersWithItsOwnComparison) {
  // Long 5 under "equal" and "greater or equal".
  EXPECT_EQ(Answer<PVorLongType>(5, 3), 1);
  EXPECT_EQ(Answer<PVorLongType>(5, 5), 2);
  EXPECT_EQ(Answer<PVorLongType>(5, 7), 4);
  EXPECT_EQ(Answer<PVorLongType>(5, 3, kVorGreaterOrEqual), 1);
  EXPECT_EQ(Answer<PVorLongType>(5, 5, kVorGreaterOrEqual), 2);
  EXPECT_EQ(Answer<PVorLongType>(5, 7, kVorGreaterOrEqual), 2);
  // Signedness: ULong 0xFFFFFFFF lies above 1, Long -1 below it.
  EXPECT_EQ(Answer<PVorULongType>(1, 0xFFFFFFFFu), 4);
  // This is the same bit pattern as the ULong above. Only the type makes it -1 and puts it on the
  // other side of 1.
  EXPECT_EQ(Answer<PVorLongType>(1, -1), 1);
  EXPECT_EQ(Answer<PVorShortType>(1, -1), 1);
  EXPECT_EQ(Answer<PVorShortType>(-2, 32767), 4);
  // Boolean compares the stored byte.
  EXPECT_EQ(Answer<PVorBooleanType>(1, 2), 4);
  EXPECT_EQ(Answer<PVorBooleanType>(1, 0), 1);
  EXPECT_EQ(Answer<PVorBooleanType>(0x7F, 0x80), 4);  // unsigned
  // LongLong: (high, low) with the number high * 2^31 + low.
  EXPECT_EQ(Answer<PVorLongLongType>({0, 5}, {0, 5}), 2);
  EXPECT_EQ(Answer<PVorLongLongType>({0, 5}, {1, 0}), 4);
  // The key is 1 * 2^31 and the value is 2^31 - 1, the largest with a zero high part, so the value
  // lies just below.
  EXPECT_EQ(Answer<PVorLongLongType>({1, 0}, {0, 0x7FFFFFFFu}), 1);
  EXPECT_EQ(Answer<PVorLongLongType>({1, 5}, {0, 0x80000005u}), 2);  // outside the form: same number
  // Floating types: +0 equals -0.
  EXPECT_EQ(Answer<PVorFloatType>(0.0f, -0.0f), 2);
  // Infinities take their usual place in the order; only NaN needs a rule of its own.
  EXPECT_EQ(Answer<PVorDoubleType>(1.5, -kInf), 1);
  EXPECT_EQ(Answer<PVorLongDoubleType>(1.5, 1.25), 1);
  // Guid: Data1, Data2, Data3, then the bytes, all unsigned.
  EVorGuid low, high;
  // The top bit is set on purpose: a signed compare of Data1 would put this Guid below the zero
  // one.
  high.Data1 = 0x80000000u;
  EXPECT_EQ(Answer<PVorGuidType>(low, high), 4);
  EVorGuid byte = low;
  // The last byte counts only when everything before it is equal, so this shows that the compare
  // runs to the end.
  byte.Data4[7] = 1;
  EXPECT_EQ(Answer<PVorGuidType>(byte, low), 1);
  EXPECT_EQ(Answer<PVorGuidType>(byte, byte), 2);
}

// Plain operators answer false for every compare with NaN, which would make it equal to all
// numbers and break the order of an index. The keys place it above +infinity and equal to itself.
TEST_F(VorTypedKeyTest, NaNHasOnePlaceAsKeyAndAsEntry) {
  for (double number : {-kInf, -1.0, 0.0, 1e300, kInf}) {
    EXPECT_EQ(Answer<PVorDoubleType>(number, kNaN), 4) << number;  // a NaN entry lies above
    EXPECT_EQ(Answer<PVorDoubleType>(kNaN, number), 1) << number;  // every number below a NaN key
    EXPECT_EQ(Answer<PVorFloatType>(float(number), std::nanf("")), 4) << number;
    EXPECT_EQ(Answer<PVorFloatType>(std::nanf(""), float(number)), 1) << number;
    EXPECT_EQ(Answer<PVorLongDoubleType>(kNaN, number), 1) << number;
  }
  EXPECT_EQ(Answer<PVorDoubleType>(kNaN, kNaN), 2);
  EXPECT_EQ(Answer<PVorFloatType>(std::nanf(""), std::nanf("")), 2);
  EXPECT_EQ(Answer<PVorLongDoubleType>(kNaN, kNaN), 2);
  // Equal is not greater, so NaN against itself is rejected here like any other pair of equal
  // values.
  EXPECT_EQ(Answer<PVorDoubleType>(kNaN, kNaN, kVorGreaterThan), 1);
}

// The reference: a raw ordering of two values and the mask table.
template <class V>
VorLong ReferenceOrdering(V v, V k) {
  // NaN has to be handled before the operators: with one NaN both tests in the last line are
  // false, and the result would wrongly be 2.
  if (std::isnan(double(v)) || std::isnan(double(k)))
    return std::isnan(double(v)) && std::isnan(double(k)) ? 2 : std::isnan(double(v)) ? 4 : 1;
  return v < k ? 1 : k < v ? 4 : 2;
}
// The operation is a set of bits: 1 accepts below, 2 accepts equal, 4 accepts above. Rows are
// masks and columns are orderings. An accepted ordering gives 2, others give a direction: an equal
// value under mask 1 gives 4, under mask 4 it gives 1.
VorLong ReferenceMask(VorLong mask, VorLong ordering) {
  static const VorLong table[8][3] = {{1, 1, 1}, {2, 4, 4}, {1, 2, 4}, {2, 2, 4},
                                      {1, 1, 2}, {2, 4, 2}, {1, 2, 2}, {2, 2, 2}};
  // Orderings are 1, 2 and 4, so they are mapped to columns 0, 1 and 2.
  return table[mask][ordering == 1 ? 0 : ordering == 2 ? 1 : 2];
}

template <class T, class Draw>
void CheckAgainstReference(std::mt19937& random, Draw draw) {
  typedef typename T::ValueType V;
  for (int i = 0; i < 3000; ++i) {
    V k = draw(random);
    // About a quarter of the values repeat the key. Two free draws of a 32-bit type would almost
    // never be equal, and the middle column would go untested.
    V v = random() % 4 == 0 ? k : draw(random);
    VorLong mask = VorLong(random() % 8);
    TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
    object->set<T>(v);
    TVorSwizzler<TVorTypeKey<T>> key(new TVorTypeKey<T>(VorKeyTestTag(T::FTypeCode), k));
    key->setOperation(mask);
    // The assertion ends only this helper, so the remaining types are still checked after a
    // failure.
    ASSERT_EQ(key->compare(object, -1, nullptr), ReferenceMask(mask, ReferenceOrdering(v, k)))
        << "mask " << mask << " value " << double(v) << " key " << double(k);
  }
}

TEST_F(VorTypedKeyTest, RandomValuesUnderEveryMaskFollowAPlainReference) {
  // The fixed seed makes a run repeatable, and the one generator is passed on through all the
  // calls, so adding or moving a call changes the values drawn after it.
  std::mt19937 random(7);
  auto small = [](std::mt19937& r) { return int(r() % 9) - 4; };
  // This gives 0, 85, 170 and 255, two on each side of 128, so a signed compare of the byte would
  // fail.
  CheckAgainstReference<PVorBooleanType>(random, [](std::mt19937& r) { return uint8_t(r() % 4 * 85); });
  CheckAgainstReference<PVorShortType>(random, [](std::mt19937& r) { return VorShort(r()); });
  CheckAgainstReference<PVorULongType>(random, [](std::mt19937& r) { return VorULong(r()); });
  CheckAgainstReference<PVorLongType>(random, [](std::mt19937& r) { return VorLong(r()); });
  // Long is drawn a second time from -4 to 4, where neighbours and equal values are common.
  CheckAgainstReference<PVorLongType>(random, [&](std::mt19937& r) { return VorLong(small(r)); });
  // A third of the draws are NaN or an infinity and a sixth are signed zeros. The rest are halves
  // from -2 to 2, which float and double both hold exactly.
  auto floating = [&](std::mt19937& r) {
    switch (r() % 6) {
      case 0: return kNaN;
      case 1: return r() % 2 ? kInf : -kInf;
      case 2: return r() % 2 ? 0.0 : -0.0;
      default: return double(small(r)) / 2;
    }
  };
  CheckAgainstReference<PVorFloatType>(random, [&](std::mt19937& r) { return float(floating(r)); });
  CheckAgainstReference<PVorDoubleType>(random, floating);
  CheckAgainstReference<PVorLongDoubleType>(random, floating);
}

// The object has no member under the first tag, so the key's 0 meets a zero and is equal. Once the
// tag names a real member, its 9 lies above 0. With the no-value flag the ordering is taken as
// equal, which "less than" then rejects with 4.
TEST_F(VorTypedKeyTest, AMissingMemberComparesAsZeroAndNoValueMatches) {
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(9);
  TVorSwizzler<TVorTypeKey<PVorLongType>> key(new TVorTypeKey<PVorLongType>(kVorTestMissingTag, 0));
  EXPECT_EQ(key->compare(object, -1, nullptr), 2);
  key->setTag(kVorTestXTag);
  EXPECT_EQ(key->compare(object, -1, nullptr), 4);
  key->setFlag(kVorKeyNoValue, true);
  EXPECT_EQ(key->compare(object, -1, nullptr), 2);
  key->setOperation(kVorLessThan);
  EXPECT_EQ(key->compare(object, -1, nullptr), 4);
}

// Integer keys are combined with the seed 0x6B5ACDA5 by exclusive or, after sign extension: Short
// -1 becomes 0xFFFFFFFF and gives the inverted seed. A result of 0 is answered as 1, and
// 0xFFFFFFFF as 0xFFFFFFFE. A LongLong uses its low part, or the high part when the low one is 0.
TEST_F(VorTypedKeyTest, HashValues) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to plain function pointers, which lets one table hold keys
    // of different types.
    VorULong (*hash)();
    VorULong expected;
  };
  // Floating keys add the seed as a number, 1801112997. In float the sum rounds to a multiple of
  // 128, hence 1801112960. Fractions are cut off, so -0.5 becomes 0 and then 1. Sums too large end
  // at 0xFFFFFFFE; sums far below the range, and NaN, give 0x80000000.
  const Case cases[] = {
      {"Long 0", [] { return TVorTypeKey<PVorLongType>(0, 0).getHashValue(); }, 0x6B5ACDA5u},
      {"Long seed", [] { return TVorTypeKey<PVorLongType>(0, 0x6B5ACDA5).getHashValue(); }, 1u},
      {"Long ~seed", [] { return TVorTypeKey<PVorLongType>(0, VorLong(~0x6B5ACDA5u)).getHashValue(); }, 0xFFFFFFFEu},
      {"ULong 1", [] { return TVorTypeKey<PVorULongType>(0, 1).getHashValue(); }, 0x6B5ACDA4u},
      {"Short -1", [] { return TVorTypeKey<PVorShortType>(0, -1).getHashValue(); }, ~0x6B5ACDA5u},
      {"Boolean 1", [] { return TVorTypeKey<PVorBooleanType>(0, 1).getHashValue(); }, 0x6B5ACDA4u},
      {"LongLong low 5", [] { return TVorTypeKey<PVorLongLongType>(0, {9, 5}).getHashValue(); }, 0x6B5ACDA0u},
      {"LongLong high 3", [] { return TVorTypeKey<PVorLongLongType>(0, {3, 0}).getHashValue(); }, 0x6B5ACDA6u},
      {"Double 0", [] { return TVorTypeKey<PVorDoubleType>(0, 0.0).getHashValue(); }, 1801112997u},
      {"Float 0", [] { return TVorTypeKey<PVorFloatType>(0, 0.0f).getHashValue(); }, 1801112960u},
      {"LongDouble 0", [] { return TVorTypeKey<PVorLongDoubleType>(0, 0.0).getHashValue(); }, 1801112997u},
      {"Double 2^31", [] { return TVorTypeKey<PVorDoubleType>(0, 2147483648.0).getHashValue(); }, 0xEB5ACDA5u},
      {"Float 3e9", [] { return TVorTypeKey<PVorFloatType>(0, 3e9f).getHashValue(); }, 0xFFFFFFFEu},
      {"Double -1.8e9-1", [] { return TVorTypeKey<PVorDoubleType>(0, -1801112998.0).getHashValue(); }, 0xFFFFFFFEu},
      {"Double sum -0.5", [] { return TVorTypeKey<PVorDoubleType>(0, -1801112997.5).getHashValue(); }, 1u},
      {"Double sum -2", [] { return TVorTypeKey<PVorDoubleType>(0, -1801112999.0).getHashValue(); }, 0xFFFFFFFEu},
      {"Double -5e9", [] { return TVorTypeKey<PVorDoubleType>(0, -5e9).getHashValue(); }, 0x80000000u},
      {"Double NaN", [] { return TVorTypeKey<PVorDoubleType>(0, kNaN).getHashValue(); }, 0x80000000u},
      {"Double inf", [] { return TVorTypeKey<PVorDoubleType>(0, kInf).getHashValue(); }, 0xFFFFFFFEu},
      // The CRC of sixteen zero bytes from 0xFFFF is 0xFFCF, sign-extended.
      {"Guid zero", [] { return TVorTypeKey<PVorGuidType>(0, EVorGuid()).getHashValue(); }, 0x94A5326Au},
  };
  for (const Case& c : cases) EXPECT_EQ(c.hash(), c.expected) << c.what;
}

// The expected values follow from the exclusive or with the seed: 2 turns the final A5 into A7,
// and 3 turns it into A6.
TEST_F(VorTypedKeyTest, TheHashIsCachedUntilTheValueChanges) {
  TVorTypeKey<PVorLongType> key(0, 0);
  EXPECT_EQ(key.getHashValue(), 0x6B5ACDA5u);
  VorLong* field = static_cast<VorLong*>(key.getValuePtr(kVorLongType));
  *field = 1;  // writers through the pointer leave the cache alone
  // The old hash is still answered although the field now holds 1. Whoever writes through the
  // pointer must use setValue if the hash is to follow.
  EXPECT_EQ(key.getHashValue(), 0x6B5ACDA5u);
  const VorLong two = 2;
  EXPECT_TRUE(key.setValue(kVorLongType, &two));
  EXPECT_EQ(key.getHashValue(), 0x6B5ACDA7u);
  const double three = 3.0;
  EXPECT_TRUE(key.setValue(kVorDoubleType, &three));  // converted, cache cleared
  EXPECT_EQ(key.getHashValue(), 0x6B5ACDA6u);
}

// The head takes 15 bytes: class ID, operation and tag at 4 each, the list count at 2 and the
// no-value byte. The value follows, so a Long writes 19 and a LongDouble, at 10 bytes, writes 25.
// The announced length may be larger but must not be smaller.
TEST_F(VorTypedKeyTest, StoredLengthsCoverTheBytesEachFrameWrites) {
  struct Case {
    const char* what;
    CVorKey* key;
    VorLong length, written;
  };
  const Case cases[] = {
      {"Boolean", new TVorTypeKey<PVorBooleanType>(1, 1), 17, 16},
      {"Short", new TVorTypeKey<PVorShortType>(1, 1), 18, 17},
      {"ULong", new TVorTypeKey<PVorULongType>(1, 1), 20, 19},
      {"Long", new TVorTypeKey<PVorLongType>(1, 1), 20, 19},
      {"LongLong", new TVorTypeKey<PVorLongLongType>(1, {0, 1}), 24, 23},
      {"Float", new TVorTypeKey<PVorFloatType>(1, 1.0f), 20, 19},
      {"Double", new TVorTypeKey<PVorDoubleType>(1, 1.0), 24, 23},
      {"LongDouble", new TVorTypeKey<PVorLongDoubleType>(1, 1.0), 25, 25},
      {"Guid", new TVorTypeKey<PVorGuidType>(1, EVorGuid()), 32, 31},
  };
  for (const Case& c : cases) {
    // From here the swizzler holds the key and releases it at the end of the round; the table
    // keeps only the bare pointer.
    TVorSwizzler<CVorKey> key(c.key);
    std::vector<uint8_t> bytes = VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, 0); });
    EXPECT_EQ(key->getFileLength(nullptr), c.length) << c.what;
    EXPECT_EQ(VorLong(bytes.size()), c.written) << c.what;
    EXPECT_LE(VorLong(bytes.size()), key->getFileLength(nullptr)) << c.what;
    // Without a value the frame is the head alone.
    key->setFlag(kVorKeyNoValue, true);
    EXPECT_EQ(VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, 0); }).size(), 15u) << c.what;
  }
}

TEST_F(VorTypedKeyTest, TheStoredClassIDHasNoCaseSensitivity) {
  EXPECT_EQ(TVorTypeKey<PVorLongType>::StoredClassID(), 0x825A0000u);
  EXPECT_EQ(TVorTypeKey<PVorGuidType>::StoredClassID(), 0x82E00000u);
  // The value held is 1 but the byte written is 0xFF, so a stored Boolean is not a copy of the
  // field.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorBooleanType>(0x50C00001u, 1));
  std::vector<uint8_t> bytes = VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, 0); });
  const std::vector<uint8_t> expected{0x00, 0x00, 0x50, 0x82,  // class ID
                                      0x02, 0x00, 0x00, 0x00,  // operation
                                      0x01, 0x00, 0xC0, 0x50,  // tag
                                      0x00, 0x00,              // the list's count
                                      0x00,                    // has a value
                                      0xFF};                   // true
  EXPECT_EQ(bytes, expected);
}

TEST_F(VorTypedKeyTest, ValuesAreExchangedByTypeCode) {
  TVorTypeKey<PVorLongType> key(kVorTestXTag, 7);
  double asDouble = 0;
  EXPECT_TRUE(key.getValue(kVorDoubleType, &asDouble));
  EXPECT_EQ(asDouble, 7.0);
  VorLong asLong = 0;
  EXPECT_TRUE(key.getValue(kVorLongType, &asLong));
  EXPECT_EQ(asLong, 7);
  const double value = 7.9;
  VorLong converted = 0;
  // The expected number comes from the converter itself, so this test does not settle how 7.9
  // becomes a Long, only that the key goes the same way.
  ASSERT_TRUE(CVorType::Convert(kVorDoubleType, &value, kVorLongType, &converted));
  EXPECT_TRUE(key.setValue(kVorDoubleType, &value));
  EXPECT_EQ(key.value(), converted);
  // A pair the converter does not handle answers false and keeps the value.
  const EVorLongLong big(1, 1);
  EXPECT_FALSE(key.setValue(kVorLongLongType, &big));
  EXPECT_EQ(key.value(), converted);
  // The type code asked for makes no difference: the pointer leads to the key's own field, a Long
  // here. A caller that wrote a double through it would overrun the field.
  EXPECT_EQ(key.getValuePtr(kVorDoubleType), &key.value());
}

TEST_F(VorTypedKeyTest, ClonesCopyAndGetAnotherStartsAfresh) {
  TVorSwizzler<CVorAndKey> chain(new CVorAndKey());
  auto* term = new TVorTypeKey<PVorDoubleType>(kVorTestDoubleTag, 2.5);
  term->setOperation(kVorLessOrEqual);
  chain->addTerm(term, -1);
  // A second term is added so that the first one has a follower. Only then does the missing
  // follower in the clone show that links are not copied.
  chain->addTerm(new TVorTypeKey<PVorDoubleType>(kVorTestDoubleTag, 1.0), -1);
  TVorSwizzler<CVorKey> copy(term->clone());
  auto* typed = dynamic_cast<TVorTypeKey<PVorDoubleType>*>(copy.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->value(), 2.5);
  EXPECT_EQ(typed->getOperation(), kVorLessOrEqual);
  EXPECT_EQ(typed->getNextTerm(), nullptr);
  // Only the class is carried over: the tag, the value 2.5 and the operation of the original are
  // all left behind.
  TVorSwizzler<CVorKey> another(term->getAnother());
  typed = dynamic_cast<TVorTypeKey<PVorDoubleType>*>(another.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->getTag(), kVorNullTag);
  EXPECT_EQ(typed->value(), 0.0);
  EXPECT_EQ(typed->getOperation(), kVorEqual);
}

TEST_F(VorTypedKeyTest, EachClassHasItsPoolAndDestroyedKeysGoBackAtOnce) {
  // The pools are static members and may hold keys released by earlier tests.
  TVorTypeKey<PVorShortType>::FPool.clear();
  TVorTypeKey<PVorGuidType>::FPool.clear();
  {
    TVorSwizzler<CVorKey> a(new TVorTypeKey<PVorShortType>());
    TVorSwizzler<CVorKey> b(new TVorTypeKey<PVorShortType>());
    TVorSwizzler<CVorKey> c(new TVorTypeKey<PVorGuidType>());
  }
  EXPECT_EQ(TVorTypeKey<PVorShortType>::FPool.getCount(), 2);
  EXPECT_EQ(TVorTypeKey<PVorGuidType>::FPool.getCount(), 1);
  // Blocks are exactly the size of one class, so a pool must not be used for a larger class.
  EXPECT_EQ(TVorTypeKey<PVorGuidType>::FPool.getBlockSize(), sizeof(TVorTypeKey<PVorGuidType>));
}

TEST_F(VorTypedKeyTest, TypedMembersMakeTheirKeysThroughTheSeam) {
  struct Case {
    CVorMember* member;
    VorClassID keyClass;
  };
  const Case cases[] = {
      {new TVorTypeMember<PVorBooleanType>(0, kVorTestBooleanTag, "m"), 0x82500000u},
      {new TVorTypeMember<PVorShortType>(0, kVorTestShortTag, "m"), 0x82560000u},
      {new TVorTypeMember<PVorULongType>(0, kVorTestULongTag, "m"), 0x82580000u},
      {new TVorTypeMember<PVorLongType>(0, kVorTestXTag, "m"), 0x825A0000u},
      {new TVorTypeMember<PVorLongLongType>(0, kVorTestLongLongTag, "m"), 0x825E0000u},
      {new TVorTypeMember<PVorFloatType>(0, kVorTestFloatTag, "m"), 0x82640000u},
      {new TVorTypeMember<PVorDoubleType>(0, kVorTestDoubleTag, "m"), 0x82680000u},
      {new TVorTypeMember<PVorLongDoubleType>(0, kVorTestLongDoubleTag, "m"), 0x826C0000u},
      {new TVorTypeMember<PVorGuidType>(0, kVorTestGuidTag, "m"), 0x82E00000u},
  };
  ASSERT_EQ(VorGetTypedKeySeams().makeTypedKey, &VorNewTypedKey);  // installed by the start-up
  for (const Case& c : cases) {
    TVorSwizzler<CVorKey> key(c.member->getKey());
    ASSERT_NE(key, nullptr);
    // The key is of the class registered under that class ID, on the null
    // tag, holding zero: made again by class ID, it is of the same class.
    TVorSwizzler<CVorKey> byClass;
    // The result is ignored because no value is passed and a key is made all the same; the next
    // line checks for the key itself.
    CVorKeyBase::GetByClassID(byClass, c.keyClass, kVorNullTag, nullptr, 2);
    ASSERT_NE(byClass, nullptr);
    EXPECT_EQ(typeid(*key.get()), typeid(*byClass.get()));
    EXPECT_EQ(key->getTag(), kVorNullTag);
    // No member has the null tag, so the object side counts as zero and equals the zero the new
    // key holds.
    EXPECT_EQ(key->compare(VorKeyTestObject(), -1, nullptr), 2);  // the object's zero
    delete c.member;
  }
  // These two type codes have no typed key, and the maker answers null for them, so its callers
  // have to test the result.
  EXPECT_EQ(VorNewTypedKey(kVorBlobStringType, 0, nullptr), nullptr);
  EXPECT_EQ(VorNewTypedKey(kVorCharType, 0, nullptr), nullptr);
}

}  // namespace
