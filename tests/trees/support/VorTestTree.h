// VorTestTree.h: small trees of test nodes for the iterator tests, built to
// a given shape.
//
//   CVorTestLeaf   a leaf of Long values (tag kVorTestXTag, as the key
//                  tests' objects carry x) with a capacity of its own;
//                  entries move through the collection base's moveEntries
//                  (so standing iterators follow them); a full leaf splits
//                  its upper half into a new sibling; a deletion leaves the
//                  leaf as it is, empty or not (no combining)
//   CVorTestInner  an inner node over children with a fruit count
//   VorTestTree    builds a tree from the values of its leaves, grouped
//                  into inner nodes by a fan-out until one root is left
//   VorTreeTest    the fixture: the key-node seam answered by the nodes'
//                  getEntryValue and getObject, put back afterwards (the
//                  metaclass registry stays the library's own)
//   VorTreeIteratorTest  the fixture with iterators: made over a tree,
//                  put on a value, and the values they stand on and walk
//
// The nodes keep the rules the iterators rely on: a root has the root flag
// (its parent is null, its ID the tree class ID), every other node's ID is
// its index in its parent, inner nodes know their fruit counts. The shapes
// are the test's: iterator tests stay independent of the real nodes'
// splitting and combining rules.
#ifndef VOR_TESTS_TREES_SUPPORT_VORTESTTREE_H
#define VOR_TESTS_TREES_SUPPORT_VORTESTTREE_H

#include <gtest/gtest.h>

#include <vector>

#include "query/VorKeyNodeSeams.h"
#include "runtime/VorSwizzler.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorIterator.h"

constexpr VorClassID kVorTestLeafClassID = 0x81C10081u;
constexpr VorClassID kVorTestInnerClassID = 0x81C10080u;

struct EVorTestEntry : EVorEntry {
  VorLong fValue = 0;
  // The entry's object; an entry marked missing throws 'notf' instead.
  TVorSwizzler<CVorPersistBase> fObject;
  bool fMissing = false;
};

struct EVorTestChild : EVorEntry {
  TVorSwizzler<CVorCollection> fChild;
};

class CVorTestLeaf : public CVorCollection {
 public:
  explicit CVorTestLeaf(VorLong capacity);

  VorClassID getClassID() const override { return kVorTestLeafClassID; }
  VorLong getCount() const override { return VorLong(fEntries.size()); }
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return fCapacity; }
  void setCount(VorLong count) override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  // kVorTestXTag: the entry's value; other tags: its object's.
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override;
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  // An entry of the object's x, holding the object.
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  void insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                   const CVorPersistBase* object) override;
  void reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) override;

  EVorTestEntry& entry(VorLong index);
  std::vector<VorLong> values() const;
  // Inserts `value` at its place in value order (after equal ones).
  void insertValue(CVorDoDBVerb& verb, VorLong value);

  VorLong fCapacity;
  std::vector<EVorTestEntry> fEntries;
  // How often insertEntry split this leaf, and the last sibling made.
  int splits = 0;
};

class CVorTestInner : public CVorCollection {
 public:
  CVorTestInner();

  VorClassID getClassID() const override { return kVorTestInnerClassID; }
  VorLong getCount() const override { return VorLong(fChildren.size()); }
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return 1 << 20; }
  void setCount(VorLong count) override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  VorLong getFruitCount() const override { return fFruit; }
  void incrementFruitCount(VorLong delta) override;
  void getFirstLeaf(TVorSwizzler<CVorCollection>& leaf) const override;
  void getLastLeaf(TVorSwizzler<CVorCollection>& leaf) const override;
  void getNextChild(TVorSwizzler<CVorCollection>& child, VorLong index) const override;
  void getPrevChild(TVorSwizzler<CVorCollection>& child, VorLong index) const override;
  // Descends into the first child whose last entry the key does not lie
  // after (the last child when there is none).
  void findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                 VorLong* side, VorLong* match, CVorPersistGate* gate) const override;
  VorLong getEntryPosition(VorLong index, bool forward) const override;
  void insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                   const CVorPersistBase* object) override;
  void reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) override;

  // Puts `child` at `index`, renumbering the children after it; the fruit
  // counts up to the root grow by the child's.
  void insertChild(VorLong index, CVorCollection* child);
  CVorCollection* child(VorLong index) const { return fChildren.at(size_t(index)).fChild; }

  std::vector<EVorTestChild> fChildren;
  VorLong fFruit = 0;
};

// Builds a tree whose leaves (of `capacity`) hold `leaves` in order, grouped
// `fanout` children to an inner node, level by level, until one node is
// left: the root. One leaf is its own root.
TVorSwizzler<CVorCollection> VorTestTree(const std::vector<std::vector<VorLong>>& leaves,
                                         VorLong fanout = 2, VorLong capacity = 32);
// The values of the tree's leaves, in order.
std::vector<VorLong> VorTestTreeValues(CVorCollection* root);
// Leaf `n` (in order) of the tree.
CVorTestLeaf* VorTestTreeLeaf(CVorCollection* root, VorLong n);

class VorTreeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  VorKeyNodeSeams fSavedNodes{};
};

// A Long key on kVorTestXTag.
TVorSwizzler<CVorKey> VorTestLongKey(VorLong value, VorLong operation = kVorEqual);

class VorTreeIteratorTest : public VorTreeTest {
 protected:
  static constexpr VorLong kNone = -2147483647 - 1;  // no match under the iterator

  // An iterator without head or owner (user value 7), put on `root` (its
  // first or last leaf by direction), in the mode given, and reset.
  static TVorSwizzler<CVorIterator> Over(CVorCollection* root, CVorKey* key, bool forward = true,
                                         bool scan = true, bool reset = true);
  // An iterator without key standing on (the first entry of) `value`.
  static TVorSwizzler<CVorIterator> On(CVorCollection* root, VorLong value, bool forward = true);
  static TVorSwizzler<CVorKey> LongKey(VorLong value, VorLong operation = kVorEqual) {
    return VorTestLongKey(value, operation);
  }
  // The value of the match under the iterator, or kNone.
  static VorLong Current(CVorIteratorBase* it) { return Value(it->currentEntry()); }
  static VorLong Value(EVorEntry* entry);
  // The value under the iterator, match or not.
  static VorLong Standing(CVorIteratorBase* it);
  // The current match and every nextEntry after it.
  static std::vector<VorLong> Walk(CVorIteratorBase* it);
};

#endif  // VOR_TESTS_TREES_SUPPORT_VORTESTTREE_H
