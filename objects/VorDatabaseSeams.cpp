// VorDatabaseSeams.cpp: the database services persistent objects call.
#include "objects/VorDatabaseSeams.h"

#include "runtime/VorSeam.h"

VorDatabaseSeams& VorGetDatabaseSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorDatabaseSeams seams = {};
  // The table itself is handed out, not a copy. Whoever installs an entry writes through this
  // reference, and since the wrappers below look their entry up on each call, a replaced entry
  // takes effect from the next call on.
  return seams;
}

void VorDatabaseObjectChanged(CVorDatabase* database, CVorPersistBase* object, unsigned char kind) {
  // VorSeamEntry takes the entry and the message for a null one and gives back the function to
  // call; the second pair of parentheses is the call itself. The entry is therefore checked before
  // the database is touched. Most wrappers below follow this pattern.
  VorSeamEntry(VorGetDatabaseSeams().objectChanged,
               "Databases cannot track changes until the library is started!")(database, object, kind);
}

CVorFormat* VorDatabaseOutputFormat(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().getOutputFormat,
                      "Databases cannot give a format until the library is started!")(database);
}

// The count reserves a run of IDs: if the next ID is 100 and the count is 3, the answer is 100 and
// the following call starts at 103.
VorObjectID VorDatabaseUniqueID(CVorDatabase* database, VorLong count) {
  return VorSeamEntry(VorGetDatabaseSeams().getUniqueID,
                      "Databases cannot give IDs until the library is started!")(database, count);
}

void VorDatabaseAddObject(CVorDatabase* database, CVorPersistBase* object, bool flag) {
  VorSeamEntry(VorGetDatabaseSeams().addObject, "Databases cannot add objects until the library is started!")(
      database, object, flag, nullptr);
}

void VorDatabaseRemoveObject(CVorDatabase* database, CVorPersistBase* object, bool flag) {
  VorSeamEntry(VorGetDatabaseSeams().removeObject,
               "Databases cannot remove objects until the library is started!")(database, object, flag);
}

CVorContainerStream* VorDatabaseFileStream(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().getFileStream,
                      "Databases cannot give a stream until the library is started!")(database);
}

void VorDatabaseLowerDirtyCount(CVorDatabase* database) {
  VorSeamEntry(VorGetDatabaseSeams().lowerDirtyCount,
               "Databases cannot track changes until the library is started!")(database);
}

void VorDatabaseFlush(CVorDatabase* database, bool toDevice) {
  VorSeamEntry(VorGetDatabaseSeams().flush, "Databases cannot be flushed until the library is started!")(
      database, toDevice);
}

bool VorDatabaseIsTagKey(CVorDatabase* database, VorClassID classID, VorTag tag) {
  return VorSeamEntry(VorGetDatabaseSeams().isTagKey,
                      "Databases cannot index objects until the library is started!")(database, classID, tag);
}

void VorDatabaseIndexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  VorSeamEntry(VorGetDatabaseSeams().indexObject,
               "Databases cannot index objects until the library is started!")(database, object, tag);
}

// The index is ordered by the member's value, so an object is taken out while it still holds the
// old value and put back with VorDatabaseIndexObject once the new one is set.
void VorDatabaseUnindexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  VorSeamEntry(VorGetDatabaseSeams().unindexObject,
               "Databases cannot index objects until the library is started!")(database, object, tag);
}

// The database is const here but the table is not: callers can change the metaclass table through
// the answer.
CVorMetaClassTable* VorDatabaseMetaClassTable(const CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().metaClassTable,
                      "Databases cannot hold metaclasses until the library is started!")(database);
}

CVorParent* VorDatabaseOwner(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().owner,
                      "Databases cannot own trees until the library is started!")(database);
}

// The answer points at the record the database keeps, so a change made through it is a change to
// the free list's state.
EVorFreeListState* VorDatabaseFreeList(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().freeList,
                      "Databases cannot keep a free list until the library is started!")(database);
}

CVorLaborer* VorDatabaseLaborer(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().laborer,
                      "Databases cannot queue chores until the library is started!")(database);
}

VorMark VorDatabaseGetLength(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().getLength,
                      "Databases cannot give their length until the library is started!")(database);
}

void VorDatabaseSetLength(CVorDatabase* database, VorMark length) {
  VorSeamEntry(VorGetDatabaseSeams().setLength,
               "Databases cannot set their length until the library is started!")(database, length);
}

CVorDatabase*& VorTargetDatabase() {
  // Constant-initialised: no target before any start-up code runs.
  static CVorDatabase* target = nullptr;
  // Returning a reference to the pointer lets a caller save the old target, assign its own and
  // assign the old one back. The variable is one plain static, not one per thread, so a target
  // left set is seen by every later reader in the process.
  return target;
}

void VorDatabaseFindObject(CVorDatabase* database, CVorSwizzler& result, const CVorSelect* select,
                           VorLong limit) {
  // The limit is passed on unchanged, so a caller without one must hand in -1 itself. Nothing is
  // caught here, and a thrown code reaches the caller.
  VorSeamEntry(VorGetDatabaseSeams().findObject,
               "Databases cannot find objects until the library is started!")(database, result, select,
                                                                              limit);
}

bool VorDatabaseFindByID(CVorDatabase* database, CVorSwizzler& result, VorClassID classID, VorObjectID id,
                         bool deep) {
  // This entry is optional, so it is tested here instead of going through VorSeamEntry, which
  // would fail on null. False means only that the direct way gave no answer, not that the object
  // does not exist.
  auto entry = VorGetDatabaseSeams().findByID;
  return entry != nullptr && entry(database, result, classID, id, deep);
}

void VorDatabaseGetIterator(CVorDatabase* database, TVorSwizzler<CVorIterator>& iterator,
                            const CVorSelect* select, bool forward, VorLong limit, bool addQuery) {
  VorSeamEntry(VorGetDatabaseSeams().getIterator,
               "Databases cannot give iterators until the library is started!")(database, iterator, select,
                                                                                forward, limit, addQuery);
}

// The boundary is inclusive: 0x5FF still means old class IDs, 0x600 means current ones.
VorULong VorDatabaseFileVersion(CVorDatabase* database) {
  return VorSeamEntry(VorGetDatabaseSeams().fileVersion,
                      "Databases cannot give their version until the library is started!")(database);
}

// The answer is the mode held before the call, so a caller can put it back with a second exchange.
// If the mode is 1 and 0 is offered with onlyWhenClean, a clean database answers 1 and moves to 0,
// while one with uncommitted changes answers 1 and stays at 1. The answer alone does not tell the
// two apart.
VorUShort VorDatabaseExchangeRecycleMode(CVorDatabase* database, VorUShort mode, bool onlyWhenClean) {
  return VorSeamEntry(VorGetDatabaseSeams().exchangeRecycleMode,
                      "Databases cannot recycle until the library is started!")(database, mode, onlyWhenClean);
}
