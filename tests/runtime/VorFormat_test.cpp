// Formats, the format manager chain and the tag map.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFormatMgr.h"
#include "runtime/VorTagMap.h"
#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

namespace {

// Keeps the process-wide managers out of the way and puts them back.
class FormatMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old pointers are saved before both are cleared. With no current manager, the first one a
    // test makes becomes current even at level 0.
    fSavedMgr = CVorFormatMgr::FFormatMgr;
    fSavedEnv = CVorEnvironment::FEnvironment;
    fSavedSeams = VorGetEnvironmentSeams();
    VorGetEnvironmentSeams() = VorEnvironmentSeams{};  // no database, no block queue
    CVorFormatMgr::FFormatMgr = nullptr;
    CVorEnvironment::FEnvironment = nullptr;
  }
  void TearDown() override {
    // Only the static pointers and the seams are put back. Nothing here deletes a manager, so each
    // test has to destroy its own first.
    CVorFormatMgr::FFormatMgr = fSavedMgr;
    CVorEnvironment::FEnvironment = fSavedEnv;
    VorGetEnvironmentSeams() = fSavedSeams;
  }
  CVorFormatMgr* fSavedMgr = nullptr;
  VorEnvironmentSeams fSavedSeams{};
  CVorEnvironment* fSavedEnv = nullptr;
};

// A manager that records its destruction.
class CountedMgr : public CVorFormatMgr {
 public:
  CountedMgr(VorLong level, int* destroyed) : CVorFormatMgr(level, 0), fDestroyed(destroyed) {}
  // The counter is a local variable of the test, so the manager has to be destroyed while that
  // variable still exists.
  ~CountedMgr() override { ++*fDestroyed; }
  int* fDestroyed;
};

// The temporary manager is gone on return, but the format outlives it and belongs to the caller,
// who deletes it.
CVorFormat* StandardFormat(VorULong version = kVorCurrentFormat, VorULong user = 0) {
  CVorFormatMgr manager(0, user);  // current only while no other exists
  return manager.getFormat(nullptr, true, version, user);
}

// The nine items of the format block are the same in both.
void ExpectSameBlockItems(const CVorFormat& read, const CVorFormat& written) {
  // The version is not compared: the reader gets it through its constructor and needs it
  // beforehand, because it decides the layout of the block.
  EXPECT_EQ(read.fHeaderLength, written.fHeaderLength);
  EXPECT_EQ(read.fObjectsHaveVersion, written.fObjectsHaveVersion);
  EXPECT_EQ(read.fIndexesPerClass, written.fIndexesPerClass);
  EXPECT_EQ(read.fIDSize, written.fIDSize);
  EXPECT_EQ(read.fTagSize, written.fTagSize);
  EXPECT_EQ(read.fClassEntriesPerNode, written.fClassEntriesPerNode);
  EXPECT_EQ(read.fSetsHaveElementClass, written.fSetsHaveElementClass);
  EXPECT_EQ(read.fSetsHaveOrder, written.fSetsHaveOrder);
  EXPECT_EQ(read.fSetsHaveNodeClass, written.fSetsHaveNodeClass);
}

}  // namespace

TEST_F(FormatMgrTest, ManagerMakesTheStandardFormat) {
  CVorFormatMgr manager(0, 7);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, &manager);
  EXPECT_EQ(manager.getUserFormat(nullptr), 7u);
  // The manager was made with user format 7, but the 9 passed here is what the new format carries.
  CVorFormat* format = manager.getFormat(nullptr, false, 0x501, 9);
  EXPECT_EQ(format->fUserFormat, 9u);
  EXPECT_EQ(format->fFormatVersion, 0x501u);
  EXPECT_TRUE(format->fObjectsHaveVersion && format->fSetsHaveElementClass &&
              format->fSetsHaveOrder && format->fSetsHaveNodeClass);
  EXPECT_FALSE(format->fUseFruitCount);
  EXPECT_EQ(format->fClassEntriesPerNode, 16u);
  EXPECT_EQ(format->fIndexesPerClass, 8);
  EXPECT_EQ(format->fTagsPerOrder, 4);
  EXPECT_EQ(format->fMarkSize, 4);
  EXPECT_EQ(format->fIDSize, 4);
  EXPECT_EQ(format->fTagSize, 4);
  EXPECT_EQ(format->fEntriesPerNode, 32);
  EXPECT_EQ(format->fHeaderLength, 256);
  EXPECT_EQ(format->fTagMap, nullptr);
  delete format;
}

TEST_F(FormatMgrTest, FormatCopiesUseFruitCountWhenMade) {
  // The static flag is true only while the format is constructed. A format that looked at the
  // static later would see false, so the check proves that it keeps its own copy.
  CVorFormat::FUseFruitCount = true;
  CVorFormat made(0, 0x500, true, true, true, true, 16, 8, 4, 4, 4);
  CVorFormat::FUseFruitCount = false;
  EXPECT_TRUE(made.fUseFruitCount);
}

TEST_F(FormatMgrTest, FormatBlockBytesInAContainerStream) {
  CVorScopedBlockQueue queue(2);
  CVorMemoryContainerStream stream;
  // The filler 0xEE differs from every byte of the block, so a 0x00 found there later was really
  // written and not left over.
  stream.setFile(std::vector<uint8_t>(4096, 0xEE));
  CVorFormat* format = StandardFormat();
  {
    // The inner scope ends the write focus before the flush. The block takes 14 bytes, so the mark
    // goes from 96 to 110.
    CVorIOFocus focus(&stream, 96, kVorIOWrite);
    format->writeObject(&stream);
    EXPECT_EQ(stream.getMark(), 110u);
  }
  stream.flush(false);
  // In order: header length 256 gives 00 01, a true flag FF, 8 indexes 08, the ID and tag sizes 00
  // 04 each, and 16 class entries 00 10. A 00 follows, then the three set flags as FF.
  EXPECT_EQ(VorFileBytes(stream, 96, 14),
            (std::vector<uint8_t>{0x00, 0x01, 0xFF, 0x08, 0x00, 0x04, 0x00, 0x04, 0x00, 0x10,
                                  0x00, 0xFF, 0xFF, 0xFF}));

  // Read back into a current-version format whose fields all differ.
  CVorFormat read(0, kVorCurrentFormat, false, false, false, false, 1, 1, 4, 1, 1);
  // The constructor takes no header length, so it is cleared separately; otherwise a reader that
  // skipped this item could still pass.
  read.fHeaderLength = 0;
  CVorIOFocus focus(&stream, 96, kVorIORead);
  read.readObject(&stream);
  EXPECT_EQ(stream.getMark(), 110u);
  ExpectSameBlockItems(read, *format);
  delete format;
}

// Every item of the block distinct from its neighbours, so that two items
// swapped in the writer or the reader cannot pass.
TEST_F(FormatMgrTest, FormatBlockWithDistinctItemsRoundTrips) {
  CVorScopedBlockQueue queue(2);
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(4096, 0xEE));
  CVorFormat written(0, kVorCurrentFormat, true, false, true, false, 11, 7, 4, 3, 5);
  written.fHeaderLength = 512;
  {
    CVorIOFocus focus(&stream, 0, kVorIOWrite);
    written.writeObject(&stream);
  }
  stream.flush(false);
  // Here 512 gives 00 02, then come FF, 7, 3, 5 and 11 (0x0B). The last three bytes are the set
  // flags false, true, false. The third number given to the constructor, 4, does not appear in the
  // block.
  EXPECT_EQ(VorFileBytes(stream, 0, 14),
            (std::vector<uint8_t>{0x00, 0x02, 0xFF, 0x07, 0x00, 0x03, 0x00, 0x05, 0x00, 0x0B,
                                  0x00, 0x00, 0xFF, 0x00}));
  // All four flags start as the opposite of the written ones, so each has to be changed by the
  // read.
  CVorFormat read(0, kVorCurrentFormat, false, true, false, true, 1, 1, 4, 1, 1);
  CVorIOFocus focus(&stream, 0, kVorIORead);
  read.readObject(&stream);
  EXPECT_EQ(stream.getMark(), 14u);
  ExpectSameBlockItems(read, written);
}

TEST_F(FormatMgrTest, OldFormatBlockReadsTwoIDs) {
  // Items 7 and 9 are 4-byte IDs in files up to 0x5FF: 20 bytes in all.
  CVorScopedBlockQueue queue(2);
  CVorMemoryContainerStream stream;
  std::vector<uint8_t> file = {0x00, 0x01, 0x00, 0x08, 0x00, 0x04, 0x00, 0x04, 0x00, 0x10,
                               0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};
  file.resize(4096, 0xEE);
  stream.setFile(file);
  // The flags again start opposite to what the file holds. Version 0x501 selects the older layout.
  CVorFormat read(0, 0x501, true, false, false, true, 1, 1, 4, 1, 1);
  CVorIOFocus focus(&stream, 0, kVorIORead);
  read.readObject(&stream);
  // The current block has 14 bytes with one-byte flags for items 7 and 9. As IDs each takes three
  // bytes more: 14 + 3 + 3 = 20.
  EXPECT_EQ(stream.getMark(), 20u);
  EXPECT_EQ(read.fHeaderLength, 256);
  EXPECT_FALSE(read.fObjectsHaveVersion);
  EXPECT_TRUE(read.fSetsHaveElementClass);  // ID 2: non-zero
  EXPECT_TRUE(read.fSetsHaveOrder);
  EXPECT_FALSE(read.fSetsHaveNodeClass);    // ID 0
  EXPECT_EQ(read.fClassEntriesPerNode, 16u);
}

TEST_F(FormatMgrTest, CompareClassesAndIndices) {
  struct Case {
    VorULong version, user;
    VorLong expected;
  };
  const Case cases[] = {{0x600, 3, 2}, {0x600, 4, 1}, {0x501, 9, 6},
                      {0x601, 3, 1}, {0x601, 0, 6}};  // either one greater: 6
  // Equal version and user give 2. If this format is greater in either number the answer is 6,
  // even when the other number is smaller: against {0x501, 9}, 0x600 is greater although user 3 is
  // less than 9. If only the other format is greater, the answer is 1. The index comparison stays
  // 2 throughout.
  CVorFormat mine(3, 0x600, true, true, true, true, 16, 8, 4, 4, 4);
  for (const Case& c : cases) {
    CVorFormat other(c.user, c.version, true, true, true, true, 16, 8, 4, 4, 4);
    EXPECT_EQ(mine.compareClasses(&other), c.expected) << std::hex << c.version << " " << c.user;
    EXPECT_EQ(mine.compareIndices(&other), 2);
  }
}

TEST(VorTagMap, BuiltInTable) {
  EXPECT_EQ(CVorTagMap::Old2New(0x49442020), 0x5AC10000u);
  EXPECT_EQ(CVorTagMap::New2Old(0x5AC10000), 0x49442020u);
  EXPECT_EQ(CVorTagMap::Old2New(0x12345678), 0x12345678u);
  // Each direction looks up its own side only. An old tag given to New2Old matches no new one and
  // comes back unchanged, like an unknown tag.
  EXPECT_EQ(CVorTagMap::New2Old(0x49442020), 0x49442020u);
}

TEST(VorTagMap, FileMap) {
  // The lookup is called on the first pair and walks on to the end pair, so 0x12 is found in the
  // second one. The end pair's other value, 0x13, would show up if that pair were ever matched.
  const CVorTagMap map[] = {{0x11, 0x21}, {0x12, 0x22}, {kVorTagMapEnd, 0x13}};
  EXPECT_EQ(map[0].old2New(0x12), 0x22u);
  EXPECT_EQ(map[0].old2New(0x21), 0x21u);
  EXPECT_EQ(map[0].old2New(kVorTagMapEnd), kVorTagMapEnd);  // the end pair maps nothing
  const CVorTagMap empty[] = {{kVorTagMapEnd, 0x99}};
  EXPECT_EQ(empty[0].old2New(kVorTagMapEnd), kVorTagMapEnd);
  EXPECT_EQ(empty[0].old2New(0x11), 0x11u);
}

TEST_F(FormatMgrTest, LowerLevelKeepsTheCurrentOne) {
  int destroyed = 0;
  CountedMgr* five = new CountedMgr(5, &destroyed);
  ASSERT_EQ(CVorFormatMgr::FFormatMgr, five);
  CountedMgr* two = new CountedMgr(2, &destroyed);
  // Level 2 does not displace level 5. The newcomer holds the current manager as its older one and
  // takes over its ownership.
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, five);
  EXPECT_EQ(two->getOlderFormatMgr(), five);
  delete two;  // owns the level-5 manager
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);
}

TEST_F(FormatMgrTest, HigherLevelReplacesTheCurrentOne) {
  int destroyed = 0;
  // The pointer is not kept because the level-7 manager destroys this one while it is being
  // constructed, which is why the count is already 1 below.
  new CountedMgr(5, &destroyed);
  CountedMgr* seven = new CountedMgr(7, &destroyed);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, seven);
  EXPECT_EQ(seven->getOlderFormatMgr(), nullptr);
  delete seven;
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);
}

TEST_F(FormatMgrTest, HolderForgetsAnOlderManagerDestroyedElsewhere) {
  int destroyed = 0;
  CountedMgr* five = new CountedMgr(5, &destroyed);
  CountedMgr* two = new CountedMgr(2, &destroyed);
  ASSERT_EQ(two->getOlderFormatMgr(), five);
  delete five;  // by its maker, not through the holder
  EXPECT_EQ(two->getOlderFormatMgr(), nullptr);
  // The surviving level-2 manager does not move up: after the current one is gone there is no
  // current manager.
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);
  delete two;   // must not destroy the level-5 manager a second time
  EXPECT_EQ(destroyed, 2);
}

TEST_F(FormatMgrTest, HolderForgetsAnEnvironmentItsOwnerDestroyed) {
  int destroyed = 0;
  CVorEnvironment* environment = new CVorEnvironment(0, 0);
  ASSERT_EQ(CVorFormatMgr::FFormatMgr, environment);
  CountedMgr* held = new CountedMgr(0, &destroyed);
  // An equal level is not enough to replace the current manager, so the new one only holds the
  // environment.
  ASSERT_EQ(held->getOlderFormatMgr(), environment);
  delete environment;  // the application's own environment
  EXPECT_EQ(held->getOlderFormatMgr(), nullptr);
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  delete held;
  EXPECT_EQ(destroyed, 1);
}

TEST_F(FormatMgrTest, HigherLevelDoesNotDestroyTheCurrentEnvironment) {
  int destroyed = 0;
  CVorEnvironment* environment = new CVorEnvironment(0, 0);
  // Unlike a plain manager, a replaced environment is not destroyed. It stays the current
  // environment, and deleting it later also deletes this manager, so the test must not do so
  // itself.
  CountedMgr* seven = new CountedMgr(7, &destroyed);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, seven);
  EXPECT_EQ(CVorEnvironment::FEnvironment, environment);
  delete environment;  // the current one: also destroys the current manager
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, nullptr);
}
