// Tests of the container location's target database as a location holds,
// finds and makes it, and of a location's copy (the persistent clone).
#include "database/locations/VorLocation.h"

#include <gtest/gtest.h>

#include <string>

#include "database/VorDatabase.h"
#include "database/locations/VorFileLocation.h"
#include "storage/VorFileStream.h"
#include "tests/database/support/VorLocationTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorSelect.h"
#include "query/VorIDKey.h"
#include "text/VorString.h"

namespace {

class VorLocationTest : public VorLocationFileTest {
 protected:
  // A database created at `name` (which gives it a database ID), open.
  TVorSwizzler<CVorDatabase> created(const std::string& name) {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    EXPECT_EQ(db->open(CVorString(path(name).c_str()), CVorDatabaseBase::kReadWrite, true), 0);
    EXPECT_NE(db->getID(), 0);
    return db;
  }
};

TEST_F(VorLocationTest, SetTargetDatabaseHoldsTheDatabaseAndRecordsItsID) {
  TVorSwizzler<CVorDatabase> db = created("a.db");
  const VorLong uses = db->getRefCount();
  TVorSwizzler<CVorFileLocation> elsewhere = locationAt("b.db");
  elsewhere->setTargetDatabase(db.get());
  EXPECT_EQ(elsewhere->getTargetDatabase(false), db.get());
  EXPECT_EQ(elsewhere->getTargetDatabaseID(), db->getID());
  EXPECT_EQ(db->getRefCount(), uses + 1);
  // Another target: the first is let go.
  TVorSwizzler<CVorDatabase> other(new CVorDatabase());
  elsewhere->setTargetDatabase(other.get());
  EXPECT_EQ(db->getRefCount(), uses);
  EXPECT_EQ(elsewhere->getTargetDatabaseID(), 0);  // never opened: no ID yet
  elsewhere->setTargetDatabase(nullptr);
  EXPECT_EQ(elsewhere->getTargetDatabase(false), nullptr);
  EXPECT_EQ(other->getRefCount(), 1);
  other = nullptr;
  db->close(false);
}

TEST_F(VorLocationTest, GetTargetDatabaseFindsTheOpenDatabaseOrMakesOneOnlyWhenAsked) {
  TVorSwizzler<CVorDatabase> db = created("a.db");
  // The same file: the open database on the ring.
  TVorSwizzler<CVorFileLocation> same = locationAt("a.db");
  EXPECT_EQ(same->getTargetDatabase(false), db.get());
  EXPECT_EQ(same->getTargetDatabaseID(), db->getID());

  // Another file: nothing without creation, and the recorded ID stays.
  TVorSwizzler<CVorFileLocation> other = locationAt("b.db");
  other->setTargetDatabaseID(99);
  EXPECT_EQ(other->getTargetDatabase(false), nullptr);
  EXPECT_EQ(other->getTargetDatabaseID(), 99);
  // With creation: a new database object bound to the location, not opened
  // and nothing on disk; the recorded ID follows it (0).
  CVorDatabase* made = other->getTargetDatabase(true);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, db.get());
  EXPECT_FALSE(made->isOpen());
  EXPECT_FALSE(made->existsOnDisk());
  EXPECT_EQ(other->getTargetDatabaseID(), 0);
  TVorSwizzler<CVorContainerLocation> bound;
  made->getLocation(bound);
  ASSERT_TRUE(bound);
  EXPECT_TRUE(*bound.get() == *other.get());
  EXPECT_EQ(bound->getTargetDatabase(false), made);
  EXPECT_EQ(other->getTargetDatabase(true), made);  // held: not made again
  other = nullptr;  // the made database goes with the location's hold
  same = nullptr;
  db->close(false);
}

TEST_F(VorLocationTest, ACopyKeepsTheStoredFieldsTheIDAndTheTargetButNotThePermissions) {
  TVorSwizzler<CVorDatabase> db = created("a.db");
  const VorLong uses = db->getRefCount();
  {
    TVorSwizzler<CVorFileLocation> location = locationAt("b.db");
    location->setType(5);
    location->setCloseAction(2);
    location->setMatchDatabaseID(false);
    location->setPromptOnMismatch(true);
    location->setPermissions(0x80000000u);
    location->setPathType(4);
    location->setTargetDatabase(db.get());
    location->setTargetDatabaseID(777);  // the recorded ID is copied as it is
    location->setID(41);

    CVorSwizzler made;
    location->clone(made);
    auto* copy = dynamic_cast<CVorFileLocation*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, location.get());
    EXPECT_EQ(copy->getID(), 41);
    EXPECT_EQ(copy->getType(), 5u);
    EXPECT_EQ(copy->getCloseAction(), 2);
    EXPECT_FALSE(copy->getMatchDatabaseID());
    EXPECT_TRUE(copy->getPromptOnMismatch());
    EXPECT_EQ(copy->getPathType(), 4);
    EXPECT_TRUE(*copy == *location.get());
    CVorString native;
    copy->getPathName(native);
    EXPECT_EQ(std::string(static_cast<const char*>(native)), path("b.db"));
    EXPECT_EQ(copy->getTargetDatabaseID(), 777);
    // Asking for the target records its current ID again.
    EXPECT_EQ(copy->getTargetDatabase(false), db.get());
    EXPECT_EQ(copy->getTargetDatabaseID(), db->getID());
    EXPECT_EQ(db->getRefCount(), uses + 2);  // the copy holds the target too
    EXPECT_EQ(copy->getPermissions(), 0xC0000000u);
    EXPECT_EQ(copy->getFlags() & CVorPersistBase::kKindMask, 0x0800);
  }
  EXPECT_EQ(db->getRefCount(), uses);
  db->close(false);
}

// A database with codes of its own, so that a stream's codes show where
// they come from.
class CodedDatabase : public CVorDatabase {
 public:
  VorULong getCreator() const override { return VorFourCC('C', 'R', 'T', 'R'); }
  VorULong getType() const override { return VorFourCC('T', 'Y', 'P', 'E'); }
};

TEST_F(VorLocationTest, AStreamWhoseLocationHoldsATargetAnswersTheTargetsCodes) {
  TVorSwizzler<CVorDatabase> db(new CodedDatabase());
  {
    CVorFileStream stream(nullptr);
    stream.setPathName(CVorString(path("b.db").c_str()));
    CVorContainerLocation* location = VorLocationOf(&stream);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(stream.getCreator(), 0x00C00000u);  // no target: the null creator and type 0
    EXPECT_EQ(stream.getType(), 0u);
    location->setTargetDatabase(db.get());
    EXPECT_EQ(stream.getCreator(), VorFourCC('C', 'R', 'T', 'R'));
    EXPECT_EQ(stream.getType(), VorFourCC('T', 'Y', 'P', 'E'));
    // The codes stay the target's: the location keeps the type it is
    // given, the stream still answers the database's.
    stream.setType(0x1234);
    stream.setCreator(0x5678);
    EXPECT_EQ(location->getType(), 0x1234u);
    EXPECT_EQ(stream.getType(), VorFourCC('T', 'Y', 'P', 'E'));
    EXPECT_EQ(db->getRefCount(), 2);
  }
  // The stream let go of its location and with it the target.
  EXPECT_EQ(db->getRefCount(), 1);
}

// --- finding objects through a location ---------------------------------------------------

class VorLocationFindTest : public VorTwoDatabaseTest {
 public:
  ~VorLocationFindTest() noexcept override {}

 protected:
  static VorObjectID FoundID(const CVorSwizzler& slot) {
    auto* object = dynamic_cast<CVorPersistBase*>(slot.get());
    return object != nullptr ? object->getID() : 0;
  }
  // A slot holding an object, so that a search that finds nothing shows
  // that it emptied it.
  static void Fill(CVorSwizzler& slot) { slot = new CVorPersist; }
};

TEST_F(VorLocationFindTest, GetObjectFindsByClassAndIDInTheTargetDatabase) {
  const VorObjectID a = Add(kVorObjA)->getID();
  const VorObjectID b = Add(kVorObjB)->getID();
  Reopen();
  // A location of the first database's file: its target is the open
  // database on the ring.
  TVorSwizzler<CVorContainerLocation> location;
  db->getLocation(location);
  ASSERT_NE(location, nullptr);
  struct Case {
    VorClassID classID;
    bool deep;
    VorObjectID id;
    VorObjectID expected;  // 0: nothing found
  };
  const Case cases[] = {
      {kVorObjA, false, a, a}, {kVorObjA, true, b, b},      {kVorObjA, false, b, 0},
      {kVorObjB, false, b, b}, {kVorObjC, true, b, 0},      {kVorObjA, true, b + 1000, 0},
      {kVorObjA, true, 0, 0},  // ID 0 names no object, though as a key it matches all
  };
  for (const Case& k : cases) {
    CVorSwizzler slot;
    Fill(slot);
    location->getObject(slot, k.classID, k.id, k.deep);
    EXPECT_EQ(FoundID(slot), k.expected) << std::hex << k.classID << " deep " << k.deep << " id " << k.id;
    if (k.expected == 0) {
      EXPECT_EQ(slot.get(), nullptr);
    }
  }
  EXPECT_EQ(location->getTargetDatabase(false), db.get());
}

TEST_F(VorLocationFindTest, FindObjectSearchesOnlyTheDatabaseTheLocationNames) {
  const VorObjectID a = Add(kVorObjA)->getID();
  commit();
  TVorSwizzler<CVorKey> key(new CVorIDKey(a));
  CVorSelect select(kVorObjA, true, key, static_cast<const CVorOrder*>(nullptr));
  TVorSwizzler<CVorContainerLocation> own;
  db->getLocation(own);
  CVorSwizzler slot;
  own->findObject(slot, &select, -1);
  EXPECT_EQ(FoundID(slot), a);
  // The second database holds no object of the class.
  Fill(slot);
  secondLocation->findObject(slot, &select, -1);
  EXPECT_EQ(slot.get(), nullptr);
}

TEST_F(VorLocationFindTest, ALocationWithoutATargetFindsNothing) {
  const VorObjectID a = Add(kVorObjA)->getID();
  commit();
  // A file that is not there gives no target database; nothing is made.
  TVorSwizzler<CVorFileLocation> missing(new CVorFileLocation());
  CVorString spec(path("missing.db").c_str());
  missing->setFileSpec(&spec);
  CVorSwizzler slot;
  Fill(slot);
  missing->getObject(slot, kVorObjA, a, true);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_FALSE(missing->exists());
}

}  // namespace
