// The typed families after start-up: their node classes registered with
// their key managers, the pools they count, and a class with a Long index
// that adds, finds, walks and removes its objects through it.
#include "typed/VorTypedFamily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "database/catalogue/VorMetaClassTable.h"

#include "query/VorTypedKey.h"
#include "typed/VorTypedFamilies.h"
#include "typed/support/VorTypedTestSupport.h"
#include "typed/support/VorTypedTypes.h"

namespace {

template <class C>
class VorTypedFamilyTest : public testing::Test {};
TYPED_TEST_SUITE(VorTypedFamilyTest, VorTypedFamilyTypes);

// After start-up the node class is registered under its ID and name with
// the type's forwarder as key manager and the node's factory; the typed key
// class beside it carries its own name; both are made by class ID.
TYPED_TEST(VorTypedFamilyTest, TheNodeAndKeyClassesAreRegisteredAfterStartUp) {
  typedef typename TypeParam::Type T;
  typedef TVorTypedNodeOf<TypeParam> Node;
  const VorTypedExpected* expected = VorTypedExpectedOf(T::FTypeCode);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(Node::kClassID, expected->nodeClassID);
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(expected->nodeClassID);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->getName(), expected->nodeName);
  EXPECT_EQ(CVorMetaClassBase::FindByName(expected->nodeName), meta);
  EXPECT_EQ(meta->getKeyManager(), &TypeParam::KeyManager);
  EXPECT_EQ(meta->getFactory(), &Node::New);
  ASSERT_NE(Node::FMeta, nullptr);
  EXPECT_EQ(Node::FMeta->get(), meta);
  EXPECT_EQ(meta->getMemberListVariable(), &Node::FMembers);
  CVorSwizzler made;
  CVorMetaClassBase::GetObject(made, expected->nodeClassID, nullptr);
  auto* node = dynamic_cast<Node*>(made.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getClassID(), expected->nodeClassID);
  EXPECT_EQ(node->getMaxCount(), 32);
  EXPECT_EQ(node->getChildOffset(node), -1);
  EXPECT_EQ(node->forgetChildren(0), 0);

  CVorMetaClassBase* key = CVorMetaClassBase::FindByID(TVorTypeKey<T>::kClassID);
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->getName(), expected->keyName);
  CVorMetaClassBase::GetObject(made, TVorTypeKey<T>::kClassID, nullptr);
  EXPECT_NE(dynamic_cast<TVorTypeKey<T>*>(made.get()), nullptr);
}

// Every family, the three text ones too, counts itself into the Long pool, and each but the Long one
// into its own value-key pool.
TYPED_TEST(VorTypedFamilyTest, ThePoolsCountTheirFamilies) {
  typedef typename TypeParam::Type T;
  CVorKeyPool& longPool = TVorTypeKey<PVorLongType>::FPool;
  EXPECT_EQ(longPool.getUseCount(), 12);
  EXPECT_TRUE(longPool.isMade());
  CVorKeyPool& own = TVorTypeKey<T>::FPool;
  EXPECT_EQ(own.getUseCount(), &own == &longPool ? 12 : 1);
  EXPECT_TRUE(own.isMade());
}

// Only (1, 0xFFFF) and (0, 0xFFFF) act; a second start registers nothing
// twice; an exit and a start again give the same registration.
TEST(VorTypedFamilies, OnlyTheStartAndExitPairsActAndNothingIsRegisteredTwice) {
  typedef TVorTypedNodeOf<PVorDoubleIndirectIndexClassTraits> Node;
  CVorKeyPool& longPool = TVorTypeKey<PVorLongType>::FPool;
  CVorMetaClassBase* before = CVorMetaClassBase::FindByID(Node::kClassID);
  ASSERT_NE(before, nullptr);
  const VorLong tableSize = CVorMetaClassBase::GetGlobalMetaClassTable()->getCount();
  for (auto pair : {std::make_pair(1, 0), std::make_pair(0, 0), std::make_pair(2, 0xFFFF), std::make_pair(1, 0xFFFF)}) {
    VorDoubleStaticInit(pair.first, pair.second);
    EXPECT_EQ(longPool.getUseCount(), 12) << pair.first << "," << pair.second;
    EXPECT_EQ(TVorTypeKey<PVorDoubleType>::FPool.getUseCount(), 1);
    EXPECT_EQ(CVorMetaClassBase::FindByID(Node::kClassID), before);
    EXPECT_EQ(CVorMetaClassBase::GetGlobalMetaClassTable()->getCount(), tableSize);
  }
  VorDoubleStaticInit(0, 0xFFFF);
  EXPECT_EQ(longPool.getUseCount(), 11);
  EXPECT_EQ(TVorTypeKey<PVorDoubleType>::FPool.getUseCount(), 0);
  EXPECT_EQ(Node::FMeta, nullptr);
  EXPECT_EQ(CVorMetaClassBase::FindByID(Node::kClassID), nullptr);
  EXPECT_EQ(CVorMetaClassBase::GetGlobalMetaClassTable()->getCount(), tableSize - 1);
  // The pool stays usable: the count only counts.
  EXPECT_TRUE(TVorTypeKey<PVorDoubleType>::FPool.isMade());
  { TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorDoubleType>(kVorNullTag, 1.5)); }
  VorDoubleStaticInit(1, 0xFFFF);
  CVorMetaClassBase::SortMetaClasses();
  EXPECT_EQ(longPool.getUseCount(), 12);
  CVorMetaClassBase* again = CVorMetaClassBase::FindByID(Node::kClassID);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->getName(), "CVorDoubleIndirectNodeIndex");
  EXPECT_EQ(CVorMetaClassBase::GetGlobalMetaClassTable()->getCount(), tableSize);
}

class VorTypedLongIndexTest : public VorTypedDatabaseTest {
 public:
  ~VorTypedLongIndexTest() noexcept override {}
};

// (value, ID) in the index's order.
std::vector<VorObjectID> Expected(const std::multimap<std::pair<VorLong, VorObjectID>, int>& model) {
  std::vector<VorObjectID> ids;
  for (const auto& entry : model) ids.push_back(entry.first.second);
  return ids;
}

TEST_F(VorTypedLongIndexTest, ObjectsAreAddedFoundWalkedAndRemovedThroughALongIndex) {
  Index(0x5A);
  Create();
  std::mt19937 random(25);
  std::multimap<std::pair<VorLong, VorObjectID>, int> model;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> things;
  for (int i = 0; i < 150; ++i) {
    const VorLong value = VorLong(random() % 40) - 20;
    TVorSwizzler<VorTypedThing> thing = Add(value, i % 3 == 0 ? kVorTypedSubThingID : kVorTypedThingID);
    model.emplace(std::make_pair(value, thing->getID()), 0);
    things[thing->getID()] = thing;
  }
  EXPECT_EQ(Walk(0x5A), Expected(model));
  // A key on the Long member finds an object with that value.
  for (VorLong value : {-20, 0, 7, 19}) {
    TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(VorTypedTag(0x5A), value));
    CVorSwizzler found;
    db->findObject(found, kVorTypedThingID, true, key.get(), -1);
    const bool present = model.lower_bound({value, 0}) != model.end() && model.lower_bound({value, 0})->first.first == value;
    ASSERT_EQ(found.get() != nullptr, present) << value;
    if (present) {
      EXPECT_EQ(dynamic_cast<VorTypedThing*>(found.get())->fLong, value);
    }
  }
  // Half of them go.
  for (auto it = model.begin(); it != model.end();) {
    if (it->first.second % 2 == 0) {
      db->removeObject(things[it->first.second].get(), false);
      it = model.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(Walk(0x5A), Expected(model));
  things.clear();
  Reopen();
  EXPECT_EQ(Walk(0x5A), Expected(model));
}

}  // namespace
