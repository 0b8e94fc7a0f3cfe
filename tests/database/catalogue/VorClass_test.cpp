// Tests of the class-catalogue node: finding entries by class ID in signed
// order, a catalogue of many leaves stored and read back, the node's
// answers for its entries' trees, its stored count, and its registration.
#include "database/catalogue/VorClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "database/catalogue/VorSubclass.h"
#include "database/support/VorCatalogueTestSupport.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "trees/VorIDList.h"
#include "types/VorTypeCodes.h"

namespace {

// A stored class with a subclass list in memory, not yet written.
struct ListedClass {
  TVorSwizzler<CVorClass> node;
  VorLong index = -1;
  TVorSwizzler<CVorCollection> list;
  EVorClassEntry& entry() { return node->entry(index); }
};

class VorClassTest : public VorCatalogueTest {
 public:
  ~VorClassTest() noexcept override {}

 protected:
  // Class 0x100, stored, whose new list holds 0x200.
  ListedClass listedClass() {
    enter(0x100);
    commit();
    ListedClass listed;
    listed.node = find(0x100, listed.index);
    listed.entry().getSubclassRoot(listed.list, listed.index, true, nullptr);
    CVorDoDBVerb verb = SubclassVerb(listed.node, listed.index);
    CVorSubclass::AddSubclass(verb, listed.list, 0x200);
    return listed;
  }
};

TEST_F(VorClassTest, GetEntryOnAnEmptyCatalogueFindsNothingAndMayMakeAnEmptyRoot) {
  TVorSwizzler<CVorClass> node;
  VorLong index = -7;
  CVorClass::GetEntry(node, db, 0x1234, index, false, nullptr, nullptr);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(root(), nullptr);
  CVorClass::GetEntry(node, db, 0x1234, index, true, nullptr, nullptr);
  EXPECT_EQ(node, nullptr);
  TVorSwizzler<CVorCollection> made = root();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<CVorClass*>(made.get()), nullptr);
  EXPECT_EQ(made->getCount(), 0);
  EXPECT_EQ(made->getID(), VorLong(CVorClass::kClassID));
}

TEST_F(VorClassTest, GetOneMakesANodeWithFileSpaceInTheDatabase) {
  TVorSwizzler<CVorClass> one;
  CVorClass::GetOne(one, db);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one->getMark(), 0u);
  EXPECT_EQ(one->getID(), VorLong(CVorClass::kClassID));
  EXPECT_EQ(one->getCount(), 0);
  for (VorLong i = 0; i < CVorClass::kCapacity; ++i) EXPECT_EQ(one->entry(i).node(), one.get());
  VorExpectFails([&] { one->entry(CVorClass::kCapacity); }, "OS Error!");
}

// Class IDs compare as signed numbers: the library's classes (top bit set)
// come before the application's.
TEST_F(VorClassTest, EntriesStandInSignedOrderOfClassID) {
  enter(0x00001234, 3);
  enter(0x88000077, 2);
  enter(0x80000000, 1);
  EXPECT_EQ(classIDs(), (std::vector<VorClassID>{0x80000000u, 0x88000077u, 0x00001234u}));
  for (VorClassID id : {0x80000000u, 0x88000077u, 0x00001234u}) {
    VorLong index = -1;
    TVorSwizzler<CVorClass> node = find(id, index);
    ASSERT_NE(node, nullptr) << std::hex << id;
    EXPECT_EQ(node->entry(index).fID, id);
  }
  VorLong index = -1;
  EXPECT_EQ(find(0x00001235, index), nullptr);
  EXPECT_EQ(find(0, index), nullptr);  // an ID key on 0 would match anything
  // The entry's ID answers for the object-ID tag, as a Long or converted.
  TVorSwizzler<CVorClass> leaf = find(0x00001234, index);
  ASSERT_EQ(index, 2);
  VorLong asLong = 0;
  EXPECT_TRUE(leaf->getEntryValue(2, kVorObjectIDTag, kVorLongType, &asLong));
  EXPECT_EQ(asLong, 0x1234);
  double asDouble = 0;
  EXPECT_TRUE(leaf->getEntryValue(2, kVorObjectIDTag, kVorDoubleType, &asDouble));
  EXPECT_EQ(asDouble, double(0x1234));
  VorLong first = 0;
  EXPECT_TRUE(leaf->getEntryValue(0, kVorObjectIDTag, kVorLongType, &first));
  EXPECT_EQ(first, VorLong(0x80000000u));
}

// Random classes, checked after every entry against a map in signed order;
// enough of them to split the leaves of 16 into a tree, which is stored,
// dropped from memory and read back from the file.
TEST_F(VorClassTest, ManyClassesSplitTheLeavesAndAreFoundAfterReloading) {
  std::mt19937 random(1809);
  const size_t kClasses = 90;
  std::map<int32_t, VorULong> model;
  while (model.size() < kClasses) {
    const bool library = random() % 3 == 0;
    const VorClassID id = library ? 0x80000000u | (random() % 0x1000) : 1 + random() % 0x7FFF;
    if (model.count(int32_t(id)) != 0) continue;
    const VorULong count = random() % 1000;
    enter(id, count);
    model[int32_t(id)] = count;
    std::vector<VorClassID> expected;
    for (const auto& m : model) expected.push_back(VorClassID(m.first));
    ASSERT_EQ(classIDs(), expected) << "after entering " << std::hex << id;
  }
  EXPECT_GE(leafCount(), int(kClasses / 16));
  for (const auto& m : model) {
    VorLong index = -1;
    ASSERT_NE(find(VorClassID(m.first), index), nullptr) << "before " << std::hex << m.first;
  }
  commit();
  EXPECT_NE(db->catalogueHead().fMark, 0u);
  reload();
  ASSERT_EQ(db->catalogueHead().getLoadedRoot(), nullptr);
  for (const auto& m : model) {
    VorLong index = -1;
    TVorSwizzler<CVorClass> node = find(VorClassID(m.first), index);
    ASSERT_NE(node, nullptr) << std::hex << m.first;
    EXPECT_EQ(node->entry(index).fObjectCount, m.second);
    EXPECT_TRUE(node->isPermanent());
  }
  std::vector<VorClassID> expected;
  for (const auto& m : model) expected.push_back(VorClassID(m.first));
  EXPECT_EQ(classIDs(), expected);
}

TEST_F(VorClassTest, TheNodeNamesTheEntryWhoseTreeHasAChildAsRoot) {
  for (VorClassID id = 1; id <= 5; ++id) enter(id);
  VorLong index = -1;
  TVorSwizzler<CVorClass> node = find(4, index);
  ASSERT_EQ(index, 3);
  EVorClassEntry& entry = node->entry(3);
  entry.fIndexCount = 2;
  entry.fIndices[1].fClassID = CVorIDList::kClassID;
  TVorSwizzler<CVorCollection> indexRoot = new CVorIDList;
  entry.fIndices[1].fRoot = indexRoot;
  TVorSwizzler<CVorCollection> locks = new CVorIDList;
  node->entry(1).fLocks.fRoot = locks;
  TVorSwizzler<CVorCollection> stranger = new CVorIDList;
  EXPECT_EQ(node->getChildOffset(indexRoot), 3);
  EXPECT_EQ(node->getChildOffset(locks), 1);
  EXPECT_EQ(node->getChildOffset(stranger), -1);
  // A slot past the Index Count is not looked at.
  entry.fIndexCount = 1;
  EXPECT_EQ(node->getChildOffset(indexRoot), -1);
  entry.fIndexCount = 2;
}

// The deep commit writes the entries' trees first; a shallow one writes
// only the node; a busy node writes nothing.
TEST_F(VorClassTest, CommitPassesOnToTheEntriesTreesOnlyWhenDeep) {
  ListedClass listed = listedClass();
  CVorClass* node = listed.node;
  CVorCollection* list = listed.list;
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->getDirtyState(), 0);
  node->setBusy(true);
  EXPECT_FALSE(node->commit(db->getFileStream(), false, true, true));
  EXPECT_NE(list->getDirtyState(), 0);
  node->setBusy(false);
  node->commit(db->getFileStream(), false, true, false);
  EXPECT_NE(list->getDirtyState(), 0);
  EXPECT_EQ(node->getDirtyState(), 0);
  // The list's root was stored where its head already points: no head
  // changed.
  EXPECT_FALSE(node->commit(db->getFileStream(), false, true, true));
  EXPECT_EQ(list->getDirtyState(), 0);
  EXPECT_NE(listed.entry().fSubclasses.fMark, 0u);
}

// Reverting drops the trees the entries hold in memory; their heads keep
// the marks, so the trees are read again from the file when next needed.
TEST_F(VorClassTest, RevertDropsTheLoadedTreesAndKeepsTheirMarks) {
  ListedClass listed = listedClass();
  CVorClass* node = listed.node;
  const VorLong index = listed.index;
  const TVorSwizzler<CVorCollection> list = listed.list;
  commit();
  const VorMark mark = node->entry(index).fSubclasses.fMark;
  ASSERT_NE(mark, 0u);
  node->entry(index).fAddLocation.setStoredID(12);
  node->revert(db);
  EXPECT_EQ(node->entry(index).fSubclasses.getLoadedRoot(), nullptr);
  EXPECT_EQ(list->getParent(), nullptr);
  EXPECT_EQ(node->entry(index).fSubclasses.fMark, mark);
  TVorSwizzler<CVorCollection> again;
  node->entry(index).getSubclassRoot(again, index, false, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again.get(), list.get());
  ASSERT_EQ(again->getCount(), 1);
  EXPECT_EQ(static_cast<CVorSubclass*>(again.get())->entry(0).fID, 0x200);
}

// A conversion sets the current sort order to each index's order for its
// tree and gives the caller's order back, also when an entry fails.
TEST_F(VorClassTest, ConversionGivesTheSortOrderBackAlsoWhenAnEntryFails) {
  constexpr VorTag kNameTag = 0x94C06E6Du;
  constexpr VorTag kAgeTag = 0x5AC06167u;
  enter(0x100);
  commit();
  VorLong index = -1;
  TVorSwizzler<CVorClass> node = find(0x100, index);
  EVorClassEntry& entry = node->entry(index);
  entry.fIndexCount = 1;
  entry.fIndices[0].fOwnerID = 0x50;  // inherited
  entry.fIndices[0].fOrder.addTag(kNameTag);
  const CVorOrder saved = CVorMetaClassBase::FSysOrder;
  CVorOrder callers;
  callers.addTag(kAgeTag);
  CVorMetaClassBase::FSysOrder = callers;
  VorTestFormat f600{0x600, false};
  VorTestFormat f300{0x300, false};
  VorTestFormat wide{0x600, false, 8};
  VorExpectFails([&] { node->convert(&f600, &f300); }, "OS Error!");
  EXPECT_TRUE(CVorMetaClassBase::FSysOrder == callers);
  // Owned by the class it converts; wider marks need more room, so the
  // node takes new file space (its mark is answered).
  entry.fIndices[0].fOwnerID = 0x100;
  const VorMark moved = node->convert(&f600, &wide);
  EXPECT_NE(moved, 0u);
  EXPECT_EQ(node->getMark(), moved);
  EXPECT_EQ(node->convert(&wide, &wide), 0u);
  EXPECT_TRUE(CVorMetaClassBase::FSysOrder == callers);
  CVorMetaClassBase::FSysOrder = saved;
}

// A node whose entries hold no loaded trees gives itself up; one whose
// entry keeps a busy root does not, and starts the next round where this
// one started.
TEST_F(VorClassTest, PurgeReleasesTheNodeOnlyWhenEveryEntryLetGo) {
  TVorSwizzler<CVorClass> node = new CVorClass;
  node->loadCount(5);
  for (VorLong i = 0; i < 5; ++i) node->entry(i).fID = VorClassID(i + 1);
  node->setPurgeCursor(2);
  TVorSwizzler<CVorCollection> busyRoot = new CVorIDList;
  busyRoot->setBusy(true);
  busyRoot->setMark(0x900);
  node->entry(3).fIndexCount = 1;
  node->entry(3).fIndices[0].fRoot = busyRoot;
  busyRoot = nullptr;
  VorLong budget = 1 << 20;
  CVorSwizzler holder(node.get());
  EXPECT_FALSE(node->purge(holder, &budget));
  EXPECT_EQ(node->getPurgeCursor(), 2);
  EXPECT_NE(node->entry(3).fIndices[0].getLoadedRoot(), nullptr);
  // Without it the node goes.
  node->entry(3).fIndices[0].getLoadedRoot()->setBusy(false);
  node->entry(3).fIndices[0].fRoot = nullptr;
  CVorClass* raw = node.get();
  node = nullptr;
  EXPECT_TRUE(raw->purge(holder, &budget));
  EXPECT_EQ(holder.get(), nullptr);
}

// An entry lets go of a stored, clean tree; a changed one stays in memory
// (it could not be read back as it is).
TEST_F(VorClassTest, AnEntryPurgesItsCleanTreesAndKeepsAChangedOne) {
  ListedClass listed = listedClass();
  listed.list = nullptr;  // only the head holds it
  EVorClassEntry& entry = listed.entry();
  VorLong budget = 1 << 20;
  EXPECT_FALSE(entry.purge(&budget));
  EXPECT_NE(entry.fSubclasses.getLoadedRoot(), nullptr);
  commit();
  budget = 1 << 20;
  EXPECT_TRUE(entry.purge(&budget));
  EXPECT_EQ(entry.fSubclasses.getLoadedRoot(), nullptr);
  EXPECT_NE(entry.fSubclasses.fMark, 0u);
}

// The stored Entry Count says how many of the 16 entries follow: a count
// above 16 is refused before any entry is read.
TEST_F(VorClassTest, AStoredEntryCountAboveSixteenIsRefused) {
  VorTestFile memory;
  VorTestFormat format{0x600, false};
  memory.stream.setOutputFormat(&format);
  memory.stream.setInputFormat(&format);
  TVorSwizzler<CVorClass> node = new CVorClass;
  node->loadCount(1);
  node->entry(0).fID = 0x42;
  VorHeaderBytes bytes =
      memory.written(512, [&](CVorStream* s) { node->writeObject(s, kVorNullTag); });
  ASSERT_GT(bytes.size(), 29u + 2);
  // The count stands right before the one entry of 29 bytes.
  const size_t at = bytes.size() - 29 - 2;
  ASSERT_EQ(bytes[at], 1);
  TVorSwizzler<CVorClass> back = new CVorClass;
  memory.read(512, bytes, [&](CVorStream* s) { back->readObject(s, kVorNullTag); });
  EXPECT_EQ(back->getCount(), 1);
  EXPECT_EQ(back->entry(0).fID, 0x42u);
  bytes[at] = 17;
  bytes.resize(bytes.size() + 16 * 29, 0);
  TVorSwizzler<CVorClass> refused = new CVorClass;
  VorExpectFails([&] { memory.read(512, bytes, [&](CVorStream* s) { refused->readObject(s, kVorNullTag); }); },
                 "OS Error!");
}

TEST_F(VorClassTest, ACallbackNotInstalledFailsWithItsName) {
  VorClassFunc none = nullptr;
  VorExpectFails([&] { CVorClass::Callback(none, "LinearSearch"); },
                 "The class catalogue's LinearSearch is not installed!");
  VorClassFunc some = [](CVorClass*, VorLong, VorLong, void*) -> VorULong { return 5; };
  EXPECT_EQ(CVorClass::Callback(some, "Some")(nullptr, 0, 0, nullptr), 5u);
}

// The start-up built both nodes' records and registered their metaclasses,
// so that stored catalogue and subclass nodes can be read.
TEST_F(VorClassTest, BothNodeClassesAreRegisteredWithTheirRecords) {
  struct Case {
    VorClassID classID;
    const char* name;
    VorLong room;
  };
  for (const Case& c : {Case{CVorClass::kClassID, "CVorClass", 16}, Case{CVorSubclass::kClassID, "CVorSubclass", 8}}) {
    SCOPED_TRACE(c.name);
    CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(c.classID);
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->getName(), c.name);
    CVorRecordMember* record = meta->getMemberList();
    ASSERT_NE(record, nullptr);
    auto* list = dynamic_cast<CVorListMember*>(record->getEmbeddedMemberByTag(kVorEntryListTag));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMaxCount(), c.room);
    ASSERT_NE(list->getCountMember(), nullptr);
    EXPECT_EQ(list->getCountMember()->getTag(), CVorNode::kEntryCountTag);
    ASSERT_NE(meta->getFactory(), nullptr);
    CVorSwizzler object;
    meta->getFactory()(object);
    ASSERT_NE(object.get(), nullptr);
    EXPECT_EQ(object.get()->getClassID(), c.classID);
  }
}

}  // namespace
