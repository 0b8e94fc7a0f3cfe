// Pseudo-set members: relations computed from the related objects' member
// that designates the owner, over a database file.
#include "values/sets/VorPseudoSetMember.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "objects/VorTypeMember.h"
#include "query/VorTypedKey.h"
#include "runtime/VorError.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIterator.h"

namespace {

// The three parent IDs are all served by the one C++ class Parent, which picks its member record
// by ID; the tags below decide what each record's relation looks for in the child.
constexpr VorClassID kChildID = 0x7E5E0011u;
constexpr VorClassID kParentID = 0x7E5E0012u;
constexpr VorClassID kLooseID = 0x7E5E0013u;   // a relation member keyed by nothing
constexpr VorClassID kBrokenID = 0x7E5E0014u;  // names a member the child lacks
constexpr VorTag kParentTag = 0x5AC00061u;     // the child's Long: its parent's ID
constexpr VorTag kRankTag = 0x5AC00062u;
constexpr VorTag kLinkTag = 0xEEC10064u;       // the child's own pseudo-set member
constexpr VorTag kChildrenTag = 0xEEC10063u;
constexpr VorTag kMissingTag = 0x5AC00065u;

class Child : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kChildID; }
  CVorRecordMember** getMembers() const override {
    // Built once, on the first call, by the lambda; later calls hand out the address of the same
    // static pointer, so the record outlives any single Child.
    static CVorRecordMember* record = [] {
      auto* parent = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Child::fParent), kParentTag, "Parent");
      parent->setRelativeInfo(kVorObjectIDTag, kParentID, true);  // adopt copies the parent's ID
      CVorMember* chain = VorChain(
          {parent, new TVorTypeMember<PVorLongType>(VorFieldOffset(&Child::fRank), kRankTag, "Rank"),
           // Children of a child, none here: a valid relation of its own.
           new CVorPseudoSetMember(kLinkTag, "Link", kParentTag, kVorNullTag, kChildID, true)});
      return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kChildID);
    }();
    return &record;
  }
  static void New(CVorSwizzler& result) { result = new Child; }
  VorLong fParent = 0;
  VorLong fRank = 0;
};

// An owner whose uses are counted (not stored) and start at one, its own.
class Parent : public CVorPersist {
 public:
  explicit Parent(VorClassID classID = kParentID) : fClassID(classID) {}
  VorClassID getClassID() const override { return fClassID; }
  CVorRecordMember** getMembers() const override {
    // All three records are built on the first call, whichever class ID asks. They differ only in
    // the child tag that the relation is keyed by.
    static CVorRecordMember* records[3] = {Record(kParentID, kParentTag), Record(kLooseID, kLinkTag),
                                           Record(kBrokenID, kMissingTag)};
    // Any ID other than the parent and loose ones falls through to the third record, the one whose
    // relation names a tag Child doesn't have.
    return &records[fClassID == kParentID ? 0 : fClassID == kLooseID ? 1 : 2];
  }
  // These overrides keep the count in fUses, in memory, so a test can read it directly: an owner
  // with two adopted relatives shows 1 + 2 = 3.
  VorLong getUseCnt() const override { return fUses; }
  VorLong incrementUseCnt() override { return ++fUses; }
  VorLong decrementUseCnt() override { return --fUses; }
  static void New(CVorSwizzler& result) { result = new Parent; }
  // The temporary Parent serves only to choose a record. The member returned belongs to that
  // static record, so it stays valid after the temporary is gone and is shared by all owners of
  // the class: a flag set on it carries over to later tests.
  static CVorPseudoSetMember* Children(VorClassID classID) {
    return static_cast<CVorPseudoSetMember*>(
        (*Parent(classID).getMembers())->getEmbeddedMemberByTag(kChildrenTag));
  }

  VorClassID fClassID;
  VorLong fUses = 1;

 private:
  static CVorRecordMember* Record(VorClassID classID, VorTag relativeTag) {
    CVorMember* children = new CVorPseudoSetMember(kChildrenTag, "Children", relativeTag, kVorNullTag, kChildID, true);
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(VorChain({children}), nullptr), classID);
  }
};

// Gives each test a database that knows the child class and the three parent classes, plus helpers
// to store objects and read a relation back as plain ranks.
class VorPseudoSetMemberTest : public VorTwoDatabaseTest {
 protected:
  void SetUp() override {
    // The base set-up must run first, since the metaclasses below are constructed with db.
    VorTwoDatabaseTest::SetUp();
    new CVorMetaClass(kChildID, kVorPersistID, "Child", *Child().getMembers(), &Child::New, nullptr, db, false);
    for (VorClassID id : {kParentID, kLooseID, kBrokenID})
      new CVorMetaClass(id, kVorPersistID, "Parent", *Parent(id).getMembers(), &Parent::New, nullptr, db, false);
    // The classes are looked up by ID, so the metaclasses have to be constructed before this loop.
    for (VorClassID id : {kChildID, kParentID, kLooseID, kBrokenID})
      ASSERT_TRUE(db->addClass(db->getMetaClass(id)));
  }

  TVorSwizzler<Parent> NewParent(VorClassID classID = kParentID) {
    TVorSwizzler<Parent> parent(new Parent(classID));
    db->addObject(parent, false, nullptr);
    return parent;
  }
  // A stored child of `parent` (none: of nobody) with the rank.
  TVorSwizzler<Child> NewChild(const Parent* parent, VorLong rank) {
    // Both fields are filled before addObject, so the child is stored already naming its parent.
    // Writing fParent directly goes around adopt, and the parent's fUses stays at 1. The parent
    // must have its ID by now, so tests create owners first.
    TVorSwizzler<Child> child(new Child);
    child->fRank = rank;
    if (parent != nullptr) child->fParent = VorLong(parent->getID());
    db->addObject(child, false, nullptr);
    return child;
  }
  // The order is passed as a pointer, so a caller's CVorOrder has to live until the walk is done.
  static CVorSelect ChildSelect(TVorSwizzler<CVorKey> key = nullptr, const CVorOrder* order = nullptr) {
    return CVorSelect(kChildID, true, key, order);
  }
  // The ranks of the children the owner's walk reaches, in walk order.
  static std::vector<VorLong> Ranks(const Parent* parent, const CVorSelect& select) {
    // The walk stays null when there is nothing to relate, and may also have no current entry;
    // both give an empty vector.
    TVorSwizzler<CVorIterator> walk;
    parent->getIterator(walk, kChildrenTag, &select, true, -1);
    std::vector<VorLong> ranks;
    if (walk == nullptr || walk->currentEntry() == nullptr) return ranks;
    // The iterator already stands on its first entry, so the object is read before advancing;
    // calling nextEntry first would lose one rank.
    do {
      CVorSwizzler current;
      walk->currentObject(current);
      ranks.push_back(static_cast<Child*>(current.get())->fRank);
    } while (walk->nextEntry() != nullptr);
    return ranks;
  }
  // Takes a copy and sorts it, for checks where the walk was given no order and its sequence
  // shouldn't matter.
  static std::vector<VorLong> Sorted(std::vector<VorLong> values) {
    std::sort(values.begin(), values.end());
    return values;
  }
};

TEST_F(VorPseudoSetMemberTest, RelatesTheObjectsThatDesignateTheOwner) {
  TVorSwizzler<Parent> owner = NewParent();
  TVorSwizzler<Parent> other = NewParent();
  // Three children of the owner, then two that must not show up in its walk: rank 99 names the
  // other parent and rank 77 keeps fParent at 0.
  for (VorLong rank : {30, 10, 20}) NewChild(owner, rank);
  NewChild(other, 99);
  NewChild(nullptr, 77);

  EXPECT_EQ(Sorted(Ranks(owner, ChildSelect())), (std::vector<VorLong>{10, 20, 30}));
  EXPECT_EQ(owner->getRelativeCount(kChildrenTag), 3);
  EXPECT_EQ(other->getRelativeCount(kChildrenTag), 1);
  EXPECT_EQ(Ranks(other, ChildSelect()), (std::vector<VorLong>{99}));

  CVorSwizzler first;
  owner->getRelative(first, kChildrenTag);
  ASSERT_NE(first, nullptr);
  // Compared with the front of a fresh walk and not with a fixed rank, because without an order
  // any of 10, 20 or 30 may come first.
  EXPECT_EQ(static_cast<Child*>(first.get())->fRank, Ranks(owner, ChildSelect()).front())
      << "the first object of the member's own walk";

  // Nothing of the member is stored.
  EXPECT_EQ(Parent::Children(kParentID)->getFileLength(owner.get(), nullptr), 0);
  EXPECT_EQ(Parent::Children(kParentID)->getDataType(), kVorPseudoSetDataType);
}

TEST_F(VorPseudoSetMemberTest, SelectionKeyNarrowsAndOrderSorts) {
  TVorSwizzler<Parent> owner = NewParent();
  TVorSwizzler<Parent> other = NewParent();
  // Rank 3 occurs twice here and once under the other parent. The relation alone would give five
  // children and the key alone three; only both together give two, and equal ranks aren't merged.
  for (VorLong rank : {5, 3, 8, 3, 1}) NewChild(owner, rank);
  NewChild(other, 3);

  TVorSwizzler<CVorKey> three(new TVorTypeKey<PVorLongType>(kRankTag, 3));
  EXPECT_EQ(Ranks(owner, ChildSelect(three)), (std::vector<VorLong>{3, 3})) << "relation AND selection key";

  CVorOrder byRank;
  byRank.addTag(kRankTag);
  // Checked without Sorted, since the sequence itself is under test: 5, 3, 8, 3, 1 must come back
  // ascending.
  EXPECT_EQ(Ranks(owner, ChildSelect(nullptr, &byRank)), (std::vector<VorLong>{1, 3, 3, 5, 8}))
      << "no index has the order: sorted through a temporary query";
}

TEST_F(VorPseudoSetMemberTest, AdoptAndOrphanMoveRelativesAndBalanceUses) {
  TVorSwizzler<Parent> first = NewParent();
  TVorSwizzler<Parent> second = NewParent();
  // Both children start with fParent at 0, so every use counted below comes from adopt.
  TVorSwizzler<Child> a = NewChild(nullptr, 1);
  TVorSwizzler<Child> b = NewChild(nullptr, 2);

  ASSERT_TRUE(first->adopt(kChildrenTag, a));
  ASSERT_TRUE(first->adopt(kChildrenTag, b));
  EXPECT_EQ(a->fParent, VorLong(first->getID()));
  EXPECT_EQ(first->getRelativeCount(kChildrenTag), 2);
  // The starting use plus one for each adopted child: 1 + 2 = 3.
  EXPECT_EQ(first->fUses, 3);

  // Adopting a relative of another owner takes it from that owner first.
  ASSERT_TRUE(second->adopt(kChildrenTag, a));
  EXPECT_EQ(a->fParent, VorLong(second->getID()));
  EXPECT_EQ(first->getRelativeCount(kChildrenTag), 1);
  EXPECT_EQ(second->getRelativeCount(kChildrenTag), 1);
  // The move costs the first owner one use, 3 - 1 = 2, and gives the second one, 1 + 1 = 2.
  EXPECT_EQ(first->fUses, 2);
  EXPECT_EQ(second->fUses, 2);

  ASSERT_TRUE(second->orphan(kChildrenTag, a, false));
  EXPECT_EQ(second->getRelativeCount(kChildrenTag), 0);
  EXPECT_EQ(second->fUses, 1) << "the owner keeps its own use";
  // Losing its last relative brings the owner back to 1, not 0, and it remains in its database.
  EXPECT_NE(second->getDatabase(), nullptr);
}

TEST_F(VorPseudoSetMemberTest, OrphanAllGivesUsesBackOrRemovesTheRelated) {
  for (bool owning : {false, true}) {
    SCOPED_TRACE(owning);
    // Set before the children are adopted, and on the member shared by all parents, hence the
    // reset at the end of each pass.
    Parent::Children(kParentID)->setOwning(owning);
    TVorSwizzler<Parent> owner = NewParent();
    // Holding the children here lets their database be checked after orphanAll, even when they
    // were removed from it.
    std::vector<TVorSwizzler<Child>> children;
    for (VorLong rank : {1, 2, 3}) {
      children.push_back(NewChild(nullptr, rank));
      ASSERT_TRUE(owner->adopt(kChildrenTag, children.back()));
    }
    ASSERT_EQ(owner->fUses, 4);
    ASSERT_TRUE(Parent::Children(kParentID)->orphanAll(owner.get(), owner, true));
    for (const TVorSwizzler<Child>& child : children)
      EXPECT_EQ(child->getDatabase() == nullptr, owning);
    // Without owning, the three uses are given back, 4 - 3 = 1. With owning, the children are
    // removed and the count stays at 4.
    EXPECT_EQ(owner->fUses, owning ? 4 : 1);
    EXPECT_EQ(owner->getRelativeCount(kChildrenTag), owning ? 0 : 3)
        << "without the owning flag the children still name the owner";
    // The owning pass leaves the count at 4, so it is put back to its starting value before the
    // owner is released.
    owner->fUses = 1;
    Parent::Children(kParentID)->setOwning(false);
  }
}

TEST_F(VorPseudoSetMemberTest, AddTakesOneUsePerRelatedObject) {
  TVorSwizzler<Parent> owner = NewParent();
  for (VorLong rank : {1, 2}) NewChild(owner, rank);
  // The children were stored naming the owner without adopt, so fUses is still 1; add finds both
  // through the relation and takes 1 + 2 = 3.
  Parent::Children(kParentID)->add(owner.get(), db, owner);
  EXPECT_EQ(owner->fUses, 3);
}

TEST_F(VorPseudoSetMemberTest, OwnerInNoDatabaseRelatesNothing) {
  // Never passed to addObject, so it has no database to search. The member is called directly, and
  // each query yields null or zero instead of failing.
  TVorSwizzler<Parent> owner(new Parent);
  CVorSelect select = ChildSelect();
  TVorSwizzler<CVorIterator> walk;
  Parent::Children(kParentID)->getIterator(walk, owner.get(), owner, &select, true, -1);
  EXPECT_EQ(walk, nullptr);
  CVorSwizzler relative;
  Parent::Children(kParentID)->getRelative(relative, owner.get(), owner);
  EXPECT_EQ(relative, nullptr);
  EXPECT_EQ(Parent::Children(kParentID)->getRelativeCount(owner.get(), owner), 0);
}

TEST_F(VorPseudoSetMemberTest, RelationWithoutKeyIsEmptyAndMissingMembersFail) {
  // The child's member with kLinkTag is itself a pseudo-set member and no
  // key class 0x82EE0000 is registered: no object designates the owner.
  TVorSwizzler<Parent> loose = NewParent(kLooseID);
  // A stored child makes the check meaningful: the result is empty because the relation matches
  // nothing, not because the class has no objects.
  NewChild(nullptr, 1);
  EXPECT_EQ(loose->getRelativeCount(kChildrenTag), 0);
  EXPECT_EQ(Ranks(loose, ChildSelect()), std::vector<VorLong>{});

  // Adding the owner counts its relatives, which needs the member.
  TVorSwizzler<Parent> broken(new Parent(kBrokenID));
  VorExpectFails([&] { db->addObject(broken, false, nullptr); }, "A pseudo-set relation has no such member!");
}

// Needs no fixture: the member is made and queried without any database.
TEST(VorPseudoSetMemberFactory, MakesTheMemberForItsDataType) {
  // An offset of 12 is passed on purpose, to show that the member reports 0 all the same.
  std::unique_ptr<CVorMember> made(CVorMember::GetByDataType(kVorPseudoSetDataType, 12, kChildrenTag, "Kids"));
  auto* member = dynamic_cast<CVorPseudoSetMember*>(made.get());
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->getOffset(), 0) << "the member has no storage";
  EXPECT_EQ(member->getTag(), kChildrenTag);
  EXPECT_STREQ(member->getName(), "Kids");
  // A member fresh from the factory has no relation tags yet and accepts the general persistent
  // class with its subclasses, so the relation has to be set up afterwards.
  EXPECT_EQ(member->getRelativeTag(), kVorNullTag);
  EXPECT_EQ(member->getSecondTag(), kVorNullTag);
  EXPECT_EQ(member->getRelativeClassID(), kVorPersistID);
  EXPECT_TRUE(member->getRelativeSubclasses());
  EXPECT_EQ(member->getDefaultValuePtr(), nullptr);
  // A marker value: getDefaultValue reports success yet must leave the 7 untouched, while setValue
  // refuses outright.
  VorLong word = 7;
  EXPECT_TRUE(member->getDefaultValue(0x5A, &word));
  EXPECT_EQ(word, 7) << "nothing written";
  EXPECT_FALSE(member->setValue(nullptr, 0x5A, &word));
}

}  // namespace
