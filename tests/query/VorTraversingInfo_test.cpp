// The class path of a subtree walk: pushing after popping, popping to a
// parent that may be missing, and the bound of its room.
#include "query/VorTraversingInfo.h"

#include <gtest/gtest.h>

namespace {

// Elements count from 1. The depth goes from 3 to 1 and back to 2, so 40 lands where 20 was, while
// the 30 pushed third can no longer be read through at(3).
TEST(VorTraversingInfo, PushingAfterPoppingOverwritesThePoppedElements) {
  CVorTraversingInfo path;
  EXPECT_TRUE(path.isEmpty());
  EXPECT_EQ(path.top(), 0);
  path.push(10);
  path.push(20);
  path.push(30);
  EXPECT_EQ(path.depth(), 3);
  EXPECT_EQ(path.top(), 30);
  path.pop();
  path.pop();
  EXPECT_EQ(path.top(), 10);
  path.push(40);
  EXPECT_EQ(path.fCount, 2);
  EXPECT_EQ(path.fPosition, 0);
  EXPECT_EQ(path.at(1), 10);
  EXPECT_EQ(path.at(2), 40);
  EXPECT_EQ(path.at(3), 0) << "elements past the count are not part of the path";
}

TEST(VorTraversingInfo, PoppingToAParentMissingFromThePathStopsAtTheRoot) {
  CVorTraversingInfo path;
  for (VorLong c : {1, 2, 3, 4}) path.push(c);
  EXPECT_TRUE(path.popTo(2));
  EXPECT_EQ(path.depth(), 2);
  // The search pops everything above the root and then fails. The root stays, so a caller must
  // look at the result and not at the depth to learn that the parent was missing.
  EXPECT_FALSE(path.popTo(99));
  EXPECT_EQ(path.depth(), 1);
  EXPECT_EQ(path.top(), 1);
  // Popping an empty path changes nothing.
  CVorTraversingInfo empty;
  empty.pop();
  EXPECT_EQ(empty.fPosition, 0);
}

TEST(VorTraversingInfo, AClassPastTheRoomFailsWithTheDepthCodeAndWritesNothing) {
  CVorTraversingInfo path;
  for (int i = 1; i <= kVorClassPathRoom; ++i) path.push(i);
  EXPECT_EQ(path.depth(), kVorClassPathRoom);
  // Capturing has to start before the push that prints the message.
  testing::internal::CaptureStdout();
  try {
    path.push(33);
    ADD_FAILURE() << "a 33rd class fitted";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorClassPathTooDeep);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Class tree deeper than 32 levels!\n");
  // The count is checked after the exception: a refused push leaves the path usable.
  EXPECT_EQ(path.fCount, kVorClassPathRoom);
  EXPECT_EQ(path.top(), kVorClassPathRoom);
}

}  // namespace
