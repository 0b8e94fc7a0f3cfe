// Set objects: the class and its record, a set object standing alone in a
// database (stored, reopened, walked, removed) and the sets' start-up row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "objects/VorClassIDMap.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "query/VorTypedKey.h"
#include "tests/values/support/VorSetKinds.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIterator.h"
#include "values/VorSetMember.h"
#include "values/VorSetObject.h"

namespace {

// Checks set objects in two parts: the class record, member list and factory without a database,
// then one set object in a database file that is stored, reopened, walked and removed. The
// fixture's two helpers drain an iterator from its current object to the end, one collecting IDs
// and the other element values, so an iterator passed to them is used up. The expected order comes
// from a model of value and ID pairs built while the members are added. IDs carry the comparison
// across the reopening, because the test keeps no object from before it.
class VorSetObjectTest : public VorSetTest {
 protected:
  static std::vector<VorObjectID> Walk(CVorIterator* it) {
    std::vector<VorObjectID> ids;
    if (it == nullptr) return ids;
    TVorSwizzler<CVorPersistBase> object;
    // The current object is taken before any step forward; starting with nextObject would leave
    // out the first member.
    it->currentObject(object);
    while (object != nullptr) {
      ids.push_back(object->getID());
      it->nextObject(object);
    }
    return ids;
  }
  static std::vector<VorLong> Values(CVorIterator* it) {
    std::vector<VorLong> values;
    TVorSwizzler<CVorPersistBase> object;
    it->currentObject(object);
    while (object != nullptr) {
      // The cast is unchecked, so the iterator must yield VorSetElement objects only. Unlike Walk,
      // this helper needs a non-null iterator.
      values.push_back(static_cast<VorSetElement*>(object.get())->fValue);
      it->nextObject(object);
    }
    return values;
  }
};

TEST(VorSetObjectClass, ClassRecordAndFactoryRow) {
  CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(CVorSet::kClassID);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->getName(), "CVorSet");
  EXPECT_EQ(meta->getMemberList(), CVorSet::FMembers);
  EXPECT_EQ(meta->getFactory(), &CVorSet::New);
  EXPECT_GT(meta->getIndexCount(), 0) << "the object-ID index";
  ASSERT_NE(CVorSet::FMembers, nullptr);
  CVorMember* set = CVorSet::FMembers->getEmbeddedMemberByTag(EVorSet::kSetTag);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getDataType(), kVorSetDataType);
  EXPECT_STREQ(set->getName(), "Set");
  EXPECT_NE(CVorSet::FMembers->getEmbeddedMemberByTag(kVorObjectIDTag), nullptr) << "the persistent base's members";

  std::unique_ptr<CVorMember> made(CVorMember::GetByDataType(kVorSetDataType, 12, 0xEEC00077u, "Made"));
  ASSERT_NE(dynamic_cast<CVorSetMember*>(made.get()), nullptr);
  EXPECT_EQ(made->getOffset(), 12);
  EXPECT_EQ(made->getTag(), 0xEEC00077u);

  CVorSwizzler fresh;
  CVorSet::New(fresh);
  auto* object = static_cast<CVorSet*>(fresh.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getClassID(), CVorSet::kClassID);
  // The embedded set points back at the object that contains it, not at a separate owner.
  EXPECT_EQ(object->set().getOwner(), object);
  EXPECT_EQ(object->set().getObjClassID(), kVorPersistID);
  EXPECT_TRUE(object->set().countsUses());
  EXPECT_EQ(object->getChildOffset(nullptr), 0);
  // Old files name the query class by -9.
  EXPECT_EQ(CVorClassIDMap::Old2New(-9), VorLong(0x88000009u));
}

TEST_F(VorSetObjectTest, AHundredMembersStoredReopenedAndWalked) {
  TVorSwizzler<CVorSet> set(new CVorSet(kVorSetElementID, 0, kVorSetValueTag));
  db->addObject(set, false, nullptr);
  std::vector<std::pair<VorLong, VorObjectID>> model;
  for (int i = 0; i < 100; ++i) {
    // 37 and 100 share no factor, so the 100 steps give each value from 0 to 99 once, out of
    // order: 0, 37, 74, 11 and so on.
    TVorSwizzler<VorSetElement> e = Element(VorLong((i * 37) % 100));
    ASSERT_EQ(set->set().addToSet(e), 1);
    model.push_back({e->fValue, e->getID()});
  }
  // Pairs sort by value first, and since no value repeats, the ID never decides.
  std::sort(model.begin(), model.end());
  const VorObjectID setID = set->getID();
  set = nullptr;
  Reopen();
  // The reopened database is a new one to the set classes, so they are defined again before the
  // set is loaded.
  DefineSetClasses(db);
  TVorSwizzler<CVorPersistBase> found = Load(CVorSet::kClassID, setID);
  auto* back = dynamic_cast<CVorSet*>(found.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->set().getCount(), 100);
  EXPECT_EQ(back->set().getObjClassID(), kVorSetElementID);
  std::vector<VorObjectID> want;
  for (auto& entry : model) want.push_back(entry.second);
  TVorSwizzler<CVorIterator> it;
  back->getIterator(it, EVorSet::kSetTag, true, 0);
  EXPECT_EQ(Walk(it), want);
  std::reverse(want.begin(), want.end());
  back->getIterator(it, EVorSet::kSetTag, false, 0);
  EXPECT_EQ(Walk(it), want);
  // With a key and the set's own order: the values from 90 up.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 90));
  // A plain value key matches equal values only. With this operation, 90 also admits everything
  // above it, ten of the hundred values.
  key->setOperation(kVorGreaterOrEqual);
  CVorOrder byValue;
  byValue.addTag(kVorSetValueTag);
  back->getIterator(it, EVorSet::kSetTag, key.get(), &byValue, true, 0);
  EXPECT_EQ(Values(it), (std::vector<VorLong>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
  it = nullptr;

  // Removed, it takes its tree along; its members held no other use, so
  // they leave with their last one.
  db->removeObject(back, false);
  // The raw pointer `back` relies on this reference, so it is released only after removeObject and
  // `back` must not be used from here on.
  found = nullptr;
  ASSERT_NE(db->commit(0, false, nullptr), 0);
  EXPECT_EQ(Load(CVorSet::kClassID, setID), nullptr);
  // The model's two ends, values 0 and 99, stand for the hundred members.
  EXPECT_EQ(Load(kVorSetElementID, model.front().second), nullptr);
  EXPECT_EQ(Load(kVorSetElementID, model.back().second), nullptr);
}

}  // namespace
