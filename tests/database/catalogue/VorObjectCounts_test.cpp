// Object counts: shallow and deep, classes never entered, class 0, and a
// subclass tree whose stored lists come back to a class above.
#include <gtest/gtest.h>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/support/VorClassUseTestSupport.h"
#include "support/VorFailure.h"

namespace {

constexpr VorClassID kA = 0x1001, kB = 0x1002, kC = 0x1003, kD = 0x1004;

class VorObjectCountsTest : public VorClassUseTest {
 protected:
  // A(1) <- B(2) <- C(4), A under `rootSuper` (0: none).
  void Build(VorClassID rootSuper = 0) {
    Define(kA, rootSuper);
    Define(kB, kA);
    Define(kC, kB);
    ASSERT_TRUE(Enter(kC));
    Entry(kA)->fObjectCount = 1;
    Entry(kB)->fObjectCount = 2;
    Entry(kC)->fObjectCount = 4;
  }
};

TEST_F(VorObjectCountsTest, ADeepCountAddsEveryClassBelowOnce) {
  Build();
  struct Case {
    VorClassID classID;
    VorLong shallow, deep;
  };
  for (const Case& c : {Case{kA, 1, 7}, Case{kB, 2, 6}, Case{kC, 4, 4}}) {
    EXPECT_EQ(db->getObjectCount(c.classID, false), c.shallow) << std::hex << c.classID;
    EXPECT_EQ(db->getObjectCount(c.classID, true), c.deep) << std::hex << c.classID;
    EXPECT_EQ(CVorClass::GetObjectCount(db, c.classID, true), c.deep);
  }
  // A second branch under A counts too.
  Define(kD, kA);
  ASSERT_TRUE(Enter(kD));
  Entry(kD)->fObjectCount = 8;
  EXPECT_EQ(db->getObjectCount(kA, true), 15);
  EXPECT_EQ(db->getObjectCount(kB, true), 6);
}

TEST_F(VorObjectCountsTest, AClassNeverEnteredCountsZeroFromTheDatabase) {
  // No catalogue at all yet.
  EXPECT_EQ(db->getObjectCount(kA, true), 0);
  EXPECT_EQ(CVorClass::GetObjectCount(db, kA, false), -1);
  Build();
  EXPECT_EQ(db->getObjectCount(0x7777, false), 0);
  EXPECT_EQ(db->getObjectCount(0x7777, true), 0);
  EXPECT_EQ(CVorClass::GetObjectCount(db, 0x7777, true), -1);
  // Entered without objects: 0 both ways.
  Define(kD);
  ASSERT_TRUE(Enter(kD));
  EXPECT_EQ(CVorClass::GetObjectCount(db, kD, false), 0);
  EXPECT_EQ(CVorClass::GetObjectCount(db, kD, true), 0);
}

TEST_F(VorObjectCountsTest, ClassZeroCountsFromTheRootPersistentClass) {
  Build(kVorPersistID);
  ASSERT_NE(Entry(kVorPersistID), nullptr);
  Entry(kVorPersistID)->fObjectCount = 16;
  EXPECT_EQ(db->getObjectCount(0, true), 23);
  EXPECT_EQ(db->getObjectCount(0, false), 16);
}

TEST_F(VorObjectCountsTest, ACycleOfSubclassListsEndsTheCountWithTheDepthError) {
  Build();
  // C's list names A again, as a damaged file could have it.
  AppendToList(kC, kA);
  ExpectPathTooDeep([&] { db->getObjectCount(kA, true); });
  // Shallow counts read no list.
  EXPECT_EQ(db->getObjectCount(kA, false), 1);
}

TEST_F(VorObjectCountsTest, TheCallbacksOfTheCountsAreInstalledAtStartUpAndNeeded) {
  ASSERT_NE(CVorClass::SubclassCountObjectsPtr, nullptr);
  ASSERT_NE(CVorClass::SubclassRecalcIndexUseCountsPtr, nullptr);
  Build();
  const VorClassFunc saved = CVorClass::SubclassCountObjectsPtr;
  CVorClass::SubclassCountObjectsPtr = nullptr;
  VorExpectFails([&] { db->getObjectCount(kA, true); },
                 "The class catalogue's SubclassCountObjects is not installed!");
  EXPECT_EQ(db->getObjectCount(kA, false), 1) << "a shallow count needs no callback";
  CVorClass::SubclassCountObjectsPtr = saved;
  EXPECT_EQ(db->getObjectCount(kA, true), 7);
}

}  // namespace
