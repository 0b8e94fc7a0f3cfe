// Damaged current files, made from files the public API writes with a few
// bytes changed: a mark past the end or at zeros, an index slot naming an
// owner nobody knows, free space listed outside the file. Each is refused
// with a clear error where a head, an entry or the free list leads to the
// damage: no walk answers short, no add skips an index, no commit answers
// 1 for records it never wrote.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/support/VorDamagedFileSupport.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "database/support/VorScenarioSupport.h"
#include "objects/VorMetaClass.h"
#include "storage/support/VorFileTestSupport.h"
#include "support/VorFailure.h"
#include "text/VorString.h"

namespace {

constexpr const char* kPastTheEnd = "Stored record past the end of the file!";
constexpr const char* kEmptyInner = "Stored inner node without entries!";

class VorDamagedFileTest : public VorFileTest {
 public:
  ~VorDamagedFileTest() noexcept override {}

 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    file = path("sample.db");
    model = VorWriteSampleFile(file, 13);
    bytes = VorReadFile(file);
  }
  void TearDown() override {
    if (db != nullptr && db->isOpen()) {
      try {
        db->close(true);
      } catch (VorCode) {
      }
    }
    db = nullptr;
    VorFileTest::TearDown();
  }

  void Open(const VorHeaderBytes& damaged, VorLong permission) {
    VorWriteFile(file, damaged, 0);
    Reopen(permission);
  }
  void Reopen(VorLong permission) {
    db = new CVorDatabase();
    ASSERT_EQ(db->open(CVorString(file.c_str()), permission, false), 0);
    VorDefineScenarioClasses(db.get());
  }
  // Closes without the close action's commit.
  void CloseQuietly() {
    db->setCloseAction(2, nullptr);
    db->close(false);
    db = nullptr;
  }
  size_t CountOf(VorClassID classID) const {
    size_t n = 0;
    for (const auto& [id, object] : model) n += object.classID == classID ? 1 : 0;
    return n;
  }
  // Adds an object of C to the open, damaged file: the add must fail with
  // `message` before anything changes, so that a commit and a reopen find
  // C as it was.
  void ExpectAnAddToCRefusedLeavingCAsItWas(const std::string& message) {
    TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kVorScenarioC));
    VorExpectFails([&] { db->addObject(thing.get(), false, nullptr); }, message);
    EXPECT_EQ(thing->getMark(), 0u);
    EXPECT_EQ(db->getObjectCount(kVorScenarioC, false), VorLong(CountOf(kVorScenarioC)));
    thing = nullptr;
    EXPECT_EQ(db->commit(0, false, nullptr), 1);
    CloseQuietly();
    Reopen(CVorDatabaseBase::kReadOnly);
    EXPECT_EQ(db->getObjectCount(kVorScenarioC, false), VorLong(CountOf(kVorScenarioC)));
    CloseQuietly();
  }

  std::string file;
  VorScenarioModel model;
  VorHeaderBytes bytes;
  TVorSwizzler<CVorDatabase> db;
};

TEST_F(VorDamagedFileTest, TheSampleReadsBackWhole) {
  EXPECT_EQ(VorReadModel(file), model);
  EXPECT_GT(VorFindFreeExtents(file).extents.size(), 2u);
}

// An extent root past the end reads as zeros, which once made an empty
// inner node: the walk answered none of the class's objects while its
// count said 13. Marks at zeros inside the file read the same way.
TEST_F(VorDamagedFileTest, AnIDIndexRootPastTheEndOrAtZerosFailsTheWalk) {
  const VorStoredEntry entry = VorFindStoredEntry(file, kVorScenarioB);
  struct Case {
    VorMark mark;
    const char* message;
  };
  const Case cases[] = {{VorMark(bytes.size()), kPastTheEnd},
                        {VorMark(bytes.size() + 4096), kPastTheEnd},
                        {0xFFFFFFF8u, kPastTheEnd},
                        {128, kEmptyInner}};  // the zeros after the header's items
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    VorHeaderBytes damaged = bytes;
    VorPatch32(damaged, entry.slotsAt[0], c.mark);
    Open(damaged, CVorDatabaseBase::kReadOnly);
    EXPECT_EQ(db->getObjectCount(kVorScenarioB, false), VorLong(CountOf(kVorScenarioB)));
    VorExpectFails([&] { VorLoadModel(db.get()); }, c.message);
    CloseQuietly();
  }
}

// A's subclass list past the end or at zeros: a class the catalogue lacks
// is entered below A, whose append once took the empty inner node read
// there for its leaf and wrote through a pointer off the stack.
TEST_F(VorDamagedFileTest, AClassEnteredUnderADamagedSubclassListIsRefused) {
  const VorStoredEntry a = VorFindStoredEntry(file, kVorScenarioA);
  ASSERT_NE(a.subclassesMark, 0u);
  for (VorMark mark : {VorMark(bytes.size() + 64), VorMark(128)}) {
    SCOPED_TRACE(mark);
    VorHeaderBytes damaged = bytes;
    VorPatch32(damaged, a.subclassesMarkAt(), mark);
    Open(damaged, CVorDatabaseBase::kReadWrite);
    constexpr VorClassID kNew = 0x7E5C0007u;
    new CVorMetaClass(kNew, kVorScenarioA, "DamagedNew", *VorScenarioThing().getMembers(), nullptr, nullptr,
                      db.get(), false);
    TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kNew));
    const std::string message = VorFailureMessage([&] { db->addObject(thing.get(), false, nullptr); });
    EXPECT_EQ(message, mark == 128 ? kEmptyInner : kPastTheEnd);
    thing = nullptr;
    db->revert(false, nullptr);
    CloseQuietly();
  }
}

// One changed byte makes an index slot's Owner ID name a class that no
// catalogue entry and no metaclass knows: the add once skipped the index
// (for slot 0, the ID index, the object then had no place in the file and
// the commit answered 1). It is refused before anything changes.
TEST_F(VorDamagedFileTest, AnIndexOwnerNobodyKnowsRefusesTheAddBeforeAnythingChanges) {
  const VorStoredEntry entry = VorFindStoredEntry(file, kVorScenarioC);
  ASSERT_EQ(entry.slotsAt.size(), 2u);
  for (size_t slot : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(slot);
    VorHeaderBytes damaged = bytes;
    ASSERT_EQ(VorGet32(damaged, entry.ownerIDAt(slot)), kVorScenarioC);
    damaged[entry.ownerIDAt(slot) + 2] ^= 0x40;
    Open(damaged, CVorDatabaseBase::kReadWrite);
    ExpectAnAddToCRefusedLeavingCAsItWas("An index names an owner class the catalogue does not hold!");
  }
}

// One changed bit gave the extent's slot (the ID index, whose leaves own
// their objects) the inverted flag: every add then went through the invert
// callback, which put the object in no leaf, and the commit answered 1 for
// objects the file never held. The slot is refused when its entry is read.
TEST_F(VorDamagedFileTest, AnExtentFlaggedInvertedIsRefused) {
  const VorStoredEntry entry = VorFindStoredEntry(file, kVorScenarioC);
  const size_t classIDAt = entry.slotsAt[0] + 4;
  ASSERT_EQ(VorGet32(bytes, classIDAt), 0x815A0097u);
  VorHeaderBytes damaged = bytes;
  VorPatch32(damaged, classIDAt, 0x815A2097u);
  VorWriteFile(file, damaged, 0);
  TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kVorScenarioC));
  const std::string message = VorFailureMessage([&] {
    db = new CVorDatabase();
    ASSERT_EQ(db->open(CVorString(file.c_str()), CVorDatabaseBase::kReadWrite, false), 0);
    VorDefineScenarioClasses(db.get());
    db->addObject(thing.get(), false, nullptr);
    db->commit(0, false, nullptr);
  });
  EXPECT_EQ(message, "OS Error!");
  EXPECT_EQ(thing->getMark(), 0u);
}

// The extent's slot with its Owner ID at zeros: the add passed over it as
// over any slot without an owner, so the object stood in no tree and the
// commit answered 1. The add is refused before anything changes.
TEST_F(VorDamagedFileTest, AnExtentWithoutAnOwnerRefusesTheAdd) {
  const VorStoredEntry entry = VorFindStoredEntry(file, kVorScenarioC);
  VorHeaderBytes damaged = bytes;
  ASSERT_EQ(VorGet32(damaged, entry.ownerIDAt(0)), kVorScenarioC);
  VorPatch32(damaged, entry.ownerIDAt(0), 0);
  Open(damaged, CVorDatabaseBase::kReadWrite);
  ExpectAnAddToCRefusedLeavingCAsItWas("OS Error!");
}

// The entry's Index Count at zeros: the class keeps its entry and its
// count but no slot, so an add stood the object in no tree, it could not
// be found by its ID even before the commit, and the commit answered 1.
// The add is refused before anything changes.
TEST_F(VorDamagedFileTest, AnEntryWithoutSlotsRefusesTheAdd) {
  const VorStoredEntry entry = VorFindStoredEntry(file, kVorScenarioC);
  const size_t indexCountAt = entry.subclassesMarkAt() + 6;
  ASSERT_EQ(size_t(bytes[indexCountAt]) | size_t(bytes[indexCountAt + 1]) << 8, entry.slotsAt.size());
  ASSERT_GT(entry.slotsAt.size(), 0u);
  VorHeaderBytes damaged = bytes;
  damaged[indexCountAt] = 0;
  damaged[indexCountAt + 1] = 0;
  Open(damaged, CVorDatabaseBase::kReadWrite);
  ExpectAnAddToCRefusedLeavingCAsItWas("OS Error!");
}

namespace {

constexpr VorClassID kNeverEntered = 0x7E5C0008u;

void NewNeverEntered(CVorSwizzler& result) { result = new VorScenarioThing(kNeverEntered); }

}  // namespace

// What the engine itself writes: an index added with an explicit owning
// class that the application describes but never entered. The add passes
// over that index, as before, and the objects keep their place.
TEST_F(VorDamagedFileTest, AnIndexOwnedByADescribedClassNeverEnteredIsPassedOver) {
  Open(bytes, CVorDatabaseBase::kReadWrite);
  new CVorMetaClass(kNeverEntered, 0, "NeverEntered", *VorScenarioThing().getMembers(), &NewNeverEntered,
                    nullptr, db.get(), false);
  db->addIndex(kVorScenarioB, VorScenarioThing::kValueTag, kNeverEntered, false, 0);
  EXPECT_EQ(CVorClass::GetObjectCount(db.get(), kNeverEntered, false), -1);
  TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kVorScenarioB));
  thing->fValue = 77;
  db->addObject(thing.get(), false, nullptr);
  model[thing->getID()] = {kVorScenarioB, 77, ""};
  thing = nullptr;
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  CloseQuietly();
  EXPECT_EQ(VorReadModel(file), model);
}

// A free-list extent past the end was handed out without a check: the
// records placed there were never written (the flush keeps no block past
// the length) while the commit answered 1. The list refuses it; the
// commit fails, keeps its laundry, and the file stays as it was.
TEST_F(VorDamagedFileTest, FreeSpaceListedOutsideTheFileIsNeverHandedOut) {
  const VorStoredExtents list = VorFindFreeExtents(file);
  ASSERT_FALSE(list.extents.empty());
  struct Case {
    VorMark mark;
    VorULong length;
  };
  // Past the end; reaching past it; inside the header.
  const Case cases[] = {{VorMark(bytes.size() + 4096), 0x10000},
                        {VorMark(bytes.size() - 64), 0x10000},
                        {8, 0x10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    VorHeaderBytes damaged = bytes;
    const size_t at = list.at(bytes, list.extents.size() - 1);
    VorPatch32(damaged, at, c.mark);
    VorPatch32(damaged, at + 4, c.length);
    Open(damaged, CVorDatabaseBase::kReadWrite);
    std::vector<TVorSwizzler<VorScenarioThing>> added;
    // The space is asked for while the objects are added or at the commit.
    const std::string message = VorFailureMessage([&] {
      for (int i = 0; i < 40; ++i) {
        TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kVorScenarioA));
        thing->fValue = i;
        VorSetScenarioBlob(thing.get(), std::string(size_t(100 + i), 'z'));
        added.push_back(thing);
        db->addObject(thing.get(), false, nullptr);
      }
      db->commit(0, false, nullptr);
    });
    EXPECT_EQ(message, "Free space listed outside the file!");
    // The laundry stands: what was changed is still owed to the file.
    EXPECT_GT(db->getDirtyCount(), 0);
    added.clear();
    db->revert(false, nullptr);
    CloseQuietly();
    // Reading needs no free list: the file holds what it held.
    EXPECT_EQ(VorReadModel(file), model);
  }
}

// A free list that lists space a live object holds: removing the object
// gave the space back a second time, both copies were handed out to new
// records, the later one overwrote the other, and the commit answered 1.
// The free is refused before anything reaches the file.
TEST_F(VorDamagedFileTest, RemovingAnObjectWhoseSpaceIsListedFreeIsRefused) {
  const VorStoredExtents list = VorFindFreeExtents(file);
  ASSERT_GE(list.extents.size(), 2u);
  // The lowest object below the second extent takes the first one's place,
  // so that the list stays in order.
  VorObjectID victim = 0;
  VorMark victimMark = 0;
  {
    Reopen(CVorDatabaseBase::kReadOnly);
    std::map<VorObjectID, TVorSwizzler<VorScenarioThing>> held;
    VorLoadModel(db.get(), &held);
    for (const auto& [id, thing] : held) {
      const VorMark mark = thing->getMark();
      if (mark + 8 <= list.extents[1].first && (victim == 0 || mark < victimMark)) {
        victim = id;
        victimMark = mark;
      }
    }
    held.clear();
    CloseQuietly();
  }
  ASSERT_NE(victim, 0);
  VorHeaderBytes damaged = bytes;
  const size_t at = list.at(bytes, 0);
  VorPatch32(damaged, at, victimMark);
  VorPatch32(damaged, at + 4, 8);
  Open(damaged, CVorDatabaseBase::kReadWrite);
  std::map<VorObjectID, TVorSwizzler<VorScenarioThing>> held;
  VorLoadModel(db.get(), &held);
  ASSERT_EQ(held.count(victim), 1u);
  const std::string message = VorFailureMessage([&] {
    db->removeObject(held[victim].get(), false);
    for (int i = 0; i < 8; ++i) {
      TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kVorScenarioA));
      thing->fValue = 1000 + i;
      db->addObject(thing.get(), false, nullptr);
    }
    db->commit(0, false, nullptr);
  });
  EXPECT_EQ(message, "Freed space overlaps listed free space!");
  held.clear();
  db->revert(false, nullptr);
  CloseQuietly();
  // Reading needs no free list: the file holds what it held.
  EXPECT_EQ(VorReadModel(file), model);
}

// The commit's own check, behind the free list's: a record that lies past
// the length the commit gives the file fails the commit, which keeps its
// laundry, instead of answering 1 with the record never written.
TEST_F(VorDamagedFileTest, ACommitThatPlacedARecordPastTheEndFails) {
  Open(bytes, CVorDatabaseBase::kReadWrite);
  std::map<VorObjectID, TVorSwizzler<VorScenarioThing>> held;
  VorLoadModel(db.get(), &held);
  ASSERT_FALSE(held.empty());
  VorScenarioThing* moved = held.begin()->second.get();
  const VorMark end = db->getLength();
  moved->setMark(end + 4096);
  moved->fValue = -1;
  moved->setDirty(kVorChanged, db.get());
  VorExpectFails([&] { db->commit(0, false, nullptr); }, "A record was placed past the end of the file!");
  // A second try meets the same record: it is not lost on the way.
  VorExpectFails([&] { db->commit(0, false, nullptr); }, "A record was placed past the end of the file!");
  held.clear();
  db->revert(false, nullptr);
  CloseQuietly();
  EXPECT_EQ(VorReadModel(file), model);
}

}  // namespace
