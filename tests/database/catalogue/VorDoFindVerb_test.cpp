// The walk verb: what a subclass list's verb takes from its owner's, and
// the depth bound of a class path.
#include "database/catalogue/VorDoFindVerb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

VorULong Visit(CVorClass*, VorLong, VorLong, void*) { return 0; }

TEST(VorDoFindVerbTest, ASubclassVerbWalksTheSubclassDeepOneLevelDown) {
  int data = 0;
  auto* database = reinterpret_cast<CVorDatabase*>(&data);  // never reached through
  CVorDoFindVerb verb(database, 0x10u, &Visit, &data, CVorSelectVerb(0x10u, false, nullptr, 7));
  EXPECT_EQ(verb.fDirection, 1);
  EXPECT_EQ(verb.fValue, 0);
  EXPECT_EQ(verb.fObjClassID, 0x10u);
  EXPECT_EQ(verb.fHead, nullptr);
  EXPECT_EQ(verb.fTreeClassID, 0u);
  verb.fDirection = 0;
  CVorDoFindVerb sub = verb.subclassVerb(0x20u, 0x10u);
  EXPECT_EQ(sub.fDatabase, database);
  EXPECT_EQ(sub.fObjClassID, 0x20u);
  EXPECT_EQ(sub.fDirection, 0);
  EXPECT_EQ(sub.fValue, 0x10);
  EXPECT_EQ(sub.fClassFunc, &Visit);
  EXPECT_EQ(sub.fData, &data);
  EXPECT_EQ(sub.fDepth, 1);
  // Subclasses are walked deep whatever the start's selection said.
  EXPECT_TRUE(sub.fSelect.fSelect.isDeep());
  EXPECT_EQ(sub.fSelect.fSelect.getClassID(), 0x20u);
  EXPECT_EQ(sub.fSelect.fValue, -1);
}

TEST(VorDoFindVerbTest, AClassPathHasRoomForThirtyTwoClasses) {
  CVorDoFindVerb verb(nullptr, 1, &Visit, nullptr, CVorSelectVerb(1, true, nullptr, -1));
  // The start class is element 1; 31 subclass levels fill the path.
  for (int level = 1; level < kVorClassPathRoom; ++level) verb = verb.subclassVerb(level + 1, level);
  EXPECT_EQ(verb.fDepth, kVorClassPathRoom - 1);
  testing::internal::CaptureStdout();
  VorCode code = 0;
  try {
    verb.subclassVerb(99, 32);
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, kVorClassPathTooDeep);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Class tree deeper than 32 levels!\n");
}

}  // namespace
