// Tests of the database file header: its bytes in every layout, what the
// reader takes and refuses, and the version probe.
#include "database/file/VorDatabaseHeader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFormatMgr.h"
#include "storage/VorFileStream.h"
#include "storage/support/VorFileTestSupport.h"
#include "storage/support/VorMemoryContainerStream.h"
#include "support/VorFailure.h"
#include "text/VorString.h"

namespace {

// Builds header bytes from a VorHeaderFields with VorHeaderOf, puts them in a padded file or a
// memory stream, and compares them with what a CVorDatabase writes, reads or refuses. Read tests
// go through open(), isVorDB(), probeFileVersion() or a direct readHeader(); refusal tests also
// compare the file's bytes before and after. Failures print to stdout, so tests that expect one
// capture it around the call. Each database sits in a TVorSwizzler local to its test, and the
// teardown checks that the static database list is empty again.
class VorDatabaseHeaderTest : public VorFileTest {
 protected:
  // The locals of a test body are destroyed before this runs, so an entry still in the list means
  // something kept a database alive. It is checked before the base class tears down.
  void TearDown() override {
    EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << "a database outlived its test";
    VorFileTest::TearDown();
  }
  // A file at `name` holding `bytes` padded to `length`; answers its path.
  CVorString file(const std::string& name, const VorHeaderBytes& bytes, size_t length = 256) {
    // The default length of 256 is the smallest that is read as having a header; at 255 an open
    // without the create flag fails.
    VorWriteFile(path(name), bytes, length);
    return CVorString(path(name).c_str());
  }
};

// The mark size is set on the returned object, which the caller takes over: the writer test
// deletes it through a unique_ptr, the wide marks test hands it to setInputFormat().
CVorFormat* DefaultFormat(VorULong version, VorLong markSize) {
  CVorFormat* format = CVorFormatMgr::FFormatMgr->getFormat(nullptr, true, version, 0);
  format->fMarkSize = markSize;
  return format;
}

TEST_F(VorDatabaseHeaderTest, TheWriterLaysOutEveryVersion) {
  // Going from 4-byte to 8-byte marks adds 8 bytes, 44 to 52, because the header holds two marks:
  // the free list's and the catalogue's.
  const struct {
    VorULong version;
    VorLong markSize;
    size_t length;
  } rows[] = {{0x600, 4, 44}, {0x600, 8, 52}, {0x400, 4, 24}};
  for (const auto& row : rows) {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    db->setID(0x12345678);
    db->setNextObjectID(77);
    db->freeListHead().fMark = 0x1000;
    db->catalogueHead().fMark = 0x2000;
    CVorScopedBlockQueue queue(4);
    CVorMemoryContainerStream stream;
    // Declared after the stream, so destroyed before it; the close at the end of the row comes
    // while the format still exists.
    std::unique_ptr<CVorFormat> output(DefaultFormat(row.version, row.markSize));
    stream.setOutputFormat(output.get());
    stream.open(CVorDatabaseBase::kReadWrite);
    // Zero filling gives the bytes after the header a known value for the comparison below.
    stream.setFile(VorHeaderBytes(256, 0));
    db->updateHeader(&stream, 0);
    stream.flush(false);
    VorHeaderFields expected;
    expected.freeListMark = 0x1000;
    expected.catalogueMark = 0x2000;
    expected.nextID = 77;
    expected.version = row.version;
    expected.markSize = VorUShort(row.markSize);
    // Set for the 0x400 row too, though that layout has no database ID; the 24-byte size check
    // shows that VorHeaderOf leaves it out.
    expected.databaseID = 0x12345678;
    VorHeaderBytes bytes = VorHeaderOf(expected);
    ASSERT_EQ(bytes.size(), row.length);
    // The comma expression appends four zeros to the expected bytes, then yields them. A 44-byte
    // header is thus compared over 48 bytes, which also proves that the writer stops at its end.
    EXPECT_EQ(VorFileBytes(stream, 0, row.length + 4), (bytes.resize(row.length + 4, 0), bytes))
        << std::hex << row.version << " marks " << row.markSize;
    stream.close();
  }
}

TEST_F(VorDatabaseHeaderTest, ACurrentHeaderIsReadIntoTheDatabase) {
  VorHeaderFields fields;
  fields.freeListMark = 0x300;
  fields.catalogueMark = 0x400;
  fields.classCount = 3;
  fields.nextID = 99;
  fields.databaseID = 4242;
  // At 512 bytes the file ends before both marks, 0x300 (768) and 0x400 (1024), so opening must
  // take the marks as plain values without following them.
  CVorString at = file("current.db", VorHeaderOf(fields), 512);
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  ASSERT_EQ(db->open(at, CVorDatabaseBase::kReadOnly, false), 0);
  EXPECT_EQ(db->getID(), 4242);
  EXPECT_EQ(db->getClassCount(), 3u);
  EXPECT_EQ(db->getNextObjectID(), 99);
  EXPECT_EQ(db->freeListHead().fMark, 0x300u);
  EXPECT_EQ(db->catalogueHead().fMark, 0x400u);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_FALSE(db->getHeaderDirty());
  TVorSwizzler<CVorContainerLocation> location;
  db->getLocation(location);
  EXPECT_EQ(location->getTargetDatabaseID(), 4242);
  // The marks lead past the end of this file: the close must not walk the
  // catalogue for temporary objects.
  db->setRemoveTemps(false);
  db->close(false);
}

TEST_F(VorDatabaseHeaderTest, ShortFilesHaveNoHeaderUnderTheCreateFlagOnly) {
  VorHeaderFields fields;
  // 50 tells the two outcomes apart: a header that was read gives 50, a fresh database starts at
  // 1.
  fields.nextID = 50;
  for (bool create : {false, true}) {
    // 255 bytes: no header.
    CVorString shortFile = file("short.db", VorHeaderOf(fields), 255);
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    testing::internal::CaptureStdout();
    VorLong result = db->open(shortFile, CVorDatabaseBase::kReadWrite, create);
    std::string printed = testing::internal::GetCapturedStdout();
    if (create) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(db->getNextObjectID(), 1);
      EXPECT_EQ(db->getClassCount(), 0u);
      // The 255-byte file has grown to the full 256 bytes, and its old contents were not taken as
      // a header.
      EXPECT_EQ(db->getLength(), 256u);
      EXPECT_FALSE(db->getHeaderDirty());
      db->close(false);
    } else {
      EXPECT_EQ(result, -3);
      EXPECT_EQ(printed, "OS Error!\n");
      EXPECT_FALSE(db->isOpen());
    }
    // 256 bytes: the header is read.
    CVorString fullFile = file("full.db", VorHeaderOf(fields), 256);
    TVorSwizzler<CVorDatabase> other(new CVorDatabase());
    // With a full 256 bytes the create flag makes no difference: the existing header wins and 50
    // comes back.
    ASSERT_EQ(other->open(fullFile, CVorDatabaseBase::kReadWrite, create), 0);
    EXPECT_EQ(other->getNextObjectID(), 50);
    other->close(false);
  }
}

TEST_F(VorDatabaseHeaderTest, HeadersTheReaderCannotTakeAreRefusedAndLeaveTheFileAlone) {
  VorHeaderFields unknown;
  unknown.version = 0x700;
  VorHeaderFields zero;
  zero.version = 0;
  VorHeaderFields wide;
  wide.markSize = 8;  // a 52-byte header under the default 4-byte marks
  VorHeaderFields longBlock;
  longBlock.version = 0x0601;  // not a version: refused before the block
  const struct {
    const char* name;
    VorHeaderFields fields;
  } rows[] = {{"unknown", unknown}, {"zero", zero}, {"wide", wide}, {"notaversion", longBlock}};
  for (const auto& row : rows) {
    CVorString at = file(row.name, VorHeaderOf(row.fields), 300);
    VorHeaderBytes before = VorReadFile(path(row.name));
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    testing::internal::CaptureStdout();
    // Read-write access and the create flag are the harshest case: a file of 300 bytes with an
    // unacceptable header must not be taken for a new one and overwritten.
    VorLong result = db->open(at, CVorDatabaseBase::kReadWrite, true);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -3) << row.name;
    EXPECT_EQ(printed, "OS Error!\n") << row.name;
    EXPECT_FALSE(db->isOpen()) << row.name;
    // Releasing the database first means that a write made during its destruction would show in
    // the comparison too.
    db = nullptr;
    EXPECT_EQ(VorReadFile(path(row.name)), before) << row.name;
  }
}

TEST_F(VorDatabaseHeaderTest, WideMarksReadBackUnderAWideInputFormat) {
  VorHeaderFields wide;
  wide.markSize = 8;
  wide.freeListMark = 0x808;
  wide.databaseID = 5;
  CVorString at = file("wide.db", VorHeaderOf(wide));
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  db->setFileSpec(at);
  // Without this the default 4-byte marks apply, and the same kind of header is refused, as the
  // "wide" row of the previous test shows.
  db->getFileStream()->setInputFormat(DefaultFormat(0x600, 8));
  db->setConvertOnOpen(false);
  ASSERT_EQ(db->open(CVorDatabaseBase::kReadOnly, false), 0);
  EXPECT_EQ(db->freeListHead().fMark, 0x808u);
  EXPECT_EQ(db->getID(), 5);
  db->close(false);
}

TEST_F(VorDatabaseHeaderTest, OldVersionsAreReadAndRefusedReadOnly) {
  VorHeaderFields v400;
  v400.version = 0x400;
  v400.nextID = 8;
  VorHeaderFields v500;
  v500.version = 0x500;
  v500.databaseID = 31;
  VorHeaderFields v301;
  // Reads as 0x301: the version is in the upper half of this word and the low half, 0xABCD, is
  // dropped.
  v301.version = 0x0301ABCD;
  const struct {
    const char* name;
    VorHeaderFields fields;
    VorULong version;
  } rows[] = {{"v400", v400, 0x400}, {"v500", v500, 0x500}, {"v301", v301, 0x301}};
  for (const auto& row : rows) {
    CVorString at = file(row.name, VorHeaderOf(row.fields));
    VorHeaderBytes before = VorReadFile(path(row.name));
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    db->setFileSpec(at);
    // The version test opens the file read-only, which an older file
    // refuses, twice: it answers false, whatever version is asked for,
    // after "OS Error!". The header probe reads the old version.
    for (VorULong asked : {VorULong(0), row.version, VorULong(0x600)}) {
      testing::internal::CaptureStdout();
      EXPECT_FALSE(db->isVorDB(0, asked)) << row.name << " " << asked;
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "OS Error!\n") << row.name;
    }
    EXPECT_FALSE(db->isOpen());
    // The failed probes must leave this setting as they found it.
    EXPECT_TRUE(db->getRemoveTemps());
    EXPECT_EQ(db->probeFileVersion(), row.version) << row.name;
    EXPECT_FALSE(db->isOpen());
    // A known but older version gives -84, unlike the -3 for a header that cannot be read at all.
    EXPECT_EQ(db->open(CVorDatabaseBase::kReadOnly, false), -84) << row.name;
    EXPECT_FALSE(db->isOpen()) << row.name;
    db = nullptr;
    EXPECT_EQ(VorReadFile(path(row.name)), before) << row.name;
  }
  // The 0x500 header carries the database ID; the 0x400 one has none.
  CVorString at500 = file("id500", VorHeaderOf(v500));
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  // 3 is a marker: reading the 0x500 header must replace it with 31, while the 0x400 header below
  // must leave it alone.
  db->setID(3);
  db->setFileSpec(at500);
  // Opening the database would refuse this version, so the stream is opened directly, readHeader()
  // is called by hand, and the stream has to be closed by hand as well.
  db->getFileStream()->open(CVorDatabaseBase::kReadOnly);
  db->readHeader(false);
  EXPECT_EQ(db->getID(), 31);
  db->getFileStream()->close();
  CVorString at400 = file("id400", VorHeaderOf(v400));
  TVorSwizzler<CVorDatabase> old(new CVorDatabase());
  old->setID(3);
  old->setFileSpec(at400);
  old->getFileStream()->open(CVorDatabaseBase::kReadOnly);
  old->readHeader(false);
  EXPECT_EQ(old->getID(), 3);
  EXPECT_EQ(old->getNextObjectID(), 8);
  old->getFileStream()->close();
}

TEST_F(VorDatabaseHeaderTest, TheProbeComparesUserFormatAndVersion) {
  VorHeaderFields fields;
  fields.userFormat = 3;
  CVorString at = file("user.db", VorHeaderOf(fields));
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  db->setFileSpec(at);
  // Zero matches anything, for the user format as for the version: the file has user format 3, so
  // 0 and 3 pass and 7 fails.
  EXPECT_TRUE(db->isVorDB(0, 0));
  EXPECT_TRUE(db->isVorDB(3, 0x600));
  EXPECT_FALSE(db->isVorDB(7, 0));
  EXPECT_FALSE(db->isVorDB(0, 0x500));
  EXPECT_TRUE(db->getRemoveTemps());  // restored after each probe
  TVorSwizzler<CVorDatabase> missing(new CVorDatabase());
  missing->setFileSpec(CVorString(path("missing.db").c_str()));
  // Both opens fail with the file stream's message, then the test's own.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(missing->isVorDB(0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File open failed!\nFile open failed!\nOS Error!\n");
  EXPECT_FALSE(missing->existsOnDisk());
  testing::internal::CaptureStdout();
  // Version 0 is the answer when the file cannot be opened. The capture only keeps the failure
  // messages out of the test output.
  EXPECT_EQ(missing->probeFileVersion(), 0u);
  testing::internal::GetCapturedStdout();
  // Checked again because neither kind of probe may create the file it looks for.
  EXPECT_FALSE(missing->existsOnDisk());
  // An open database answers without being opened or closed again.
  TVorSwizzler<CVorDatabase> open(new CVorDatabase());
  ASSERT_EQ(open->open(at, CVorDatabaseBase::kReadWrite, false), 0);
  EXPECT_TRUE(open->isVorDB(3, 0x600));
  EXPECT_EQ(open->probeFileVersion(), 0x600u);
  EXPECT_TRUE(open->isOpen());
  EXPECT_EQ(open->fileStream()->getOpenCount(), 1);
  open->close(false);
}

TEST(VorDatabaseHeaderRules, VersionWords) {
  EXPECT_EQ(VorHeaderVersion(0x0301FFFFu), 0x301u);
  EXPECT_EQ(VorHeaderVersion(0x600u), 0x600u);
  for (VorULong v : {0x200u, 0x300u, 0x301u, 0x400u, 0x500u, 0x501u, 0x600u})
    EXPECT_TRUE(VorIsDatabaseVersion(v)) << std::hex << v;
  // 0x502 lies between the accepted 0x501 and 0x600, so a plain range check would not pass: only
  // the listed versions count.
  for (VorULong v : {0u, 0x100u, 0x502u, 0x601u, 0x700u}) EXPECT_FALSE(VorIsDatabaseVersion(v)) << std::hex << v;
}

}  // namespace
