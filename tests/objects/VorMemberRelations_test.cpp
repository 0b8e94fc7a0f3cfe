// Relations by value: a Long field related to the referent whose "Value"
// holds the same number, found, adopted, orphaned and iterated through the
// database.
#include <gtest/gtest.h>

#include "objects/VorMember.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"

namespace {

class VorMemberRelationsTest : public VorObjectsTest {
 public:
  ~VorMemberRelationsTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectsTest::SetUp();
    installKeys();
    VorNewReferent(seven, database, 11)->fValue = 7;
    VorNewReferent(answer, database, 13)->fValue = 42;
  }
  CVorMember* key = VorTestOwner::Member(kVorTestKeyTag);
  TVorSwizzler<VorTestReferent> seven, answer;
};

TEST_F(VorMemberRelationsTest, TheRelativeIsTheObjectWhoseRelatedMemberHoldsTheValue) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database)->fKey = 42;
  CVorSwizzler found;
  key->getRelative(found, owner, owner);
  EXPECT_EQ(found, answer.get());
  EXPECT_EQ(database.searches, (std::vector<VorClassID>{VorTestReferent::kClassID}));
  EXPECT_EQ(key->getRelativeCount(owner, owner), 1);
  owner->fKey = 5;  // nobody holds 5
  key->getRelative(found, owner, owner);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(key->getRelativeCount(owner, owner), 0);
  EXPECT_EQ(owner->getRelativeCount(kVorTestKeyTag), 0);
  owner->fKey = 7;
  owner->getRelative(found, kVorTestKeyTag);
  EXPECT_EQ(found, seven.get());
  owner->getRelative(found, 0x12345678u);  // no such member: emptied
  EXPECT_EQ(found, nullptr);

  // Without a database nothing is looked up: the reference stays.
  owner->setParent(nullptr);
  found = answer.get();
  key->getRelative(found, owner, owner);
  EXPECT_EQ(found, answer.get());
  EXPECT_EQ(database.searches.size(), 6u);  // one for each lookup above
}

TEST_F(VorMemberRelationsTest, AMemberWithoutRelationRelatesNothing) {
  CVorMember* plainLong = VorTestReferent().getMemberByTag(kVorTestValueTag);
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  CVorSwizzler found(seven.get());
  plainLong->getRelative(found, seven, seven);
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(plainLong->adopt(seven, seven, answer));
  EXPECT_FALSE(plainLong->orphan(seven, seven, answer, false));
  EXPECT_EQ(seven->fValue, 7);
  EXPECT_TRUE(database.searches.empty());
}

TEST_F(VorMemberRelationsTest, AdoptCopiesTheIdentifyingValue) {
  // A never-stored owner takes it straight into its field, unreported; its
  // first use adds it to the database.
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  EXPECT_TRUE(key->adopt(owner, owner, answer));
  EXPECT_EQ(owner->fKey, 42);
  EXPECT_TRUE(database.changes.empty());
  EXPECT_EQ(database.log, (std::vector<std::string>{"add 0"}));

  // A stored owner changes through its value by tag: reported changed.
  TVorSwizzler<VorTestOwner> stored;
  VorNewOwner(stored, database, 64, 3);
  database.changes.clear();
  EXPECT_TRUE(stored->adopt(kVorTestKeyTag, seven));
  EXPECT_EQ(stored->fKey, 7);
  ASSERT_FALSE(database.changes.empty());
  EXPECT_EQ(database.changes.back().second, kVorChanged);
  // The same value again changes nothing and adopts nothing.
  EXPECT_FALSE(key->adopt(stored, stored, seven));
}

TEST_F(VorMemberRelationsTest, OrphanFindsTheRelativeFirstAndResetsTheField) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3)->fKey = 42;
  EXPECT_TRUE(owner->orphan(kVorTestKeyTag, nullptr, false));
  EXPECT_EQ(owner->fKey, 0);
  EXPECT_EQ(database.searches.size(), 1u);  // found while the field held 42
  EXPECT_FALSE(owner->orphan(kVorTestKeyTag, nullptr, false));  // nothing left to reset

  // An owning member removes the relative from its database.
  key->setOwning(true);
  owner->fKey = 42;
  database.log.clear();
  EXPECT_TRUE(key->orphan(owner, owner, nullptr, true));
  key->setOwning(false);
  EXPECT_EQ(owner->fKey, 0);
  EXPECT_EQ(database.log, (std::vector<std::string>{"remove 13"}));
}

TEST_F(VorMemberRelationsTest, TheIteratorSelectsTheObjectsSharingTheValue) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database)->fKey = 42;
  TVorSwizzler<CVorIterator> iterator;
  owner->getIterator(iterator, kVorTestKeyTag, true, -1);
  ASSERT_EQ(database.iteratorSelections.size(), 1u);
  const CVorSelect& plain = database.iteratorSelections[0];
  EXPECT_EQ(plain.getClassID(), VorTestReferent::kClassID);
  EXPECT_TRUE(plain.isDeep());
  auto* valueKey = dynamic_cast<TVorTypeKey<PVorLongType>*>(plain.getKey().get());
  ASSERT_NE(valueKey, nullptr);
  EXPECT_EQ(valueKey->getTag(), kVorTestKeyTag);
  VorLong held = 0;
  ASSERT_TRUE(valueKey->getValue(kVorLongType, &held));
  EXPECT_EQ(held, 42);

  TVorSwizzler<CVorKey> extra(new CVorIDKey(9));
  CVorOrder order;
  order.addTag(kVorTestValueTag);
  owner->getIterator(iterator, kVorTestKeyTag, extra, &order, false, 2);
  ASSERT_EQ(database.iteratorSelections.size(), 2u);
  const CVorSelect& combined = database.iteratorSelections[1];
  EXPECT_TRUE(combined.getOrder() == order);
  auto* both = dynamic_cast<CVorAndKey*>(combined.getKey().get());
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->getTermAtOffset(1), extra.get());

  // No member with the tag, or no database: no iterator, no search.
  owner->getIterator(iterator, 0x12345678u, true, -1);
  owner->setParent(nullptr);
  owner->getIterator(iterator, kVorTestKeyTag, true, -1);
  EXPECT_EQ(database.iteratorSelections.size(), 2u);
  EXPECT_EQ(iterator, nullptr);
}

}  // namespace
