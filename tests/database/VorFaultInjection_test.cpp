// The file-call sweep: a database's whole life (create, add objects of
// three classes with blobs, commit, close, open, load, change and remove
// some, commit, close) is run once to count its file calls, then once more
// for every call k with call k failing. Each run must report the failure
// with the message of the call that failed, let the application retry the
// step once the fault is gone and end with the file holding everything the
// process committed, and leave no descriptor, cache block or database
// behind. The file as the failure left it on disk is then opened and
// classified; one that neither reads nor is refused with a clear error
// fails the sweep. VOR_SWEEP_CALL=k runs only the failure of call k
// (VOR_TRACE_CALLS=1 prints the calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "database/support/VorScenarioSupport.h"
#include "storage/support/VorFaultyPosix.h"
#include "storage/support/VorFileTestSupport.h"

namespace {

int FailureCount() {
  return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

VorSweepFault FileCallFault() {
  VorSweepFault fault;
  fault.arm = [](long failing) { VorFaultyPosix::Arm(failing); };
  fault.count = [] { return VorFaultyPosix::Calls(); };
  fault.tripped = [] { return VorFaultyPosix::Tripped(); };
  fault.trippedName = [] { return std::string(VorFaultyPosix::CallName(VorFaultyPosix::TrippedCall())); };
  fault.expected = [](const std::string& message) {
    const auto& allowed = VorFaultyPosix::Messages(VorFaultyPosix::TrippedCall());
    return std::find(allowed.begin(), allowed.end(), message) != allowed.end();
  };
  fault.mayBeAbsorbed = [] { return false; };
  fault.counting = [](bool) {};
  return fault;
}

class VorFileCallSweep : public VorFileTest {
 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    VorFaultyPosix::Install();
  }
  void TearDown() override {
    VorFaultyPosix::Restore();
    VorFileTest::TearDown();
  }
};

TEST_F(VorFileCallSweep, EveryFailingCallIsReportedRetriedAndLeavesAReadableFile) {
  const VorSweepFault fault = FileCallFault();
  VorSweepOutcome clean;
  const long total = VorSweepRun(fDir, 0, fault, &clean);
  ASSERT_FALSE(clean.failed);
  ASSERT_FALSE(HasFailure());
  ASSERT_GT(total, 0);
  const char* only = std::getenv("VOR_SWEEP_CALL");
  const long first = only ? std::atol(only) : 1;
  const long last = only ? first : total;
  VorSweepTally tally;
  int failedRuns = 0;
  for (long k = first; k <= last; ++k) {
    VorSweepOutcome outcome;
    const int before = FailureCount();
    VorSweepRun(fDir, k, fault, &outcome);
    tally.add(outcome);
    if (FailureCount() != before && ++failedRuns == 10) {
      ADD_FAILURE() << "stopped at call " << k << " of " << total << " after ten failed runs";
      break;
    }
  }
  tally.print(("file-call sweep over " + std::to_string(total) + " calls").c_str(), last - first + 1);
}

}  // namespace
