// Tests of a database's transactions, commit and revert: the changes of
// dirty state through the database, commit's order, refusals, busy
// objects, the tree loop, errors of writing, changes during a commit, the
// alternate stream, revert, and the installing of the two tree roots.
//
// The objects of these tests live either with the database as their
// parent (written through the laundry only) or in an ID index installed
// directly under the catalogue head, standing in for a class extent until
// objects are added through the catalogue: commit reaches the catalogue
// through its head alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "database/VorDatabase.h"
#include "database/transactions/VorLaundry.h"
#include "database/transactions/VorTransaction.h"
#include "database/support/VorCommitTestSupport.h"
#include "runtime/VorChore.h"
#include "storage/VorContainerStream.h"
#include "text/VorString.h"
#include "trees/VorFreeList.h"

namespace {

using VorDatabaseCommitTest = VorCommitTest;

TEST_F(VorDatabaseCommitTest, TheDirtyCountFollowsEachObjectOnce) {
  // Added, then removed before a commit: gone from the laundry, clean.
  TVorSwizzler<VorCommitThing> brief = add(1);
  EXPECT_EQ(brief->getDirtyState(), kVorAdded);
  EXPECT_EQ(db->getDirtyCount(), 1);
  brief->remove(db.get());
  EXPECT_EQ(brief->getDirtyState(), 0);
  EXPECT_EQ(db->getDirtyCount(), 0);
  EXPECT_TRUE(laundry().empty());
  // A stored clean object changed three times enters once.
  TVorSwizzler<VorCommitThing> thing = add(2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getDirtyCount(), 0);
  for (int i = 0; i < 3; ++i) thing->setDirty(kVorChanged, nullptr);
  EXPECT_EQ(db->getDirtyCount(), 1);
  EXPECT_EQ(laundry(), std::vector<CVorPersistBase*>{thing.get()});
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  // Removed, then added again: changed, in the laundry once, written at
  // its new place.
  thing->remove(db.get());
  EXPECT_EQ(thing->getDirtyState(), kVorRemoved);
  thing->fValue = 22;
  thing->add(db.get());
  EXPECT_EQ(thing->getDirtyState(), kVorChanged);
  EXPECT_EQ(db->getDirtyCount(), 1);
  EXPECT_EQ(laundry(), std::vector<CVorPersistBase*>{thing.get()});
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(storedValue(thing->getMark()), 22);
  EXPECT_EQ(db->getDirtyCount(), 0);
}

TEST_F(VorDatabaseCommitTest, ObjectsAreWrittenInTheOrderTheyEnteredTheLaundry) {
  std::vector<TVorSwizzler<VorCommitThing>> things;
  for (int i = 0; i < 40; ++i) things.push_back(add(i));
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  std::vector<VorLong> inOrder;
  for (int i = 0; i < 40; ++i) inOrder.push_back(i);
  EXPECT_EQ(VorCommitThing::Written(), inOrder);
  EXPECT_EQ(db->getRootTransaction(), nullptr);
  // Changed in a shuffled order, they are written in that order: forty
  // entries take two laundry leaves.
  std::vector<int> order(40);
  for (int i = 0; i < 40; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(19));
  std::vector<VorLong> expected;
  for (int i : order) {
    things[i]->fValue = 100 + i;
    things[i]->setDirty(kVorChanged, nullptr);
    expected.push_back(100 + i);
  }
  VorCommitThing::Written().clear();
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(VorCommitThing::Written(), expected);
  reopen();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(storedValue(things[i]->getMark()), 100 + i) << i;
}

TEST_F(VorDatabaseCommitTest, ANewChangeAfterACommitMakesTheNextTransaction) {
  TVorSwizzler<VorCommitThing> thing = add(1);
  const VorLong first = db->getRootTransaction()->getID();
  EXPECT_EQ(db->getCurrentTransaction(), db->getRootTransaction());
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getRootTransaction(), nullptr);
  thing->setDirty(kVorChanged, nullptr);
  ASSERT_NE(db->getRootTransaction(), nullptr);
  EXPECT_EQ(db->getRootTransaction()->getID(), first + 1);
}

TEST_F(VorDatabaseCommitTest, RefusedCommitsAnswerZeroAndWriteNothing) {
  TVorSwizzler<VorCommitThing> thing = add(1);
  // From inside a commit (an object's write).
  VorLong nested = -1;
  thing->fOnWrite = [&] { nested = db->commit(0, false, nullptr); };
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(nested, 0);
  thing->fOnWrite = nullptr;
  // A busy transaction.
  thing->setDirty(kVorChanged, nullptr);
  db->getRootTransaction()->setBusy(true);
  EXPECT_EQ(db->commit(0, false, nullptr), 0);
  EXPECT_EQ(thing->getDirtyState(), kVorChanged);
  db->getRootTransaction()->setBusy(false);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  // Read-only and closed databases.
  db->close(false);
  EXPECT_EQ(db->commit(1, false, nullptr), 0);
  CVorString file(path(fName).c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadOnly, false), 0);
  EXPECT_EQ(db->commit(1, false, nullptr), 0);
  EXPECT_EQ(thing->fWrites, 2);
}

TEST_F(VorDatabaseCommitTest, ACommitWithNothingChangedWritesOnlyADirtyHeader) {
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_FALSE(db->getHeaderDirty());
  const VorMark length = db->getLength();
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getLength(), length);
  db->getUniqueID(3);
  EXPECT_TRUE(db->getHeaderDirty());
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_FALSE(db->getHeaderDirty());
  const VorObjectID next = db->getNextObjectID();
  reopen();
  EXPECT_EQ(db->getNextObjectID(), next);
}

TEST_F(VorDatabaseCommitTest, ABusyObjectSurvivesACommitAndMakesTheTreeLoopRun) {
  TVorSwizzler<VorCommitThing> inTree = add(5);
  catalogueIndex({inTree.get()});
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  ASSERT_EQ(inTree->fWrites, 1);
  // Dirty without being in a laundry: only a tree commit writes it.
  inTree->setFlags(VorUShort(inTree->getFlags() | kVorChanged));
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(inTree->fWrites, 1) << "full 0 with a finished laundry runs no tree loop";
  TVorSwizzler<VorCommitThing> busy = add(6);
  busy->setBusy(true);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(inTree->fWrites, 2) << "a laundry that kept an object runs the tree loop";
  EXPECT_EQ(busy->getDirtyState(), kVorAdded);
  EXPECT_EQ(busy->fWrites, 0);
  ASSERT_NE(db->getRootTransaction(), nullptr);
  EXPECT_EQ(laundry(), std::vector<CVorPersistBase*>{busy.get()});
  EXPECT_EQ(db->getDirtyCount(), 1);
  busy->setBusy(false);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(busy->fWrites, 1);
  EXPECT_EQ(db->getRootTransaction(), nullptr);
}

TEST_F(VorDatabaseCommitTest, AFullCommitRunsTheTreesWithForceOnlyWhenTheFreeListIsStored) {
  TVorSwizzler<VorCommitThing> inTree = add(5);
  catalogueIndex({inTree.get()});
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  ASSERT_EQ(db->freeListHead().getMark(), 0u);
  // No stored free list: move without force; a clean object stays.
  ASSERT_EQ(db->commit(1, false, nullptr), 1);
  EXPECT_EQ(inTree->fWrites, 1);
  // A stored free list: force writes it again though nothing changed.
  const VorMark a = db->getSpace(64);
  db->getSpace(8);
  db->freeSpace(a, 64);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  ASSERT_NE(db->freeListHead().getMark(), 0u);
  ASSERT_EQ(inTree->fWrites, 1);
  ASSERT_EQ(db->commit(1, false, nullptr), 1);
  EXPECT_EQ(inTree->fWrites, 2);
}

TEST_F(VorDatabaseCommitTest, AFailedWriteKeepsTheRestForASecondCommit) {
  TVorSwizzler<VorCommitThing> a = add(1), b = add(2), c = add(3);
  b->fThrowOnWrite = 1234;
  try {
    db->commit(0, false, nullptr);
    ADD_FAILURE() << "the write's code passes through commit";
  } catch (VorCode code) {
    EXPECT_EQ(code, 1234);
  }
  EXPECT_FALSE(db->isCommitting());
  EXPECT_EQ(a->getDirtyState(), 0);
  EXPECT_EQ(b->getDirtyState(), kVorAdded);
  EXPECT_EQ(c->getDirtyState(), kVorAdded);
  EXPECT_EQ(laundry(), (std::vector<CVorPersistBase*>{b.get(), c.get()}));
  EXPECT_EQ(db->getDirtyCount(), 2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getDirtyCount(), 0);
  EXPECT_EQ(db->getRootTransaction(), nullptr);
  reopen();
  EXPECT_EQ(storedValue(a->getMark()), 1);
  EXPECT_EQ(storedValue(b->getMark()), 2);
  EXPECT_EQ(storedValue(c->getMark()), 3);
}

TEST_F(VorDatabaseCommitTest, ARevertAfterAFailedCommitCleansEverything) {
  ASSERT_EQ(db->commit(0, false, nullptr), 1);  // the file has a header
  TVorSwizzler<VorCommitThing> a = add(1), b = add(2), c = add(3);
  b->fThrowOnWrite = 1234;
  EXPECT_THROW(db->commit(0, false, nullptr), VorCode);
  db->revert(false, nullptr);
  EXPECT_EQ(b->getDirtyState(), 0);
  EXPECT_EQ(c->getDirtyState(), 0);
  EXPECT_EQ(b->getMark(), 0u) << "a reverted new object forgets its place";
  EXPECT_EQ(c->getMark(), 0u);
  EXPECT_EQ(db->getDirtyCount(), 0);
  EXPECT_TRUE(laundry().empty());
  ASSERT_EQ(db->commit(1, false, nullptr), 1);
  EXPECT_EQ(b->fWrites, 0);
}

TEST_F(VorDatabaseCommitTest, SpaceTakenByAWriteDuringACommitReachesTheFile) {
  // A free extent of 64 bytes in a stored free list.
  const VorMark hole = db->getSpace(64);
  TVorSwizzler<VorCommitThing> after = add(1);
  db->freeSpace(hole, 64);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  ASSERT_EQ(freeExtents(), (std::vector<std::pair<VorMark, VorULong>>{{hole, 64}}));
  // Its own record takes the start of the hole when it is added, its
  // extent 16 more bytes when it is first written, during the commit.
  TVorSwizzler<VorCommitThing> blob = add(2);
  const VorULong record = CVorFreeList::RoundLength(blob->getFileLength(db->getOutputFormat()));
  ASSERT_LE(record + 16, 56u);
  blob->fTakeSpace = 16;
  ASSERT_EQ(blob->getMark(), hole);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  ASSERT_EQ(blob->fExtent, hole + record);
  const std::vector<std::pair<VorMark, VorULong>> left{{hole + record + 16, 64 - record - 16}};
  EXPECT_EQ(freeExtents(), left);
  reopen();
  EXPECT_EQ(freeExtents(), left)
      << "the free list in the file lists no space that an object holds";
  EXPECT_EQ(storedValue(blob->getMark()), 2);
  EXPECT_EQ(storedValue(after->getMark()), 1);
}

TEST_F(VorDatabaseCommitTest, AFailedTreeLoopLeavesTheHeaderForTheNextCommit) {
  TVorSwizzler<VorCommitThing> inTree = add(5);
  catalogueIndex({inTree.get()});
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  const VorObjectID next = db->getNextObjectID();
  db->getUniqueID(3);
  // Dirty in the catalogue's tree but in no laundry: the full commit's
  // tree loop writes it, and that write fails.
  inTree->setFlags(VorUShort(inTree->getFlags() | kVorChanged));
  inTree->fThrowOnWrite = 55;
  EXPECT_THROW(db->commit(1, false, nullptr), VorCode);
  EXPECT_TRUE(db->getHeaderDirty()) << "the header was not written";
  ASSERT_EQ(db->commit(1, false, nullptr), 1);
  reopen();
  EXPECT_EQ(db->getNextObjectID(), next + 3);
  EXPECT_EQ(storedValue(inTree->getMark()), 5);
}

TEST_F(VorDatabaseCommitTest, AnObjectChangedDuringACommitIsWrittenByTheNext) {
  TVorSwizzler<VorCommitThing> writer = add(1), other = add(2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  // The writer's write changes the other object, which is clean and in no
  // laundry then.
  writer->fOnWrite = [&] {
    other->fValue = 20;
    other->setDirty(kVorChanged, nullptr);
  };
  writer->setDirty(kVorChanged, nullptr);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  writer->fOnWrite = nullptr;
  EXPECT_EQ(other->getDirtyState(), kVorChanged);
  EXPECT_EQ(laundry(), std::vector<CVorPersistBase*>{other.get()});
  EXPECT_EQ(db->getDirtyCount(), 1);
  other->setDirty(kVorChanged, nullptr);  // the same kind again: nothing more
  EXPECT_EQ(db->getDirtyCount(), 1);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getDirtyCount(), 0);
  reopen();
  EXPECT_EQ(storedValue(other->getMark()), 20);
}

TEST_F(VorDatabaseCommitTest, AChangeKindAboveThreeDuringACommitIsOredInWhole) {
  TVorSwizzler<VorCommitThing> writer = add(1), other = add(2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  const VorUShort before = other->getFlags();
  writer->fOnWrite = [&] { db->objectChanged(other.get(), 6); };
  writer->setDirty(kVorChanged, nullptr);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  writer->fOnWrite = nullptr;
  EXPECT_EQ(other->getFlags(), VorUShort((before & 0xFFFC) | 6));
}

// A free-space chore whose free can never be done.
class StuckFree : public CVorChore {
 public:
  StuckFree(CVorDatabase* db, int* performs) : CVorChore(db), fDB(db), fPerforms(performs) {
    ++fDB->freeList().fDeferredFrees;
  }
  VorLong getClassID() const override { return -5; }
  bool perform(VorLong*) override {
    // A loop without end is cut short here, so that the test fails
    // instead of hanging.
    if (++*fPerforms > 1000) fDB->freeList().fDeferredFrees = 0;
    return false;
  }

 private:
  CVorDatabase* fDB;
  int* fPerforms;
};

TEST_F(VorDatabaseCommitTest, AFreeThatKeepsWaitingCannotMakeCommitSpin) {
  int performs = 0;
  db->addChore(new StuckFree(db.get(), &performs));
  EXPECT_EQ(db->commit(1, false, nullptr), 1);
  EXPECT_LT(performs, 10);
  EXPECT_EQ(db->getDeferredFreeCount(), 1);
  db->revert(false, nullptr);
  EXPECT_EQ(db->getDeferredFreeCount(), 0);
  EXPECT_EQ(db->getFirstChore(), nullptr);
}

TEST_F(VorDatabaseCommitTest, AlternateStreamGetsEveryObjectAndThenBecomesTheFile) {
  TVorSwizzler<VorCommitThing> a = add(1), b = add(2);
  catalogueIndex({a.get(), b.get()});
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  TVorSwizzler<VorCommitThing> c = add(3);
  CVorString second(path("second.db").c_str());
  db->setFileSpec(second);
  ASSERT_NE(db->getAlternateStream(), nullptr);
  ASSERT_EQ(db->create(), 0);
  ASSERT_EQ(db->open(CVorDatabaseBase::kReadWrite, true), 0);
  CVorContainerStream* alternate = db->getAlternateStream();
  // Its write takes space at the end of the file, which nothing writes.
  c->fTakeSpace = 64;
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getFileStream(), alternate);
  EXPECT_EQ(db->getAlternateStream(), nullptr);
  const VorMark length = db->getLength();
  EXPECT_EQ(length, c->fExtent + 64);
  const VorMark catalogue = db->catalogueHead().getMark();
  db->setCloseAction(2, nullptr);
  db->close(false);
  db = nullptr;
  openDatabase("second.db");
  EXPECT_EQ(db->getLength(), length);
  EXPECT_EQ(db->catalogueHead().getMark(), catalogue);
  EXPECT_EQ(storedValue(a->getMark()), 1);
  EXPECT_EQ(storedValue(b->getMark()), 2);
  EXPECT_EQ(storedValue(c->getMark()), 3);
}

TEST_F(VorDatabaseCommitTest, AFailedCommitToTheAlternateStreamStaysOnTheOldFile) {
  TVorSwizzler<VorCommitThing> a = add(1), b = add(2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  a->fValue = 10;
  a->setDirty(kVorChanged, nullptr);
  b->fValue = 20;
  b->setDirty(kVorChanged, nullptr);
  b->fThrowOnWrite = 77;
  CVorContainerStream* old = db->getFileStream();
  CVorString second(path("second.db").c_str());
  db->setFileSpec(second);
  ASSERT_EQ(db->create(), 0);
  ASSERT_EQ(db->open(CVorDatabaseBase::kReadWrite, true), 0);
  CVorContainerStream* alternate = db->getAlternateStream();
  EXPECT_THROW(db->commit(0, false, nullptr), VorCode);
  EXPECT_EQ(db->getFileStream(), old);
  EXPECT_EQ(db->getAlternateStream(), alternate);
  // a went only into the new file: dirty again and kept.
  EXPECT_EQ(a->getDirtyState(), kVorChanged);
  EXPECT_EQ(laundry(), (std::vector<CVorPersistBase*>{b.get(), a.get()}));
  EXPECT_EQ(db->getDirtyCount(), 2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  EXPECT_EQ(db->getFileStream(), alternate);
  db->setCloseAction(2, nullptr);
  db->close(false);
  db = nullptr;
  openDatabase("second.db");
  EXPECT_EQ(storedValue(a->getMark()), 10);
  EXPECT_EQ(storedValue(b->getMark()), 20);
}

TEST_F(VorDatabaseCommitTest, RevertThrowsAddedChangedAndRemovedObjectsAway) {
  TVorSwizzler<VorCommitThing> changed = add(1), removed = add(2);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  const VorObjectID next = db->getNextObjectID();
  const VorMark length = db->getLength();
  TVorSwizzler<VorCommitThing> added = add(3);
  changed->fValue = 11;
  changed->setDirty(kVorChanged, nullptr);
  removed->remove(db.get());
  *db->queuedAddsField() = 2;
  *db->queuedRemovesField() = 1;
  db->revert(false, nullptr);
  EXPECT_EQ(added->getDirtyState(), 0);
  EXPECT_EQ(added->getMark(), 0u);
  EXPECT_EQ(changed->getDirtyState(), 0);
  EXPECT_EQ(changed->fValue, 1) << "a changed object others hold is read back";
  EXPECT_EQ(removed->getDirtyState(), 0);
  EXPECT_EQ(db->getDirtyCount(), 0);
  EXPECT_TRUE(laundry().empty());
  EXPECT_EQ(*db->queuedAddsField(), 0);
  EXPECT_EQ(*db->queuedRemovesField(), 0);
  EXPECT_EQ(db->getNextObjectID(), next) << "the header is read again";
  EXPECT_EQ(db->getLength(), length);
  EXPECT_FALSE(db->getHeaderDirty());
}

TEST_F(VorDatabaseCommitTest, RevertDropsQueuedFreesAndAFullCommitThenEnds) {
  TVorSwizzler<VorCommitThing> thing = add(1);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  // Frees that arrive while the free list is busy wait as chores.
  const VorMark first = db->getSpace(8);
  const VorMark second = db->getSpace(8);
  db->getSpace(8);
  db->freeList().fBusy = true;
  db->freeSpace(first, 8);
  db->freeSpace(second, 8);
  db->freeList().fBusy = false;
  ASSERT_EQ(db->getDeferredFreeCount(), 2);
  thing->setDirty(kVorChanged, nullptr);
  db->revert(false, nullptr);
  EXPECT_EQ(db->getFirstChore(), nullptr);
  EXPECT_EQ(db->getDeferredFreeCount(), 0);
  EXPECT_EQ(thing->getDirtyState(), 0);
  EXPECT_EQ(db->commit(1, false, nullptr), 1);
  EXPECT_FALSE(db->isDirty());
}

TEST_F(VorDatabaseCommitTest, RevertWithoutATransactionResetsTheDatabase) {
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  const VorObjectID next = db->getNextObjectID();
  db->getUniqueID(4);
  ASSERT_EQ(db->getRootTransaction(), nullptr);
  db->revert(false, nullptr);
  EXPECT_EQ(db->getNextObjectID(), next);
}

TEST_F(VorDatabaseCommitTest, RevertOfAClosedOrUnboundDatabaseOnlyResetsIt) {
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  db->close(false);
  db->revert(false, nullptr);
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(db->getNextObjectID(), 1);
  // Without a file stream there is no header to read again.
  TVorSwizzler<CVorDatabase> unbound(new CVorDatabase());
  unbound->revert(false, nullptr);
  EXPECT_EQ(unbound->getLength(), 256u);
}

TEST_F(VorDatabaseCommitTest, SetFreeRootCutsTheFileAtAnEmptyRootAtItsEnd) {
  auto emptyRootAt = [&](VorMark mark) {
    TVorSwizzler<CVorFreeList> root(new CVorFreeList);
    root->setMark(mark);
    return root;
  };
  const VorLong nodeLength = emptyRootAt(0)->getFileLength(db->getOutputFormat());
  const VorMark middle = db->getSpace(nodeLength);
  db->getSpace(8);
  const VorMark last = db->getSpace(nodeLength);
  const VorMark end = db->getLength();
  db->setFreeRoot(emptyRootAt(middle).get());
  EXPECT_EQ(db->getLength(), end) << "a root inside the file cuts nothing";
  EXPECT_EQ(db->freeListHead().getLoadedRoot(), nullptr);
  db->setFreeRoot(emptyRootAt(last).get());
  EXPECT_EQ(db->getLength(), last);
  EXPECT_EQ(db->freeListHead().getMark(), 0u);
  EXPECT_TRUE(db->getHeaderDirty());
  // A root with entries is installed.
  TVorSwizzler<CVorFreeList> full = emptyRootAt(0);
  full->entry(0).fMark = middle;
  full->entry(0).fLength = 8;
  full->loadCount(1);
  db->setFreeRoot(full.get());
  EXPECT_EQ(db->freeListHead().getLoadedRoot(), full.get());
  EXPECT_NE(db->freeListHead().getMark(), 0u);
}

TEST_F(VorDatabaseCommitTest, SetClassRootKeepsAnEmptyRootOnlyWhenAsked) {
  CVorCollection* root = catalogueIndex({});
  EXPECT_EQ(db->catalogueHead().getLoadedRoot(), root);
  TVorSwizzler<CVorCollection> again(root);
  db->setClassRoot(root, false);
  EXPECT_EQ(db->catalogueHead().getLoadedRoot(), nullptr);
  EXPECT_TRUE(db->getHeaderDirty());
}

TEST_F(VorDatabaseCommitTest, AFileMadeByCreateIsCommittedClosedReopenedAndReverted) {
  db->close(false);
  db = new CVorDatabase();
  CVorString file(path("made.db").c_str());
  db->setFileSpec(file);
  ASSERT_EQ(db->create(), 0);
  ASSERT_EQ(db->open(CVorDatabaseBase::kReadWrite, true), 0);
  fName = "made.db";
  std::vector<TVorSwizzler<VorCommitThing>> things;
  for (int i = 0; i < 5; ++i) things.push_back(add(10 * i));
  catalogueIndex({things[0].get(), things[1].get(), things[2].get(), things[3].get(), things[4].get()});
  db->setCloseAction(6, nullptr);
  ASSERT_EQ(db->close(false), 0);
  db = nullptr;
  openDatabase("made.db");
  const VorMark catalogue = db->catalogueHead().getMark();
  EXPECT_NE(catalogue, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(storedValue(things[i]->getMark()), 10 * i);
  // A change read back from the file is reverted to what the file holds.
  TVorSwizzler<VorCommitThing> copy(new VorCommitThing(-1));
  copy->setParent(db.get());
  copy->setMark(things[2]->getMark());
  db->getFileStream()->readObject(copy.get(), kVorObjectStreamTag);
  copy->fValue = 99;
  copy->setDirty(kVorChanged, nullptr);
  // With an ID of its own: the first ID handed out after an open looks
  // through the class catalogue, which this file's stand-in is not.
  TVorSwizzler<VorCommitThing> extra(new VorCommitThing(7));
  extra->setID(1000);
  extra->setParent(db.get());
  extra->add(db.get());
  db->revert(false, nullptr);
  EXPECT_EQ(copy->fValue, 20);
  EXPECT_EQ(extra->getMark(), 0u);
  EXPECT_EQ(db->catalogueHead().getMark(), catalogue);
  ASSERT_EQ(db->commit(1, false, nullptr), 1);
  reopen();
  EXPECT_EQ(storedValue(things[2]->getMark()), 20);
}

}  // namespace
