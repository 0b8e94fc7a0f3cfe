// Converting old files through a temporary copy, copying the objects of a
// database into another, and converting a file between formats.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "database/support/VorNotifyTestSupport.h"
#include "database/support/VorOldFormatFiles.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/support/VorObjectTestSupport.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"
#include "storage/VorPosix.h"
#include "storage/support/VorFileTestSupport.h"
#include "support/VorFailure.h"
#include "text/VorString.h"
#include "trees/VorIDList.h"
#include "trees/VorIterator.h"

namespace {

constexpr VorClassID kA = 0x7E5C0001u;
constexpr VorClassID kB = 0x7E5C0002u;        // below A
constexpr VorClassID kUnknown = 0x7E5C0009u;  // known to no metaclass table

class Thing : public CVorPersist {
 public:
  explicit Thing(VorClassID classID) : fClass(classID) {}
  VorClassID getClassID() const override { return fClass; }
  VorClassID fClass;
};

template <VorClassID kClass>
void NewThing(CVorSwizzler& result) {
  result = new Thing(kClass);
}

constexpr VorClassID kThrows = 0x7E5C0004u;   // below A
constexpr VorCode kApplicationError = 0x626F6F6D;  // 'boom'

// An object whose copy fails with an error code of the application's.
class ThrowingThing : public Thing {
 public:
  ThrowingThing() : Thing(kThrows) {}
  void update(const CVorPersistBase*) override { throw kApplicationError; }
};

void NewThrowingThing(CVorSwizzler& result) { result = new ThrowingThing(); }

constexpr VorClassID kHolder = 0x7E5C0005u;  // below A
constexpr VorTag kHeldClassTag = 0x5AC20000u;
constexpr VorTag kValueTag = 0x5AC00077u;

// An object that stores a class ID (and a plain number after it).
class Holder : public Thing {
 public:
  Holder() : Thing(kHolder) {}
  VorLong fHeldClass = 0;
  VorLong fValue = 0;

  static CVorRecordMember*& Members() {
    static CVorRecordMember* record = CVorPersistBase::CreateMetadata(
        CVorRecordMember::JoinMembers(
            VorChain({new CVorClassIDMember(VorFieldOffset(&Holder::fHeldClass), kHeldClassTag, "Held Class"),
                      new TVorTypeMember<PVorLongType>(VorFieldOffset(&Holder::fValue), kValueTag, "Value")}),
            nullptr),
        kHolder);
    return record;
  }
  CVorRecordMember** getMembers() const override { return &Members(); }
};

void NewHolder(CVorSwizzler& result) { result = new Holder(); }

VorOldClass Class(VorClassID id, std::vector<VorObjectID> objects, std::vector<VorClassID> subclasses) {
  VorOldClass c;
  c.id = id;
  c.objects = std::move(objects);
  c.subclasses = std::move(subclasses);
  return c;
}

// A file of an old version with the root class (old ID 1), A below it and
// B below A; A holds the objects 1, 2 and 5, B holds 3.
VorOldFile ThreeClasses(uint32_t version) {
  VorOldFile file;
  file.version = version;
  file.nextID = 6;
  file.classes = {Class(kVorOldPersistID, {}, {kA}), Class(kA, {1, 2, 5}, {kB}), Class(kB, {3}, {})};
  return file;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The classes A and B in the global metaclass table (every database, the
// temporary copy of a conversion included, knows them); the databases'
// notifications recorded.
class VorConvertTest : public VorFileTest {
 public:
  ~VorConvertTest() noexcept override {}

 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    fA.setObject2(new CVorMetaClass(kA, kVorPersistID, "ConvertA", CVorPersistBase::FMembers, &NewThing<kA>,
                                    nullptr, nullptr, false));
    fB.setObject2(new CVorMetaClass(kB, kA, "ConvertB", CVorPersistBase::FMembers, &NewThing<kB>, nullptr,
                                    nullptr, false));
    fThrows.setObject2(new CVorMetaClass(kThrows, kA, "ConvertThrows", CVorPersistBase::FMembers,
                                         &NewThrowingThing, nullptr, nullptr, false));
    fHolder.setObject2(new CVorMetaClass(kHolder, kA, "ConvertHolder", Holder::Members(), &NewHolder, nullptr,
                                         nullptr, false));
    fNotify.emplace(&Notified, this);
  }
  void TearDown() override {
    if (db != nullptr) {
      db->close(false);
      db = nullptr;
    }
    fNotify.reset();
    fA.setObject2(nullptr);
    fB.setObject2(nullptr);
    fThrows.setObject2(nullptr);
    fHolder.setObject2(nullptr);
    VorFileTest::TearDown();
  }

  static bool Notified(VorULong code, const CVorDatabase* database, void*, void* cookie) {
    // The metaclass tables' own (a class looked up and not found) are not
    // the database's.
    if ((code >> 24) == 0x02) return false;
    auto* test = static_cast<VorConvertTest*>(cookie);
    test->codes.push_back(code);
    test->notifiers.push_back(database);
    if (test->onNotify) test->onNotify(code);
    return false;
  }

  VorLong Open(const std::string& file, VorLong permission) {
    db = new CVorDatabase();
    return db->open(CVorString(file.c_str()), permission, false);
  }

  std::vector<VorULong> codes;
  std::vector<const CVorDatabase*> notifiers;
  // What the application does when told (after the recording).
  std::function<void(VorULong)> onNotify;
  TVorSwizzler<CVorDatabase> db;
  CVorMetaSwizzler fA, fB, fThrows, fHolder;
  std::optional<VorNotifyHook> fNotify;
};

}  // namespace

TEST_F(VorConvertTest, AnOldFileOpenedReadOnlyIsRefusedAndLeftAlone) {
  for (uint32_t version : {0x200u, 0x400u, 0x500u, 0x501u}) {
    const std::string file = path("old.db");
    const VorHeaderBytes bytes = VorOldFileBytes(ThreeClasses(version));
    VorWriteFile(file, bytes, 0);
    codes.clear();
    EXPECT_EQ(Open(file, CVorDatabaseBase::kReadOnly), -84) << std::hex << version;
    EXPECT_FALSE(db->isOpen());
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(VorReadFile(file), bytes);
    db = nullptr;
  }
}

TEST_F(VorConvertTest, APathWithoutRoomForTheSuffixesIsRefusedWithTheFileUntouched) {
  // Paths hold 254 characters: P + ".tmp6" fits up to a P of 249.
  struct Case {
    size_t length;
    bool converts;
  };
  for (Case c : {Case{249, true}, Case{250, false}, Case{254, false}}) {
    SCOPED_TRACE(c.length);
    std::string file = path("");
    file += std::string(c.length - file.size(), 'p');
    const VorHeaderBytes bytes = VorOldFileBytes(ThreeClasses(0x400));
    VorWriteFile(file, bytes, 0);
    if (c.converts) {
      EXPECT_EQ(Open(file, CVorDatabaseBase::kReadWrite), 0);
      EXPECT_EQ(db->getFileVersion(), 0x600u);
      EXPECT_EQ(VorReadFile(file + ".old"), bytes);
      db->close(false);
    } else {
      VorExpectFails([&] { Open(file, CVorDatabaseBase::kReadWrite); },
                     "The path is too long to convert the file!");
      EXPECT_FALSE(db->isOpen());
      EXPECT_EQ(VorReadFile(file), bytes);
      // No name was cut to fit (a cut ".tmp6" names P itself at 254).
      EXPECT_FALSE(Exists(file.substr(0, 250) + ".tmp"));
    }
    db = nullptr;
    std::remove(file.c_str());
    std::remove((file + ".old").c_str());
  }
}

TEST_F(VorConvertTest, ALinkPlantedAtTheTemporaryNameIsNeitherFollowedNorKept) {
  const std::string file = path("old.db"), victim = path("victim");
  const VorHeaderBytes bytes = VorOldFileBytes(ThreeClasses(0x400));
  VorWriteFile(file, bytes, 0);
  // A link to where no file is: a create that followed it would make one.
  ASSERT_EQ(symlink(victim.c_str(), (file + ".tmp6").c_str()), 0);
  VorExpectFails([&] { Open(file, CVorDatabaseBase::kReadWrite); }, "File create failed!");
  EXPECT_FALSE(db->isOpen());
  EXPECT_FALSE(Exists(victim));
  EXPECT_EQ(VorReadFile(file), bytes);
  EXPECT_FALSE(Exists(file + ".old"));
}

TEST_F(VorConvertTest, ALinkToAnExistingFileIsRemovedAndTheFileLeftAlone) {
  const std::string file = path("old.db"), victim = path("victim");
  VorWriteFile(file, VorOldFileBytes(ThreeClasses(0x400)), 0);
  const VorHeaderBytes kept = {1, 2, 3, 4};
  VorWriteFile(victim, kept, 0);
  ASSERT_EQ(symlink(victim.c_str(), (file + ".tmp6").c_str()), 0);
  ASSERT_EQ(Open(file, CVorDatabaseBase::kReadWrite), 0);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_EQ(VorReadFile(victim), kept);
  EXPECT_FALSE(Exists(file + ".tmp6"));
}

TEST_F(VorConvertTest, AFailedCopyLeavesTheOldFileAndASecondOpenTriesAgain) {
  // B's extent claims more entries than a leaf holds: reading it fails in
  // the middle of the copy.
  VorOldFile damaged = ThreeClasses(0x400);
  damaged.classes[2].storedCount = 0x7FFF;
  // An object whose copy throws a code of the application's own.
  VorOldFile throwing = ThreeClasses(0x400);
  throwing.classes[1].subclasses.push_back(kThrows);
  throwing.classes.push_back(Class(kThrows, {4}, {}));
  // An object of a class the application does not describe: the copy could
  // not read it, and a converted file would lack it.
  VorOldFile unknown = ThreeClasses(0x400);
  unknown.classes[1].subclasses.push_back(kUnknown);
  unknown.classes.push_back(Class(kUnknown, {4}, {}));
  for (const VorOldFile& spec : {damaged, throwing, unknown}) {
    const std::string file = path("old.db");
    const VorHeaderBytes bytes = VorOldFileBytes(spec);
    VorWriteFile(file, bytes, 0);
    db = new CVorDatabase();
    for (int attempt = 0; attempt < 2; ++attempt) {
      // A close that commits would write a current header into the old
      // file (the close puts the initial action back).
      db->setCloseAction(6, nullptr);
      codes.clear();
      notifiers.clear();
      testing::internal::CaptureStdout();
      EXPECT_EQ(db->open(CVorString(file.c_str()), CVorDatabaseBase::kReadWrite, false), -84);
      testing::internal::GetCapturedStdout();
      // The database stays open on the old file, read-only, with an open
      // count of 0: one close closes it, and its commit writes nothing.
      EXPECT_TRUE(db->isOpen()) << attempt;
      EXPECT_TRUE(db->isReadOnly());
      EXPECT_EQ(db->getCloseAction(nullptr), 6);
      EXPECT_EQ(db->close(false), 0);
      EXPECT_FALSE(db->isOpen());
      EXPECT_EQ(VorReadFile(file), bytes);
      EXPECT_FALSE(Exists(file + ".tmp6"));
      EXPECT_FALSE(Exists(file + ".old"));
      // The temporary database opened; the copy began and ended.
      ASSERT_EQ(codes.size(), 3u);
      EXPECT_EQ(codes[0], CVorDatabaseBase::kNotifyOpened);
      EXPECT_NE(notifiers[0], db.get());
      EXPECT_EQ(codes[1], CVorDatabaseBase::kNotifyCopyStart);
      EXPECT_EQ(codes[2], CVorDatabaseBase::kNotifyCopyEnd);
    }
  }
}

namespace {

VorULong CollectID(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  VorLong id = 0;
  node->getEntryValue(index, 0x5AC10000u, 0x5A, &id);
  static_cast<std::vector<VorObjectID>*>(data)->push_back(id);
  return 0;
}

// The IDs in the class's extent (its ID index), in tree order.
std::vector<VorObjectID> Extent(CVorDatabase* database, VorClassID classID) {
  std::vector<VorObjectID> ids;
  CVorSwizzler slot;
  database->doUntilObject(slot, nullptr, classID, 0, false, &CollectID, &ids);
  return ids;
}

}  // namespace

TEST_F(VorConvertTest, AnOldFileOpenedForWritingBecomesACurrentFileWithTheSameObjects) {
  for (uint32_t version : {0x200u, 0x300u, 0x301u, 0x400u, 0x500u, 0x501u}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    const std::string file = path("old.db");
    const VorHeaderBytes bytes = VorOldFileBytes(ThreeClasses(version));
    VorWriteFile(file, bytes, 0);
    codes.clear();
    notifiers.clear();
    db = new CVorDatabase();
    // The old file's own close skips the commit this close action asks for,
    // which would write the header the application changed meanwhile.
    db->setCloseAction(6, nullptr);
    onNotify = [this](VorULong code) {
      if (code == CVorDatabaseBase::kNotifyCopyStart) db->setUserFormat(7);
    };
    ASSERT_EQ(db->open(CVorString(file.c_str()), CVorDatabaseBase::kReadWrite, false), 0);
    onNotify = nullptr;
    EXPECT_EQ(db->getCloseAction(nullptr), 6);
    // The temporary database opened, the copy, then this database opened.
    ASSERT_EQ(codes, (std::vector<VorULong>{CVorDatabaseBase::kNotifyOpened, CVorDatabaseBase::kNotifyCopyStart,
                                             CVorDatabaseBase::kNotifyCopyEnd, CVorDatabaseBase::kNotifyOpened}));
    EXPECT_NE(notifiers[0], db.get());
    EXPECT_EQ(notifiers[1], db.get());
    EXPECT_EQ(notifiers[3], db.get());
    EXPECT_EQ(VorReadFile(file + ".old"), bytes);
    EXPECT_FALSE(Exists(file + ".tmp6"));
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(db->getFileVersion(), 0x600u);
    EXPECT_EQ(db->getNextObjectID(), 6);
    EXPECT_EQ(Extent(db.get(), kA), (std::vector<VorObjectID>{1, 2, 5}));
    EXPECT_EQ(Extent(db.get(), kB), (std::vector<VorObjectID>{3}));
    EXPECT_EQ(db->getObjectCount(kA, false), 3);
    EXPECT_EQ(db->getObjectCount(kB, false), 1);
    EXPECT_EQ(db->getObjectCount(kVorPersistID, true), 4);
    db->close(false);
    // What stands at P is a current file that opens without converting.
    codes.clear();
    ASSERT_EQ(Open(file, CVorDatabaseBase::kReadOnly), 0);
    EXPECT_EQ(codes, (std::vector<VorULong>{CVorDatabaseBase::kNotifyOpened}));
    EXPECT_EQ(Extent(db.get(), kA), (std::vector<VorObjectID>{1, 2, 5}));
    EXPECT_EQ(Extent(db.get(), kB), (std::vector<VorObjectID>{3}));
    db->close(false);
    db = nullptr;
    ASSERT_EQ(unlink((file + ".old").c_str()), 0);
  }
}

// Fails the renames from or to a name that ends with the suffix.
struct VorFailedRename {
  const char* suffix;
  bool ofSource;
};
VorFailedRename gFailedRename = {"", false};

bool EndsWith(const char* text, const char* suffix) {
  const size_t length = std::strlen(text), extra = std::strlen(suffix);
  return length >= extra && std::strcmp(text + length - extra, suffix) == 0;
}

int FailingRename(const char* from, const char* to) {
  if (EndsWith(gFailedRename.ofSource ? from : to, gFailedRename.suffix)) {
    errno = EACCES;
    return -1;
  }
  return VorPosixSystem().rename(from, to);
}

TEST_F(VorConvertTest, AFailedRenameLeavesTheOldFileAtItsPlace) {
  // The first rename moves P to P.old, the second P.tmp6 to P.
  for (VorFailedRename failing : {VorFailedRename{".old", false}, VorFailedRename{".tmp6", true}}) {
    SCOPED_TRACE(failing.suffix);
    const std::string file = path("old.db");
    const VorHeaderBytes bytes = VorOldFileBytes(ThreeClasses(0x400));
    VorWriteFile(file, bytes, 0);
    gFailedRename = failing;
    VorPosix().rename = &FailingRename;
    VorExpectFails([&] { Open(file, CVorDatabaseBase::kReadWrite); }, "File rename failed!");
    VorPosixRestore();
    EXPECT_FALSE(db->isOpen());
    EXPECT_EQ(VorReadFile(file), bytes);
    EXPECT_FALSE(Exists(file + ".old"));
    EXPECT_FALSE(Exists(file + ".tmp6"));
    db = nullptr;
  }
}

// A current database with objects of A and B, and a new one to copy into.
class VorCloneTest : public VorConvertTest {
 public:
  ~VorCloneTest() noexcept override {}

 protected:
  void SetUp() override {
    VorConvertTest::SetUp();
    db = new CVorDatabase();
    ASSERT_EQ(db->open(CVorString(path("source.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
    for (VorClassID c : {kA, kA, kB, kA}) {
      TVorSwizzler<Thing> thing(new Thing(c));
      db->addObject(thing.get(), false, nullptr);
    }
    db->commit(0, true, nullptr);
    target = new CVorDatabase();
    ASSERT_EQ(target->open(CVorString(path("target.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
  }
  void TearDown() override {
    if (target != nullptr) target->close(false);
    target = nullptr;
    VorConvertTest::TearDown();
  }

  // An iterator over the extent of A in the source.
  TVorSwizzler<CVorIterator> OverA() {
    TVorSwizzler<CVorClass> leaf;
    VorLong index = 0;
    CVorPersistGate gate(kVorGateFind);
    CVorClass::GetEntry(leaf, db.get(), kA, index, false, nullptr, &gate);
    EXPECT_NE(leaf, nullptr);
    TVorSwizzler<CVorIterator> it(new CVorIterator(&leaf->entry(index).fIndices[0], 0x815A0097, leaf.get(), nullptr,
                                                   kVorNullTag, nullptr, true, -1, true));
    it->setTargetDatabase(db.get());
    return it;
  }

  void ReopenTarget() {
    target->close(false);
    target = new CVorDatabase();
    ASSERT_EQ(target->open(CVorString(path("target.db").c_str()), CVorDatabaseBase::kReadWrite, false), 0);
  }

  TVorSwizzler<CVorDatabase> target;
};

TEST_F(VorCloneTest, ACopyStoppedByTheMaximumResumesWhereItStopped) {
  const std::vector<VorObjectID> inA = Extent(db.get(), kA);
  ASSERT_EQ(inA, (std::vector<VorObjectID>{1, 2, 4}));
  TVorSwizzler<CVorIterator> it = OverA();
  db->clone(target.get(), it, 1);
  ASSERT_NE(it, nullptr) << "stopped by the maximum";
  CVorSwizzler current;
  it->currentObject(current);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(dynamic_cast<CVorPersistBase*>(current.get())->getID(), 2);
  current = nullptr;
  EXPECT_EQ(Extent(target.get(), kA), (std::vector<VorObjectID>{1}));
  EXPECT_EQ(target->getNextObjectID(), db->getNextObjectID());
  EXPECT_EQ(target->getMode(), 0) << "the mode is the target's again";
  EXPECT_TRUE(target->getHeaderDirty()) << "not committed";

  db->clone(target.get(), it, 0xFFFFFFFFu);
  EXPECT_EQ(it, nullptr) << "ran to the end";
  EXPECT_FALSE(target->getHeaderDirty()) << "committed";
  ReopenTarget();
  // Each copy has its object's ID: the target's ID index holds three IDs.
  EXPECT_EQ(Extent(target.get(), kA), inA);
  EXPECT_EQ(target->getObjectCount(kA, false), 3);
  EXPECT_EQ(target->getObjectCount(kB, false), 0);
  // New objects of the target go on past the copied IDs.
  TVorSwizzler<Thing> fresh(new Thing(kB));
  target->addObject(fresh.get(), false, nullptr);
  EXPECT_EQ(fresh->getID(), db->getNextObjectID());
}

namespace {

uint32_t Get32(const VorHeaderBytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// Gives the file stream an output format of its own, a copy of the one it
// has changed by `change`.
void SetOutput(CVorDatabase* database, void (*change)(CVorFormat&)) {
  CVorContainerStream* stream = database->getFileStream();
  CVorFormat* before = stream->getOutputFormat();
  CVorFormat* out = new CVorFormat(*before);
  change(*out);
  stream->setOutputFormat(out);
  if (before != stream->getInputFormat()) delete before;
}

}  // namespace

TEST_F(VorCloneTest, ACopyOfOneObjectAtATimeWalksEveryClassOnce) {
  TVorSwizzler<CVorIterator> it;
  int calls = 0;
  do {
    db->clone(target.get(), it, 1);
    ++calls;
    EXPECT_EQ(target->getHeaderDirty(), it != nullptr) << "committed only at the end, call " << calls;
  } while (it != nullptr && calls < 10);
  EXPECT_EQ(calls, 4) << "one call per object";
  ReopenTarget();
  EXPECT_EQ(Extent(target.get(), kA), (std::vector<VorObjectID>{1, 2, 4}));
  EXPECT_EQ(Extent(target.get(), kB), (std::vector<VorObjectID>{3}));
  EXPECT_EQ(target->getObjectCount(kVorPersistID, true), 4);
}

TEST_F(VorCloneTest, ConvertingBetweenEqualFormatsChangesNothingButRecordsTheOutputFormat) {
  const VorHeaderBytes before = VorReadFile(path("source.db"));
  SetOutput(db.get(), [](CVorFormat&) {});
  codes.clear();
  db->convert();
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(VorReadFile(path("source.db")), before);
  EXPECT_NE(db->getInputFormat(), db->getFileStream()->getOutputFormat()) << "a copy of its own";
  EXPECT_EQ(db->getInputFormat()->fFormatVersion, 0x600u);
  EXPECT_EQ(db->getMode(), 0);
}

TEST_F(VorCloneTest, ConvertingToAFormatWithoutVersionsRewritesTheTreesAndKeepsTheObjects) {
  SetOutput(db.get(), [](CVorFormat& out) { out.fObjectsHaveVersion = false; });
  codes.clear();
  db->convert();
  EXPECT_EQ(codes, (std::vector<VorULong>{CVorDatabaseBase::kNotifyConvertStart, CVorDatabaseBase::kNotifyConvertEnd}));
  EXPECT_FALSE(db->getInputFormat()->fObjectsHaveVersion) << "the file is read in the new format now";
  EXPECT_EQ(db->getMode(), 0);
  // The catalogue root was written again without its version: its Entry
  // Count follows the flags word at once.
  const VorHeaderBytes bytes = VorReadFile(path("source.db"));
  const uint32_t root = Get32(bytes, 8), classes = Get32(bytes, 12);
  ASSERT_LT(root + 4, bytes.size());
  EXPECT_EQ(bytes[root + 2] | bytes[root + 3] << 8, int(classes));
  // Read back from the file, the trees and objects are all there.
  db->revert(true, nullptr);
  EXPECT_EQ(Extent(db.get(), kA), (std::vector<VorObjectID>{1, 2, 4}));
  EXPECT_EQ(Extent(db.get(), kB), (std::vector<VorObjectID>{3}));
  EXPECT_EQ(db->getObjectCount(kVorPersistID, true), 4);
}

TEST_F(VorCloneTest, TheMetaclassTableUpdateIsBracketedByItsNotificationsAlsoWhenItFails) {
  db->close(false);
  // A catalogue root that claims more entries than a node holds: the walk
  // cannot read it.
  VorHeaderBytes bytes = VorReadFile(path("source.db"));
  const uint32_t root = Get32(bytes, 8);
  bytes[root + 6] = 0xFF;
  bytes[root + 7] = 0x7F;
  VorWriteFile(path("source.db"), bytes, 0);
  db = new CVorDatabase();
  db->setRemoveTemps(false);
  ASSERT_EQ(db->open(CVorString(path("source.db").c_str()), CVorDatabaseBase::kReadWrite, false), 0);
  codes.clear();
  EXPECT_NE(VorFailureMessage([&] { db->updateMetaClassTable(); }), "<no failure>");
  EXPECT_EQ(codes, (std::vector<VorULong>{CVorDatabaseBase::kNotifyMetaTableStart,
                                           CVorDatabaseBase::kNotifyMetaTableEnd}));
  db->setCloseAction(2, nullptr);
}

TEST_F(VorConvertTest, TheMetaclassTableUpdateOfAnEmptyCatalogueOnlyNotifies) {
  db = new CVorDatabase();
  ASSERT_EQ(db->open(CVorString(path("empty.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
  codes.clear();
  db->updateMetaClassTable();
  EXPECT_EQ(codes, (std::vector<VorULong>{CVorDatabaseBase::kNotifyMetaTableStart,
                                           CVorDatabaseBase::kNotifyMetaTableEnd}));
}

namespace {

struct Wanted {
  VorObjectID id;
  TVorSwizzler<CVorPersistBase> found;
};

VorULong FetchID(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  auto* wanted = static_cast<Wanted*>(data);
  VorLong id = 0;
  node->getEntryValue(index, 0x5AC10000u, 0x5A, &id);
  if (id != wanted->id) return 0;
  node->getObject(wanted->found, index);
  return 1;
}

// The object with `id` in the class's extent, read when needed.
TVorSwizzler<CVorPersistBase> Find(CVorDatabase* database, VorClassID classID, VorObjectID id) {
  Wanted wanted{id, {}};
  CVorSwizzler slot;
  database->doUntilObject(slot, nullptr, classID, 0, false, &FetchID, &wanted);
  return wanted.found;
}

}  // namespace

TEST_F(VorCloneTest, ObjectsOfThisDatabaseAreCopiedAndObjectsLinkedFromAnotherStayLinks) {
  TVorSwizzler<CVorDatabase> other(new CVorDatabase());
  ASSERT_EQ(other->open(CVorString(path("other.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
  other->setNextObjectID(100);
  TVorSwizzler<Thing> elsewhere(new Thing(kA));
  other->addObject(elsewhere.get(), false, nullptr);
  db->addXDBLink(elsewhere.get(), false);
  ASSERT_EQ(Extent(db.get(), kA), (std::vector<VorObjectID>{1, 2, 4, 100}));

  TVorSwizzler<CVorIterator> it = OverA();
  db->clone(target.get(), it, 0xFFFFFFFFu);
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(Extent(target.get(), kA), (std::vector<VorObjectID>{1, 2, 4, 100}));
  EXPECT_EQ(target->getObjectCount(kA, false), 4);
  for (VorObjectID id : {1, 2, 4}) {
    TVorSwizzler<CVorPersistBase> copy = Find(target.get(), kA, id), original = Find(db.get(), kA, id);
    ASSERT_NE(copy, nullptr) << id;
    EXPECT_NE(copy.get(), original.get()) << id;
    EXPECT_EQ(copy->getDatabase(), target.get()) << id;
    EXPECT_NE(copy->getMark(), 0u) << id;
  }
  EXPECT_EQ(Find(target.get(), kA, 100).get(), elsewhere.get()) << "the object itself, linked";
  EXPECT_EQ(elsewhere->getDatabase(), other.get());
  target->removeXDBLink(elsewhere.get(), false);
  db->removeXDBLink(elsewhere.get(), false);
  elsewhere = nullptr;
  other->close(false);
}

namespace {

VorUShort StoredIndexCount(CVorDatabase* database, VorClassID classID) {
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  CVorClass::GetEntry(leaf, database, classID, index, false, nullptr, &gate);
  return leaf == nullptr ? 0 : leaf->entry(index).fIndexCount;
}

}  // namespace

TEST_F(VorCloneTest, ResettingTheMetaclassInformationDropsWhatOnlyTheDatabaseKnew) {
  constexpr VorClassID kLocal = 0x7E5C0010u;
  // A second index of A and a class that only this database's table holds.
  CVorOrder byID;
  byID.addTag(0x5AC10000u);
  db->addIndex(kA, new CVorIndex(CVorIDList::kClassID, kA, byID), false);
  ASSERT_EQ(StoredIndexCount(db.get(), kA), 2);
  std::vector<VorObjectID> second;
  CVorSwizzler slot;
  db->doUntilObject(slot, nullptr, kA, 1, false, &CollectID, &second);
  EXPECT_EQ(second, (std::vector<VorObjectID>{1, 2, 4})) << "built over the stored objects";
  new CVorMetaClass(kLocal, kA, "Local", CVorPersistBase::FMembers, &NewThing<kLocal>, nullptr, db.get(), false);
  ASSERT_NE(db->findByID(kLocal), nullptr);

  codes.clear();
  db->resetMetaClassInformation();
  ASSERT_NE(db->getMetaClassTable(), nullptr);
  EXPECT_EQ(db->getMetaClassTable()->getParent(), static_cast<CVorParent*>(db.get()));
  EXPECT_EQ(db->findByID(kLocal), nullptr);
  ASSERT_NE(db->findByID(kA), nullptr);
  EXPECT_EQ(db->findByID(kA)->getIndexCount(), 1);
  // The stored indexes followed the fresh table: A's second one is gone.
  EXPECT_EQ(StoredIndexCount(db.get(), kA), 1);
  EXPECT_EQ(Extent(db.get(), kA), (std::vector<VorObjectID>{1, 2, 4}));
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), CVorDatabaseBase::kNotifyUpdateIndicesStart);
  EXPECT_EQ(codes.back(), CVorDatabaseBase::kNotifyUpdateIndicesEnd);
}

TEST_F(VorCloneTest, TheMetaclassTableTakesTheStoredIndexesItLacks) {
  CVorOrder byID;
  byID.addTag(0x5AC10000u);
  db->addIndex(kA, new CVorIndex(CVorIDList::kClassID, kA, byID), false);
  db->commit(0, true, nullptr);
  db->close(false);
  db = new CVorDatabase();
  ASSERT_EQ(db->open(CVorString(path("source.db").c_str()), CVorDatabaseBase::kReadWrite, false), 0);
  ASSERT_EQ(db->findByID(kA)->getIndexCount(), 1) << "a fresh copy of the global table";
  ASSERT_EQ(StoredIndexCount(db.get(), kA), 2);
  codes.clear();
  db->updateMetaClassTable();
  EXPECT_EQ(codes, (std::vector<VorULong>{CVorDatabaseBase::kNotifyMetaTableStart,
                                           CVorDatabaseBase::kNotifyMetaTableEnd}));
  EXPECT_EQ(db->findByID(kA)->getIndexCount(), 2);
  EXPECT_EQ(db->findByID(kB)->getIndexCount(), 1);
  EXPECT_EQ(CVorMetaClassBase::FindByID(kA)->getIndexCount(), 1) << "the global table is not touched";
}

TEST_F(VorConvertTest, ClassIDsStoredInObjectsComeOverInTheCurrentNumbering) {
  // Each Holder holds the old ID of the ID-index class (7) and the number 42.
  VorOldFile spec = ThreeClasses(0x501);
  spec.classes[1].subclasses.push_back(kHolder);
  VorOldClass holders = Class(kHolder, {7, 8}, {});
  VorPut32(holders.objectFields, uint32_t(kVorOldIDIndexClassID));
  VorPut32(holders.objectFields, 42);
  spec.classes.push_back(holders);
  spec.nextID = 9;
  const std::string file = path("old.db");
  VorWriteFile(file, VorOldFileBytes(spec), 0);
  ASSERT_EQ(Open(file, CVorDatabaseBase::kReadWrite), 0);
  db->close(false);
  // Read back from the current file at P.
  ASSERT_EQ(Open(file, CVorDatabaseBase::kReadOnly), 0);
  ASSERT_EQ(Extent(db.get(), kHolder), (std::vector<VorObjectID>{7, 8}));
  for (VorObjectID id : {7, 8}) {
    TVorSwizzler<CVorPersistBase> found = Find(db.get(), kHolder, id);
    const Holder* holder = dynamic_cast<const Holder*>(found.get());
    ASSERT_NE(holder, nullptr) << id;
    EXPECT_EQ(VorClassID(holder->fHeldClass), 0x815A0097u) << id;
    EXPECT_EQ(holder->fValue, 42) << id;
  }
}

namespace {

// Opens `bytes` as an old file for writing: answers open's result and what
// it printed. A refused conversion must leave the old bytes, no temporary
// or ".old" file, and the database open read-only until one close.
struct Refusal {
  VorLong result;
  std::string printed;
};

}  // namespace

class VorDamagedOldFileTest : public VorConvertTest {
 public:
  ~VorDamagedOldFileTest() noexcept override {}

 protected:
  Refusal Convert(const VorHeaderBytes& bytes) {
    const std::string file = path("old.db");
    VorWriteFile(file, bytes, 0);
    db = new CVorDatabase();
    db->setCloseAction(6, nullptr);
    testing::internal::CaptureStdout();
    VorLong result = 0;
    try {
      result = db->open(CVorString(file.c_str()), CVorDatabaseBase::kReadWrite, false);
    } catch (VorCode code) {
      result = 1000 + code;  // never an answer of open: a thrown error
    }
    Refusal refusal{result, testing::internal::GetCapturedStdout()};
    if (result == -84) {
      EXPECT_TRUE(db->isOpen());
      EXPECT_TRUE(db->isReadOnly());
      EXPECT_EQ(db->close(false), 0);
      EXPECT_FALSE(db->isOpen());
      EXPECT_EQ(VorReadFile(file), bytes);
      EXPECT_FALSE(Exists(file + ".tmp6"));
      EXPECT_FALSE(Exists(file + ".old"));
    }
    db = nullptr;
    std::remove(file.c_str());
    std::remove((file + ".old").c_str());
    return refusal;
  }
};

// Damaged old files once converted silently with objects missing or their
// values zeroed: each is now a refused conversion.
TEST_F(VorDamagedOldFileTest, DamagedOldFilesAreRefusedConversions) {
  for (uint32_t version : {0x300u, 0x400u, 0x501u}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    const VorHeaderBytes intact = VorOldFileBytes(ThreeClasses(version));
    const uint32_t catalogueMark = Get32(intact, 8);
    std::vector<std::pair<std::string, VorHeaderBytes>> damaged;
    // Cut short: inside the catalogue's entries, at its start, before it.
    for (size_t length : {size_t(catalogueMark) + 8, size_t(catalogueMark) + 40, size_t(catalogueMark),
                          size_t(catalogueMark) - 60, size_t(300)}) {
      damaged.emplace_back("cut at " + std::to_string(length),
                           VorHeaderBytes(intact.begin(), intact.begin() + std::ptrdiff_t(length)));
    }
    VorOldFile objectPast = ThreeClasses(version);
    objectPast.classes[1].firstObjectMark = 0x7FFFFFF0u;
    damaged.emplace_back("an object mark past the end", VorOldFileBytes(objectPast));
    VorHeaderBytes cataloguePast = intact;
    for (int k = 0; k < 4; ++k) cataloguePast[8 + size_t(k)] = uint8_t((intact.size() + 64) >> (8 * k));
    damaged.emplace_back("the catalogue root past the end", cataloguePast);
    VorHeaderBytes catalogueAtZeros = intact;
    catalogueAtZeros[8] = 128;  // the zeros after the header's items
    for (int k = 1; k < 4; ++k) catalogueAtZeros[8 + size_t(k)] = 0;
    damaged.emplace_back("the catalogue root at zeros", catalogueAtZeros);
    VorOldFile sixteen = ThreeClasses(version);
    sixteen.catalogueCount = 16;
    damaged.emplace_back("a catalogue leaf counting 16", VorOldFileBytes(sixteen));
    for (int32_t count : {2, 4, 16}) {
      VorOldFile counted = ThreeClasses(version);
      counted.classCount = count;
      damaged.emplace_back("a header counting " + std::to_string(count) + " classes", VorOldFileBytes(counted));
    }
    for (const auto& [what, bytes] : damaged) {
      SCOPED_TRACE(what);
      const Refusal refusal = Convert(bytes);
      EXPECT_EQ(refusal.result, -84) << refusal.printed;
    }
  }
}

// Each disagreement of the old file with itself says what it is.
TEST_F(VorDamagedOldFileTest, EachRefusalSaysWhatDisagrees) {
  VorOldFile unknown = ThreeClasses(0x400);
  unknown.classes[1].subclasses.push_back(kUnknown);
  unknown.classes.push_back(Class(kUnknown, {4}, {}));
  VorOldFile cutLeaf = ThreeClasses(0x400);
  cutLeaf.classes[1].storedCount = 2;
  VorOldFile countHigh = ThreeClasses(0x400);
  countHigh.classes[1].storedObjectCount = 4;
  VorOldFile countLow = ThreeClasses(0x400);
  countLow.classes[1].storedObjectCount = 2;
  VorOldFile classCount = ThreeClasses(0x400);
  classCount.classCount = 16;
  struct Case {
    const char* what;
    VorOldFile file;
    const char* message;
  };
  const char* kExtent = "The old file's extent of a class disagrees with the class's object count!\n";
  const Case cases[] = {
      {"an unknown class", unknown, "The old file holds objects of a class no metaclass describes!\n"},
      {"a cut ID-index leaf", cutLeaf, kExtent},
      {"an object count one too high", countHigh, kExtent},
      {"an object count one too low", countLow, kExtent},
      {"a header class count of 16", classCount,
       "The old file's catalogue does not hold the classes its header counts!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Refusal refusal = Convert(VorOldFileBytes(c.file));
    EXPECT_EQ(refusal.result, -84);
    EXPECT_EQ(refusal.printed, c.message);
  }
}

// A 0x501 header may give a mark size of 8: its 8 zero bytes are skipped
// and the file's records keep 4-byte marks.
TEST_F(VorConvertTest, AnOldHeaderWithAMarkSizeOfEightConverts) {
  VorOldFile spec = ThreeClasses(0x501);
  spec.markSize = 8;
  const std::string file = path("old.db");
  VorWriteFile(file, VorOldFileBytes(spec), 0);
  ASSERT_EQ(Open(file, CVorDatabaseBase::kReadWrite), 0);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_EQ(Extent(db.get(), kA), (std::vector<VorObjectID>{1, 2, 5}));
  EXPECT_EQ(Extent(db.get(), kB), (std::vector<VorObjectID>{3}));
  db->close(false);
}

// A version between the known ones, or newer than this engine, names a
// layout nobody here knows: refused (by choice, the safe form), the file
// untouched.
TEST_F(VorConvertTest, UnknownVersionsAreRefused) {
  for (uint32_t version : {0x450u, 0x5FFu, 0x601u, 0x700u}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    VorOldFile spec = ThreeClasses(version < 0x500 ? version : 0x400);
    VorHeaderBytes bytes = VorOldFileBytes(spec);
    for (int k = 0; k < 4; ++k) bytes[20 + size_t(k)] = uint8_t(version >> (8 * k));
    const std::string file = path("odd.db");
    VorWriteFile(file, bytes, 0);
    for (VorLong permission : {CVorDatabaseBase::kReadOnly, CVorDatabaseBase::kReadWrite}) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(Open(file, permission), -3);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "OS Error!\n");
      EXPECT_FALSE(db->isOpen());
      db = nullptr;
      EXPECT_EQ(VorReadFile(file), bytes);
    }
  }
}
