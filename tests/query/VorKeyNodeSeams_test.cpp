// The node seam: keys test index entries only once the trees layer has
// installed it; objects are tested directly.
#include "query/VorKeyNodeSeams.h"

#include <gtest/gtest.h>

#include "query/VorClassKey.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

TEST(VorKeyNodeSeams, IndexEntriesFailClearlyUntilTheTreesInstallTheSeam) {
  // The class's record is built first: building it looks the class up in
  // the global metaclass table, itself an index tree.
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(5);
  ASSERT_NE(*object->getMembers(), nullptr);
  VorKeyNodeSeams saved = VorGetKeyNodeSeams();
  VorGetKeyNodeSeams() = VorKeyNodeSeams{};
  {
    CVorKeyTestNode node(0x815A0080u);
    node.addEntry(object);
    TVorSwizzler<CVorKey> value(new TVorTypeKey<PVorLongType>(kVorTestXTag, 5));
    TVorSwizzler<CVorKey> type(new CVorClassKey(kVorKeyTestClassID, false));
    EXPECT_EQ(value->compare(object, -1, nullptr), 2);  // objects need no seam
    EXPECT_EQ(type->compare(object, -1, nullptr), 2);
    VorExpectFails([&] { value->compare(&node, 0, nullptr); }, "Index trees are not set up!");
    VorExpectFails([&] { type->compare(&node, 0, nullptr); }, "Index trees are not set up!");
  }
  VorGetKeyNodeSeams() = saved;
}

class VorKeyTargets : public VorKeysTest {};

TEST_F(VorKeyTargets, TheTargetIsTheObjectOrTheEntrysObject) {
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(5);
  CVorKeyTestNode node(0x815A0080u);
  node.addEntry(object);
  node.addEntry(nullptr);
  TVorSwizzler<CVorPersistBase> holder;
  EXPECT_EQ(VorKeyTargetObject(object, -1, holder), object.get());
  EXPECT_EQ(holder, nullptr);  // the target itself is not counted
  EXPECT_EQ(VorKeyTargetObject(&node, 0, holder), object.get());
  EXPECT_EQ(holder, object.get());
  EXPECT_EQ(VorKeyTargetObject(&node, 1, holder), nullptr);
  VorLong x = 0;
  EXPECT_TRUE(VorKeyTargetValue(&node, 0, kVorTestXTag, kVorLongType, &x));
  EXPECT_EQ(x, 5);
  double d = 0;
  EXPECT_TRUE(VorKeyTargetValue(object, -1, kVorTestXTag, kVorDoubleType, &d));
  EXPECT_EQ(d, 5.0);
  EXPECT_FALSE(VorKeyTargetValue(&node, 1, kVorTestXTag, kVorLongType, &x));
}

}  // namespace
