// Tree heads: the stored bytes of a heavy head on a container stream (4- and
// 8-byte marks) and on a filter stream, old class IDs mapped on reading,
// the root made on demand, setRoot's no-ops and the dismantling of a
// dropped stored tree, commit without force.
#include "trees/VorHead.h"

#include <gtest/gtest.h>

#include <vector>

#include "objects/VorClassIDMap.h"
#include "storage/VorFilter.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorInode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The empty readNextObject means that reading through this filter imports no objects, so what the
// inner stream receives comes from the head's own calls.
class NoImportFilter : public CVorFilter {
 public:
  using CVorFilter::CVorFilter;
  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong, VorULong) override {}
};

// The file, freeList, database, format and format8 used by the tests are inherited from
// VorTreesTest.
class VorHeadTest : public VorTreesTest {};

TEST_F(VorHeadTest, AHeavyHeadTakesEightBytesOrTwelveWithWideMarks) {
  EVorHeadHeavy head;
  head.fMark = 0x00012340;
  head.fClassID = 0x815A0097u;
  // Both fields are stored low byte first: mark 0x00012340 becomes 40 23 01 00, then class ID
  // 0x815A0097 becomes 97 00 5A 81.
  EXPECT_EQ(file.written(4096, [&](CVorStream* s) { head.writeObject(s, true); }),
            (Bytes{0x40, 0x23, 0x01, 0x00, 0x97, 0x00, 0x5A, 0x81}));
  EXPECT_EQ(EVorHeadHeavy::getFileLength(&format), 8);
  // The head is unchanged; the stream's output format alone decides the mark's width. The wide
  // mark gains four zero bytes before the class ID, so 8 bytes become 12.
  file.stream.setOutputFormat(&format8);
  EXPECT_EQ(file.written(4096, [&](CVorStream* s) { head.writeObject(s, true); }),
            (Bytes{0x40, 0x23, 0x01, 0x00, 0, 0, 0, 0, 0x97, 0x00, 0x5A, 0x81}));
  EXPECT_EQ(EVorHeadHeavy::getFileLength(&format8), 12);
  // Read back: the wide mark's upper half is skipped.
  file.stream.setInputFormat(&format8);
  EVorHeadHeavy read;
  // The returned count shows that all 12 bytes are consumed, so a reader that took a 4-byte mark
  // here would use the zero half as the class ID.
  EXPECT_EQ(file.read(4096, Bytes{0x40, 0x23, 0x01, 0x00, 0, 0, 0, 0, 0x97, 0x00, 0x5A, 0x81},
                      [&](CVorStream* s) { read.readObject(s, 0); }),
            12u);
  EXPECT_EQ(read.fMark, 0x00012340u);
  EXPECT_EQ(read.fClassID, 0x815A0097u);
}

TEST_F(VorHeadTest, OnAFilterStreamOnlyTheClassIDTravels) {
  auto* inner = new CVorMemoryContainerStream;
  inner->setFile(Bytes(8192, 0xEE));
  NoImportFilter filter(inner);
  EVorHeadHeavy head;
  head.fMark = 0x4000;
  head.fClassID = 0x815A008Bu;
  VorMark end;
  {
    CVorIOFocus focus(inner, 4096, kVorIOWrite);
    head.writeObject(&filter, true);
    // The end position gives the written length, so a mark sent through the filter would show up
    // below as extra bytes.
    end = inner->getMark();
  }
  inner->flush(false);
  EXPECT_EQ(VorFileBytes(*inner, 4096, end - 4096), (Bytes{0x8B, 0x00, 0x5A, 0x81}));
  EVorHeadHeavy read;
  // A preset value that is not in the stream, so that even a mark reset to 0 by the read would be
  // noticed.
  read.fMark = 0x77;
  {
    CVorIOFocus focus(inner, 4096, kVorIORead);
    read.readObject(&filter, 0);
  }
  EXPECT_EQ(read.fMark, 0x77u);  // readObject leaves the Mark
  EXPECT_EQ(read.fClassID, 0x815A008Bu);
}

TEST_F(VorHeadTest, AnOldFilesClassIDIsMapped) {
  VorTestFormat old{0x500, false};
  file.stream.setInputFormat(&old);
  EVorHeadHeavy read;
  // Passing 0 as the class ID makes readObject take it from the stream, here the stored 9, which
  // is then mapped.
  file.read(4096, Bytes{0x10, 0, 0, 0, 9, 0, 0, 0}, [&](CVorStream* s) { read.readObject(s, 0); });
  EXPECT_EQ(read.fMark, 0x10u);
  EXPECT_EQ(read.fClassID, VorClassID(CVorClassIDMap::Old2New(9)));
  // Rules out a map that returns 9 unchanged, which the comparison with Old2New alone would let
  // through.
  EXPECT_NE(read.fClassID, 9u);
  // A class ID given is taken and nothing more is read.
  EVorHeadHeavy given;
  // Only the 4 bytes of the mark are consumed; the stored 9 stays unread and the caller's ID is
  // used unmapped.
  EXPECT_EQ(file.read(4096, Bytes{0x10, 0, 0, 0, 9, 0, 0, 0}, [&](CVorStream* s) { given.readObject(s, 0x815A0097u); }),
            4u);
  EXPECT_EQ(given.fClassID, 0x815A0097u);
}

TEST_F(VorHeadTest, TheRootIsMadeOnlyWhenAsked) {
  EVorHead head;
  TVorSwizzler<CVorCollection> root;
  // With the fourth argument false and no mark in the head, getRoot leaves the result null.
  head.getRoot(root, CVorIDList::kClassID, &database, false, 0, nullptr);
  EXPECT_EQ(root, nullptr);
  head.getRoot(root, CVorIDList::kClassID | 0x2000u, &database, true, 0, nullptr);
  ASSERT_NE(dynamic_cast<CVorIDList*>(root.get()), nullptr);  // the flag bits cleared
  // The 0x2000 bit is ignored when choosing the class to create, but the new root's ID keeps it.
  EXPECT_EQ(VorClassID(root->getID()), CVorIDList::kClassID | 0x2000u);
  EXPECT_TRUE(root->isLeaf());
  EXPECT_TRUE(root->isRoot());
  EXPECT_EQ(root->getParent(), &database);
  EXPECT_NE(root->getMark(), 0u);  // the owner is permanent
  EXPECT_EQ(head.getMark(), root->getMark());
  // Without an owner nothing is read or made.
  EVorHead empty;
  // A nonzero mark names a stored root, so this covers the reading case as well as the making one.
  empty.fMark = 0x1000;
  TVorSwizzler<CVorCollection> none;
  empty.getRoot(none, CVorIDList::kClassID, nullptr, true, 0, nullptr);
  EXPECT_EQ(none, nullptr);
  head.setRoot(nullptr, CVorIDList::kClassID, &database, -1);
}

TEST_F(VorHeadTest, SetRootWithTheSameRootOrNoneOnAnEmptyHeadChangesNothing) {
  // A plain object with no mark of its own serves as owner, so a root set under it is given no
  // file space.
  TVorSwizzler<CVorPersist> owner(new CVorPersist);
  EVorHead head;
  head.setRoot(nullptr, CVorIDList::kClassID, owner, 0);
  EXPECT_EQ(head.getMark(), 0u);
  EXPECT_EQ(head.getLoadedRoot(), nullptr);
  TVorSwizzler<CVorIDList> root(new CVorIDList);
  head.setRoot(root, CVorIDList::kClassID, owner, 0);
  EXPECT_EQ(head.getLoadedRoot(), root.get());
  EXPECT_EQ(root->getParent(), owner.get());
  EXPECT_EQ(root->getMark(), 0u);  // the owner is not permanent
  head.setRoot(root, CVorIDList::kClassID, owner, 0);
  EXPECT_EQ(head.getLoadedRoot(), root.get());
  head.setRoot(nullptr, CVorIDList::kClassID, owner, 0);
  // The local swizzler still holds the root after the head drops it, which is why its cleared
  // parent can be checked.
  EXPECT_EQ(root->getParent(), nullptr);
}

TEST_F(VorHeadTest, DroppingAStoredTreeRemovesEveryNode) {
  file.stream.setFile(Bytes(size_t(1) << 20, 0xEE));
  VorTreeHarness tree(&database, database.handle(), CVorIDList::kClassID);
  // A leaf takes 32 entries before it splits, so 100 IDs need several leaves under one inode.
  for (VorObjectID id = 1; id <= 100; ++id) tree.insert(id);
  ASSERT_EQ(tree.depth(), 2);
  // One root plus its children is the full node count only because the depth was just checked to
  // be 2.
  const VorLong nodes = 1 + tree.root()->getCount();
  file.stream.setLengths(freeList.end, freeList.end);
  // The nodes must be in the file before the drop, since afterwards the tree can only be reached
  // through the head's mark.
  tree.commit(&file.stream);
  // Commit without force on a head whose root is not loaded writes nothing.
  tree.drop();
  EXPECT_FALSE(tree.head.commit(&file.stream, CVorIDList::kClassID, &database, 0, false, false, true));
  const size_t freed = freeList.freed.size();
  // The root is no longer loaded, so the nodes to free have to be found from the stored tree.
  tree.head.setRoot(nullptr, CVorIDList::kClassID, &database, -1);
  EXPECT_EQ(tree.head.getMark(), 0u);
  // The list's entries are bare IDs with no stored objects, so one freed extent per node is the
  // exact total.
  EXPECT_EQ(freeList.freed.size() - freed, size_t(nodes));
}

TEST_F(VorHeadTest, ARootMovedUnderANewRootKeepsItsTree) {
  VorTreeHarness tree(&database, database.handle(), CVorIDList::kClassID);
  for (VorObjectID id = 1; id <= 40; ++id) tree.insert(id);  // the root split installed a new root
  const size_t freed = freeList.freed.size();
  // Replacing the head's root during a split must not dismantle the old root, which lives on as a
  // child; freeing its nodes would show here.
  EXPECT_EQ(freed, 0u);
  std::vector<VorObjectID> ids;
  for (VorObjectID id = 1; id <= 40; ++id) ids.push_back(id);
  EXPECT_EQ(tree.check(ids), "");
}

}  // namespace

namespace {

TEST_F(VorHeadTest, AHeadInsertionSplitsWithTheOwnersDatabase) {
  VorTreeHarness tree(&database, database.handle(), CVorIDList::kClassID);
  for (VorObjectID id = 1; id <= 32; ++id) tree.insert(id);
  TVorSwizzler<CVorCollection> root = tree.root();
  ASSERT_EQ(root->getCount(), 32);
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(33);
  // Offset 32 is just past the last entry of a full leaf, so this insertion has to split the root.
  tree.head.insertEntry(&database, object, root, 32, CVorIDList::kClassID);
  auto* inner = static_cast<CVorInode*>(tree.root().get());
  ASSERT_EQ(inner->getCount(), 2);
  // The new root and the split-off sibling have file space.
  EXPECT_NE(inner->getMark(), 0u);
  EXPECT_NE(inner->loadedChild(1)->getMark(), 0u);
  // The inode's entry must carry the sibling's mark, or the sibling could not be found again once
  // unloaded.
  EXPECT_EQ(inner->getChildMark(1), inner->loadedChild(1)->getMark());
  EXPECT_EQ(VorClassID(inner->getID()), CVorIDList::kClassID);
}

TEST_F(VorHeadTest, PurgingAHeadKeepsARootThatWasNeverStored) {
  TVorSwizzler<CVorPersist> owner(new CVorPersist);
  EVorHead head;
  TVorSwizzler<CVorIDList> root(new CVorIDList);
  head.setRoot(root, CVorIDList::kClassID, owner, 0);
  CVorCollection* loaded = root.get();
  // With another holder gone, only the missing mark is left as a reason to keep the root. The raw
  // pointer is used just for comparison.
  root = nullptr;  // the head holds it alone
  VorLong budget = 1000;
  // The unmarked owner left the root without a place in the file, so a purged root could not be
  // read back; purge answers false and keeps it.
  EXPECT_FALSE(head.purge(&budget));
  EXPECT_EQ(head.getLoadedRoot(), loaded);
  head.setRoot(nullptr, CVorIDList::kClassID, owner, 0);
  EXPECT_TRUE(head.purge(&budget));  // nothing loaded
}

}  // namespace
