// Tests of chores and laborers: the chore ring, the order in which doChores
// performs, declines and retries, and the global ring of laborers.
#include "runtime/VorLaborer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A chore that logs every perform and its deletion. Its behaviour answers
// whether it finished; it may also throw.
class LogChore : public CVorChore {
 public:
  // Without a behaviour the chore finishes at its first perform. The log is only borrowed and must
  // outlive the chore, whose destructor still writes to it.
  LogChore(CVorLaborer* laborer, std::string name, VorLong classID, std::vector<std::string>* log,
           std::function<bool(LogChore&)> behaviour = nullptr)
      : CVorChore(laborer),
        fName(std::move(name)),
        fClassID(classID),
        fLog(log),
        fBehaviour(std::move(behaviour)) {}
  // The "~" entry lets a test tell a chore that was deleted from one that was only taken off the
  // ring.
  ~LogChore() override { fLog->push_back("~" + fName); }

  VorLong getClassID() const override { return fClassID; }
  bool perform(VorLong* budget) override {
    fLog->push_back(fName);
    // Counted before the behaviour runs, so a behaviour sees 1 during the first perform. Budget
    // and busy flag are recorded early for the same reason.
    ++fPerformed;
    fBudgetSeen = *budget;
    fBusySeen = isBusy();
    return fBehaviour ? fBehaviour(*this) : true;
  }

  std::string fName;
  VorLong fClassID;
  std::vector<std::string>* fLog;
  std::function<bool(LogChore&)> fBehaviour;
  int fPerformed = 0;
  VorLong fBudgetSeen = 0;
  bool fBusySeen = false;
};

// Ring contents from the first chore, as names.
std::vector<std::string> RingNames(const CVorLaborer& laborer) {
  // Walks from the first chore until it comes round to it again, checking the back link and the
  // recorded laborer of each one on the way.
  std::vector<std::string> names;
  const CVorChore* first = laborer.getFirstChore();
  if (first == nullptr) return names;
  const CVorChore* chore = first;
  do {
    // The cast is valid only while the ring holds nothing but LogChore objects; a laborer with
    // other chores must not be passed in.
    names.push_back(static_cast<const LogChore*>(chore)->fName);
    EXPECT_EQ(chore->getNextChore()->getPrevChore(), chore) << "broken back link";
    EXPECT_EQ(chore->getLaborer(), &laborer);
    chore = chore->getNextChore();
  } while (chore != first);
  return names;
}

using Names = std::vector<std::string>;

class LaborerTest : public ::testing::Test {
 protected:
  // The laborer owns the chore from here on. The returned pointer is dead once the chore has
  // finished, since doChores deletes it.
  LogChore* add(const std::string& name, VorLong classID,
                std::function<bool(LogChore&)> behaviour = nullptr) {
    LogChore* chore = new LogChore(&fLaborer, name, classID, &fLog, std::move(behaviour));
    fLaborer.addChore(chore);
    return chore;
  }
  // A behaviour that declines `times` times and then finishes.
  static std::function<bool(LogChore&)> DeclineFirst(int times) {
    return [times](LogChore& chore) { return chore.fPerformed > times; };
  }

  // Declared before the laborer and so destroyed after it: chores still on the ring write to the
  // log when the laborer deletes them.
  std::vector<std::string> fLog;
  CVorLaborer fLaborer;
};

TEST_F(LaborerTest, ChoreBaseDefaults) {
  // Both chores live on the stack and are never added, so the laborer does not try to delete them.
  CVorChore chore(&fLaborer);
  CVorChore other(&fLaborer);
  EXPECT_EQ(chore.getClassID(), 0);
  VorLong budget = 10;
  EXPECT_TRUE(chore.perform(&budget));
  EXPECT_FALSE(chore.isBusy());
  EXPECT_EQ(chore.getLaborer(), &fLaborer);
  EXPECT_EQ(chore.getNextChore(), nullptr);
  EXPECT_EQ(chore.getPrevChore(), nullptr);
  EXPECT_TRUE(chore == chore);
  EXPECT_FALSE(chore == other);
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr) << "construction does not add the chore";
}

TEST_F(LaborerTest, AddKeepsOrderOfArrivalAndRecordsLaborer) {
  CVorLaborer other;
  LogChore* a = new LogChore(&other, "A", 0, &fLog);
  fLaborer.addChore(a);
  // The chore was made for another laborer; adding it records the one that really holds it. Alone
  // on the ring, it is its own neighbour on both sides.
  EXPECT_EQ(a->getLaborer(), &fLaborer);
  EXPECT_EQ(a->getNextChore(), a);
  EXPECT_EQ(a->getPrevChore(), a);
  add("B", 0);
  fLaborer.linkChore(new LogChore(&fLaborer, "C", 0, &fLog));
  EXPECT_EQ(RingNames(fLaborer), (Names{"A", "B", "C"}));
  EXPECT_EQ(other.getFirstChore(), nullptr);
}

TEST_F(LaborerTest, RemoveChoreFirstMiddleAndOnly) {
  LogChore* a = add("A", 0);
  LogChore* b = add("B", 0);
  LogChore* c = add("C", 0);
  // Taking a chore off the ring hands it back to the caller, hence the three deletes at the end.
  // The first chore's successor moves up, and an empty ring has no first chore.
  fLaborer.removeChore(b);
  EXPECT_EQ(RingNames(fLaborer), (Names{"A", "C"}));
  fLaborer.unlinkChore(a);
  EXPECT_EQ(fLaborer.getFirstChore(), c) << "the next one becomes the first";
  EXPECT_EQ(RingNames(fLaborer), (Names{"C"}));
  fLaborer.removeChore(c);
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);
  EXPECT_TRUE(fLog.empty()) << "removing does not delete";
  delete a;
  delete b;
  delete c;
}

TEST_F(LaborerTest, GetChoreMarksBusyTakesOutAndFocusClearsBusy) {
  add("A", -5);
  LogChore* b = add("B", -13);
  LogChore* c = add("C", -13);
  {
    bool local = false;
    // The local variable is only a starting target. getChore points the focus at the chore's busy
    // flag and sets it, and the focus writes false back when it ends.
    TVorFocus<bool> focus(&local, false);
    ASSERT_EQ(fLaborer.getChore(-13, focus), b);
    EXPECT_TRUE(b->isBusy());
    EXPECT_NE(focus.getTarget(), &local);
    EXPECT_TRUE(*focus.getTarget());
    EXPECT_FALSE(focus.getRestoreValue());
    EXPECT_EQ(RingNames(fLaborer), (Names{"A", "C"}));

    // A busy chore back on the ring is never handed out.
    fLaborer.addChore(b);
    bool other = false;
    TVorFocus<bool> second(&other, false);
    EXPECT_EQ(fLaborer.getChore(-13, second), c);
    // B is on the ring but still busy, and C has just been taken off, so class -13 has nothing
    // left to give.
    EXPECT_EQ(fLaborer.getChore(-13, second), nullptr);
    EXPECT_EQ(fLaborer.getChore(-21, second), nullptr);
    // Returned to the ring so that the laborer deletes it in the end.
    fLaborer.addChore(c);
  }
  EXPECT_FALSE(b->isBusy()) << "the focus put false back";
  EXPECT_FALSE(c->isBusy());

  bool local = false;
  TVorFocus<bool> focus(&local, false);
  CVorChore* any = fLaborer.getChore(0, focus);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(static_cast<LogChore*>(any)->fName, "A") << "class 0 takes the first of any class";
  // A chore that was handed out is off the ring and would leak. The focus ends before the
  // fixture's laborer deletes the chore, so it still has a valid flag to clear.
  fLaborer.addChore(any);
}

TEST_F(LaborerTest, DoChoresOnEmptyLaborerReturns) {
  fLaborer.doChores(0);
  fLaborer.doChores(-5);
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);
  EXPECT_TRUE(fLog.empty());
}

TEST_F(LaborerTest, DoChoresSelectsByClassInOrderOfArrival) {
  add("F1", -5);
  add("A", -13);
  add("F2", -5);
  add("F3", -5);
  // Each matching chore is performed and deleted before the next one starts. A has another class
  // and keeps its place until the call with class 0, which takes any.
  fLaborer.doChores(-5);
  EXPECT_EQ(fLog, (Names{"F1", "~F1", "F2", "~F2", "F3", "~F3"}));
  EXPECT_EQ(RingNames(fLaborer), (Names{"A"}));

  add("F4", -5);
  fLog.clear();
  fLaborer.doChores(0);
  EXPECT_EQ(fLog, (Names{"A", "~A", "F4", "~F4"}));
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);
}

TEST_F(LaborerTest, DecliningChoreIsRetriedAfterTheNextOne) {
  std::vector<bool> busy;
  std::vector<VorLong> budgets;
  // A declines its first perform and finishes its second; B and C finish at once. That makes four
  // performs, hence four entries in each list.
  auto record = [&](LogChore& chore) {
    busy.push_back(chore.fBusySeen);
    budgets.push_back(chore.fBudgetSeen);
    return chore.fName != "A" || chore.fPerformed > 1;
  };
  add("A", -5, record);
  add("B", -5, record);
  add("C", -5, record);
  fLaborer.doChores(-5);
  // A goes back behind C after declining, so the others run before its second try.
  EXPECT_EQ(fLog, (Names{"A", "B", "~B", "C", "~C", "A", "~A"}));
  EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true}))
      << "busy while performed, the prefetched chore too";
  EXPECT_EQ(budgets, (std::vector<VorLong>{10, 10, 10, 10}));
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);
}

TEST_F(LaborerTest, AlwaysDecliningChoresEndTheCallAndStayIdle) {
  auto never = [](LogChore&) { return false; };
  // One chore: performed once.
  LogChore* a = add("A", -5, never);
  fLaborer.doChores(-5);
  EXPECT_EQ(fLog, (Names{"A"}));
  EXPECT_EQ(RingNames(fLaborer), (Names{"A"}));
  EXPECT_FALSE(a->isBusy());

  // Two chores plus one that finishes: every chore is tried, then a whole
  // pass without a finished chore ends the call.
  LogChore* b = add("B", -5, never);
  add("C", -5);
  fLog.clear();
  // A and B decline, then C finishes, which allows another pass. A and B decline again, nothing
  // has finished since C, and the call ends with both still on the ring.
  fLaborer.doChores(-5);
  EXPECT_EQ(fLog, (Names{"A", "B", "C", "~C", "A", "B"}));
  EXPECT_EQ(RingNames(fLaborer), (Names{"A", "B"}));
  EXPECT_FALSE(a->isBusy());
  EXPECT_FALSE(b->isBusy());
}

TEST_F(LaborerTest, ThrowingChoreGoesBackAndTheOthersRun) {
  // An exception counts like a decline, whether it is a standard exception or a VorCode: the chore
  // goes back on the ring, no longer busy, and doChores does not pass the error on.
  LogChore* t = add("T", 0, [](LogChore&) -> bool { throw std::runtime_error("boom"); });
  add("B", 0);
  LogChore* i = add("I", 0, [](LogChore& chore) -> bool {
    if (chore.fPerformed == 1) throw VorCode(-3);
    return true;
  });
  add("C", 0);
  fLaborer.doChores(0);
  EXPECT_EQ(fLog, (Names{"T", "B", "~B", "I", "C", "~C", "T", "I", "~I", "T"}));
  EXPECT_EQ(RingNames(fLaborer), (Names{"T"}));
  EXPECT_FALSE(t->isBusy());
  (void)i;
}

TEST_F(LaborerTest, ChoresAddedWhilePerformingRunInTheSameCall) {
  // A is the only chore when the call starts, so N is found only because the ring is searched
  // again after A.
  add("A", -5, [this](LogChore&) {
    add("N", -5);   // matching: performed in this call
    add("X", -13);  // other class: waits
    return true;
  });
  fLaborer.doChores(-5);
  EXPECT_EQ(fLog, (Names{"A", "~A", "N", "~N"}));
  EXPECT_EQ(RingNames(fLaborer), (Names{"X"}));
}

TEST_F(LaborerTest, NewChoreAfterAFullPassOfDeclinesIsStillTried) {
  // B declines and, while it runs, brings new work; the new chore must be
  // tried even though A and B both declined before it.
  auto never = [](LogChore&) { return false; };
  add("A", -5, never);
  add("B", -5, [this, never](LogChore& chore) {
    // Only the first perform adds a chore. Adding one each time would keep bringing untried work
    // into the same call.
    if (chore.fPerformed == 1) add("N", -5, never);
    return false;
  });
  fLaborer.doChores(-5);
  // A was already back on the ring when N arrived and so comes before it. After N has declined
  // too, every chore has been tried and none has finished, so the call ends without a second try
  // of B.
  EXPECT_EQ(fLog, (Names{"A", "B", "A", "N"}));
  EXPECT_EQ(RingNames(fLaborer), (Names{"B", "A", "N"}));
}

TEST_F(LaborerTest, NestedDoChoresSeesOnlyTheChoresStillOnTheRing) {
  // A is off the ring while it is performed. The inner call therefore cannot enter A again; it
  // finds B, performs and deletes it, and leaves nothing for the outer call.
  add("A", 0, [this](LogChore&) {
    fLaborer.doChores(0);
    return true;
  });
  add("B", 0);
  fLaborer.doChores(0);
  EXPECT_EQ(fLog, (Names{"A", "B", "~B", "~A"}));
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);
}

TEST_F(LaborerTest, RemoveAllChoresDeletesFirstFirst) {
  add("A", -5);
  add("B", -13);
  add("C", -29);
  // Chores of every class go, starting with the first, and none of them is performed.
  fLaborer.removeAllChores();
  EXPECT_EQ(fLog, (Names{"~A", "~B", "~C"})) << "nothing performed";
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);
}

class ThrowingDtorChore : public CVorChore {
 public:
  ThrowingDtorChore(CVorLaborer* laborer, int* deleted) : CVorChore(laborer), fDeleted(deleted) {}
  // A destructor is noexcept by default, and throwing from it would then terminate the program.
  // The count goes up before the throw, so a failing deletion is counted as well.
  ~ThrowingDtorChore() noexcept(false) override {
    ++*fDeleted;
    throw VorCode(-3);
  }
  int* fDeleted;
};

TEST_F(LaborerTest, RemoveAllChoresDeletesEveryChoreWhenADestructorThrows) {
  int deleted = 0;
  fLaborer.addChore(new ThrowingDtorChore(&fLaborer, &deleted));
  add("B", 0);
  fLaborer.addChore(new ThrowingDtorChore(&fLaborer, &deleted));
  // The error comes out only after the whole ring has been emptied: B, standing between the two
  // failing chores, is deleted too.
  EXPECT_THROW(fLaborer.removeAllChores(), VorCode);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(fLog, (Names{"~B"}));
  EXPECT_EQ(fLaborer.getFirstChore(), nullptr);

  // The laborer's own destructor drops such an exception.
  auto* laborer = new CVorLaborer;
  laborer->addChore(new ThrowingDtorChore(laborer, &deleted));
  delete laborer;
  EXPECT_EQ(deleted, 3);
}

TEST_F(LaborerTest, TakeChoresFromMovesTheRingInOrder) {
  CVorLaborer old;
  add("A", 0);
  old.addChore(new LogChore(&old, "X", -29, &fLog));
  old.addChore(new LogChore(&old, "Y", -5, &fLog));
  // The moved chores are appended behind A in their old order, and each now records the new
  // laborer, which RingNames checks. Taking from itself, as below, changes nothing.
  fLaborer.takeChoresFrom(old);
  EXPECT_EQ(old.getFirstChore(), nullptr);
  EXPECT_EQ(RingNames(fLaborer), (Names{"A", "X", "Y"}));
  fLaborer.takeChoresFrom(fLaborer);
  EXPECT_EQ(RingNames(fLaborer), (Names{"A", "X", "Y"}));
}

// The global ring of laborers. Other laborers (the current environment) may
// exist already; the fixture puts the head back.
class LaborerRingTest : public ::testing::Test {
 protected:
  void SetUp() override { fSavedHead = CVorLaborer::FLaborerList; }
  // Destroying a head makes its successor the head, so the ring may come back turned round.
  // Restoring the pointer gives later tests the old starting point.
  void TearDown() override { CVorLaborer::FLaborerList = fSavedHead; }

  static std::vector<const CVorLaborer*> Walk() {
    std::vector<const CVorLaborer*> walk;
    const CVorLaborer* head = CVorLaborer::FLaborerList;
    if (head == nullptr) return walk;
    const CVorLaborer* laborer = head;
    do {
      // The limit of 1000 in the loop condition stops the walk if a damaged ring never leads back
      // to its head.
      walk.push_back(laborer);
      laborer = laborer->getNextLaborer();
    } while (laborer != head && walk.size() < 1000);
    return walk;
  }

  CVorLaborer* fSavedHead = nullptr;
};

TEST_F(LaborerRingTest, NewestIsHeadThenOldestToSecondNewest) {
  std::vector<const CVorLaborer*> before = Walk();
  auto* l1 = new CVorLaborer;
  auto* l2 = new CVorLaborer;
  auto* l3 = new CVorLaborer;
  EXPECT_EQ(CVorLaborer::FLaborerList, l3);

  // With P (newest) and Q there before, the walk was P, Q. After three more it is l3, Q, P, l1,
  // l2: the newest first, then the rest by age. An empty ring has no front element, hence the
  // check.
  std::vector<const CVorLaborer*> expected{l3};
  if (!before.empty()) {
    expected.insert(expected.end(), before.begin() + 1, before.end());
    expected.push_back(before.front());
  }
  expected.push_back(l1);
  expected.push_back(l2);
  EXPECT_EQ(Walk(), expected);

  // Destroying the head makes the next laborer the head.
  const CVorLaborer* next = l3->getNextLaborer();
  delete l3;
  EXPECT_EQ(CVorLaborer::FLaborerList, next);
  delete l1;
  delete l2;
  std::vector<const CVorLaborer*> after = Walk();
  // Only size and members are compared, because the head is now the successor of l3 and the walk
  // may start elsewhere than before.
  EXPECT_EQ(after.size(), before.size());
  for (const CVorLaborer* laborer : after) {
    EXPECT_NE(std::find(before.begin(), before.end(), laborer), before.end());
  }
}

TEST_F(LaborerRingTest, LastLaborerLeavesTheListEmpty) {
  CVorLaborer::FLaborerList = nullptr;  // a ring of our own
  auto* only = new CVorLaborer;
  EXPECT_EQ(CVorLaborer::FLaborerList, only);
  // A single laborer is its own successor. Deleting one that is not the head leaves the head
  // alone; deleting the last one clears it.
  EXPECT_EQ(only->getNextLaborer(), only);
  auto* second = new CVorLaborer;
  delete only;  // not the head
  EXPECT_EQ(CVorLaborer::FLaborerList, second);
  EXPECT_EQ(second->getNextLaborer(), second);
  delete second;
  EXPECT_EQ(CVorLaborer::FLaborerList, nullptr);
}

TEST_F(LaborerRingTest, DoChoresVisitsTheNewestLaborerFirst) {
  constexpr VorLong kTestClass = -77;  // no chore of the engine has it
  // Declared before the laborers so that it outlives them: the chore left on l3 still logs its
  // deletion when l3 is destroyed.
  std::vector<std::string> log;
  CVorLaborer l1;
  CVorLaborer l2;
  CVorLaborer l3;
  l1.addChore(new LogChore(&l1, "L1", kTestClass, &log));
  l2.addChore(new LogChore(&l2, "L2", kTestClass, &log));
  l3.addChore(new LogChore(&l3, "L3", kTestClass, &log));
  l3.addChore(new LogChore(&l3, "other", -5, &log));
  // The static call visits all laborers on the ring, in the order of the walk: l3 as head, then l1
  // and l2. The special class keeps chores of laborers that existed before from running here.
  CVorLaborer::DoChores(kTestClass);
  EXPECT_EQ(log, (Names{"L3", "~L3", "L1", "~L1", "L2", "~L2"}));
  EXPECT_EQ(RingNames(l3), (Names{"other"}));
}

}  // namespace
