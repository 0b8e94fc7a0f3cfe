// VorFreeListTestSupport.h: a database double that holds what the free
// list keeps in a database, and a fixture that installs it.
//
//   VorFreeListDatabase  a CVorParent (the owner of the free-space tree and
//                        the parent of its root) with the free-list head,
//                        the file length, the busy flag, the fast-allocation
//                        and deferred-free counts, a laborer, an output
//                        format and a container stream over memory
//   VorFreeListScope     for its life, the double in the database seams,
//                        the real free list in the file-space seams, and
//                        the free-list and inner-node metaclasses in the
//                        database's table; everything put back after
//   VorFreeListTest      the fixture: a double and its scope
//
// Helpers read the list as the tests check it: the extents in leaf order,
// the invariants the list keeps, and what the file holds.
#ifndef VOR_TESTS_TREES_SUPPORT_VORFREELISTTESTSUPPORT_H
#define VOR_TESTS_TREES_SUPPORT_VORFREELISTTESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFreeListSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorParent.h"
#include "runtime/VorLaborer.h"
#include "runtime/VorSwizzler.h"
#include "tests/objects/support/VorMetaTableDouble.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "trees/VorCollection.h"
#include "trees/VorFreeList.h"
#include "trees/VorFreeListState.h"
#include "trees/VorHead.h"

class VorFreeListDatabase : public CVorParent {
 public:
  // Holds one count of its own, like an application holding its database:
  // the trees' counted references to their owner never destroy it.
  VorFreeListDatabase() { incRefCount(); }
  ~VorFreeListDatabase() noexcept override {}

  CVorDatabase* handle() const {
    return reinterpret_cast<CVorDatabase*>(const_cast<VorFreeListDatabase*>(this));
  }
  static VorFreeListDatabase* From(CVorDatabase* database) {
    return reinterpret_cast<VorFreeListDatabase*>(database);
  }

  CVorDatabase* getDatabase() const override { return handle(); }
  CVorSemaphore* getMultiSemaphore() const override { return nullptr; }
  bool isPermanent() const override { return true; }
  void setDirty(unsigned char, CVorDatabase*) override {}

  // The free list's record, with names for its fields.
  EVorFreeListState state;
  EVorHead& head = state.fHead;
  bool& busy = state.fBusy;
  VorLong& fastAllocation = state.fFastAllocation;
  VorLong& deferredFrees = state.fDeferredFrees;
  VorMark length = 256;
  CVorLaborer laborer;
  VorTestFormat format{0x600, false};
  CVorMemoryContainerStream stream;
  int lengthChanges = 0;
};

typedef std::pair<VorMark, VorULong> VorExtent;

class VorFreeListScope {
 public:
  explicit VorFreeListScope(VorFreeListDatabase& database);
  // The tree and the waiting chores go first, then the seams come back.
  ~VorFreeListScope();
  VorFreeListScope(const VorFreeListScope&) = delete;
  VorFreeListScope& operator=(const VorFreeListScope&) = delete;

 private:
  VorFreeListDatabase& fDatabase;
  VorDatabaseSeams fSavedDatabase;
  VorFreeListSeams fSavedFreeList;
  std::unique_ptr<CVorMetaTablesDouble> fTables;
  std::vector<TVorSwizzler<CVorMetaClass>> fMetaClasses;
};

class VorFreeListTest : public ::testing::Test {
 public:
  ~VorFreeListTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  CVorDatabase* db() const { return database.handle(); }
  // The listed extents in leaf order.
  std::vector<VorExtent> extents() const;
  // The leaves in chain order (none without a root).
  std::vector<CVorFreeList*> leaves() const;
  // The nodes of the tree (inner nodes and leaves) with their extents.
  std::vector<VorExtent> nodeExtents() const;
  // The extents of the free-space chores waiting on the laborer.
  std::vector<VorExtent> waitingFrees() const;
  // Adds a failure for every invariant the list breaks: ascending,
  // non-overlapping, non-touching extents of multiples of 8 below the end
  // of the file; the deferred-free count equal to the chores waiting.
  void expectInvariants(const std::string& where) const;
  // Lists extents (ascending, not touching, below the end) by freeing them.
  void listExtents(const std::vector<VorExtent>& list);
  // The file ends in two items of 32 and 16 bytes, appended after a list
  // holding 8@1000; the first is freed (listed, below the last item).
  // Answers its mark.
  VorMark listedBelowTheLastItem();
  // The stored length of a free-list node in the database's format.
  VorULong nodeLength() const;

  VorFreeListDatabase database;

 private:
  std::unique_ptr<VorFreeListScope> fScope;
};

#endif  // VOR_TESTS_TREES_SUPPORT_VORFREELISTTESTSUPPORT_H
