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
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "database/support/VorScenarioSupport.h"
#include "objects/VorPersist.h"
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
