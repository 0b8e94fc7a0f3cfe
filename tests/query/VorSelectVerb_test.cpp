// Selection verbs: what each constructor starts from, and copies that share
// the counted fields and copy the owner list.
#include "query/VorSelectVerb.h"

#include <gtest/gtest.h>

#include "query/VorIDKey.h"

namespace {

// Builds selection verbs in each way the constructors allow and checks the selection, value and
// working fields they start with. Reference counts on the keys show who holds them: the test's own
// reference counts as one, and each selection or verb sharing the key adds another. Inner scopes
// end the verbs early so that the counts can be checked again after their release.
constexpr VorTag kXTag = 0x5AC07878u;

// Holds for verbs built from parts or from a selection, but not for a copied verb, which takes
// over the working fields of its source.
void ExpectFreshWorkingFields(const CVorSelectVerb& verb) {
  EXPECT_EQ(verb.fOwners.fCount, 0);
  EXPECT_EQ(verb.fWorkingKey.get(), nullptr);
  EXPECT_EQ(verb.fResult.get(), nullptr);
}

TEST(VorSelectVerbTest, AClassKeyAndValueGiveASelectionWithoutOrder) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(9));
  {
    CVorSelectVerb verb(0x1234u, false, key.get(), 17);
    EXPECT_EQ(verb.fValue, 17);
    EXPECT_EQ(verb.fSelect.getClassID(), 0x1234u);
    EXPECT_FALSE(verb.fSelect.isDeep());
    EXPECT_EQ(verb.fSelect.getKey().get(), key.get());
    EXPECT_EQ(verb.fSelect.getOrder().getCount(), 0);
    // One reference is the test's, the other belongs to the selection inside the verb.
    EXPECT_EQ(key->getRefCount(), 2);
    ExpectFreshWorkingFields(verb);
  }
  EXPECT_EQ(key->getRefCount(), 1);
  CVorSelectVerb keyless(0x1234u, true, nullptr, -1);
  EXPECT_FALSE(keyless.fSelect.hasKey());
}

TEST(VorSelectVerbTest, NoSelectionIsAnyClassDeepWithNothingElse) {
  CVorSelectVerb verb(nullptr, -1);
  EXPECT_EQ(verb.fValue, -1);
  EXPECT_EQ(verb.fSelect.getClassID(), kVorPersistID);
  EXPECT_TRUE(verb.fSelect.isDeep());
  EXPECT_FALSE(verb.fSelect.hasKey());
  EXPECT_EQ(verb.fSelect.getOrder().getCount(), 0);
  ExpectFreshWorkingFields(verb);
}

TEST(VorSelectVerbTest, AGivenSelectionIsCopiedWithItsWholeOrderAndSharedKey) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(4));
  CVorOrder order;
  order.addTag(kXTag);
  // The null tag could pass for an end mark, so the order comparison below includes it on purpose.
  order.addTag(kVorNullTag);
  CVorSelect select(0x99u, false, key.get(), &order);
  CVorSelectVerb verb(&select, 3);
  EXPECT_EQ(verb.fValue, 3);
  EXPECT_EQ(verb.fSelect.getClassID(), 0x99u);
  EXPECT_FALSE(verb.fSelect.isDeep());
  EXPECT_TRUE(verb.fSelect.getOrder() == order);
  EXPECT_EQ(verb.fSelect.getKey().get(), key.get());
  // Three holders: the test, the original selection and the verb's copy of it.
  EXPECT_EQ(key->getRefCount(), 3);
  ExpectFreshWorkingFields(verb);
}

TEST(VorSelectVerbTest, ACopySharesKeysAndResultAndCopiesEveryOwnerEntry) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(4));
  TVorSwizzler<CVorAndKey> working(new CVorAndKey);
  TVorSwizzler<CVorKey> found(new CVorIDKey(5));  // any counted object serves as a result
  {
    CVorSelectVerb verb(0x77u, true, key.get(), 11);
    verb.fWorkingKey = working;
    verb.fResult = found.get();
    verb.fOwners.fCount = 2;
    // Every slot gets its own value although the count says 2; slot 31 gets owner 1031 and use
    // count 31, so a copied slot differs from a default one.
    for (int i = 0; i < CVorIndexOwnerList::kRoom; ++i) {
      verb.fOwners.fEntries[i].fOwnerID = 1000 + i;
      verb.fOwners.fEntries[i].fUseCount = static_cast<VorShort>(i);
    }
    CVorSelectVerb copy(verb);
    EXPECT_EQ(copy.fValue, 11);
    EXPECT_EQ(copy.fSelect.getClassID(), 0x77u);
    EXPECT_EQ(copy.fSelect.getKey().get(), key.get());
    EXPECT_EQ(copy.fWorkingKey.get(), working.get());
    EXPECT_EQ(copy.fResult.get(), found.get());
    EXPECT_EQ(copy.fOwners.fCount, 2);
    // Entries past the count are copied too.
    EXPECT_EQ(copy.fOwners.fEntries[31].fOwnerID, 1031);
    EXPECT_EQ(copy.fOwners.fEntries[31].fUseCount, 31);
    // The test, the first verb and its copy each hold one reference, for this key as for the other
    // two objects.
    EXPECT_EQ(key->getRefCount(), 3);
    EXPECT_EQ(working->getRefCount(), 3);
    EXPECT_EQ(found->getRefCount(), 3);
  }
  // Both verbs released all three.
  EXPECT_EQ(key->getRefCount(), 1);
  EXPECT_EQ(working->getRefCount(), 1);
  EXPECT_EQ(found->getRefCount(), 1);
}

}  // namespace
