// Tests of the class entry's records: the stored form written in 0x600 and
// read in every older layout, the reserved lengths, the counts a file can
// give, and the moves and conversions of the entry's trees.
#include "database/catalogue/VorClassEntry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "objects/VorOrder.h"
#include "objects/VorRecordMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "trees/VorIDList.h"

namespace {

constexpr VorMark kAt = 512;
constexpr VorTag kNameTag = 0x94C06E6Du;
constexpr VorTag kAgeTag = 0x5AC06167u;

class VorClassEntryTest : public ::testing::Test {
 public:
  // The node's release may throw like every counted object's.
  ~VorClassEntryTest() noexcept override {}

 protected:
  // The bytes the entry's record writes in `format`.
  VorHeaderBytes write(const EVorClassEntry& entry, CVorFormat* format) {
    file.stream.setOutputFormat(format);
    return file.written(kAt, [&](CVorStream* s) { record->writeObject(&entry, s); });
  }
  // Reads `bytes` into entry 0 of `node` in `format`; answers the bytes
  // consumed.
  VorULong read(CVorClass* node, const VorHeaderBytes& bytes, CVorFormat* format) {
    file.stream.setInputFormat(format);
    return file.read(kAt, bytes, [&](CVorStream* s) { record->readObject(&node->entry(0), s, node); });
  }

  VorTestFile file;
  VorTestFormat f600{0x600, false};
  VorTestFormat f600Wide{0x600, false, 8};
  std::unique_ptr<CVorRecordMember> record{EVorClassEntry::CreateMetadata(0, 0, "", nullptr)};
  TVorSwizzler<CVorClass> node{new CVorClass};
};

CVorOrder OrderOf(std::vector<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) order.addTag(tag);
  return order;
}

TEST_F(VorClassEntryTest, ANewEntryWritesTwentyNineBytesOfTheReservedLength) {
  EVorClassEntry entry;
  entry.fID = 0x1234;
  VorHeaderBytes expected;
  VorPut32(expected, 0x1234);  // ID
  expected.push_back(0);       // Temporary
  VorPut32(expected, 0);       // Object Count
  VorPut32(expected, 0);       // Target Location
  VorPut32(expected, 0);       // Add Location
  VorPut32(expected, 0);       // Subclasses Mark
  VorPut16(expected, 0);       // Subclass Count
  VorPut16(expected, 0);       // Index Count
  VorPut32(expected, 0);       // Locks Mark
  EXPECT_EQ(write(entry, &f600), expected);
  EXPECT_EQ(expected.size(), 29u);
  EXPECT_EQ(record->getFileLength(&entry, &f600), 285);
  EXPECT_EQ(record->getFileLength(&entry, &f600Wide), 325);
  // Wide marks: both marks take 8 bytes, the upper half 0.
  EXPECT_EQ(write(entry, &f600Wide).size(), 29u + 2 * 4);
  // One index slot reserves 32 bytes (36 with wide marks).
  std::unique_ptr<CVorRecordMember> slot{EVorClassIndex::CreateMetadata(0, 0, "", nullptr)};
  EXPECT_EQ(slot->getFileLength(&entry.fIndices[0], &f600), 32);
  EXPECT_EQ(slot->getFileLength(&entry.fIndices[0], &f600Wide), 36);
}

TEST_F(VorClassEntryTest, AnEntryWithThreeSlotsWritesThemAndReadsBackWithFreshCounts) {
  EVorClassEntry entry;
  entry.fID = 0x00004000;
  entry.fTemporary = 1;
  entry.fObjectCount = 77;
  entry.fTargetLocation.setStoredID(31);
  entry.fAddLocation.setStoredID(32);
  entry.fSubclasses.fMark = 0x2000;
  entry.fSubclasses.fCount = 5;
  entry.fLocks.fMark = 0x3000;
  entry.fIndexCount = 3;
  const std::vector<std::vector<VorTag>> orders = {{kVorObjectIDTag}, {kNameTag, kAgeTag}, {}};
  for (VorLong j = 0; j < 3; ++j) {
    EVorClassIndex& slot = entry.fIndices[j];
    slot.fMark = VorMark(0x1000 + 8 * j);
    slot.fClassID = VorClassID(0x815A0097u + VorClassID(j));
    slot.fOwnerID = j == 2 ? 0x3FFF : entry.fID;
    slot.fOrder = OrderOf(orders[j]);
    slot.fUseCount = VorShort(4 + j);
    slot.fRebuild = 1;
  }
  // A slot past the count is never written.
  entry.fIndices[3].fClassID = 0x11111111u;

  VorHeaderBytes bytes = write(entry, &f600);
  size_t slotBytes = 0;
  for (const auto& tags : orders) slotBytes += 4 + 4 + 4 + 2 + 4 * tags.size();
  ASSERT_EQ(bytes.size(), 29u + slotBytes);
  EXPECT_EQ(bytes[4], 0xFF);  // Temporary true

  EXPECT_EQ(read(node, bytes, &f600), bytes.size());
  const EVorClassEntry& back = node->entry(0);
  EXPECT_EQ(back.fID, entry.fID);
  EXPECT_EQ(back.fTemporary != 0, true);
  EXPECT_EQ(back.fObjectCount, 77u);
  EXPECT_EQ(back.fTargetLocation.getStoredID(), 31);
  EXPECT_EQ(back.fAddLocation.getStoredID(), 32);
  EXPECT_EQ(back.fTargetLocation.getOwner(), node.get());
  EXPECT_EQ(back.fSubclasses.fMark, 0x2000u);
  EXPECT_EQ(back.fSubclasses.fCount, 5);
  EXPECT_EQ(back.fLocks.fMark, 0x3000u);
  ASSERT_EQ(back.fIndexCount, 3);
  for (VorLong j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const EVorClassIndex& slot = back.fIndices[j];
    EXPECT_EQ(slot.fMark, entry.fIndices[j].fMark);
    EXPECT_EQ(slot.fClassID, entry.fIndices[j].fClassID);
    EXPECT_EQ(slot.fOwnerID, entry.fIndices[j].fOwnerID);
    EXPECT_TRUE(slot.fOrder == entry.fIndices[j].fOrder);
    EXPECT_EQ(slot.fUseCount, -1);
    EXPECT_EQ(slot.fRebuild, 0);
    EXPECT_EQ(slot.fNode, node.get());
  }
  EXPECT_EQ(back.fIndices[3].fClassID, 0u);
}

// The 0x501 layout: Temporary, both location IDs, the two one-byte
// counts, the old ID and count, the old marks, then each slot's Class ID,
// Old Mark, Owner ID and one order tag.
TEST_F(VorClassEntryTest, A501EntryTranslatesOnlyTheIndexClassIDs) {
  VorTestFormat f501{0x501, false};
  VorHeaderBytes bytes;
  bytes.push_back(0);         // Temporary
  VorPut32(bytes, 11);        // Target Location
  VorPut32(bytes, 12);        // Add Location
  bytes.push_back(3);         // Old Subclass Count
  bytes.push_back(2);         // Old Index Count
  VorPut32(bytes, 1);         // Old ID: the root class in the old numbering
  VorPut32(bytes, 42);        // Old Object Count
  VorPut32(bytes, 0x1800);    // Old Subclass Mark
  VorPut32(bytes, 0);         // Old Locks Mark
  VorPut32(bytes, 7);         // slot 0: Class ID 7, the old ID index
  VorPut32(bytes, 0x2000);    //         Old Mark
  VorPut32(bytes, 1);         //         Owner ID, kept old
  VorPut32(bytes, kVorObjectIDTag);
  VorPut32(bytes, 4);         // slot 1: Class ID 4, the old subclass node
  VorPut32(bytes, 0x2400);
  VorPut32(bytes, 3);         // Owner ID 3 (an old ID; kept as it is)
  VorPut32(bytes, kNameTag);

  EXPECT_EQ(read(node, bytes, &f501), bytes.size());
  const EVorClassEntry& e = node->entry(0);
  EXPECT_EQ(e.fID, 1u);
  EXPECT_EQ(e.fObjectCount, 42u);
  EXPECT_EQ(e.fTargetLocation.getStoredID(), 11);
  EXPECT_EQ(e.fAddLocation.getStoredID(), 12);
  EXPECT_EQ(e.fSubclasses.fCount, 3);
  EXPECT_EQ(e.fSubclasses.fMark, 0x1800u);
  ASSERT_EQ(e.fIndexCount, 2);
  EXPECT_EQ(e.fIndices[0].fClassID, 0x815A0097u);
  EXPECT_EQ(e.fIndices[0].fMark, 0x2000u);
  EXPECT_EQ(e.fIndices[0].fOwnerID, 1u);
  EXPECT_TRUE(e.fIndices[0].fOrder == OrderOf({kVorObjectIDTag}));
  EXPECT_EQ(e.fIndices[1].fClassID, 0x81000094u);
  EXPECT_EQ(e.fIndices[1].fOwnerID, 3u);
  EXPECT_EQ(e.fIndices[1].fMark, 0x2400u);
}

// 0x300: no location IDs and no Owner ID; each slot belongs to the entry's
// own class. 0x400: no location IDs, but the Owner IDs are stored.
TEST_F(VorClassEntryTest, OlderEntriesReadWithoutLocationsAndOwners) {
  struct Case {
    VorULong version;
    bool owners;
  };
  for (const Case& c : {Case{0x300, false}, Case{0x400, true}}) {
    SCOPED_TRACE(c.version);
    VorTestFormat format{c.version, false};
    VorHeaderBytes bytes;
    bytes.push_back(0xFF);      // Temporary
    bytes.push_back(0);         // Old Subclass Count
    bytes.push_back(2);         // Old Index Count
    VorPut32(bytes, 0x4321);    // Old ID
    VorPut32(bytes, 5);         // Old Object Count
    VorPut32(bytes, 0);         // Old Subclass Mark
    VorPut32(bytes, 0);         // Old Locks Mark
    for (int j = 0; j < 2; ++j) {
      VorPut32(bytes, 7);
      VorPut32(bytes, 0x3000u + 8u * uint32_t(j));
      if (c.owners) VorPut32(bytes, 0x99);
      VorPut32(bytes, kVorNullTag);
    }
    TVorSwizzler<CVorClass> fresh = new CVorClass;
    EXPECT_EQ(read(fresh, bytes, &format), bytes.size());
    const EVorClassEntry& e = fresh->entry(0);
    EXPECT_EQ(e.fID, 0x4321u);
    EXPECT_NE(e.fTemporary, 0);
    EXPECT_EQ(e.fTargetLocation.getStoredID(), 0);
    EXPECT_EQ(e.fAddLocation.getStoredID(), 0);
    ASSERT_EQ(e.fIndexCount, 2);
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(e.fIndices[j].fOwnerID, c.owners ? 0x99u : 0x4321u);
      EXPECT_EQ(e.fIndices[j].fClassID, 0x815A0097u);
      EXPECT_EQ(e.fIndices[j].fMark, 0x3000u + 8u * uint32_t(j));
    }
  }
}

// The entry has 8 slots: a stored Index Count above 8 is refused before
// any slot is read, in the current and in the old layouts.
TEST_F(VorClassEntryTest, AStoredIndexCountAboveEightIsRefused) {
  VorHeaderBytes current;
  VorPut32(current, 0x1234);
  current.push_back(0);
  VorPut32(current, 0);
  VorPut32(current, 0);
  VorPut32(current, 0);
  VorPut32(current, 0);
  VorPut16(current, 0);
  VorPut16(current, 9);  // Index Count
  current.resize(current.size() + 9 * 32, 0);
  VorExpectFails([&] { read(node, current, &f600); }, "OS Error!");
  VorTestFormat f501{0x501, false};
  VorHeaderBytes old;
  old.push_back(0);
  VorPut32(old, 0);
  VorPut32(old, 0);
  old.push_back(0);
  old.push_back(200);  // Old Index Count
  old.resize(old.size() + 16 + 200 * 16, 0);
  TVorSwizzler<CVorClass> fresh = new CVorClass;
  VorExpectFails([&] { read(fresh, old, &f501); }, "OS Error!");
}

// An entry moved into another slot takes its fields and its loaded trees
// along; the slot it left keeps none of them.
TEST_F(VorClassEntryTest, AMoveTakesTheLoadedTreesAndLeavesTheSourceEmpty) {
  CVorClass* target = node.get();
  target->loadCount(2);
  EVorClassEntry& from = target->entry(0);
  from.fID = 0x5555;
  from.fObjectCount = 9;
  from.fAddLocation.setStoredID(44);
  from.fIndexCount = 2;
  from.fIndices[1].fOwnerID = 0x5000;
  from.fIndices[1].fOrder = OrderOf({kNameTag});
  from.fIndices[1].fUseCount = 3;
  from.fIndices[1].fClassID = CVorIDList::kClassID;
  TVorSwizzler<CVorCollection> root = new CVorIDList;
  root->setParent(target);
  from.fIndices[1].fRoot = root;
  from.fIndices[1].fMark = 0x4000;
  TVorSwizzler<CVorCollection> subclasses = new CVorIDList;
  from.fSubclasses.fRoot = subclasses;
  from.fSubclasses.fCount = 2;
  // The destination held a third slot with a loaded tree of its own.
  EVorClassEntry& to = target->entry(1);
  to.fIndexCount = 3;
  TVorSwizzler<CVorCollection> surplus = new CVorIDList;
  surplus->setParent(target);
  to.fIndices[2].fRoot = surplus;

  target->updateEntry(1, &from);
  EXPECT_EQ(to.fID, 0x5555u);
  EXPECT_EQ(to.fObjectCount, 9u);
  EXPECT_EQ(to.fAddLocation.getStoredID(), 44);
  EXPECT_EQ(to.fAddLocation.getOwner(), target);
  ASSERT_EQ(to.fIndexCount, 2);
  EXPECT_EQ(to.fIndices[1].getLoadedRoot(), root.get());
  EXPECT_EQ(to.fIndices[1].fMark, 0x4000u);
  EXPECT_EQ(to.fIndices[1].fOwnerID, 0x5000u);
  EXPECT_EQ(to.fIndices[1].fUseCount, 3);
  EXPECT_TRUE(to.fIndices[1].fOrder == OrderOf({kNameTag}));
  EXPECT_EQ(to.fSubclasses.getLoadedRoot(), subclasses.get());
  EXPECT_EQ(to.fSubclasses.fCount, 2);
  EXPECT_EQ(to.fIndices[2].getLoadedRoot(), nullptr);
  EXPECT_EQ(surplus->getParent(), nullptr);
  EXPECT_EQ(from.fIndices[1].getLoadedRoot(), nullptr);
  EXPECT_EQ(from.fSubclasses.getLoadedRoot(), nullptr);
  EXPECT_EQ(from.fAddLocation.getStoredID(), 0);
  EXPECT_EQ(target->getChildOffset(root.get()), 1);
  EXPECT_EQ(target->getChildOffset(surplus.get()), -1);
}

// A fill shares the locations and takes the loaded trees, the Locks tree
// too; forgetting the children lets every loaded tree go and leaves the
// use counts to be counted again.
TEST_F(VorClassEntryTest, FillTakesTheTreesAndForgettingLetsThemGo) {
  EVorClassEntry& from = node->entry(0);
  EVorClassEntry& to = node->entry(1);
  node->loadCount(2);
  from.fID = 0x6000;
  from.fTemporary = 1;
  from.fTargetLocation.setStoredID(5);
  from.fIndexCount = 1;
  from.fIndices[0].fClassID = CVorIDList::kClassID;
  from.fIndices[0].fUseCount = 2;
  TVorSwizzler<CVorCollection> indexRoot = new CVorIDList;
  from.fIndices[0].fRoot = indexRoot;
  TVorSwizzler<CVorCollection> locks = new CVorIDList;
  from.fLocks.fRoot = locks;
  from.fLocks.fMark = 0x700;
  to.fIndexCount = 3;  // its surplus slots stay as they are
  to.fIndices[2].fClassID = 0x1234;

  to.fill(&from);
  EXPECT_EQ(to.fID, 0x6000u);
  EXPECT_EQ(to.fTemporary, 1);
  EXPECT_EQ(to.fTargetLocation.getStoredID(), 5);
  EXPECT_EQ(from.fTargetLocation.getStoredID(), 5);  // shared, not moved
  EXPECT_EQ(to.fIndexCount, 1);
  EXPECT_EQ(to.fIndices[0].getLoadedRoot(), indexRoot.get());
  EXPECT_EQ(from.fIndices[0].getLoadedRoot(), nullptr);
  EXPECT_EQ(to.fLocks.getLoadedRoot(), locks.get());
  EXPECT_EQ(to.fLocks.fMark, 0x700u);
  EXPECT_EQ(to.fIndices[2].fClassID, 0x1234u);

  indexRoot->setParent(node);
  EXPECT_EQ(node->forgetChildren(1), 1);
  EXPECT_EQ(to.fIndices[0].getLoadedRoot(), nullptr);
  EXPECT_EQ(to.fIndices[0].fUseCount, -1);
  EXPECT_EQ(indexRoot->getParent(), nullptr);
}

// The oldest layouts have no Owner ID: an index inherited from another
// class cannot be converted into them.
TEST_F(VorClassEntryTest, ConvertingAnInheritedIndexIntoTheOldestLayoutFails) {
  EVorClassEntry& entry = node->entry(0);
  entry.fID = 0x7000;
  entry.fIndexCount = 2;
  entry.fIndices[0].fOwnerID = 0x7000;
  entry.fIndices[1].fOwnerID = 0x6000;
  const VorClassID objClass = CVorMetaClassBase::FObjClassID;
  VorTestFormat f300{0x300, false};
  VorExpectFails([&] { entry.convert(&f600, &f300, 0); }, "OS Error!");
  EXPECT_EQ(CVorMetaClassBase::FObjClassID, objClass);
  // Owned by the class itself it converts (the trees are empty).
  entry.fIndices[1].fOwnerID = 0x7000;
  entry.convert(&f600, &f300, 0);
}

}  // namespace
