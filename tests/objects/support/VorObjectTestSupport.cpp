// VorObjectTestSupport.cpp: the seam doubles of the persistent-object tests.
#include "tests/objects/support/VorObjectTestSupport.h"

#include <initializer_list>

#include "objects/VorMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"

// Lets persistent objects run without a real database or file allocator by pointing their seams at
// a test's doubles. The database functions find their state in the handle they are given; the
// free-list functions ignore it and use FFreeList. SetUp saves three seam tables before it
// replaces them and TearDown puts them back, so the doubles are reachable through the seams only
// between the two. VorChain is separate and links members for hand-built records.
VorTestFreeList* VorObjectsTest::FFreeList = nullptr;

namespace {

std::string TagText(VorTag tag) { return std::to_string(tag); }

void InstallDatabase() {
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  seams.objectChanged = [](CVorDatabase* db, CVorPersistBase* object, unsigned char kind) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    database->changes.push_back({object, kind});
    // The change is recorded even when it is not applied.
    if (!database->applyChanges) return;
    VorUShort dirty = kind == kVorRemoved ? 0 : VorUShort(kind & 3);
    // Both count steps compare with the old dirty state, so they must come before setFlags. Going
    // from one dirty state to another leaves the count alone.
    if (object->getDirtyState() == 0 && dirty != 0) ++database->dirtyCount;
    if (object->getDirtyState() != 0 && dirty == 0) --database->dirtyCount;
    // Only the low two bits are replaced: flags 0x13 with a dirty state of 1 become 0x11.
    object->setFlags(VorUShort((object->getFlags() & 0xFFFC) | dirty));
  };
  seams.getOutputFormat = [](CVorDatabase* db) { return VorTestDatabase::From(db)->format; };
  seams.getUniqueID = [](CVorDatabase* db, VorLong count) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    VorObjectID id = database->nextID;
    // Reserves a run of IDs: from 100, a request for 3 answers 100 and the next one gets 103.
    database->nextID += count;
    return id;
  };
  seams.addObject = [](CVorDatabase* db, CVorPersistBase* object, bool, CVorDatabase*) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    // The failures come first and are not logged: with 2 set, two calls throw and the third is
    // logged.
    if (database->addFailures > 0) {
      --database->addFailures;
      throw int(-3);
    }
    database->log.push_back("add " + std::to_string(object->getID()));
  };
  seams.removeObject = [](CVorDatabase* db, CVorPersistBase* object, bool) {
    VorTestDatabase::From(db)->log.push_back("remove " + std::to_string(object->getID()));
  };
  seams.getFileStream = [](CVorDatabase* db) { return VorTestDatabase::From(db)->stream; };
  seams.lowerDirtyCount = [](CVorDatabase* db) { --VorTestDatabase::From(db)->dirtyCount; };
  seams.flush = [](CVorDatabase* db, bool) { ++VorTestDatabase::From(db)->flushes; };
  seams.isTagKey = [](CVorDatabase* db, VorClassID, VorTag tag) {
    return VorTestDatabase::From(db)->indexedTags.count(tag) != 0;
  };
  seams.indexObject = [](CVorDatabase* db, CVorPersistBase*, VorTag tag) {
    VorTestDatabase::From(db)->log.push_back("index " + TagText(tag));
  };
  seams.unindexObject = [](CVorDatabase* db, CVorPersistBase*, VorTag tag) {
    VorTestDatabase::From(db)->log.push_back("unindex " + TagText(tag));
  };
  seams.findObject = [](CVorDatabase* db, CVorSwizzler& result, const CVorSelect* select, VorLong) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    database->searches.push_back(select->getClassID());
    CVorKey* key = select->getKey().get();
    for (auto& entry : database->objects) {
      // kVorPersistID matches objects of every class; any other ID must be equal, with no regard
      // to subclasses.
      bool classMatches =
          select->getClassID() == kVorPersistID || entry.second.classID == select->getClassID();
      CVorPersistBase* object = entry.second.object;
      // A result of 2 from compare counts as a match here, and a selection without a key takes the
      // first object of its class. The map is ordered by ID, so the lowest matching ID wins.
      if (classMatches && (key == nullptr || key->compare(object, -1, nullptr) == 2)) {
        result = object;
        return;
      }
    }
    result = nullptr;
  };
  seams.getIterator = [](CVorDatabase* db, TVorSwizzler<CVorIterator>& iterator,
                         const CVorSelect* select, bool, VorLong, bool) {
    VorTestDatabase::From(db)->iteratorSelections.push_back(*select);
    iterator.assign(nullptr);
  };
  seams.fileVersion = [](CVorDatabase* db) { return VorTestDatabase::From(db)->fileVersion; };
  // The database knows the classes the process knows.
  seams.metaClassTable = [](const CVorDatabase*) { return CVorMetaClassBase::FGlobalMetaClassTable; };
}

// Rounds up to a multiple of 8: 13 becomes 16, while 8 stays 8.
VorLong Rounded(VorLong length) { return (length + 7) & ~VorLong(7); }

void InstallFreeList() {
  VorFreeListSeams& seams = VorGetFreeListSeams();
  seams.getSpace = [](CVorDatabase*, VorLong length) -> VorMark {
    if (length < 1) return 0;
    VorTestFreeList* list = VorObjectsTest::FFreeList;
    VorMark mark = list->end;
    // The end moves by the rounded length but the list keeps the length asked for: 13 bytes at
    // 4096 move the end to 4112 and are recorded as 13.
    list->end += VorMark(Rounded(length));
    list->taken.push_back({mark, length});
    return mark;
  };
  seams.getSpaceBefore = [](CVorDatabase*, VorLong length, VorMark limit, bool exactOnly) -> VorMark {
    VorTestFreeList* list = VorObjectsTest::FFreeList;
    for (auto it = list->free.begin(); it != list->free.end(); ++it) {
      // A request for 13 bytes needs 16, so an extent of 24 fits only when exactOnly is false.
      bool fits = exactOnly ? it->second == Rounded(length) : it->second >= Rounded(length);
      // A limit of 0 means no limit; otherwise an extent may start at the limit but not beyond it.
      if ((limit == 0 || it->first <= limit) && fits) {
        VorMark mark = it->first;
        // The extent leaves the list whole, even when it is longer than needed. The mark is copied
        // first because the erase invalidates the iterator.
        list->free.erase(it);
        list->taken.push_back({mark, length});
        return mark;
      }
    }
    return 0;
  };
  seams.freeSpace = [](CVorDatabase*, VorMark mark, VorLong length) {
    // Freed space is only recorded; it is not handed out again unless the test lists it in free.
    VorObjectsTest::FFreeList->freed.push_back({mark, length});
  };
}

}  // namespace

void VorObjectsTest::SetUp() {
  fSavedDatabase = VorGetDatabaseSeams();
  fSavedFreeList = VorGetFreeListSeams();
  fSavedTypedKey = VorGetTypedKeySeams();
  FFreeList = &freeList;
  database.format = &format;
  InstallDatabase();
  InstallFreeList();
  // This must follow the save above, since installKeys takes the library's keys from the saved
  // copy.
  VorGetTypedKeySeams() = VorTypedKeySeams{};
}

void VorObjectsTest::installKeys() {
  VorGetTypedKeySeams() = fSavedTypedKey;
}

// The test framework calls this before it destroys the fixture, so the seams no longer lead to the
// database and free list when those go.
void VorObjectsTest::TearDown() {
  VorGetDatabaseSeams() = fSavedDatabase;
  VorGetFreeListSeams() = fSavedFreeList;
  VorGetTypedKeySeams() = fSavedTypedKey;
  FFreeList = nullptr;
}

// An empty list gives null. Members must not be null, and none may appear twice, or the chain
// would loop. The last member's own link is left as it was.
CVorMember* VorChain(std::initializer_list<CVorMember*> members) {
  CVorMember* first = nullptr;
  CVorMember* last = nullptr;
  for (CVorMember* member : members) {
    if (first == nullptr) {
      first = member;
    } else {
      last->setNext(member);
    }
    last = member;
  }
  return first;
}
