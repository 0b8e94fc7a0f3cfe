// The blob member: values by type code, defaults and resets, locks, the
// member without a field, and the field's life through its owner's add,
// commit, read, remove and purge.
#include "values/blobs/VorBlobMember.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "objects/VorRecordMember.h"
#include "runtime/VorRecyclable.h"
#include "tests/values/support/VorBlobTestSupport.h"
#include "values/blobs/VorBlobString.h"

namespace {

// The tests drive a blob member over two kinds of object: a plain struct with a blob at a known
// offset, for values, defaults, locks and construction, and an owner made by the fixture, for
// steps that need a file. The member carries the offset and the default while the object carries
// the bytes, so the checks look at the object's blob after a call. In the life-cycle test order
// counts: add takes the extents, commit writes the bytes, and a second object reads them from the
// same mark before they are purged or removed.
typedef std::vector<uint8_t> Bytes;

// A record holding one blob at offset 8 (offset 0 locks nothing).
struct Holder {
  // Must stay as long as kOffset, since the member is handed the Holder's address and has to find
  // the blob there.
  char pad[8] = {};
  EVorBlob blob{nullptr, false};
};
constexpr VorLong kOffset = 8;
constexpr VorTag kTag = 0xE2C00009u;

class VorBlobMemberTest : public VorBlobsTest {};

TEST(VorBlobMember, ValuesByTypeCode) {
  CVorBlobMember member(kOffset, kTag, "Blob");
  EXPECT_EQ(member.getDataType(), 0xE2C0);
  Holder object;
  object.blob.createBlob("abc", 4);

  EVorBlob* address = nullptr;
  EXPECT_TRUE(member.getValue(&object, kVorBlobType, &address));
  EXPECT_EQ(address, &object.blob);
  // Asked for a Long, getValuePtr still answers the address of the blob; it does not convert.
  EXPECT_EQ(member.getValuePtr(&object, kVorLongType), &object.blob);
  const char* bytes = nullptr;
  EXPECT_TRUE(member.getValue(&object, kVorStringPtrType, &bytes));
  EXPECT_EQ(bytes, object.blob.getBuffer());
  EXPECT_TRUE(member.getValue(&object, kVorPointerType, &bytes));
  EXPECT_EQ(bytes, object.blob.getBuffer());

  EVorString text;
  EXPECT_TRUE(member.getValue(&object, kVorBlobStringType, &text));
  EXPECT_TRUE(text == "abc");
  // createBlob was given four bytes, so the copied length counts the terminator as well as abc.
  EXPECT_EQ(text.getLength(), 4);
  EXPECT_NE(text.getBuffer(), object.blob.getBuffer());  // a copy
  char string[16];
  EXPECT_TRUE(member.getValue(&object, kVorStringType, string));  // through the converter
  EXPECT_STREQ(string, "abc");
  VorLong number = 5;
  EXPECT_FALSE(member.getValue(&object, kVorLongType, &number));  // Long from Blob is refused
  EXPECT_EQ(number, 5);

  // A blob holding only a terminator is the empty blob string.
  object.blob.createBlob("", 1);
  // text still holds abc from above, so this also shows that the old bytes go when the source
  // counts as empty.
  EXPECT_TRUE(member.getValue(&object, kVorBlobStringType, &text));
  EXPECT_EQ(text.getLength(), 0);
  EXPECT_EQ(text.getBuffer(), nullptr);
  // Lengths are in bytes: four characters and a terminator are five 16-bit units, hence 10.
  object.blob.createBlob(reinterpret_cast<const char*>(u"wide"), 10);
  EVorUnicode wide;
  EXPECT_TRUE(member.getValue(&object, kVorBlobUnicodeType, &wide));
  EXPECT_TRUE(wide == u"wide");
  EXPECT_EQ(wide.getLength(), 10);
}

TEST(VorBlobMember, SetValueCopiesABlobOrConvertsText) {
  CVorBlobMember member(kOffset, kTag, "Blob");
  Holder object;
  EVorBlob source(nullptr, false);
  source.createBlob("copied", 6);
  // The blob type is passed as the address of a pointer to the source. A null in that pointer is
  // refused below, and the field keeps its bytes.
  const EVorBlob* word = &source;
  EXPECT_TRUE(member.setValue(&object, kVorBlobType, &word));
  EXPECT_EQ(VorLoadedBytes(object.blob), "copied");
  word = nullptr;
  EXPECT_FALSE(member.setValue(&object, kVorBlobType, &word));
  EXPECT_EQ(VorLoadedBytes(object.blob), "copied");
  EXPECT_TRUE(member.setValue(&object, kVorStringType, "abc"));
  EXPECT_EQ(VorLoadedBytes(object.blob), std::string("abc", 4));
  double value = 1.0;
  EXPECT_FALSE(member.setValue(&object, kVorDoubleType, &value));  // Blob from Double is refused
  EXPECT_EQ(VorLoadedBytes(object.blob), std::string("abc", 4));
}

TEST(VorBlobMember, DefaultsAreCopiedAndResetLocksOnlyForTheStep) {
  // Comes from malloc because the member keeps this very pointer as its default; the test
  // therefore does not free it.
  char* given = static_cast<char*>(std::malloc(3));
  std::memcpy(given, "def", 3);
  CVorBlobMember taking(kOffset, kTag, "Blob", given, 3, false, false);
  EXPECT_EQ(taking.getDefault().getBuffer(), given);  // taken over
  CVorBlobMember member(kOffset, kTag, "Blob", "dflt", 5, true, true);
  EXPECT_TRUE(member.getDefault().getStreamFlag());
  EXPECT_EQ(member.getDefaultValuePtr(), &member.getDefault());

  EVorBlob out(nullptr, false);
  // For this type code getValue wrote out a pointer, but getDefaultValue fills the blob it is
  // handed, so out has to be a real EVorBlob.
  EXPECT_TRUE(member.getDefaultValue(kVorBlobType, &out));
  EXPECT_EQ(VorLoadedBytes(out), std::string("dflt", 5));
  char string[16];
  EXPECT_TRUE(member.getDefaultValue(kVorStringType, string));
  EXPECT_STREQ(string, "dflt");

  CVorPersist parent;
  Holder object;
  object.blob.createBlob("old", 3);
  member.resetValue(&object, &parent);
  EXPECT_EQ(object.blob.getOwner(), &parent);
  EXPECT_EQ(VorLoadedBytes(object.blob), std::string("dflt", 5));
  EXPECT_FALSE(object.blob.isLocked());
  object.blob.setLocked(true);
  // The lock found before the reset is put back after it: unlocked stays unlocked above, locked
  // stays locked here. The null parent also replaces the owner, so the blob is detached from the
  // object it had.
  member.resetValue(&object, nullptr);
  EXPECT_TRUE(object.blob.isLocked());
  EXPECT_EQ(object.blob.getOwner(), nullptr);
}

// Even an object compared with itself gives false, so a caller cannot use isEqual to find out that
// a blob is unchanged.
TEST(VorBlobMember, TwoBlobFieldsAreNeverReportedEqual) {
  CVorBlobMember member(kOffset, kTag, "Blob");
  Holder a, b;
  EXPECT_FALSE(member.isEqual(&a, &b));
  EXPECT_FALSE(member.isEqual(&a, &a));
}

TEST(VorBlobMember, LockAndUnlockPutTheFieldsStateBack) {
  CVorBlobMember member(kOffset, kTag, "Blob");
  Holder object;
  member.lock(&object);
  EXPECT_TRUE(object.blob.isLocked());
  member.unlock(&object);
  EXPECT_FALSE(object.blob.isLocked());
  // The field is already locked when the pair of calls starts. An unlock that simply cleared the
  // flag would take away the lock set here.
  object.blob.setLocked(true);
  member.lock(&object);
  member.unlock(&object);
  EXPECT_TRUE(object.blob.isLocked());

  // At offset 0 the blob's own address serves as the object. Both calls leave its state alone:
  // lock does not set it, and unlock does not clear one set by hand.
  CVorBlobMember atZero(0, kTag, "Blob");
  EVorBlob blob(nullptr, false);
  atZero.lock(&blob);
  EXPECT_FALSE(blob.isLocked());
  blob.setLocked(true);
  atZero.unlock(&blob);
  EXPECT_TRUE(blob.isLocked());
}

TEST_F(VorBlobMemberTest, WithoutAFieldItReadsAndDiscardsAndWritesAnEmptyBlob) {
  // An offset of -1 means that the object has no such field. The stored place must still be
  // consumed, or whatever follows it in the record would be read from the wrong position.
  CVorBlobMember member(-1, kTag, "Old");
  Holder object;
  PutBytes(4000, "older");
  // The mark is stored low byte first, 0x0FA0 = 4000, then the length 5. The last byte, 0x77,
  // belongs to what follows and must be left unread.
  VorULong consumed = file.read(100, {0xA0, 0x0F, 0, 0, 5, 0, 0, 0, 0x77},
                                [&](CVorStream* s) { member.readObject(&object, s, nullptr); });
  EXPECT_EQ(consumed, 8u);
  EXPECT_EQ(object.blob.getLength(), 0);
  Bytes written = file.written(100, [&](CVorStream* s) { member.writeObject(&object, s); });
  EXPECT_EQ(written, (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(member.getFileLength(&object, &format), 8);
  // Marks take 8 bytes in this format instead of 4, so the place grows from 4 + 4 = 8 to 8 + 4 =
  // 12.
  VorTestFormat wide(0x600, false, 8);
  EXPECT_EQ(member.getFileLength(&object, &wide), 12);
  EVorBlob* address = nullptr;
  EXPECT_FALSE(member.getValue(&object, kVorBlobType, &address));
  EXPECT_EQ(member.getValuePtr(&object, kVorBlobType), nullptr);
}

TEST_F(VorBlobMemberTest, TheFieldFollowsItsOwnersAddCommitReadAndRemove) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder);
  owner->fBlob.createBlob("record", 6);
  owner->fText.setText("text", 4);
  ASSERT_TRUE(owner->add(database.handle()));
  // The object's extent first, then the blobs' in member order.
  ASSERT_EQ(freeList.taken.size(), 3u);
  EXPECT_EQ(freeList.taken[1], (std::pair<VorMark, VorLong>{owner->fBlob.getMark(), 6}));
  // setText was given 4 bytes and added a terminator, hence an extent of 5.
  EXPECT_EQ(freeList.taken[2], (std::pair<VorMark, VorLong>{owner->fText.getMark(), 5}));
  EXPECT_EQ(owner->fWide.getMark(), 0u);  // no bytes: no extent

  owner->commit(&file.stream, false, false, false);
  file.stream.flush(false);
  EXPECT_FALSE(owner->fBlob.isDirty());
  EXPECT_EQ(FileBytes(owner->fBlob.getMark(), 6), (Bytes{'r', 'e', 'c', 'o', 'r', 'd'}));

  // Read into a fresh object: places only, the bytes load on first use.
  TVorSwizzler<VorBlobOwner> copyHolder;
  VorBlobOwner* copy = NewOwner(copyHolder, owner->getMark());
  file.stream.readObject(copy, kVorObjectStreamTag);
  EXPECT_EQ(copy->fBlob.getMark(), owner->fBlob.getMark());
  EXPECT_EQ(copy->fBlob.getBuffer(), nullptr);
  // The comparison loads the text's bytes; without it the purge below would have nothing to drop.
  EXPECT_TRUE(copy->fText == "text");

  // Purge through the owner: clean bytes go.
  CVorRecyclable::FRecycleGoal = std::numeric_limits<VorLong>::min();
  VorLong goal = 1;
  EXPECT_TRUE((*copy->getMembers())->purge(copy, &goal));
  EXPECT_EQ(copy->fText.getBuffer(), nullptr);

  // Remove: the bytes are loaded and the extents given back.
  VorMark blobMark = owner->fBlob.getMark();
  owner->remove(database.handle());
  EXPECT_EQ(owner->fBlob.getMark(), 0u);
  EXPECT_EQ(VorLoadedBytes(owner->fBlob), "record");
  EXPECT_EQ(freeList.freed.front(), (std::pair<VorMark, VorLong>{blobMark, 6}));
}

// Records the extents given back when it is asked to orphan.
class RelatedBlobMember : public CVorBlobMember {
 public:
  // The relation set here gives remove something to orphan; a plain blob member has none.
  RelatedBlobMember() : CVorBlobMember(kOffset, kTag, "Related") { setRelativeInfo(0x5AC00077u, kVorPersistID, true); }
  bool orphan(void*, CVorPersistBase*, CVorPersistBase*, bool) override {
    freedWhenOrphaned = VorObjectsTest::FFreeList->freed.size();
    return true;
  }
  // 99 stands for no call at all: 0 would mean orphan ran before the extent went back, 1 that it
  // ran afterwards.
  size_t freedWhenOrphaned = 99;
};

TEST_F(VorBlobMemberTest, RemoveOrphansTheRelatedObjectsAfterGivingTheExtentBack) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  Holder object;
  object.blob.setOwner(owner);
  object.blob.createBlob("x", 1);
  RelatedBlobMember member;
  member.remove(&object, owner, database.handle());
  EXPECT_EQ(member.freedWhenOrphaned, 1u);
}

TEST(VorBlobMember, ConstructMakesTheObjectTheOwner) {
  CVorBlobMember member(kOffset, kTag, "Blob");
  CVorPersist owner;
  Holder object;
  // The Holder's blob starts with a null owner, so the owner checked below can only come from this
  // call.
  member.construct(&object, &owner);
  EXPECT_EQ(object.blob.getOwner(), &owner);
}

}  // namespace
