// Tests of counted objects and deferred destruction: deletion at the last
// release, the queueing of destructions nested more than 5 deep on the
// current environment, and exceptions passing through destruct().
#include "runtime/VorRefCnt.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/VorDestructObjectChore.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorFormatMgr.h"
#include "runtime/VorSwizzler.h"

namespace {

using Counters = CVorDestructObjectChore;

// A counted object that holds the only reference to the next one of a chain
// and logs its deletion with the destruct() depth at which it ran.
class Link : public CVorRefCnt {
 public:
  struct Log {
    std::vector<int> deleted;  // names in order of deletion
    std::vector<VorLong> depth;
    int alive = 0;
  };

  Link(int name, Log* log) : fName(name), fLog(log) { ++log->alive; }
  ~Link() override {
    fLog->deleted.push_back(fName);
    fLog->depth.push_back(Counters::FDestructRecurseCount);
    --fLog->alive;
    if (fOnDelete) fOnDelete(this);
  }

  int fName;
  Log* fLog;
  TVorSwizzler<Link> fNext;
  void (*fOnDelete)(Link*) = nullptr;
};

// Builds a chain 0 -> 1 -> ... -> n-1; the caller holds the head.
Link* MakeChain(int n, Link::Log* log) {
  Link* head = nullptr;
  for (int i = n - 1; i >= 0; --i) {
    Link* link = new Link(i, log);
    link->fNext = head;
    head = link;
  }
  return head;
}

// Every test leaves the destruction counters, the current environment and
// the current format manager as it found them.
class RefCntTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fRecurse = Counters::FDestructRecurseCount;
    fChores = Counters::FDestructChoreCount;
    fEnvironment = CVorEnvironment::FEnvironment;
    fFormatMgr = CVorFormatMgr::FFormatMgr;
  }
  void TearDown() override {
    if (CVorEnvironment::FEnvironment != fEnvironment) {
      // An environment made by a test: no longer current, its destruction
      // does no clean-up.
      CVorEnvironment* made = CVorEnvironment::FEnvironment;
      CVorEnvironment::FEnvironment = fEnvironment;
      delete made;
    }
    CVorFormatMgr::FFormatMgr = fFormatMgr;
    Counters::FDestructRecurseCount = fRecurse;
    Counters::FDestructChoreCount = fChores;
  }
  // Runs the test body with no environment and no format manager current.
  void withoutEnvironment() {
    CVorEnvironment::FEnvironment = nullptr;
    CVorFormatMgr::FFormatMgr = nullptr;
  }
  // The environment the destructions use, made for the test if none exists.
  CVorEnvironment* environment() {
    if (CVorEnvironment::FEnvironment == nullptr) CVorEnvironment::MakeDefault();
    return CVorEnvironment::FEnvironment;
  }

  VorLong fRecurse = 0;
  VorLong fChores = 0;
  CVorEnvironment* fEnvironment = nullptr;
  CVorFormatMgr* fFormatMgr = nullptr;
};

TEST_F(RefCntTest, NewObjectHasCountZeroClassZeroAndID0) {
  Link::Log log;
  Link link(1, &log);
  EXPECT_EQ(link.getRefCount(), 0);
  EXPECT_EQ(link.getClassID(), 0u);
  CVorRefCntID withID;
  EXPECT_EQ(withID.getID(), 0);
  withID.setID(-7);
  EXPECT_EQ(withID.getID(), -7);
  EXPECT_EQ(withID.getClassID(), 0u);
  Link copy(link);
  EXPECT_EQ(copy.getRefCount(), 0) << "a copy is not held by the original's holders";
}

TEST_F(RefCntTest, LastReleaseDeletesAtOnce) {
  Link::Log log;
  TVorSwizzler<Link> holder(new Link(1, &log));
  TVorSwizzler<Link> second(holder);
  EXPECT_EQ(holder->getRefCount(), 2);
  second = nullptr;
  EXPECT_EQ(log.alive, 1);
  holder = nullptr;
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(log.depth, (std::vector<VorLong>{1}));
  EXPECT_EQ(Counters::FDestructRecurseCount, fRecurse);
}

TEST_F(RefCntTest, ChainOfTwentyIsDeletedWithBoundedDepth) {
  environment();
  const VorLong choresBefore = Counters::FDestructChoreCount;
  Link::Log log;
  TVorSwizzler<Link> head(MakeChain(20, &log));
  EXPECT_EQ(log.alive, 20);
  head = nullptr;
  EXPECT_EQ(log.alive, 0);
  std::vector<int> order;
  for (int i = 0; i < 20; ++i) order.push_back(i);
  EXPECT_EQ(log.deleted, order);
  for (VorLong depth : log.depth) EXPECT_LE(depth, CVorRefCntBase::kMaxDestructDepth);
  EXPECT_EQ(log.depth[0], 1);
  EXPECT_EQ(log.depth[4], 5);
  EXPECT_EQ(log.depth[5], 2) << "the sixth is deleted by the chore, at a shallow depth";
  EXPECT_EQ(Counters::FDestructChoreCount, choresBefore);
  EXPECT_EQ(Counters::FDestructRecurseCount, 0);
  EXPECT_EQ(CVorEnvironment::FEnvironment->getFirstChore(), nullptr);
}

// Seen from inside the fifth deletion, after it released the sixth link.
struct QueueProbe {
  static Link* sixth;
  static bool queued;
  static VorLong count;
  static void Check(Link* link) {
    if (link->fName != 4) return;
    const CVorChore* chore = CVorEnvironment::FEnvironment->getFirstChore();
    const auto* destruct = dynamic_cast<const CVorDestructObjectChore*>(chore);
    queued = destruct != nullptr && destruct->getObject() == sixth &&
             destruct->getClassID() == -29;
    count = sixth->getRefCount();
  }
};
Link* QueueProbe::sixth = nullptr;
bool QueueProbe::queued = false;
VorLong QueueProbe::count = 0;

TEST_F(RefCntTest, SixthDestructionIsQueuedWithCountOne) {
  environment();
  const VorLong choresBefore = Counters::FDestructChoreCount;
  Link::Log log;
  TVorSwizzler<Link> head(MakeChain(7, &log));
  Link* fifth = head->fNext->fNext->fNext->fNext;
  QueueProbe::sixth = fifth->fNext;
  QueueProbe::queued = false;
  fifth->fOnDelete = [](Link* link) {
    link->fNext = nullptr;  // release the sixth now, at depth 5
    QueueProbe::Check(link);
  };
  head = nullptr;
  EXPECT_TRUE(QueueProbe::queued);
  EXPECT_EQ(QueueProbe::count, 1);
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(Counters::FDestructChoreCount, choresBefore);
}

TEST_F(RefCntTest, DeepDestructionWithoutEnvironmentMakesTheDefaultOne) {
  withoutEnvironment();
  Link::Log log;
  TVorSwizzler<Link> head(MakeChain(6, &log));
  head = nullptr;
  EXPECT_EQ(log.alive, 0);
  CVorEnvironment* made = CVorEnvironment::FEnvironment;
  ASSERT_NE(made, nullptr) << "the default environment was made and stays current";
  EXPECT_TRUE(made->isMadeByEngine());
  EXPECT_EQ(made->getCreator(), 0u);
  EXPECT_EQ(made->getFirstChore(), nullptr);
}

TEST_F(RefCntTest, ShallowDestructionNeverMakesAnEnvironment) {
  withoutEnvironment();
  // A stale count (chores dropped unperformed) must not make the outermost
  // destruction create an environment it has no chore for.
  Counters::FDestructChoreCount = 3;
  Link::Log log;
  TVorSwizzler<Link> head(MakeChain(5, &log));
  head = nullptr;
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  EXPECT_EQ(Counters::FDestructChoreCount, 3);
}

TEST_F(RefCntTest, ChoresDroppedByADyingLaborerMakeNoEnvironment) {
  withoutEnvironment();
  // As when the old environment's laborer part deletes its pending chores
  // after the environment stopped being current.
  Link::Log log;
  auto* laborer = new CVorLaborer;
  laborer->addChore(new CVorDestructObjectChore(laborer, MakeChain(3, &log)));
  Counters::FDestructChoreCount = fChores + 1;
  delete laborer;
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  EXPECT_EQ(Counters::FDestructChoreCount, fChores + 1) << "dropped, not performed";
}

TEST_F(RefCntTest, StaleChoreCountRunsNothingAndKeepsCount) {
  environment();
  Counters::FDestructChoreCount = fChores + 2;
  Link::Log log;
  TVorSwizzler<Link> head(new Link(1, &log));
  head = nullptr;
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(Counters::FDestructChoreCount, fChores + 2);
}

class Thrower : public CVorRefCnt {
 public:
  explicit Thrower(int* deleted) : fDeleted(deleted) {}
  ~Thrower() noexcept(false) override {
    ++*fDeleted;
    throw VorCode(-3);
  }
  int* fDeleted;
};

TEST_F(RefCntTest, ExceptionFromDestructorPassesThroughWithDepthRestored) {
  int deleted = 0;
  TVorSwizzler<Thrower> holder(new Thrower(&deleted));
  EXPECT_THROW(holder = nullptr, VorCode);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(holder.get(), nullptr);
  EXPECT_EQ(Counters::FDestructRecurseCount, fRecurse);
}

// Holds one counted object; releasing it is part of its own destruction.
class Holder : public CVorRefCnt {
 public:
  Holder(CVorRefCnt* held, int* deleted) : fHeld(held), fDeleted(deleted) {}
  ~Holder() override { ++*fDeleted; }
  CVorSwizzler fHeld;
  int* fDeleted;
};

TEST_F(RefCntTest, ExceptionFromANestedDestructorPassesThroughEveryLevel) {
  int deleted = 0;
  // outer -> middle -> thrower: the throw happens three destructions deep.
  TVorSwizzler<Holder> outer(
      new Holder(new Holder(new Thrower(&deleted), &deleted), &deleted));
  EXPECT_THROW(outer = nullptr, VorCode);
  EXPECT_EQ(deleted, 3) << "every level was deleted on the way out";
  EXPECT_EQ(Counters::FDestructRecurseCount, fRecurse);

  // The depth counter is right again: the next release deletes at depth 1.
  Link::Log log;
  TVorSwizzler<Link> next(new Link(1, &log));
  next = nullptr;
  EXPECT_EQ(log.depth, (std::vector<VorLong>{fRecurse + 1}));
}

// A chain whose sixth element throws when it is deleted: the queued chore's
// exception is swallowed by the laborer, the chore stays with nothing to
// release, and the next outermost destruction finishes it.
TEST_F(RefCntTest, ThrowingQueuedDestructionStaysQueuedAndIsFinishedLater) {
  CVorLaborer* laborer = environment();
  const VorLong choresBefore = Counters::FDestructChoreCount;
  Link::Log log;
  int deleted = 0;
  TVorSwizzler<Link> head(MakeChain(5, &log));
  Link* last = head->fNext->fNext->fNext->fNext;
  // The fifth link's deletion releases a thrower at depth 6.
  static Thrower* thrower;
  thrower = new Thrower(&deleted);
  thrower->incRefCount();
  last->fOnDelete = [](Link*) {
    if (thrower->decRefCount() <= 0) thrower->destruct();
  };
  head = nullptr;
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Counters::FDestructRecurseCount, fRecurse);
  const auto* chore = dynamic_cast<const CVorDestructObjectChore*>(laborer->getFirstChore());
  ASSERT_NE(chore, nullptr);
  EXPECT_EQ(chore->getObject(), nullptr);
  EXPECT_FALSE(chore->isBusy());
  EXPECT_EQ(Counters::FDestructChoreCount, choresBefore + 1);

  TVorSwizzler<Link> next(new Link(9, &log));
  next = nullptr;
  EXPECT_EQ(laborer->getFirstChore(), nullptr);
  EXPECT_EQ(Counters::FDestructChoreCount, choresBefore);
}

TEST_F(RefCntTest, PurgeDropsOnlyAnUnsharedObject) {
  Link::Log log;
  TVorSwizzler<Link> holder(new Link(1, &log));
  TVorSwizzler<Link> other(holder);
  VorLong amount = 1000;
  EXPECT_FALSE(holder->purge(holder, &amount));
  EXPECT_EQ(holder->getRefCount(), 2);
  other = nullptr;
  EXPECT_TRUE(holder->purge(holder, &amount));
  EXPECT_EQ(holder.get(), nullptr);
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(amount, 1000) << "the base leaves the amount alone";
}

}  // namespace
