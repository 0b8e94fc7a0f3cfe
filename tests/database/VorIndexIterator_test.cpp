// The index iterator: its class term (made once, the caller's key linked in
// and given back), copies beside their originals, the member index
// identifiers; over a database: walking, crossing from class to class,
// counting, fast advance, removal, reset, and the bounds of the class path
// and the owner list.
#include "database/VorIndexIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorTypedKey.h"
#include "support/VorFailure.h"
#include "trees/VorIndexID.h"

namespace {

constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;
constexpr VorTag kX = 0x5AC00078u;

TVorSwizzler<CVorKey> KeyOn(VorTag tag, VorLong value = 1) {
  return TVorSwizzler<CVorKey>(new TVorTypeKey<PVorLongType>(tag, value));
}

// An iterator over `classID` with `key`, not reset (it stands on nothing).
TVorSwizzler<CVorIndexIterator> Unplaced(CVorDatabase* database, VorClassID classID, CVorKey* key,
                                         bool deep = true) {
  CVorSelect select(classID, deep, key, static_cast<const CVorOrder*>(nullptr));
  return TVorSwizzler<CVorIndexIterator>(new CVorIndexIterator(database, &select, true, 0, false));
}

// The AND key that is the base's key while the class term is in force.
CVorAndKey* AndKeyOf(CVorIndexIterator* iterator) {
  return dynamic_cast<CVorAndKey*>(iterator->CVorIteratorBase::getKey());
}

using VorIndexIteratorKeyTest = VorObjectTest;

TEST_F(VorIndexIteratorKeyTest, WithoutASelectionTheIteratorWalksEveryClassDeep) {
  TVorSwizzler<CVorIndexIterator> it(new CVorIndexIterator(db.get(), nullptr, true, 7, false));
  EXPECT_EQ(it->getClassID(), 0x83690000u);
  EXPECT_EQ(it->getObjClassID(), kVorPersistID);
  EXPECT_TRUE(it->isDeep());
  EXPECT_EQ(it->getCurrentClass(), kVorPersistID);
  EXPECT_EQ(it->getKey(), nullptr);
  // The base walks by the null tag; the selection's own order is empty.
  ASSERT_EQ(it->getVerb().fOrder.getCount(), 1);
  EXPECT_EQ(it->getVerb().fOrder.getTag(0), kVorNullTag);
  EXPECT_EQ(it->getSelectionOrder().getCount(), 0);
  EXPECT_EQ(it->getVerb().fObjClassID, kVorPersistID);
  EXPECT_EQ(it->getDatabase(), db.get());
  EXPECT_EQ(it->getUserValue(), 7);
}

TEST_F(VorIndexIteratorKeyTest, TheClassTermIsMadeOnceAndTheCallersKeyIsGivenBackUnlinked) {
  TVorSwizzler<CVorKey> key = KeyOn(kX);
  TVorSwizzler<CVorIndexIterator> it = Unplaced(db.get(), kA, key);
  it->setClassKey(0);  // nothing in force: nothing happens
  EXPECT_EQ(it->CVorIteratorBase::getKey(), key.get());
  EXPECT_FALSE(it->isClassTermInForce());

  it->setClassKey(kB);
  ASSERT_TRUE(it->isClassTermInForce());
  CVorAndKey* made = AndKeyOf(it);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getTermCount(), 2);
  EXPECT_EQ(made->getTermAtOffset(0), key.get());
  EXPECT_EQ(it->getKey(), key.get());  // the caller's key, not the AND key
  EXPECT_EQ(it->getCurrentClass(), kB);
  auto* term = dynamic_cast<CVorClassKey*>(key->getNextTerm());
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->getClassID(), kB);
  EXPECT_TRUE(term->isDeep());

  // A change of class rewrites the term in place.
  it->setClassKey(kC);
  EXPECT_EQ(AndKeyOf(it), made);
  EXPECT_EQ(key->getNextTerm(), term);
  EXPECT_EQ(it->getCurrentClass(), kC);

  // Out: the caller's key is the base's key again, with no next term; the
  // path answers the current class.
  it->setClassKey(0);
  EXPECT_FALSE(it->isClassTermInForce());
  EXPECT_EQ(it->CVorIteratorBase::getKey(), key.get());
  EXPECT_EQ(key->getNextTerm(), nullptr);
  EXPECT_EQ(it->getCurrentClass(), kA);

  // In again: the same AND key and class term.
  it->setClassKey(kB);
  EXPECT_EQ(AndKeyOf(it), made);
  EXPECT_EQ(key->getNextTerm(), term);
  EXPECT_EQ(term->getClassID(), kB);
  EXPECT_EQ(made->getTermCount(), 2);

  // A new caller's key takes the old one's place ahead of the class term.
  TVorSwizzler<CVorKey> other = KeyOn(kX, 2);
  it->setKey(other);
  EXPECT_EQ(it->getKey(), other.get());
  EXPECT_EQ(key->getNextTerm(), nullptr);
  EXPECT_EQ(other->getNextTerm(), term);
  EXPECT_EQ(made->getTermCount(), 2);
  it->setKey(nullptr);
  EXPECT_EQ(it->getKey(), nullptr);
  EXPECT_EQ(made->getTermCount(), 1);
  EXPECT_EQ(other->getNextTerm(), nullptr);
  it->setKey(key);
  EXPECT_EQ(made->getTermAtOffset(0), key.get());
  EXPECT_EQ(made->getTermCount(), 2);

  // The destructor gives the caller's key back unlinked.
  it = nullptr;
  EXPECT_EQ(key->getNextTerm(), nullptr);
}

TEST_F(VorIndexIteratorKeyTest, WithoutACallersKeyTheClassTermStandsAlone) {
  TVorSwizzler<CVorIndexIterator> it = Unplaced(db.get(), kA, nullptr, false);
  it->setClassKey(0);
  EXPECT_EQ(it->CVorIteratorBase::getKey(), nullptr);
  // A tree shared with other classes must still give only the selection's
  // objects: the class term is the whole key.
  it->setClassKey(kA);
  ASSERT_TRUE(it->isClassTermInForce());
  EXPECT_EQ(AndKeyOf(it)->getTermCount(), 1);
  EXPECT_EQ(it->getKey(), nullptr);
  EXPECT_EQ(it->getCurrentClass(), kA);
  auto* term = dynamic_cast<CVorClassKey*>(AndKeyOf(it)->getTermAtOffset(0));
  ASSERT_NE(term, nullptr);
  EXPECT_FALSE(term->isDeep());  // the selection's deep flag
  it->setClassKey(0);
  EXPECT_EQ(it->CVorIteratorBase::getKey(), nullptr);
  EXPECT_FALSE(it->isClassTermInForce());
}

TEST_F(VorIndexIteratorKeyTest, ACopyHasAClassTermKeyOfItsOwn) {
  TVorSwizzler<CVorKey> key = KeyOn(kX);
  TVorSwizzler<CVorIndexIterator> it = Unplaced(db.get(), kA, key);
  it->setClassKey(kB);
  CVorKey* term = key->getNextTerm();
  TVorSwizzler<CVorIndexIterator> copy(it->clone());
  EXPECT_NE(copy->getID(), it->getID());
  ASSERT_TRUE(copy->isClassTermInForce());
  EXPECT_NE(AndKeyOf(copy), AndKeyOf(it));
  // The copy's caller key is a clone; the original's chain is untouched.
  ASSERT_NE(copy->getKey(), nullptr);
  EXPECT_NE(copy->getKey(), key.get());
  EXPECT_EQ(copy->getCurrentClass(), kB);
  EXPECT_EQ(key->getNextTerm(), term);
  EXPECT_EQ(AndKeyOf(it)->getTermCount(), 2);

  copy->setClassKey(kC);
  EXPECT_EQ(copy->getCurrentClass(), kC);
  EXPECT_EQ(it->getCurrentClass(), kB);
  copy->setClassKey(0);
  EXPECT_FALSE(copy->isClassTermInForce());
  EXPECT_TRUE(it->isClassTermInForce());
  EXPECT_EQ(key->getNextTerm(), term);
  EXPECT_EQ(AndKeyOf(it)->getTermCount(), 2);
  copy = nullptr;
  EXPECT_EQ(key->getNextTerm(), term);
  EXPECT_EQ(it->getKey(), key.get());

  // A copy made while the class term is out gets its own AND key too.
  it->setClassKey(0);
  TVorSwizzler<CVorIndexIterator> later(it->clone());
  later->setClassKey(kC);
  it->setClassKey(kB);
  EXPECT_NE(AndKeyOf(later), AndKeyOf(it));
  EXPECT_EQ(later->getCurrentClass(), kC);
  EXPECT_EQ(it->getCurrentClass(), kB);
  EXPECT_EQ(key->getNextTerm(), term);
}

// --- member index identifiers ---------------------------------------------------------------

// A member that answers the data type it is given.
class CTypedMember : public CVorMarkMember {
 public:
  CTypedMember(VorDataType type, VorTag tag) : CVorMarkMember(0, tag, "Typed"), fType(type) {}
  VorDataType getDataType() const override { return fType; }

 private:
  VorDataType fType;
};

constexpr VorTag kCharTag = VorFourCC('c', 'h', 'a', 'r');
constexpr VorTag kNativeTag = VorFourCC('n', 'a', 't', 'v');
constexpr VorTag kBlobUnicodeTag = VorFourCC('b', 'u', 'n', 'i');
constexpr VorTag kLongTag = VorFourCC('l', 'o', 'n', 'g');
constexpr VorTag kUShortTag = VorFourCC('u', 's', 'h', 'o');
constexpr VorTag kSecondTag = VorFourCC('s', 'e', 'c', 'd');
constexpr VorClassID kTyped = 0x7E5A0101u;
constexpr VorClassID kSecond = 0x7E5A0102u;

CVorRecordMember*& TypedRecord() {
  static CVorRecordMember* record = [] {
    CVorMember* chain = new CTypedMember(0x52C0, kCharTag);
    CVorMember* last = chain;
    for (auto [type, tag] : {std::pair<VorDataType, VorTag>{0x9CC0, kNativeTag}, {0xB8C0, kBlobUnicodeTag},
                             {0x5AC0, kLongTag}, {0x54C0, kUShortTag}}) {
      CVorMember* next = new CTypedMember(type, tag);
      last->setNext(next);
      last = next;
    }
    return new CVorRecordMember(chain, kVorNullTag, "Typed");
  }();
  return record;
}

CVorRecordMember*& SecondRecord() {
  static CVorRecordMember* record = new CVorRecordMember(new CTypedMember(0x68C0, kSecondTag), kVorNullTag,
                                                        "Second");
  return record;
}

TEST_F(VorIndexIteratorKeyTest, MemberIndexIdentifiersFoldTheMembersTypes) {
  new CVorMetaClass(kTyped, 0, "Typed", TypedRecord(), nullptr, nullptr, db.get(), false);
  new CVorMetaClass(kSecond, 0, "Second", SecondRecord(), nullptr, nullptr, db.get(), false);
  struct Case {
    VorTag tag;
    VorClassID second;
    VorClassID expected;
  };
  const Case cases[] = {
      // Tags that carry their data type need no metaclass.
      {0x5AC00078u, 0, 0x815A00A0u},  {0x52C00001u, 0, 0x815600A0u}, {0x54C00001u, 0, 0x815800A0u},
      {0x95C00001u, 0, 0x819400A0u},  {0x98C00001u, 0, 0x819400A0u}, {0x9CC00001u, 0, 0x819400A0u},
      {0xB5C00001u, 0, 0x81B400A0u},  {0xB8C00001u, 0, 0x81B400A0u}, {0x68C00001u, 0, 0x816800A0u},
      // Members of the class.
      {kCharTag, 0, 0x815600A0u},     {kNativeTag, 0, 0x819400A0u},  {kBlobUnicodeTag, 0, 0x81B400A0u},
      {kLongTag, 0, 0x815A00A0u},     {kUShortTag, 0, 0x815800A0u},
      // A member of the second class only.
      {kSecondTag, kSecond, 0x816800A0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CVorIndexID::GetIDByDBNClassIDNTag(db.get(), kTyped, c.tag, c.second), c.expected)
        << std::hex << c.tag;
  }
  // The classes live in the database's table only: the global one knows
  // none of their members, and a member neither class has is refused.
  VorExpectFails([] { CVorIndexID::GetIDByDBNClassIDNTag(nullptr, kTyped, kCharTag, 0); },
                 "No member for an index!");
  VorExpectFails([this] { CVorIndexID::GetIDByDBNClassIDNTag(db.get(), kTyped, kSecondTag, 0); },
                 "No member for an index!");
  EXPECT_EQ(CVorIndexID::GetIDByDBNClassIDNTag(nullptr, kTyped, 0x58C00001u, 0), 0x815800A0u);
}

}  // namespace
