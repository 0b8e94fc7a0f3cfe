// Metaclasses: the built-in ID index rule, superclasses, the index list,
// attributes, keys, objects made by class, holders, and the registry's
// static functions over plain table doubles.
#include "objects/VorMetaClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/VorComplexMember.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorEnvironment.h"
#include "tests/objects/support/VorMetaTableDouble.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "types/VorType.h"

namespace {

// Builds metaclasses that register themselves on construction in tables supplied by
// CVorMetaTablesDouble, then queries them directly or through the static lookup functions of
// CVorMetaClassBase. The fixture's make keeps one reference in held while the table keeps another,
// so the raw pointers used by the tests stay valid even after a table is released. From there the
// tests change index lists, read attributes and members, or have objects and keys made through
// factories. Factories and members leave their traces in globals, which SetUp clears before each
// test.
constexpr VorTag kLongTag = 0x5AC0636Eu;   // carries its type (bit 23)
// Bit 23 is the top bit of the second byte. In 0x5AC0636E that byte is 0xC0, so the bit is set and
// the first byte, 0x5A, is the type. Here the byte is 0x6E, the bit is clear, and 0x43 is just a
// letter.
constexpr VorTag kCountTag = 0x436E7421u;  // a four-character tag: type from the member
constexpr VorTag kGuidTag = 0x47756964u;

// A metaclass keeps the address of its member list variable, not the list itself. The default for
// make is therefore a global, which outlives the metaclasses that point at it.
CVorRecordMember* gNoRecord = nullptr;

// Counts the constructions VorCallGetOne asks for.
int gConstructed = 0;
// Holds no reference. It is compared with the made object and not followed.
CVorPersistBase* gConstructedOwner = nullptr;

// A complex member without a field. Its value functions refuse or do nothing, so construct is the
// call that leaves a trace in the globals.
class CountingMember : public CVorComplexMember {
 public:
  CountingMember() : CVorComplexMember(-1, 0x00C00007u, "Counting") {}
  bool getDefaultValue(VorTypeCode, void*) const override { return false; }
  const void* getDefaultValuePtr() const override { return nullptr; }
  bool getValue(const void*, VorTypeCode, void*) const override { return false; }
  void* getValuePtr(const void*, VorTypeCode) const override { return nullptr; }
  bool setValue(void*, VorTypeCode, const void*) override { return false; }
  void update(void*, CVorParent*, const void*) override {}
  void construct(const void*, CVorPersistBase* owner) override {
    ++gConstructed;
    gConstructedOwner = owner;
  }
};

class Thing : public CVorPersist {
 public:
  VorLong fCount = 0;
  EVorGuid fGuid{};
  // The swizzler takes the first reference to the new object, which is why a freshly made Thing
  // has a reference count of 1.
  static void New(CVorSwizzler& result) { result = new Thing; }
};

// A record with a Long member, a Guid member and a complex member.
CVorRecordMember* ThingRecord() {
  // The chain keeps this order, and the record takes it over: callers delete the record and
  // nothing else.
  CVorMember* chain =
      VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&Thing::fCount), kCountTag, "Count"),
                new TVorTypeMember<PVorGuidType>(VorFieldOffset(&Thing::fGuid), kGuidTag, "Guid"),
                new CountingMember});
  auto* record = new CVorRecordMember(chain, 0x1234, "Thing");
  record->validate();  // links the complex chain
  return record;
}

int gMade = 0;
// A plain reference-counted object is enough in place of a key, because the test looks at whether
// something was made and how often.
void MakeKey(CVorSwizzler& result) {
  ++gMade;
  result = new CVorRefCnt;
}

// The two key managers do nothing. Tests tell them apart by address.
void KeyManagerA(void*, VorULong, const void*, const void*, const void*) {}
void KeyManagerB(void*, VorULong, const void*, const void*, const void*) {}

class VorMetaClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gConstructed = 0;
    gConstructedOwner = nullptr;
    gMade = 0;
  }
  // A registered metaclass held by the test (the table holds another
  // reference).
  CVorMetaClass* make(VorClassID classID, VorClassID parentID, const char* name = "Class",
                      VorFactoryFunc factory = nullptr, VorKeyManagerFunc keyManager = nullptr,
                      CVorRecordMember** members = &gNoRecord) {
    // The null database argument sends the metaclass to the global table. The constructor
    // registers it, so no separate call follows.
    held.emplace_back(new CVorMetaClass(classID, parentID, name, *members, factory, keyManager, nullptr,
                                        false));
    // The pointer stays valid when the vector grows: the swizzlers move, the metaclass does not.
    return held.back().get();
  }
  // The index belongs to the caller until addIndex accepts it. One tag is enough, since addIndex
  // appends the object ID tag itself. The class ID is 0x1234 whichever metaclass the index is
  // later added to.
  static CVorIndex* MemberIndex(VorTag tag, VorClassID indexClassID = 0x815A00A0u) {
    CVorOrder order;
    order.addTag(tag);
    return new CVorIndex(indexClassID, 0x1234, order);
  }

  // Declared before held, so it is destroyed after it: the references in held are dropped while
  // the table double still exists.
  CVorMetaTablesDouble tables;
  std::vector<TVorSwizzler<CVorMetaClass>> held;
};

// --- construction and the built-in ID index rule -----------------------------------------------

TEST_F(VorMetaClassTest, AnApplicationClassGetsTheIDIndexAndKeepsItsSuperclass) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID, "Thing");
  ASSERT_EQ(meta->getIndexCount(), 1);
  const CVorIndex* index = meta->getIndexList();
  EXPECT_EQ(index->fIndexClassID, 0x815A0097u);
  EXPECT_EQ(index->fClassID, 0x1234u);
  EXPECT_EQ(index->fClassCount, 1);
  ASSERT_EQ(index->fOrder.getCount(), 1);
  EXPECT_EQ(index->fOrder.getTag(0), kVorObjectIDTag);
  EXPECT_EQ(index->fNext, nullptr);
  EXPECT_EQ(meta->getSuperCount(), 1);
  // isA goes by the stored superclass ID. The superclass is not registered here, and asking does
  // not add it: the table still has one entry below.
  EXPECT_TRUE(meta->isA(kVorPersistID));
  EXPECT_TRUE(meta->isA(0x1234));
  EXPECT_FALSE(meta->isA(0x4321));
  // Registered at once: the table holds one reference, the test another.
  ASSERT_EQ(tables.global()->entries.size(), 1u);
  EXPECT_EQ(tables.global()->entries[0].get(), meta);
  EXPECT_EQ(meta->getRefCount(), 2);
}

TEST_F(VorMetaClassTest, TheBuiltInRuleDecidesIndexAndSuperclassByClassID) {
  struct Case {
    VorClassID classID;
    VorClassID parentID;
    bool indexed;
  };
  // The special ranges are probed at their edges. 0x88000001 gets nothing while 0x88000002 is
  // indexed, and 0xC6000027 gets nothing while 0xC6000028 is indexed.
  const Case cases[] = {
      {0x00001234u, kVorPersistID, true}, {0x7FFFFFFFu, kVorPersistID, true},
      {0xC5000001u, kVorPersistID, true}, {kVorPersistID, 0x00000001u, true},
      {0x88000009u, kVorPersistID, true}, {0x88000002u, kVorPersistID, true},
      {0x8800000Au, kVorPersistID, true}, {0xC6000028u, 0xC6000027u, true},
      {0x81000080u, kVorPersistID, false}, {0x815A0097u, kVorPersistID, false},
      {0x825A2964u, 0x825A0000u, false}, {0x88000001u, kVorPersistID, false},
      {0xC6000026u, kVorPersistID, false}, {0xC6000027u, 0xC6000026u, false},
  };
  for (const Case& c : cases) {
    CVorMetaClass* meta = make(c.classID, c.parentID);
    SCOPED_TRACE(c.classID);
    EXPECT_EQ(meta->getIndexCount(), c.indexed ? 1 : 0);
    EXPECT_EQ(meta->getIndexList() != nullptr, c.indexed);
    // One flag predicts both results. A class that gets no built-in index also drops the parent it
    // was given, so its superclass count and getSuperID(0) are 0.
    EXPECT_EQ(meta->getSuperCount(), c.indexed ? 1 : 0);
    EXPECT_EQ(meta->getSuperID(0), c.indexed ? c.parentID : 0u);
    EXPECT_EQ(meta->isA(c.parentID), c.indexed);
  }
}

TEST_F(VorMetaClassTest, AKeyClassLosesItsSuperclassEverywhere) {
  // The parent is registered on the next line, so the refusals below come from the dropped
  // superclass and not from a failed lookup.
  CVorMetaClass* meta = make(0x825A2964u, 0x825A0000u, "CVorIDKey");
  make(0x825A0000u, 0x82000000u, "CVorLongKey");
  EXPECT_FALSE(meta->isA(0x825A0000u));
  // Starts at -1 so that the 0 below proves the attribute was written.
  VorShort count = -1;
  EXPECT_TRUE(meta->getValue(kVorMetaSuperCountTag, 0x56, &count));
  EXPECT_EQ(count, 0);
  VorLong super = 0;
  EXPECT_FALSE(meta->getValue(kVorMetaSuperTag1, 0x5A, &super));
  EXPECT_EQ(meta->getSuper(0), nullptr);
}

TEST_F(VorMetaClassTest, TheFileLocationKeepsItsSuperclassWhichHasNone) {
  make(0xC6000026u, kVorPersistID, "CVorLocation");
  make(0xC6000027u, 0xC6000026u, "CVorContainerLocation");
  // This class keeps 0xC6000027 as its parent, but that class dropped its own parent, so the walk
  // ends there and never reaches 0xC6000026, although it is registered.
  CVorMetaClass* file = make(0xC6000028u, 0xC6000027u, "CVorFileLocation");
  EXPECT_TRUE(file->isA(0xC6000027u));
  EXPECT_FALSE(file->isA(0xC6000026u));
}

TEST_F(VorMetaClassTest, CopiesAreDeepUnregisteredAndOwnTheirNames) {
  char name[] = "Original";
  CVorRecordMember* record = nullptr;
  TVorSwizzler<CVorMetaClass> meta(
      new CVorMetaClass(0x1234, kVorPersistID, name, record, &Thing::New, &KeyManagerA, nullptr, true));
  // Both words have eight letters, so the new text fits the nine-byte array exactly.
  std::strcpy(name, "Changed!");  // the metaclass kept its own copy
  EXPECT_STREQ(meta->getName(), "Original");
  meta->addIndex(MemberIndex(kLongTag));
  meta->setTemporary(true);
  TVorSwizzler<CVorMetaClass> copy(meta->clone());
  // The single reference is the swizzler's. A registered metaclass would show 2, one of them the
  // table's.
  EXPECT_EQ(copy->getRefCount(), 1);
  EXPECT_EQ(copy->classID(), 0x1234u);
  EXPECT_STREQ(copy->getName(), "Original");
  EXPECT_NE(copy->getName(), meta->getName());
  EXPECT_EQ(copy->getFactory(), &Thing::New);
  EXPECT_EQ(copy->getKeyManager(), &KeyManagerA);
  // The copy points at the same variable, not at a copy of its value, so a record assigned later
  // is seen by both metaclasses.
  EXPECT_EQ(copy->getMemberListVariable(), &record);
  EXPECT_TRUE(copy->isTemporary());
  ASSERT_EQ(copy->getIndexCount(), 2);
  const CVorIndex* a = meta->getIndexList();
  const CVorIndex* b = copy->getIndexList();
  // The two lists are walked in step. The ASSERT stops a copy that is too short, and the check
  // after the loop catches one that is too long.
  for (; a != nullptr; a = a->fNext, b = b->fNext) {
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->sameDescription(*b));
  }
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(tables.global()->entries.size(), 1u);  // only the original
}

// --- superclasses --------------------------------------------------------------------------------

TEST_F(VorMetaClassTest, AnUnregisteredSuperclassBecomesAnUnknownPlaceholder) {
  CVorMetaClass* meta = make(0x1234, 0x777);
  // This lookup has a side effect: 0x777 is not registered, so a metaclass is made for it and the
  // table grows from one entry to two. The pointer comparison further down shows that a second
  // call reuses it.
  CVorMetaClassBase* super = meta->getSuper(0);
  ASSERT_NE(super, nullptr);
  EXPECT_EQ(super->classID(), 0x777u);
  EXPECT_STREQ(super->getName(), "Unknown");
  EXPECT_EQ(super->getFactory(), nullptr);
  EXPECT_EQ(super->getIndexCount(), 1);  // top bit clear: the built-in ID index
  EXPECT_EQ(super->getMemberListVariable(), &CVorMetaClassBase::FNoMembers);
  ASSERT_EQ(tables.global()->entries.size(), 2u);
  EXPECT_EQ(tables.global()->entries[1].get(), super);
  EXPECT_EQ(meta->getSuper(0), super);  // found the second time
  // The class has one superclass, at position 0. A position past the end answers null and
  // registers nothing to fill it.
  EXPECT_EQ(meta->getSuper(1), nullptr);
}

TEST_F(VorMetaClassTest, TheKeyManagerComesFromTheNearestSuperclassThatHasOne) {
  make(0x100, kVorPersistID, "Root", nullptr, &KeyManagerA);
  make(0x200, 0x100, "Middle");
  // The leaf is given KeyManagerB, yet the inherited one wins. The walk passes Middle, which has
  // none, finds KeyManagerA at Root, and stores it in the leaf, as getKeyManager then shows.
  CVorMetaClass* leaf = make(0x300, 0x200, "Leaf", nullptr, &KeyManagerB);
  EXPECT_EQ(leaf->calcKeyManager(), &KeyManagerA);
  EXPECT_EQ(leaf->getKeyManager(), &KeyManagerA);
  // With no superclass to climb to, the metaclass keeps the key manager it was constructed with.
  CVorMetaClass* alone = make(0x400, 0, "Alone", nullptr, &KeyManagerB);
  EXPECT_EQ(alone->calcKeyManager(), &KeyManagerB);
}

TEST_F(VorMetaClassTest, WalksOfASuperclassCycleEnd) {
  // The parent 0x200 does not exist yet. Superclasses are held as IDs and looked up when needed,
  // which is what lets two classes name each other.
  CVorMetaClass* a = make(0x100, 0x200, "A");
  CVorMetaClass* b = make(0x200, 0x100, "B", nullptr, nullptr);
  EXPECT_TRUE(a->isA(0x200));
  EXPECT_TRUE(b->isA(0x100));
  // 0x999 is nowhere in the cycle, so the walk cannot end on a match. It goes from 0x100 to 0x200
  // and back, and must notice that by itself or it would never return.
  EXPECT_FALSE(a->isA(0x999));
  EXPECT_EQ(a->calcKeyManager(), nullptr);
  // The smallest cycle: a class that is its own superclass.
  CVorMetaClass* self = make(0x300, 0x300, "Self");
  EXPECT_FALSE(self->isA(0x999));
  EXPECT_EQ(self->calcKeyManager(), nullptr);
}

// --- indexes -------------------------------------------------------------------------------------

TEST_F(VorMetaClassTest, AMemberIndexGoesAfterTheIDIndexAndIsOrderedByIDLast) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  // addIndex links this very object into the list instead of a copy, so the test can compare
  // pointers with it afterwards.
  CVorIndex* index = MemberIndex(kLongTag);
  meta->addIndex(index);
  ASSERT_EQ(meta->getIndexCount(), 2);
  EXPECT_EQ(meta->getIndexList()->fNext, index);
  // Built with one tag, the index now has two. The appended object ID tag gives entries with equal
  // member values a definite order.
  ASSERT_EQ(index->fOrder.getCount(), 2);
  EXPECT_EQ(index->fOrder.getTag(0), kLongTag);
  EXPECT_EQ(index->fOrder.getTag(1), kVorObjectIDTag);
  // The same description again: deleted, nothing changes (ASan sees the
  // delete).
  meta->addIndex(MemberIndex(kLongTag));
  // The second index was built with one tag while the stored one has two, so the match has to take
  // the appended ID tag into account.
  EXPECT_EQ(meta->getIndexCount(), 2);
  EXPECT_EQ(meta->getIndexList()->fNext, index);
  EXPECT_EQ(index->fNext, nullptr);
}

TEST_F(VorMetaClassTest, TheNinthIndexFailsAndAnIDIndexReplacesTheFirst) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  // The built-in ID index and these seven make eight, which is the limit. Each tag differs, so
  // none is dropped as a duplicate.
  for (VorTag i = 0; i < 7; ++i) meta->addIndex(MemberIndex(0x5AC00000u + i));
  ASSERT_EQ(meta->getIndexCount(), 8);
  CVorIndex* ninth = MemberIndex(0x5AC00100u);
  VorExpectFails([&] { meta->addIndex(ninth); }, "OS Error!");
  EXPECT_EQ(meta->getIndexCount(), 8);
  // The refused index was not linked in. The list is unchanged and ownership has not passed, so
  // the test has to delete it.
  EXPECT_EQ(meta->getIndexOffset(ninth), -1);
  delete ninth;  // still the caller's
  CVorOrder byID;
  byID.addTag(kVorObjectIDTag);
  auto* idIndex = new CVorIndex(0x815A0097u, 0x1234, byID);
  // Fetched before the replacement, because the present head is gone once addIndex returns.
  CVorIndex* second = meta->getIndexList()->fNext;
  idIndex->fClassID = 0x777;  // differs from the one now first: not a match
  meta->addIndex(idIndex);
  // Replacing the head needs no extra place, so this works on a full list where a member index was
  // refused.
  EXPECT_EQ(meta->getIndexCount(), 8);
  EXPECT_EQ(meta->getIndexList(), idIndex);
  EXPECT_EQ(idIndex->fNext, second);
  EXPECT_EQ(idIndex->fOrder.getCount(), 1);  // an ID index gets no ID tag added
}

TEST_F(VorMetaClassTest, PrependingAnIDIndexKeepsTheLimitOfEight) {
  // A class without the built-in index, filled with 8 member indexes: an ID
  // index has no ID index to replace, so it would be a ninth.
  CVorMetaClass* meta = make(0x81000093u, 0);
  meta->addIndex(MemberIndex(0x5AC00000u));  // the first goes in front of an empty list
  for (VorTag i = 1; i < 8; ++i) meta->addIndex(MemberIndex(0x5AC00000u + i));
  ASSERT_EQ(meta->getIndexCount(), 8);
  // Here the head is a member index, so the ID index would have to be added in front of it and the
  // limit applies.
  CVorIndex* idIndex = CVorIndex::NewIDIndex(0x81000093u);
  VorExpectFails([&] { meta->addIndex(idIndex); }, "OS Error!");
  EXPECT_EQ(meta->getIndexCount(), 8);
  EXPECT_EQ(meta->getIndexOffset(idIndex), -1);
  delete idIndex;
  // Walks the links themselves, since the stored count alone would not reveal a ninth index left
  // in the list.
  VorLong counted = 0;
  for (const CVorIndex* index = meta->getIndexList(); index != nullptr; index = index->fNext) ++counted;
  EXPECT_EQ(counted, 8);
}

TEST_F(VorMetaClassTest, IndexesAreFoundByPatternTagAndOrder) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  CVorIndex* byLong = MemberIndex(kLongTag);
  CVorIndex* byCount = MemberIndex(kCountTag, 0x815800A0u);
  meta->addIndex(byLong);
  meta->addIndex(byCount);
  CVorIndex pattern;  // all zero and an empty order: the first
  EXPECT_EQ(meta->getIndex(&pattern), meta->getIndexList());
  // The order in a pattern matches as a prefix. This single tag finds byCount, whose order is
  // kCountTag followed by the object ID tag.
  pattern.fOrder.addTag(kCountTag);
  EXPECT_EQ(meta->getIndex(&pattern), byCount);
  // A field that is not zero has to match as well. byCount has index class 0x815800A0, so asking
  // for 0x815A00A0 finds nothing.
  pattern.fIndexClassID = 0x815A00A0u;
  EXPECT_EQ(meta->getIndex(&pattern), nullptr);
  // Index class 0 accepts any class, while the next line names one that byLong does not have.
  EXPECT_EQ(meta->getIndex(kLongTag, 0), byLong);
  EXPECT_EQ(meta->getIndex(kLongTag, 0x815800A0u), nullptr);
  EXPECT_EQ(meta->getIndex(kVorObjectIDTag, 0x815A0097u), meta->getIndexList());
  EXPECT_EQ(meta->getIndex(&byCount->fOrder, 0), byCount);
  CVorOrder prefix;
  prefix.addTag(kCountTag);  // a prefix only: getIndex by order wants equality
  EXPECT_EQ(meta->getIndex(&prefix, 0), nullptr);
  // Positions count from 0: the ID index, then byLong, then byCount at 2.
  EXPECT_EQ(meta->getIndexNum(0x815800A0u, &byCount->fOrder), 2);
  EXPECT_EQ(meta->getIndexNum(0x815A00A0u, &byCount->fOrder), -1);
  EXPECT_EQ(meta->getIndexOffset(byLong), 1);
  EXPECT_EQ(meta->getIndexOffset(&pattern), -1);
}

TEST_F(VorMetaClassTest, RemovingTheIDIndexPutsAFreshOneInItsPlace) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  CVorIndex* member = MemberIndex(kLongTag);
  meta->addIndex(member);
  // A copy of the head describes the ID index exactly, so the removal selects that one.
  CVorIndex pattern = *meta->getIndexList();
  meta->getIndexList()->fClassCount = 5;  // the fresh one starts again at 1
  // Zero takes the class count out of the pattern, which is compared with a head whose count was
  // just changed to 5.
  pattern.fClassCount = 0;
  meta->removeIndex(&pattern);
  // The count stays at 2 because the ID index is replaced and not merely taken out. Removing the
  // member index below does shorten the list.
  ASSERT_EQ(meta->getIndexCount(), 2);
  const CVorIndex* fresh = meta->getIndexList();
  EXPECT_EQ(fresh->fIndexClassID, 0x815A0097u);
  EXPECT_EQ(fresh->fClassID, 0x1234u);
  EXPECT_EQ(fresh->fClassCount, 1);
  EXPECT_EQ(fresh->fNext, member);
  CVorIndex memberPattern;
  memberPattern.fOrder.addTag(kLongTag);
  meta->removeIndex(&memberPattern);
  EXPECT_EQ(meta->getIndexCount(), 1);
  EXPECT_EQ(meta->getIndexList()->fNext, nullptr);
  meta->removeIndex(&memberPattern);  // none left: nothing happens
  EXPECT_EQ(meta->getIndexCount(), 1);
}

TEST_F(VorMetaClassTest, RemoveIndexByIDMatchesTheClassAndTheFirstTag) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  meta->addIndex(MemberIndex(kLongTag));
  meta->addIndex(MemberIndex(kCountTag));
  meta->removeIndexByID(kCountTag, 0x815800A0u);  // other class: nothing
  EXPECT_EQ(meta->getIndexCount(), 3);
  meta->removeIndexByID(kCountTag, 0x815A00A0u);
  EXPECT_EQ(meta->getIndexCount(), 2);
  EXPECT_EQ(meta->getIndex(kCountTag, 0), nullptr);
  // Both the ID index and the kLongTag index are still there. The ID index survives because its
  // class is 0x815A0097, not the one asked for.
  meta->removeIndexByID(kVorNullTag, 0x815A00A0u);  // any first tag
  EXPECT_EQ(meta->getIndexCount(), 1);
  EXPECT_EQ(meta->getIndex(kLongTag, 0), nullptr);
}

TEST_F(VorMetaClassTest, UpdateCopiesTheSourceList) {
  CVorMetaClass* source = make(0x1234, kVorPersistID);
  source->addIndex(MemberIndex(kLongTag));
  CVorMetaClass* target = make(0x2345, kVorPersistID);
  // The source list replaces the target's own and is not merged with it: two indexes remain, where
  // a merge would also have kept the ID index made for 0x2345.
  target->update(source);
  ASSERT_EQ(target->getIndexCount(), 2);
  EXPECT_TRUE(target->getIndexList()->sameDescription(*source->getIndexList()));
  EXPECT_TRUE(target->getIndexList()->fNext->sameDescription(*source->getIndexList()->fNext));
  EXPECT_NE(target->getIndexList(), source->getIndexList());
  CVorMetaClass* empty = make(0x81000093u, 0);
  // An empty source empties the target too, including its built-in ID index.
  target->update(empty);
  EXPECT_EQ(target->getIndexCount(), 0);
  EXPECT_EQ(target->getIndexList(), nullptr);
}

// --- attributes ----------------------------------------------------------------------------------

TEST_F(VorMetaClassTest, AttributesAnswerInTheirOwnTypeOrConverted) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID, "Thing", &Thing::New);
  meta->addIndex(MemberIndex(kLongTag));
  VorLong id = 0;
  EXPECT_TRUE(meta->getValue(kVorMetaClassIDTag, 0x5A, &id));
  EXPECT_EQ(id, 0x1234);
  VorULong uid = 0;
  // Long and ULong both read the class ID directly, with the same bits.
  EXPECT_TRUE(meta->getValue(kVorMetaClassIDTag, 0x58, &uid));
  EXPECT_EQ(uid, 0x1234u);
  const char* name = nullptr;
  EXPECT_TRUE(meta->getValue(kVorMetaNameTag, 0x95, &name));
  // The answer is the metaclass's own string and not a copy, so it must not be used after the
  // metaclass is gone.
  EXPECT_EQ(name, meta->getName());
  // Each starts at the opposite of the value expected, so an attribute that reports success
  // without writing would be noticed.
  uint8_t creates = 0, temporary = 1;
  EXPECT_TRUE(meta->getValue(kVorMetaCreatesTag, 0x50, &creates));
  EXPECT_EQ(creates, 1);
  EXPECT_TRUE(meta->getValue(kVorMetaTemporaryTag, 0x50, &temporary));
  EXPECT_EQ(temporary, 0);
  VorShort supers = 0;
  EXPECT_TRUE(meta->getValue(kVorMetaSuperCountTag, 0x56, &supers));
  EXPECT_EQ(supers, 1);
  VorLong super = 0;
  EXPECT_TRUE(meta->getValue(kVorMetaSuperTag1, 0x5A, &super));
  EXPECT_EQ(VorClassID(super), kVorPersistID);
  // The tag after kVorMetaSuperTag1 asks for a second superclass, which this class does not have.
  EXPECT_FALSE(meta->getValue(kVorMetaSuperTag1 + 1, 0x5A, &super));
  VorULong first = 0;
  // Index tags count up from kVorMetaIndexTag1. Adding 0 gives the first tag of the ID index,
  // adding 1 gives kLongTag, and adding 2 runs past the two indexes and is refused.
  EXPECT_TRUE(meta->getValue(kVorMetaIndexTag1, 0x58, &first));
  EXPECT_EQ(first, kVorObjectIDTag);
  EXPECT_TRUE(meta->getValue(kVorMetaIndexTag1 + 1, 0x5A, &first));
  EXPECT_EQ(first, kLongTag);
  EXPECT_FALSE(meta->getValue(kVorMetaIndexTag1 + 2, 0x5A, &first));
  EXPECT_FALSE(meta->getValue(0x12345678u, 0x5A, &first));
  // Another type: what the converter answers for the attribute's own value.
  char converted[512] = {};
  char expected[512] = {};
  VorLong own = 0x1234;
  bool convertedAnswer = CVorType::Convert(0x5A, &own, 0x94, expected);
  EXPECT_EQ(meta->getValue(kVorMetaClassIDTag, 0x94, converted), convertedAnswer);
  // Both buffers start zeroed and are compared whole, so bytes written beyond the converted text
  // would also show.
  EXPECT_EQ(std::memcmp(converted, expected, sizeof converted), 0);
  VorLong asLong = 0;
  // own is reused as the converter's output here, and the next line compares it with what the
  // attribute returned.
  EXPECT_EQ(meta->getValue(kVorMetaCreatesTag, 0x5A, &asLong), CVorType::Convert(0x50, &creates, 0x5A, &own));
  EXPECT_EQ(asLong, own);
}

TEST_F(VorMetaClassTest, OneIndexLeavesTheSecondIndexAttributeUnanswered) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  VorLong tag = 0;
  EXPECT_FALSE(meta->getValue(kVorMetaIndexTag1 + 1, 0x5A, &tag));
}

// --- members, keys and made objects --------------------------------------------------------------

TEST_F(VorMetaClassTest, MemberQueriesAnswerFromTheListOrTheirEmptyValues) {
  // The test owns this record and deletes it after the last query. The metaclass just reads it
  // through the variable.
  CVorRecordMember* record = ThingRecord();
  CVorMetaClass* meta = make(0x1234, kVorPersistID, "Thing", &Thing::New, nullptr, &record);
  ASSERT_NE(meta->getMember(kCountTag), nullptr);
  EXPECT_EQ(meta->getMember("Count"), meta->getMember(kCountTag));
  EXPECT_EQ(meta->getMemberType(kCountTag), 0x5A);
  EXPECT_EQ(meta->getMemberDataType(kCountTag), 0x5AC0);
  EXPECT_STREQ(meta->getMemberName(kCountTag), "Count");
  VorLong value = 7;
  EXPECT_TRUE(meta->getMemberDefaultValue(kCountTag, 0x5A, &value));
  EXPECT_EQ(value, 0);
  // The static forms find the metaclass by ID first and then ask it, so they reach the same member
  // object.
  EXPECT_EQ(CVorMetaClassBase::GetMember(0x1234, kCountTag), meta->getMember(kCountTag));
  EXPECT_EQ(CVorMetaClassBase::GetMemberType(0x1234, kCountTag), 0x5A);
  // Its member list variable holds null. Queries then give null, false, kVorNullDataType, an empty
  // string or 0, and none of them fails.
  CVorMetaClass* bare = make(0x2345, kVorPersistID);
  EXPECT_EQ(bare->getMember(kCountTag), nullptr);
  EXPECT_EQ(bare->getMember("Count"), nullptr);
  EXPECT_FALSE(bare->getMemberDefaultValue(kCountTag, 0x5A, &value));
  EXPECT_EQ(bare->getMemberDataType(kCountTag), kVorNullDataType);
  EXPECT_STREQ(bare->getMemberName(kCountTag), "");
  VorULong position = 0;
  EXPECT_EQ(bare->getMemberTag(position), kVorNullTag);
  EXPECT_EQ(bare->getMemberType(kCountTag), 0);
  // An unknown class is a failure, unlike a known class that lacks the member, which gave an empty
  // answer above.
  VorExpectFails([] { CVorMetaClassBase::GetMember(0x9999, kCountTag); }, "OS Error!");
  VorExpectFails([] { CVorMetaClassBase::GetMemberName(0x9999, kCountTag); }, "OS Error!");
  delete record;
}

TEST_F(VorMetaClassTest, MakingAnObjectConstructsItsComplexMembers) {
  CVorRecordMember* record = ThingRecord();
  CVorMetaClass* meta = make(0x1234, kVorPersistID, "Thing", &Thing::New, nullptr, &record);
  CVorSwizzler object;
  // Two steps happen here: the factory makes the Thing, then the complex members in the record are
  // constructed with the new object as owner. CountingMember is the one such member, hence a count
  // of 1.
  VorCallGetOne(meta, object);
  ASSERT_NE(dynamic_cast<Thing*>(object.get()), nullptr);
  EXPECT_EQ(object->getRefCount(), 1);
  EXPECT_EQ(gConstructed, 1);
  EXPECT_EQ(gConstructedOwner, object.get());
  // Without a factory nothing is made and the reference keeps what it held.
  CVorMetaClass* abstract = make(0x82000000u, 0, "CVorKey");
  CVorRefCnt* before = object.get();
  VorCallGetOne(abstract, object);
  EXPECT_EQ(object.get(), before);
  // The object is released before the record that describes its members.
  object = nullptr;
  delete record;
}

TEST_F(VorMetaClassTest, GetKeyMakesTheKeyOfTheMemberTypeWithoutCaseBits) {
  CVorRecordMember* record = ThingRecord();
  CVorMetaClass* meta = make(0x1234, kVorPersistID, "Thing", &Thing::New, nullptr, &record);
  // The key class ID is 0x82000000 with the type code in bits 16 to 23. Type 0x5A therefore leads
  // to 0x825A0000, whose factory is MakeKey.
  make(0x825A0000u, 0x82000000u, "CVorLongKey", &MakeKey);
  make(0x82000000u, 0, "CVorKey");
  CVorSwizzler key(new CVorRefCnt);
  meta->getKey(key, kCountTag);  // a Long member: the Long key class
  EXPECT_NE(key, nullptr);
  EXPECT_EQ(gMade, 1);
  // The key from the previous call is still held here, so the null result shows that getKey
  // empties the reference. VorCallGetOne alone would have left it as it was.
  meta->getKey(key, kGuidTag);  // Guid is not in the type map: the plain key class, abstract
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(gMade, 1);
  meta->getKey(key, 0x11111111u);  // no such member
  EXPECT_EQ(key, nullptr);
  delete record;
}

TEST_F(VorMetaClassTest, ATypeMapListsSixteenCodes) {
  std::vector<VorTypeCode> codes;
  for (const VorTypeMapPair& pair : FVorTypeMap) codes.push_back(pair.type);
  const std::vector<VorTypeCode> expected = {0x00, 0x98, 0xE2, 0x50, 0x52, 0x68, 0x64, 0x5A,
                                             0x6C, 0x5E, 0x9C, 0x01, 0x56, 0x94, 0x58, 0x54};
  EXPECT_EQ(codes, expected);
  // Position 14 is the entry for type 0x58, the second to last in the list above.
  EXPECT_EQ(FVorTypeMap[14].code, VorFourCC('u', 'l', '~', 'g'));
}

// --- holders -------------------------------------------------------------------------------------

TEST_F(VorMetaClassTest, AHolderUnregistersAndReleasesItsMetaclass) {
  {
    CVorMetaSwizzler empty;  // nothing to do
  }
  CVorRecordMember* none = nullptr;
  // Allocated on the heap so that the test decides when the holder ends.
  auto* holder = new CVorMetaSwizzler;
  auto* meta = new CVorMetaClass(0x1234, kVorPersistID, "Thing", none, nullptr, nullptr, nullptr, false);
  holder->setObject2(meta);
  holder->setObject(meta);  // the one held: kept alive
  // One reference is the table's and one the holder's. Giving the holder the same object again
  // added none.
  EXPECT_EQ(meta->getRefCount(), 2);
  // A third reference keeps the metaclass alive past the holder, so its count can still be read.
  // Deleting the holder drops the table's reference and its own, which leaves 1.
  TVorSwizzler<CVorMetaClass> watch(meta);
  delete holder;
  EXPECT_TRUE(tables.global()->entries.empty());
  EXPECT_EQ(meta->getRefCount(), 1);  // only the watch is left
}

// --- the registry --------------------------------------------------------------------------------

TEST_F(VorMetaClassTest, FindByIDTriesTheNodeClassOfAnIndexFamilyOnce) {
  CVorMetaClass* node = make(0x815A0080u, kVorPersistID, "CVorLongIndirectNodeIndex");
  // The ID asked for is not registered, so the low part is replaced to reach the node class:
  // 0x815A0180 becomes 0x815A0080. The next line has first byte 0x82, which is no index family,
  // and finds nothing.
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x815A0180u), node);
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x825A0180u), nullptr);
  tables.findByIDCalls = 0;
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x81000480u), nullptr);  // 0x81000080 not registered
  // One call for the ID itself and one for its node class 0x81000080. The failed second lookup
  // does not start a third.
  EXPECT_EQ(tables.findByIDCalls, 2);
  EXPECT_EQ(CVorMetaClassBase::GetMeta(0x815A0080u, true), node);
}

TEST_F(VorMetaClassTest, GetMetaClassFailsGloballyAndAnswersNullForADatabase) {
  VorExpectFails([] { CVorMetaClassBase::GetMetaClass(0x4444); }, "OS Error!");
  int standIn = 0;
  // The address of an int serves as the database's identity, by which the double picks a table.
  auto* database = reinterpret_cast<CVorDatabase*>(&standIn);
  EXPECT_EQ(CVorMetaClassBase::GetMetaClass(database, 0x4444), nullptr);
  CVorMetaClass* meta = make(0x4444, kVorPersistID);
  EXPECT_EQ(CVorMetaClassBase::GetMetaClass(0x4444), meta);
  // A null database means the global table, so this finds what the form without a database finds.
  EXPECT_EQ(CVorMetaClassBase::GetMetaClass(nullptr, 0x4444), meta);
  EXPECT_EQ(CVorMetaClassBase::GetMetaClass(database, 0x4444), nullptr);  // not in its table
}

TEST_F(VorMetaClassTest, WithoutATableLookupsAnswerNull) {
  // No metaclass has been made in this test, so no global table exists yet.
  EXPECT_EQ(CVorMetaClassBase::GetGlobalMetaClassTable(), nullptr);
  tables.findByIDCalls = 0;
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x1234), nullptr);
  EXPECT_EQ(CVorMetaClassBase::FindByName("Thing"), nullptr);
  // The lookups by ID returned before reaching the table code at all.
  EXPECT_EQ(tables.findByIDCalls, 0);
  // Starts out holding something, so the null below shows that GetObject emptied it.
  CVorSwizzler object(new CVorRefCnt);
  CVorMetaClassBase::GetObject(object, 0x1234, nullptr);
  EXPECT_EQ(object, nullptr);
  CVorMetaClassBase::SortMetaClasses();  // nothing to sort
  CVorMetaClassBase::UnregisterAll();    // nothing to release
  VorExpectFails([] { CVorMetaClassBase::GetMetaClass(0x1234); }, "OS Error!");
}

TEST_F(VorMetaClassTest, UnregisterAllThenRegisterStartsAFreshTable) {
  make(0x1234, kVorPersistID);
  // The double keeps a released table object, so its flag can still be read through this pointer.
  CVorMetaTablesDouble::Table* first = tables.global();
  CVorMetaClassBase::UnregisterAll();
  EXPECT_TRUE(first->released);
  EXPECT_EQ(CVorMetaClassBase::GetGlobalMetaClassTable(), nullptr);
  // The table's reference is gone and the one in held remains.
  EXPECT_EQ(held[0]->getRefCount(), 1);
  CVorMetaClass* next = make(0x2345, kVorPersistID, "Next");
  ASSERT_NE(tables.global(), first);
  ASSERT_EQ(tables.global()->entries.size(), 1u);
  EXPECT_EQ(tables.global()->entries[0].get(), next);
  EXPECT_EQ(CVorMetaClassBase::FindByName("Next"), next);
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x1234), nullptr);
}

TEST_F(VorMetaClassTest, ADatabaseMetaclassGoesIntoTheDatabaseTable) {
  int standIn = 0;
  auto* database = reinterpret_cast<CVorDatabase*>(&standIn);
  CVorRecordMember* none = nullptr;
  TVorSwizzler<CVorMetaClass> meta(
      new CVorMetaClass(0x1234, kVorPersistID, "Own", none, &Thing::New, nullptr, database, false));
  // Registering with a database does not create a global table as a side effect.
  EXPECT_EQ(tables.global(), nullptr);
  ASSERT_EQ(tables.tableFor(database)->entries.size(), 1u);
  EXPECT_EQ(CVorMetaClassBase::GetMetaClass(database, 0x1234), meta.get());
  // GetObject asks the database's table first, then the global one.
  CVorSwizzler object;
  CVorMetaClassBase::GetObject(object, 0x1234, database);
  EXPECT_NE(dynamic_cast<Thing*>(object.get()), nullptr);
  // The class is in the database's table alone, so the global search finds nothing and the earlier
  // object is dropped from the reference.
  CVorMetaClassBase::GetObject(object, 0x1234, nullptr);
  EXPECT_EQ(object, nullptr);
  make(0x2345, kVorPersistID, "Global", &Thing::New);
  // The database's table has no 0x2345, so the search moves on to the global table.
  CVorMetaClassBase::GetObject(object, 0x2345, database);
  EXPECT_NE(object, nullptr);
  // With the table's reference dropped, meta holds the last one, so the metaclass ends with this
  // test and does not outlive the local variable none, whose address it was given.
  tables.tableFor(database)->entries.clear();
}

TEST_F(VorMetaClassTest, FindByIDWithADatabaseAsksItsTableAlone) {
  int standIn = 0;
  auto* database = reinterpret_cast<CVorDatabase*>(&standIn);
  CVorRecordMember* none = nullptr;
  TVorSwizzler<CVorMetaClass> own(
      new CVorMetaClass(0x1234, kVorPersistID, "Own", none, nullptr, nullptr, database, false));
  CVorMetaClass* global = make(0x2345, kVorPersistID, "Global");
  CVorMetaClass* node = make(0x815A0080u, 0, "Node");
  // Unlike GetObject, this search does not move on to the global table, where the next two lines
  // would find something.
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x1234, database), own.get());
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x2345, database), nullptr);      // not the global table's
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x815A0180u, database), nullptr);  // no second lookup
  // Without a database: the global table, as FindByID(classID) asks it.
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x1234, nullptr), nullptr);
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x2345, nullptr), global);
  EXPECT_EQ(CVorMetaClassBase::FindByID(0x815A0180u, nullptr), node);
  tables.tableFor(database)->entries.clear();
}

TEST_F(VorMetaClassTest, TagTypesComeFromTheTagOrTheMember) {
  CVorRecordMember* record = ThingRecord();
  make(0x1234, kVorPersistID, "Thing", &Thing::New, nullptr, &record);
  tables.findByIDCalls = 0;
  // This tag carries its type, so the answer needs neither the class, which is not registered, nor
  // any lookup.
  EXPECT_EQ(CVorMetaClassBase::GetTagType(nullptr, 0x9999, kVorObjectIDTag), 0x5A);
  EXPECT_EQ(tables.findByIDCalls, 0);
  EXPECT_EQ(CVorMetaClassBase::GetTagType(nullptr, 0x1234, kCountTag), 0x5A);
  // An unknown member and an unknown class both answer 0 instead of failing.
  EXPECT_EQ(CVorMetaClassBase::GetTagType(nullptr, 0x1234, 0x11111111u), 0);
  EXPECT_EQ(CVorMetaClassBase::GetTagType(nullptr, 0x9999, kCountTag), 0);
  delete record;
}

TEST_F(VorMetaClassTest, IndexIDsByTypeCarryTheCaseOfStringTypesOnly) {
  EXPECT_EQ(CVorMetaClassBase::GetIndexIDByType(0), 0u);
  // The type code goes into bits 16 to 23 of 0x810000A0, so 0x5A gives 0x815A00A0.
  EXPECT_EQ(CVorMetaClassBase::GetIndexIDByType(0x5A), 0x815A00A0u);
  // Read from the environment so that the expectation follows its setting. The value lands at bit
  // 14: a setting of 1 would turn 0x819400A0 into 0x819440A0.
  VorClassID defaultCase = VorClassID(CVorEnvironment::FEnvironment->getDefaultCaseSensitivity());
  EXPECT_EQ(CVorMetaClassBase::GetIndexIDByType(0x94), 0x819400A0u | defaultCase << 14);
  EXPECT_EQ(CVorMetaClassBase::GetIndexIDByType(0xB4), 0x81B400A0u | defaultCase << 14);
}

TEST_F(VorMetaClassTest, MemberIndexIDsFoldTheMemberType) {
  struct Case {
    VorTypeCode type;
    VorClassID expected;
  };
  // Related types share one index class: 0x52 folds to 0x56, 0x54 to 0x58, the types 0x95, 0x98
  // and 0x9C to 0x94, and 0xB5 and 0xB8 to 0xB4. The others keep their own code.
  const Case cases[] = {
      {0x52, 0x815600A0u}, {0x54, 0x815800A0u}, {0x5A, 0x815A00A0u}, {0x94, 0x819400A0u},
      {0x95, 0x819400A0u}, {0x98, 0x819400A0u}, {0x9C, 0x819400A0u}, {0xB4, 0x81B400A0u},
      {0xB5, 0x81B400A0u}, {0xB8, 0x81B400A0u}, {0x68, 0x816800A0u}, {0xE0, 0x81E000A0u},
  };
  for (const Case& c : cases) {
    // 0x00C00001 sets bit 23, which marks the first byte as the type. For 0x52 the tag is
    // 0x52C00001, and the unregistered class 0x9999 does not matter.
    VorTag tag = VorTag(c.type) << 24 | 0x00C00001u;  // the tag carries the type
    EXPECT_EQ(CVorMetaClassBase::MemberIndexID(nullptr, 0x9999, tag, 0), c.expected) << int(c.type);
  }
  CVorRecordMember* record = ThingRecord();
  make(0x1234, kVorPersistID, "Thing", &Thing::New, nullptr, &record);
  EXPECT_EQ(CVorMetaClassBase::MemberIndexID(nullptr, 0x1234, kCountTag, 0), 0x815A00A0u);
  // The last argument is a second class to ask when the first does not know the tag. With neither,
  // as in the next line, the type part stays 0.
  EXPECT_EQ(CVorMetaClassBase::MemberIndexID(nullptr, 0x9999, kCountTag, 0x1234), 0x815A00A0u);
  EXPECT_EQ(CVorMetaClassBase::MemberIndexID(nullptr, 0x9999, kCountTag, 0), 0x810000A0u);
  delete record;
}

TEST_F(VorMetaClassTest, AddIndexBuildsTheDescriptionOrChangesNothing) {
  CVorMetaClass* meta = make(0x1234, kVorPersistID);
  CVorMetaClassBase::AddIndex(0x1234, kVorNullTag, 0x1234, false, 0);
  EXPECT_EQ(meta->getIndexCount(), 1);
  CVorIndex empty;  // empty order: stays the caller's
  // The index is a local variable. Had it been accepted, the metaclass would own an object on the
  // stack, so an empty order has to be refused before ownership passes.
  CVorMetaClassBase::AddIndex(0x1234, &empty, false);
  EXPECT_EQ(meta->getIndexCount(), 1);
  // Index class 0 asks for one derived from the tag's type, which is 0x5A here and gives
  // 0x815A00A0.
  CVorMetaClassBase::AddIndex(0x1234, kLongTag, 0x1234, false, 0);
  ASSERT_EQ(meta->getIndexCount(), 2);
  const CVorIndex* added = meta->getIndexList()->fNext;
  EXPECT_EQ(added->fIndexClassID, 0x815A00A0u);
  EXPECT_EQ(added->fClassID, 0x1234u);
  EXPECT_EQ(added->fOrder.getTag(0), kLongTag);
  CVorMetaClassBase::AddIndex(0x9999, kLongTag, 0x9999, false, 0);  // unknown class: deleted
  CVorMetaClassBase::RemoveIndexByID(0x1234, kLongTag, false, 0x815A00A0u);
  EXPECT_EQ(meta->getIndexCount(), 1);
}

TEST_F(VorMetaClassTest, ClassIteratorsSelectTheirFamily) {
  int standIn = 0;
  auto* database = reinterpret_cast<CVorDatabase*>(&standIn);
  TVorSwizzler<CVorIterator> iterator;
  CVorMetaClassBase::GetDomainIterator(iterator, 0x1234, true, false, database);
  CVorMetaClassBase::GetDomainIterator(iterator, nullptr, 0x1234, false, true);
  CVorMetaClassBase::GetDynaIterator(iterator, nullptr);
  CVorMetaClassBase::GetIndexIterator(iterator, 0x5A, nullptr);
  CVorMetaClassBase::GetKeyIterator(iterator, 0x94, nullptr);
  CVorMetaClassBase::GetIteratorIterator(iterator, nullptr);
  CVorMetaClassBase::GetAttributeIterator(iterator, 0x58, nullptr);
  // The requests in call order. The two domain iterators differ in the top bit of the selection
  // and in the database. The others leave selection and class at 0 and choose by the first byte of
  // the class ID: 0x81 for indexes, 0x82 for keys, 0x83 for iterators and 0x84 for attributes,
  // with a type code where one was given.
  const std::vector<CVorMetaTablesDouble::ClassRequest> expected = {
      {database, 0xC0000000u, 0x1234, 0, 0}, {nullptr, 0x40000000u, 0x1234, 0, 0},
      {nullptr, 0, 0, 0, 0xC5},              {nullptr, 0, 0, 0x5A, 0x81},
      {nullptr, 0, 0, 0x94, 0x82},           {nullptr, 0, 0, 0, 0x83},
      {nullptr, 0, 0, 0x58, 0x84},
  };
  // Has to stop the test on a mismatch, because the loop indexes classRequests by the size of
  // expected.
  ASSERT_EQ(tables.classRequests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& got = tables.classRequests[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.database, expected[i].database);
    EXPECT_EQ(got.selection, expected[i].selection);
    EXPECT_EQ(got.classID, expected[i].classID);
    EXPECT_EQ(got.typeMask, expected[i].typeMask);
    EXPECT_EQ(got.family, expected[i].family);
  }
}

}  // namespace
