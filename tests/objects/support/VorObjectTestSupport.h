// VorObjectTestSupport.h: doubles of the layers persistent objects reach
// through their seams, and a fixture that installs them.
//
//   VorTestDatabase   a database handle: a CVorParent (so objects can have it
//                     as their parent) that answers itself as its database
//                     and records what the objects asked of it
//   VorTestFreeList   an allocator that hands out marks at the end of the
//                     file, serves GetSpaceBefore from extents a test lists
//                     as free, and records the frees
//   VorTestRegistry   the test's own classes, registered in the library's
//                     metaclass registry for the test's life
//                     (tests/objects/support/VorTestRegistry.h)
// The database double also keeps objects filed by class in a map: its
// findObject answers the first filed object (in ID order) of the
// selection's class that the selection's key matches, and records every
// search; getIterator records the selection it was given and hands out no
// iterator.
// VorObjectsTest installs the database and free-list doubles (the
// database's own metaclass table is the global one) and a typed-key double
// that answers null (installKeys() puts the library's own keys back; the key
// classes are the library's), and puts every seam table back afterwards.
#ifndef VOR_TESTS_OBJECTS_SUPPORT_VOROBJECTTESTSUPPORT_H
#define VOR_TESTS_OBJECTS_SUPPORT_VOROBJECTTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorFreeListSeams.h"
#include "objects/VorParent.h"
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "objects/VorTypedKeySeams.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorTestRegistry.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

// A format for tests: user format 0, the given version, objects with or
// without version, marks of `markSize` bytes.
struct VorTestFormat : CVorFormat {
  VorTestFormat(VorULong version, bool objectsHaveVersion, VorLong markSize = 4)
      : CVorFormat(0, version, objectsHaveVersion, true, true, true, 16, 8, markSize, 4, 4) {}
};

class VorTestDatabase : public CVorParent {
 public:
  VorTestDatabase() = default;

  CVorDatabase* handle() const {
    return reinterpret_cast<CVorDatabase*>(const_cast<VorTestDatabase*>(this));
  }
  static VorTestDatabase* From(CVorDatabase* database) {
    return reinterpret_cast<VorTestDatabase*>(database);
  }

  CVorDatabase* getDatabase() const override { return handle(); }
  CVorSemaphore* getMultiSemaphore() const override { return nullptr; }
  bool isPermanent() const override { return true; }
  void setDirty(unsigned char, CVorDatabase*) override {}

  // Like a committing database, objectChanged writes the kind into the
  // dirty state (a removed object becomes clean), unless `applyChanges` is
  // off; a change from clean to dirty raises the dirty count.
  bool applyChanges = true;
  std::vector<std::pair<CVorPersistBase*, unsigned char>> changes;
  CVorFormat* format = nullptr;           // the output format
  VorObjectID nextID = 100;
  CVorContainerStream* stream = nullptr;  // the file stream
  VorLong dirtyCount = 0;
  int flushes = 0;
  std::set<VorTag> indexedTags;  // isTagKey answers true for these
  std::vector<std::string> log;  // "add", "remove", "index <tag>", "unindex <tag>"
  // Makes addObject throw -3 (the file layer's failure) this many times.
  int addFailures = 0;
  VorULong fileVersion = 0x600;
  // The objects findObject searches, by ID, each with the class it is filed
  // under (not counted: the test holds them); every search's class ID; the
  // selections getIterator was given.
  struct Filed {
    VorClassID classID;
    CVorPersistBase* object;
  };
  std::map<VorObjectID, Filed> objects;
  std::vector<VorClassID> searches;
  std::vector<CVorSelect> iteratorSelections;
  // Files `object` under its ID and class (or `classID` when given).
  void file(CVorPersistBase* object, VorClassID classID = 0) {
    objects[object->getID()] = Filed{classID != 0 ? classID : object->getClassID(), object};
  }
};

class VorTestFreeList {
 public:
  VorMark end = 4096;                               // the next mark at the end
  std::vector<std::pair<VorMark, VorLong>> free;    // what GetSpaceBefore may take
  std::vector<std::pair<VorMark, VorLong>> taken;   // GetSpace / GetSpaceBefore
  std::vector<std::pair<VorMark, VorLong>> freed;   // FreeSpace calls
};

class VorObjectsTest : public ::testing::Test {
 public:
  // The free-list double of the running test, for the seam functions.
  static VorTestFreeList* FFreeList;

  // The database double's destructor may throw like every counted object's.
  ~VorObjectsTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;
  // The keys the start-up installed, instead of the double.
  void installKeys();

  VorTestRegistry registry;  // outlives the objects of the test
  VorTestDatabase database;
  VorTestFreeList freeList;
  VorTestFormat format{0x600, false};

 private:
  VorDatabaseSeams fSavedDatabase{};
  VorFreeListSeams fSavedFreeList{};
  VorTypedKeySeams fSavedTypedKey{};
};

// A database file in memory for stored forms: its own block queue and a
// container stream over 8 KiB of 0xEE bytes.
class VorTestFile {
 public:
  typedef std::vector<uint8_t> Bytes;

  VorTestFile() { stream.setFile(Bytes(8192, 0xEE)); }

  // Runs `body` with a write cursor at `mark`, flushes, and answers the
  // bytes it wrote.
  Bytes written(VorMark mark, const std::function<void(CVorStream*)>& body) {
    VorMark end;
    {
      CVorIOFocus focus(&stream, mark, kVorIOWrite);
      body(&stream);
      end = stream.getMark();
    }
    stream.flush(false);
    return VorFileBytes(stream, mark, end - mark);
  }
  // Puts `bytes` at `mark`, runs `body` with a read cursor there and
  // answers how many bytes it consumed.
  VorULong read(VorMark mark, const Bytes& bytes, const std::function<void(CVorStream*)>& body) {
    written(mark, [&](CVorStream* s) { s->writeChunk(bytes.data(), VorLong(bytes.size()), 0); });
    CVorIOFocus focus(&stream, mark, kVorIORead);
    body(&stream);
    return stream.getMark() - mark;
  }

  CVorScopedBlockQueue queue{4};
  CVorMemoryContainerStream stream;
};

// A chain of members linked by setNext in the order given; answers the
// first.
CVorMember* VorChain(std::initializer_list<CVorMember*> members);

#endif  // VOR_TESTS_OBJECTS_SUPPORT_VOROBJECTTESTSUPPORT_H
