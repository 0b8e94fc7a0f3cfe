// The database's index operations: adding and removing descriptions (each
// followed by the update of the stored indexes), the classes each removal
// brings in line, and the lookups by order, tag and position.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/support/VorIndexUpkeepTestSupport.h"
#include "objects/VorIndex.h"
#include "objects/VorMember.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "trees/VorIDList.h"

namespace {

constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;
// Two classes below the root persistent class.
constexpr VorClassID kP = 0x7E5A0021u;
constexpr VorClassID kQ = 0x7E5A0022u;
constexpr VorTag kID = kVorObjIDTag;
constexpr VorTag kX = kVorUpkeepX, kY = kVorUpkeepY;
constexpr VorClassID kIDList = CVorIDList::kClassID;
// The member index of a Long member (kX carries its type, 0x5A).
constexpr VorClassID kLongMemberIndex = 0x815A00A0u;

CVorOrder OrderOn(VorTag tag) {
  CVorOrder order;
  order.addTag(tag);
  return order;
}

// The metaclass constructor takes a plain function pointer with no argument for the class, so the
// class ID is a template parameter and each instantiation creates objects of its own class.
template <VorClassID kClass>
void NewThing(CVorSwizzler& result) {
  result = new VorNestingThing(kClass);
}

// An update sends 0x200 when it begins and 0x201 when it ends. Counting only the first gives one
// per update.
size_t Starts(const VorUpkeepNotices& notices) {
  size_t starts = 0;
  for (const VorUpkeepNotice& notice : notices.fNotices) starts += notice.code == 0x200 ? 1 : 0;
  return starts;
}

}  // namespace

using VorIndexOperationsTest = VorIndexUpkeepTest;

TEST_F(VorIndexOperationsTest, AddingADescriptionTheClassHasLeavesOneCopyAndStillUpdates) {
  const VorObjectID a = Add(kA)->getID();
  VorUpkeepNotices notices;
  // The three adds spell the same description in different ways: owner 0, the class itself as
  // owner, and a ready-made description whose owner is 0. Owner 0 counts as the class added to, so
  // the second and third match the first.
  db->addIndex(kA, kX, 0, false, kIDList);
  db->addIndex(kA, kX, kA, false, kIDList);
  db->addIndex(kA, new CVorIndex(kIDList, 0, OrderOn(kX)), false);
  // Two are the ID index and the single index on kX.
  EXPECT_EQ(db->getMetaClass(kA)->getIndexCount(), 2);
  EXPECT_EQ(Starts(notices), 3u) << "each add runs the update";
  EXPECT_EQ(StoredTags(kA), (std::vector<VorTag>{kID, kX}));
  EXPECT_EQ(IDs(kA, 1), std::vector<VorObjectID>{a}) << "built over the stored object";
}

TEST_F(VorIndexOperationsTest, AMemberIndexWithoutOwnerOrIndexClassTakesTheClassAndTheComputedClass) {
  // This gives the class a catalogue entry without storing an object, so there is a place for the
  // new slot.
  ASSERT_TRUE(Enter(kC));
  db->addIndex(kC, kX, 0, false, 0);
  const CVorIndex* added = db->getIndex(kC, kX);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->fClassID, kC);
  EXPECT_EQ(added->fIndexClassID, kLongMemberIndex);
  // Slot 0 holds the ID index, so the first added index is in slot 1.
  EXPECT_EQ(Slot(kC, 1).fClassID, kLongMemberIndex);
  EXPECT_EQ(Slot(kC, 1).fOwnerID, kC);
}

TEST_F(VorIndexOperationsTest, ADeepAddGivesEverySubclassACopyAndADeepRemoveTakesThemAway) {
  const VorObjectID a = Add(kA)->getID();
  const VorObjectID b = Add(kB)->getID();
  const VorObjectID c = Add(kC)->getID();
  db->addIndex(kA, kX, 0, true, kIDList);
  EXPECT_EQ(db->getIndex(kA, kX)->fClassCount, 3);
  // The owner's tree takes in the objects of the subclasses too, so A's slot 1 lists all three IDs
  // while its slot 0 would list only a.
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{a, b, c}));
  for (VorClassID copy : {kB, kC}) {
    EXPECT_EQ(db->getIndex(copy, kX)->fClassID, kA);
    EXPECT_EQ(StoredTags(copy), (std::vector<VorTag>{kID, kX}));
  }
  db->removeIndexByID(kA, kX, true, kIDList);
  for (VorClassID classID : {kA, kB, kC}) {
    EXPECT_EQ(db->getIndex(classID, kX), nullptr);
    EXPECT_EQ(StoredTags(classID), std::vector<VorTag>{kID});
  }
  // Only the kX slots went; slot 0, the class extent, still lists each class's own objects.
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{a});
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{b});
}

TEST_F(VorIndexOperationsTest, AnIndexAddedStaysWhenTheUpdateAfterItFails) {
  Add(kB);
  CVorFormat* out = db->getOutputFormat();
  ASSERT_NE(out, nullptr);
  const VorULong version = out->fFormatVersion;
  // This format has no room for a slot's owner. A's own index could still be stored, but B's copy
  // names A as owner, so the deep update throws.
  out->fFormatVersion = 0x300;
  testing::internal::CaptureStdout();
  VorCode code = 0;
  try {
    db->addIndex(kA, kX, 0, true, kIDList);  // B's copy cannot be stored
  } catch (VorCode thrown) {
    code = thrown;
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  // The version is put back before the checks, because a failed ASSERT returns at once and would
  // leave the old format set.
  out->fFormatVersion = version;
  EXPECT_EQ(printed, "OS Error!\n");
  EXPECT_EQ(code, kVorFatalError);
  // The descriptions are added before the update runs and are not rolled back when it throws, so
  // the metaclasses are now ahead of the stored slots.
  ASSERT_NE(db->getIndex(kB, kX), nullptr);
  EXPECT_EQ(db->getIndex(kA, kX)->fClassCount, 3);
}

// Each form of removal takes P's index away; only the removal by tag also
// brings the other classes in line (Q's metaclass gained an index that its
// entry does not store yet).
struct Removal {
  const char* name;
  void (*remove)(CVorDatabase* database);
  bool everyClass;
};

// googletest prints the parameter through this function instead of dumping its bytes.
void PrintTo(const Removal& removal, std::ostream* out) { *out << removal.name; }

const Removal kRemovals[] = {
    {"ByTag", [](CVorDatabase* database) { database->removeIndex(kP, kX, false); }, true},
    {"ByOrder",
     [](CVorDatabase* database) {
       const CVorOrder order = OrderOn(kX);
       database->removeIndex(kP, &order, false);
     },
     false},
    {"ByDescription",
     [](CVorDatabase* database) {
       // The pattern is a separate local object, so the index to remove is found by comparing
       // contents, not addresses. Its owner 0 matches the class's own index.
       const CVorIndex pattern(kLongMemberIndex, 0, OrderOn(kX));
       database->removeIndex(kP, &pattern, false);
     },
     false},
    {"ByComputedIndexClass", [](CVorDatabase* database) { database->removeIndexByID(kP, kX, false, 0); },
     false},
    {"ByIndexClass",
     [](CVorDatabase* database) { database->removeIndexByID(kP, kX, false, kLongMemberIndex); }, false},
};

class VorIndexRemovalTest : public VorIndexOperationsTest, public testing::WithParamInterface<Removal> {
 public:
  ~VorIndexRemovalTest() noexcept override {}
};

TEST_P(VorIndexRemovalTest, TheClassLosesTheIndexAndOnlyTheRemovalByTagUpdatesEveryClass) {
  const Removal& removal = GetParam();
  // The pointer is not kept: constructing the metaclass registers it with the database, where
  // later calls find it by ID. Both classes sit directly below the root, so neither is in the
  // other's subtree.
  new CVorMetaClass(kP, kVorPersistID, "TestP", CVorPersistBase::FMembers, &NewThing<kP>, nullptr, db.get(),
                    false);
  new CVorMetaClass(kQ, kVorPersistID, "TestQ", CVorPersistBase::FMembers, &NewThing<kQ>, nullptr, db.get(),
                    false);
  ASSERT_TRUE(Enter(kP));
  db->addIndex(kP, kX, 0, false, 0);
  ASSERT_EQ(StoredTags(kP), (std::vector<VorTag>{kID, kX}));
  const VorObjectID q = Add(kQ)->getID();
  // This must follow the Add. An entry created after the description would store the kY slot from
  // the start, and no class would be left out of line for the removal to update.
  Describe(kQ, {kY});
  ASSERT_EQ(StoredTags(kQ), std::vector<VorTag>{kID});

  removal.remove(db);
  EXPECT_EQ(db->getIndex(kP, kX), nullptr);
  EXPECT_EQ(db->getMetaClass(kP)->getIndexCount(), 1);
  EXPECT_EQ(StoredTags(kP), std::vector<VorTag>{kID});
  if (removal.everyClass) {
    EXPECT_EQ(StoredTags(kQ), (std::vector<VorTag>{kID, kY}));
    // The new tree is filled from q, which was stored before the index was described.
    EXPECT_EQ(IDs(kQ, 1), std::vector<VorObjectID>{q});
  } else {
    EXPECT_EQ(StoredTags(kQ), std::vector<VorTag>{kID});
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VorIndexRemovalTest, testing::ValuesIn(kRemovals),
                         [](const testing::TestParamInfo<Removal>& info) {
                           // The name becomes part of the test name, so each must be unique and
                           // made of letters and digits.
                           return std::string(info.param.name);
                         });

TEST_F(VorIndexOperationsTest, LookupsFindDescriptionsByOrderTagAndPosition) {
  Describe(kA, {kX, kY});
  CVorMetaClass* meta = db->getMetaClass(kA);
  const CVorIndex* first = meta->getIndexList();
  const CVorIndex* x = first->fNext;
  const CVorIndex* y = x->fNext;
  ASSERT_NE(y, nullptr);
  struct Position {
    VorShort position;
    const CVorIndex* expected;
  };
  // With three descriptions the valid positions are 0 to 2; 3 is one past the end and -1 lies
  // before the start, and both give null.
  const Position positions[] = {{0, first}, {1, x}, {2, y}, {3, nullptr}, {-1, nullptr}};
  for (const Position& p : positions)
    EXPECT_EQ(db->getIndexByOffset(kA, p.position), p.expected) << "position " << p.position;
  EXPECT_EQ(db->getIndex(kA, kY), y);
  EXPECT_EQ(db->getIndex(kA, kID), first);
  EXPECT_EQ(db->getIndex(kA, &y->fOrder), y);
  // The orders made by Describe hold more than their first tag. The lookup by tag above finds y
  // through kY, but an order of kY alone is not equal to y's.
  const CVorOrder partOfY = OrderOn(kY);
  EXPECT_EQ(db->getIndex(kA, &partOfY), nullptr) << "the order must be equal, not a part of it";
  EXPECT_EQ(db->getIndex(kA, VorTag(0x5AC00077u)), nullptr);
  // No metaclass has this ID, and the lookups answer null instead of throwing.
  constexpr VorClassID kUnknown = 0x7E5A00F0u;
  EXPECT_EQ(db->getIndexByOffset(kUnknown, 0), nullptr);
  EXPECT_EQ(db->getIndex(kUnknown, kID), nullptr);
}
