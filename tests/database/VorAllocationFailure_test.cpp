// The allocation sweep: the scenario of the file-call sweep (a database's
// whole life) with allocation k failing, for k in strides over all its
// allocations. This program replaces the global operator new with a
// counting one (and the persistent objects' system allocator with a
// counting malloc); allocation k answers as a system out of memory does:
// operator new calls the new-handler (the engine's, which recycles and
// otherwise fails with "Out of memory!"), the objects' allocator answers
// null. Each run must end in "Out of memory!" or another of the engine's
// clear errors, let the failed step be retried, keep what was committed
// and leak nothing (the sanitizer build checks the heap).
//
// The stride keeps the sweep short enough for CI; VOR_ALLOC_SWEEP_FULL=1
// fails every allocation in turn, VOR_SWEEP_ALLOCATION=k only allocation k.
//
// Two smaller sweeps fail each allocation of the places the scenario
// rarely reaches: a destruction nested past the depth at which it is
// queued as a chore, and a laborer's round over chores that decline.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "database/support/VorScenarioSupport.h"
#include "objects/VorPersist.h"
#include "runtime/VorDestructObjectChore.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorLaborer.h"
#include "runtime/VorSwizzler.h"
#include "storage/support/VorFileTestSupport.h"

namespace {

long gCount = 0;
long gFailing = 0;
bool gCounting = false;
bool gTripped = false;

// Whether this allocation is the one to fail.
bool Trip() {
  if (!gCounting) return false;
  if (++gCount != gFailing) return false;
  gTripped = true;
  return true;
}

void* Allocate(size_t size) {
  for (;;) {
    if (!Trip()) {
      if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* ObjectAllocate(size_t size) { return Trip() ? nullptr : std::malloc(size); }

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

int FailureCount() {
  return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

VorSweepFault AllocationFault() {
  VorSweepFault fault;
  fault.arm = [](long failing) {
    gCount = 0;
    gFailing = failing;
    gTripped = false;
  };
  fault.count = [] { return gCount; };
  fault.tripped = [] { return gTripped; };
  fault.trippedName = [] { return std::string("allocation"); };
  // "Out of memory!" or another clear error of the engine's.
  fault.expected = [](const std::string& message) { return !message.empty() && message[0] != '<'; };
  // Recycling may make room, and then the allocation succeeds.
  fault.mayBeAbsorbed = [] { return true; };
  fault.counting = [](bool inStep) { gCounting = inStep; };
  return fault;
}

class VorAllocationSweep : public VorFileTest {
 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    fSaved = CVorPersistBase::FSystemAllocate;
    CVorPersistBase::FSystemAllocate = &ObjectAllocate;
  }
  void TearDown() override {
    gCounting = false;
    CVorPersistBase::FSystemAllocate = fSaved;
    VorFileTest::TearDown();
  }
  void* (*fSaved)(size_t) = nullptr;
};

TEST_F(VorAllocationSweep, EveryFailingAllocationEndsInAClearErrorAndKeepsTheFile) {
  const VorSweepFault fault = AllocationFault();
  VorSweepOutcome clean;
  const long total = VorSweepRun(fDir, 0, fault, &clean);
  ASSERT_FALSE(clean.failed);
  ASSERT_FALSE(HasFailure());
  ASSERT_GT(total, 0);
  const char* only = std::getenv("VOR_SWEEP_ALLOCATION");
  const bool full = std::getenv("VOR_ALLOC_SWEEP_FULL") != nullptr;
  // About 400 runs in CI: allocation 1, then every stride-th.
  const long stride = only || full ? 1 : std::max(1L, total / 400);
  const long first = only ? std::atol(only) : 1;
  const long last = only ? first : total;
  std::printf("allocation sweep: %ld allocations, failing every %ld-th%s\n", total, stride,
              stride > 1 ? " (VOR_ALLOC_SWEEP_FULL=1 fails each)" : "");
  VorSweepTally tally;
  int failedRuns = 0;
  long runs = 0;
  for (long k = first; k <= last; k += stride) {
    VorSweepOutcome outcome;
    const int before = FailureCount();
    VorSweepRun(fDir, k, fault, &outcome);
    tally.add(outcome);
    ++runs;
    if (FailureCount() != before && ++failedRuns == 10) {
      ADD_FAILURE() << "stopped at allocation " << k << " of " << total << " after ten failed runs";
      break;
    }
  }
  tally.print("allocation sweep", runs);
}

}  // namespace

namespace {

// Runs `body` with allocation `failing` of it failing; answers whether that
// allocation was reached. What the body throws is swallowed: these sweeps
// judge by what is left over, not by the error.
template <typename Body>
bool WithAllocationFailing(long failing, Body body) {
  gCount = 0;
  gFailing = failing;
  gTripped = false;
  gCounting = true;
  try {
    body();
  } catch (...) {
  }
  gCounting = false;
  return gTripped;
}

// A counted object holding the only reference to the next of a chain.
class Link : public CVorRefCnt {
 public:
  explicit Link(int* alive) : fAlive(alive) { ++*alive; }
  ~Link() override { --*fAlive; }
  int* fAlive;
  TVorSwizzler<Link> fNext;
};

TEST(VorAllocationSweepNested, AFailingChoreOfANestedDestructionLosesNoObject) {
  if (CVorEnvironment::FEnvironment == nullptr) CVorEnvironment::MakeDefault();
  const VorLong chores = CVorDestructObjectChore::FDestructChoreCount;
  long reached = 0;
  for (long k = 1;; ++k) {
    int alive = 0;
    TVorSwizzler<Link> head;
    for (int i = 0; i < 40; ++i) {  // far deeper than destructions nest
      Link* link = new Link(&alive);
      link->fNext = head;
      head = link;
    }
    const bool tripped = WithAllocationFailing(k, [&] { head = nullptr; });
    EXPECT_EQ(alive, 0) << "allocation " << k << " of the release";
    EXPECT_EQ(CVorDestructObjectChore::FDestructChoreCount, chores) << "allocation " << k;
    EXPECT_EQ(CVorDestructObjectChore::FDestructRecurseCount, 0) << "allocation " << k;
    EXPECT_EQ(CVorEnvironment::FEnvironment->getFirstChore(), nullptr) << "allocation " << k;
    if (!tripped) break;
    reached = k;
    if (HasFailure()) break;
  }
  EXPECT_GT(reached, 0) << "the release allocated nothing: the sweep failed nothing";
  std::printf("nested destruction: each of its %ld allocations failed in turn\n", reached);
}

// A chore that declines `declines` times, then finishes; it counts itself
// in `alive` for as long as it exists.
class Stubborn : public CVorChore {
 public:
  Stubborn(CVorLaborer* laborer, int declines, int* alive)
      : CVorChore(laborer), fDeclines(declines), fAlive(alive) {
    ++*alive;
  }
  ~Stubborn() override { --*fAlive; }
  bool perform(VorLong*) override { return fDeclines-- <= 0; }
  int fDeclines;
  int* fAlive;
};

int RingLength(const CVorLaborer& laborer) {
  int n = 0;
  const CVorChore* first = laborer.getFirstChore();
  if (first == nullptr) return 0;
  const CVorChore* chore = first;
  do {
    ++n;
    chore = chore->getNextChore();
  } while (chore != first);
  return n;
}

TEST(VorAllocationSweepNested, AFailingAllocationInDoChoresLosesNoChore) {
  long reached = 0;
  for (long k = 1;; ++k) {
    int alive = 0;
    CVorLaborer laborer;
    // Two that decline for good, one that declines once, one that finishes.
    laborer.addChore(new Stubborn(&laborer, 1000, &alive));
    laborer.addChore(new Stubborn(&laborer, 1, &alive));
    laborer.addChore(new Stubborn(&laborer, 1000, &alive));
    laborer.addChore(new Stubborn(&laborer, 0, &alive));
    const bool tripped = WithAllocationFailing(k, [&] { laborer.doChores(0); });
    // Every chore not finished is on the ring, none is busy.
    EXPECT_EQ(RingLength(laborer), alive) << "allocation " << k;
    EXPECT_GE(alive, 2) << "allocation " << k;
    for (const CVorChore* c = laborer.getFirstChore(); c != nullptr;) {
      EXPECT_FALSE(c->isBusy()) << "allocation " << k;
      c = c->getNextChore();
      if (c == laborer.getFirstChore()) break;
    }
    // A later round, with memory, finishes what can finish.
    laborer.doChores(0);
    EXPECT_EQ(alive, 2) << "allocation " << k;
    EXPECT_EQ(RingLength(laborer), 2) << "allocation " << k;
    if (!tripped) break;
    reached = k;
    if (HasFailure()) break;
  }
  EXPECT_GT(reached, 0) << "the round allocated nothing: the sweep failed nothing";
  std::printf("a round of chores: each of its %ld allocations failed in turn\n", reached);
}

}  // namespace
