// The free-space list: allocation, merging frees, cuts at the end of the
// file, deferred frees and pinned leaves, its stored leaves, and a
// randomized model of allocate and free against plain intervals.
#include "trees/VorFreeList.h"

#include <gtest/gtest.h>

#include "tests/support/VorLongRun.h"

#include <algorithm>
#include <map>
#include <random>

#include "objects/VorFreeListSeams.h"
#include "objects/VorRecordMember.h"
#include "tests/fuzz/support/VorFreeListFuzz.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorFreeListTestSupport.h"
#include "trees/VorFreeSpaceChore.h"
#include "trees/VorFreeSpaceKey.h"
#include "trees/VorInode.h"

namespace {

typedef std::vector<VorExtent> Extents;

TEST(VorFreeListRounding, LengthsRoundUpToMultiplesOfEight) {
  const std::pair<VorLong, VorULong> cases[] = {{1, 8},   {5, 8},   {8, 8},   {9, 16},
                                                {16, 16}, {17, 24}, {4095, 4096},
                                                {0x7FFFFFFF, 0x80000000u}};
  for (const auto& c : cases) EXPECT_EQ(CVorFreeList::RoundLength(c.first), c.second) << c.first;
}

TEST(VorFreeListStartUp, TheFileSpaceSeamsReachTheList) {
  const VorFreeListSeams& seams = VorGetFreeListSeams();
  EXPECT_EQ(seams.getSpace, &CVorFreeList::GetSpace);
  EXPECT_EQ(seams.getSpaceBefore, &CVorFreeList::GetSpaceBefore);
  EXPECT_EQ(seams.freeSpace, &CVorFreeList::FreeSpace);
  ASSERT_NE(CVorFreeList::FMembers, nullptr);
  EXPECT_EQ(CVorFreeList::FMembers->getTag(), CVorFreeList::kClassID);
}

TEST(VorFreeSpaceKeyPool, KeysMadeWithNewComeFromTheirPoolWhichKeepsTen) {
  CVorFreeSpaceKey::FPool.clear();
  EXPECT_EQ(CVorFreeSpaceKey::FPool.getCount(), 0);
  std::vector<CVorFreeSpaceKey*> keys;
  for (int i = 0; i < 12; ++i) keys.push_back(new CVorFreeSpaceKey(VorMark(8 * i), 8));
  EXPECT_EQ(keys[3]->getMark(), 24u);
  EXPECT_EQ(keys[3]->getLength(), 8);
  EXPECT_EQ(keys[3]->getHashValue(), 0u);
  for (CVorFreeSpaceKey* key : keys) key->destruct();
  EXPECT_EQ(CVorFreeSpaceKey::FPool.getCount(), 10);
  // A kept block serves the next key.
  CVorFreeSpaceKey* again = new CVorFreeSpaceKey(0, 16);
  EXPECT_EQ(CVorFreeSpaceKey::FPool.getCount(), 9);
  again->destruct();
  CVorFreeSpaceKey::FPool.clear();
  EXPECT_EQ(CVorFreeSpaceKey::FPool.getCount(), 0);
}

// --- allocation ----------------------------------------------------------------------------

TEST_F(VorFreeListTest, GetSpaceOfNothingAnswersZeroAndLeavesTheFile) {
  for (VorLong size : {0, -1, -4096}) {
    EXPECT_EQ(CVorFreeList::GetSpace(db(), size), 0u) << size;
    EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), size, 0, false), 0u) << size;
  }
  EXPECT_EQ(database.length, 256u);
  EXPECT_EQ(database.lengthChanges, 0);
}

TEST_F(VorFreeListTest, AnEmptyListGrowsTheFileByTheRoundedSize) {
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 13), 256u);
  EXPECT_EQ(database.length, 272u);
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 16), 272u);
  EXPECT_EQ(database.length, 288u);
  EXPECT_EQ(database.head.fRoot, nullptr);
}

TEST_F(VorFreeListTest, GrowingPastTheLargestMarkFailsInsteadOfWrapping) {
  database.length = 0xFFFFFFF0u;
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 8), 0xFFFFFFF0u);
  EXPECT_EQ(database.length, 0xFFFFFFF8u);
  EXPECT_EQ(VorFailureMessage([&] { CVorFreeList::GetSpace(db(), 9); }), "OS Error!");
  EXPECT_EQ(database.length, 0xFFFFFFF8u);
}

TEST_F(VorFreeListTest, AnExtentInTheHeaderOrPastTheEndIsRefusedInsteadOfCuttingOrGrowing) {
  database.length = 4096;
  listExtents({{400, 24}});
  const VorMark end = database.length;
  ASSERT_EQ(database.format.fHeaderLength, 256);
  EXPECT_EQ(VorFailureMessage([&] { CVorFreeList::FreeSpace(db(), 0x4C000010u, 144); }), "OS Error!");
  EXPECT_EQ(database.length, end);
  // One that reaches the end from inside the header would cut into it.
  EXPECT_EQ(VorFailureMessage([&] { CVorFreeList::FreeSpace(db(), 217, VorLong(end)); }), "OS Error!");
  EXPECT_EQ(database.length, end);
  EXPECT_EQ(extents(), (Extents{{400, 24}}));
  EXPECT_FALSE(database.busy);
  // An extent starting at the very end has nothing to cut and leaves the file.
  CVorFreeList::FreeSpace(db(), end, 8);
  EXPECT_EQ(database.length, end);
}

TEST_F(VorFreeListTest, AnExactFitComesBeforeTheFirstFit) {
  database.length = 4096;
  listExtents({{400, 24}, {800, 16}});
  ASSERT_EQ(extents(), (Extents{{400, 24}, {800, 16}}));
  const VorMark end = database.length;
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 16), 800u);
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 10), 400u);
  EXPECT_EQ(extents(), (Extents{{416, 8}}));
  EXPECT_EQ(database.length, end);
  expectInvariants("after the fits");
}

TEST_F(VorFreeListTest, GetSpaceBeforeTakesOnlyWhatLiesAtOrBelowTheLimit) {
  database.length = 4096;
  listExtents({{400, 24}, {800, 16}});
  const VorMark end = database.length;
  EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), 8, 300, false), 0u);
  EXPECT_EQ(extents(), (Extents{{400, 24}, {800, 16}}));
  // Exact only: 16 bytes lie only at 800, above the limit.
  EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), 16, 799, true), 0u);
  EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), 16, 800, true), 800u);
  EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), 64, 0, false), 0u);
  EXPECT_EQ(extents(), (Extents{{400, 24}}));
  EXPECT_EQ(database.length, end);
}

TEST_F(VorFreeListTest, FastAllocationAppendsWithoutSearching) {
  database.length = 4096;
  listExtents({{800, 16}});
  database.fastAllocation = 1;
  const VorMark end = database.length;
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 16), end);
  EXPECT_EQ(extents(), (Extents{{800, 16}}));
  database.fastAllocation = 0;
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 16), 800u);
}

TEST_F(VorFreeListTest, ABusyListOrAPinnedLeafGivesNothingOut) {
  database.length = 4096;
  listExtents({{800, 16}});
  database.busy = true;
  EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), 16, 0, false), 0u);
  EXPECT_TRUE(database.busy);
  database.busy = false;
  database.head.fRoot->setBusy(true);
  const VorMark end = database.length;
  EXPECT_EQ(CVorFreeList::GetSpace(db(), 16), end);  // the file grows instead
  database.head.fRoot->setBusy(false);
  EXPECT_EQ(extents(), (Extents{{800, 16}}));
}

// --- freeing -----------------------------------------------------------------------------------

TEST_F(VorFreeListTest, AFreeMergesWithTheExtentsItTouches) {
  struct Case {
    const char* name;
    Extents listed;
    VorExtent freed;
    Extents after;
  };
  const Case cases[] = {
      {"touching nothing", {{400, 8}, {432, 8}}, {416, 8}, {{400, 8}, {416, 8}, {432, 8}}},
      {"from below", {{400, 8}, {432, 8}}, {424, 8}, {{400, 8}, {424, 16}}},
      {"from above", {{400, 8}, {432, 8}}, {408, 8}, {{400, 16}, {432, 8}}},
      {"both sides", {{400, 8}, {416, 8}}, {408, 8}, {{400, 24}}},
      {"before the first", {{400, 8}, {432, 8}}, {200, 16}, {{200, 16}, {400, 8}, {432, 8}}},
      {"onto the first", {{400, 8}, {432, 8}}, {384, 16}, {{384, 24}, {432, 8}}},
      {"after the last", {{400, 8}, {432, 8}}, {1000, 16}, {{400, 8}, {432, 8}, {1000, 16}}},
      {"onto the last", {{400, 8}, {432, 8}}, {440, 16}, {{400, 8}, {432, 24}}},
      {"rounded up", {{400, 8}}, {600, 5}, {{400, 8}, {600, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database.head.setRoot(nullptr, CVorFreeList::kClassID, &database, CVorFreeList::kHeadTag);
    database.length = 4096;
    listExtents(c.listed);
    CVorFreeList::FreeSpace(db(), c.freed.first, VorLong(c.freed.second));
    EXPECT_EQ(extents(), c.after);
    expectInvariants(c.name);
  }
}

// Space given back twice, or a record given back over its blob freed just
// before, whose damaged mark lay inside the record (both only in a damaged
// file), would be listed twice and handed out to two records, the second
// overwriting the first.
TEST_F(VorFreeListTest, AFreeOverlappingListedSpaceIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    Extents listed;
    VorExtent freed;
    VorMark fileLength;
  };
  const Case cases[] = {
      {"the same extent again", {{400, 16}, {448, 16}}, {400, 16}, 4096},
      {"inside one", {{400, 16}, {448, 16}}, {404, 4}, 4096},
      {"running into one", {{400, 16}, {448, 16}}, {392, 12}, 4096},
      {"a record over its blob marked inside it", {{8192, 72}}, {8168, 54}, 16384},
      {"from one's end running into the next", {{400, 16}, {424, 16}}, {416, 12}, 4096},
      {"onto one's start from inside the one below", {{400, 16}, {424, 16}}, {408, 16}, 4096},
      {"the last one, reaching the end of the file", {{400, 16}, {4000, 32}}, {4016, 80}, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database.head.setRoot(nullptr, CVorFreeList::kClassID, &database, CVorFreeList::kHeadTag);
    database.length = c.fileLength;
    listExtents(c.listed);
    const VorMark end = database.length;
    EXPECT_EQ(VorFailureMessage([&] { CVorFreeList::FreeSpace(db(), c.freed.first, VorLong(c.freed.second)); }),
              "Freed space overlaps listed free space!");
    EXPECT_EQ(extents(), c.listed);
    EXPECT_EQ(database.length, end);
    EXPECT_FALSE(database.busy);
  }
}

TEST_F(VorFreeListTest, AFreeThatTouchesBothNeighboursAcrossTwoLeavesMergesAllThree) {
  database.length = 1 << 16;
  Extents listed;
  for (VorMark i = 0; i < 40; ++i) listed.push_back({1024 + 32 * i, 16});
  listExtents(listed);
  std::vector<CVorFreeList*> before = leaves();
  ASSERT_GE(before.size(), 2u);
  // The gap between the last extent of the first leaf and the first of the
  // second.
  const EVorFreeListEntry lower = before[0]->entry(before[0]->getCount() - 1);
  const EVorFreeListEntry upper = before[1]->entry(0);
  const VorLong count = before[0]->getCount() + before[1]->getCount();
  CVorFreeList::FreeSpace(db(), VorMark(lower.end()), VorLong(upper.fMark - lower.end()));
  Extents after = extents();
  // Two listed extents and the freed one became one.
  EXPECT_EQ(after.size(), listed.size() - 1);
  const VorExtent merged{lower.fMark, VorULong(upper.end() - lower.fMark)};
  EXPECT_NE(std::find(after.begin(), after.end(), merged), after.end());
  std::vector<CVorFreeList*> now = leaves();
  VorLong left = 0;
  for (size_t i = 0; i < now.size() && i < 2; ++i) left += now[i]->getCount();
  EXPECT_EQ(left, count - 1);
  expectInvariants("after the merge");
  // The list still serves allocations of every extent it holds.
  for (const VorExtent& e : after) EXPECT_EQ(CVorFreeList::GetSpaceBefore(db(), VorLong(e.second), 0, true), e.first);
  EXPECT_TRUE(extents().empty());
}

TEST_F(VorFreeListTest, FreeingTheLastItemCutsTheFile) {
  database.length = 4096;
  CVorFreeList::FreeSpace(db(), 4000, 96);
  EXPECT_EQ(database.length, 4000u);
  EXPECT_EQ(database.head.fRoot, nullptr);
  // Also over a listed extent that ends at the item's mark.
  const VorMark a = listedBelowTheLastItem();
  const VorMark b = a + 32;
  EXPECT_EQ(extents(), (Extents{{1000, 8}, {a, 32}}));
  CVorFreeList::FreeSpace(db(), b, 16);
  EXPECT_EQ(database.length, a);
  EXPECT_EQ(extents(), (Extents{{1000, 8}}));
  expectInvariants("after the cut");
}

TEST_F(VorFreeListTest, FiveBytesListEightUnlessTheRoundedExtentReachesTheEnd) {
  database.length = 4096;
  CVorFreeList::FreeSpace(db(), 1000, 5);
  EXPECT_EQ(extents(), (Extents{{1000, 8}}));
  const VorMark end = database.length;
  // Without a root, and with one: the rounded extent decides.
  CVorFreeList::FreeSpace(db(), end - 8, 5);
  EXPECT_EQ(database.length, end - 8);
  EXPECT_EQ(extents(), (Extents{{1000, 8}}));
  database.head.setRoot(nullptr, CVorFreeList::kClassID, &database, CVorFreeList::kHeadTag);
  database.length = 2000;
  CVorFreeList::FreeSpace(db(), 1992, 5);
  EXPECT_EQ(database.length, 1992u);
  EXPECT_EQ(database.head.fRoot, nullptr);
  expectInvariants("after the cuts");
}

TEST_F(VorFreeListTest, AFreeOfNothingChangesNothing) {
  database.length = 4096;
  listExtents({{1000, 8}});
  const VorMark end = database.length;
  for (VorLong length : {0, -8, -5000}) {
    CVorFreeList::FreeSpace(db(), 2000, length);
    CVorFreeList::FreeSpace(db(), end - 8, length);
    CVorFreeList::FreeSpace(db(), 1008, length);
  }
  EXPECT_EQ(extents(), (Extents{{1000, 8}}));
  EXPECT_EQ(database.length, end);
  EXPECT_EQ(database.deferredFrees, 0);
}

// --- deferred frees ----------------------------------------------------------------------------

TEST_F(VorFreeListTest, AFreeWhileTheListIsBusyWaitsForTheNextCompletingFree) {
  database.length = 4096;
  database.busy = true;
  CVorFreeList::FreeSpace(db(), 1000, 16);
  EXPECT_EQ(database.deferredFrees, 1);
  EXPECT_EQ(waitingFrees(), (Extents{{1000, 16}}));
  EXPECT_TRUE(extents().empty());
  database.busy = false;
  CVorFreeList::FreeSpace(db(), 2000, 16);
  EXPECT_EQ(database.deferredFrees, 0);
  EXPECT_TRUE(waitingFrees().empty());
  EXPECT_EQ(extents(), (Extents{{1000, 16}, {2000, 16}}));
}

// Two leaves: the first full and pinned by the test, the second with room.
class VorFreeListPinnedTest : public VorFreeListTest {
 protected:
  void SetUp() override {
    VorFreeListTest::SetUp();
    database.length = 1 << 16;
    Extents listed;
    for (VorMark i = 0; i < 33; ++i) listed.push_back({1024 + 32 * i, 16});
    listExtents(listed);
    ASSERT_EQ(leaves().size(), 2u);
    first = leaves()[0];
    second = leaves()[1];
    firstEntry = first->entry(0);
    secondEntry = second->entry(0);
    first->setBusy(true);
  }
  void TearDown() override {
    first->setBusy(false);
    VorFreeListTest::TearDown();
  }
  bool listed(VorExtent extent) const {
    Extents all = extents();
    return std::find(all.begin(), all.end(), extent) != all.end();
  }

  CVorFreeList* first = nullptr;
  CVorFreeList* second = nullptr;
  EVorFreeListEntry firstEntry, secondEntry;
};

TEST_F(VorFreeListPinnedTest, AChoreWhoseFreeMustWaitAgainStaysQueuedWithoutReplacement) {
  // Touches the pinned leaf's first entry: deferred.
  CVorFreeList::FreeSpace(db(), firstEntry.fMark - 8, 8);
  EXPECT_EQ(waitingFrees(), (Extents{{firstEntry.fMark - 8, 8}}));
  // Completes in the second leaf, then runs the waiting chore, whose leaf
  // is still pinned: it declines, and doChores ends.
  CVorFreeList::FreeSpace(db(), secondEntry.fMark + 64, 8);
  EXPECT_TRUE(listed({secondEntry.fMark + 64, 8}));
  EXPECT_EQ(database.deferredFrees, 1);
  EXPECT_EQ(waitingFrees(), (Extents{{firstEntry.fMark - 8, 8}}));
  // Run by hand, the chore still declines and leaves the count alone.
  database.laborer.doChores(CVorFreeSpace::kClassID);
  EXPECT_EQ(database.deferredFrees, 1);
  first->setBusy(false);
  database.laborer.doChores(CVorFreeSpace::kClassID);
  EXPECT_EQ(database.deferredFrees, 0);
  EXPECT_TRUE(listed({firstEntry.fMark - 8, 24}));
  expectInvariants("after the chore");
}

TEST_F(VorFreeListPinnedTest, ADeferralInsideTheLeafsSearchIsReportedToTheFree) {
  // A free of the second leaf's region waits for the busy list.
  database.busy = true;
  CVorFreeList::FreeSpace(db(), secondEntry.fMark + 64, 8);
  database.busy = false;
  ASSERT_EQ(database.deferredFrees, 1);
  // This free settles nothing (the pinned leaf defers it): it must not run
  // the waiting chores as a completed free does.
  CVorFreeList::FreeSpace(db(), firstEntry.fMark + 16, 8);
  EXPECT_EQ(database.deferredFrees, 2);
  EXPECT_FALSE(listed({secondEntry.fMark + 64, 8}));
  EXPECT_EQ(waitingFrees(), (Extents{{secondEntry.fMark + 64, 8}, {firstEntry.fMark + 16, 8}}));
  first->setBusy(false);
  CVorFreeList::FreeSpace(db(), secondEntry.fMark + 128, 8);
  EXPECT_EQ(database.deferredFrees, 0);
  EXPECT_TRUE(listed({secondEntry.fMark + 64, 8}));
  EXPECT_TRUE(listed({firstEntry.fMark, 24}));
  expectInvariants("after the chores");
}

TEST_F(VorFreeListTest, APinnedLastLeafKeepsItsLastEntryWhenTheFileIsCut) {
  database.length = 4096;
  const VorMark a = listedBelowTheLastItem();
  const VorMark b = a + 32;
  // The cut at b would take the pinned leaf's last entry: the free waits.
  database.head.fRoot->setBusy(true);
  CVorFreeList::FreeSpace(db(), b, 16);
  database.head.fRoot->setBusy(false);
  EXPECT_EQ(database.length, b + 16);
  EXPECT_EQ(extents(), (Extents{{1000, 8}, {a, 32}}));
  EXPECT_EQ(waitingFrees(), (Extents{{b, 16}}));
  // The next completing free performs it.
  CVorFreeList::FreeSpace(db(), 1008, 8);
  EXPECT_EQ(database.deferredFrees, 0);
  EXPECT_EQ(database.length, a);
  EXPECT_EQ(extents(), (Extents{{1000, 16}}));
  expectInvariants("after the cut");
}

// --- the leaf ------------------------------------------------------------------------------------

TEST_F(VorFreeListTest, TheLeafSearchRefusesOtherKeys) {
  database.length = 4096;
  listExtents({{1000, 8}});
  TVorTypeKey<PVorULongType> other(CVorFreeSpaceKey::kMarkTag, 1000);
  other.incRefCount();
  TVorSwizzler<CVorCollection> node;
  VorLong index = 0, side = 0;
  EXPECT_EQ(VorFailureMessage([&] { database.head.fRoot->findEntry(node, &other, index, &side, nullptr, nullptr); }),
            "OS Error!");
}

TEST_F(VorFreeListTest, ObjectsTakeAndGiveBackTheirSpaceThroughTheList) {
  database.length = 4096;
  TVorSwizzler<CVorFreeList> a = new CVorFreeList;
  TVorSwizzler<CVorFreeList> b = new CVorFreeList;
  a->setParent(&database);
  b->setParent(&database);
  ASSERT_TRUE(a->add(db()));
  ASSERT_TRUE(b->add(db()));
  EXPECT_EQ(a->getMark(), 4096u);
  EXPECT_EQ(b->getMark(), 4096u + nodeLength());
  a->remove(db());
  EXPECT_EQ(a->getMark(), 0u);
  EXPECT_EQ(extents(), (Extents{{4096, nodeLength()}}));
  // The extent comes back to the next object of that length.
  TVorSwizzler<CVorFreeList> c = new CVorFreeList;
  c->setParent(&database);
  c->add(db());
  EXPECT_EQ(c->getMark(), 4096u);
  EXPECT_TRUE(extents().empty());
}

TEST_F(VorFreeListTest, TheStoredLeafIsItsCountAndMarkLengthPairs) {
  CVorFreeList leaf;
  leaf.incRefCount();
  EVorFreeListEntry one, two;
  one.fMark = 0x1000;
  one.fLength = 0x18;
  two.fMark = 0x2000;
  two.fLength = 0x100;
  leaf.setCount(2);
  leaf.updateEntry(0, &one);
  leaf.updateEntry(1, &two);
  for (VorLong markSize : {4, 8}) {
    SCOPED_TRACE(markSize);
    VorTestFormat format(0x600, false, markSize);
    database.stream.setFile(std::vector<uint8_t>(512, 0xEE));
    database.stream.setOutputFormat(&format);
    database.stream.setInputFormat(&format);
    database.stream.writeObject(&leaf, kVorObjectStreamTag);
    database.stream.flush(false);
    std::vector<uint8_t> bytes = VorFileBytes(database.stream, 0, 4 + 4 * VorULong(markSize));
    const VorUShort flags = leaf.getFlags();
    std::vector<uint8_t> expected = {uint8_t(flags & 0xFF), uint8_t(flags >> 8), 2, 0};
    for (VorULong value : {one.fMark, one.fLength, two.fMark, two.fLength}) {
      for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(value >> (8 * i)));
      if (markSize == 8) expected.insert(expected.end(), 4, 0);
    }
    EXPECT_EQ(bytes, expected);
    CVorFreeList read;
    read.incRefCount();
    database.stream.readObject(&read, kVorObjectStreamTag);
    ASSERT_EQ(read.getCount(), 2);
    EXPECT_EQ(read.entry(1).fMark, two.fMark);
    EXPECT_EQ(read.entry(1).fLength, two.fLength);
    EXPECT_EQ(leaf.getFileLength(&format), 2 + 2 + 32 * 2 * markSize);
  }
  database.stream.setOutputFormat(nullptr);
  database.stream.setInputFormat(nullptr);
}

TEST_F(VorFreeListTest, AStoredCountBeyondTheLeafIsRefused) {
  VorTestFormat format(0x600, false);
  std::vector<uint8_t> bytes(512, 0);
  bytes[2] = 33;  // Entry Count
  database.stream.setFile(bytes);
  database.stream.setInputFormat(&format);
  CVorFreeList read;
  read.incRefCount();
  EXPECT_EQ(VorFailureMessage([&] { database.stream.readObject(&read, kVorObjectStreamTag); }), "OS Error!");
  database.stream.setInputFormat(nullptr);
}

// --- the model ------------------------------------------------------------------------------------

// Allocations and frees in random order against plain intervals: the live
// extents, the tree's own nodes, the listed extents and the frees waiting
// as chores tile the file from its header to its end, with no gap and no
// overlap, after every step; the list keeps its invariants.
class VorFreeListModelTest : public VorFreeListTest {
 protected:
  static constexpr VorMark kHeader = 256;

  void SetUp() override {
    VorFreeListTest::SetUp();
    database.length = kHeader;
  }

  void check(const std::string& where) {
    std::vector<VorExtent> all;
    for (const auto& object : live) all.push_back({object.first, CVorFreeList::RoundLength(object.second)});
    for (const VorExtent& e : nodeExtents()) all.push_back(e);
    for (const VorExtent& e : extents()) all.push_back(e);
    for (const VorExtent& e : waitingFrees()) all.push_back(e);
    std::sort(all.begin(), all.end());
    VorMark at = kHeader;
    for (const VorExtent& e : all) {
      ASSERT_EQ(e.first, at) << where << ": gap or overlap";
      at += e.second;
    }
    ASSERT_EQ(at, database.length) << where;
    expectInvariants(where);
  }
  void allocate(VorLong size) {
    const VorMark mark = CVorFreeList::GetSpace(db(), size);
    ASSERT_NE(mark, 0u);
    ASSERT_TRUE(live.emplace(mark, size).second) << mark << " handed out twice";
  }
  // Frees a live extent picked at random.
  void freeOne() {
    auto it = live.begin();
    std::advance(it, random() % live.size());
    const VorMark mark = it->first;
    const VorLong length = it->second;
    live.erase(it);
    CVorFreeList::FreeSpace(db(), mark, length);
  }
  // A live extent picked at random moves into free space below it, as a
  // compacting commit moves an object.
  void moveDown() {
    auto it = live.begin();
    std::advance(it, random() % live.size());
    const VorMark lower = CVorFreeList::GetSpaceBefore(db(), it->second, it->first, false);
    if (lower == 0) return;
    ASSERT_LT(lower, it->first);
    const VorLong length = it->second;
    const VorMark old = it->first;
    live.erase(it);
    ASSERT_TRUE(live.emplace(lower, length).second);
    CVorFreeList::FreeSpace(db(), old, length);
  }
  // Growing and shrinking phases, so that the list passes through trees of
  // one leaf and of many, and back.
  void run(int steps) {
    for (int step = 0; step < steps; ++step) {
      const unsigned roll = random() % 100;
      const unsigned allocating = step % 3000 < 2000 ? 80 : 25;
      if (roll < 3) {
        database.fastAllocation = database.fastAllocation > 0 ? 0 : 1;
      } else if (roll < 10 && !live.empty()) {
        moveDown();
      } else if ((roll < allocating && live.size() < fMaxLive) || live.empty()) {
        allocate(VorLong(1 + random() % (random() % 4 == 0 ? 400 : 40)));
      } else {
        freeOne();
      }
      check("step " + std::to_string(step));
      if (HasFailure()) return;
    }
  }
  // Frees everything: the file shrinks back to its header and the nodes the
  // tree still has.
  void drain() {
    while (!live.empty()) {
      freeOne();
      check("draining");
      if (HasFailure()) return;
    }
  }

  std::mt19937 random{20261226};
  std::map<VorMark, VorLong> live;  // mark -> length asked for
  // A long run keeps the list to a few thousand extents, so that the checks
  // after every step stay short; a CI run never comes near.
  const size_t fMaxLive = VorLongRun() ? 4000 : size_t(-1);
};

TEST_F(VorFreeListModelTest, RandomAllocateAndFreeKeepsTheFileTiled) {
  // A long run (tests/support/VorLongRun.h) goes on with each seed where
  // the last left the list.
  for (uint32_t seed : VorModelSeeds(20261226u)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random.seed(seed);
    run(VorModelOperations(9000));
    if (HasFailure()) return;
  }
  drain();
}

TEST_F(VorFreeListModelTest, AThreeLevelTreeMergesAcrossItsLeaves) {
  // Many small objects end to end, every other one freed in random order:
  // enough extents for inner nodes under the root.
  database.fastAllocation = 1;
  std::vector<VorMark> marks;
  for (int i = 0; i < 4000; ++i) {
    allocate(8);
    marks.push_back(std::prev(live.end())->first);
  }
  database.fastAllocation = 0;
  std::shuffle(marks.begin(), marks.end(), random);
  for (size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] / 8 % 2 != 0) continue;
    live.erase(marks[i]);
    CVorFreeList::FreeSpace(db(), marks[i], 8);
  }
  check("fragmented");
  ASSERT_FALSE(HasFailure());
  TVorSwizzler<CVorCollection> root = database.head.fRoot;
  ASSERT_NE(root, nullptr);
  TVorSwizzler<CVorPersistBase> child;
  root->getObject(child, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(static_cast<CVorCollection*>(child.get())->isLeaf()) << "the tree has fewer than three levels";
  run(3000);
  drain();
}

TEST(VorFreeListStartUp, TheLeafClassIsRegistered) {
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(CVorFreeList::kClassID);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->getName(), "CVorFreeList");
  EXPECT_EQ(meta->getMemberList(), CVorFreeList::FMembers);
  CVorSwizzler made;
  VorCallGetOne(meta, made);
  auto* leaf = dynamic_cast<CVorFreeList*>(made.get());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->getCount(), 0);
  EXPECT_EQ(leaf->getMaxCount(), 32);
}

}  // namespace

namespace {

// The fuzz target's body over its seeds, their truncations and seeded
// random damage: reading fails only clearly, and what is read can be used.
TEST(VorFreeListRobustness, DamagedLeavesFailClearlyOrServeAsTheList) {
  const std::vector<std::pair<uint8_t, uint32_t>> operations = {
      {0, 24}, {0, 100}, {2, 0}, {3, 4096 + 64 * 2 + 16}, {1, 5000}, {2, 1}, {0, 16}, {3, 4096 + 64 * 31 + 40}};
  std::mt19937 random(16);
  int read = 0;
  for (uint8_t options : {0, 1}) {
    for (int count : {0, 1, 5, 32}) {
      const std::vector<uint8_t> seed = VorFuzzFreeListInput(options, count, operations);
      EXPECT_EQ(VorFuzzFreeListRead(seed.data(), seed.size()), 1) << int(options) << " " << count;
      for (size_t cut = 0; cut < seed.size(); cut += 3) read += VorFuzzFreeListRead(seed.data(), cut);
      for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> damaged = seed;
        for (int flips = 1 + int(random() % 6); flips > 0; --flips)
          damaged[random() % damaged.size()] = uint8_t(random());
        read += VorFuzzFreeListRead(damaged.data(), damaged.size());
      }
    }
  }
  // A count beyond the leaf never reads.
  std::vector<uint8_t> tooMany = VorFuzzFreeListInput(0, 32, {});
  tooMany[4] = 33;
  EXPECT_EQ(VorFuzzFreeListRead(tooMany.data(), tooMany.size()), 0);
  EXPECT_GT(read, 0);
}

}  // namespace
