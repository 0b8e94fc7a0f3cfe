// Tests of a location's target database: found on the ring, made for the
// location, and opened only when it is an existing current database file;
// the locations a database stores create and convert their targets only
// where the application allows it for that database; the prompt on a
// mismatched ID.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "database/support/VorLocationTestSupport.h"
#include "database/support/VorOldFormatFiles.h"
#include "database/locations/VorFileLocation.h"
#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorSelect.h"
#include "query/VorIDKey.h"
#include "trees/VorIterator.h"
#include "storage/VorFileStream.h"
#include "storage/support/VorFaultyPosix.h"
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


// A file location that, asked to choose, records the prompt and points
// itself at another file.
class CChoosingLocation : public CVorFileLocation {
 public:
  bool chooseLocation(CVorUnicode* prompt) override {
    prompts.emplace_back(prompt->text(), prompt->text() + prompt->length());
    if (next.empty()) return false;
    setPathName(CVorString(next.c_str()));
    next.clear();
    return true;
  }
  std::vector<std::u16string> prompts;
  std::string next;
};

TEST_F(VorLocationTargetTest, AChosenLocationIsOpenedAfterThePromptNamedTheFile) {
  writeHeader("wrong.db", 0x600, 4242);
  writeHeader("right.db", 0x600, 999);
  TVorSwizzler<CChoosingLocation> location(new CChoosingLocation());
  CVorString spec(path("wrong.db").c_str());
  location->setFileSpec(&spec);
  location->setPromptOnMismatch(true);
  // The database the location stands for has ID 999.
  TVorSwizzler<CVorDatabase> expected(new CVorDatabase());
  expected->setID(999);
  expected->setFileSpec(spec);
  location->setTargetDatabase(expected.get());
  location->next = path("right.db");
  CVorDatabase* target = location->openTargetDatabase();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->getID(), 999);
  CVorString chosen;
  target->getPathName(chosen);
  EXPECT_EQ(std::string(static_cast<const char*>(chosen)), path("right.db"));
  ASSERT_EQ(location->prompts.size(), 1u);
  EXPECT_EQ(location->prompts[0], u"wrong.db has an incorrect database ID. Please choose another.");
  // The wrong database was closed again; only the chosen one is open.
  EXPECT_FALSE(expected->isOpen());
  target->close(false);
  location->setTargetDatabase(nullptr);
}

TEST_F(VorLocationTargetTest, ThePromptCutsALongNameSoThatTheMessageFits) {
  // The path stays within what a path holds; the name and the message
  // do not fit 255 units together.
  const std::string name(220, 'n');
  ASSERT_LT(path(name).size(), 254u);
  writeHeader(name, 0x600, 4242);
  TVorSwizzler<CChoosingLocation> location(new CChoosingLocation());
  CVorString spec(path(name).c_str());
  location->setFileSpec(&spec);
  location->setPromptOnMismatch(true);
  TVorSwizzler<CVorDatabase> expected(new CVorDatabase());
  expected->setID(999);
  expected->setFileSpec(spec);
  location->setTargetDatabase(expected.get());
  EXPECT_EQ(location->openTargetDatabase(), nullptr) << "nothing chosen: no target";
  ASSERT_EQ(location->prompts.size(), 1u);
  const std::u16string message = u" has an incorrect database ID. Please choose another.";
  const std::u16string& prompt = location->prompts[0];
  EXPECT_EQ(prompt.size(), 255u);
  EXPECT_EQ(prompt.substr(255 - message.size()), message);
  EXPECT_EQ(prompt.substr(0, 255 - message.size()), std::u16string(255 - message.size(), u'n'));
}

constexpr VorClassID kItem = 0x7E5D0001u;

class Item : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kItem; }
};

void NewItem(CVorSwizzler& result) { result = new Item(); }

// A source database whose class of items has another database as its
// destination, so that the items live there and the source's class entry
// names that database through its stored Target Location. The item class
// is in the global table: a database made for a location, and the copy
// that converts an older file, know it.
class VorStoredLocationTest : public VorLocationTargetTest {
 public:
  ~VorStoredLocationTest() noexcept override {}

 protected:
  void SetUp() override {
    VorLocationTargetTest::SetUp();
    fItem.setObject2(new CVorMetaClass(kItem, kVorPersistID, "LocationItem", CVorPersistBase::FMembers,
                                       &NewItem, nullptr, nullptr, false));
  }
  void TearDown() override {
    if (source != nullptr && source->isOpen()) source->close(false);
    source = nullptr;
    fItem.setObject2(nullptr);
    VorLocationTargetTest::TearDown();
  }

  // source.db with `count` items stored in `target` (made for the purpose)
  // and linked in source.db, both committed; the target is closed again and
  // no database holds it (but `keep`, when given). The stored location
  // matches any ID when `match` is false. Answers the items' IDs.
  std::vector<VorObjectID> Linked(const std::string& target, int count, bool match = true,
                                  TVorSwizzler<CVorDatabase>* keep = nullptr) {
    std::vector<VorObjectID> ids;
    TVorSwizzler<CVorDatabase> there(new CVorDatabase());
    EXPECT_EQ(there->open(CVorString(path(target).c_str()), CVorDatabaseBase::kReadWrite, true), 0);
    source = new CVorDatabase();
    EXPECT_EQ(source->open(CVorString(path("source.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
    source->setAddDestination(there, kItem, false);
    for (int i = 0; i < count; ++i) {
      TVorSwizzler<Item> item(new Item());
      source->addObject(item, false, nullptr);
      EXPECT_EQ(item->getDatabase(), there.get());
      ids.push_back(item->getID());
    }
    CVorContainerLocation* stored = StoredLocation(there);
    EXPECT_NE(stored, nullptr);
    if (stored != nullptr && !match) {
      stored->setMatchDatabaseID(false);
      stored->setDirty(kVorChanged, nullptr);
    }
    there->commit(0, true, nullptr);
    source->commit(0, true, nullptr);
    if (stored != nullptr) stored->setTargetDatabase(nullptr);
    there->close(false);
    if (keep != nullptr) *keep = there;
    there = nullptr;
    return ids;
  }
  // The location source.db stores for `database`.
  CVorContainerLocation* StoredLocation(CVorDatabase* database) {
    TVorSwizzler<CVorContainerLocation> theirs;
    database->getLocation(theirs);
    TVorSwizzler<CVorLocation> stored;
    theirs->findLocalEquivalent(stored, source);
    return dynamic_cast<CVorContainerLocation*>(stored.get());
  }
  // The location source.db stores for the file `name`.
  TVorSwizzler<CVorContainerLocation> StoredLocationOf(const std::string& name) {
    TVorSwizzler<CVorDatabase> probe(new CVorDatabase());
    probe->setFileSpec(CVorString(path(name).c_str()));
    return TVorSwizzler<CVorContainerLocation>(StoredLocation(probe));
  }
  // The databases on the ring that are open.
  static int OpenDatabases() {
    int open = 0;
    TVorSwizzler<CVorDatabase> at;
    CVorDatabaseBase::GetFirstDB(at);
    while (at != nullptr) {
      open += at->isOpen() ? 1 : 0;
      TVorSwizzler<CVorDatabase> next;
      at->getNextDB(next);
      at = next;
    }
    return open;
  }
  // Opens source.db again in a new database object, read-only or not.
  void ReopenSource(bool readOnly) {
    source->close(false);
    source = new CVorDatabase();
    const VorLong permission = readOnly ? CVorDatabaseBase::kReadOnly : CVorDatabaseBase::kReadWrite;
    ASSERT_EQ(source->open(CVorString(path("source.db").c_str()), permission, false), 0);
  }
  // What the three ways through the Target Location find: the IDs of a
  // walk over the class's ID index that loads each object, whether a find
  // by the ID `findID` finds it, and the IDs an iterator over the class
  // yields.
  struct Found {
    std::vector<VorObjectID> walked;
    bool found = false;
    std::vector<VorObjectID> iterated;
  };
  static VorULong LoadEach(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
    TVorSwizzler<CVorPersistBase> object;
    node->getObject(object, index);
    if (object != nullptr) static_cast<std::vector<VorObjectID>*>(data)->push_back(object->getID());
    return 0;
  }
  Found ThroughTheLocation(VorObjectID findID) {
    Found found;
    CVorSwizzler slot;
    source->doUntilObject(slot, nullptr, kItem, 0, false, &LoadEach, &found.walked);
    TVorSwizzler<CVorKey> key(new CVorIDKey(findID));
    CVorSwizzler result;
    source->findObject(result, kItem, false, key, -1);
    found.found = result != nullptr;
    TVorSwizzler<CVorIterator> it;
    source->createIterator(it, kItem, false, nullptr, nullptr, true, 0);
    CVorSwizzler current;
    if (it != nullptr) it->currentObject(current);
    while (current != nullptr) {
      found.iterated.push_back(static_cast<CVorPersistBase*>(current.get())->getID());
      it->nextObject(current);
    }
    return found;
  }

  // The same with what it prints swallowed; an error that passes is a
  // failure of the test.
  Found QuietlyThroughTheLocation(VorObjectID findID) {
    Found found;
    testing::internal::CaptureStdout();
    try {
      found = ThroughTheLocation(findID);
    } catch (int code) {
      const std::string printed = testing::internal::GetCapturedStdout();
      ADD_FAILURE() << "failed with " << code << ": " << printed;
      return found;
    }
    testing::internal::GetCapturedStdout();
    return found;
  }

  CVorMetaSwizzler fItem;
  TVorSwizzler<CVorDatabase> source;
};

// The missing destination is made only where the source allows it; the
// new file's ID is the one recorded, also when the location finds the
// closed database object of the file that was there (which keeps the
// former ID until the file is made again).
TEST_F(VorStoredLocationTest, AnAddToAMissingDestinationCreatesItOnlyWhereAllowed) {
  struct Case {
    const char* name;
    bool allow;
    bool keepObject;
  };
  for (const Case& c : {Case{"not allowed", false, false}, Case{"allowed", true, false},
                        Case{"allowed, the old database object on the ring", true, true}}) {
    SCOPED_TRACE(c.name);
    const bool allow = c.allow;
    TVorSwizzler<CVorDatabase> kept;
    Linked("gone.db", 1, true, c.keepObject ? &kept : nullptr);
    ASSERT_EQ(std::remove(path("gone.db").c_str()), 0);
    source->allowTargetCreation(allow);
    EXPECT_EQ(source->allowsTargetCreation(), allow);
    TVorSwizzler<Item> item(new Item());
    if (!allow) {
      VorExpectFails([&] { source->addObject(item, false, nullptr); },
                     "The add destination names no database that can be opened!");
      EXPECT_FALSE(exists("gone.db")) << "nothing created";
      EXPECT_EQ(item->getMark(), 0u);
    } else {
      source->addObject(item, false, nullptr);
      ASSERT_TRUE(exists("gone.db"));
      CVorDatabase* made = item->getDatabase();
      ASSERT_NE(made, source.get());
      EXPECT_TRUE(made->isOpen());
      CVorContainerLocation* stored = StoredLocation(made);
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(stored->getTargetDatabaseID(), made->getID()) << "the new file's ID is recorded";
      if (c.keepObject) {
        EXPECT_EQ(made, kept.get());
      }
      made->commit(0, true, nullptr);
      made->close(false);
    }
    kept = nullptr;
    source->close(false);
    source = nullptr;
    std::remove(path("source.db").c_str());
    std::remove(path("gone.db").c_str());
  }
}

VorOldClass OldClass(VorClassID id, std::vector<VorObjectID> objects, std::vector<VorClassID> subclasses) {
  VorOldClass c;
  c.id = id;
  c.objects = std::move(objects);
  c.subclasses = std::move(subclasses);
  return c;
}

// The items' target becomes a file of an older version holding the same
// items (a conversion gives it a new database ID, so the stored location
// matches any). A walk, a find and an iterator through the Target Location
// convert it only where the source allows it and is open for writing;
// otherwise the old file stays byte for byte and nothing is found.
TEST_F(VorStoredLocationTest, AnOlderTargetIsConvertedOnlyWhereTheSourceAllowsItAndIsWritable) {
  struct Case {
    const char* name;
    bool allow;
    bool readOnly;
    bool converts;
  };
  for (const Case& c : {Case{"not allowed", false, false, false}, Case{"allowed", true, false, true},
                        Case{"allowed, read-only source", true, true, false}}) {
    SCOPED_TRACE(c.name);
    const std::vector<VorObjectID> ids = Linked("old.db", 3, false);
    VorOldFile old;
    old.version = 0x500;
    old.nextID = ids.back() + 1;
    old.classes = {OldClass(kVorOldPersistID, {}, {kItem}), OldClass(kItem, ids, {})};
    const VorHeaderBytes bytes = VorOldFileBytes(old);
    VorWriteFile(path("old.db"), bytes, 0);
    ReopenSource(c.readOnly);
    source->allowTargetCreation(c.allow);
    const Found found = QuietlyThroughTheLocation(ids[1]);
    if (c.converts) {
      EXPECT_EQ(found.walked, ids);
      EXPECT_TRUE(found.found);
      EXPECT_EQ(found.iterated, ids);
      EXPECT_EQ(VorReadFile(path("old.db.old")), bytes) << "the old bytes are kept beside";
      TVorSwizzler<CVorDatabase> check(new CVorDatabase());
      check->setFileSpec(CVorString(path("old.db").c_str()));
      EXPECT_EQ(check->probeFileVersion(), 0x600u);
    } else {
      EXPECT_TRUE(found.walked.empty());
      EXPECT_FALSE(found.found);
      EXPECT_TRUE(found.iterated.empty());
      EXPECT_EQ(VorReadFile(path("old.db")), bytes) << "untouched";
      EXPECT_FALSE(exists("old.db.old"));
    }
    source->close(false);
    source = nullptr;
    for (const char* name : {"source.db", "old.db", "old.db.old"}) std::remove(path(name).c_str());
  }
}

// A location that names a file which is there and is no database (shorter
// than a header) never takes it over, whatever the source allows.
TEST_F(VorStoredLocationTest, AShortFileThatIsNoDatabaseIsNeverTakenOver) {
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    const std::vector<VorObjectID> ids = Linked("short.db", 2, false);
    VorHeaderBytes junk(100, 0x5A);
    VorWriteFile(path("short.db"), junk, 0);
    ReopenSource(false);
    source->allowTargetCreation(allow);
    const Found found = QuietlyThroughTheLocation(ids[0]);
    EXPECT_TRUE(found.walked.empty());
    EXPECT_FALSE(found.found);
    EXPECT_EQ(OpenDatabases(), 1) << "only the source is open";
    source->commit(0, true, nullptr);
    source->close(false);
    source = nullptr;
    EXPECT_EQ(VorReadFile(path("short.db")), junk);
    for (const char* name : {"source.db", "short.db"}) std::remove(path(name).c_str());
  }
}

// A current file whose header reads but whose trees do not: its format
// block says its objects keep no version, so the open for reading and
// writing converts it, and the conversion meets a free-list root past the
// file's end. That error passes through the find with the target still
// held, with or without the allowance.
TEST_F(VorStoredLocationTest, AnOpenThatFailsPassesItsErrorAndKeepsTheTarget) {
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    const std::vector<VorObjectID> ids = Linked("broken.db", 2, false);
    VorHeaderFields fields;
    fields.freeListMark = 0x10000;
    fields.catalogueMark = 0x10000;
    fields.databaseID = 77;
    VorHeaderBytes bytes = VorHeaderOf(fields);
    bytes[32] = 0;  // the format block's "versions stored"
    VorWriteFile(path("broken.db"), bytes, 256);
    ReopenSource(false);
    source->allowTargetCreation(allow);
    TVorSwizzler<CVorKey> key(new CVorIDKey(ids[0]));
    CVorSwizzler result;
    const std::string message = VorFailureMessage([&] { source->findObject(result, kItem, false, key, -1); });
    EXPECT_EQ(message, "Stored record past the end of the file!");
    EXPECT_EQ(result, nullptr);
    TVorSwizzler<CVorContainerLocation> held = StoredLocationOf("broken.db");
    ASSERT_NE(held, nullptr);
    CVorDatabase* target = held->getTargetDatabase(false);
    ASSERT_NE(target, nullptr) << "the target stays held";
    EXPECT_FALSE(target->isOpen());
    held->setTargetDatabase(nullptr);
    held = nullptr;
    source->close(false);
    source = nullptr;
    EXPECT_EQ(VorReadFile(path("broken.db")).size(), 256u);
    for (const char* name : {"source.db", "broken.db"}) std::remove(path(name).c_str());
  }
}

// The file open of the target fails (the file calls fail one at a time
// until the open for reading and writing is hit, after the header probe
// passed): the open's code passes through the find as its error, the
// target still held.
TEST_F(VorStoredLocationTest, AFailedFileOpenOfTheTargetPassesAsItsError) {
  const std::vector<VorObjectID> ids = Linked("target.db", 2, false);
  ReopenSource(false);
  TVorSwizzler<CVorKey> key(new CVorIDKey(ids[0]));
  CVorSwizzler result;
  // Once through, so that the source has read what it needs.
  source->findObject(result, kItem, false, key, -1);
  ASSERT_NE(result, nullptr);
  result = nullptr;
  TVorSwizzler<CVorContainerLocation> stored = StoredLocationOf("target.db");
  ASSERT_NE(stored, nullptr);
  auto letGo = [&] {
    CVorDatabase* target = stored->getTargetDatabase(false);
    if (target != nullptr && target->isOpen()) target->close(false);
    stored->setTargetDatabase(nullptr);
  };
  letGo();
  VorFaultyPosix::Install();
  std::string message;
  bool hitTheOpen = false;
  for (long k = 1; k < 60 && !hitTheOpen; ++k) {
    VorFaultyPosix::Arm(k);
    message = VorFailureMessage([&] { source->findObject(result, kItem, false, key, -1); });
    const bool tripped = VorFaultyPosix::Tripped();
    const bool anOpen = tripped && VorFaultyPosix::TrippedCall() == kVorCallOpen;
    VorFaultyPosix::Arm(0);
    hitTheOpen = anOpen && message == "File open failed!";
    if (!hitTheOpen) {
      ASSERT_TRUE(tripped) << "the run ended before the open failed";
      result = nullptr;
      letGo();
    }
  }
  VorFaultyPosix::Restore();
  ASSERT_TRUE(hitTheOpen) << message;
  EXPECT_EQ(result, nullptr);
  CVorDatabase* target = stored->getTargetDatabase(false);
  ASSERT_NE(target, nullptr) << "the target stays held";
  EXPECT_FALSE(target->isOpen());
  // With the calls working again the same find finds the item.
  source->findObject(result, kItem, false, key, -1);
  EXPECT_NE(result, nullptr);
  result = nullptr;
  letGo();
}
}  // namespace
