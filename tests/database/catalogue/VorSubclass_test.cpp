// Tests of the subclass lists: appending in order across leaves, removing
// the first of duplicates, the stored count and reserved room of a leaf,
// and the repair of a stored root's ID.
#include "database/catalogue/VorSubclass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/support/VorCatalogueTestSupport.h"
#include "database/support/VorDatabaseTestSupport.h"
#include "objects/VorListMember.h"
#include "objects/VorRecordMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "trees/VorInode.h"

namespace {

class VorSubclassTest : public VorCatalogueTest {
 public:
  ~VorSubclassTest() noexcept override {}

 protected:
  void SetUp() override {
    VorCatalogueTest::SetUp();
    enter(kOwner);
    commit();
    node = find(kOwner, index);
    ASSERT_NE(node, nullptr);
  }
  void TearDown() override {
    node = nullptr;
    VorCatalogueTest::TearDown();
  }

  EVorClassEntry& owner() { return node->entry(index); }
  TVorSwizzler<CVorCollection> list(bool create = false) {
    TVorSwizzler<CVorCollection> root;
    owner().getSubclassRoot(root, index, create, nullptr);
    return root;
  }
  void add(VorClassID id) {
    CVorDoDBVerb verb = SubclassVerb(node, index);
    CVorSubclass::AddSubclass(verb, list(true), id);
  }
  bool remove(VorClassID id) {
    CVorDoDBVerb verb = SubclassVerb(node, index);
    return CVorSubclass::RemoveSubclass(verb, list(true), id);
  }
  // The IDs leaf by leaf, forward from the first leaf or backward from the
  // last.
  std::vector<VorClassID> ids(bool forward = true) {
    std::vector<VorClassID> result;
    TVorSwizzler<CVorCollection> root = list();
    if (root == nullptr) return result;
    TVorSwizzler<CVorCollection> leaf;
    if (forward) root->getFirstLeaf(leaf); else root->getLastLeaf(leaf);
    while (leaf != nullptr) {
      auto* sub = dynamic_cast<CVorSubclass*>(leaf.get());
      EXPECT_NE(sub, nullptr);
      if (sub == nullptr) return {};
      const VorLong n = sub->getCount();
      for (VorLong k = 0; k < n; ++k) result.push_back(VorClassID(sub->entry(forward ? k : n - 1 - k).fID));
      TVorSwizzler<CVorCollection> next;
      if (forward) leaf->getNext(next); else leaf->getPrevious(next);
      leaf = next;
    }
    return result;
  }

  static constexpr VorClassID kOwner = 0x700;
  TVorSwizzler<CVorClass> node;
  VorLong index = -1;
};

TEST_F(VorSubclassTest, NineSubclassesMakeTwoLeavesInTheOrderAppended) {
  const std::vector<VorClassID> appended = {0x90, 0x10, 0x80000005u, 0x50, 0x20, 0x30, 0x88000009u, 0x40, 0x15};
  for (VorClassID id : appended) add(id);
  TVorSwizzler<CVorCollection> root = list();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->isLeaf());
  EXPECT_EQ(root->getID(), VorLong(CVorSubclass::kClassID));
  ASSERT_EQ(root->getCount(), 2);
  TVorSwizzler<CVorCollection> first, last;
  root->getFirstLeaf(first);
  root->getLastLeaf(last);
  EXPECT_EQ(first->getCount(), 8);
  EXPECT_EQ(last->getCount(), 1);
  EXPECT_EQ(ids(), appended);
  EXPECT_EQ(ids(false), std::vector<VorClassID>(appended.rbegin(), appended.rend()));
  EXPECT_NE(owner().fSubclasses.fMark, 0u);  // a tree of a stored node is stored
  // Stored and read back, the list and its order stay.
  commit();
  reload();
  node = find(kOwner, index);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ids(), appended);
}

TEST_F(VorSubclassTest, DuplicatesStayAndRemovalTakesOnlyTheFirst) {
  for (VorClassID id : {0x10u, 0x20u, 0x10u, 0x30u}) add(id);
  EXPECT_EQ(ids(), (std::vector<VorClassID>{0x10, 0x20, 0x10, 0x30}));
  EXPECT_TRUE(remove(0x10));
  EXPECT_EQ(ids(), (std::vector<VorClassID>{0x20, 0x10, 0x30}));
  EXPECT_FALSE(remove(0x99));
  EXPECT_EQ(ids(), (std::vector<VorClassID>{0x20, 0x10, 0x30}));
  EXPECT_TRUE(remove(0x10));
  EXPECT_TRUE(remove(0x20));
  EXPECT_EQ(ids(), (std::vector<VorClassID>{0x30}));
  // Removing the last one empties the head.
  EXPECT_TRUE(remove(0x30));
  EXPECT_EQ(owner().fSubclasses.getLoadedRoot(), nullptr);
  EXPECT_EQ(owner().fSubclasses.fMark, 0u);
}

// A removal from the first leaf of a two-leaf list: the entries that stay
// keep their order across the leaves.
TEST_F(VorSubclassTest, RemovingAcrossLeavesKeepsTheOrder) {
  std::vector<VorClassID> expected;
  for (VorClassID id = 1; id <= 12; ++id) {
    add(id);
    expected.push_back(id);
  }
  for (VorClassID id : {3u, 11u, 1u}) {
    EXPECT_TRUE(remove(id));
    expected.erase(std::find(expected.begin(), expected.end(), id));
    EXPECT_EQ(ids(), expected);
  }
}

// Random appends and removals (duplicates among them) against a plain
// list, checked after every step in both directions, with the list stored
// and read back from the file at intervals.
TEST_F(VorSubclassTest, RandomAppendsAndRemovalsFollowAPlainList) {
  std::mt19937 random(120);
  std::vector<VorClassID> model;
  for (int step = 0; step < 600; ++step) {
    const VorClassID id = 0x100 + random() % 24;
    if (model.empty() || random() % 5 < 3) {
      add(id);
      model.push_back(id);
    } else {
      auto first = std::find(model.begin(), model.end(), id);
      const bool held = first != model.end();
      ASSERT_EQ(remove(id), held) << step;
      if (held) model.erase(first);
    }
    ASSERT_EQ(ids(), model) << "step " << step;
    ASSERT_EQ(ids(false), std::vector<VorClassID>(model.rbegin(), model.rend())) << "step " << step;
    if (model.empty()) {
      EXPECT_EQ(owner().fSubclasses.fMark, 0u);
    }
    if (step % 97 == 96) {
      commit();
      reload();
      node = find(kOwner, index);
      ASSERT_NE(node, nullptr);
      ASSERT_EQ(ids(), model) << "reloaded at step " << step;
    }
  }
}

struct Visit {
  VorClassID id;
  VorLong parent;
};

VorULong Record(CVorClass* node, VorLong index, VorLong parent, void* data) {
  static_cast<std::vector<Visit>*>(data)->push_back({node->entry(index).fID, parent});
  return 0;
}

// A walk over the whole catalogue starts a subtree walk at every entry:
// each subclass reached through a list gets the list's owner as its
// parent, also when the walk itself names no class.
TEST_F(VorSubclassTest, SubclassesOfAWholeCatalogueWalkGetTheirOwnerAsParent) {
  for (VorClassID id : {0x710u, 0x720u}) enter(id);
  node = find(kOwner, index);
  for (VorClassID id : {0x710u, 0x720u}) add(id);
  std::vector<Visit> visits;
  CVorDoFindVerb verb(db, 0, &Record, &visits, CVorSelectVerb(0, true, nullptr, -1));
  EXPECT_EQ(CVorClass::DoUntilClass(verb), 0u);
  std::vector<std::pair<VorClassID, VorLong>> seen;
  for (const Visit& v : visits) seen.push_back({v.id, v.parent});
  const std::vector<std::pair<VorClassID, VorLong>> expected = {
      {kOwner, 0}, {0x710, VorLong(kOwner)}, {0x720, VorLong(kOwner)}, {0x710, 0}, {0x720, 0}};
  EXPECT_EQ(seen, expected);
}

// A leaf holds 8 IDs but its stored list declares room for 32: a stored
// count above 8 is refused, and the reserved room stays that of 32.
TEST_F(VorSubclassTest, AStoredCountAboveEightIsRefusedAndTheRoomStaysThirtyTwo) {
  VorTestFile memory;
  VorTestFormat format{0x600, false};
  memory.stream.setOutputFormat(&format);
  memory.stream.setInputFormat(&format);
  auto* list = dynamic_cast<CVorListMember*>(CVorSubclass::FMembers->getEmbeddedMemberByTag(kVorEntryListTag));
  ASSERT_NE(list, nullptr);
  TVorSwizzler<CVorSubclass> leaf = new CVorSubclass;
  EXPECT_EQ(list->getFileLength(leaf.get(), &format), 32 * 4);
  leaf->loadCount(2);
  leaf->entry(0).fID = 0x11;
  leaf->entry(1).fID = 0x22;
  VorHeaderBytes bytes = memory.written(256, [&](CVorStream* s) { leaf->writeObject(s, kVorNullTag); });
  const size_t at = bytes.size() - 2 * 4 - 2;
  ASSERT_EQ(bytes[at], 2);
  TVorSwizzler<CVorSubclass> back = new CVorSubclass;
  memory.read(256, bytes, [&](CVorStream* s) { back->readObject(s, kVorNullTag); });
  ASSERT_EQ(back->getCount(), 2);
  EXPECT_EQ(back->entry(1).fID, 0x22);
  for (uint8_t count : {uint8_t(9), uint8_t(32)}) {
    SCOPED_TRACE(int(count));
    VorHeaderBytes damaged = bytes;
    damaged[at] = count;
    damaged.resize(damaged.size() + 32 * 4, 0);
    TVorSwizzler<CVorSubclass> refused = new CVorSubclass;
    VorExpectFails(
        [&] { memory.read(256, damaged, [&](CVorStream* s) { refused->readObject(s, kVorNullTag); }); },
        "OS Error!");
  }
}

// Every root holds its tree class ID; a stored root read with another one
// is put right and marked changed, a node below the root keeps its place.
TEST_F(VorSubclassTest, AStoredRootReadWithAnotherIDIsRepaired) {
  add(0x10);
  commit();
  const VorMark mark = owner().fSubclasses.fMark;
  ASSERT_NE(mark, 0u);
  TVorSwizzler<CVorCollection> read;
  CVorCollection::ReadCollection(read, db->getFileStream(), CVorSubclass::kClassID, mark, node, 5);
  ASSERT_NE(dynamic_cast<CVorSubclass*>(read.get()), nullptr);
  EXPECT_TRUE(read->isRoot());
  EXPECT_EQ(read->getID(), VorLong(CVorSubclass::kClassID));
  EXPECT_EQ(read->getDirtyState(), kVorChanged);
  EXPECT_EQ(static_cast<CVorSubclass*>(read.get())->entry(0).fID, 0x10);
  // Read with the right ID nothing changes.
  TVorSwizzler<CVorCollection> again;
  CVorCollection::ReadCollection(again, db->getFileStream(), CVorSubclass::kClassID, mark, node,
                                 VorLong(CVorSubclass::kClassID));
  EXPECT_EQ(again->getDirtyState(), 0);
  read->setParent(nullptr);
  again->setParent(nullptr);
}

// A list whose root is an inner node that leads to no leaf (as a damaged
// file's can be): the append refuses it rather than insert a subclass
// entry into a node whose entries are larger.
TEST_F(VorSubclassTest, AnAppendRefusesANodeThatIsNoSubclassLeaf) {
  TVorSwizzler<CVorInode> inner(new CVorInode);
  inner->setParent(node.get());
  inner->setID(VorLong(CVorSubclass::kClassID));
  CVorDoDBVerb verb = SubclassVerb(node, index);
  VorExpectFails([&] { CVorSubclass::AddSubclass(verb, inner, 0x10); }, "OS Error!");
  EXPECT_EQ(inner->getCount(), 0);
  inner->setParent(nullptr);
}

}  // namespace
