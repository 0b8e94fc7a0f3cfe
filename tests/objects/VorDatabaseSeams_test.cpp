// The database seam before the database layer exists: every call fails
// clearly instead of guessing.
#include "objects/VorDatabaseSeams.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/VorSwizzler.h"
#include "tests/support/VorFailure.h"

namespace {

// Empties the database seam table, makes each listed call and compares the failure text with the
// expected one, then puts the table back. The calls sit in a table of functions, so that each runs
// only inside VorFailureMessage, which gives back the message of its failure.
TEST(VorDatabaseSeams, EachCallFailsClearlyUntilInstalled) {
  // The table is shared by the whole process, so it is copied first and restored at the end.
  // Otherwise later tests in the same program would find no database functions.
  VorDatabaseSeams saved = VorGetDatabaseSeams();
  VorGetDatabaseSeams() = VorDatabaseSeams{};
  int standIn = 0;
  // The calls only need a pointer that is not null. An int's address will do, because each call
  // must fail before it uses the database.
  auto* database = reinterpret_cast<CVorDatabase*>(&standIn);
  // These two only receive results, for the find and iterator calls, and nothing is expected in
  // them.
  CVorSwizzler found;
  TVorSwizzler<CVorIterator> iterator;
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Some calls share a text, such as the three about indexing, so a mismatch does not always tell
  // which call it came from.
  const Case cases[] = {
      {[&] { VorDatabaseObjectChanged(database, nullptr, 2); },
       "Databases cannot track changes until the library is started!"},
      {[&] { VorDatabaseLowerDirtyCount(database); },
       "Databases cannot track changes until the library is started!"},
      {[&] { VorDatabaseOutputFormat(database); },
       "Databases cannot give a format until the library is started!"},
      {[&] { VorDatabaseUniqueID(database, 1); }, "Databases cannot give IDs until the library is started!"},
      {[&] { VorDatabaseAddObject(database, nullptr, false); },
       "Databases cannot add objects until the library is started!"},
      {[&] { VorDatabaseRemoveObject(database, nullptr, false); },
       "Databases cannot remove objects until the library is started!"},
      {[&] { VorDatabaseFileStream(database); },
       "Databases cannot give a stream until the library is started!"},
      {[&] { VorDatabaseFlush(database, false); },
       "Databases cannot be flushed until the library is started!"},
      {[&] { VorDatabaseIsTagKey(database, 0x1234, 1); },
       "Databases cannot index objects until the library is started!"},
      {[&] { VorDatabaseIndexObject(database, nullptr, 1); },
       "Databases cannot index objects until the library is started!"},
      {[&] { VorDatabaseUnindexObject(database, nullptr, 1); },
       "Databases cannot index objects until the library is started!"},
      {[&] { VorDatabaseMetaClassTable(database); },
       "Databases cannot hold metaclasses until the library is started!"},
      {[&] { VorDatabaseFindObject(database, found, nullptr, -1); },
       "Databases cannot find objects until the library is started!"},
      {[&] { VorDatabaseGetIterator(database, iterator, nullptr, true, -1, true); },
       "Databases cannot give iterators until the library is started!"},
      {[&] { VorDatabaseFileVersion(database); },
       "Databases cannot give their version until the library is started!"},
      {[&] { VorDatabaseExchangeRecycleMode(database, 1, true); },
       "Databases cannot recycle until the library is started!"},
      {[&] { VorDatabaseOwner(database); }, "Databases cannot own trees until the library is started!"},
      {[&] { VorDatabaseFreeList(database); },
       "Databases cannot keep a free list until the library is started!"},
      {[&] { VorDatabaseLaborer(database); }, "Databases cannot queue chores until the library is started!"},
      {[&] { VorDatabaseGetLength(database); },
       "Databases cannot give their length until the library is started!"},
      {[&] { VorDatabaseSetLength(database, 512); },
       "Databases cannot set their length until the library is started!"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so the restoring line below is
  // still reached.
  for (const Case& c : cases) EXPECT_EQ(VorFailureMessage(c.call), c.message);
  VorGetDatabaseSeams() = saved;
}

}  // namespace
