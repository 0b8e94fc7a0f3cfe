// The persistent object base: its record and flags, its stored form, its
// life in a database (add, remove, commit, revert, convert, purge, IDs,
// temporary objects, uses), values by tag, its allocation under the memory
// budget and the member list built base class first.
#include "objects/VorPersist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/VorComplexMember.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorStreamSeams.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "tests/types/support/VorValueTestStream.h"
#include "text/VorString.h"

namespace {

typedef std::vector<uint8_t> Bytes;

constexpr VorTag kCountTag = 0x5AC00001u;
constexpr VorTag kSmallTag = 0x56C00002u;
constexpr VorTag kLockTag = 0x00C00003u;

// Locks and unlocks the members of its object's record; counts both.
struct LockCounts {
  // Set by LockingMember and read by the tests. The member belongs to a record that is built once
  // and kept for the whole run, so its state lives in globals that SetUp resets.
  int locks = 0;
  int unlocks = 0;
};
LockCounts gLocks;
// While true, LockingMember's revert answers false, which makes the whole object's revert give up
// before it changes anything.
bool gRefuseRevert = false;
// While true, LockingMember's setValue throws in the middle of a change, after the object has
// already been taken out of its index.
bool gThrowOnSet = false;

// A member without a field of its own: its offset is -1 and its value calls answer false or null.
// It therefore adds nothing to the stored bytes or the stored length, and serves only to count
// locks and to inject a refusal or a failure.
class LockingMember : public CVorComplexMember {
 public:
  LockingMember() : CVorComplexMember(-1, kLockTag, "Lock") {}
  bool getDefaultValue(VorTypeCode, void*) const override { return false; }
  const void* getDefaultValuePtr() const override { return nullptr; }
  bool getValue(const void*, VorTypeCode, void*) const override { return false; }
  void* getValuePtr(const void*, VorTypeCode) const override { return nullptr; }
  bool setValue(void*, VorTypeCode, const void*) override {
    // Throws a plain int, so the cleanup under test has to work for exceptions that are not class
    // objects.
    if (gThrowOnSet) throw int(-3);
    return false;
  }
  void update(void*, CVorParent*, const void*) override {}
  bool revert(void*) override { return !gRefuseRevert; }
  void lock(const void*) override { ++gLocks.locks; }
  void unlock(const void*) override { ++gLocks.unlocks; }
};

// An application class: a Long and a Short field and a complex member.
class Thing : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x1234;
  VorLong fCount = 0;
  VorShort fSmall = 0;

  // The record is built on the first call and shared by all Things from then on. The class ID ends
  // up as the record's tag.
  static CVorRecordMember* Members() {
    static CVorRecordMember* record = CreateMetadata(nullptr, kClassID);
    return record;
  }
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    // The three members keep this order in the record, and it is also the order of the stored
    // bytes: Long, Short, then nothing for the lock member.
    CVorMember* chain =
        VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&Thing::fCount), kCountTag, "Count"),
                  new TVorTypeMember<PVorShortType>(VorFieldOffset(&Thing::fSmall), kSmallTag, "Small"),
                  new LockingMember});
    // Joins the own members in front of those handed in by a derived class, then passes the result
    // to the base, which puts its own in front again. Walking up the classes this way leaves the
    // base members first.
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, record), classID);
  }
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override {
    // The caller gets the address of this pointer, so it has to be static to outlive the call.
    static CVorRecordMember* record = Members();
    return &record;
  }
};

// Three levels, each adding one member in front of what it is given.
class Base : public CVorPersist {
 public:
  VorLong fA = 0;
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    CVorMember* a = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Base::fA), 0x5AC0000Au, "A");
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(a, record), classID);
  }
};
class Middle : public Base {
 public:
  VorLong fB = 0;
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    CVorMember* b = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Middle::fB), 0x5AC0000Bu, "B");
    // For a Leaf, `record` holds C on entry. Joining gives B, C, the call to Base makes it A, B,
    // C, and CVorPersistBase puts its four members before those.
    return Base::CreateMetadata(CVorRecordMember::JoinMembers(b, record), classID);
  }
};
class Leaf : public Middle {
 public:
  VorLong fC = 0;
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    CVorMember* c = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Leaf::fC), 0x5AC0000Cu, "C");
    return Middle::CreateMetadata(CVorRecordMember::JoinMembers(c, record), classID);
  }
};

// Follows the next links from the first embedded member, so the names come out in record order; a
// record without members gives an empty list.
std::vector<std::string> Names(const CVorRecordMember* record) {
  std::vector<std::string> names;
  for (CVorMember* m = record->getEmbeddedMembers(); m != nullptr; m = m->getNext())
    names.push_back(m->getName());
  return names;
}

// Runs objects against the test database, free list, registry and format of VorObjectsTest. The
// database logs what it is told (`changes`, `log`, `flushes`) and the free list logs extents
// (`taken`, `freed`), so tests compare these logs with the object's own mark, ID and flags.
class VorPersistTest : public VorObjectsTest {
 protected:
  void SetUp() override {
    VorObjectsTest::SetUp();
    gLocks = LockCounts{};
    gRefuseRevert = false;
    gThrowOnSet = false;
  }

  // A new Thing held by `holder`, with the test database as its parent.
  Thing* NewThing(TVorSwizzler<Thing>& holder) {
    // The holder owns the object and accounts for its reference count of 1, so the returned plain
    // pointer is valid only while the holder keeps the object.
    holder = new Thing;
    // The parent is how the object finds its database when a call is given none.
    holder->setParent(&database);
    return holder.get();
  }
  // A Thing stored at `mark` with dirty state `dirty`.
  Thing* StoredThing(TVorSwizzler<Thing>& holder, VorMark mark, VorUShort dirty = 0) {
    Thing* thing = NewThing(holder);
    // The ID must be set before the mark: on an object with a mark, setID files it again, which
    // would leave entries in the database log and count locks before the test begins.
    thing->setID(7);
    thing->setMark(mark);
    // Writes the low two bits, the dirty state, directly. Going through setDirty would report to
    // the database and fill `changes`. With dirty 2 the starting flags 0xC020 become 0xC022.
    thing->setFlags(VorUShort((thing->getFlags() & ~3) | dirty));
    return thing;
  }
};

// --- the record --------------------------------------------------------------------------

TEST(VorPersist, ANewObjectStartsUnstoredWithFlags0xC020) {
  CVorPersist object;
  EXPECT_EQ(object.getFlags(), 0xC020);
  EXPECT_EQ(object.getVersion(), 1u);
  EXPECT_EQ(object.getID(), 0);
  EXPECT_EQ(object.getMark(), 0u);
  EXPECT_EQ(object.getRefCount(), 0);
  EXPECT_FALSE(object.isPermanent());
  EXPECT_TRUE(object.isPersistObject());
  EXPECT_EQ(object.getClassID(), kVorPersistID);
  EXPECT_EQ(object.getDatabase(), nullptr);
  EXPECT_EQ(object.getMultiSemaphore(), nullptr);
  EXPECT_EQ(object.forgetChildren(0), 0);
}

TEST(VorPersist, ACopyKeepsOnlyTheLeafRootTemporaryAndUnusedBits) {
  CVorPersist source;
  // With all 16 bits set, the copy's flags show exactly which bits are let through: 0xE1F0 remains
  // and 0x1E0F is dropped, the dirty bits and the busy bit among them.
  source.setFlags(0xFFFF);
  source.setID(5);
  source.setMark(800);
  source.setVersion(9);
  VorTestDatabase owner;
  source.setParent(&owner);
  source.setRefCount(3);
  CVorPersist copy(source);
  EXPECT_EQ(copy.getFlags(), 0xE1F0);
  EXPECT_EQ(copy.getVersion(), 1u);
  EXPECT_EQ(copy.getID(), 0);
  EXPECT_EQ(copy.getMark(), 0u);
  EXPECT_EQ(copy.getRefCount(), 0);
  EXPECT_EQ(copy.getParent(), nullptr);
  // The count of 3 was set by hand and no holder stands behind it, so it goes back to 0 before the
  // object is destroyed.
  source.setRefCount(0);
}

TEST(VorPersist, TheBaseFieldsHaveTheirMembersAtStartUp) {
  ASSERT_NE(CVorPersistBase::FMembers, nullptr);
  EXPECT_EQ(Names(CVorPersistBase::FMembers),
            (std::vector<std::string>{"Identity", "Version", "Database Mark", "Reference Count"}));
  EXPECT_EQ(CVorPersistBase::FMembers->getTag(), kVorPersistID);
  CVorPersist object;
  object.setID(-17);
  object.setMark(0x1000);
  // The two halves differ on purpose: read as a Short the count gives 2, while the whole value
  // would be 196610.
  object.setRefCount(0x00030002);
  VorLong id = 0;
  EXPECT_TRUE(object.getValue(kVorObjectIDTag, kVorLongType, &id));
  EXPECT_EQ(id, -17);
  VorMark mark = 0;
  EXPECT_TRUE(object.getValue(kVorDatabaseMarkTag, kVorMarkType, &mark));
  EXPECT_EQ(mark, 0x1000u);
  VorShort count = 0;  // the low half of the 32-bit count
  EXPECT_TRUE(object.getValue(kVorReferenceCountTag, kVorShortType, &count));
  EXPECT_EQ(count, 2);
  VorULong version = 0;
  EXPECT_TRUE(object.getValue(kVorVersionTag, kVorULongType, &version));
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(object.getTagDataType(kVorObjectIDTag), 0x5AC3);
  // A tag the record does not have gets a fixed fallback here, and 0 from getTagType below,
  // instead of a failure.
  EXPECT_EQ(object.getTagDataType(0x12345678u), 0x00C0);
  EXPECT_EQ(object.getTagType(kVorVersionTag), 0x58);
  EXPECT_EQ(object.getTagType(0x12345678u), 0);
  object.setRefCount(0);
}

TEST(VorPersist, ThreeLevelsOfCreateMetadataListTheBaseMembersFirst) {
  // Passing null starts an empty list. Only the class ID given here counts for the record's tag;
  // each level hands it on unchanged.
  CVorRecordMember* record = Leaf::CreateMetadata(nullptr, 0x4321);
  EXPECT_EQ(Names(record), (std::vector<std::string>{"Identity", "Version", "Database Mark",
                                                     "Reference Count", "A", "B", "C"}));
  EXPECT_EQ(record->getTag(), 0x4321u);
  EXPECT_EQ(CVorMember::FMemberHead, record);  // registered for the clean-up
}

TEST_F(VorPersistTest, CreateMetadataGivesTheRecordToARegisteredMetaclass) {
  // Registered before any metadata exists, so its member list starts out null and is filled by the
  // CreateMetadata call with the same class ID.
  CVorMetaClass* meta = registry.add(0x5678);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->getMemberList(), nullptr);
  CVorRecordMember* record = Base::CreateMetadata(nullptr, 0x5678);
  EXPECT_EQ(meta->getMemberList(), record);
  // The record is still built and returned when no metaclass has this ID, and the metaclass of the
  // neighbouring ID 0x5678 must keep its own.
  CVorRecordMember* other = Base::CreateMetadata(nullptr, 0x5679);  // no metaclass: nothing stored
  EXPECT_EQ(meta->getMemberList(), record);
  EXPECT_NE(other, record);
}

// --- the stored form ------------------------------------------------------------------------

TEST_F(VorPersistTest, AnObjectIsStoredAsItsFlagsWordThenItsMembers) {
  VorTestFile file;
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  thing->setID(55);  // never stored
  thing->setMark(512);
  thing->fCount = 0x01020304;
  thing->fSmall = -2;
  thing->setFlags(0xC022);
  // Collects what lands at position 0. The result is empty because the object goes to its own
  // mark, 512, wherever the stream stands.
  Bytes bytes = file.written(0, [&](CVorStream* s) { s->writeObject(thing, kVorObjectStreamTag); });
  EXPECT_TRUE(bytes.empty());  // written at the object's mark, not here
  // Flags 0xC022, the Long and the Short, each low byte first. The ninth byte is still the file's
  // 0xEE filler, which proves that the record ends after 8 bytes.
  EXPECT_EQ(VorFileBytes(file.stream, 512, 9), (Bytes{0x22, 0xC0, 4, 3, 2, 1, 0xFE, 0xFF, 0xEE}));

  // With versions the version follows the flags.
  VorTestFormat versions(0x600, true);
  file.stream.setOutputFormat(&versions);
  thing->setVersion(3);
  file.written(0, [&](CVorStream* s) { s->writeObject(thing, kVorObjectStreamTag); });
  // `versions` is declared after `file` and so is destroyed before it; the stream must not be left
  // pointing at it.
  file.stream.setOutputFormat(nullptr);
  EXPECT_EQ(VorFileBytes(file.stream, 512, 12), (Bytes{0x22, 0xC0, 3, 0, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF}));
  // 2 bytes of flags plus 4 for the Long and 2 for the Short. The version adds 4 more in the next
  // check, 12 in all. The ID and the mark take no space.
  EXPECT_EQ(thing->getFileLength(&format), 2 + 6);
  EXPECT_EQ(thing->getFileLength(&versions), 2 + 4 + 6);

  // A class without members of its own: 2 bytes, 6 with versions.
  CVorPersist plain;
  EXPECT_EQ(plain.getFileLength(&format), 2);
  EXPECT_EQ(plain.getFileLength(&versions), 6);
}

TEST_F(VorPersistTest, ReadingClearsTheTransientFlagBitsAndTakesTheRest) {
  VorTestFile file;
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  thing->setMark(1024);
  // Builds the record by hand, flags word first and then the members in record order, so that flag
  // values can be read which writeObject might not produce.
  file.written(1024, [&](CVorStream* s) {
    s->writeUShort(0xFFFF, 0);
    s->writeLong(77, 0);
    s->writeShort(5, 0);
  });
  file.stream.readObject(thing, kVorObjectStreamTag);
  // 0xFFFF without 0x061F. The dirty bits and the busy bit 0x0200 are among those cleared, so a
  // stored record that was written while dirty and busy does not come back in that state.
  EXPECT_EQ(thing->getFlags(), 0xF9E0);
  EXPECT_EQ(thing->fCount, 77);
  EXPECT_EQ(thing->fSmall, 5);
  EXPECT_EQ(thing->getVersion(), 1u);  // no version in this format

  // Looks at the stored flags word at the mark without loading an object. 0xFFFF and 0x7FFF differ
  // in the top bit alone, so 0x8000 is the bit that decides.
  EXPECT_TRUE(CVorPersistBase::IsLeaf(&file.stream, 1024));
  file.written(1024, [&](CVorStream* s) { s->writeUShort(0x7FFF, 0); });
  EXPECT_FALSE(CVorPersistBase::IsLeaf(&file.stream, 1024));
}

TEST_F(VorPersistTest, AFilterStreamCarriesNoFlagsWord) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  thing->fCount = 9;
  thing->fSmall = 1;
  VorValueTestStream out(/*filter=*/true);
  thing->writeObject(&out, kVorObjectStreamTag);
  // Just the six bytes of the two values, with no flags word in front. Each value has its own
  // tagged chunk, and the lock member has none.
  EXPECT_EQ(out.bytes, (Bytes{9, 0, 0, 0, 1, 0}));
  ASSERT_EQ(out.chunks.size(), 2u);
  EXPECT_EQ(out.chunks[0].tag, kCountTag);

  // Includes the busy bit and a dirty bit, which reading a flags word would clear; if they
  // survive, the flags were not touched at all.
  thing->setFlags(0xC2A2);
  // Rewinds to the start of what was just written. The count is zeroed as well, so the 9 found
  // afterwards can only have come from the stream.
  out.setMark(0);
  thing->fCount = 0;
  thing->readObject(&out, kVorObjectStreamTag);
  EXPECT_EQ(thing->getFlags(), 0xC2A2);  // untouched
  EXPECT_EQ(thing->fCount, 9);
}

// --- reporting changes ------------------------------------------------------------------------

TEST_F(VorPersistTest, SetDirtyReportsOnlyWhatTheDatabaseMustHear) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  // An object with mark 0 has nothing in the file that could have changed, so even kinds are
  // dropped. The odd kind kVorAdded gets through, since it concerns objects that are not stored
  // yet.
  thing->setDirty(kVorChanged, nullptr);  // unstored, even kind: nothing
  EXPECT_TRUE(database.changes.empty());
  thing->setDirty(kVorAdded, nullptr);
  ASSERT_EQ(database.changes.size(), 1u);
  EXPECT_EQ(database.changes[0].second, kVorAdded);
  // It is the test database that applies the reported state to the object; with `applyChanges`
  // off, as in a revert test below, it leaves the flags alone.
  EXPECT_EQ(thing->getDirtyState(), 1);
  thing->setDirty(kVorAdded, nullptr);  // already in that state
  EXPECT_EQ(database.changes.size(), 1u);

  VorTestDatabase other;
  other.format = &format;
  thing->setMark(64);
  // The object now has a mark, so an even kind is reported. It goes to the database passed in, not
  // to the one its parent leads to.
  thing->setDirty(kVorChanged, other.handle());
  EXPECT_EQ(other.changes.size(), 1u);
  EXPECT_EQ(database.changes.size(), 1u);

  CVorPersist orphan;  // no database at all
  orphan.setMark(8);
  orphan.setDirty(kVorChanged, nullptr);
  // With nobody to report to, the object does not mark itself dirty either.
  EXPECT_EQ(orphan.getDirtyState(), 0);
}

TEST_F(VorPersistTest, SetTemporaryNeedsADatabaseAndLeavesTheBusyBitAsItWas) {
  CVorPersist alone;
  // Without a database the call is ignored and the 0x2000 bit stays clear.
  alone.setTemporary(true);
  EXPECT_EQ(alone.getFlags() & 0x2000, 0);

  TVorSwizzler<Thing> holder;
  // Stored, so the change of the temporary bit is reported as kVorChanged; for an object at mark 0
  // that kind would be dropped.
  Thing* thing = StoredThing(holder, 64);
  thing->setTemporary(true);
  EXPECT_EQ(thing->getFlags() & 0x2000, 0x2000);
  EXPECT_FALSE(thing->isBusy());
  ASSERT_FALSE(database.changes.empty());
  EXPECT_EQ(database.changes.back().second, kVorChanged);
  size_t reported = database.changes.size();
  thing->setTemporary(true);  // already so: nothing
  EXPECT_EQ(database.changes.size(), reported);
  // The two calls cover both cases: the first found the object not busy and left it so, and this
  // one must leave a busy object busy.
  thing->setBusy(true);
  thing->setTemporary(false);
  EXPECT_EQ(thing->getFlags() & 0x2000, 0);
  EXPECT_TRUE(thing->isBusy());
}

// --- add and remove -----------------------------------------------------------------------------

TEST_F(VorPersistTest, AddTakesSpaceOfTheOutputLengthAndTheNextID) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  VorTestFormat versions(0x600, true);
  database.format = &versions;
  EXPECT_TRUE(thing->add(database.handle()));
  ASSERT_EQ(freeList.taken.size(), 1u);
  // The length comes from the database's output format: 2 for the flags, 4 for the version, 6 for
  // the members. It is passed on unrounded; the test free list then rounds 12 up to 16, which is
  // why the second object lands at 4096 + 16.
  EXPECT_EQ(freeList.taken[0], std::make_pair(VorMark(4096), VorLong(12)));
  EXPECT_EQ(thing->getMark(), 4096u);
  EXPECT_EQ(thing->getID(), 100);
  EXPECT_EQ(thing->getDirtyState(), 1);  // the database heard kind 1
  ASSERT_EQ(database.changes.size(), 1u);
  EXPECT_EQ(database.changes[0].second, kVorAdded);

  TVorSwizzler<Thing> second;
  NewThing(second)->setID(42);
  second->add(database.handle());
  EXPECT_EQ(second->getID(), 42);  // an ID it has is kept
  EXPECT_EQ(second->getMark(), 4096u + 16);
}

TEST_F(VorPersistTest, AFailedAddGivesItsSpaceBack) {
  // Fails the step that comes after space has been taken: at that moment 8 bytes at 4096 already
  // belong to the object.
  VorGetDatabaseSeams().getUniqueID = [](CVorDatabase*, VorLong) -> VorObjectID { throw int(-3); };
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  EXPECT_EQ(VorFailureMessage([&] { thing->add(database.handle()); }), "");
  // A mark left at 4096 would make the object look stored in space that has gone back to the free
  // list.
  EXPECT_EQ(thing->getMark(), 0u);
  ASSERT_EQ(freeList.freed.size(), 1u);
  EXPECT_EQ(freeList.freed[0], std::make_pair(VorMark(4096), VorLong(8)));
}

TEST_F(VorPersistTest, RemoveGivesBackTheExtentOfAStoredObjectOnly) {
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 2048, 2);
  thing->remove(database.handle());
  ASSERT_EQ(freeList.freed.size(), 1u);
  // The freed extent starts at the old mark and has the stored length, 2 + 6 bytes, so it must be
  // worked out before the mark is set to 0.
  EXPECT_EQ(freeList.freed[0], std::make_pair(VorMark(2048), VorLong(8)));
  EXPECT_EQ(thing->getMark(), 0u);
  EXPECT_FALSE(thing->isBusy());
  ASSERT_FALSE(database.changes.empty());
  EXPECT_EQ(database.changes.back().second, kVorRemoved);

  // Never stored: no file space to give back at mark 0.
  TVorSwizzler<Thing> fresh;
  NewThing(fresh)->remove(database.handle());
  EXPECT_EQ(freeList.freed.size(), 1u);
}

// --- commit --------------------------------------------------------------------------------------

TEST_F(VorPersistTest, CommitWritesADirtyObjectOrAForcedOneOnly) {
  VorTestFile file;
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 640);
  thing->fCount = 3;
  // The second argument forces a write and the third asks for compaction. The result does not tell
  // whether anything was written: the forced write below answers false as well, while the
  // compaction test gets true for a move.
  EXPECT_FALSE(thing->commit(&file.stream, false, false, false));  // clean: nothing written
  file.stream.flush(false);
  // Still the 0xEE filler, so the clean object left the file alone.
  EXPECT_EQ(VorFileBytes(file.stream, 640, 2), (Bytes{0xEE, 0xEE}));

  EXPECT_FALSE(thing->commit(&file.stream, true, false, false));  // forced
  file.stream.flush(false);
  // The flags word is written as it is at that moment: busy (0x0200) while
  // the commit writes.
  EXPECT_EQ(VorFileBytes(file.stream, 640, 8), (Bytes{0x20, 0xC2, 3, 0, 0, 0, 0, 0}));

  thing->fCount = 4;
  thing->setFlags(VorUShort(thing->getFlags() | 2));
  thing->commit(&file.stream, false, false, false);
  file.stream.flush(false);
  // 0xC222 is 0xC020 with the busy bit and dirty state 2. Both are cleared in memory only after
  // the write, and reading the record back drops them from the stored word.
  EXPECT_EQ(VorFileBytes(file.stream, 640, 4), (Bytes{0x22, 0xC2, 4, 0}));  // dirty when written
  EXPECT_EQ(thing->getDirtyState(), 0);
  EXPECT_FALSE(thing->isBusy());
}

TEST_F(VorPersistTest, CommitLeavesABusyObjectAndOnlyCleansAnUnstoredOne) {
  VorTestFile file;
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 640, 2);
  // Busy wins even over the forced write: the object is skipped and keeps its dirty state for a
  // later commit.
  thing->setBusy(true);
  EXPECT_FALSE(thing->commit(&file.stream, true, false, false));
  EXPECT_EQ(thing->getDirtyState(), 2);
  thing->setBusy(false);
  // At mark 0 there is no place in the file to write to, so commit only drops the dirty state.
  thing->setMark(0);
  EXPECT_FALSE(thing->commit(&file.stream, true, false, false));
  EXPECT_EQ(thing->getDirtyState(), 0);
  file.stream.flush(false);
  EXPECT_TRUE(file.stream.fLog.empty());  // nothing reached the file
}

TEST_F(VorPersistTest, CommitWithCompactMovesTheObjectIntoLowerFreeSpace) {
  VorTestFile file;
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 4000, 2);
  thing->fCount = 6;
  // Only an extent below the object's mark of 4000 is of use. The one at 5000 comes first in the
  // list but must be passed over for the one at 256.
  freeList.free = {{5000, 8}, {256, 8}};
  // True tells the caller that the mark has changed, here from 4000 to 256; the old 8 bytes go
  // back to the free list.
  EXPECT_TRUE(thing->commit(&file.stream, false, true, false));
  EXPECT_EQ(thing->getMark(), 256u);
  EXPECT_EQ(database.flushes, 1);
  ASSERT_EQ(freeList.freed.size(), 1u);
  EXPECT_EQ(freeList.freed[0], std::make_pair(VorMark(4000), VorLong(8)));
  file.stream.flush(false);
  EXPECT_EQ(VorFileBytes(file.stream, 256, 4), (Bytes{0x22, 0xC2, 6, 0}));
  EXPECT_EQ(thing->getDirtyState(), 0);
  EXPECT_EQ(holder->getRefCount(), 1);

  // Nothing lower is free: the object stays.
  thing->setFlags(VorUShort(thing->getFlags() | 2));
  EXPECT_FALSE(thing->commit(&file.stream, false, true, false));
  EXPECT_EQ(thing->getMark(), 256u);
}

// --- revert ----------------------------------------------------------------------------------------

TEST_F(VorPersistTest, RevertingAnAddedObjectUnstoresIt) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  thing->add(database.handle());
  // Dirty state 1 means added, so undoing it takes the mark away again and the object is back to
  // not being stored. There is no earlier form to read.
  EXPECT_FALSE(thing->revert(database.handle()));
  EXPECT_EQ(thing->getMark(), 0u);
}

TEST_F(VorPersistTest, RevertingAChangedObjectHeldOnlyByTheCallerCleansItWithoutReading) {
  database.applyChanges = false;  // the laundry leaves the dirty state to revert
  // The dirty state is set straight into the flags, so the database never counted it. The count is
  // put to 1 by hand for revert to bring down to 0.
  database.dirtyCount = 1;
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 640, 2);
  // Sets the other two bits of the low nibble too, to show that revert clears all four and not
  // just the dirty state.
  thing->setFlags(VorUShort(thing->getFlags() | 0x000C));
  thing->fCount = 5;
  EXPECT_FALSE(thing->revert(database.handle()));  // no file stream is asked for
  EXPECT_EQ(thing->getFlags() & 0x000F, 0);
  // The value in memory stays. With a reference count of 1 nobody but the caller would see a fresh
  // copy, so the read is saved and the result is false.
  EXPECT_EQ(thing->fCount, 5);
  EXPECT_EQ(database.dirtyCount, 0);
  ASSERT_EQ(database.changes.size(), 1u);
  EXPECT_EQ(database.changes[0].second, kVorReverted);
}

TEST_F(VorPersistTest, RevertingAChangedObjectOthersHoldReadsItAgain) {
  VorTestFile file;
  database.stream = &file.stream;
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 640);
  thing->fCount = 11;
  // Puts 11 into the file. The 12 set next exists only in memory, so the count afterwards tells
  // whether the object was read again.
  thing->commit(&file.stream, true, false, false);
  thing->fCount = 12;
  thing->setFlags(VorUShort(thing->getFlags() | 2));
  // The second holder raises the count to 2, and that is what makes revert read from the file
  // instead of only cleaning the flags.
  TVorSwizzler<Thing> second(thing);
  EXPECT_TRUE(thing->revert(database.handle()));
  EXPECT_EQ(thing->fCount, 11);
  EXPECT_EQ(thing->getRefCount(), 2);
  EXPECT_EQ(thing->getDirtyState(), 0);
}

TEST_F(VorPersistTest, RevertChangesNothingWhenTheMembersRefuse) {
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 640, 2);
  // The members are asked before anything else happens, so a refusal leaves the dirty state at 2
  // and the database hears nothing.
  gRefuseRevert = true;
  EXPECT_FALSE(thing->revert(database.handle()));
  EXPECT_EQ(thing->getDirtyState(), 2);
  EXPECT_TRUE(database.changes.empty());
}

TEST_F(VorPersistTest, RevertWithoutADatabaseCleansTheObjectAndCountsNothing) {
  CVorPersist object;  // in no database
  object.setMark(8);
  object.setFlags(VorUShort(object.getFlags() | 2));
  EXPECT_FALSE(object.revert(nullptr));
  EXPECT_EQ(object.getDirtyState(), 0);
  // The mark stays because the dirty state was 2, changed; only an added object, state 1, loses
  // its mark on revert.
  EXPECT_EQ(object.getMark(), 8u);
}

// --- IDs and uses ---------------------------------------------------------------------------------------

TEST_F(VorPersistTest, AStoredObjectIsFiledAgainUnderANewID) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  thing->setID(3);  // unstored: just taken
  EXPECT_TRUE(database.log.empty());
  thing->setMark(64);
  thing->setID(3);  // the same ID: nothing to re-file
  EXPECT_TRUE(database.log.empty());
  thing->setID(9);
  // Taken out under the old ID before being filed under the new one, since the database finds the
  // object by the ID it was filed with.
  EXPECT_EQ(database.log, (std::vector<std::string>{"remove 3", "add 9"}));
  EXPECT_EQ(gLocks.locks, 2);
  EXPECT_EQ(gLocks.unlocks, 2);
}

TEST_F(VorPersistTest, AFailedReAddUnlocksTheMembersAgain) {
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 64);
  // Makes the next add to the database fail, after the object has been removed under its old ID.
  database.addFailures = 1;
  EXPECT_EQ(VorFailureMessage([&] { thing->setID(10); }), "");
  EXPECT_EQ(gLocks.locks, 1);
  EXPECT_EQ(gLocks.unlocks, 1);
}

TEST_F(VorPersistTest, TheBaseUseCountsAddAReferencedObjectOnceAndNeverRemove) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  EXPECT_EQ(thing->getUseCnt(), 0);
  thing->addUse(database.handle());
  // The log shows ID 0 because the object has none yet. The test database only records the call,
  // so the test sets the mark itself to go on as if the object were stored.
  EXPECT_EQ(database.log, (std::vector<std::string>{"add 0"}));
  thing->setMark(64);
  // The base keeps no real count of uses: the answer is 1 for a stored object and 0 for any other,
  // and removeUse does not take the object out.
  EXPECT_EQ(thing->getUseCnt(), 1);
  thing->addUse(database.handle());  // stored: nothing
  thing->removeUse(database.handle());
  EXPECT_EQ(database.log.size(), 1u);
  thing->removeObject(nullptr);  // its own database
  EXPECT_EQ(database.log, (std::vector<std::string>{"add 0", "remove 0"}));
}

// --- convert and purge --------------------------------------------------------------------------------------

TEST_F(VorPersistTest, ConvertMovesTheObjectOnlyWhenItsRoundedLengthChanges) {
  VorTestFormat oldFormat(0x501, false), newFormat(0x600, true);
  TVorSwizzler<CVorPersist> plain(new CVorPersist);
  plain->setParent(&database);
  plain->setMark(800);
  // 0 means not moved. Extents are compared after rounding up to multiples of 8, and the new
  // version field still fits into the old 8 bytes.
  EXPECT_EQ(plain->convert(&oldFormat, &newFormat), 0u);  // 2 and 6 bytes both take 8
  EXPECT_TRUE(freeList.freed.empty());

  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 800);  // 8 bytes, then 12 (16 when rounded)
  // The result is the new mark. Unlike add, convert asks for the rounded length, 16, and gives
  // back the old 8 bytes at 800.
  EXPECT_EQ(thing->convert(&oldFormat, &newFormat), 4096u);
  EXPECT_EQ(thing->getMark(), 4096u);
  ASSERT_EQ(freeList.freed.size(), 1u);
  EXPECT_EQ(freeList.freed[0], std::make_pair(VorMark(800), VorLong(8)));
  EXPECT_EQ(freeList.taken[0], std::make_pair(VorMark(4096), VorLong(16)));
  // The new extent does not hold the converted record until the object is written, so it is left
  // dirty for the next commit.
  EXPECT_EQ(thing->getDirtyState(), 2);
  EXPECT_FALSE(thing->isBusy());

  TVorSwizzler<Thing> unstored;
  EXPECT_EQ(NewThing(unstored)->convert(&oldFormat, &newFormat), 0u);
}

TEST_F(VorPersistTest, PurgeRefusesWhatMustStayAndDropsTheRest) {
  // The number of bytes still to be freed. It is passed by address because purge lowers it when an
  // object goes.
  VorLong goal = 1000;
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 64);
  {
    TVorSwizzler<Thing> second(thing);
    EXPECT_FALSE(thing->purge(holder, &goal));  // held twice
  }
  thing->setFlags(VorUShort(thing->getFlags() | 2));
  EXPECT_FALSE(thing->purge(holder, &goal));  // dirty
  // Each refusal is undone before the next is tried, so that every check has just one reason to
  // fail.
  thing->setFlags(VorUShort(thing->getFlags() & ~3));
  thing->setBusy(true);
  EXPECT_FALSE(thing->purge(holder, &goal));  // busy
  thing->setBusy(false);
  VorLong none = 0;
  EXPECT_FALSE(thing->purge(holder, &none));  // the goal is reached already
  EXPECT_EQ(holder.get(), thing);

  VorLong savedGoal = CVorRecyclable::GetRecycleGoal();
  // Puts the recycle goal 1000 bytes above the present use. Once the object is freed that goal is
  // met, and purge sets the caller's amount to 0 instead of just taking off the object's size.
  CVorRecyclable::SetRecycleGoal(CVorRecyclable::FCacheUsed + 1000);  // reached once freed
  EXPECT_TRUE(thing->purge(holder, &goal));
  // Purge cleared the only holder and the object is gone, so `thing` must not be used from here
  // on.
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(goal, 0);
  CVorRecyclable::SetRecycleGoal(savedGoal);
}

// --- values by tag ----------------------------------------------------------------------------------------

TEST_F(VorPersistTest, ValuesByTagOfAnUnstoredObject) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  VorLong eight = 8;
  EXPECT_TRUE(thing->setValue(kCountTag, kVorLongType, &eight));
  EXPECT_EQ(thing->fCount, 8);
  EXPECT_FALSE(thing->setValue(0x99, kVorLongType, &eight));
  double d = 0;
  // The field is a Short and is converted to the type asked for.
  EXPECT_TRUE(thing->getValue(kSmallTag, kVorDoubleType, &d));
  EXPECT_FALSE(thing->getValue(0x99, kVorDoubleType, &d));
  EXPECT_TRUE(database.changes.empty());  // unstored: the change is not reported
  EXPECT_TRUE(database.log.empty());      // nor re-indexed
  EXPECT_FALSE(thing->isBusy());

  EXPECT_EQ(thing->getValuePtr(kCountTag, kVorLongType), &thing->fCount);
  // Goes in as the wanted type and comes back as the field's real one. A wrong start value shows
  // that it is overwritten.
  VorTypeCode type = kVorStringType;
  EXPECT_EQ(thing->getValueInfo(kSmallTag, type), &thing->fSmall);
  EXPECT_EQ(type, kVorShortType);
  EXPECT_EQ(thing->getValuePtr(0x99, kVorLongType), nullptr);
  VorLong nine = 9;
  EXPECT_TRUE(thing->isDifferentValue(kCountTag, kVorLongType, &nine));
  EXPECT_FALSE(thing->isDifferentValue(kCountTag, kVorLongType, &eight));
  EXPECT_EQ(holder->getRefCount(), 1);  // the temporary holds are gone

  CVorString name;
  EXPECT_TRUE(thing->getTagName(kSmallTag, name));
  EXPECT_STREQ(name, "Small");
  EXPECT_FALSE(thing->getTagName(0x99, name));
  // The index runs over the whole record, base members first: 0 to 3 are Identity, Version,
  // Database Mark and Reference Count, so Count is 4.
  VorULong index = 4;
  EXPECT_EQ(thing->getTag(index), kCountTag);
  EXPECT_EQ(thing->getMemberByName("Small")->getTag(), kSmallTag);
  EXPECT_EQ(thing->getMemberByOffset(VorFieldOffset(&Thing::fCount))->getTag(), kCountTag);
}

TEST_F(VorPersistTest, AValueAnIndexIsOrderedByIsReIndexedAroundTheChange) {
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 64);
  // Tells the test database which tags its indexes are ordered by; only changes to these lead to
  // unindex and index calls.
  database.indexedTags = {kCountTag};
  VorLong five = 5;
  EXPECT_TRUE(thing->setValue(kCountTag, kVorLongType, &five));
  // The entry has to be taken out while the object still holds the old value it was sorted by, and
  // put back only once the new value is in place.
  EXPECT_EQ(database.log, (std::vector<std::string>{"unindex " + std::to_string(kCountTag),
                                                    "index " + std::to_string(kCountTag)}));
  EXPECT_EQ(gLocks.locks, 1);
  EXPECT_EQ(gLocks.unlocks, 1);
  ASSERT_EQ(database.changes.size(), 1u);
  EXPECT_EQ(database.changes[0].second, kVorChanged);
  EXPECT_FALSE(thing->isBusy());

  // The same value again: no change, but still reported changed.
  database.changes.clear();
  // Clears the dirty state left by the first change. In that state setDirty stays silent, and the
  // second report could not be seen.
  thing->setFlags(VorUShort(thing->getFlags() & ~3));
  EXPECT_FALSE(thing->setDifferentValue(kCountTag, kVorLongType, &five));
  EXPECT_EQ(database.changes.size(), 1u);
  // Another tag leaves the indexes alone.
  database.log.clear();
  VorShort one = 1;
  EXPECT_TRUE(thing->setDifferentValue(kSmallTag, kVorShortType, &one));
  EXPECT_TRUE(database.log.empty());
}

TEST_F(VorPersistTest, AFailingChangePutsTheObjectBackIntoItsIndexes) {
  TVorSwizzler<Thing> holder;
  Thing* thing = StoredThing(holder, 64);
  database.indexedTags = {kLockTag};
  gThrowOnSet = true;
  VorLong any = 0;
  EXPECT_EQ(VorFailureMessage([&] { thing->setValue(kLockTag, kVorLongType, &any); }), "");
  // The same pair as for a change that works: the object goes back into the index even though the
  // exception leaves setValue. Its lock, busy bit and extra reference are released on that path
  // too.
  EXPECT_EQ(database.log, (std::vector<std::string>{"unindex " + std::to_string(kLockTag),
                                                    "index " + std::to_string(kLockTag)}));
  EXPECT_EQ(gLocks.unlocks, gLocks.locks);
  EXPECT_FALSE(thing->isBusy());
  EXPECT_EQ(holder->getRefCount(), 1);
}

TEST_F(VorPersistTest, UpdateCopiesTheValuesAndTheFlagsTheCopyMayTake) {
  TVorSwizzler<Thing> source;
  NewThing(source)->fCount = 21;
  source->fSmall = 22;
  source->setFlags(0xFFFF);
  TVorSwizzler<Thing> target;
  NewThing(target)->setFlags(0x0000);
  target->update(source);
  EXPECT_EQ(target->fCount, 21);
  EXPECT_EQ(target->fSmall, 22);
  // The same mask as in the copy constructor: of 0xFFFF only 0xE1F0 is taken over, so the target
  // does not become dirty or busy through its source.
  EXPECT_EQ(target->getFlags(), 0xE1F0);
  EXPECT_FALSE(target->isBusy());

  // A stored target keeps its 0x0030 field and is re-indexed where a value
  // an index is ordered by differs.
  TVorSwizzler<Thing> stored;
  StoredThing(stored, 64)->setFlags(0x0010);
  // Equal to the source's value, so although both tags are indexed, only Count, going from 0 to
  // 21, is taken out and put back.
  stored->fSmall = 22;
  database.indexedTags = {kCountTag, kSmallTag};
  stored->update(source);
  // The source offers 0xE1F0; its 0x0030 field is replaced by the target's own 0x0010, which gives
  // 0xE1D0. The report to the database then adds dirty state 2.
  EXPECT_EQ(stored->getFlags(), 0xE1D0 | 2);  // and reported changed
  EXPECT_EQ(stored->fCount, 21);
  EXPECT_EQ(database.log, (std::vector<std::string>{"unindex " + std::to_string(kCountTag),
                                                    "index " + std::to_string(kCountTag)}));
}

// A visitor for doUntil: `data` is the list to append to, and the result 0 lets the walk go on.
VorULong CountVisits(CVorSwizzler&, CVorPersistBase* object, void* data, VorLong, VorLong) {
  static_cast<std::vector<CVorPersistBase*>*>(data)->push_back(object);
  return 0;
}

// Any result but 0 ends the walk and becomes doUntil's own result. It ignores `data`, which may
// therefore be null.
VorULong StopAtOnce(CVorSwizzler&, CVorPersistBase*, void*, VorLong, VorLong) { return 17; }

TEST_F(VorPersistTest, DoUntilVisitsTheObjectItselfAfterItsMembers) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  std::vector<CVorPersistBase*> visited;
  CVorSwizzler result;
  EXPECT_EQ(thing->doUntil(result, &CountVisits, &visited, false, 0), 0u);
  // A Thing's members lead to no other objects, so the object itself is the only visit.
  EXPECT_EQ(visited, (std::vector<CVorPersistBase*>{thing}));
  EXPECT_EQ(thing->doUntil(result, &StopAtOnce, nullptr, false, 0), 17u);
}

TEST_F(VorPersistTest, TheBaseAnswersNoRelationsAndFindsNoRelative) {
  TVorSwizzler<Thing> holder;
  Thing* thing = NewThing(holder);
  TVorSwizzler<Thing> other;
  NewThing(other);
  EXPECT_FALSE(thing->adopt(kCountTag, other));
  EXPECT_EQ(thing->getRelativeCount(kCountTag), 0);
  // Starts out holding an object, so that the null found afterwards shows getRelative cleared it
  // rather than left it alone.
  CVorSwizzler result(other.get());
  thing->getRelative(result, kCountTag);
  EXPECT_EQ(result, nullptr);
}

// --- allocation ----------------------------------------------------------------------------------------

// A recyclable that gives back `frees` bytes per call (0: nothing).
class TestRecyclable : public CVorRecyclable {
 public:
  VorLong frees = 0;
  int calls = 0;
  // `amount` is what the caller still needs. What is freed is taken off both that and the memory
  // in use, so the two stay in step; true means that something was given back.
  bool recycle(VorLong& amount) const override {
    ++const_cast<TestRecyclable*>(this)->calls;
    CVorRecyclable::FCacheUsed -= frees;
    amount -= frees;
    return frees > 0;
  }
  void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const override { holder = nullptr; }
};

// How many of the next allocations fail: 1 fails once and then works, -1 is never counted down and
// so fails for good, and 0 lets all through.
int gFailuresLeft = 0;
void* FailingAllocate(size_t size) {
  if (gFailuresLeft != 0) {
    if (gFailuresLeft > 0) --gFailuresLeft;
    return nullptr;
  }
  return std::malloc(size);
}

// Saves and restores the static memory settings, because these tests change the budget and the
// system allocator that all persistent objects share.
class VorPersistAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    fCacheSize = CVorRecyclable::FCacheSize;
    fReserve = CVorRecyclable::FReserveSize;
    fUsed = CVorRecyclable::FCacheUsed;
  }
  void TearDown() override {
    // Must be restored before another test creates an object, or that object would still come from
    // the failing or the filling allocator.
    CVorPersistBase::FSystemAllocate = &std::malloc;
    CVorRecyclable::FCacheSize = fCacheSize;
    CVorRecyclable::FReserveSize = fReserve;
    CVorRecyclable::FCacheUsed = fUsed;
    g_ConvertingVorJXT = false;
  }
  VorLong fCacheSize = 0, fReserve = 0, fUsed = 0;
};

// A class with a field its constructor leaves alone.
class Raw : public CVorPersist {
 public:
  // The empty body leaves fRaw without a value, so whatever the test reads there was put in place
  // by the allocation.
  Raw() {}
  VorLong fRaw;
};

TEST_F(VorPersistAllocation, ObjectsAreChargedToTheMemoryBudget) {
  VorLong before = CVorRecyclable::FCacheUsed;
  CVorPersist* object = new Thing;
  // The charge is the size of the class actually created, not of the base that holds operator new,
  // and delete takes off the same amount.
  EXPECT_EQ(CVorRecyclable::FCacheUsed, before + VorLong(sizeof(Thing)));
  delete object;
  EXPECT_EQ(CVorRecyclable::FCacheUsed, before);

  g_ConvertingVorJXT = true;  // converting old index entries: zero-filled first
  // Fills the block with 0xAB, so that a zero in fRaw cannot be left over from malloc by chance.
  CVorPersistBase::FSystemAllocate = [](size_t size) {
    void* block = std::malloc(size);
    std::memset(block, 0xAB, size);
    return block;
  };
  Raw* raw = new Raw;
  EXPECT_EQ(raw->fRaw, 0);
  delete raw;
}

TEST_F(VorPersistAllocation, WithoutSystemMemoryItRecyclesAndRetries) {
  // Passed to nobody: being alive is enough for the recycling to find and call it, as the count of
  // 1 shows.
  TestRecyclable recyclable;
  recyclable.frees = 64;
  CVorRecyclable::FCacheUsed = 10000;
  // The first request gets null, recycling frees 64 bytes, and the second request succeeds. One
  // recycle call is therefore expected, and `new` returns as usual.
  gFailuresLeft = 1;
  CVorPersistBase::FSystemAllocate = &FailingAllocate;
  CVorPersist* object = new CVorPersist;
  EXPECT_EQ(recyclable.calls, 1);
  delete object;
}

TEST_F(VorPersistAllocation, WhenRecyclingFreesNothingItFailsWithOutOfMemory) {
  TestRecyclable recyclable;  // answers false and frees nothing
  CVorRecyclable::FCacheSize = 0x400000;
  CVorRecyclable::FCacheUsed = 1000;  // below the budget: recycling returns quietly
  gFailuresLeft = -1;                 // the system never has memory again
  CVorPersistBase::FSystemAllocate = &FailingAllocate;
  EXPECT_EQ(VorFailureMessage([] { new CVorPersist; }), "Out of memory!");
  // The charge may only be made once there is a block; otherwise each failed allocation would
  // shrink the budget for good, with no delete to give it back.
  EXPECT_EQ(CVorRecyclable::FCacheUsed, 1000);  // nothing charged
  // TearDown restores the allocator but not this counter, so the test puts it back itself.
  gFailuresLeft = 0;
}

// --- the seams installed at start-up --------------------------------------------------------------

TEST(VorPersistSeams, StreamsReachObjectsThroughTheStartUpsSeams) {
  // Streams call objects through these function pointers. No test installs them, so finding them
  // set shows that start-up code did.
  EXPECT_EQ(VorGetStreamSeams().objectReads, &VorPersistReads);
  EXPECT_EQ(VorGetStreamSeams().objectWrites, &VorPersistWrites);
  EXPECT_EQ(VorGetContainerStreamSeams().objectMark, &VorPersistMarkOf);
  CVorPersist object;
  object.setMark(0x2468);
  // Calls through the pointer as a container stream would, which checks that it reads the mark of
  // the object it is given.
  EXPECT_EQ(VorGetContainerStreamSeams().objectMark(&object), 0x2468u);
}

}  // namespace
