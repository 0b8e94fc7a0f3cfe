// The owner list of a deep search: raising passes a class over, lowering
// takes an owner off at its last use, and a full list refuses one more.
#include "query/VorIndexOwnerList.h"

#include <gtest/gtest.h>

namespace {

// Exercises the owner list by itself. append() puts an owner on with one use; updateTheList()
// raises or lowers that use, and answers true when the owner is not listed or has just lost its
// last use. The second test fills the list and checks that a refused append leaves it unchanged.
TEST(VorIndexOwnerList, RaisingAndLoweringFollowTheUsesOfEachOwner) {
  CVorIndexOwnerList list;
  EXPECT_TRUE(list.updateTheList(7, true)) << "an owner not on the list is walked";
  EXPECT_EQ(list.fCount, 0) << "raising adds nothing";
  list.append(7);
  list.append(8);
  list.append(9);
  EXPECT_TRUE(list.isOnTheList(8));
  EXPECT_FALSE(list.isOnTheList(10));
  EXPECT_FALSE(list.updateTheList(8, true)) << "a searched tree is passed over";
  EXPECT_EQ(list.fEntries[1].fUseCount, 2);
  // Owner 8 has two uses here: the first lowering leaves one and answers false, the second leaves
  // none and answers true.
  EXPECT_FALSE(list.updateTheList(8, false));
  EXPECT_TRUE(list.updateTheList(8, false)) << "the last use takes the owner off";
  ASSERT_EQ(list.fCount, 2);
  EXPECT_EQ(list.fEntries[0].fOwnerID, 7);
  EXPECT_EQ(list.fEntries[1].fOwnerID, 9) << "later entries move up";
  EXPECT_FALSE(list.isOnTheList(8));
  EXPECT_TRUE(list.updateTheList(8, false)) << "lowering an owner not on the list";
}

TEST(VorIndexOwnerList, AFullListRefusesOneMoreOwnerAndKeepsItsEntries) {
  CVorIndexOwnerList list;
  for (int i = 1; i <= CVorIndexOwnerList::kRoom; ++i) list.append(i);
  // append() prints its message as it fails, so the capture has to start before the call.
  testing::internal::CaptureStdout();
  try {
    list.append(33);
    ADD_FAILURE() << "a 33rd owner fitted";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorOwnerListFull);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many shared index trees in one walk!\n");
  EXPECT_EQ(list.fCount, CVorIndexOwnerList::kRoom);
  // The last entry, 31, still holds owner 32.
  EXPECT_EQ(list.fEntries[CVorIndexOwnerList::kRoom - 1].fOwnerID, CVorIndexOwnerList::kRoom);
  EXPECT_FALSE(list.isOnTheList(33));
}

}  // namespace
