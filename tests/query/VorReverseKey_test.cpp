// Reverse keys: mirrored answers and side codes, reverse keys over reverse
// keys, what setKey copies, and the clear failures without an inner key.
#include "query/VorReverseKey.h"

#include <gtest/gtest.h>

#include "query/VorAndKey.h"
#include "query/VorOrKey.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

// Wraps keys in reverse keys and compares both on the same objects. A wrapper asks its inner key
// and swaps 1 and 4 in the result, so most checks hold an inner answer against a mirrored one. The
// remaining tests cover what passes between wrapper and inner key, how copies treat the inner key,
// and which calls need one.
typedef TVorTypeKey<PVorLongType> CLongKey;

// The wrapper shares the key it is given and does not clone it, so a test can change the inner key
// later and see the effect through the wrapper.
TVorSwizzler<CVorReverseKey> Reverse(CVorKey* inner) {
  TVorSwizzler<CVorReverseKey> key(new CVorReverseKey());
  key->setKey(inner);
  return key;
}

class VorReverseKeyTest : public VorKeysTest {};

TEST_F(VorReverseKeyTest, AnswersAndSideCodesAreMirrored) {
  TVorSwizzler<CVorKey> inner(new CLongKey(kVorTestXTag, 5));
  TVorSwizzler<CVorReverseKey> once = Reverse(inner);
  TVorSwizzler<CVorReverseKey> twice = Reverse(once);
  CVorKeyTestNode node(0x815A0080u);
  struct Case {
    VorLong x, inner, reversed;
  };
  // x = 3 lies below 5: the inner key says 1, one reversal gives 4 and the second turns it back
  // into 1.
  for (const Case& c : {Case{3, 1, 4}, Case{8, 4, 1}, Case{5, 2, 2}}) {
    TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(c.x);
    VorLong side = -1;
    EXPECT_EQ(inner->compare(object, -1, &side), c.inner);
    EXPECT_EQ(once->compare(object, -1, &side), c.reversed) << "x " << c.x;
    EXPECT_EQ(side, c.reversed);
    EXPECT_EQ(twice->compare(object, -1, &side), c.inner);  // like the innermost key
    EXPECT_EQ(side, c.inner);
    VorLong index = node.addEntry(object);
    EXPECT_EQ(once->compare(&node, index, &side), c.reversed);
  }
  // 0 and 2 stay: an OR key without terms has no order, an AND key without
  // terms matches.
  VorLong side = -1;
  // The wrapper writes side 0 here, while an OR key without terms leaves the side untouched when
  // it is compared directly.
  EXPECT_EQ(Reverse(new CVorOrKey())->compare(VorKeyTestObject(), -1, &side), 0);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(Reverse(new CVorAndKey())->compare(VorKeyTestObject(), -1, nullptr), 2);
  EXPECT_TRUE(once->isOrderReversed());
}

TEST_F(VorReverseKeyTest, SetKeyMirrorsTheInnerKeysFlagsOperationAndTag) {
  TVorSwizzler<CVorKey> inner(new CLongKey(kVorTestXTag, 5));
  inner->setOperation(kVorGreaterOrEqual);
  inner->setFlag(kVorKeyNoValue | kVorKeyStringAttribute, true);
  inner->setFlag(kVorKeyCaseSensitive, false);
  inner->setFlag(kVorKeyCannotPosition, true);  // not mirrored
  // Reverse calls setKey, so the inner key has to be set up completely before this line.
  TVorSwizzler<CVorReverseKey> key = Reverse(inner);
  EXPECT_EQ(key->getOperation(), kVorGreaterOrEqual);
  EXPECT_EQ(key->getTag(), kVorTestXTag);
  EXPECT_TRUE(key->hasFlag(kVorKeyNoValue));
  EXPECT_TRUE(key->hasFlag(kVorKeyStringAttribute));
  EXPECT_FALSE(key->hasFlag(kVorKeyCaseSensitive));
  EXPECT_FALSE(key->hasFlag(kVorKeyCannotPosition));
  // The reverse key's own mask is never applied: the inner key decides.
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(4);
  inner->setFlag(kVorKeyNoValue, false);
  // 4 lies below 5, so "greater or equal" answers 1 in the inner key, which the wrapper turns into
  // 4.
  EXPECT_EQ(key->compare(object, -1, nullptr), 4);
  key->setOperation(kVorAny);
  EXPECT_EQ(key->compare(object, -1, nullptr), 4);
  // setTag passes the tag on.
  key->setTag(kVorTestYTag);
  EXPECT_EQ(inner->getTag(), kVorTestYTag);
  EXPECT_EQ(key->getValuePtr(kVorLongType), inner->getValuePtr(kVorLongType));
  // 19 is the wrapper's own length, as reported without an inner key; the inner key adds 20.
  EXPECT_EQ(key->getFileLength(nullptr), 19 + 20);
}

TEST_F(VorReverseKeyTest, ClonesCloneTheInnerKey) {
  TVorSwizzler<CVorReverseKey> key = Reverse(new CLongKey(kVorTestXTag, 5));
  TVorSwizzler<CVorKey> copy(key->clone());
  auto* reverse = dynamic_cast<CVorReverseKey*>(copy.get());
  ASSERT_NE(reverse, nullptr);
  ASSERT_NE(reverse->getKey(), nullptr);
  // A shared inner key would tie the copies together, since setTag on one wrapper changes the key
  // inside.
  EXPECT_NE(reverse->getKey(), key->getKey());
  EXPECT_EQ(static_cast<CLongKey*>(reverse->getKey())->value(), 5);
  TVorSwizzler<CVorKey> another(key->getAnother());
  EXPECT_EQ(static_cast<CVorReverseKey*>(another.get())->getKey(), nullptr);
}

TEST_F(VorReverseKeyTest, WithoutAnInnerKeyItFailsClearly) {
  TVorSwizzler<CVorReverseKey> key(new CVorReverseKey());
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  // Comparing and writing need an inner key and fail without one; the calls further down do
  // without.
  VorExpectFails([&] { key->compare(object, -1, nullptr); }, "Reverse key without a key!");
  VorExpectFails([&] { VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, 0); }); },
                 "Reverse key without a key!");
  key->setTag(kVorTestXTag);  // harmless
  EXPECT_EQ(key->getValuePtr(kVorLongType), nullptr);
  EXPECT_EQ(key->getFileLength(nullptr), 19);
  key->setKey(nullptr);
  EXPECT_EQ(key->getKey(), nullptr);
}

}  // namespace
