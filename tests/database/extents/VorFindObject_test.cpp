// Finding objects of a database: by ID and by a key on the ID, with and
// without subclasses, after a commit and a reopen; the first object of a
// class without a key; a missing object; "notf" from a callback; the index
// choice for a key or a wanted order; the member-tag queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "database/support/VorIteratorTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorIDSwizzler.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "storage/VorStream.h"
#include "text/VorString.h"
#include "trees/VorIDList.h"

namespace {

constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;
constexpr VorClassID kMissing = 0x7E5A00F0u;
constexpr VorTag kX = 0x5AC00078u;
constexpr VorTag kY = 0x5AC00079u;
constexpr VorTag kZ = 0x5AC0007Au;

VorClassID FoundClass(const CVorSwizzler& slot) {
  auto* object = dynamic_cast<CVorPersistBase*>(slot.get());
  return object != nullptr ? object->getClassID() : 0;
}

TVorSwizzler<CVorKey> KeyOn(VorTag tag, VorLong value = 1) {
  return TVorSwizzler<CVorKey>(new TVorTypeKey<PVorLongType>(tag, value));
}

}  // namespace

using VorFindObjectTest = VorObjectTest;

TEST_F(VorFindObjectTest, StoredObjectsAreFoundByIDWithAndWithoutSubclassesAfterAReopen) {
  const VorObjectID a = Add(kA)->getID();
  const VorObjectID b = Add(kB)->getID();
  const VorObjectID c = Add(kC)->getID();
  Reopen();
  struct Case {
    VorClassID classID;
    bool deep;
    VorObjectID id;
    VorClassID expected;  // the class of the object found, 0 for none
  };
  const Case cases[] = {
      {kA, false, a, kA},       {kA, true, a, kA},       {kA, true, b, kB},  {kA, true, c, kC},
      {kA, false, b, 0},        {kB, false, b, kB},      {kB, true, c, 0},   {kC, false, c, kC},
      {kA, true, c + 1000, 0},  {kMissing, true, a, 0},  {0, false, c, kC},
  };
  for (const Case& k : cases) {
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), k.classID, k.id, k.deep, -1);
    EXPECT_EQ(FoundClass(slot), k.expected) << std::hex << k.classID << " deep " << k.deep << " id " << k.id;
    if (k.expected != 0) {
      EXPECT_EQ(VorSlotID(slot), k.id);
    }
    // The same through the database with an ID key.
    TVorSwizzler<CVorKey> key(new CVorIDKey(k.id));
    CVorSwizzler again;
    db->findObject(again, k.classID, k.deep, key.get(), -1);
    EXPECT_EQ(VorSlotID(again), k.expected != 0 ? k.id : 0);
    // The caller's key is not left linked into the search's combined key.
    EXPECT_EQ(key->getNextTerm(), nullptr);
  }
}

TEST_F(VorFindObjectTest, AnObjectLoadedOnceIsTheOneFoundAgain) {
  TVorSwizzler<VorNestingThing> thing = Add(kB);
  commit();
  CVorSwizzler slot;
  CVorPersistBase::FindByID(slot, db.get(), kA, thing->getID(), true, -1);
  EXPECT_EQ(slot.get(), thing.get());
}

TEST_F(VorFindObjectTest, WithoutAKeyTheClassesOwnObjectsComeBeforeItsSubclasses) {
  const VorObjectID b = Add(kB)->getID();
  const VorObjectID a1 = Add(kA)->getID();
  Add(kA);
  Reopen();
  CVorSwizzler slot;
  db->findObject(slot, kA, true, nullptr, -1);
  EXPECT_EQ(VorSlotID(slot), a1) << "A's first object, though B's ID is lower";
  db->findObject(slot, kB, true, nullptr, -1);
  EXPECT_EQ(VorSlotID(slot), b);
  db->findObject(slot, kC, true, nullptr, -1);
  EXPECT_EQ(slot.get(), nullptr) << "a class without objects empties the slot";
  // Through the seam persistent objects use.
  CVorSelect select(kA, false, nullptr, static_cast<const CVorOrder*>(nullptr));
  VorDatabaseFindObject(db, slot, &select, -1);
  EXPECT_EQ(VorSlotID(slot), a1);
}

namespace {

struct Seen {
  std::vector<VorObjectID> ids;
  VorCode throwCode = 0;
  VorObjectID take = 0;  // the object put into the slot, ending the walk
};

VorULong SeeOrThrow(CVorSwizzler& slot, const CVorCollection* node, VorLong index, VorLong value, void* data) {
  auto* seen = static_cast<Seen*>(data);
  EXPECT_EQ(value, 42) << "the selection's value reaches the callback";
  VorLong id = 0;
  node->getEntryValue(index, kVorObjIDTag, 0x5A, &id);
  seen->ids.push_back(id);
  if (seen->throwCode != 0) throw seen->throwCode;
  if (VorObjectID(id) != seen->take) return 0;
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  slot = object.get();
  return 1;
}

}  // namespace

TEST_F(VorFindObjectTest, AKeyWalkThatNeverFillsItsSlotSearchesEveryClassAndNotfEndsOneClass) {
  const VorObjectID a = Add(kA)->getID();
  const VorObjectID b = Add(kB)->getID();
  const VorObjectID c = Add(kC)->getID();
  CVorSelect select(kA, true, nullptr, static_cast<const CVorOrder*>(nullptr));
  Seen seen;
  EXPECT_EQ(db->doUntilKey(&select, &SeeOrThrow, &seen, 42), 0u);
  EXPECT_EQ(seen.ids, (std::vector<VorObjectID>{a, b, c}));
  // "notf" from the callback counts as nothing found in that class: the
  // walk goes on with the next class and no exception reaches the caller.
  Seen notFound;
  notFound.throwCode = kVorNotFound;
  EXPECT_EQ(db->doUntilKey(&select, &SeeOrThrow, &notFound, 42), 0u);
  EXPECT_EQ(notFound.ids, (std::vector<VorObjectID>{a, b, c}));
  // Any other code passes to the caller at once.
  Seen failing;
  failing.throwCode = 77;
  EXPECT_THROW(db->doUntilKey(&select, &SeeOrThrow, &failing, 42), VorCode);
  EXPECT_EQ(failing.ids, std::vector<VorObjectID>{a});
  // A callback that fills its slot ends the whole walk: C is not searched.
  Seen taking;
  taking.take = b;
  EXPECT_NE(db->doUntilKey(&select, &SeeOrThrow, &taking, 42), 0u);
  EXPECT_EQ(taking.ids, (std::vector<VorObjectID>{a, b}));
}

namespace {

// A class with indexes 0 (the ID index), then Long indexes 1 on X, 2 on X
// then Y, 3 on Y: the Long index class's key manager judges each key
// against its index's first order tag.
class VorIndexChoiceTest : public VorObjectTest {
 public:
  ~VorIndexChoiceTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectTest::SetUp();
    AddLongIndex(kA, kA, kX);
    CVorOrder xy;
    xy.addTag(kX);
    xy.addTag(kY);
    db->getMetaClass(kA)->addIndex(new CVorIndex(0x815A00A0u, kA, xy));
    AddLongIndex(kA, kA, kY);
    ASSERT_TRUE(Enter(kA));
    ASSERT_EQ(Entry(kA, &node, &index)->fIndexCount, 4);
  }
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
};

}  // namespace

TEST_F(VorIndexChoiceTest, TheLowestBestScoringIndexIsChosenForAKey) {
  struct Case {
    TVorSwizzler<CVorKey> key;
    bool found;
    VorShort number;
  };
  TVorSwizzler<CVorKey> blind = KeyOn(kX);
  blind->setFlag(kVorKeyCannotPosition, true);
  const Case cases[] = {
      {KeyOn(kX), true, 1},                                  // 1 and 2 score alike: the lower
      {KeyOn(kY), true, 3},                                  // the first index that scores
      {TVorSwizzler<CVorKey>(new CVorIDKey(5)), true, 0},  // the ID index
      {KeyOn(kZ), false, 0},                                 // nothing serves Z
      {blind, false, 0},                                     // a key that cannot seek
  };
  const EVorClassEntry& entry = node->entry(index);
  for (const Case& c : cases) {
    VorShort number = -1;
    VorClassID owner = 0;
    EXPECT_EQ(entry.optimize(node, nullptr, c.key.get(), number, owner), c.found);
    if (!c.found) continue;
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(owner, kA);
  }
  // An AND key of a Z and a Y term whose terms may be reordered: no index
  // takes it as it stands; on the second pass the Long index on Y moves its
  // Y term to the front, and one term leads.
  {
    TVorSwizzler<CVorAndKey> both(new CVorAndKey);
    TVorSwizzler<CVorKey> onZ = KeyOn(kZ), onY = KeyOn(kY);
    both->addTerm(onZ.get(), -1);
    both->addTerm(onY.get(), -1);
    both->setFlag(kVorKeyReorderable, true);
    VorShort number = -1;
    VorClassID owner = 0;
    EXPECT_TRUE(entry.optimize(node, nullptr, both.get(), number, owner));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(owner, kA);
    EXPECT_EQ(both->getLeadingCount(), 1);
    EXPECT_EQ(both->getTermAtOffset(0), onY.get());
    EXPECT_EQ(both->getTermAtOffset(1), onZ.get());
    EXPECT_TRUE(both->hasFlag(kVorKeyReorderable)) << "the flag comes back";
    both->removeAllTerms();
  }
  // An owner already searched in this walk is not chosen again.
  CVorIndexOwnerList owners;
  owners.append(VorLong(kA));
  VorShort number = -1;
  VorClassID owner = 0;
  TVorSwizzler<CVorKey> onX = KeyOn(kX);
  EXPECT_FALSE(entry.optimize(node, &owners, onX.get(), number, owner));
  EXPECT_EQ(owner, kA);
}

TEST_F(VorIndexChoiceTest, OptimizerInfoAsATable) {
  struct Case {
    TVorSwizzler<CVorKey> key;
    std::vector<VorTag> wanted;
    VorClassID classID;
    VorClassID answer;
    VorShort number;
    bool scan;
    bool indexOrder;  // the order delivered is the chosen index's, else the wanted one
  };
  const Case cases[] = {
      // Neither key nor order: the class's extent, scanned, no order.
      {nullptr, {}, kA, kA, 0, true, false},
      {nullptr, {}, kMissing, kMissing, 0, true, false},
      // A key: its index, searched by the key, delivering the index's order.
      {KeyOn(kY), {}, kA, kA, 3, false, true},
      {KeyOn(kX), {}, kA, kA, 1, false, true},
      // Nothing serves, or no such class: 0, and no order.
      {KeyOn(kZ), {}, kA, 0, 0, true, false},
      {KeyOn(kY), {}, kMissing, 0, 0, true, false},
      {nullptr, {kZ}, kA, 0, 0, true, false},
      // A wanted order: the first index that begins with it.
      {nullptr, {kX}, kA, kA, 1, true, false},
      {nullptr, {kX, kY}, kA, kA, 2, true, false},
      {KeyOn(kY), {kY}, kA, kA, 3, false, false},
  };
  for (const Case& c : cases) {
    CVorOrder order;
    for (VorTag tag : c.wanted) order.addTag(tag);
    const CVorOrder wanted = order;
    VorShort number = -1;
    bool scan = false;
    EXPECT_EQ(CVorClass::GetOptimizerInfo(db, c.classID, c.key.get(), &order, number, scan), c.answer);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(scan, c.scan);
    CVorOrder expected;
    if (c.indexOrder) {
      expected = node->entry(index).fIndices[c.number].fOrder;
      EXPECT_EQ(expected.getTag(0), c.key->getTag());
    } else if (c.answer != 0 && c.wanted.size() > 0) {
      expected = wanted;
    }
    EXPECT_EQ(CVorOrder::CompareOrders(order, expected), 0) << "case of index " << c.number;
    EXPECT_EQ(order.getCount(), expected.getCount());
  }
}

TEST_F(VorIndexChoiceTest, TagQueriesLookAtTheOrdersOfTheClassesIndexes) {
  struct Case {
    VorClassID classID;
    VorTag tag;
    bool key;
    VorLong index;
  };
  const Case cases[] = {
      {kA, kX, true, 1}, {kA, kY, true, 3},         {kA, kZ, false, -1},
      {0, kX, false, -1}, {kA, kVorNullTag, false, -1}, {kMissing, kX, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db->isTagKey(c.classID, c.tag), c.key) << std::hex << c.classID << " " << c.tag;
    EXPECT_EQ(VorDatabaseIsTagKey(db, c.classID, c.tag), c.key);
    EXPECT_EQ(db->getTagIndex(c.classID, c.tag), c.index);
  }
  // A tag that carries its type (bit 23) answers its top byte unlooked.
  EXPECT_EQ(CVorDatabaseBase::GetTagType(db, kMissing, 0x4C80ABCDu), 0x4C);
}

TEST_F(VorFindObjectTest, TheClassThatLimitsASharedTreeIsTheDeepestClassAboveEveryHolder) {
  // A's second index (an ID list, owned by A) is inherited by B; C has none.
  AddIDListIndex(kA, kA);
  AddIDListIndex(kB, kA);
  Add(kA);
  Add(kB);
  Add(kC);
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &node, &index), nullptr);
  ASSERT_EQ(node->getIndexUseCnt(index, 1), 2) << "A's second tree holds A's and B's objects";
  const CVorOrder& order = node->entry(index).fIndices[1].fOrder;
  struct Case {
    VorClassID start;
    VorClassID expected;
  };
  const Case cases[] = {
      {kA, kA},  // A and B hold it: A, above both
      {kB, kB},  // from B only B is seen
      {kC, 0},   // no class of the search holds it
  };
  for (const Case& c : cases)
    EXPECT_EQ(CVorClass::GetDenominatorID(db, c.start, kA, CVorIDList::kClassID, &order, -1), c.expected)
        << std::hex << c.start;
  EXPECT_EQ(CVorClass::GetDenominatorID(db, kA, kMissing, CVorIDList::kClassID, &order, -1), 0u)
      << "an owner not in the catalogue";
}

TEST_F(VorFindObjectTest, ACatalogueWhoseSearchesFindThemselvesEndsWithTheNestingError) {
  // A and B share A's second tree, an ID list whose entries are found by
  // ID; with their ID indexes switched off (Owner ID 0, as a damaged file
  // can hold), finding an object by ID goes through that tree, whose class
  // key finds each entry's object by ID again.
  AddIDListIndex(kA, kA);
  AddIDListIndex(kB, kA);
  Add(kA);
  const VorObjectID b = Add(kB)->getID();
  Reopen();
  Entry(kA)->fIndices[0].fOwnerID = 0;
  Entry(kB)->fIndices[0].fOwnerID = 0;
  TVorSwizzler<CVorKey> key(new CVorIDKey(b));
  CVorSwizzler slot;
  testing::internal::CaptureStdout();
  try {
    db->findObject(slot, kB, false, key.get(), -1);
    ADD_FAILURE() << "the search ended";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorSearchTooDeep);
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Searches nested too deeply!\n"), std::string::npos);
  EXPECT_EQ(key->getNextTerm(), nullptr) << "the caller's key is taken off the combined key";
  // With the ID indexes back, the same search finds the object.
  Entry(kA)->fIndices[0].fOwnerID = kA;
  Entry(kB)->fIndices[0].fOwnerID = kB;
  db->findObject(slot, kB, false, key.get(), -1);
  EXPECT_EQ(VorSlotID(slot), b);
}

namespace {

// The object fixture with a second database, whose location the first
// stores as a local equivalent.
class VorTargetLocationTest : public VorTwoDatabaseTest {
 public:
  ~VorTargetLocationTest() noexcept override {}
};

struct TargetSeen {
  std::vector<CVorDatabase*> targets;
};

VorULong SeeTarget(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void* data) {
  static_cast<TargetSeen*>(data)->targets.push_back(VorTargetDatabase());
  return 0;
}

}  // namespace

TEST_F(VorTargetLocationTest, AStoredTargetLocationIsFoundByItsIDAndNamesTheDatabaseOfTheObjects) {
  TVorSwizzler<CVorLocation> local;
  secondLocation->getLocalEquivalent(local, db);
  ASSERT_NE(local, nullptr);
  const VorObjectID locationID = local->getID();
  Add(kC);
  Add(kC);
  commit();
  local = nullptr;
  Entry(kC)->fTargetLocation.setStoredID(locationID);
  EXPECT_EQ(Entry(kC)->targetDatabase(), second.get()) << "the location loaded by its ID";
  // The walk of the extent reads its entries' objects from that database;
  // other trees, and other classes, from their own.
  TargetSeen seen;
  CVorSwizzler slot;
  db->doUntilObject(slot, nullptr, kC, 0, false, &SeeTarget, &seen);
  EXPECT_EQ(seen.targets, (std::vector<CVorDatabase*>{second.get(), second.get()}));
  EXPECT_EQ(VorTargetDatabase(), nullptr) << "put back after the walk";
  Entry(kC)->fTargetLocation.clear();
  EXPECT_EQ(Entry(kC)->targetDatabase(), nullptr);
}
