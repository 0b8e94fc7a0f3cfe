// Tests of the deferred-destruction chore on its own: it waits while
// destructions are nested 5 deep or more, and releases its object otherwise.
#include "runtime/VorDestructObjectChore.h"

#include <gtest/gtest.h>

#include "runtime/VorLaborer.h"

namespace {

using Counters = CVorDestructObjectChore;

class Counted : public CVorRefCnt {
 public:
  // Counts through a pointer to the test's own variable, which can still be read after the object
  // is gone.
  explicit Counted(int* deleted) : fDeleted(deleted) {}
  ~Counted() override { ++*fDeleted; }
  int* fDeleted;
};

class DestructChoreTest : public ::testing::Test {
 protected:
  // Both counters are static, and the tests set them to made-up values, so the fixture restores
  // them for whatever runs next.
  void SetUp() override {
    fRecurse = Counters::FDestructRecurseCount;
    fChores = Counters::FDestructChoreCount;
  }
  void TearDown() override {
    Counters::FDestructRecurseCount = fRecurse;
    Counters::FDestructChoreCount = fChores;
  }
  VorLong fRecurse = 0;
  VorLong fChores = 0;
};

TEST_F(DestructChoreTest, DeclinesAtDepthFiveAndReleasesAtFour) {
  int deleted = 0;
  CVorLaborer laborer;
  auto* chore = new CVorDestructObjectChore(&laborer, new Counted(&deleted));
  EXPECT_EQ(chore->getClassID(), -29);
  // The chore holds the only reference, so its release destroys the object.
  EXPECT_EQ(chore->getObject()->getRefCount(), 1);
  EXPECT_EQ(laborer.getFirstChore(), nullptr) << "the maker adds it";
  laborer.addChore(chore);
  // Stands in for the maker, which counts the chore; perform takes it off again.
  Counters::FDestructChoreCount = 1;

  // Simulates five nested destructions, the first depth at which the chore declines.
  Counters::FDestructRecurseCount = 5;
  laborer.doChores(-29);
  EXPECT_EQ(laborer.getFirstChore(), chore) << "declined: stays on the ring";
  EXPECT_FALSE(chore->isBusy());
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(Counters::FDestructChoreCount, 1);

  Counters::FDestructRecurseCount = 4;
  VorLong budget = 10;
  // Taken off the ring first because the test deletes the chore itself; the laborer destroys what
  // is still on its ring, as the next test shows.
  laborer.removeChore(chore);
  EXPECT_TRUE(chore->perform(&budget));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(chore->getObject(), nullptr);
  EXPECT_EQ(Counters::FDestructChoreCount, 0);
  // Performed again with nothing to release, it still counts itself off.
  EXPECT_TRUE(chore->perform(&budget));
  EXPECT_EQ(Counters::FDestructChoreCount, -1);
  delete chore;
}

TEST_F(DestructChoreTest, DestructorReleasesWithoutTouchingTheCount) {
  int deleted = 0;
  // An arbitrary value that would show any change.
  Counters::FDestructChoreCount = 7;
  {
    // The inner scope destroys the laborer, and with it a chore that was never performed.
    CVorLaborer laborer;
    laborer.addChore(new CVorDestructObjectChore(&laborer, new Counted(&deleted)));
  }
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Counters::FDestructChoreCount, 7);
}

}  // namespace
