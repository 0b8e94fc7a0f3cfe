// Index upkeep: stored index slots brought in line with changed metaclass
// descriptions (kept, dropped, built over stored objects), indexes shared
// with subclasses, owners that cannot be found, old output formats, the
// header-dirty rule with the notifications, and stored definitions copied
// back into the metaclass table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/support/VorIndexUpkeepTestSupport.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"

namespace {

constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;
constexpr VorTag kID = kVorObjIDTag;
constexpr VorTag kX = kVorUpkeepX, kY = kVorUpkeepY, kZ = kVorUpkeepZ, kW = kVorUpkeepW;

std::vector<VorTag> WithIDIndex(const std::vector<VorTag>& tags) {
  std::vector<VorTag> all{kID};
  all.insert(all.end(), tags.begin(), tags.end());
  return all;
}

// A change of A's descriptions past the ID index, made while A holds
// objects: the stored slots must end as `after`, each tree holding every
// object, and the slots on the tags of `kept` keep the tree they had.
struct DescriptionChange {
  const char* name;
  std::vector<VorTag> before;
  std::vector<VorTag> after;
  std::vector<VorTag> kept;
};

const DescriptionChange kChanges[] = {
    {"GainedAtTheEnd", {kX}, {kX, kY}, {kX}},
    {"LostAtTheEnd", {kX, kY}, {kX}, {kX}},
    {"LostInTheMiddle", {kX, kY, kZ}, {kX, kZ}, {kX, kZ}},
    {"ChangedInTheMiddleWithOneAfterIt", {kX, kY, kZ}, {kX, kW, kZ}, {kX}},
    {"ChangedAtTheEnd", {kX, kY}, {kX, kW}, {kX}},
    {"AllLost", {kX, kY}, {}, {}},
    {"NothingDiffers", {kX, kY}, {kX, kY}, {kX, kY}},
};

void PrintTo(const DescriptionChange& change, std::ostream* out) { *out << change.name; }

class VorIndexUpkeepChangeTest : public VorIndexUpkeepTest,
                                 public testing::WithParamInterface<DescriptionChange> {
 public:
  ~VorIndexUpkeepChangeTest() noexcept override {}
};

}  // namespace

TEST_P(VorIndexUpkeepChangeTest, StoredSlotsFollowTheDescriptions) {
  const DescriptionChange& change = GetParam();
  Describe(kA, change.before);
  std::vector<VorObjectID> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(Add(kA)->getID());
  commit();
  ASSERT_EQ(StoredTags(kA), WithIDIndex(change.before));
  std::map<VorTag, VorMark> marks;
  for (size_t j = 0; j < change.before.size(); ++j) marks[change.before[j]] = Slot(kA, VorLong(j + 1)).fMark;

  Describe(kA, change.after);
  const bool changed = CVorClass::UpdateIndices(db, kA, false);
  EXPECT_EQ(changed, change.before != change.after);
  ASSERT_EQ(StoredTags(kA), WithIDIndex(change.after));
  for (size_t j = 0; j < change.after.size(); ++j) {
    const VorTag tag = change.after[j];
    EXPECT_EQ(IDs(kA, VorShort(j + 1)), ids) << "slot " << j + 1;
    EXPECT_EQ(Slot(kA, VorLong(j + 1)).fOwnerID, kA);
    bool kept = false;
    for (VorTag k : change.kept) kept = kept || k == tag;
    if (kept) {
      EXPECT_EQ(Slot(kA, VorLong(j + 1)).fMark, marks[tag]) << "slot " << j + 1 << " keeps its tree";
    }
  }
  EXPECT_EQ(IDs(kA, 0), ids) << "the class extent is untouched";

  // What the update changed reaches the file.
  Reopen();
  Describe(kA, change.after);
  EXPECT_EQ(StoredTags(kA), WithIDIndex(change.after));
  for (size_t j = 0; j < change.after.size(); ++j) EXPECT_EQ(IDs(kA, VorShort(j + 1)), ids);
  EXPECT_FALSE(CVorClass::UpdateIndices(db, kA, false)) << "a second update finds nothing to do";
}

INSTANTIATE_TEST_SUITE_P(Changes, VorIndexUpkeepChangeTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<DescriptionChange>& info) {
                           return std::string(info.param.name);
                         });

// Random description lists, one after the other, against the plain
// expectation: the stored slots are the ID index and the descriptions in
// their order, every tree holds every object of the class, and a slot
// whose tag keeps its place and everything before it keeps its tree.
TEST_F(VorIndexUpkeepTest, RandomDescriptionChangesLeaveSlotsAsDescribed) {
  std::mt19937 random(2212);
  const std::vector<VorTag> pool{kX, kY, kZ, kW, 0x5AC00005u, 0x5AC00006u, 0x5AC00007u};
  std::vector<VorObjectID> ids{Add(kA)->getID()};
  std::vector<VorTag> described;
  for (int round = 0; round < 60; ++round) {
    std::vector<VorTag> next = pool;
    std::shuffle(next.begin(), next.end(), random);
    next.resize(random() % (pool.size() + 1));
    std::vector<VorMark> marks;
    for (size_t j = 0; j < described.size(); ++j) marks.push_back(Slot(kA, VorLong(j + 1)).fMark);
    Describe(kA, next);
    CVorClass::UpdateIndices(db, kA, false);
    ASSERT_EQ(StoredTags(kA), WithIDIndex(next)) << "round " << round;
    for (size_t j = 0; j < next.size(); ++j) {
      ASSERT_EQ(IDs(kA, VorShort(j + 1)), ids) << "round " << round << ", slot " << j + 1;
      if (j < described.size() && std::equal(next.begin(), next.begin() + long(j) + 1, described.begin())) {
        EXPECT_EQ(Slot(kA, VorLong(j + 1)).fMark, marks[j]) << "round " << round << ", slot " << j + 1;
      }
    }
    described = next;
    if (random() % 3 == 0) ids.push_back(Add(kA)->getID());
    if (round % 15 == 14) {
      Reopen();
      Describe(kA, described);
      ASSERT_EQ(StoredTags(kA), WithIDIndex(described));
      for (size_t j = 0; j < described.size(); ++j) ASSERT_EQ(IDs(kA, VorShort(j + 1)), ids);
    }
  }
}

TEST_F(VorIndexUpkeepTest, AnIndexIsBuiltOverObjectsReadBackFromTheFile) {
  std::vector<VorObjectID> inA, inB;
  for (int i = 0; i < 300; ++i) (i % 3 == 0 ? inB : inA).push_back(Add(i % 3 == 0 ? kB : kA)->getID());
  Reopen();  // no object is in memory now
  Describe(kA, {kX});
  Describe(kB, {kX}, kA);
  db->updateIndices(kA, true);
  std::vector<VorObjectID> all = inA;
  all.insert(all.end(), inB.begin(), inB.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(IDs(kA, 1), all);
  Reopen();
  EXPECT_EQ(IDs(kA, 1), all);
  EXPECT_EQ(IDs(kB), inB);
}

TEST_F(VorIndexUpkeepTest, AClassWithObjectsKeepsItsStoredIndexZero) {
  const VorObjectID a1 = Add(kA)->getID();
  const VorObjectID a2 = Add(kA)->getID();
  ASSERT_TRUE(Enter(kC));
  CVorOrder other;
  other.addTag(kX);
  for (VorClassID classID : {kA, kC}) {
    // An ID index first in the list takes the place of the built-in one.
    db->getMetaClass(classID)->addIndex(new CVorIndex(CVorIndex::kIDIndexClassID, classID, other));
    ASSERT_EQ(db->getMetaClass(classID)->getIndexList()->fOrder.getTag(0), kX);
    CVorClass::UpdateIndices(db, classID, false);
  }
  EXPECT_EQ(StoredTags(kA), std::vector<VorTag>{kID}) << "A holds objects";
  EXPECT_EQ(IDs(kA), (std::vector<VorObjectID>{a1, a2}));
  EXPECT_EQ(StoredTags(kC), std::vector<VorTag>{kX}) << "C holds none";
}

TEST_F(VorIndexUpkeepTest, AnInheritedIndexIsBuiltInTheOwnersTreeWithTheObjectsOfEveryClassCarryingIt) {
  const VorObjectID a = Add(kA)->getID();
  const VorObjectID b1 = Add(kB)->getID();
  const VorObjectID c = Add(kC)->getID();
  const VorObjectID b2 = Add(kB)->getID();
  Describe(kA, {kX});
  Describe(kB, {kX}, kA);
  Describe(kC, {kX}, kA);
  // Without deep, the whole subtree of A still follows.
  db->updateIndices(kA, false);
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{a, b1, c, b2}));
  for (VorClassID copy : {kB, kC}) {
    EXPECT_EQ(StoredTags(copy), (std::vector<VorTag>{kID, kX}));
    EXPECT_EQ(Slot(copy, 1).fOwnerID, kA);
    EXPECT_EQ(Slot(copy, 1).fMark, 0u) << "a copy keeps no tree of its own";
  }
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &leaf, &index), nullptr);
  EXPECT_EQ(leaf->getIndexUseCnt(index, 1), 3) << "A and the two classes below it";
  Reopen();
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{a, b1, c, b2}));
}

// A subclass's copy names an owner whose entry, slot or description is not
// there: the copy is stored, nothing is filled, and nothing else changes.
struct MissingOwner {
  const char* name;
  VorClassID owner;
  bool ownerSlot;  // A stores the index, but its metaclass no longer says so
};

void PrintTo(const MissingOwner& owner, std::ostream* out) { *out << owner.name; }

class VorIndexUpkeepMissingOwnerTest : public VorIndexUpkeepTest,
                                       public testing::WithParamInterface<MissingOwner> {
 public:
  ~VorIndexUpkeepMissingOwnerTest() noexcept override {}
};

constexpr VorClassID kUndescribed = 0x7E5A00F0u;
constexpr VorClassID kNotEntered = 0x7E5A0004u;

const MissingOwner kMissingOwners[] = {
    {"OwnerWithoutMetaclass", kUndescribed, false},
    {"OwnerNotInTheCatalogue", kNotEntered, false},
    {"OwnerWithoutTheSlot", kA, false},
    {"OwnerWithoutTheDescription", kA, true},
};

TEST_P(VorIndexUpkeepMissingOwnerTest, TheCopyIsStoredAndNothingIsFilled) {
  const MissingOwner& owner = GetParam();
  Define(kNotEntered);
  if (owner.ownerSlot) Describe(kA, {kX});
  const VorObjectID a = Add(kA)->getID();
  const VorObjectID b = Add(kB)->getID();
  if (owner.ownerSlot) Describe(kA, {});
  Describe(kB, {kX}, owner.owner);
  EXPECT_TRUE(CVorClass::UpdateIndices(db, kB, false));
  ASSERT_EQ(StoredTags(kB), (std::vector<VorTag>{kID, kX}));
  EXPECT_EQ(Slot(kB, 1).fOwnerID, owner.owner);
  EXPECT_TRUE(IDs(kB, 1).empty());
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{b});
  if (owner.ownerSlot) {
    EXPECT_EQ(IDs(kA, 1), std::vector<VorObjectID>{a}) << "B's objects did not go into A's tree";
  } else {
    EXPECT_EQ(StoredTags(kA), std::vector<VorTag>{kID});
  }
  EXPECT_EQ(Entry(kNotEntered), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Owners, VorIndexUpkeepMissingOwnerTest, testing::ValuesIn(kMissingOwners),
                         [](const testing::TestParamInfo<MissingOwner>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(VorIndexUpkeepTest, AnInheritedIndexCannotBeStoredUnderAnOutputFormatWithoutOwners) {
  Add(kA);
  Add(kB);
  Describe(kA, {kX});
  Describe(kB, {kX}, kA);
  CVorFormat* out = db->getOutputFormat();
  ASSERT_NE(out, nullptr);
  const VorULong version = out->fFormatVersion;
  VorUpkeepNotices notices;
  for (VorULong old : {0x300u, 0x200u}) {
    out->fFormatVersion = old;
    testing::internal::CaptureStdout();
    VorCode code = 0;
    try {
      db->updateIndices(kB, true);
    } catch (VorCode thrown) {
      code = thrown;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OS Error!\n");
    EXPECT_EQ(code, kVorFatalError);
    EXPECT_TRUE(db->getHeaderDirty());
    EXPECT_EQ(db->getMode(), 0) << "the mode comes back";
  }
  // A's own index is stored in every format.
  out->fFormatVersion = 0x300;
  EXPECT_TRUE(CVorClass::UpdateIndices(db, kA, false));
  out->fFormatVersion = version;
  EXPECT_EQ(StoredTags(kA), (std::vector<VorTag>{kID, kX}));
  ASSERT_EQ(notices.fNotices.size(), 4u);
  EXPECT_EQ(notices.fNotices[1].code, 0x201u) << "the end is told after a failure too";
  EXPECT_EQ(notices.fNotices[3].code, 0x201u);
}

TEST_F(VorIndexUpkeepTest, TheHeaderStaysCleanWhenNothingChangesAndTheUpdateIsToldEitherWay) {
  Describe(kA, {kX});
  Add(kA);
  Add(kB);
  commit();
  ASSERT_FALSE(db->getHeaderDirty());
  VorUpkeepNotices notices;
  db->updateIndices(kA, true);
  EXPECT_FALSE(db->getHeaderDirty()) << "nothing differed";
  ASSERT_EQ(notices.fNotices.size(), 2u);
  EXPECT_EQ(notices.fNotices[0].code, 0x200u);
  EXPECT_EQ(notices.fNotices[0].classID, VorLong(kA));
  EXPECT_EQ(notices.fNotices[0].mode, 1) << "a bulk operation runs";
  EXPECT_EQ(notices.fNotices[1].code, 0x201u);
  EXPECT_EQ(notices.fNotices[1].classID, 0);
  EXPECT_EQ(db->getMode(), 0);

  // A change below A makes it dirty, and so does a dirty start.
  Describe(kB, {kY});
  db->updateIndices(kA, false);
  EXPECT_TRUE(db->getHeaderDirty());
  db->updateIndices(kA, false);
  EXPECT_TRUE(db->getHeaderDirty()) << "it was dirty when the update began";
  EXPECT_EQ(StoredTags(kB), (std::vector<VorTag>{kID, kY}));
}

TEST_F(VorIndexUpkeepTest, StoredDefinitionsTheMetaclassesLackReturnToTheTable) {
  Describe(kA, {kX, kY});
  Describe(kB, {kX, kY}, kA);
  Describe(kC, {kX}, kA);
  const VorObjectID b = Add(kB)->getID();
  ASSERT_TRUE(Enter(kC));
  Reopen();  // the metaclasses are defined again with the ID index alone
  ASSERT_EQ(db->getMetaClass(kA)->getIndexCount(), 1);
  VorLong last = 0;
  db->doUntilClass(0, false, &CVorClass::UpdateMetaClassTableFunc, &last);
  EXPECT_EQ(last, VorLong(kC)) << "each class visited writes its ID";
  CVorMetaClass* a = db->getMetaClass(kA);
  ASSERT_EQ(a->getIndexCount(), 3);
  const CVorIndex* x = a->getIndexList()->fNext;
  const CVorIndex* y = x->fNext;
  EXPECT_EQ(x->fOrder.getTag(0), kX);
  EXPECT_EQ(y->fOrder.getTag(0), kY);
  EXPECT_EQ(x->fClassCount, 3) << "A and its copies in B and C";
  EXPECT_EQ(y->fClassCount, 2) << "A and its copy in B";
  EXPECT_EQ(db->getMetaClass(kB)->getIndexCount(), 3);
  EXPECT_EQ(db->getMetaClass(kC)->getIndexCount(), 2);
  EXPECT_EQ(db->getMetaClass(kC)->getIndexList()->fNext->fClassID, kA);
  // The definitions now match what is stored: an update keeps every tree.
  EXPECT_FALSE(CVorClass::UpdateIndices(db, kA, true));
  EXPECT_EQ(IDs(kA, 1), std::vector<VorObjectID>{b});
  EXPECT_EQ(IDs(kA, 2), std::vector<VorObjectID>{b});
}

TEST_F(VorIndexUpkeepTest, AClassTheTableLacksKeepsItsSlotsAndAddsNoDefinitions) {
  Describe(kA, {kX});
  Add(kA);
  Reopen();
  // The database's own table no longer has A.
  db->unregisterMeta(db->getMetaClass(kA));
  ASSERT_EQ(db->getMetaClass(kA), nullptr);
  VorLong last = 0;
  db->doUntilClass(kA, false, &CVorClass::UpdateMetaClassTableFunc, &last);
  EXPECT_EQ(last, VorLong(kA));
  EXPECT_FALSE(CVorClass::UpdateIndices(db, kA, false));
  EXPECT_EQ(StoredTags(kA), (std::vector<VorTag>{kID, kX}));
}
