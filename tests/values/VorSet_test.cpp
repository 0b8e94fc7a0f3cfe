// The set record: construction, the stored length and the stored form in
// every format version.
#include <gtest/gtest.h>

#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"

namespace {

class VorSetRecordTest : public VorSetTest {};

// The derivations of the leaf class and the order at construction.
TEST_F(VorSetRecordTest, ConstructionDerivesLeafClassAndOrder) {
  struct Case {
    const char* name;
    bool byOrder;        // the order form (null pointer) or the sort-tag form
    VorTag sortTag;
    VorClassID leaf;
    VorClassID wantLeaf;  // 0: GetIDByDBNClassIDNTag of the element class and the first tag
    std::vector<VorTag> wantOrder;
  };
  const Case cases[] = {
      {"no order, no leaf", true, 0, 0, 0, {kVorIDTag}},
      {"null tag, no leaf", false, kVorNullTag, 0, CVorIDList::kClassID, {kVorIDTag}},
      {"null tag, ID list given", false, kVorNullTag, CVorIDList::kClassID, CVorIDList::kClassID, {kVorNullTag}},
      {"value tag, no leaf", false, kVorSetValueTag, 0, 0, {kVorSetValueTag}},
      {"value tag, leaf given", false, kVorSetValueTag, kVorTestInvertedLeafID, kVorTestInvertedLeafID,
       {kVorSetValueTag}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<VorSetHolder> owner(new VorSetHolder);
    owner->setParent(db.get());
    EVorSet set = c.byOrder
                      ? EVorSet(owner.get(), kVorSetElementID, c.leaf, static_cast<const CVorOrder*>(nullptr),
                                true, false, true)
                      : EVorSet(owner.get(), kVorSetElementID, c.leaf, c.sortTag, true, false, true);
    VorClassID want = c.wantLeaf != 0 ? c.wantLeaf
                                      : CVorIndexID::GetIDByDBNClassIDNTag(db.get(), kVorSetElementID,
                                                                          c.wantOrder[0], 0);
    EXPECT_EQ(set.getLeafClassID(), want);
    ASSERT_EQ(set.getOrder().getCount(), VorShort(c.wantOrder.size()));
    for (size_t i = 0; i < c.wantOrder.size(); ++i) EXPECT_EQ(set.getOrder().getTag(VorShort(i)), c.wantOrder[i]);
    EXPECT_EQ(set.getFlags(), EVorSet::kDuplicatesFlag | EVorSet::kUseCountFlag);
    EXPECT_EQ(set.getTag(), EVorSet::kSetTag);
    EXPECT_EQ(set.getCount(), 0);
    EXPECT_EQ(set.getTargetLocation().getOwner(), owner.get());
    EXPECT_EQ(set.getMark(), 0u);
  }
}

}  // namespace
