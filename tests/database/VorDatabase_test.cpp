// Tests of the database object: its answers, the ring, the close action and
// its self-reference, opening and closing its file, and the shutdown walk.
#include "database/VorDatabase.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "database/support/VorDatabaseTestSupport.h"
#include "objects/VorDatabaseSeams.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorFormat.h"
#include "database/locations/VorFileLocation.h"
#include "storage/VorFileStream.h"
#include "storage/support/VorFileTestSupport.h"
#include "support/VorFailure.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

// Fixture for tests that work on the process-wide ring of databases. The ring must be empty before
// and after a test, so a test has to drop its references, including one a database holds on
// itself, before it ends. A leftover would turn up in the next test's walks, name lookups and
// positions.
class VorDatabaseTest : public VorFileTest {
 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    // A fatal failure here keeps the test body from running, so one leaked database is not
    // reported again as odd ring orders or lookups.
    ASSERT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << "a database outlived its test";
  }
  void TearDown() override {
    // The test's local references are gone by now, so whatever is still listed is held by itself
    // or leaked. The check is not fatal, so the base class still does its own teardown.
    EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << "a database outlived its test";
    VorFileTest::TearDown();
  }
};

// Collects the ring in walking order, from the head until no next database is answered. The
// pointers own nothing: they are good for comparing only while the caller holds the databases.
std::vector<CVorDatabase*> Walk() {
  std::vector<CVorDatabase*> seen;
  TVorSwizzler<CVorDatabase> db;
  CVorDatabaseBase::GetFirstDB(db);
  while (db) {
    seen.push_back(db.get());
    // The next database goes into its own variable because `db` holds the one whose method is
    // running; it is let go only once its successor is held.
    TVorSwizzler<CVorDatabase> next;
    db->getNextDB(next);
    db = next;
  }
  return seen;
}

// Pins what a database answers before any file is bound to it, the values later tests start from:
// next ID 1, length 256, version 0x600, close action 2.
TEST_F(VorDatabaseTest, ANewDatabaseAnswersItsInitialState) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  EXPECT_FALSE(db->isOpen());
  EXPECT_TRUE(db->isReadOnly());
  EXPECT_FALSE(db->isOpenForOutput());
  // The length starts at 256 with no file at all: this is the header's room, and the first space
  // asked of a new file is therefore handed out at mark 256.
  EXPECT_EQ(db->getLength(), 256u);
  EXPECT_EQ(db->getCurrentLength(), 256u);
  CVorString name;
  db->getName(name);
  CVorString path;
  db->getPathName(path);
  EXPECT_EQ(name.length(), 0);
  EXPECT_EQ(path.length(), 0);
  EXPECT_EQ(db->getClassCount(), 0u);
  EXPECT_EQ(db->getNextObjectID(), 1);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_FALSE(db->isDirty());
  // Action 2 has the bit of value 2 set, so a fresh database holds no reference on itself and a
  // plain close commits nothing.
  EXPECT_EQ(db->getCloseAction(nullptr), 2);
  EXPECT_EQ(db->getDBType(), 1);
  EXPECT_EQ(db->getClassID(), 0x64617461u);
  EXPECT_EQ(db->getDatabase(), db.get());
  EXPECT_TRUE(db->isPermanent());
  EXPECT_FALSE(db->isPersistObject());
  EXPECT_NE(db->getMetaClassTable(), nullptr);
  EXPECT_EQ(db->getMetaClassTable()->getParent(), db.get());
  EXPECT_EQ(db->getChildOffset(db->getMetaClassTable()), 7);
  EXPECT_EQ(db->getChildOffset(nullptr), -1);
  // Without a stream the output format is the input one.
  EXPECT_EQ(db->getOutputFormat(), db->getInputFormat());
  VorExpectFails([&] { db->getMark(); }, "OS Error!");
}

// The head is the newest database and the walk goes on from the oldest, so making a, b, c gives c,
// a, b and not the reverse order of creation.
TEST_F(VorDatabaseTest, TheRingWalksNewestFirstThenOldestOn) {
  TVorSwizzler<CVorDatabase> a(new CVorDatabase());
  TVorSwizzler<CVorDatabase> b(new CVorDatabase());
  TVorSwizzler<CVorDatabase> c(new CVorDatabase());
  EXPECT_EQ(Walk(), (std::vector<CVorDatabase*>{c.get(), a.get(), b.get()}));
  const struct {
    VorLong position;
    CVorDatabase* expected;
  } positions[] = {{0, nullptr}, {-1, nullptr}, {1, c.get()}, {2, a.get()}, {3, b.get()}, {4, nullptr}};
  // Positions count from 1 at the head. Zero and negative ones answer null, and 4 with three
  // databases also answers null instead of wrapping round to the head.
  for (const auto& row : positions)
    EXPECT_EQ(CVorDatabaseBase::FindDBByPosition(row.position), row.expected) << row.position;
  a->setID(11);
  b->setID(22);
  EXPECT_EQ(CVorDatabaseBase::FindDBByID(22), b.get());
  EXPECT_EQ(CVorDatabaseBase::FindDBByID(33), nullptr);
  c = nullptr;  // destroying the head moves it to the next database
  EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), a.get());
  // With the newest gone, the ring starts at the oldest that is left: the head is now a, followed
  // by b, so the head is not the newest once a head was destroyed.
  EXPECT_EQ(Walk(), (std::vector<CVorDatabase*>{a.get(), b.get()}));
  a = nullptr;
  b = nullptr;
  EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr);
}

// None of these files is ever opened: binding a path is enough for a database to be found by name
// or location.
TEST_F(VorDatabaseTest, FindsDatabasesByNameAndLocation) {
  TVorSwizzler<CVorDatabase> a(new CVorDatabase());
  TVorSwizzler<CVorDatabase> b(new CVorDatabase());
  a->setFileSpec(CVorString(path("alpha.db").c_str()));
  b->setFileSpec(CVorString(path("beta.db").c_str()));
  EXPECT_EQ(CVorDatabaseBase::FindDBByName("beta.db", false), b.get());
  // The name compared is the file's name without its directory but with its extension, so "beta"
  // does not find "beta.db".
  EXPECT_EQ(CVorDatabaseBase::FindDBByName("beta", false), nullptr);
  EXPECT_EQ(CVorDatabaseBase::FindDBByName("beta.db", true), nullptr);  // no servers here
  EXPECT_EQ(CVorDatabaseBase::FindDBByName(u"alpha.db", false), a.get());
  TVorSwizzler<CVorFileLocation> where(new CVorFileLocation());
  CVorString spec(path("alpha.db").c_str());
  where->setFileSpec(&spec);
  // `where` is a location made here, not the one the database holds, so a match shows that
  // locations are compared by the file they name and not by identity.
  EXPECT_EQ(CVorDatabaseBase::FindByLocation(where.get()), a.get());
  CVorString other(path("gamma.db").c_str());
  where->setFileSpec(&other);
  EXPECT_EQ(CVorDatabaseBase::FindByLocation(where.get()), nullptr);
  EXPECT_EQ(CVorDatabaseBase::FindByLocation(nullptr), nullptr);
  // The database's location knows it as its target.
  TVorSwizzler<CVorContainerLocation> own;
  a->getLocation(own);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->getTargetDatabase(false), a.get());
}

TEST_F(VorDatabaseTest, GetDBByTypeMakesOnlyLocalDatabases) {
  TVorSwizzler<CVorDatabase> out;
  CVorDatabaseBase::GetDBByType(out, 1, 1, 2);
  ASSERT_TRUE(out);
  // Holding the first database keeps its address in use, so the equality below can only mean that
  // type 0 left `out` alone; a newly made database could not have the same address.
  TVorSwizzler<CVorDatabase> kept = out;
  CVorDatabaseBase::GetDBByType(out, 0, 0, 0);
  EXPECT_EQ(out, kept.get());
  // An unsupported type clears `out` instead of leaving the earlier database in it, so a caller
  // has to check the result for null.
  CVorDatabaseBase::GetDBByType(out, 2, 0, 0);
  EXPECT_EQ(out, nullptr);
}

// The counter's old value is the answer and the count is added afterwards: from 1, asking for 5
// answers 1 and leaves 6, which reserves IDs 1 to 5. A negative count is added just the same, so
// -2 answers 6 and leaves 4.
TEST_F(VorDatabaseTest, UniqueIDsAdvanceTheCounterAndDirtyTheHeader) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  EXPECT_EQ(db->getUniqueID(5), 1);
  EXPECT_EQ(db->getNextObjectID(), 6);
  EXPECT_TRUE(db->isDirty());
  EXPECT_EQ(db->getUniqueID(-2), 6);
  EXPECT_EQ(db->getNextObjectID(), 4);
  // Clears the flag the ID calls set; otherwise the next check would pass even if setting the user
  // format did not dirty the header.
  db->setDirty(0, nullptr);
  db->setUserFormat(9);
  EXPECT_TRUE(db->isDirty());
  EXPECT_EQ(db->getUserFormat(), 9u);
  // The new user format is only pending: the value known from the file is kept apart from it.
  EXPECT_NE(db->getFileUserFormat(), 9u);
}

// While the bit of value 2 is clear in the close action, the database holds one reference on
// itself. It outlives its outside holders until that bit is set again, which drops this reference.
TEST_F(VorDatabaseTest, CloseActionZeroKeepsTheDatabaseAliveUntilItRegainsBitTwo) {
  int destroyed = 0;
  CVorDatabase* raw = new CVorCountedDatabase(&destroyed);
  {
    TVorSwizzler<CVorDatabase> db(raw);
    raw->setCloseAction(0, nullptr);
    EXPECT_TRUE(raw->holdsSelfReference());
    raw->setCloseAction(4, nullptr);  // still bit 2 clear: no second reference
    // The two references are `db` and the database's own. Changing the action from 0 to 4 adds
    // none, since the bit of value 2 was clear already; a second one would never be given back.
    EXPECT_EQ(raw->getRefCount(), 2);
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(raw->getRefCount(), 1);
  // This drops the last reference, so the database is destroyed inside the call and `raw` must not
  // be used afterwards.
  raw->setCloseAction(2, nullptr);
  EXPECT_EQ(destroyed, 1);
}

// A local database locks nothing: the hooks answer 1 for success whatever the kind, even for a
// null object, and there is no semaphore to wait on.
TEST_F(VorDatabaseTest, LockHooksAnswerSuccess) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  for (VorLong kind : {0, 1, 7}) {
    EXPECT_EQ(db->lockObject(nullptr, kind, nullptr), 1);
    EXPECT_EQ(db->unlockObject(nullptr, kind, nullptr), 1);
    EXPECT_EQ(db->lockClass(0x80000000u, kind, true, nullptr), 1);
    EXPECT_EQ(db->unlockClass(0x80000000u, kind, false, nullptr), 1);
  }
  EXPECT_FALSE(db->mightBlock(0));
  EXPECT_EQ(db->getMultiSemaphore(), nullptr);
}

// Opening an open database raises the stream's open count instead of opening the file again, and a
// close lowers it. Opens and closes must therefore be paired: with a count of 2 the first close
// answers 0 but leaves the file open.
TEST_F(VorDatabaseTest, OpenedTwiceOnlyTheSecondCloseClosesTheFile) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString file(path("twice.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  EXPECT_TRUE(db->isOpen());
  EXPECT_FALSE(db->isReadOnly());
  EXPECT_TRUE(db->existsOnDisk());
  EXPECT_NE(db->getID(), 0);
  EXPECT_FALSE(db->getNewFile());
  EXPECT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  EXPECT_EQ(db->fileStream()->getOpenCount(), 2);
  EXPECT_EQ(db->close(false), 0);
  EXPECT_TRUE(db->isOpen());
  EXPECT_EQ(db->close(false), 0);
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(db->close(false), 0);  // closing a closed database does nothing
  // The stream object and its path stay for the next open.
  CVorString name;
  db->getName(name);
  EXPECT_STREQ(static_cast<const char*>(name), "twice.db");
  // Removing works after the last close because the stream still knows its path.
  db->remove();
  EXPECT_FALSE(db->existsOnDisk());
}

TEST_F(VorDatabaseTest, DestroyingADatabaseOpenedTwiceClosesItCompletely) {
  int destroyed = 0;
  {
    TVorSwizzler<CVorDatabase> db(new CVorCountedDatabase(&destroyed));
    CVorString file(path("held.db").c_str());
    ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
    ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
    // Both opens share one descriptor, so the count rises by one and not by two.
    EXPECT_EQ(VorOpenDescriptorCount(), fDescriptors + 1);
  }
  // Destruction has to undo both opens. Lowering the open count just once would leave it at 1 and
  // the descriptor open.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(VorOpenDescriptorCount(), fDescriptors);  // TearDown checks it too
}

TEST_F(VorDatabaseTest, OnlyACommittingCloseActionKeepsTheHeaderChanges) {
  // The next object ID lives in the header: a close with action 6 commits
  // it, a close with action 2 drops it.
  CVorString file(path("commit.db").c_str());
  // Actions 6 and 2 differ only in the bit of value 4, the one that makes the close commit. Both
  // have the bit of value 2 set, so neither gives the database a reference on itself.
  for (char action : {char(6), char(2)}) {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
    // Read after the open, so the expected value does not depend on what the earlier round left in
    // the file. If it is 1, action 6 must read back 6 and action 2 must read back 1.
    VorObjectID first = db->getNextObjectID();
    db->getUniqueID(5);
    db->setCloseAction(action, nullptr);
    EXPECT_EQ(db->close(false), 0);
    EXPECT_FALSE(db->isOpen());
    // Without this the first round's last close would commit as well.
    db->setCloseAction(2, nullptr);
    ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
    EXPECT_EQ(db->getNextObjectID(), action == 6 ? first + 5 : first) << int(action);
    db->close(false);
  }
}

// Open by path makes a missing file so that it can take it; the file has
// no header, so without the create flag the open is refused, and the file
// it made once stayed behind, empty. A failed open leaves no file.
TEST_F(VorDatabaseTest, ANewFileOpenedWithoutTheCreateFlagIsRefusedAndLeavesNoFile) {
  for (VorLong permission : {CVorDatabaseBase::kReadWrite, CVorDatabaseBase::kReadOnly}) {
    SCOPED_TRACE(permission);
    const std::string name = path("fresh.db");
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    CVorString file(name.c_str());
    VorExpectFails([&] { db->open(file, permission, false); }, "OS Error!");
    EXPECT_FALSE(db->isOpen());
    EXPECT_FALSE(db->existsOnDisk());
    // Asks the file system directly, so the result does not rest on the database's own view of its
    // file.
    EXPECT_NE(access(name.c_str(), F_OK), 0);
    // The same database opens it with the flag, which makes it anew.
    ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
    EXPECT_EQ(db->close(false), 0);
    EXPECT_EQ(access(name.c_str(), F_OK), 0);
    // The next round needs the file to be missing again; with a file that has a header the open
    // would not be refused.
    std::remove(name.c_str());
  }
}

TEST_F(VorDatabaseTest, ANewFileClosedBeforeItsFirstCommitOpensAgainEmpty) {
  // The header was written only at the first commit: the next open found
  // an empty file and refused it. What was never committed still goes.
  const struct {
    const char* name;
    VorLong ids;  // handed out before the close, never committed
    bool reopenTwice;
    // Reverted, committed with nothing to write, reverted again: the
    // commit once stretched the file over a header of zeros.
    bool revertAndCommit;
  } cases[] = {{"nothing done", 0, false, false},
               {"IDs handed out", 5, false, false},
               {"opened twice", 3, true, false},
               {"reverted and committed", 4, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is part of the file name, so no case opens a file that another one left
    // behind.
    CVorString file(path(std::string(c.name) + ".db").c_str());
    {
      TVorSwizzler<CVorDatabase> db(new CVorDatabase());
      ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
      if (c.ids != 0) db->getUniqueID(c.ids);
      if (c.revertAndCommit) {
        // Handing out 4 IDs moved the counter from 1 to 5; the revert takes it back to 1, and the
        // commit that follows has nothing to write but still answers 1.
        db->revert(false, nullptr);
        EXPECT_EQ(db->commit(0, false, nullptr), 1);
        db->revert(false, nullptr);
        EXPECT_EQ(db->getNextObjectID(), 1);
      }
      EXPECT_EQ(db->close(false), 0);
    }
    // The second round shows that reopening and closing the file did not spoil it for the next
    // open.
    for (int round = 0; round < (c.reopenTwice ? 2 : 1); ++round) {
      TVorSwizzler<CVorDatabase> db(new CVorDatabase());
      // Without the create flag this succeeds only if the file already holds a header, which is
      // what the first close must have left there.
      ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
      EXPECT_EQ(db->getClassCount(), 0u);
      // The five IDs of one case would have put the counter at 6. The close ran with the initial
      // action 2, so nothing of that reached the file.
      EXPECT_EQ(db->getNextObjectID(), 1);
      EXPECT_EQ(db->getFileVersion(), 0x600u);
      db->close(false);
    }
  }
}

// The create flag makes the file even when it is opened read-only, and the header is left with
// nothing owed to the file.
TEST_F(VorDatabaseTest, ANewFileOpenedReadOnlyKeepsTheInitialHeaderValues) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString file(path("readonly.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadOnly, true), 0);
  EXPECT_TRUE(db->isOpen());
  EXPECT_TRUE(db->isReadOnly());
  EXPECT_EQ(db->getClassCount(), 0u);
  EXPECT_EQ(db->getNextObjectID(), 1);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_FALSE(db->getHeaderDirty());
  db->close(false);
}

TEST_F(VorDatabaseTest, BindingToAnotherPathWhileOpenMakesAnAlternateOutputStream) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString first(path("first.db").c_str());
  ASSERT_EQ(db->open(first, CVorDatabaseBase::kReadWrite, true), 0);
  CVorContainerStream* stream = db->getFileStream();
  // Binding to the path already open changes nothing: the same stream stays and no alternate one
  // is made.
  db->setFileSpec(first);
  EXPECT_EQ(db->getAlternateStream(), nullptr);
  EXPECT_EQ(db->getFileStream(), stream);
  CVorString second(path("second.db").c_str());
  db->setFileSpec(second);
  ASSERT_NE(db->getAlternateStream(), nullptr);
  EXPECT_FALSE(db->isOpenForOutput());  // the new file is not open yet
  // Closing also drops the alternate stream, so a later open does not meet an output file left
  // from this one.
  db->close(false);
  EXPECT_EQ(db->getAlternateStream(), nullptr);
}

TEST_F(VorDatabaseTest, EqualFormatsConvertWithoutNotificationsOrCommit) {
  // Static because the callback is a plain function pointer and its lambda can capture nothing.
  // The vector outlives the test, so it is cleared for a repeated run in the same process.
  static std::vector<VorULong> codes;
  codes.clear();
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  ASSERT_NE(environment, nullptr);
  // The environment is shared by the whole process, so its callback is put back at the end.
  VorNotifyFunc saved = environment->getNotifyFunc();
  environment->setNotifyFunc([](VorULong code, const CVorDatabase*, void*, void*) {
    codes.push_back(code);
    return true;
  });
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString file(path("convert.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  // The open sends this one code. The size is still 1 after the conversion, which shows that
  // converting between equal formats notifies nobody.
  EXPECT_EQ(codes, (std::vector<VorULong>{0x01000401u}));
  CVorFormat* out = db->getOutputFormat();
  db->convert();
  EXPECT_EQ(codes.size(), 1u);
  EXPECT_NE(db->getInputFormat(), out);  // a copy of its own
  EXPECT_EQ(db->getInputFormat()->fFormatVersion, out->fFormatVersion);
  EXPECT_EQ(db->getMode(), 0);
  db->close(false);
  environment->setNotifyFunc(saved);
}

// The writers write the current layout only: a convert to an older
// version is refused before anything changes, and the file keeps what it
// held.
TEST_F(VorDatabaseTest, AConvertToAnOlderVersionIsRefusedAndChangesNothing) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString file(path("older.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  // Moves the next ID from 1 to 6, and the commit below puts that into the file, so the reopen at
  // the end has a value to find unchanged.
  const VorLong firstID = VorDatabaseUniqueID(db.get(), 5);
  db->commit(0, true, nullptr);
  CVorContainerStream* stream = db->getFileStream();
  // The stream's own format object is kept aside to be put back before the close; the copies made
  // in the loop belong to the test.
  CVorFormat* before = stream->getOutputFormat();
  for (VorULong version : {0x501u, 0x500u, 0x4FFu}) {
    SCOPED_TRACE(version);
    CVorFormat* out = new CVorFormat(*before);
    out->fFormatVersion = version;
    CVorFormat* previous = stream->getOutputFormat();
    stream->setOutputFormat(out);
    // Setting a format does not free the one it replaces. The first round replaces the stream's
    // own object, which must survive; the second deletes the 0x501 copy and the third the 0x500
    // copy. The 0x4FF copy is deleted after the loop.
    if (previous != before && previous != stream->getInputFormat()) delete previous;
    VorExpectFails([&] { db->convert(); }, "A file cannot be converted to an older version!");
    EXPECT_EQ(db->getFileVersion(), 0x600u);
    EXPECT_EQ(db->getInputFormat()->fFormatVersion, 0x600u);
    EXPECT_EQ(db->getMode(), 0);
  }
  CVorFormat* last = stream->getOutputFormat();
  stream->setOutputFormat(before);
  delete last;
  db->close(false);
  // Opening again reads the header from the file, so the checks below do not merely repeat what
  // was in memory.
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_EQ(db->getNextObjectID(), firstID + 5);
  db->close(false);
}

// Lower layers call free functions instead of the database class. Each must reach the same objects
// and counter as the matching method: three IDs taken through the function move the method's
// answer from 1 to 4.
TEST_F(VorDatabaseTest, TheLowerLayersReachTheDatabaseThroughTheirSeams) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString file(path("seams.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  EXPECT_EQ(VorDatabaseUniqueID(db.get(), 3), 1);
  EXPECT_EQ(db->getNextObjectID(), 4);
  EXPECT_EQ(VorDatabaseFreeList(db.get()), &db->freeList());
  EXPECT_EQ(VorDatabaseMetaClassTable(db.get()), db->getMetaClassTable());
  EXPECT_EQ(VorDatabaseFileStream(db.get()), db->getFileStream());
  EXPECT_EQ(VorDatabaseOutputFormat(db.get()), db->getOutputFormat());
  EXPECT_EQ(VorDatabaseOwner(db.get()), static_cast<CVorParent*>(db.get()));
  EXPECT_EQ(VorDatabaseFileVersion(db.get()), 0x600u);
  EXPECT_EQ(VorGetEnvironmentSeams().closeAllDatabases, &CVorDatabaseBase::Cleanup);
  // File space comes from the free list through the database: a new file
  // grows at its end.
  VorMark mark = db->getSpace(20);
  EXPECT_EQ(mark, 256u);
  // The 20 bytes asked for take up 24 in the file, so the length goes from 256 to 280.
  EXPECT_EQ(db->getLength(), 256u + 24u);
  // Fast allocation is counted, not switched: two on and one off leave 1, so each call that turns
  // it on needs one that turns it off. The last call brings the count to 0 before the close.
  db->setFastAllocation(true);
  db->setFastAllocation(true);
  db->setFastAllocation(false);
  EXPECT_EQ(db->getFastAllocationCount(), 1);
  db->setFastAllocation(false);
  db->close(false);
}

// --- shutdown ---------------------------------------------------------------------------------

TEST_F(VorDatabaseTest, CleanupLeavesAHeldDatabaseSafeToReleaseLater) {
  int destroyed = 0;
  TVorSwizzler<CVorDatabase> held(new CVorCountedDatabase(&destroyed));
  CVorString file(path("held.db").c_str());
  ASSERT_EQ(held->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  TVorSwizzler<CVorDatabase> other(new CVorDatabase());
  other->setCloseAction(0, nullptr);  // held only by itself and `other`
  other = nullptr;
  CVorDatabaseBase::Cleanup();
  EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr);
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(held->isShutDown());
  // The stream and the class table are let go during the shutdown, not in the destructor, so a
  // release that comes much later no longer depends on them.
  EXPECT_EQ(held->getFileStream(), nullptr);
  EXPECT_EQ(held->getMetaClassTable(), nullptr);
  EXPECT_EQ(held->getRefCount(), 1);  // only the outside reference is left
  // The file is closed by Cleanup itself, although the database object lives on.
  EXPECT_EQ(VorOpenDescriptorCount(), fDescriptors);
  held = nullptr;  // touches nothing freed: the sanitizer run checks it
  EXPECT_EQ(destroyed, 1);
}

TEST_F(VorDatabaseTest, CleanupDestroysASelfHeldDatabaseOnceWhateverItsCloseAction) {
  // All three values have the bit of value 2 clear, so the database holds itself; the other bits
  // must make no difference to the shutdown.
  for (char action : {0, 4, 12}) {
    int destroyed = 0;
    CVorDatabase* raw = new CVorCountedDatabase(&destroyed);
    // No swizzler ever holds this database: its own reference is the only one, and Cleanup has to
    // drop it exactly once.
    raw->setCloseAction(action, nullptr);
    CVorDatabaseBase::Cleanup();
    EXPECT_EQ(destroyed, 1) << int(action);
    EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr);
  }
  // Close action 0, then 2 before shutdown: destroyed at once, and once.
  int destroyed = 0;
  CVorDatabase* raw = new CVorCountedDatabase(&destroyed);
  raw->setCloseAction(0, nullptr);
  raw->setCloseAction(2, nullptr);
  EXPECT_EQ(destroyed, 1);
  // The ring is empty and `raw` points at a destroyed object, so the shutdown must not reach it:
  // the count has to stay at 1.
  CVorDatabaseBase::Cleanup();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

// An open that fails once its file is open (here giving a new file its
// length) leaves the file closed and the database as before, so that
// opening again makes a proper database: the header keeps its room, and
// what is committed reads back after a reopen.
TEST_F(VorDatabaseTest, AnOpenThatFailsPartWayCanBeRetried) {
  const int descriptors = VorOpenDescriptorCount();
  const std::string name = path("retry.db");
  CVorString file(name.c_str());
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  // Replaces one call in the table of system calls, so the file opens normally and the failure
  // comes only when its length is set. The table must be restored before the retry, which needs
  // the real call.
  VorPosix().ftruncate = [](int, off_t) {
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(VorFailureMessage([&] { db->open(file, CVorDatabaseBase::kReadWrite, true); }),
            "Failed to ftruncate file in VorSetFileLength!");
  VorPosixRestore();
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(VorOpenDescriptorCount(), descriptors) << "the failed open kept its descriptor";

  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  // New space is handed out from the length on, so a length left below 256 by the failed open
  // would place records over the header.
  EXPECT_EQ(db->getLength(), 256u) << "the header lost its room";
  const VorObjectID id = db->getUniqueID(1);
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  db->close(false);
  // A fresh database has no memory of the first one, so the ID checked below comes from the file:
  // ID 1 was handed out, so 2 must be next.
  db = new CVorDatabase();
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
  EXPECT_EQ(db->getNextObjectID(), id + 1);
  db->close(false);
  db = nullptr;
}
