// VorCommitTestSupport.h: what the tests of transactions, commit and
// recycling share.
//
//   VorCommitThing   an application object with a Long "Value" and a ULong
//                    "Extent"; its write can throw a code, and can take file
//                    space of its own on its first write (like a blob that
//                    has no extent yet), counting its writes
//   VorCommitTest    the fixture: a database over a new file in a
//                    temporary folder, opened read and write, with helpers
//                    that add objects to it, read an object's stored value
//                    back from the file and list the free extents
//   VorLaundryObjects  the objects of a transaction's laundry in order
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORCOMMITTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORCOMMITTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/VorDatabase.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "storage/support/VorFileTestSupport.h"

class VorCommitThing : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x7E570001u;
  static constexpr VorTag kValueTag = 0x5AC00001u;
  static constexpr VorTag kExtentTag = 0x58C00002u;

  explicit VorCommitThing(VorLong value = 0) : fValue(value) {}

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override;
  void writeObject(CVorStream* stream, VorTag tag) override;

  VorLong fValue;
  VorULong fExtent = 0;
  // Thrown by the next write when non-zero (then cleared).
  VorCode fThrowOnWrite = 0;
  // The first write takes this many bytes of file space into fExtent.
  VorLong fTakeSpace = 0;
  int fWrites = 0;
  // Runs at the start of every write.
  std::function<void()> fOnWrite;
  // Writes of every object, in order.
  static std::vector<VorLong>& Written();
};

// The objects in the laundry of `transaction`, in entry order.
std::vector<CVorPersistBase*> VorLaundryObjects(CVorTransaction* transaction);

class VorCommitTest : public VorFileTest {
 public:
  ~VorCommitTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens (and makes when missing) the file `name` in a new database.
  void openDatabase(const std::string& name = "commit.db");
  // Closes the database without a commit and opens its file again in a
  // new database object.
  void reopen();
  // A new object of `value` added to the database (parent the database).
  TVorSwizzler<VorCommitThing> add(VorLong value);
  // The "Value" stored at `mark` in the database's file (read into a new
  // object, so what memory holds plays no part).
  VorLong storedValue(VorMark mark);
  // The free extents in leaf order (none without a free list).
  std::vector<std::pair<VorMark, VorULong>> freeExtents();
  // The objects in the root transaction's laundry, in entry order.
  std::vector<CVorPersistBase*> laundry();
  // An ID-index root installed under the catalogue head (the class
  // catalogue's own node class is not needed to commit through the head),
  // holding the objects given; answers it.
  CVorCollection* catalogueIndex(const std::vector<VorCommitThing*>& things);

  std::string fName;
  TVorSwizzler<CVorDatabase> db;
};

// The extents of the database's free list (read from the file when
// needed), in leaf order.
std::vector<std::pair<VorMark, VorULong>> VorFreeExtents(CVorDatabase* database);

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORCOMMITTESTSUPPORT_H
