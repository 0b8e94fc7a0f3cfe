// Tests of the memory budget and recycling: the ring of recyclables, the
// target and goal arithmetic, the passes of rising desperation with their
// rotating start, the failure rule, the settings and the new-handler.
#include "runtime/VorRecyclable.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using R = CVorRecyclable;

struct Call {
  std::string name;
  VorDesperation level;
  VorLong amount;
  bool operator==(const Call& other) const {
    return name == other.name && level == other.level && amount == other.amount;
  }
};
std::ostream& operator<<(std::ostream& out, const Call& call) {
  return out << call.name << "@" << call.level << "/" << call.amount;
}

// A counted recyclable, as a database is: it is its own owner. Its
// behaviour may free memory (lowering FCacheUsed and the amount) and
// answers whether the goal was reached.
class TestRecyclable : public CVorRefCnt, public CVorRecyclable {
 public:
  TestRecyclable(std::string name, std::vector<Call>* log, bool* destroyed = nullptr)
      : fName(std::move(name)), fLog(log), fDestroyed(destroyed) {}
  ~TestRecyclable() override {
    if (fDestroyed != nullptr) *fDestroyed = true;
  }

  bool recycle(VorLong& amount) const override {
    fLog->push_back({fName, R::GetDesperation(), amount});
    return fBehaviour ? fBehaviour(amount) : false;
  }
  void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const override {
    holder = const_cast<TestRecyclable*>(this);
  }

  std::string fName;
  std::vector<Call>* fLog;
  bool* fDestroyed;
  std::function<bool(VorLong&)> fBehaviour;
};

// Frees `bytes` of the memory in use on every call and answers `reached`.
std::function<bool(VorLong&)> Frees(VorLong bytes, bool reached) {
  return [bytes, reached](VorLong& amount) {
    R::FCacheUsed -= bytes;
    amount -= bytes;
    return reached;
  };
}

// Saves every process-wide figure of the budget and starts each test with
// an empty ring; puts everything back afterwards.
class RecyclableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fCacheSize = R::FCacheSize;
    fReserveSize = R::FReserveSize;
    fCacheUsed = R::FCacheUsed;
    fQuantum = R::FRecycleQuantum;
    fGoal = R::FRecycleGoal;
    fDesperation = R::FRecycleDesperation;
    fHead = R::FRecycleHead;
    fCount = R::FRecyclableCount;
    fInited = R::FInited;
    fRecycling = R::FRecycling;
    fOldHandler = R::FOldNewHandler;
    fHandler = std::get_new_handler();

    R::FRecycleHead = nullptr;
    R::FRecyclableCount = 0;
    R::FCacheSize = 0x400000;
    R::FReserveSize = 0x100000;
    R::FCacheUsed = 0;
    R::FRecycleQuantum = 0x20000;
    R::FInited = true;
  }
  void TearDown() override {
    fHolders.clear();  // destroys the test's recyclables
    R::FCacheSize = fCacheSize;
    R::FReserveSize = fReserveSize;
    R::FCacheUsed = fCacheUsed;
    R::FRecycleQuantum = fQuantum;
    R::FRecycleGoal = fGoal;
    R::FRecycleDesperation = fDesperation;
    R::FRecycleHead = fHead;
    R::FRecyclableCount = fCount;
    R::FInited = fInited;
    R::FRecycling = fRecycling;
    R::FOldNewHandler = fOldHandler;
    std::set_new_handler(fHandler);
  }

  // Makes a recyclable held by the fixture (count 1).
  TestRecyclable* make(const std::string& name, bool* destroyed = nullptr) {
    auto* recyclable = new TestRecyclable(name, &fLog, destroyed);
    fHolders.emplace_back(recyclable);
    return recyclable;
  }
  // A, B, C with A the head and the ring A -> B -> C -> A.
  void makeABC() {
    fB = make("B");
    fC = make("C");
    fA = make("A");
  }
  // Runs Recycle and answers the code it threw (0 when none) and its output.
  VorCode recycleFailure(VorLong amount, std::string* output) {
    testing::internal::CaptureStdout();
    VorCode code = 0;
    try {
      R::Recycle(amount);
    } catch (VorCode thrown) {
      code = thrown;
    }
    *output = testing::internal::GetCapturedStdout();
    return code;
  }

  std::vector<Call> fLog;
  std::vector<TVorSwizzler<TestRecyclable>> fHolders;
  TestRecyclable* fA = nullptr;
  TestRecyclable* fB = nullptr;
  TestRecyclable* fC = nullptr;

 private:
  VorLong fCacheSize, fReserveSize, fCacheUsed, fQuantum, fGoal, fCount;
  VorDesperation fDesperation;
  CVorRecyclable* fHead;
  bool fInited, fRecycling;
  std::new_handler fOldHandler, fHandler;
};

TEST_F(RecyclableTest, RingHeadCountAndUnlinking) {
  makeABC();
  EXPECT_EQ(R::FRecyclableCount, 3) << "every recyclable is counted";
  EXPECT_EQ(R::FRecycleHead, static_cast<R*>(fA));
  EXPECT_EQ(fA->getNextRecyclable(), static_cast<R*>(fB));
  EXPECT_EQ(fB->getNextRecyclable(), static_cast<R*>(fC));
  EXPECT_EQ(fC->getNextRecyclable(), static_cast<R*>(fA));

  fHolders.pop_back();  // A, the head: the next one becomes head
  EXPECT_EQ(R::FRecyclableCount, 2);
  EXPECT_EQ(R::FRecycleHead, static_cast<R*>(fB));
  EXPECT_EQ(fC->getNextRecyclable(), static_cast<R*>(fB));
  fHolders.clear();
  EXPECT_EQ(R::FRecyclableCount, 0);
  EXPECT_EQ(R::FRecycleHead, nullptr);
}

TEST_F(RecyclableTest, FirstRecyclableFillsOnlyMissingDefaults) {
  R::FInited = false;
  R::FCacheSize = 123456;  // set by the application before any database
  R::FReserveSize = 0;
  make("A");
  EXPECT_TRUE(R::FInited);
  EXPECT_EQ(R::FCacheSize, 123456);
  EXPECT_EQ(R::FReserveSize, 0x100000);
  R::FCacheSize = 0;
  make("B");
  EXPECT_EQ(R::FCacheSize, 0) << "defaults are filled in once";

  R::FInited = false;
  make("C");
  EXPECT_EQ(R::FCacheSize, 0x400000);
}

TEST_F(RecyclableTest, NothingToRecycleDoesNothing) {
  R::Recycle(0);
  R::Recycle(-5);
  makeABC();
  R::Recycle(0);
  R::Recycle(-5);
  EXPECT_TRUE(fLog.empty());
  EXPECT_EQ(R::FRecycleHead, static_cast<R*>(fA)) << "the head does not move";
}

TEST_F(RecyclableTest, EmptyRingFailsWithOutOfMemory) {
  std::string output;
  EXPECT_EQ(recycleFailure(1, &output), -3);
  EXPECT_EQ(output, "Out of memory!\n");
}

TEST_F(RecyclableTest, TargetAndGoalArithmetic) {
  struct Case {
    VorLong used, amount, target, goal;
  };
  const Case cases[] = {
      {3000000, 200000, 262144, 2737856},
      {3000000, 1, 131072, 2868928},
      {3000000, 131072, 262144, 2737856},
      {3000000, 131071, 131072, 2868928},
      {200000, 200000, 262144, 0},  // target not below the memory in use
      {262144, 200000, 262144, 0},
      {0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, 0},  // saturates instead of wrapping
  };
  for (const Case& c : cases) {
    fHolders.clear();
    fLog.clear();
    TestRecyclable* only = make("A");
    only->fBehaviour = [](VorLong&) { return true; };
    R::FCacheUsed = c.used;
    R::Recycle(c.amount);
    ASSERT_EQ(fLog.size(), 1u);
    EXPECT_EQ(fLog[0].amount, c.target) << "amount " << c.amount;
    EXPECT_EQ(R::FRecycleGoal, c.goal) << "used " << c.used << " amount " << c.amount;
  }
}

TEST_F(RecyclableTest, PassesRiseInDesperationAndStartsRotate) {
  makeABC();
  R::FCacheUsed = 1000;  // below the budget: failing passes are no failure
  const VorLong t = 131072;
  R::Recycle(1);
  EXPECT_EQ(fLog, (std::vector<Call>{{"A", kVorDesperationNone, t},
                                     {"B", kVorDesperationNone, t},
                                     {"C", kVorDesperationNone, t},
                                     {"A", kVorDesperationSome, t},
                                     {"B", kVorDesperationSome, t},
                                     {"C", kVorDesperationSome, t},
                                     {"A", kVorDesperationHigh, t},
                                     {"B", kVorDesperationHigh, t},
                                     {"C", kVorDesperationHigh, t}}));
  EXPECT_EQ(R::FRecycleHead, static_cast<R*>(fB));
  EXPECT_EQ(R::GetDesperation(), kVorDesperationHigh);

  std::vector<std::string> starts;
  for (int i = 0; i < 3; ++i) {
    fLog.clear();
    R::Recycle(1);
    starts.push_back(fLog.front().name);
    EXPECT_EQ(fLog.size(), 9u);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"B", "C", "A"}));
  for (const auto& holder : fHolders) EXPECT_EQ(holder->getRefCount(), 1) << "owners released";
}

TEST_F(RecyclableTest, PassEndsWhenTheStepCountReachesTheRecyclableCount) {
  makeABC();
  R::FCacheUsed = 1000;
  R::FRecyclableCount = 2;  // fewer than the ring holds
  R::Recycle(1);
  R::FRecyclableCount = 3;
  std::vector<std::string> names;
  for (const Call& call : fLog) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A", "B", "A", "B"}));
}

TEST_F(RecyclableTest, SuccessEndsTheWalkAndKeepsGoalAndLevel) {
  makeABC();
  R::FCacheUsed = 3000000;
  fB->fBehaviour = Frees(100000, true);
  R::Recycle(200000);
  EXPECT_EQ(fLog, (std::vector<Call>{{"A", kVorDesperationNone, 262144},
                                     {"B", kVorDesperationNone, 262144}}));
  EXPECT_EQ(R::GetDesperation(), kVorDesperationNone);
  EXPECT_EQ(R::GetRecycleGoal(), 2737856);

  // Success on the second pass; the amount lowered by what was freed.
  fLog.clear();
  R::FCacheUsed = 3000000;
  fB->fBehaviour = Frees(1000, false);
  fA->fBehaviour = [](VorLong& amount) { return amount < 262144 - 1000; };
  R::Recycle(200000);  // starts at B now
  EXPECT_EQ(fLog, (std::vector<Call>{{"B", kVorDesperationNone, 262144},
                                     {"C", kVorDesperationNone, 261144},
                                     {"A", kVorDesperationNone, 261144},
                                     {"B", kVorDesperationSome, 261144},
                                     {"C", kVorDesperationSome, 260144},
                                     {"A", kVorDesperationSome, 260144}}));
  EXPECT_EQ(R::GetDesperation(), kVorDesperationSome);
}

TEST_F(RecyclableTest, FailureRule) {
  makeABC();
  std::string output;

  // Still at or above both the budget and the start: failure.
  R::FCacheUsed = R::FCacheSize;
  EXPECT_EQ(recycleFailure(1, &output), -3);
  EXPECT_EQ(output, "Out of memory!\n");
  EXPECT_EQ(fLog.size(), 9u);
  for (const auto& holder : fHolders) EXPECT_EQ(holder->getRefCount(), 1) << "owners released";

  // The memory in use fell during the passes: no failure.
  R::FCacheUsed = R::FCacheSize + 500;
  fC->fBehaviour = Frees(1, false);
  EXPECT_EQ(recycleFailure(1, &output), 0);

  // Below the budget although above the start: no failure.
  R::FCacheUsed = R::FCacheSize - 10;
  fC->fBehaviour = Frees(-3, false);  // grows the memory in use
  EXPECT_EQ(recycleFailure(1, &output), 0);
  EXPECT_EQ(output, "");
}

TEST_F(RecyclableTest, ExceptionOfARecyclablePassesAndReleasesTheOwners) {
  makeABC();
  fB->fBehaviour = [](VorLong&) -> bool { throw VorCode(-7); };
  EXPECT_THROW(R::Recycle(1), VorCode);
  for (const auto& holder : fHolders) EXPECT_EQ(holder->getRefCount(), 1);
}

TEST_F(RecyclableTest, FirstRecyclableStaysAliveForTheWholeCall) {
  bool destroyed = false;
  fB = make("B");
  fA = make("A", &destroyed);  // head: the first to ask
  R::FCacheUsed = 1000;
  // B drops the only other reference to A while A's pass is under way; the
  // later passes start at A again.
  fB->fBehaviour = [this](VorLong&) {
    if (fHolders.size() == 2) fHolders.pop_back();
    return false;
  };
  R::Recycle(1);
  EXPECT_EQ(fLog.size(), 6u);
  EXPECT_EQ(fLog[2].name, "A");
  EXPECT_EQ(fLog[4].name, "A");
  EXPECT_TRUE(destroyed) << "released when the call ended";
  EXPECT_EQ(R::FRecyclableCount, 1);
}

TEST_F(RecyclableTest, ConfigureRecycleHasNoLowerBound) {
  R::FCacheUsed = 3000000;
  R::ConfigureRecycle(200000, kVorDesperationSome);
  EXPECT_EQ(R::GetRecycleGoal(), 2737856);
  EXPECT_EQ(R::GetDesperation(), kVorDesperationSome);
  R::FCacheUsed = 100000;
  R::ConfigureRecycle(200000, VorDesperation(4));
  EXPECT_EQ(R::GetRecycleGoal(), 100000 - 262144);
  EXPECT_EQ(R::GetDesperation(), 4);
  EXPECT_TRUE(fLog.empty());
}

TEST_F(RecyclableTest, SetCacheSizeAndReserve) {
  TestRecyclable* only = make("A");
  only->fBehaviour = [](VorLong&) { return true; };
  R::FCacheSize = 1000000;
  R::FReserveSize = 200000;

  R::FCacheUsed = 1200000;  // exactly cache size plus reserve
  R::SetCacheSize(-1, -1);
  EXPECT_EQ(R::FCacheSize, 1000000);
  EXPECT_EQ(R::FReserveSize, 200000);
  EXPECT_TRUE(fLog.empty());

  R::FCacheUsed = 1200010;
  R::SetCacheSize(-1, -1);
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0].amount, 131072) << "10 bytes over, one quantum asked";

  fLog.clear();
  R::SetCacheSize(500000, -1);
  EXPECT_EQ(R::FCacheSize, 500000);
  EXPECT_EQ(R::FReserveSize, 200000);
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0].amount, 500010 / 131072 * 131072 + 131072);

  fLog.clear();
  R::SetCacheSize(0x400000, 0x100000);
  EXPECT_TRUE(fLog.empty());

  R::FCacheUsed = 600000;
  R::FCacheSize = 500000;
  R::SetReserveSize(50000);
  EXPECT_EQ(R::FReserveSize, 50000);
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0].amount, 131072);
  fLog.clear();
  R::SetReserveSize(200000);
  EXPECT_EQ(R::FReserveSize, 200000);
  EXPECT_TRUE(fLog.empty());
}

TEST_F(RecyclableTest, Accessors) {
  R::SetDesperation(kVorDesperationHigh);
  EXPECT_EQ(R::GetDesperation(), kVorDesperationHigh);
  R::SetRecycleGoal(-17);
  EXPECT_EQ(R::GetRecycleGoal(), -17);
  R::SetRecycling(true);
  EXPECT_TRUE(R::IsRecycling());
  *R::GetIsRecyclingPtr() = false;
  EXPECT_FALSE(R::IsRecycling());
}

int gOtherHandlerCalls = 0;
void OtherHandler() { ++gOtherHandlerCalls; }

TEST_F(RecyclableTest, StaticInitInstallsAndExitRestoresTheHandler) {
  std::set_new_handler(&OtherHandler);
  R::FOldNewHandler = nullptr;
  VorRecyclableStaticInit();
  EXPECT_EQ(std::get_new_handler(), &R::OutOfMemHandler);
  EXPECT_EQ(R::FOldNewHandler, &OtherHandler);
  VorRecyclableStaticInit();
  EXPECT_EQ(R::FOldNewHandler, &OtherHandler) << "a second call keeps the old handler";
  VorRecyclableStaticExit();
  EXPECT_EQ(std::get_new_handler(), &OtherHandler);
}

TEST_F(RecyclableTest, RecycleHandlerFallsBackToTheOldHandlerOnlyOnFailure) {
  R::FOldNewHandler = &OtherHandler;
  gOtherHandlerCalls = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(R::RecycleHandler(1));  // empty ring: Recycle fails
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gOtherHandlerCalls, 1);

  TestRecyclable* only = make("A");
  only->fBehaviour = [](VorLong&) { return true; };
  EXPECT_TRUE(R::RecycleHandler(1));
  EXPECT_EQ(fLog.size(), 1u);
  EXPECT_EQ(gOtherHandlerCalls, 1) << "recycling succeeded: no fallback";

  R::FOldNewHandler = nullptr;
  testing::internal::CaptureStdout();
  fHolders.clear();
  EXPECT_TRUE(R::RecycleHandler(1));  // fails, and there is no fallback
  testing::internal::GetCapturedStdout();
}

TEST_F(RecyclableTest, OutOfMemHandlerReturnsOnlyWhenMemoryWasFreed) {
  TestRecyclable* only = make("A");
  R::FCacheUsed = 1000;
  only->fBehaviour = Frees(100, true);
  R::OutOfMemHandler();  // freed something: the allocation may retry
  EXPECT_EQ(R::FCacheUsed, 900);
  EXPECT_EQ(fLog.size(), 1u);

  // Recycling "succeeds" but frees nothing: retrying could never end.
  only->fBehaviour = [](VorLong&) { return true; };
  std::string output;
  testing::internal::CaptureStdout();
  EXPECT_THROW(R::OutOfMemHandler(), VorCode);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory!\n");

  // The handler can be entered again after a failure.
  only->fBehaviour = Frees(100, true);
  R::OutOfMemHandler();
  EXPECT_EQ(R::FCacheUsed, 800);
}

#if defined(__SANITIZE_ADDRESS__)
#define VOR_NO_HUGE_ALLOCATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOR_NO_HUGE_ALLOCATION 1
#endif
#endif

TEST_F(RecyclableTest, FailingAllocationEndsInsteadOfRetryingForever) {
#ifdef VOR_NO_HUGE_ALLOCATION
  GTEST_SKIP() << "the sanitizer's allocator aborts on a huge request";
#else
  TestRecyclable* only = make("A");
  R::FCacheUsed = 1000;
  only->fBehaviour = [](VorLong& amount) {
    if (R::FCacheUsed > 700) {
      R::FCacheUsed -= 100;  // gives a little back three times
      amount -= 100;
    }
    return true;
  };
  VorRecyclableStaticInit();
  const std::size_t huge = std::size_t(1) << 50;
  testing::internal::CaptureStdout();
  VorCode code = 0;
  try {
    void* p = ::operator new(huge);
    ::operator delete(p);
  } catch (VorCode thrown) {
    code = thrown;
  }
  const std::string output = testing::internal::GetCapturedStdout();
  VorRecyclableStaticExit();
  EXPECT_EQ(code, -3);
  EXPECT_EQ(output, "Out of memory!\n");
  EXPECT_EQ(fLog.size(), 4u) << "retried while memory was freed, then failed";
  EXPECT_EQ(R::FCacheUsed, 700);

  // The nothrow form answers null.
  VorRecyclableStaticInit();
  testing::internal::CaptureStdout();
  void* none = ::operator new(huge, std::nothrow);
  testing::internal::GetCapturedStdout();
  VorRecyclableStaticExit();
  EXPECT_EQ(none, nullptr);
#endif
}

}  // namespace
