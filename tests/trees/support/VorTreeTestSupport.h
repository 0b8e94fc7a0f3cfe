// VorTreeTestSupport.h: real trees of real nodes for the tree tests.
//
//   CVorSmallLeaf   a leaf of ID entries (EVorEntryIndirect) with room for
//                   4, so that few entries make deep trees; registered for
//                   the test (class kVorSmallLeafClassID) with the
//                   collection's key manager
//   VorTreeHarness  a tree under a head: insert and delete by ID through
//                   AddObject and deleteEntry, its IDs in order, an
//                   invariant checker (order, fruit counts, parent links
//                   and IDs, entry counts within capacity, equal leaf
//                   depth), commit, and drop-and-reload from the file
//   VorTreesTest    the fixture: the object-layer doubles (a database with
//                   a file in memory, a free list), the database's
//                   metaclass table answered by the global one, and the
//                   small leaf's metaclass
#ifndef VOR_TESTS_TREES_SUPPORT_VORTREETESTSUPPORT_H
#define VOR_TESTS_TREES_SUPPORT_VORTREETESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/VorMetaSwizzler.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorHead.h"
#include "trees/VorNode.h"

constexpr VorClassID kVorSmallLeafClassID = 0x81C100C1u;

class CVorSmallLeaf : public CVorNode {
 public:
  static constexpr VorLong kCapacity = 4;

  VorClassID getClassID() const override { return kVorSmallLeafClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;

  static void New(CVorSwizzler& result) { result = new CVorSmallLeaf; }
  static CVorRecordMember* FMembers;

  EVorEntryIndirect fEntries[kCapacity];
};

// The IDs of a leaf's entries.
std::vector<VorObjectID> VorLeafIDs(CVorCollection* leaf);

class VorTreeHarness {
 public:
  // A tree of `treeClassID` under a head owned by `owner` (the database
  // double for a stored tree), changes reported to `database`.
  VorTreeHarness(CVorParent* owner, CVorDatabase* database, VorClassID treeClassID)
      : fOwner(owner), fDatabase(database), fTreeClassID(treeClassID) {}

  CVorDoDBVerb verb();
  // The root, created when asked (null for an empty tree).
  TVorSwizzler<CVorCollection> root(bool create = false);
  // An object with the ID inserted through AddObject.
  void insert(VorObjectID id);
  // One entry of the ID deleted through deleteEntry; false when none.
  bool remove(VorObjectID id);
  // Every entry's ID, leaf by leaf in key order (getNext).
  std::vector<VorObjectID> ids();
  // Checks the tree's shape; an empty string when it holds, else what is
  // wrong. `expected` are the IDs the tree must hold, in order.
  std::string check(const std::vector<VorObjectID>& expected);
  // Writes every changed node (deep commit through the head).
  void commit(CVorContainerStream* stream);
  // Drops the tree from memory (the head keeps its Mark).
  void drop();
  // The depth of the tree (1: a root leaf; 0: empty).
  int depth();

  EVorHead head;

 private:
  CVorParent* fOwner;
  CVorDatabase* fDatabase;
  VorClassID fTreeClassID;
};

class VorTreesTest : public VorObjectsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  VorTestFile file;
  VorTestFormat format8{0x600, false, 8};

 private:
  VorDatabaseSeams fSavedTables{};
  CVorMetaSwizzler* fSmallLeaf = nullptr;
};

#endif  // VOR_TESTS_TREES_SUPPORT_VORTREETESTSUPPORT_H
