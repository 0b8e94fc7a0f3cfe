// The index iterator: its class term (made once, the caller's key linked in
// and given back), copies beside their originals, the member index
// identifiers; over a database: walking, crossing from class to class,
// counting, fast advance, removal, reset, and the bounds of the class path
// and the owner list.
#include "database/extents/VorIndexIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorIteratorTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorSavedValue.h"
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

// --- walks over a database ------------------------------------------------------------------

// A walk handed out by the database, standing on its first match.
TVorSwizzler<CVorIterator> Walk(CVorDatabase* database, VorClassID classID, bool deep, bool forward,
                                CVorKey* key = nullptr, const CVorOrder* order = nullptr) {
  CVorSelect select(classID, deep, key, order);
  TVorSwizzler<CVorIterator> it;
  database->getIterator(it, &select, forward, 0, true);
  return it;
}

// The objects of A (a1, a2), B below A (b1, b2, b3) and C below A (c1),
// added in that order, so that IDs rise along the walk.
class VorIndexIteratorWalkTest : public VorObjectTest {
 public:
  ~VorIndexIteratorWalkTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectTest::SetUp();
    for (VorClassID classID : {kA, kA, kB, kB, kB, kC}) ids.push_back(Add(classID)->getID());
  }

  TVorSwizzler<CVorIterator> Iterate(VorClassID classID, bool deep, bool forward, CVorKey* key = nullptr,
                                     const CVorOrder* order = nullptr) {
    return Walk(db, classID, deep, forward, key, order);
  }

  std::vector<VorObjectID> Pick(std::initializer_list<int> positions) const {
    std::vector<VorObjectID> picked;
    for (int p : positions) picked.push_back(ids[p]);
    return picked;
  }

  std::vector<VorObjectID> ids;  // a1 a2 b1 b2 b3 c1
};

TEST_F(VorIndexIteratorWalkTest, AWalkCrossesFromClassToClassBothWaysAndOnlyADeepOneCrosses) {
  // The test classes live in the database's table only: crossing checks
  // the classes it lands on there, not only in the global table.
  ASSERT_EQ(CVorMetaClassBase::FindByID(kB), nullptr);
  struct Case {
    VorClassID classID;
    bool deep, forward;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {kA, true, true, {0, 1, 2, 3, 4, 5}},  {kA, true, false, {5, 4, 3, 2, 1, 0}},
      {kA, false, true, {0, 1}},             {kA, false, false, {1, 0}},
      {kB, true, true, {2, 3, 4}},           {kC, true, false, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.classID << " deep " << c.deep << " forward " << c.forward);
    TVorSwizzler<CVorIterator> it = Iterate(c.classID, c.deep, c.forward);
    ASSERT_NE(it, nullptr);
    std::vector<VorObjectID> expected;
    for (int p : c.expected) expected.push_back(ids[p]);
    EXPECT_EQ(VorRestIDs(it, 1000), expected);
    // Exhausted in its own direction; a deep walk has left the last tree.
    EXPECT_EQ(it->getState(), kVorNextDone);
    if (c.deep) {
      EXPECT_EQ(it->getNode(), nullptr);
      EXPECT_FALSE(it->isValid());
    }
    // Stepping back re-enters the walk at its last match.
    CVorSwizzler slot;
    it->previousObject(slot);
    EXPECT_EQ(VorSlotID(slot), expected.back());
    it->previousObject(slot);
    if (expected.size() > 1) {
      EXPECT_EQ(VorSlotID(slot), expected[expected.size() - 2]);
    }
    // A reset starts the walk again from its first match.
    it->reset();
    EXPECT_EQ(VorRestIDs(it, 1000), expected);
  }
}

TEST_F(VorIndexIteratorWalkTest, AdvanceAnswersWhetherItStandsOnAMatchAndTheEndStateFollowsTheDirection) {
  TVorSwizzler<CVorIterator> it = Iterate(kA, true, true);
  for (int i = 1; i < 6; ++i) {
    EXPECT_TRUE(it->advance(1)) << i;
    EXPECT_EQ(VorCurrentID(it), ids[i]);
  }
  EXPECT_FALSE(it->advance(1));
  EXPECT_EQ(it->getState(), kVorNextDone);
  // Leaps count matches across classes too, forward and back.
  it->reset();
  EXPECT_TRUE(it->leap(4));
  EXPECT_EQ(VorCurrentID(it), ids[4]);
  EXPECT_TRUE(it->leap(-3));
  EXPECT_EQ(VorCurrentID(it), ids[1]);
  EXPECT_FALSE(it->leap(5));
  // Against its own direction a forward walk ends in kVorPreviousDone.
  it->reset();
  EXPECT_FALSE(it->advance(-1));
  EXPECT_EQ(it->getState(), kVorPreviousDone);
  EXPECT_FALSE(it->isValid());
  // A walk that is not deep stops at the end of its class's tree.
  TVorSwizzler<CVorIterator> shallow = Iterate(kA, false, true);
  EXPECT_TRUE(shallow->advance(1));
  EXPECT_FALSE(shallow->advance(1));
  EXPECT_NE(shallow->getNode(), nullptr) << "it never crossed away";
  EXPECT_EQ(shallow->fastAdvance(5), 5);
}

TEST_F(VorIndexIteratorWalkTest, FastAdvanceCountsEntriesAcrossClassesAndAnswersWhatIsLeft) {
  const std::vector<VorObjectID> forward = Pick({0, 1, 2, 3, 4, 5});
  const VorLong n = VorLong(forward.size());
  for (VorLong k = 0; k <= n + 2; ++k) {
    SCOPED_TRACE(k);
    TVorSwizzler<CVorIterator> it = Iterate(kA, true, true);
    const VorLong left = it->fastAdvance(k);
    if (k < n) {
      EXPECT_EQ(left, 0);
      EXPECT_EQ(VorCurrentID(it), forward[k]);
      // And back again to the start.
      EXPECT_EQ(it->fastAdvance(-k), 0);
      EXPECT_EQ(VorCurrentID(it), forward[0]);
    } else {
      EXPECT_EQ(left, k - (n - 1));
    }
  }
  // Backward from the last object of a forward walk, across classes.
  TVorSwizzler<CVorIterator> it = Iterate(kA, true, true);
  ASSERT_EQ(it->fastAdvance(n - 1), 0);
  EXPECT_EQ(it->fastAdvance(-(n + 1)), -2);
  // From the end of the walk, where it stands on no node, a move back
  // lands on the last object first.
  TVorSwizzler<CVorIterator> ended = Iterate(kA, true, true);
  ASSERT_EQ(VorRestIDs(ended, 1000).size(), forward.size());
  ASSERT_EQ(ended->getNode(), nullptr);
  EXPECT_EQ(ended->fastAdvance(-1), 0);
  EXPECT_EQ(VorCurrentID(ended), forward.back());
  EXPECT_EQ(ended->fastAdvance(-4), 0);
  EXPECT_EQ(VorCurrentID(ended), forward[1]);
  // A backward walk moves down the trees with a negative count.
  TVorSwizzler<CVorIterator> back = Iterate(kA, true, false);
  EXPECT_EQ(back->fastAdvance(-3), 0);
  EXPECT_EQ(VorCurrentID(back), ids[2]);
}

TEST_F(VorIndexIteratorWalkTest, CountsComeFromTheCatalogueWithoutAKeyAndFromAFreshWalkWithOne) {
  struct Case {
    VorClassID classID;
    bool deep;
    VorLong withoutKey;
    VorLong inRange;  // of the IDs a2 .. b2
  };
  const Case cases[] = {{kA, true, 6, 3}, {kA, false, 2, 1}, {kB, true, 3, 2}, {kC, false, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.classID << " deep " << c.deep);
    EXPECT_EQ(Iterate(c.classID, c.deep, true)->getCount(), c.withoutKey);
    TVorSwizzler<CVorKey> range(new CVorRangeKey(new CVorIDKey(ids[1]), new CVorIDKey(ids[3])));
    TVorSwizzler<CVorIterator> it = Iterate(c.classID, c.deep, true, range);
    EXPECT_EQ(it->getCount(), c.inRange);
    // Counting walks an iterator of its own: this one has not moved.
    std::vector<VorObjectID> rest = VorRestIDs(it, 1000);
    EXPECT_EQ(VorLong(rest.size()), c.inRange);
  }
}

TEST_F(VorIndexIteratorWalkTest, RemovingTheCurrentObjectLeavesTheNextMatch) {
  TVorSwizzler<CVorIterator> it = Iterate(kA, true, true);
  EXPECT_EQ(it->removeCurrent(), 1);  // a1: a2 follows in the same tree
  EXPECT_EQ(VorCurrentID(it), ids[1]);
  EXPECT_EQ(it->removeCurrent(), 1);  // a2, the last of A: on into B
  EXPECT_EQ(VorCurrentID(it), ids[2]);
  ASSERT_TRUE(it->advance(1));
  EXPECT_EQ(it->removeCurrent(), 1);  // b2
  EXPECT_EQ(VorCurrentID(it), ids[4]);
  EXPECT_EQ(VorRestIDs(it, 1000), Pick({4, 5}));
  // Standing on no match, nothing is removed.
  EXPECT_EQ(it->removeCurrent(), 0);
  EXPECT_EQ(VorRestIDs(Iterate(kA, true, true), 1000), Pick({2, 4, 5}));
  EXPECT_EQ(db->getObjectCount(kA, true), 3);
  // The last object of the whole walk: nothing follows it, and the
  // iterator stays within the walk.
  TVorSwizzler<CVorIterator> last = Iterate(kA, true, true);
  ASSERT_EQ(last->fastAdvance(2), 0);
  ASSERT_EQ(VorCurrentID(last), ids[5]);
  EXPECT_EQ(last->removeCurrent(), 1);
  EXPECT_NE(VorCurrentID(last), ids[5]);
  EXPECT_EQ(VorRestIDs(Iterate(kA, true, false), 1000), Pick({4, 2}));
}

TEST_F(VorIndexIteratorWalkTest, ABackwardWalkRemovingAtAClassBoundaryGoesOnIntoTheClassBefore) {
  TVorSwizzler<CVorIterator> it = Iterate(kA, true, false);  // c1 b3 b2 b1 a2 a1
  ASSERT_EQ(it->fastAdvance(-3), 0);
  ASSERT_EQ(VorCurrentID(it), ids[2]);  // b1, the last of B this way
  EXPECT_EQ(it->removeCurrent(), 1);
  EXPECT_EQ(VorCurrentID(it), ids[1]);
  EXPECT_EQ(VorRestIDs(it, 1000), Pick({1, 0}));
  EXPECT_EQ(VorRestIDs(Iterate(kA, true, true), 1000), Pick({0, 1, 3, 4, 5}));
}

TEST_F(VorIndexIteratorWalkTest, ACopyWalksBesideItsOriginal) {
  TVorSwizzler<CVorKey> range(new CVorRangeKey(new CVorIDKey(ids[1]), new CVorIDKey(ids[5])));
  TVorSwizzler<CVorIterator> it = Iterate(kA, true, true, range);
  ASSERT_TRUE(it->advance(1));  // b1, over in B's tree
  TVorSwizzler<CVorIterator> copy(it->clone());
  EXPECT_EQ(copy->getClassID(), CVorIndexIterator::kClassID);
  EXPECT_EQ(VorCurrentID(copy), ids[2]);
  // Each goes its own way; neither disturbs the other.
  EXPECT_EQ(VorRestIDs(copy, 1000), Pick({2, 3, 4, 5}));
  EXPECT_EQ(VorCurrentID(it), ids[2]);
  CVorSwizzler slot;
  it->previousObject(slot);
  EXPECT_EQ(VorSlotID(slot), ids[1]);
  copy->reset();
  EXPECT_EQ(VorRestIDs(copy, 1000), Pick({1, 2, 3, 4, 5}));
  EXPECT_EQ(VorRestIDs(it, 1000), Pick({1, 2, 3, 4, 5}));
}

TEST_F(VorIndexIteratorWalkTest, AddHereResetsAnIteratorThatStandsOnNothing) {
  TVorSwizzler<CVorIterator> it = Iterate(kA, true, true);
  EXPECT_EQ(VorRestIDs(it, 1000).size(), 6u);
  ASSERT_EQ(it->getNode(), nullptr);
  TVorSwizzler<VorNestingThing> more(new VorNestingThing(kA));
  it->addHere(more, false);
  EXPECT_NE(more->getID(), 0);
  std::vector<VorObjectID> expected = Pick({0, 1});
  expected.push_back(more->getID());
  for (int p : {2, 3, 4, 5}) expected.push_back(ids[p]);
  EXPECT_EQ(VorRestIDs(it, 1000), expected);
  EXPECT_EQ(db->getObjectCount(kA, false), 3);
}

// --- shared trees and the bounds of 32 ---------------------------------------------------------

using VorIndexIteratorSharedTest = VorObjectTest;

TEST_F(VorIndexIteratorSharedTest, AnOrderServedByASharedTreeGivesEachObjectOnceAndOnlyTheSelections) {
  // A's second index, on X, is inherited by B: one tree holds A's and B's
  // objects (an ID list: in ID order whatever the order says).
  AddIDListIndex(kA, kA, {kX});
  AddIDListIndex(kB, kA, {kX});
  std::vector<VorObjectID> a, b, c;
  for (VorClassID classID : {kA, kB, kA, kB, kC}) {
    VorObjectID id = Add(classID)->getID();
    (classID == kA ? a : classID == kB ? b : c).push_back(id);
  }
  CVorOrder order;
  order.addTag(kX);
  auto walk = [&](VorClassID classID, bool deep) {
    return VorRestIDs(Walk(db, classID, deep, true, nullptr, &order), 1000);
  };
  EXPECT_EQ(walk(kA, true), (std::vector<VorObjectID>{a[0], b[0], a[1], b[1], c[0]}))
      << "B's objects came through A's tree: B is passed over";
  // Stepping back from the end walks the same objects in reverse: B,
  // passed over on the way out, is passed over on the way back.
  {
    TVorSwizzler<CVorIterator> it = Walk(db, kA, true, true, nullptr, &order);
    ASSERT_EQ(VorRestIDs(it, 1000).size(), 5u);
    std::vector<VorObjectID> back;
    CVorSwizzler slot;
    it->previousObject(slot);
    for (int guard = 0; slot != nullptr && guard < 100; ++guard) {
      back.push_back(VorSlotID(slot));
      it->previousObject(slot);
    }
    EXPECT_EQ(back, (std::vector<VorObjectID>{c[0], b[1], a[1], b[0], a[0]}));
    // A copy made before the start walks forward again on a list of its
    // own.
    TVorSwizzler<CVorIterator> copy(it->clone());
    copy->nextObject(slot);
    it->reset();
    EXPECT_EQ(VorRestIDs(copy, 1000), (std::vector<VorObjectID>{a[0], b[0], a[1], b[1], c[0]}));
    EXPECT_EQ(VorRestIDs(it, 1000), (std::vector<VorObjectID>{a[0], b[0], a[1], b[1], c[0]}));
  }
  EXPECT_EQ(walk(kA, false), a) << "the class term keeps B's objects out";
  EXPECT_EQ(walk(kB, false), b);
  EXPECT_EQ(walk(kB, true), b);
  // C keeps no tree on X: its objects are sorted through a temporary query.
  EXPECT_EQ(walk(kC, true), c);
}

TEST_F(VorIndexIteratorSharedTest, OverClassesThatAreAllEmptyTheIteratorStandsOnNoNode) {
  ASSERT_TRUE(Enter(kB));
  ASSERT_TRUE(Enter(kC));
  for (bool forward : {true, false}) {
    TVorSwizzler<CVorIterator> it = Walk(db, kA, true, forward);
    EXPECT_EQ(it->getNode(), nullptr);
    EXPECT_EQ(it->getState(), kVorNoNode);
    CVorSwizzler slot;
    it->nextObject(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(it->advance(1));
    EXPECT_EQ(it->getCount(), 0);
  }
}

TEST_F(VorIndexIteratorSharedTest, AClassTreeDeeperThanThePathEndsWithTheDepthError) {
  // A chain of classes below A, each below the one before; one object in
  // the deepest. 32 levels walk; 33 cannot be recorded on the path.
  std::vector<VorClassID> chain{kA};
  for (VorClassID k = 1; k <= 32; ++k) {
    chain.push_back(0x7E5A0200u + k);
    new CVorMetaClass(chain.back(), chain[chain.size() - 2], "Deep", CVorPersistBase::FMembers, nullptr,
                      nullptr, db.get(), false);
  }
  const VorObjectID at32 = Add(chain[31])->getID();
  EXPECT_EQ(VorRestIDs(Walk(db, kA, true, true), 1000), std::vector<VorObjectID>{at32});
  Add(chain[32]);
  ExpectPathTooDeep([&] { VorRestIDs(Walk(db, kA, true, true), 1000); });
}

TEST_F(VorIndexIteratorSharedTest, AWalkThatMeetsMoreSharedTreesThanTheOwnerListHoldsEndsWithItsError) {
  // Below A: owners O1 .. On, each with a tree on X that its subclass Si
  // shares, one object in each owner. A's own tree on X serves the order.
  AddIDListIndex(kA, kA, {kX});
  int built = 0;
  auto build = [&](int owners) {
    for (int i = built; i < built + owners; ++i) {
      const VorClassID owner = 0x7E5A0400u + VorClassID(2 * i);
      const VorClassID sub = owner + 1;
      new CVorMetaClass(owner, kA, "Owner", CVorPersistBase::FMembers, nullptr, nullptr, db.get(), false);
      new CVorMetaClass(sub, owner, "Sharer", CVorPersistBase::FMembers, nullptr, nullptr, db.get(), false);
      AddIDListIndex(owner, owner, {kX});
      AddIDListIndex(sub, owner, {kX});
      Add(owner);
      Add(sub);
    }
    built += owners;
  };
  CVorOrder order;
  order.addTag(kX);
  auto walk = [&] { return int(VorRestIDs(Walk(db, kA, true, true, nullptr, &order), 1000).size()); };
  build(CVorIndexOwnerList::kRoom);
  EXPECT_EQ(walk(), 2 * CVorIndexOwnerList::kRoom);
  build(1);
  // The process-wide context the walk sets comes back when the error
  // passes.
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, 0x7E5A0999u);
  TVorSavedValue<CVorOrder> sysOrder(CVorMetaClassBase::FSysOrder, CVorOrder());
  testing::internal::CaptureStdout();
  VorCode code = 0;
  try {
    walk();
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(CVorMetaClassBase::FObjClassID, 0x7E5A0999u);
  EXPECT_EQ(CVorMetaClassBase::FSysOrder.getCount(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many shared index trees in one walk!\n");
  EXPECT_EQ(code, kVorOwnerListFull);
}

}  // namespace
