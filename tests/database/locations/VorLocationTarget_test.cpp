// Tests of a location's target database: found on the ring, made for the
// location, and opened only when it is an existing current database file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "database/VorDatabase.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "database/support/VorLocationTestSupport.h"
#include "database/locations/VorFileLocation.h"
#include "storage/VorFileStream.h"
#include "storage/support/VorFileTestSupport.h"
#include "support/VorFailure.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

class VorLocationTargetTest : public VorLocationFileTest {
 protected:
  void writeHeader(const std::string& name, VorULong version, VorLong id, size_t length = 256) {
    VorHeaderFields fields;
    fields.version = version;
    fields.databaseID = id;
    VorWriteFile(path(name), VorHeaderOf(fields), length);
  }
  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }
};

TEST_F(VorLocationTargetTest, AnOpenDatabaseOnTheRingIsTheTarget) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  ASSERT_EQ(db->open(CVorString(path("ring.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
  TVorSwizzler<CVorFileLocation> location = locationAt("ring.db");
  EXPECT_EQ(location->openTargetDatabase(), db.get());
  EXPECT_EQ(location->getTargetDatabaseID(), db->getID());
  EXPECT_EQ(db->fileStream()->getOpenCount(), 1);  // not opened again
  location = nullptr;  // the location's hold goes; the database stays
  EXPECT_TRUE(db->isOpen());
  db->close(false);
}

TEST_F(VorLocationTargetTest, AnExistingCurrentFileIsOpenedReadAndWrite) {
  writeHeader("current.db", 0x600, 4242);
  VorHeaderBytes before = VorReadFile(path("current.db"));
  TVorSwizzler<CVorFileLocation> location = locationAt("current.db");
  CVorDatabase* target = location->openTargetDatabase();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->isOpen());
  EXPECT_FALSE(target->isReadOnly());
  EXPECT_EQ(target->getID(), 4242);
  EXPECT_EQ(location->getTargetDatabaseID(), 4242);
  EXPECT_EQ(location->getTargetDatabase(false), target);
  EXPECT_EQ(CVorDatabaseBase::FindDBByID(4242), target);
  target->close(false);
  location = nullptr;  // the target goes with the location's reference
  EXPECT_EQ(VorReadFile(path("current.db")), before);
}

TEST_F(VorLocationTargetTest, FilesThatAreNoCurrentDatabaseGiveNoTargetAndStayAsTheyAre) {
  writeHeader("short.db", 0x600, 1, 100);
  writeHeader("old.db", 0x400, 0);
  writeHeader("unknown.db", 0x700, 0);
  for (const char* name : {"missing.db", "short.db", "old.db", "unknown.db"}) {
    bool existed = exists(name);
    VorHeaderBytes before = existed ? VorReadFile(path(name)) : VorHeaderBytes();
    TVorSwizzler<CVorFileLocation> location = locationAt(name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(location->openTargetDatabase(), nullptr) << name;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(location->getTargetDatabase(false), nullptr) << name;
    EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << name;
    EXPECT_EQ(exists(name), existed) << name;  // nothing created
    if (existed) {
      EXPECT_EQ(VorReadFile(path(name)), before) << name;
    }
  }
}

TEST_F(VorLocationTargetTest, AMismatchedDatabaseIDGivesNoTargetWithOrWithoutPrompting) {
  writeHeader("other.db", 0x600, 4242);
  for (bool prompt : {false, true}) {
    for (bool match : {true, false}) {
      TVorSwizzler<CVorFileLocation> location = locationAt("other.db");
      location->setPromptOnMismatch(prompt);
      location->setMatchDatabaseID(match);
      TVorSwizzler<CVorDatabase> expected(new CVorDatabase());
      expected->setID(999);
      expected->setFileSpec(CVorString(path("other.db").c_str()));
      location->setTargetDatabase(expected.get());
      EXPECT_EQ(location->getTargetDatabaseID(), 999);
      CVorDatabase* target = location->openTargetDatabase();
      if (match) {
        // A file location offers no other choice: the prompt ends the loop.
        EXPECT_EQ(target, nullptr) << prompt;
        EXPECT_FALSE(expected->isOpen()) << prompt;  // what it opened it closed
      } else {
        EXPECT_EQ(target, expected.get()) << prompt;
        EXPECT_EQ(location->getTargetDatabaseID(), 4242);
        target->close(false);
        location->setTargetDatabase(nullptr);
      }
    }
  }
}

TEST_F(VorLocationTargetTest, AStreamKeepsACopyOfItsLocationWithoutItsTarget) {
  TVorSwizzler<CVorFileLocation> location = locationAt("copy.db");
  location->setCloseAction(6);
  location->setTargetDatabaseID(77);
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  db->setLocation(location.get());
  TVorSwizzler<CVorContainerLocation> own;
  db->getLocation(own);
  ASSERT_TRUE(own);
  EXPECT_NE(own.get(), location.get());
  EXPECT_EQ(own->getCloseAction(), 6);
  EXPECT_EQ(own->getTargetDatabase(false), db.get());  // told by the database
  CVorString name;
  db->getName(name);
  EXPECT_STREQ(static_cast<const char*>(name), "copy.db");
  EXPECT_EQ(db->getRefCount(), 1);  // the stream's copy holds no reference
}

}  // namespace
