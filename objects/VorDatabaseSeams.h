// VorDatabaseSeams.h: the database services that persistent objects call.
//
// A persistent object reports its changes to its database, asks it for the
// format it writes in, for new object IDs and for its file stream, and hands
// itself to the database to be filed or unfiled (a new ID, a value an index
// is ordered by). The database sits above this layer, so objects reach it
// only through this table of function pointers, which the database layer
// installs from the ordered start-up routine (Source/Linux/Alone/
// LinuxMain.cpp). Tests install doubles and put the table back afterwards.
//
// A database pointer only exists once the database layer does, so an entry
// that is still null when it is called with a database fails clearly with
// "Databases cannot <do that> until the library is started!" (VorFail, -3); the wrappers below name
// each message. The objects are passed as CVorPersistBase, the base of every
// persistent thing (locations and tree nodes derive from it directly).
#ifndef VOR_OBJECTS_VORDATABASESEAMS_H
#define VOR_OBJECTS_VORDATABASESEAMS_H

#include "runtime/VorTypes.h"

class CVorContainerStream;
class CVorDatabase;
class CVorFormat;
class CVorIterator;
class CVorLaborer;
class CVorMetaClassTable;
class CVorParent;
class CVorPersistBase;
class CVorSelect;
class CVorSwizzler;
struct EVorFreeListState;
template <class T>
class TVorSwizzler;

struct VorDatabaseSeams {
  // CVorDatabaseBase::objectChanged: a reported change kind (0 reverted,
  // 1 added, 2 changed, 3 removed; up to 7). The database, not the object,
  // writes the new dirty and laundry state into the object's flags.
  void (*objectChanged)(CVorDatabase* database, CVorPersistBase* object, unsigned char kind);
  // CVorDatabaseBase::getOutputFormat: the format the database writes in
  // now (owned by the database).
  CVorFormat* (*getOutputFormat)(CVorDatabase* database);
  // CVorDatabaseBase::getUniqueID: the next object ID; the counter moves on
  // by `count`.
  VorObjectID (*getUniqueID)(CVorDatabase* database, VorLong count);
  // CVorDatabaseBase::addObject / removeObject: files the object in, or
  // takes it out of, its class extent and indexes. `other` is the
  // database argument addObject passes on (null here).
  void (*addObject)(CVorDatabase* database, CVorPersistBase* object, bool flag, CVorDatabase* other);
  void (*removeObject)(CVorDatabase* database, CVorPersistBase* object, bool flag);
  // The database's file stream (revert reads an object again through it).
  CVorContainerStream* (*getFileStream)(CVorDatabase* database);
  // Lowers the database's count of dirty objects by 1.
  void (*lowerDirtyCount)(CVorDatabase* database);
  // CVorDatabaseBase::flush.
  void (*flush)(CVorDatabase* database, bool toDevice);
  // CVorDatabaseBase::isTagKey: whether an index of the class is ordered by
  // the member tag.
  bool (*isTagKey)(CVorDatabase* database, VorClassID classID, VorTag tag);
  // CVorDatabaseBase::indexObject / unindexObject: puts the object back
  // into, or takes it out of, the indexes of its class ordered by the tag.
  void (*indexObject)(CVorDatabase* database, CVorPersistBase* object, VorTag tag);
  void (*unindexObject)(CVorDatabase* database, CVorPersistBase* object, VorTag tag);
  // The database's own metaclass table (a copy of the global one).
  CVorMetaClassTable* (*metaClassTable)(const CVorDatabase* database);
  // CVorDatabaseBase::findObject (selection form): puts the first object
  // the selection picks into `result`, or empties it; `limit` is the value
  // handed to the walk's callbacks (-1 when the caller has none). May throw
  // the code "notf".
  void (*findObject)(CVorDatabase* database, CVorSwizzler& result, const CVorSelect* select,
                     VorLong limit);
  // The direct form of CVorPersistBase::FindByID: the object of `id` in
  // the class (with its subclasses when `deep`; class 0: any class) as
  // findObject finds it for a selection keyed by that ID, without making
  // the selection. Answers false, having changed nothing, for what it does
  // not cover; the caller then asks findObject. May stay null: every ID is
  // then found through findObject.
  bool (*findByID)(CVorDatabase* database, CVorSwizzler& result, VorClassID classID, VorObjectID id,
                   bool deep);
  // CVorDatabaseBase::getIterator (selection form): an iterator over the
  // objects the selection picks, in the direction given; `addQuery` lets a
  // temporary query be added to the database when no index has the order.
  void (*getIterator)(CVorDatabase* database, TVorSwizzler<CVorIterator>& iterator,
                      const CVorSelect* select, bool forward, VorLong limit, bool addQuery);
  // The file version of the database (0x5FF or lower: an old-format file,
  // whose class IDs are the old numbering).
  VorULong (*fileVersion)(CVorDatabase* database);
  // The database's recycle-commit mode (CVorDatabaseBase::getMode; 1 or 2
  // let a recycling pass of high desperation commit the database to free
  // memory): answers the mode and puts `mode` in its place. With
  // `onlyWhenClean` a database holding uncommitted changes (dirty objects
  // or a dirty header) keeps its mode, so that recycling never commits
  // what the application has not committed.
  VorUShort (*exchangeRecycleMode)(CVorDatabase* database, VorUShort mode, bool onlyWhenClean);

  // --- what the free-space list (trees/VorFreeList.h) keeps in the database
  // The database as the owner of its trees: the parent of their roots.
  CVorParent* (*owner)(CVorDatabase* database);
  // The free list's own record in the database (trees/VorFreeListState.h):
  // its head, whose root mark lives in the header, its busy flag and its
  // counts.
  EVorFreeListState* (*freeList)(CVorDatabase* database);
  // The database's laborer, on which deferred frees wait.
  CVorLaborer* (*laborer)(CVorDatabase* database);
  // CVorDatabaseBase::getLength / setLength: the file's length (grown or
  // cut; the file stream's errors pass through).
  VorMark (*getLength)(CVorDatabase* database);
  void (*setLength)(CVorDatabase* database, VorMark length);
};

// The process-wide table, every entry null until the database layer
// installs it.
VorDatabaseSeams& VorGetDatabaseSeams();

// The calls persistent objects make; each fails as the header comment says
// when its entry is null.
void VorDatabaseObjectChanged(CVorDatabase* database, CVorPersistBase* object, unsigned char kind);
CVorFormat* VorDatabaseOutputFormat(CVorDatabase* database);
VorObjectID VorDatabaseUniqueID(CVorDatabase* database, VorLong count);
void VorDatabaseAddObject(CVorDatabase* database, CVorPersistBase* object, bool flag);
void VorDatabaseRemoveObject(CVorDatabase* database, CVorPersistBase* object, bool flag);
CVorContainerStream* VorDatabaseFileStream(CVorDatabase* database);
void VorDatabaseLowerDirtyCount(CVorDatabase* database);
void VorDatabaseFlush(CVorDatabase* database, bool toDevice);
bool VorDatabaseIsTagKey(CVorDatabase* database, VorClassID classID, VorTag tag);
void VorDatabaseIndexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag);
void VorDatabaseUnindexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag);
CVorMetaClassTable* VorDatabaseMetaClassTable(const CVorDatabase* database);
CVorParent* VorDatabaseOwner(CVorDatabase* database);
EVorFreeListState* VorDatabaseFreeList(CVorDatabase* database);
CVorLaborer* VorDatabaseLaborer(CVorDatabase* database);
VorMark VorDatabaseGetLength(CVorDatabase* database);
void VorDatabaseSetLength(CVorDatabase* database, VorMark length);

// CVorDatabaseBase::FTarget: the database that objects read from index
// entries belong to while an iterator or a tree operation works, null when
// none (the entries then look in their node's own database). Process-wide;
// users save it, set it and put it back on every way out.
CVorDatabase*& VorTargetDatabase();
void VorDatabaseFindObject(CVorDatabase* database, CVorSwizzler& result, const CVorSelect* select,
                           VorLong limit);
// The findByID entry; false when it is null or declines.
bool VorDatabaseFindByID(CVorDatabase* database, CVorSwizzler& result, VorClassID classID, VorObjectID id,
                         bool deep);
void VorDatabaseGetIterator(CVorDatabase* database, TVorSwizzler<CVorIterator>& iterator,
                            const CVorSelect* select, bool forward, VorLong limit, bool addQuery);
VorULong VorDatabaseFileVersion(CVorDatabase* database);
VorUShort VorDatabaseExchangeRecycleMode(CVorDatabase* database, VorUShort mode, bool onlyWhenClean);

#endif  // VOR_OBJECTS_VORDATABASESEAMS_H
