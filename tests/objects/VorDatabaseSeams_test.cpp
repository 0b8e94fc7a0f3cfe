// The database seam before the database layer exists: every call fails
// clearly instead of guessing.
#include "objects/VorDatabaseSeams.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/VorSwizzler.h"
#include "tests/support/VorFailure.h"

namespace {

TEST(VorDatabaseSeams, EachCallFailsClearlyUntilInstalled) {
  VorDatabaseSeams saved = VorGetDatabaseSeams();
  VorGetDatabaseSeams() = VorDatabaseSeams{};
  int standIn = 0;
  auto* database = reinterpret_cast<CVorDatabase*>(&standIn);
  CVorSwizzler found;
  TVorSwizzler<CVorIterator> iterator;
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { VorDatabaseObjectChanged(database, nullptr, 2); }, "Databases cannot track changes yet!"},
      {[&] { VorDatabaseLowerDirtyCount(database); }, "Databases cannot track changes yet!"},
      {[&] { VorDatabaseOutputFormat(database); }, "Databases cannot give a format yet!"},
      {[&] { VorDatabaseUniqueID(database, 1); }, "Databases cannot give IDs yet!"},
      {[&] { VorDatabaseAddObject(database, nullptr, false); }, "Databases cannot add objects yet!"},
      {[&] { VorDatabaseRemoveObject(database, nullptr, false); }, "Databases cannot remove objects yet!"},
      {[&] { VorDatabaseFileStream(database); }, "Databases cannot give a stream yet!"},
      {[&] { VorDatabaseFlush(database, false); }, "Databases cannot be flushed yet!"},
      {[&] { VorDatabaseIsTagKey(database, 0x1234, 1); }, "Databases cannot index objects yet!"},
      {[&] { VorDatabaseIndexObject(database, nullptr, 1); }, "Databases cannot index objects yet!"},
      {[&] { VorDatabaseUnindexObject(database, nullptr, 1); }, "Databases cannot index objects yet!"},
      {[&] { VorDatabaseMetaClassTable(database); }, "Databases cannot hold metaclasses yet!"},
      {[&] { VorDatabaseFindObject(database, found, nullptr, -1); }, "Databases cannot find objects yet!"},
      {[&] { VorDatabaseGetIterator(database, iterator, nullptr, true, -1, true); },
       "Databases cannot give iterators yet!"},
      {[&] { VorDatabaseFileVersion(database); }, "Databases cannot give their version yet!"},
      {[&] { VorDatabaseOwner(database); }, "Databases cannot own trees yet!"},
      {[&] { VorDatabaseFreeListHead(database); }, "Databases cannot keep a free list yet!"},
      {[&] { VorDatabaseFreeListBusy(database); }, "Databases cannot keep a free list yet!"},
      {[&] { VorDatabaseFastAllocationCount(database); }, "Databases cannot keep a free list yet!"},
      {[&] { VorDatabaseDeferredFreeCount(database); }, "Databases cannot keep a free list yet!"},
      {[&] { VorDatabaseLaborer(database); }, "Databases cannot queue chores yet!"},
      {[&] { VorDatabaseGetLength(database); }, "Databases cannot give their length yet!"},
      {[&] { VorDatabaseSetLength(database, 512); }, "Databases cannot set their length yet!"},
  };
  for (const Case& c : cases) EXPECT_EQ(VorFailureMessage(c.call), c.message);
  VorGetDatabaseSeams() = saved;
}

}  // namespace
