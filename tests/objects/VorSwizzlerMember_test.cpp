// The memory-only reference member and the one-word reference member:
// values, relations, copies, purge and stored forms.
#include "objects/VorSwizzlerMember.h"

#include <gtest/gtest.h>

#include "objects/VorOddIDSwizzlerMember.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef TVorOddIDSwizzler<VorTestReferent> Odd;

// Both members under test work on fields of the same owner: pointer on fPointer, odd on fOdd. The
// members are fetched when the fixture is constructed, but the owner is made in SetUp, after the
// base class has done its own set-up. Each test therefore begins with a new owner.
class VorSwizzlerMemberTest : public VorReferencesTest {
 public:
  ~VorSwizzlerMemberTest() noexcept override {}

 protected:
  void SetUp() override {
    VorReferencesTest::SetUp();
    VorNewOwner(owner, database, 64, 3);
  }
  CVorMember* pointer = VorTestOwner::Member(kVorTestPointerTag);
  CVorMember* odd = VorTestOwner::Member(kVorTestOddTag);
  TVorSwizzler<VorTestOwner> owner;
  VorTestFile file;
};

TEST_F(VorSwizzlerMemberTest, TheCountedReferenceIsNeverStored) {
  // Assigning the raw pointer takes a count, so a goes from 1 to 2 here.
  owner->fPointer = a.get();
  EXPECT_TRUE(file.written(0, [&](CVorStream* s) { pointer->writeObject(owner, s); }).empty());
  EXPECT_EQ(pointer->getFileLength(owner, &format), 0);
  // Reading takes no value from the stream but still empties the field, which gives back the count
  // and leaves a at 1.
  pointer->readObject(owner, &file.stream, owner);
  EXPECT_EQ(owner->fPointer, nullptr);
  EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(VorSwizzlerMemberTest, TheCountedReferenceExchangesObjectsWithCountsOfTheirOwn) {
  CVorSwizzler given(a.get());
  EXPECT_TRUE(pointer->isDifferentValue(owner, kVorSwizzlerType, &given));
  // a stood at 2, for the holder and given; the field adds its own count and makes it 3.
  EXPECT_TRUE(pointer->setDifferentValue(owner, kVorSwizzlerType, &given));
  EXPECT_EQ(a->getRefCount(), 3);
  // Setting the object already held answers false and takes no further count.
  EXPECT_FALSE(pointer->setDifferentValue(owner, kVorSwizzlerType, &given));
  EXPECT_EQ(a->getRefCount(), 3);
  CVorSwizzler out;
  // The caller's reference gets a count of its own, the fourth, so it has to be released
  // independently of the field.
  EXPECT_TRUE(pointer->getValue(owner, kVorSwizzlerType, &out));
  EXPECT_EQ(out, a.get());
  EXPECT_EQ(a->getRefCount(), 4);
  // Through the converter into a reference by ID: pointer only.
  CVorIDSwizzler byID;
  EXPECT_TRUE(pointer->getValue(owner, kVorIDSwizzlerType, &byID));
  EXPECT_EQ(byID.getLoaded(), a.get());
  EXPECT_EQ(byID.getStoredID(), 0);
  VorLong number = 0;
  // A counted reference does not convert to a number, so the member answers false; an ID can't be
  // had from it this way.
  EXPECT_FALSE(pointer->getValue(owner, kVorLongType, &number));

  // A set field counts as one relative and an empty one as none, as the check after orphan shows.
  EXPECT_EQ(pointer->getRelativeCount(owner, owner), 1);
  CVorSwizzler relative;
  pointer->getRelative(relative, owner, owner);
  EXPECT_EQ(relative, a.get());
  EXPECT_TRUE(pointer->adopt(owner, owner, b));
  EXPECT_EQ(owner->fPointer, b.get());
  // The field holds b while a is named, and it is emptied all the same. A caller that wants only a
  // certain object orphaned has to compare first.
  EXPECT_TRUE(pointer->orphan(owner, owner, a, false));  // whatever is named
  EXPECT_EQ(owner->fPointer, nullptr);
  EXPECT_EQ(pointer->getRelativeCount(owner, owner), 0);

  TVorSwizzler<VorTestOwner> source;
  VorNewOwner(source, database)->fPointer = b.get();
  pointer->update(owner, owner, source);
  EXPECT_EQ(owner->fPointer, b.get());
  // Revert does not bring back an earlier value: the field goes from b to null.
  EXPECT_TRUE(pointer->revert(owner));
  EXPECT_EQ(owner->fPointer, nullptr);
  // The field is null again after the revert, so finding b afterwards proves that fill copied it.
  pointer->fill(owner, owner, source);
  EXPECT_EQ(owner->fPointer, b.get());
  pointer->resetValue(owner, owner);
  EXPECT_EQ(owner->fPointer, nullptr);
}

TEST_F(VorSwizzlerMemberTest, PurgeOffersTheHeldObjectToRecycling) {
  {
    // The inner scope ends this reference before the purge, which leaves the field with the one
    // remaining count.
    TVorSwizzler<VorTestReferent> only;
    VorNewReferent(only, database, 15);
    owner->fPointer = only.get();
  }
  VorLong goal = 1000;
  EXPECT_TRUE(pointer->purge(owner, &goal));  // held by the field alone, clean: dropped
  EXPECT_EQ(owner->fPointer, nullptr);
  // The fixture's holder also has a count on a, so dropping the field's reference would not free
  // the object and purge answers false.
  owner->fPointer = a.get();  // held elsewhere too: kept
  EXPECT_FALSE(pointer->purge(owner, &goal));
  EXPECT_EQ(owner->fPointer, a.get());
}

TEST_F(VorSwizzlerMemberTest, TheOneWordMemberPassesCountedReferences) {
  TVorSwizzler<VorTestReferent> fresh;
  VorNewReferent(fresh, database, 0);
  // With ID 0 there is no ID to refer by, so the one word has to carry the pointer, and it takes a
  // count: 1 becomes 2.
  EXPECT_TRUE(odd->adopt(owner, owner, fresh));  // not stored yet: held by pointer
  EXPECT_EQ(fresh->getRefCount(), 2);
  {
    Odd out;
    EXPECT_TRUE(odd->getValue(owner, kVorOddIDSwizzlerType, &out));
    // The reference already holds the object, so a null database is enough to get it.
    EXPECT_EQ(out.getObject(static_cast<const CVorDatabase*>(nullptr)), fresh.get());
    EXPECT_EQ(fresh->getRefCount(), 3);  // a count of its own
  }
  EXPECT_EQ(fresh->getRefCount(), 2);
  {
    Odd given;
    given.setObject(b.get(), nullptr);
    // b is now counted by the holder, given and the field, which makes 3, while fresh loses the
    // field's count and falls back to 1.
    EXPECT_TRUE(odd->setValue(owner, kVorOddIDSwizzlerType, &given));
    EXPECT_EQ(b->getRefCount(), 3);
    EXPECT_EQ(fresh->getRefCount(), 1);
  }
  EXPECT_EQ(b->getRefCount(), 2);  // the field's count stays
  VorLong id = 0;
  // The field was set by pointer, yet asking for a number gives the ID of the object it holds.
  EXPECT_TRUE(odd->getValue(owner, kVorLongType, &id));
  EXPECT_EQ(id, 13);
  // No object needs to be named. Besides giving up its count, so that b falls from 2 to 1, the
  // member has b removed once, as the removes counter shows.
  EXPECT_TRUE(odd->orphan(owner, owner, nullptr, false));
  EXPECT_TRUE(!owner->fOdd);
  EXPECT_EQ(b->getRefCount(), 1);
  EXPECT_EQ(b->removes, 1);

  TVorSwizzler<VorTestOwner> other;
  VorNewOwner(other, database);
  other->fOdd.setObject(a.get(), nullptr);
  // One field is empty and the other refers to a, so they differ until update copies the
  // reference.
  EXPECT_FALSE(odd->isEqual(owner, other));
  odd->update(owner, owner, other);
  EXPECT_TRUE(odd->isEqual(owner, other));
  EXPECT_EQ(owner->fOdd.getID(), 11);
  odd->resetValue(owner, owner);
  EXPECT_TRUE(!owner->fOdd);
  odd->fill(owner, owner, other);
  EXPECT_EQ(owner->fOdd.getID(), 11);
  // A null goal is accepted. The purge only has to leave the field unbound; the revert after it is
  // what makes the field test as empty.
  EXPECT_TRUE(odd->purge(owner, nullptr));
  EXPECT_FALSE(owner->fOdd.isBound());
  EXPECT_TRUE(odd->revert(owner));
  EXPECT_TRUE(!owner->fOdd);
}

TEST_F(VorSwizzlerMemberTest, TheOneWordMemberIsStoredUnderTheObjectIDTag) {
  owner->fOdd.setObject(a.get(), nullptr);
  // The stored form is the object's ID in four bytes, low byte first, so 11 becomes 0B 00 00 00
  // although the field holds a pointer.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { odd->writeObject(owner, s); }), (Bytes{11, 0, 0, 0}));
  EXPECT_EQ(odd->getFileLength(owner, &format), 4);
  // Reading replaces the held object by the bare ID 13. The count on a has to be given back here,
  // or it would stay at 2.
  EXPECT_EQ(file.read(0, Bytes{13, 0, 0, 0}, [&](CVorStream* s) { odd->readObject(owner, s, owner); }), 4u);
  EXPECT_EQ(owner->fOdd.getID(), 13);
  EXPECT_EQ(a->getRefCount(), 1);

  // Offset -1 means that the member has no field. It still reads four bytes and writes four zeros,
  // so that whatever follows in the record keeps its place, and it refuses to set a value.
  TVorOddIDSwizzlerMember<VorTestReferent> none(-1, kVorTestOddTag, "None");
  EXPECT_EQ(file.read(0, Bytes{13, 0, 0, 0}, [&](CVorStream* s) { none.readObject(owner, s, owner); }), 4u);
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { none.writeObject(owner, s); }), (Bytes{0, 0, 0, 0}));
  EXPECT_FALSE(none.setValue(owner, kVorOddIDSwizzlerType, &owner->fOdd));
}

TEST_F(VorSwizzlerMemberTest, TheOneWordMemberFollowsItsOwnerIntoTheDatabase) {
  // Only the ID is stored, without a database, so add has to find a through the database or the
  // owner before it can add it.
  owner->fOdd.setObject(VorObjectID(11), nullptr);
  odd->add(owner, database.handle(), owner);
  EXPECT_EQ(a->adds, 1);
  // Remove passes on to the referenced object just as add does, so each counter of a ends at 1.
  odd->remove(owner, owner, database.handle());
  EXPECT_EQ(a->removes, 1);
}

}  // namespace
