// VorDatabaseRegistry.cpp: the database's face of its own metaclass table
// and the seams through which the layers below reach databases.
#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorDatabaseSeams.h"
#include "runtime/VorEnvironmentSeams.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorStream.h"
#include "trees/VorIterator.h"

// --- metaclasses -------------------------------------------------------------------

CVorMetaClass* CVorDatabaseBase::findByID(VorClassID classID) const {
  return fMetaClassTable ? fMetaClassTable->findByID(classID) : nullptr;
}

// A null name and a missing table both answer null, so a caller cannot tell them from a name that
// was not found. reset() drops the table, so lookups by ID or name find nothing after a close
// until a table is set again.
CVorMetaClass* CVorDatabaseBase::findByName(const char* name) const {
  return fMetaClassTable && name != nullptr ? fMetaClassTable->findByName(name) : nullptr;
}

CVorMetaClass* CVorDatabaseBase::getMetaClass(VorClassID classID) const { return findByID(classID); }

// Without a table the caller's iterator is cleared, not left alone: one still held from an earlier
// call would otherwise pass for the answer.
void CVorDatabaseBase::getMetaIterator(TVorSwizzler<CVorIterator>& iterator, const CVorKey* key,
                                       bool forward) const {
  if (!fMetaClassTable) {
    iterator = nullptr;
    return;
  }
  fMetaClassTable->getIterator(iterator, key, forward);
}

// True only while the table holds a metaclass for the ID, so the same ID turns invalid once
// reset() has dropped the table.
bool CVorDatabaseBase::isValidID(VorClassID classID) const { return findByID(classID) != nullptr; }

// The one call here that fails without a table: a metaclass passed over in silence would be
// missing from every later lookup. Sorting and unregistering have nothing to do in that case and
// simply return.
void CVorDatabaseBase::registerMeta(const CVorMetaClass* metaClass) const {
  if (!fMetaClassTable) VorFail("OS Error!");
  fMetaClassTable->registerMeta(metaClass);
}

void CVorDatabaseBase::sortMetaClasses() const {
  if (fMetaClassTable) fMetaClassTable->sortMetaClasses();
}

void CVorDatabaseBase::unregisterMeta(const CVorMetaClass* metaClass) const {
  if (fMetaClassTable) fMetaClassTable->unregisterMeta(metaClass);
}

// --- seams ------------------------------------------------------------------------

namespace {

// The conversion to the base class is implicit, so the compiler checks it. A null database stays
// null here, and the wrappers below call through the result unchecked: they need a live database.
CVorDatabaseBase* Base(CVorDatabase* database) { return database; }

CVorFormat* OutputFormat(CVorDatabase* database) { return Base(database)->getOutputFormat(); }
VorObjectID UniqueID(CVorDatabase* database, VorLong count) { return Base(database)->getUniqueID(count); }
CVorContainerStream* FileStream(CVorDatabase* database) { return Base(database)->getFileStream(); }
void LowerDirtyCount(CVorDatabase* database) { Base(database)->lowerDirtyCount(); }
void ObjectChanged(CVorDatabase* database, CVorPersistBase* object, unsigned char kind) {
  Base(database)->objectChanged(object, kind);
}
void Flush(CVorDatabase* database, bool toDevice) { Base(database)->flush(toDevice); }
CVorMetaClassTable* MetaClassTable(const CVorDatabase* database) {
  // Base() takes a non-const pointer, so the const database is converted by a cast of its own that
  // keeps it const.
  return static_cast<const CVorDatabaseBase*>(database)->getMetaClassTable();
}
VorULong FileVersion(CVorDatabase* database) { return Base(database)->getFileVersion(); }
// Answers the former mode whether or not the new one was set, so the caller can hand it back
// later. With mode 0, uncommitted changes and onlyWhenClean set, a request for mode 1 returns 0
// and leaves 0 in place. A call that restores the mode should pass onlyWhenClean as false, or
// changes made in between would keep the temporary mode.
VorUShort ExchangeRecycleMode(CVorDatabase* database, VorUShort mode, bool onlyWhenClean) {
  CVorDatabaseBase* db = Base(database);
  const VorUShort former = db->getMode();
  const bool changesOpen = db->hasUncommittedChanges();
  // In mode 1 or 2 recycle() may commit dirty objects to free memory, which would also commit
  // changes the application still has open.
  if (!(onlyWhenClean && changesOpen)) db->setMode(mode);
  return former;
}
CVorParent* Owner(CVorDatabase* database) { return Base(database); }
// Hands out the address of the database's own state, not a copy: changes made through it take
// effect in the database, and it must not outlive it.
EVorFreeListState* FreeList(CVorDatabase* database) { return &Base(database)->freeList(); }
CVorLaborer* Laborer(CVorDatabase* database) { return Base(database); }
VorMark GetLength(CVorDatabase* database) { return Base(database)->getLength(); }
void SetLength(CVorDatabase* database, VorMark length) { Base(database)->setLength(length); }
void AddObject(CVorDatabase* database, CVorPersistBase* object, bool use, CVorDatabase* destination) {
  Base(database)->addObject(object, use, destination);
}
void RemoveObject(CVorDatabase* database, CVorPersistBase* object, bool use) {
  Base(database)->removeObject(object, use);
}
void IndexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  Base(database)->indexObject(object, tag);
}
void UnindexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  Base(database)->unindexObject(object, tag);
}

// Each result is optional: a null pointer skips that value.
void Attributes(CVorDatabase* database, VorULong* creator, VorULong* type, VorULong* length) {
  CVorDatabaseBase* db = Base(database);
  if (creator != nullptr) *creator = db->getCreator();
  if (type != nullptr) *type = db->getType();
  if (length != nullptr) *length = db->getLength();
}

}  // namespace

// Lower layers reach databases through these pointers without depending on the database classes,
// so this must run before any of them makes such a call. A seam added here also needs its line in
// VorDatabaseStaticExit.
void VorDatabaseStaticInit() {
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  seams.getOutputFormat = &OutputFormat;
  seams.getUniqueID = &UniqueID;
  seams.getFileStream = &FileStream;
  seams.lowerDirtyCount = &LowerDirtyCount;
  seams.objectChanged = &ObjectChanged;
  seams.flush = &Flush;
  seams.metaClassTable = &MetaClassTable;
  seams.fileVersion = &FileVersion;
  seams.exchangeRecycleMode = &ExchangeRecycleMode;
  seams.owner = &Owner;
  seams.freeList = &FreeList;
  seams.laborer = &Laborer;
  seams.getLength = &GetLength;
  seams.setLength = &SetLength;
  seams.addObject = &AddObject;
  seams.removeObject = &RemoveObject;
  seams.indexObject = &IndexObject;
  seams.unindexObject = &UnindexObject;
  VorGetEnvironmentSeams().closeAllDatabases = &CVorDatabaseBase::Cleanup;
  VorContainerStreamSeams& container = VorGetContainerStreamSeams();
  container.databaseAttributes = &Attributes;
  VorLocationStaticInit();
}

// Only clears the pointers and closes no database: whoever wants closeAllDatabases must call it
// before this runs.
void VorDatabaseStaticExit() {
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  seams.getOutputFormat = nullptr;
  seams.getUniqueID = nullptr;
  seams.getFileStream = nullptr;
  seams.lowerDirtyCount = nullptr;
  seams.objectChanged = nullptr;
  seams.flush = nullptr;
  seams.metaClassTable = nullptr;
  seams.fileVersion = nullptr;
  seams.exchangeRecycleMode = nullptr;
  seams.owner = nullptr;
  seams.freeList = nullptr;
  seams.laborer = nullptr;
  seams.getLength = nullptr;
  seams.setLength = nullptr;
  seams.addObject = nullptr;
  seams.removeObject = nullptr;
  seams.indexObject = nullptr;
  seams.unindexObject = nullptr;
  VorGetEnvironmentSeams().closeAllDatabases = nullptr;
  VorContainerStreamSeams& container = VorGetContainerStreamSeams();
  container.databaseAttributes = nullptr;
  // Runs once the seams above are null, so the location code cannot reach a database through them
  // during its own exit.
  VorLocationStaticExit();
}
