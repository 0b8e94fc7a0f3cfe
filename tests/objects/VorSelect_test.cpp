// Selections: the one-tag order, and copies that share or clone the key.
#include "objects/VorSelect.h"

#include <gtest/gtest.h>

#include "objects/VorTypedKeySeams.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "tests/support/VorFailure.h"

namespace {

constexpr VorTag kXTag = 0x5AC07878u;
constexpr VorTag kYTag = 0x5AC07979u;

TEST(VorSelectTest, ATagGivesAnOrderOfThatOneTagEvenTheNullTag) {
  CVorSelect named(0x1234u, false, nullptr, kXTag);
  EXPECT_EQ(named.getOrder().getCount(), 1);
  EXPECT_EQ(named.getOrder().getTag(0), kXTag);
  EXPECT_FALSE(named.isDeep());
  EXPECT_EQ(named.getClassID(), 0x1234u);
  CVorSelect null(0x1234u, true, nullptr, kVorNullTag);
  EXPECT_EQ(null.getOrder().getCount(), 1);
  EXPECT_EQ(null.getOrder().getTag(0), kVorNullTag);
  // The order pointer form: none given is an empty order.
  CVorSelect none(0x1234u, true, nullptr, static_cast<const CVorOrder*>(nullptr));
  EXPECT_EQ(none.getOrder().getCount(), 0);
}

TEST(VorSelectTest, ATagFormTakesAKeyReference) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(7));
  {
    CVorSelect select(0x1234u, true, key.get(), kXTag);
    EXPECT_EQ(select.getKey().get(), key.get());
    EXPECT_EQ(key->getRefCount(), 2);
  }
  EXPECT_EQ(key->getRefCount(), 1);
}

// An AND key of two typed terms, held by `holder`.
CVorAndKey* TwoTermKey(TVorSwizzler<CVorKey>& holder) {
  CVorAndKey* both = new CVorAndKey;
  holder = both;
  both->addTerm(new TVorTypeKey<PVorLongType>(kXTag, 5), -1);
  both->addTerm(new TVorTypeKey<PVorLongType>(kYTag, 6), -1);
  return both;
}

TEST(VorSelectTest, ACopySharesTheKeyAndACloneHasItsOwnTerms) {
  TVorSwizzler<CVorKey> holder;
  CVorAndKey* both = TwoTermKey(holder);
  CVorOrder order;
  order.addTag(kXTag);
  order.addTag(kYTag);
  CVorSelect source(0x4321u, false, both, &order);
  ASSERT_EQ(both->getRefCount(), 2);

  CVorSelect shared(source, false);
  EXPECT_EQ(shared.getKey().get(), both);
  EXPECT_EQ(both->getRefCount(), 3);

  CVorSelect cloned(source, true);
  EXPECT_EQ(both->getRefCount(), 3);  // the clone took no reference to it
  EXPECT_FALSE(cloned.isDeep());
  EXPECT_EQ(cloned.getClassID(), 0x4321u);
  EXPECT_TRUE(cloned.getOrder() == order);
  auto* copy = dynamic_cast<CVorAndKey*>(cloned.getKey().get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, both);
  EXPECT_EQ(copy->getRefCount(), 1);
  ASSERT_EQ(copy->getTermCount(), 2);
  for (VorShort i = 0; i < 2; ++i) {
    EXPECT_NE(copy->getTermAtOffset(i), both->getTermAtOffset(i)) << i;
    EXPECT_EQ(copy->getTermAtOffset(i)->getTag(), both->getTermAtOffset(i)->getTag()) << i;
  }
  VorLong value = 0;
  ASSERT_TRUE(copy->getTermAtOffset(1)->getValue(0x5A, &value));
  EXPECT_EQ(value, 6);
}

TEST(VorSelectTest, CloningWithoutAKeyOrWithoutTheKeysLayer) {
  CVorSelect keyless(0x1234u, true, nullptr, kXTag);
  CVorSelect copy(keyless, true);
  EXPECT_FALSE(copy.hasKey());
  EXPECT_EQ(copy.getOrder().getTag(0), kXTag);

  TVorSwizzler<CVorKey> key(new CVorIDKey(3));
  CVorSelect keyed(0x1234u, true, key.get(), kXTag);
  VorTypedKeySeams& seams = VorGetTypedKeySeams();
  auto saved = seams.cloneKey;
  seams.cloneKey = nullptr;
  VorExpectFails([&] { CVorSelect failed(keyed, true); }, "Keys cannot be made yet!");
  CVorSelect shared(keyed, false);  // sharing needs no keys layer
  seams.cloneKey = saved;
  EXPECT_EQ(shared.getKey().get(), key.get());
  EXPECT_EQ(key->getRefCount(), 3);
}

}  // namespace
