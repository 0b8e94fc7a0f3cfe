// The by-ID reference member: its stored form, its values, copies, and its
// relations with an inverse member (adopt, orphan, iterators).
#include "objects/VorIDSwizzlerMember.h"

#include <gtest/gtest.h>

#include <memory>

#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"

namespace {

// Exercises the member that describes a reference field stored in files as a four-byte ID. A field
// holds a stored ID and, separately, a loaded referent that is fetched through its owner's
// database on demand, so the tests check the two apart. The fixture's referents a and b have the
// IDs 11 and 13; their reference and use counts, together with the searches and iterator
// selections the database records, show what each call did. Adopt and orphan run on the linked
// field, whose inverse in the referent must follow every change.
typedef std::vector<uint8_t> Bytes;

class VorIDSwizzlerMemberTest : public VorReferencesTest {
 public:
  ~VorIDSwizzlerMemberTest() noexcept override {}

 protected:
  CVorMember* ref = VorTestOwner::Member(kVorTestRefTag);
  CVorMember* linked = VorTestOwner::Member(kVorTestLinkedTag);
  VorTestFile file;
};

TEST_F(VorIDSwizzlerMemberTest, AReferentThatGotItsIDLaterIsWrittenWithTheCurrentID) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  TVorSwizzler<VorTestReferent> fresh;
  VorNewReferent(fresh, database, 0);
  // The referent still has ID 0 at this point, so the field stores 0 and only its loaded pointer
  // leads to the ID given on the next line.
  owner->fRef.assignIDSwizzler(VorTestReferent::kClassID, fresh);
  fresh->setID(0x01020305);
  Bytes bytes = file.written(0, [&](CVorStream* s) { ref->writeObject(owner, s); });
  // Low byte first: 0x01020305 becomes 05 03 02 01. Writing also refreshes the stored ID, so it no
  // longer lags behind the referent's own.
  EXPECT_EQ(bytes, (Bytes{0x05, 0x03, 0x02, 0x01}));
  EXPECT_EQ(owner->fRef.getStoredID(), 0x01020305);
  EXPECT_EQ(ref->getFileLength(owner, &format), 4);
}

TEST_F(VorIDSwizzlerMemberTest, ReadingSetsIDAndOwnerAndLoadsNothingUntilGet) {
  TVorSwizzler<VorTestOwner> owner(new VorTestOwner);  // fields without owner yet
  owner->setParent(&database);
  VorULong used = file.read(0, Bytes{11, 0, 0, 0}, [&](CVorStream* s) { ref->readObject(owner, s, owner); });
  EXPECT_EQ(used, 4u);
  EXPECT_EQ(owner->fRef.getStoredID(), 11);
  // The read has to set the owner, because the later get finds the database through it; the field
  // started without one.
  EXPECT_EQ(owner->fRef.getOwner(), owner.get());
  EXPECT_EQ(owner->fRef.getLoaded(), nullptr);
  EXPECT_TRUE(database.searches.empty());
  EXPECT_EQ(owner->fRef.get(), a.get());
  EXPECT_EQ(database.searches.size(), 1u);

  // Read again over a loaded object of another ID: that object is let go.
  file.read(0, Bytes{13, 0, 0, 0}, [&](CVorStream* s) { ref->readObject(owner, s, owner); });
  EXPECT_EQ(owner->fRef.getLoaded(), nullptr);
  EXPECT_EQ(owner->fRef.getStoredID(), 13);
  // The one count left is the fixture's own hold on the object, so the field has released its
  // count.
  EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(VorIDSwizzlerMemberTest, AMemberWithoutFieldReadsAndDropsAndWritesZero) {
  // Offset -1 stands for no field in the object. The member still takes four bytes when reading
  // and gives four when writing, which keeps whatever follows in the record at its place.
  CVorIDSwizzlerMember none(-1, 0x20C00009u, "None");
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  EXPECT_EQ(file.read(0, Bytes{7, 0, 0, 0}, [&](CVorStream* s) { none.readObject(owner, s, owner); }), 4u);
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { none.writeObject(owner, s); }), (Bytes{0, 0, 0, 0}));
  VorLong id = 5;
  EXPECT_FALSE(none.getValue(owner, kVorLongType, &id));
  EXPECT_EQ(none.getValuePtr(owner, kVorIDSwizzlerType), nullptr);
}

TEST_F(VorIDSwizzlerMemberTest, ValuesAsReferencesAndAsIDs) {
  TVorSwizzler<VorTestOwner> owner;
  // The owner gets a mark and an ID, which makes it a stored one. Only then do its references move
  // uses, as the check on removes further down needs.
  VorNewOwner(owner, database, 64, 3);
  owner->fRef.assignIDSwizzler(VorTestReferent::kClassID, a);

  VorLong id = 0;
  EXPECT_TRUE(ref->getValue(owner, kVorLongType, &id));
  EXPECT_EQ(id, 11);
  VorULong uid = 0;
  EXPECT_TRUE(ref->getValue(owner, kVorULongType, &uid));
  EXPECT_EQ(uid, 11u);
  CVorIDSwizzler out;
  EXPECT_TRUE(ref->getValue(owner, kVorIDSwizzlerType, &out));
  EXPECT_EQ(out.getLoaded(), a.get());
  EXPECT_EQ(out.getOwner(), owner.get());
  EXPECT_EQ(ref->getValuePtr(owner, kVorIDSwizzlerType), &owner->fRef);
  CVorSwizzler counted;  // through the converter
  EXPECT_TRUE(ref->getValue(owner, kVorSwizzlerType, &counted));
  EXPECT_EQ(counted, a.get());

  // Setting a reference that holds only an ID (it cannot load: no owner)
  // refers to that ID; the old referent loses its use.
  CVorIDSwizzler byID;
  byID.setStoredID(13);
  EXPECT_TRUE(ref->isDifferentValue(owner, kVorIDSwizzlerType, &byID));
  EXPECT_TRUE(ref->setDifferentValue(owner, kVorIDSwizzlerType, &byID));
  EXPECT_EQ(owner->fRef.getStoredID(), 13);
  EXPECT_EQ(a->removes, 1);
  // The field already refers to 13, so setting the same ID again reports no change even though
  // neither side has an object loaded.
  EXPECT_FALSE(ref->setDifferentValue(owner, kVorIDSwizzlerType, &byID));
  EXPECT_FALSE(ref->isDifferentValue(owner, kVorIDSwizzlerType, &byID));

  // A Long is not a reference.
  VorLong number = 11;
  EXPECT_FALSE(ref->setValue(owner, kVorLongType, &number));
  EXPECT_EQ(owner->fRef.getStoredID(), 13);
}

TEST_F(VorIDSwizzlerMemberTest, UpdateCopiesTheEffectiveIDAndLetsAStaleReferentGo) {
  TVorSwizzler<VorTestOwner> source, destination;
  VorNewOwner(source, database);
  VorNewOwner(destination, database);
  // setLoaded leaves the stored ID at 0. A copy of that raw value would lose the reference, so
  // update must take the loaded object's ID, 13.
  source->fRef.setLoaded(b);  // loaded, its stored ID not refreshed yet
  destination->fRef.assignIDSwizzler(VorTestReferent::kClassID, a);
  ref->update(destination, destination, source);
  EXPECT_EQ(destination->fRef.getStoredID(), 13);
  // The destination held a with ID 11, which does not match the copied 13. Keeping it loaded would
  // make the field name one object and return another.
  EXPECT_EQ(destination->fRef.getLoaded(), nullptr);
  EXPECT_EQ(a->getRefCount(), 1);
  // The owner is the destination and not the source's owner, so a later get loads through the
  // object that holds the field.
  EXPECT_EQ(destination->fRef.getOwner(), destination.get());
  EXPECT_EQ(destination->fRef.get(), b.get());
  EXPECT_TRUE(ref->isEqual(destination, source));

  // A destination already on the source's referent keeps it loaded.
  ref->update(destination, destination, source);
  EXPECT_EQ(destination->fRef.getLoaded(), b.get());

  // Revert empties the field completely: loaded object, stored ID and owner all go, so it cannot
  // load again until an owner is set.
  EXPECT_TRUE(ref->revert(destination));
  EXPECT_EQ(destination->fRef.getLoaded(), nullptr);
  EXPECT_EQ(destination->fRef.getStoredID(), 0);
  EXPECT_EQ(destination->fRef.getOwner(), nullptr);
}

TEST_F(VorIDSwizzlerMemberTest, AdoptingANewReferentUntiesThePreviousOne) {
  TVorSwizzler<VorTestOwner> owner;
  // A stored owner again, so that the uses of a and b can be counted as the reference moves from
  // one to the other.
  VorNewOwner(owner, database, 64, 3);
  EXPECT_TRUE(owner->adopt(kVorTestLinkedTag, a));
  EXPECT_EQ(owner->fLinked.getLoaded(), a.get());
  EXPECT_EQ(a->fBack.getLoaded(), owner.get());

  EXPECT_TRUE(owner->adopt(kVorTestLinkedTag, b));
  EXPECT_EQ(owner->fLinked.getLoaded(), b.get());
  // One adopt call changes three objects: the owner now points to b, b points back to the owner,
  // and a drops its link to the owner.
  EXPECT_EQ(b->fBack.getLoaded(), owner.get());
  // The previous referent let the owner go (it did not adopt it again).
  EXPECT_EQ(a->fBack.getStoredID(), 0);
  EXPECT_EQ(a->fBack.getLoaded(), nullptr);
  EXPECT_EQ(a->uses, 0);
  EXPECT_EQ(b->uses, 1);
  EXPECT_FALSE(owner->isBusy());
  EXPECT_FALSE(a->isBusy());
  EXPECT_EQ(owner->getDirtyState(), kVorChanged);

  // Orphan empties the field even when the named object is another.
  EXPECT_TRUE(linked->orphan(owner, owner, a, false));
  EXPECT_EQ(owner->fLinked.getLoaded(), nullptr);
  EXPECT_EQ(owner->fLinked.getStoredID(), 0);
  EXPECT_EQ(b->uses, 0);
}

TEST_F(VorIDSwizzlerMemberTest, TheIteratorSelectsTheObjectsOfTheReferencedID) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  // Only the ID is set and nothing is loaded, since the iterator's selection is built from the ID
  // alone.
  owner->fRef.setStoredID(11);
  TVorSwizzler<CVorIterator> iterator;
  ref->getIterator(iterator, owner, owner, nullptr, true, -1);
  ASSERT_EQ(database.iteratorSelections.size(), 1u);
  const CVorSelect& any = database.iteratorSelections[0];
  // Without a given selection the class is the general persistent one and the search is deep, so
  // the ID key alone narrows the result.
  EXPECT_EQ(any.getClassID(), kVorPersistID);
  EXPECT_TRUE(any.isDeep());
  auto* idKey = dynamic_cast<CVorIDKey*>(any.getKey().get());
  ASSERT_NE(idKey, nullptr);
  EXPECT_EQ(idKey->getObjectID(), 11);

  // A given selection keeps its class, depth and order; its key joins the
  // ID key in an AND key.
  CVorOrder order;
  order.addTag(kVorTestKeyTag);
  TVorSwizzler<CVorKey> given(new CVorIDKey(5));
  CVorSelect select(0x00C2FFFFu, false, given.get(), &order);
  ref->getIterator(iterator, owner, owner, &select, false, 3);
  ASSERT_EQ(database.iteratorSelections.size(), 2u);
  const CVorSelect& both = database.iteratorSelections[1];
  EXPECT_EQ(both.getClassID(), 0x00C2FFFFu);
  EXPECT_FALSE(both.isDeep());
  EXPECT_TRUE(both.getOrder() == order);
  auto* andKey = dynamic_cast<CVorAndKey*>(both.getKey().get());
  ASSERT_NE(andKey, nullptr);
  // The given key is joined as the same object, not as a copy, and comes second; the ID key is
  // term 0.
  EXPECT_EQ(andKey->getTermAtOffset(1), given.get());
  EXPECT_EQ(static_cast<CVorIDKey*>(andKey->getTermAtOffset(0))->getObjectID(), 11);

  // ID 0 selects nothing rather than everything; no database, no iterator.
  owner->fRef.setStoredID(0);
  ref->getIterator(iterator, owner, owner, nullptr, true, -1);
  EXPECT_FALSE(database.iteratorSelections[2].getKey()->hasFlag(kVorKeyNoValue));
  // The parent is the owner's way to its database. With it gone the call records no further
  // selection, so the count stays at three.
  owner->setParent(nullptr);
  ref->getIterator(iterator, owner, owner, nullptr, true, -1);
  EXPECT_EQ(database.iteratorSelections.size(), 3u);

  TVorSwizzler<CVorKey> key(ref->getKey());
  ASSERT_NE(dynamic_cast<CVorIDKey*>(key.get()), nullptr);
  EXPECT_FALSE(key->hasFlag(kVorKeyNoValue));
}

TEST_F(VorIDSwizzlerMemberTest, RelativesAreTheLoadedReferent) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  EXPECT_EQ(ref->getRelativeCount(owner, owner), 0);
  owner->fRef.setStoredID(11);
  // The count comes from the stored ID without a search. A count of 1 therefore does not promise
  // an object: getRelative still yields null until the referent is loaded.
  EXPECT_EQ(ref->getRelativeCount(owner, owner), 1);
  CVorSwizzler relative;
  ref->getRelative(relative, owner, owner);
  EXPECT_EQ(relative, nullptr);  // nothing is loaded for it
  owner->fRef.setLoaded(a);
  ref->getRelative(relative, owner, owner);
  EXPECT_EQ(relative, a.get());
}

TEST_F(VorIDSwizzlerMemberTest, TheFactoryMakesBothSwizzlerMembers) {
  // The data type alone picks the member class. The caller owns the result, hence the unique_ptr.
  std::unique_ptr<CVorMember> counted(CVorMember::GetByDataType(kVorSwizzlerDataType, 8, 0x10C00001u, "P"));
  std::unique_ptr<CVorMember> byID(CVorMember::GetByDataType(kVorIDSwizzlerDataType, 16, 0x20C00001u, "R"));
  EXPECT_NE(dynamic_cast<CVorSwizzlerMember*>(counted.get()), nullptr);
  ASSERT_NE(dynamic_cast<CVorIDSwizzlerMember*>(byID.get()), nullptr);
  // The factory is given no class for the referent, so the member falls back to the general
  // persistent class.
  EXPECT_EQ(byID->getRelativeClassID(), kVorPersistID);
  EXPECT_EQ(byID->getOffset(), 16);
  EXPECT_EQ(byID->getDataType(), kVorIDSwizzlerDataType);
  EXPECT_EQ(counted->getDataType(), kVorSwizzlerDataType);
}

}  // namespace
