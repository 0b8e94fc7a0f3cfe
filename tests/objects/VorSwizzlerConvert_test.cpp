// Object references in the converter, and the swizzlers' start-up step.
#include "objects/VorSwizzlerConvert.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorSwizzlerTestClasses.h"
#include "tests/support/VorFailure.h"
#include "types/VorType.h"

namespace {

// TEST_F names the suite after this alias, while a, b and the database still come from the shared
// fixture.
typedef VorReferencesTest VorSwizzlerConvertTest;

TEST_F(VorSwizzlerConvertTest, ASwizzlerFromAnIDSwizzlerLoadsTheObjectByID) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  // Only the ID is set, so the conversion has to look the object up; 11 is the ID of a.
  owner->fRef.setStoredID(11);
  // The target starts out holding b, whose count is then 2, so the conversion also has to release
  // a former object.
  CVorSwizzler counted(b.get());
  ASSERT_TRUE(CVorType::Convert(kVorIDSwizzlerType, &owner->fRef, kVorSwizzlerType, &counted));
  EXPECT_EQ(counted, a.get());
  EXPECT_EQ(owner->fRef.getLoaded(), a.get());
  EXPECT_EQ(a->getRefCount(), 3);  // holder, the ID swizzler, the swizzler
  EXPECT_EQ(b->getRefCount(), 1);  // the former object was let go

  // The object it already holds: no count changes.
  ASSERT_TRUE(CVorType::Convert(kVorIDSwizzlerType, &owner->fRef, kVorSwizzlerType, &counted));
  EXPECT_EQ(a->getRefCount(), 3);

  // An ID swizzler without an ID gives no object.
  CVorIDSwizzler empty;
  // Finding no object still counts as a successful conversion: the answer is true and the a held
  // so far is replaced by null.
  ASSERT_TRUE(CVorType::Convert(kVorIDSwizzlerType, &empty, kVorSwizzlerType, &counted));
  EXPECT_EQ(counted, nullptr);
}

TEST_F(VorSwizzlerConvertTest, AnIDSwizzlerFromASwizzlerHoldsTheObjectByPointerOnly) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  owner->fRef.setLoaded(b);
  // The ID is set after the pointer so that the field carries both, and the conversion has to
  // replace b and clear the 13 as well.
  owner->fRef.setStoredID(13);
  CVorSwizzler counted(a.get());
  ASSERT_TRUE(CVorType::Convert(kVorSwizzlerType, &counted, kVorIDSwizzlerType, &owner->fRef));
  EXPECT_EQ(owner->fRef.getLoaded(), a.get());
  EXPECT_EQ(owner->fRef.getStoredID(), 0);
  EXPECT_EQ(owner->fRef.getOwner(), nullptr);
  // The three counts are the fixture's holder, counted and the field, so holding by pointer takes
  // a count too.
  EXPECT_EQ(a->getRefCount(), 3);
  EXPECT_EQ(b->getRefCount(), 1);
}

TEST_F(VorSwizzlerConvertTest, TheStartUpStepInstallsThePairsAndTheMemberRows) {
  VorSwizzlersStaticExit();
  CVorSwizzler counted;
  CVorIDSwizzler byID;
  EXPECT_FALSE(CVorType::Convert(kVorIDSwizzlerType, &byID, kVorSwizzlerType, &counted));
  // With the member rows gone, asking for a member by data type raises a failure instead of
  // returning null.
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(kVorIDSwizzlerDataType, 0, 1, "R"); }),
            "OS Error!");
  VorSwizzlersStaticInit();
  // byID is empty, so true here says only that the pair is installed again, not that an object was
  // found.
  EXPECT_TRUE(CVorType::Convert(kVorIDSwizzlerType, &byID, kVorSwizzlerType, &counted));
  CVorMember* member = CVorMember::GetByDataType(kVorSwizzlerDataType, 0, 1, "P");
  EXPECT_EQ(member->getDataType(), kVorSwizzlerDataType);
  // GetByDataType hands over a new member, which the caller has to delete.
  delete member;
}

}  // namespace
