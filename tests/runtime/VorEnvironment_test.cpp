// The current environment: its fresh state, notifications, the takeover of
// the one before, the block count and the clean-up of the current one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/VorChore.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorFormatMgr.h"
#include "runtime/VorLaborer.h"

// Runs first in this program: the state the start-up routine left.
TEST(VorEnvironmentFresh, DefaultEnvironmentOfAFreshProcess) {
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  ASSERT_NE(environment, nullptr);
  EXPECT_TRUE(environment->isMadeByEngine());
  EXPECT_EQ(environment->getCreator(), 0u);
  EXPECT_STREQ(environment->getName(), "VorApp");
  EXPECT_EQ(environment->getIOBlockCount(), 16);
  EXPECT_FALSE(environment->hasNotifyFunc());
  EXPECT_EQ(environment->getNotifyFunc(), nullptr);
  EXPECT_EQ(environment->getNotifyCookie(), nullptr);
  EXPECT_EQ(environment->getDefaultCaseSensitivity(), 3);
  EXPECT_EQ(environment->getMaxFileLength(), 4294967296.0f);
  EXPECT_EQ(environment->getOlderEnvironment(), nullptr);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, environment);
  EXPECT_TRUE(CVorEnvironment::FCompleteCleanup);
}

TEST(VorEnvironmentFresh, RevisionNamesProductAndBuildDate) {
  const std::string revision = CVorEnvironment::FRevision;
  EXPECT_EQ(revision.rfind("vor ", 0), 0u) << revision;
  EXPECT_NE(revision.find(__DATE__), std::string::npos) << revision;
}

namespace {

// What the seams were asked, in order.
std::string gSeamLog;
VorLong gBlocksAvailable = 0;  // how many blocks the fake queue can still add

// Installs test doubles in the seams and takes the process-wide environment
// and format manager out of the way; everything is put back afterwards.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSavedEnv = CVorEnvironment::FEnvironment;
    fSavedMgr = CVorFormatMgr::FFormatMgr;
    fSavedSeams = VorGetEnvironmentSeams();
    fSavedCleanup = CVorEnvironment::FCompleteCleanup;
    CVorEnvironment::FEnvironment = nullptr;
    CVorFormatMgr::FFormatMgr = nullptr;
    gSeamLog.clear();
    gBlocksAvailable = 100;
    VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
    seams = VorEnvironmentSeams{};
    seams.closeAllDatabases = [] { gSeamLog += "databases "; };
    seams.unregisterAllMetaClasses = [] { gSeamLog += "metaclasses "; };
    seams.cleanupMembers = [] { gSeamLog += "members "; };
    seams.destroyBlockQueue = [] { gSeamLog += "queue "; };
    seams.allocateBlocks = [](VorLong count) {
      VorLong added = count < gBlocksAvailable ? count : gBlocksAvailable;
      gBlocksAvailable -= added;
      gSeamLog += "+" + std::to_string(added) + " ";
      return added;
    };
    seams.deallocateBlocks = [](VorLong count) {
      gSeamLog += "-" + std::to_string(count) + " ";
      return count;
    };
  }
  void TearDown() override {
    CVorEnvironment::FEnvironment = fSavedEnv;
    CVorFormatMgr::FFormatMgr = fSavedMgr;
    VorGetEnvironmentSeams() = fSavedSeams;
    CVorEnvironment::FCompleteCleanup = fSavedCleanup;
  }

  CVorEnvironment* fSavedEnv = nullptr;
  CVorFormatMgr* fSavedMgr = nullptr;
  VorEnvironmentSeams fSavedSeams{};
  bool fSavedCleanup = true;
};

bool IsLaborer(const CVorLaborer* laborer) {
  const CVorLaborer* head = CVorLaborer::FLaborerList;
  const CVorLaborer* walk = head;
  do {
    if (walk == laborer) return true;
    walk = walk->getNextLaborer();
  } while (walk != nullptr && walk != head);
  return false;
}

int ChoreCount(const CVorLaborer& laborer) {
  const CVorChore* first = laborer.getFirstChore();
  if (first == nullptr) return 0;
  int count = 0;
  const CVorChore* chore = first;
  do {
    ++count;
    chore = chore->getNextChore();
  } while (chore != first);
  return count;
}

// An environment of the application that records its destruction.
class AppEnvironment : public CVorEnvironment {
 public:
  AppEnvironment(VorULong creator, VorLong level, int* destroyed)
      : CVorEnvironment(creator, level), fDestroyed(destroyed) {}
  ~AppEnvironment() override { ++*fDestroyed; }
  int* fDestroyed;
};

struct NotifyCall {
  int calls = 0;
  VorULong code = 0;
  const CVorDatabase* database = nullptr;
  void* data = nullptr;
  void* cookie = nullptr;
};
NotifyCall gNotified;

bool RecordNotify(VorULong code, const CVorDatabase* database, void* data, void* cookie) {
  ++gNotified.calls;
  gNotified.code = code;
  gNotified.database = database;
  gNotified.data = data;
  gNotified.cookie = cookie;
  return code == 0x100;
}

}  // namespace

TEST_F(EnvironmentTest, NotifyWithAndWithoutAFunction) {
  CVorEnvironment environment(0, 0);
  int data = 0;
  gNotified = NotifyCall{};
  EXPECT_FALSE(environment.notify(0x100, nullptr, &data));
  EXPECT_EQ(gNotified.calls, 0);

  int cookie = 0;
  const CVorDatabase* database = reinterpret_cast<const CVorDatabase*>(&data + 1);
  environment.setNotifyFunc(&RecordNotify);
  environment.setNotifyCookie(&cookie);
  EXPECT_TRUE(environment.hasNotifyFunc());
  EXPECT_EQ(environment.getNotifyCookie(), &cookie);
  EXPECT_TRUE(environment.notify(0x100, database, &data));
  EXPECT_EQ(gNotified.calls, 1);
  EXPECT_EQ(gNotified.code, 0x100u);
  EXPECT_EQ(gNotified.database, database);
  EXPECT_EQ(gNotified.data, &data);
  EXPECT_EQ(gNotified.cookie, &cookie);
  EXPECT_FALSE(environment.notify(0x02000001, nullptr, nullptr));  // the function's answer
  EXPECT_EQ(gNotified.calls, 2);
}

TEST_F(EnvironmentTest, MakeDefaultIsCurrentAndEngineMade) {
  CVorEnvironment* made = CVorEnvironment::MakeDefault();
  EXPECT_EQ(CVorEnvironment::FEnvironment, made);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, made);
  EXPECT_TRUE(made->isMadeByEngine());
  CVorEnvironment* own = new CVorEnvironment(1, 0);
  EXPECT_FALSE(own->isMadeByEngine());
  EXPECT_EQ(own->getOlderEnvironment(), made);
  delete own;
  delete made;
}

TEST_F(EnvironmentTest, TakeoverAtLevelZeroKeepsTheDefault) {
  CVorEnvironment* old = CVorEnvironment::MakeDefault();
  old->setName("Old");
  old->setNotifyFunc(&RecordNotify);
  int cookie = 0;
  old->setNotifyCookie(&cookie);
  old->setDefaultCaseSensitivity(static_cast<VorCaseSensitivity>(2));
  old->setMaxFileLength(1000.0f);
  old->setIOBlockCount(20);
  old->addChore(new CVorChore(old));

  CVorEnvironment* fresh = new CVorEnvironment(VorFourCC('a', 'b', 'c', 'd'), 0);
  EXPECT_EQ(CVorEnvironment::FEnvironment, fresh);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, fresh);
  EXPECT_EQ(fresh->getOlderEnvironment(), old);
  EXPECT_EQ(fresh->getCreator(), 0u);  // the old one's, not the argument
  EXPECT_EQ(fresh->getEnvironmentLevel(), 0);
  EXPECT_STREQ(fresh->getName(), "Old");
  EXPECT_EQ(fresh->getNotifyFunc(), &RecordNotify);
  EXPECT_EQ(fresh->getNotifyCookie(), &cookie);
  EXPECT_EQ(fresh->getDefaultCaseSensitivity(), 2);
  EXPECT_EQ(fresh->getMaxFileLength(), 1000.0f);
  EXPECT_EQ(fresh->getIOBlockCount(), 20);
  EXPECT_EQ(ChoreCount(*fresh), 1);
  EXPECT_EQ(ChoreCount(*old), 0);
  EXPECT_EQ(fresh->getFirstChore()->getLaborer(), fresh);
  EXPECT_EQ(old->getOlderFormatMgr(), nullptr);
  EXPECT_EQ(fresh->getOlderFormatMgr(), nullptr);
  EXPECT_EQ(gSeamLog, "+4 ");  // no database and no queue touched by the takeover

  delete fresh;  // current: clean-up
  EXPECT_EQ(gSeamLog, "+4 databases metaclasses members queue ");
  delete old;  // kept, no longer current: no clean-up
  EXPECT_EQ(gSeamLog, "+4 databases metaclasses members queue ");
}

TEST_F(EnvironmentTest, TakeoverAtLevelOneDestroysTheDefault) {
  CVorEnvironment* old = CVorEnvironment::MakeDefault();
  old->addChore(new CVorChore(old));
  old->addChore(new CVorChore(old));
  ASSERT_TRUE(IsLaborer(old));

  CVorEnvironment* fresh = new CVorEnvironment(7, 1);
  EXPECT_EQ(CVorEnvironment::FEnvironment, fresh);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, fresh);
  EXPECT_FALSE(IsLaborer(old));  // destroyed
  EXPECT_EQ(fresh->getOlderEnvironment(), nullptr);
  EXPECT_EQ(ChoreCount(*fresh), 2);
  EXPECT_EQ(fresh->getCreator(), 0u);
  EXPECT_EQ(fresh->getEnvironmentLevel(), 0);  // the old one's
  EXPECT_EQ(gSeamLog, "");  // databases stay open, the block queue stays
  delete fresh;
}

TEST_F(EnvironmentTest, TakeoverMovesTheOlderFormatManager) {
  // A manager made while no environment exists stays current and becomes
  // the older manager of the default environment made after it.
  class HeldMgr : public CVorFormatMgr {
   public:
    explicit HeldMgr(int* destroyed) : CVorFormatMgr(5, 0), fDestroyed(destroyed) {}
    ~HeldMgr() override { ++*fDestroyed; }
    int* fDestroyed;
  };
  int destroyed = 0;
  HeldMgr* held = new HeldMgr(&destroyed);
  CVorEnvironment* old = CVorEnvironment::MakeDefault();
  ASSERT_EQ(old->getOlderFormatMgr(), held);
  ASSERT_EQ(CVorFormatMgr::FFormatMgr, held);

  CVorEnvironment* fresh = new CVorEnvironment(0, 0);
  EXPECT_EQ(fresh->getOlderFormatMgr(), held);
  EXPECT_EQ(old->getOlderFormatMgr(), nullptr);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, held);
  EXPECT_EQ(fresh->getOlderEnvironment(), old);
  delete old;  // kept, not current: owns nothing any more
  EXPECT_EQ(destroyed, 0);
  delete fresh;  // the current one: destroys the current manager once
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);
}

TEST_F(EnvironmentTest, TakeoverAtLevelOneKeepsTheApplicationsOwn) {
  int destroyed = 0;
  AppEnvironment* old = new AppEnvironment(VorFourCC('m', 'i', 'n', 'e'), 0, &destroyed);
  CVorEnvironment* fresh = new CVorEnvironment(0, 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(CVorEnvironment::FEnvironment, fresh);
  EXPECT_EQ(fresh->getOlderEnvironment(), old);
  EXPECT_EQ(fresh->getCreator(), VorFourCC('m', 'i', 'n', 'e'));
  delete old;  // the application destroys its own one; it is not current
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(fresh->getOlderEnvironment(), nullptr);  // no dangling link
  EXPECT_EQ(gSeamLog, "");
  EXPECT_EQ(CVorEnvironment::FEnvironment, fresh);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, fresh);
  delete fresh;
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
}

TEST_F(EnvironmentTest, DestroyingTheCurrentOneCleansUpInOrder) {
  // Logs its destruction and whether the environment was still current.
  class LoggedMgr : public CVorFormatMgr {
   public:
    LoggedMgr() : CVorFormatMgr(9, 0) {}
    ~LoggedMgr() override {
      gSeamLog += CVorEnvironment::FEnvironment != nullptr ? "manager " : "manager-late ";
    }
  };
  // A chore that logs its deletion by the laborer part.
  class LoggedChore : public CVorChore {
   public:
    using CVorChore::CVorChore;
    ~LoggedChore() override {
      gSeamLog += CVorEnvironment::FEnvironment == nullptr ? "chore " : "chore-early ";
    }
  };
  CVorEnvironment* environment = new CVorEnvironment(0, 0);
  environment->addChore(new LoggedChore(environment));
  new LoggedMgr;  // replaces the environment as format manager
  ASSERT_NE(CVorFormatMgr::FFormatMgr, environment);
  delete environment;
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);  // the level-9 one was destroyed
  EXPECT_EQ(gSeamLog, "databases manager metaclasses members queue chore ");
}

// A clean-up step that fails does not stop the others: the environment
// is no longer current, its error passes on afterwards, and while another
// error is already passing it is the one that goes on.
TEST_F(EnvironmentTest, AFailingCleanupStepFinishesTheCleanupAndKeepsTheFirstError) {
  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  seams.closeAllDatabases = [] {
    gSeamLog += "databases ";
    throw VorCode(-3);
  };
  seams.cleanupMembers = [] {
    gSeamLog += "members ";
    throw VorCode(-7);
  };
  CVorEnvironment* environment = new CVorEnvironment(0, 0);
  VorCode code = 0;
  try {
    delete environment;
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, -3);
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  EXPECT_EQ(gSeamLog, "databases metaclasses members queue ");

  gSeamLog.clear();
  code = 0;
  try {
    CVorEnvironment scoped(0, 0);
    throw VorCode(5);
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, 5);
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  EXPECT_EQ(gSeamLog, "databases metaclasses members queue ");
}

TEST_F(EnvironmentTest, WithoutCompleteCleanupOnlyDatabasesClose) {
  CVorEnvironment::FCompleteCleanup = false;
  CVorEnvironment* environment = new CVorEnvironment(0, 0);
  delete environment;
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);
  EXPECT_EQ(gSeamLog, "databases ");
}

TEST_F(EnvironmentTest, SetIOBlockCount) {
  CVorEnvironment environment(0, 0);
  struct Step {
    VorLong asked;
    VorLong expected;
    const char* log;
  };
  const Step steps[] = {
      {20, 20, "+4 "},  {20, 20, ""},    {10, 10, "-10 "},
      {0, 1, "-9 "},    {-5, 1, ""},     {3, 3, "+2 "},
  };
  for (const Step& step : steps) {
    gSeamLog.clear();
    environment.setIOBlockCount(step.asked);
    EXPECT_EQ(environment.getIOBlockCount(), step.expected) << step.asked;
    EXPECT_EQ(gSeamLog, step.log) << step.asked;
  }
  // The system has room for 5 more blocks only: the count stops there.
  gBlocksAvailable = 5;
  environment.setIOBlockCount(30);
  EXPECT_EQ(environment.getIOBlockCount(), 8);
  // A queue that answers more than it was asked, or a negative count, moves
  // the count by what was asked at most and never backwards.
  VorGetEnvironmentSeams().allocateBlocks = [](VorLong count) { return count + 5; };
  VorGetEnvironmentSeams().deallocateBlocks = [](VorLong count) { return count + 5; };
  environment.setIOBlockCount(12);
  EXPECT_EQ(environment.getIOBlockCount(), 12);
  environment.setIOBlockCount(10);
  EXPECT_EQ(environment.getIOBlockCount(), 10);
  VorGetEnvironmentSeams().allocateBlocks = [](VorLong) { return VorLong(-2); };
  VorGetEnvironmentSeams().deallocateBlocks = [](VorLong) { return VorLong(-2); };
  environment.setIOBlockCount(14);
  environment.setIOBlockCount(6);
  EXPECT_EQ(environment.getIOBlockCount(), 10);
  VorGetEnvironmentSeams().deallocateBlocks = [](VorLong count) { return count; };
  environment.setIOBlockCount(8);
  // No block queue at all: nothing changes.
  VorGetEnvironmentSeams().allocateBlocks = nullptr;
  environment.setIOBlockCount(40);
  EXPECT_EQ(environment.getIOBlockCount(), 8);
}

TEST_F(EnvironmentTest, NameKeepsAtMost254Characters) {
  CVorEnvironment environment(0, 0);
  const std::string longName(300, 'x');
  environment.setName(longName.c_str());
  EXPECT_EQ(std::strlen(environment.getName()), 254u);
  environment.setName("Short");
  EXPECT_STREQ(environment.getName(), "Short");
}
