// The persistent base's lookups: member types, names and keys of a class by
// tag, finding objects by selection and by ID, making objects of a class,
// new fellows and clones, unique keys, and relations by tag.
#include <gtest/gtest.h>

#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"
#include "text/VorString.h"

namespace {

// A class outside the application range, so without the built-in ID index,
// whose one member has no name.
class VorTestQuiet : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x8AC20003u;

  VorLong fSilent = 0;

  VorClassID getClassID() const override { return kClassID; }
  // The list is built on the first call and then shared by every instance through the static
  // pointer. The caller gets the address of that pointer, so it must not treat the list as
  // belonging to one object.
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = CreateMetadata(
        CVorRecordMember::JoinMembers(
            VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorTestQuiet::fSilent),
                                                       kVorTestOddTag, "")}),
            nullptr),
        kClassID);
    return &record;
  }
};

// Makes an owner for the registry. The new object goes straight into the caller's reference, which
// then holds it.
void MakeOwner(CVorSwizzler& result) { result = new VorTestOwner; }

class VorPersistValuesTest : public VorObjectsTest {
 protected:
  // The three classes differ on purpose: the owner has a factory and a name, while the other two
  // are registered with their members only. The lookups below need both kinds to show their
  // failure answers. The check at the end stops a test before it would use a null metaclass.
  void SetUp() override {
    VorObjectsTest::SetUp();
    installKeys();
    owner = registry.add(VorTestOwner::kClassID, *VorTestOwner().getMembers(), 0, &MakeOwner, "Owner");
    registry.add(VorTestReferent::kClassID, *VorTestReferent().getMembers());  // no factory, no name
    registry.add(VorTestQuiet::kClassID, *VorTestQuiet().getMembers());
    ASSERT_NE(owner, nullptr);
  }

  // Several tests declare a local owner object that hides this field, so they have to write
  // this->owner to reach the metaclass.
  CVorMetaClass* owner = nullptr;  // the owner's metaclass
};

constexpr VorClassID kOwner = VorTestOwner::kClassID;
constexpr VorClassID kQuiet = VorTestQuiet::kClassID;

TEST_F(VorPersistValuesTest, TypesAndNamesOfAClassByTag) {
  // A tag with its data type answers from itself, whatever the class.
  EXPECT_EQ(CVorPersistBase::GetTagType(nullptr, 0x0BADu, 0x5AC10000u), 0x5A);
  // The upper 16 bits of the tag are its data type and the top byte its type: 0x5AC10000 gives
  // 0x5AC1 and 0x5A. Neither a database nor a registered class is needed.
  EXPECT_EQ(CVorPersistBase::GetTagDataType(nullptr, 0x0BADu, 0x5AC10000u), 0x5AC1);
  // A four-letter tag is looked up in the class.
  EXPECT_EQ(CVorPersistBase::GetTagType(database.handle(), kOwner, kVorTestKeyTag), 0x5A);
  EXPECT_EQ(CVorPersistBase::GetTagDataType(nullptr, kOwner, kVorTestKeyTag), kVorLongDataType);
  // A missing member and an unregistered class give the same answer, so a caller can't tell the
  // two apart by it.
  EXPECT_EQ(CVorPersistBase::GetTagType(nullptr, kOwner, VorFourCC('N', 'o', 'n', 'e')), 0);
  EXPECT_EQ(CVorPersistBase::GetTagDataType(nullptr, 0x0BADu, kVorTestKeyTag), kVorNullDataType);
  EXPECT_EQ(CVorPersistBase::GetTagType(nullptr, 0x0BADu, kVorTestKeyTag), 0);
  CVorString name;
  EXPECT_TRUE(CVorPersistBase::GetTagName(nullptr, kOwner, kVorTestKeyTag, name));
  EXPECT_STREQ(name, "Key");
  EXPECT_FALSE(CVorPersistBase::GetTagName(nullptr, kQuiet, kVorTestOddTag, name));  // empty name
  EXPECT_FALSE(CVorPersistBase::GetTagName(nullptr, kOwner, VorFourCC('N', 'o', 'n', 'e'), name));
  EXPECT_FALSE(CVorPersistBase::GetTagName(nullptr, 0x0BADu, kVorTestKeyTag, name));

  TVorSwizzler<CVorKey> key;
  // The key's class follows from the member's type: a Long member gives a Long key that carries
  // the same tag.
  CVorPersistBase::GetTagKey(key, nullptr, kOwner, kVorTestKeyTag);
  ASSERT_NE(dynamic_cast<TVorTypeKey<PVorLongType>*>(key.get()), nullptr);
  EXPECT_EQ(key->getTag(), kVorTestKeyTag);
  EXPECT_EQ(key->getOperation(), 2);
  // The key still holds the result of the call above, so this shows that a class without a
  // metaclass empties the reference.
  CVorPersistBase::GetTagKey(key, nullptr, 0x0BADu, kVorTestKeyTag);  // no metaclass
  EXPECT_EQ(key, nullptr);
}

TEST_F(VorPersistValuesTest, TheTagKeySelectsObjectsWithThisObjectsValue) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database)->fKey = 42;
  TVorSwizzler<CVorKey> key;
  // Unlike the lookup by class, this one also puts the object's own value into the key, here 42
  // from fKey. The owner therefore matches its own key.
  owner->getTagKey(key, kVorTestKeyTag);
  auto* valueKey = dynamic_cast<TVorTypeKey<PVorLongType>*>(key.get());
  ASSERT_NE(valueKey, nullptr);
  VorLong value = 0;
  ASSERT_TRUE(valueKey->getValue(kVorLongType, &value));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(key->compare(owner, -1, nullptr), 2);
  owner->getTagKey(key, VorFourCC('N', 'o', 'n', 'e'));  // no member: left as it was
  EXPECT_EQ(key.get(), valueKey);
}

TEST_F(VorPersistValuesTest, FindByIDAndBySelection) {
  TVorSwizzler<VorTestReferent> a, b;
  VorNewReferent(a, database, 11)->fValue = 5;
  VorNewReferent(b, database, 13)->fValue = 6;
  // Starts out holding a, so that the null below proves the call cleared the reference and did not
  // merely leave it alone.
  CVorSwizzler found(a.get());
  CVorPersistBase::FindByID(found, database.handle(), VorTestReferent::kClassID, 0, true, -1);
  EXPECT_EQ(found, nullptr);  // ID 0: no search
  EXPECT_TRUE(database.searches.empty());
  CVorPersistBase::FindByID(found, database.handle(), VorTestReferent::kClassID, 13, true, -1);
  EXPECT_EQ(found, b.get());
  CVorPersistBase::FindByID(found, database.handle(), kOwner, 13, true, -1);  // another class
  EXPECT_EQ(found, nullptr);
  found = a.get();
  CVorPersistBase::FindByID(found, nullptr, VorTestReferent::kClassID, 13, true, -1);
  EXPECT_EQ(found, nullptr);  // no database
  // Only the two lookups of ID 13 with a database got as far as a search. ID 0 and the null
  // database were answered before one.
  EXPECT_EQ(database.searches.size(), 2u);

  const VorLong sixValue = 6;
  // Of the two objects only b has the value 6, so the search has to test the key and can't just
  // return the first object of the class.
  TVorSwizzler<CVorKey> six(VorNewTypedKey(kVorLongType, kVorTestValueTag, &sixValue));
  CVorPersistBase::Find(found, database.handle(), VorTestReferent::kClassID, true, six, -1);
  EXPECT_EQ(found, b.get());
  // With neither class nor key set, the selection accepts any object, and a was made before b.
  CVorSelect any;
  CVorPersistBase::Find(found, database.handle(), &any, -1);
  EXPECT_EQ(found, a.get());
}

TEST_F(VorPersistValuesTest, ObjectsOfAClassAndTheirMetaclass) {
  CVorSwizzler made;
  CVorPersistBase::GetByClassID(made, kOwner, nullptr);
  ASSERT_NE(dynamic_cast<VorTestOwner*>(made.get()), nullptr);
  // The reference still holds the owner made above; a class without a factory must replace it with
  // null.
  CVorPersistBase::GetByClassID(made, VorTestReferent::kClassID, database.handle());  // no factory
  EXPECT_EQ(made, nullptr);

  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  EXPECT_EQ(owner->getMetaClass(nullptr), this->owner);
  CVorString name;
  owner->getClassName(name);
  EXPECT_STREQ(name, "Owner");
  TVorSwizzler<VorTestReferent> a;
  VorNewReferent(a, database, 11);
  a->getClassName(name);
  // The string held "Owner" before the call, so a class without a name clears it and leaves no old
  // text behind.
  EXPECT_STREQ(name, "");
}

TEST_F(VorPersistValuesTest, AnotherAndACloneOfAStoredObject) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3)->fKey = 42;
  owner->setFlags(VorUShort(owner->getFlags() | CVorPersistBase::kTemporaryFlag));
  // Only the ID is set and no object with ID 11 exists in this test, so the clone has to take over
  // the reference without loading it.
  owner->fRef.setStoredID(11);

  CVorSwizzler another;
  owner->getAnother(another, nullptr);  // no database given: not added
  auto* fresh = dynamic_cast<VorTestOwner*>(another.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getMark(), 0u);
  // A fellow shares the class but not the values: its fKey is 0, not the source's 42.
  EXPECT_EQ(fresh->fKey, 0);

  owner->getAnother(another, database.handle());  // added at once: space and an ID
  fresh = static_cast<VorTestOwner*>(another.get());
  EXPECT_NE(fresh->getMark(), 0u);
  // The database assigns the ID; the source's ID 3 is not passed on, in contrast to the clone
  // below.
  EXPECT_EQ(fresh->getID(), 100);

  CVorSwizzler copy;
  owner->clone(copy);
  auto* clone = dynamic_cast<VorTestOwner*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->getMark(), 0u);
  EXPECT_EQ(clone->fKey, 42);
  EXPECT_EQ(clone->getID(), 3);  // the source's ID, as conversion needs
  EXPECT_EQ(clone->fRef.getStoredID(), 11);
  EXPECT_NE(clone->getFlags() & CVorPersistBase::kTemporaryFlag, 0);
  EXPECT_EQ(clone->getFlags() & CVorPersistBase::kReadFieldMask,
            owner->getFlags() & CVorPersistBase::kReadFieldMask);
}

TEST_F(VorPersistValuesTest, TheUniqueKeyComesFromTheKeyManagerOfTheFirstIndex) {
  // The key manager below is a lambda without captures, so it can report what it was asked only
  // through statics. They outlive the test, which is why asked is reset before use.
  static const CVorPersistBase* asked = nullptr;
  static VorULong selector = 0;
  asked = nullptr;
  // An ID index of a test family, flag bits 0x2000 and 0x0020 set.
  constexpr VorClassID kIndex = 0x81C12097u;
  // The family is registered without the bits of 0xFC20: 0x81C12097 becomes 0x81C10097. A request
  // for the full index class still has to reach this manager.
  registry.add(kIndex & ~0xFC20u, 0, nullptr, "TestIDNode",
               [](void* result, VorULong which, const void* subject, const void*, const void*) {
                 // Both casts from void pointers are unchecked. They hold only as long as
                 // getUniqueKey passes the object as its persistent base and the result as a
                 // reference to a key.
                 asked = static_cast<const CVorPersistBase*>(subject);
                 selector = which;
                 auto* key = static_cast<TVorSwizzler<CVorKey>*>(result);
                 *key = new CVorIDKey(asked->getID());
               });
  TVorSwizzler<VorTestQuiet> quiet(new VorTestQuiet);
  quiet->setParent(&database);
  quiet->setID(5);
  TVorSwizzler<CVorKey> key;
  quiet->getUniqueKey(key);  // the class has no index
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(asked, nullptr);
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  CVorOrder order;
  order.addTag(kVorObjectIDTag);
  this->owner->addIndex(new CVorIndex(kIndex, kOwner, order));  // takes the built-in's place
  // The unique key is asked of the first index in the list, so the test index must stand there
  // before the call.
  ASSERT_EQ(this->owner->getIndexList()->fIndexClassID, kIndex);
  owner->getUniqueKey(key);
  EXPECT_EQ(asked, owner.get());
  EXPECT_EQ(selector, VorFourCC('v', 'g', 'k', 'y'));
  ASSERT_NE(dynamic_cast<CVorIDKey*>(key.get()), nullptr);
  // The manager built the key from the object it was handed, so the ID is the owner's 3 and not
  // the 5 of the quiet object.
  EXPECT_EQ(static_cast<CVorIDKey*>(key.get())->getObjectID(), 3);
}

TEST_F(VorPersistValuesTest, RelationsByTagNeedAMemberAndADatabase) {
  TVorSwizzler<VorTestReferent> a;
  VorNewReferent(a, database, 11);
  TVorSwizzler<VorTestOwner> loose;
  // The tag and the object to tie are both valid here, so the missing database alone makes these
  // calls fail.
  VorNewOwner(loose, database, 64, 3)->setParent(nullptr);
  EXPECT_FALSE(loose->adopt(kVorTestRefTag, a));
  EXPECT_FALSE(loose->orphan(kVorTestRefTag, a, false));
  EXPECT_FALSE(loose->orphanAll());

  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  EXPECT_FALSE(owner->adopt(VorFourCC('N', 'o', 'n', 'e'), a));
  // The three tags reach three kinds of member: a reference that holds the loaded object, a plain
  // pointer, and one checked here by its ID. One call has to set each in its own way.
  EXPECT_TRUE(owner->adopt(kVorTestRefTag, a));
  EXPECT_TRUE(owner->adopt(kVorTestPointerTag, a));
  EXPECT_TRUE(owner->adopt(kVorTestOddTag, a));
  EXPECT_EQ(owner->fRef.getLoaded(), a.get());
  EXPECT_EQ(owner->fPointer, a.get());
  EXPECT_EQ(owner->fOdd.getID(), 11);
  EXPECT_EQ(owner->getRelativeCount(kVorTestRefTag), 1);
  EXPECT_FALSE(owner->orphanAll());  // never stored
  // The null tag unties every member of the record.
  EXPECT_TRUE(owner->orphan(kVorNullTag, a, false));
  EXPECT_EQ(owner->fRef.getStoredID(), 0);
  EXPECT_EQ(owner->fPointer, nullptr);
  EXPECT_TRUE(!owner->fOdd);
  // Tying and untying must not leave the owner marked busy once they return.
  EXPECT_FALSE(owner->isBusy());
}

}  // namespace
