// VorDatabase.h: CVorDatabaseBase and CVorDatabase, the object that stands
// for one database file, and the ring of all databases.
//
// A database is the root of every parent chain: each persistent object,
// tree node and transaction of its file finally answers it as its
// database. It owns the file stream (and, while it is being bound to
// another file, an alternate output stream), the state read from the file
// header (database/file/VorDatabaseHeader.h), the heads of the free-space tree
// and of the class catalogue, its own copy of the metaclass table, its
// transactions (database/transactions/VorTransaction.h) and its queued chores.
//
// Every database constructed and not yet destroyed is on one process-wide
// ring, linked through its next-database field. A new database goes in
// right after the head and becomes the head, so a walk from the head visits
// the newest first and then the others from the oldest on. The lookups
// (FindDBByID, ...) take no reference on what they answer.
//
// Close action bits: 0x2 the database keeps no reference on itself (when
// clear it holds one, so that it survives its last outside reference);
// 0x4 commit at the last close; 0x8 with 0x4, that commit is a full one.
// The default is 2. The self-reference is kept in a flag of its own, so it
// is taken and released exactly once whatever the close action says while
// the database is being destroyed.
//
// Life of the file: create() makes the file and a new database ID; open()
// reads or makes the header; each further open() raises the file stream's
// open count and only the last close() closes the file. Cleanup() (the
// current environment's destructor) shuts every database down: it closes
// each with its close action, drops its chores and its location's target,
// takes it off the ring and releases only the engine's own references. A
// database something still holds survives that, stripped of its file
// stream, trees and class-table copy and off the rings of laborers and
// memory holders, so that its later release touches only itself.
//
// What a caller must guarantee: one thread at a time; databases are made
// with new and held through TVorSwizzler<CVorDatabase>.
#ifndef VOR_DATABASE_VORDATABASE_H
#define VOR_DATABASE_VORDATABASE_H

#include <functional>
#include <utility>
#include <vector>

#include "objects/VorIDSwizzler.h"
#include "objects/VorParent.h"
#include "runtime/VorLaborer.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "database/transactions/VorTransaction.h"
#include "trees/VorCollection.h"
#include "trees/VorFreeListState.h"
#include "trees/VorHead.h"

class CVorContainerLocation;
class CVorContainerStream;
class CVorFileStream;
class CVorFirstError;
class CVorFormat;
class CVorIndex;
class CVorIterator;
class CVorKey;
class CVorSelect;
class CVorMetaClass;
class CVorMetaClassTable;
class CVorOrder;
class CVorPersist;
class CVorString;
class CVorTransaction;
class CVorUnicode;
class CVorFilter;
class CVorSet;

// Kinds of database GetDBByType makes: 1 is a local file database.
using VorDBType = VorLong;

class CVorDatabaseBase : public CVorParent, public CVorLaborer, public CVorRecyclable {
 public:
  static constexpr VorClassID kClassID = 0x64617461u;  // 'data'
  static constexpr VorLong kReadOnly = VorLong(0x80000000u);
  static constexpr VorLong kWriteOnly = 0x40000000;
  static constexpr VorLong kReadWrite = VorLong(0xC0000000u);
  static constexpr VorMark kHeaderLength = 256;
  // open answers this for an old file opened read-only.
  static constexpr VorLong kOldFileReadOnly = -84;
  // Head tags under which the database holds its own trees.
  static constexpr VorLong kCatalogueHeadTag = 3;
  static constexpr VorLong kFreeListHeadTag = 5;
  static constexpr VorLong kMetaTableHeadTag = 7;
  static constexpr VorClassID kFreeListClassID = 0x81000095u;
  static constexpr VorClassID kCatalogueClassID = 0x81000093u;
  // Notification codes.
  static constexpr VorULong kNotifyConvertStart = 0x100;
  static constexpr VorULong kNotifyConvertEnd = 0x101;
  static constexpr VorULong kNotifyOpened = 0x01000401u;
  static constexpr VorULong kNotifyMetaTableStart = 0x400;
  static constexpr VorULong kNotifyMetaTableEnd = 0x401;
  static constexpr VorULong kNotifyCopyStart = 0x800;
  static constexpr VorULong kNotifyCopyEnd = 0x801;

  CVorDatabaseBase();
  ~CVorDatabaseBase() noexcept(false) override;
  CVorDatabaseBase(const CVorDatabaseBase&) = delete;
  CVorDatabaseBase& operator=(const CVorDatabaseBase&) = delete;

  // Puts every field back to its initial value.
  void IVorDatabaseBase();
  // Shuts down every database on the ring (see the header comment).
  static void Cleanup();

  // --- the ring -------------------------------------------------------------
  static CVorDatabase* FindDBByID(VorLong id);
  // 1-based position on the walk; null for 0, negative or past the end.
  static CVorDatabase* FindDBByPosition(VorLong position);
  static CVorDatabase* FindDBByName(const char* name, bool serverOnly);
  static CVorDatabase* FindDBByName(const char16_t* name, bool serverOnly);
  static CVorDatabase* FindByLocation(const CVorContainerLocation* location);
  static void GetFirstDB(TVorSwizzler<CVorDatabase>& first);
  void getNextDB(TVorSwizzler<CVorDatabase>& next) const;
  static void GetDBByType(TVorSwizzler<CVorDatabase>& out, VorDBType type, VorULong creator,
                          VorULong fileType);
  // The head of the ring, null when it is empty.
  static CVorDatabaseBase*& FDatabaseList();
  CVorDatabaseBase* getNextDatabase() const { return fNextDatabase; }

  // --- answers of the counted and parent bases ------------------------------
  VorClassID getClassID() const override;
  bool purge(CVorSwizzler& holder, VorLong* amount) const override;
  CVorDatabase* getDatabase() const override;
  CVorSemaphore* getMultiSemaphore() const override;
  bool isPermanent() const override;
  void setDirty(unsigned char state, CVorDatabase* database) override;
  bool isPersistObject() const override;
  // 3 for the catalogue root, 5 for the free-list root, 7 for the
  // metaclass table, -1 for anything else.
  VorLong getChildOffset(const CVorPersistBase* child) const override;

  // --- the life of the file (database/file/VorDatabaseOpen.cpp) ----------------
  virtual VorLong close(bool quick);
  virtual VorLong create();
  virtual bool existsOnDisk() const;
  // Makes the file when it does not exist, and takes it away again when
  // the open then fails.
  virtual VorLong open(const CVorString& path, VorLong permission, bool create);
  virtual VorLong open(VorLong permission, bool create);
  virtual void remove();
  virtual VorDBType getDBType() const;
  virtual void getLocation(TVorSwizzler<CVorContainerLocation>& location) const;
  virtual void getName(CVorString& name) const;
  virtual void getName(CVorUnicode& name) const;
  virtual void getPathName(CVorString& path) const;
  virtual void getPathName(CVorUnicode& path) const;
  // The next object ID; the counter moves on by `count`. The first time
  // after an open, a counter at or below the largest ID stored in the
  // class extents (a header this engine once wrote so) is first raised
  // past that ID (raiseNextIDPastStoredIDs).
  virtual VorObjectID getUniqueID(VorLong count);
  virtual bool isDirty() const;
  virtual bool isRemote() const;
  virtual bool isServer() const;
  // Empties every index of each Temporary class of the catalogue and sets
  // its Object Count to 0 (database/extents/VorObjectRemoving.cpp); a database
  // without a catalogue has none. With `all`, the objects flagged
  // temporary are also taken out of the other classes one by one (removed
  // with the use flag).
  virtual void removeTempObjects(bool all);
  // Writes the changes back (database/transactions/VorDatabaseCommit.cpp): deferred
  // frees, the transaction's laundry (null: the root transaction), the
  // catalogue and free-list trees while they move (with `full`, with an
  // alternate stream, or when the laundry kept an object or changes came
  // in meanwhile), the header, the length, the flush; a bound alternate
  // stream becomes the file stream once all that succeeded. Answers 1, or
  // 0 when refused (committing already, not open, read-only, the
  // transaction busy). Errors pass; the transaction then keeps what it did
  // not write.
  virtual VorLong commit(VorUShort full, bool flag, CVorTransaction* transaction);
  // Throws the uncommitted changes of the transaction (null: the current
  // one) away, or resets a database without one; drops every queued
  // chore; takes the file's length and header again.
  virtual void revert(bool flag, CVorTransaction* transaction);
  virtual void setJournalling(bool on);
  virtual void flush(bool toDevice);
  virtual void setLength(VorULong length);
  virtual VorLong lockClass(VorClassID classID, VorLong kind, bool deep, CVorPersist* owner);
  virtual VorLong lockObject(CVorPersist* object, VorLong kind, CVorPersist* owner);
  virtual VorLong reallyLockClass(VorClassID classID, VorLong kind, bool deep, CVorPersist* owner,
                                  bool lock);
  virtual VorLong reallyLockObject(CVorPersist* object, VorLong kind, CVorPersist* owner, bool lock);
  virtual VorLong unlockClass(VorClassID classID, VorLong kind, bool deep, CVorPersist* owner);
  virtual VorLong unlockObject(CVorPersist* object, VorLong kind, CVorPersist* owner);
  virtual void unlockAllObjects(CVorPersist* owner);
  virtual void convert();
  // --- conversion and copying (database/file/VorDatabaseConvert.cpp) -------------
  // Copies the objects of this database (those of the root class and its
  // subclass tree) into `target`, each copy keeping its object's ID; an
  // object stored in another database becomes a cross-database link there.
  // Copies at most `maximum` objects: `iterator` (empty: start from the
  // first object) comes back standing on the next object when the maximum
  // stopped the copy, empty when the copy reached the end, which commits
  // the target. The target's mode is 1 meanwhile. `walked`, when given,
  // gains the number of objects this call walked over.
  void clone(CVorDatabase* target, TVorSwizzler<CVorIterator>& iterator, VorULong maximum,
             VorULong* walked = nullptr);
  // Replaces the metaclass table by a new copy of the global one and brings
  // the stored indexes of every class in line with it.
  void resetMetaClassInformation();
  // Adds the index definitions stored in the catalogue that the metaclasses
  // lack to the database's metaclass table (notifications 0x400, 0x401).
  void updateMetaClassTable() const;
  void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const override;
  // Gives loaded trees back to the memory budget.
  bool recycle(VorLong& budget) const override;
  virtual VorULong getCreator() const;
  virtual VorULong getType() const;
  virtual void setCreator(VorULong creator);
  virtual void setType(VorULong type);

  // --- the class catalogue ---------------------------------------------------
  // Enters the class of `metaClass` with its missing superclasses
  // (CVorClass::AddClass); when it was entered, raises the class count and
  // marks the header changed. False when the class was there already.
  virtual bool addClass(CVorMetaClass* metaClass);
  // Sets the class's Temporary flag; a temporary class stays temporary.
  virtual void markClassTemporary(VorClassID classID, bool temporary);
  // The objects of the class (0: the root persistent class), with those of
  // its subclass tree when `deep`; 0 for a class not in the catalogue.
  virtual VorLong getObjectCount(VorClassID classID, bool deep) const;
  // Calls `visit` for the class (0: every class of the catalogue) and, when
  // `deep`, its subclass tree in pre-order; answers the first non-zero
  // answer, else 0.
  VorULong doUntilClass(VorClassID classID, bool deep, VorClassFunc visit, void* data);
  // Empties `slot`, then calls `visit` for the entries of index `indexNumber`
  // of the class (of `object`'s class when given), from `object`'s entry
  // on, and, when `deep` and nothing was found, of its subclasses.
  VorULong doUntilObject(CVorSwizzler& slot, CVorPersist* object, VorClassID classID,
                         VorShort indexNumber, bool deep, VorEntryFunc visit, void* data);
  // The object walk over the catalogue's and the free list's trees: the
  // roots in memory, or with `load` every root read from the file too.
  virtual VorULong doUntil(CVorSwizzler& slot, VorDoUntilFunc visit, void* data, bool load,
                           VorLong value);

  // --- finding objects (database/extents/VorFindObject.cpp) ----------------------------
  // Puts the first object the selection picks into `slot` (the class's own
  // objects before its subclasses', each class through the index that
  // serves the key best, else a scan of its extent), or empties it. `value`
  // goes to the per-entry callbacks. A "notf" thrown inside ends the call
  // with the slot empty; other exceptions pass.
  virtual void findObject(CVorSwizzler& slot, const CVorSelect* select, VorLong value) const;
  // The same for a selection of the class, deep flag and key, no order.
  virtual void findObject(CVorSwizzler& slot, VorClassID classID, bool deep, CVorKey* key,
                          VorLong value) const;
  // Calls `visit` for each entry matching the selection's key in the
  // classes it covers (see CVorClass::DoUntilKey); `value` goes to it.
  VorULong doUntilKey(CVorSelect* select, VorEntryFunc visit, void* data, VorLong value);
  // The first index of the class whose order begins with `tag`, or -1 (also
  // for class 0, the null tag or a class not in the catalogue).
  VorLong getTagIndex(VorClassID classID, VorTag tag) const;
  // Whether `tag` stands in the order of any index of the class; false for
  // class 0, the null tag or a class not in the catalogue.
  bool isTagKey(VorClassID classID, VorTag tag) const;
  // The type code of the tag: its top byte when bit 23 is set, else the
  // member's type as the metaclasses know it.
  static VorTypeCode GetTagType(const CVorDatabase* database, VorClassID classID, VorTag tag);

  // --- iterators (database/extents/VorExtentIterators.cpp) ----------------------------
  // A new index iterator over the class (with its subclasses when `deep`),
  // the key and the order (null: none), in the direction given, standing on
  // its first match; `value` is its user value.
  virtual void createIterator(TVorSwizzler<CVorIterator>& iterator, VorClassID classID, bool deep,
                              CVorKey* key, const CVorOrder* order, bool forward, VorLong value);
  // The iterator over the selection (null: every object of every class):
  // an index iterator when the selection wants no order or an index of
  // the class has it. An order no index has is sorted through a query,
  // which `addQuery` lets the database hold as a temporary object.
  virtual void getIterator(TVorSwizzler<CVorIterator>& iterator, const CVorSelect* select,
                           bool forward, VorLong value, bool addQuery);
  // The same for a selection of the class, deep flag, key and order.
  virtual void getIterator(TVorSwizzler<CVorIterator>& iterator, VorClassID classID, bool deep,
                           CVorKey* key, const CVorOrder* order, bool forward, VorLong value,
                           bool addQuery);

  void reset();

  // --- adding and removing objects (database/extents/VorObjectAdding.cpp,
  //     database/extents/VorObjectRemoving.cpp) ----------------------------------------
  // A request on a database whose own catalogue request is running (its
  // add/remove busy flag set) waits as a chore of that database; the
  // database's outermost request drains both its queues before it returns.
  // A performed request sets the header-dirty flag on the way out, also
  // when an exception passes.
  // Gives an unstored object its ID and enters it into every index of its
  // class, counting it; with `use` its use is counted afterwards. A stored
  // object is left alone. `destination` (null: none) is where the object
  // is to be stored when that is another database.
  // An object that brings an ID of its own keeps it: one at or above the
  // next-ID counter moves the counter past it; one below the counter that
  // an object of this database has already is refused ("An added object has
  // an ID in use already!") before anything changes.
  virtual void addObject(CVorPersistBase* object, bool use, CVorDatabase* destination);
  // addObject without the test of an ID the object brings, for the
  // engine's own adds (a send to an add destination, a conversion's
  // copies, a local equivalent, a queued add): they keep the ID they carry.
  // The counter still moves past it.
  void addObjectKeepingID(CVorPersistBase* object, bool use, CVorDatabase* destination);
  // Puts a stored object back into the indexes of its class whose order
  // holds `tag` (after unindexObject, around a change of that member).
  virtual void indexObject(CVorPersistBase* object, VorTag tag);
  // Takes a stored object out of its class extent and every index; with
  // `use` a use of it is dropped afterwards. An unstored object, or one
  // without a database, is left alone. An object stored in another
  // database loses its link here, then is removed there.
  virtual void removeObject(CVorPersistBase* object, bool use);
  // Takes a stored object out of the indexes whose order holds `tag`.
  virtual void unindexObject(CVorPersistBase* object, VorTag tag);
  // The database's use counting around the object's own: an object
  // without a use is added first; one whose last use goes is removed.
  void addUse(CVorPersistBase* object);
  void removeUse(CVorPersistBase* object);
  // Enters an object stored in another database into this database's class
  // extent and indexes (its index-0 entry keeps no place of this file);
  // with `use` a use of it is counted here. The object's database's
  // location gets its local equivalent here first.
  virtual void addXDBLink(CVorPersistBase* object, bool use);
  // Takes such a link out of this database's class extent and indexes; the
  // object stays stored where it lives. With `use` a use is dropped here.
  virtual void removeXDBLink(CVorPersistBase* object, bool use);
  // Performs the queued add and remove chores, pass after pass, until a
  // pass performs none (so a chore that keeps failing cannot make it spin).
  void doAddObjectChores();
  void doRemoveObjectChores();
  // Whether a request on this database must wait as a chore now.
  bool isAddRemoveBusy() const { return fAddRemoveBusy != 0; }
  // The process-wide add/remove phase: 1 idle, 2 a catalogue add, index,
  // remove or unindex runs, 4 queued chores are being drained. Set and
  // restored around each; informative only (the busy flag of the database
  // asked decides what is queued).
  static VorLong FAddRemoveState;

  // --- export and import (database/interchange/VorExportImport.cpp,
  //     database/interchange/VorExportImport.h) ---------------------------------------------
  // Hands every object the iterator yields (null: every object of every
  // class) to the filter's writeObjectSafely, from its current object on;
  // the filter is opened for writing unless it is open, and closed when
  // the export ends normally.
  void exportObjects(CVorFilter* filter, CVorIterator* iterator);
  // Hands the object and everything reachable from it through its set
  // members to the filter, each element before the object that holds it.
  // `number` is passed down the walk and not used otherwise. Without
  // `noTracking` every object goes once: a set object of those reached
  // tracks them.
  void exportSubtree(CVorFilter* filter, CVorPersist* object, VorULong number, bool noTracking);
  // The walk of exportSubtree (see database/interchange/VorExportImport.h).
  static void DoExportSubtree(CVorFilter* filter, CVorPersist* object, VorULong number,
                              CVorSet* tracking);
  // Adds the objects the filter's readNextObject yields until it yields
  // none; `number` goes to every readNextObject. Each keeps its ID, which
  // must be unused here; the next-ID counter moves past it.
  void importObjects(CVorFilter* filter, VorLong number);

  // --- add destinations (database/extents/VorAddDestinations.cpp) ---------------------
  // Where new objects of the class (0: of every class without one of its
  // own) are to be stored: `destination`'s location, as its local
  // equivalent here; null or this database empties it. With `deep` the
  // classes below get the same. The database's own one lives in memory
  // only; a class's one is stored with its entry (entering the class first).
  virtual void setAddDestination(const CVorDatabase* destination, VorClassID classID, bool deep);
  // The database the class's (0: the database's) destination names,
  // opened; a class without one answers the database's. Null when none is
  // set, or when the location names no database that can be opened.
  virtual CVorDatabase* getAddDestination(VorClassID classID) const;
  // The database's own destination: set or not, whatever it names.
  bool hasAddLocation() const;
  const TVorIDSwizzler<CVorContainerLocation>& addLocation() const { return fAddLocation; }

  // --- transactions (database/transactions/VorTransaction.cpp, VorDatabaseCommit.cpp) ----
  // A change of an object's dirty state: while committing only the flags
  // take the kind (OR-ed into the cleared dirty bits) and the object is
  // remembered; otherwise it goes to the current transaction.
  virtual void objectChanged(CVorPersistBase* object, unsigned char kind);
  // A hook without effect: false.
  virtual bool endTransaction(CVorTransaction* transaction, bool flag);
  // The current transaction, the root one made first when there is none.
  CVorTransaction* getTransaction(const CVorPersistBase* object = nullptr);
  CVorTransaction* getRootTransaction() const { return fRootTransaction.get(); }
  CVorTransaction* getCurrentTransaction() const { return fCurrentTransaction.get(); }
  bool isCommitting() const { return fCommitting != 0; }
  // Commit's record of an object it wrote to the alternate stream, with
  // the dirty state it had: after a failed commit the old file lacks its
  // bytes, so it is made dirty again and kept in a laundry.
  void keepUntilAdopted(CVorPersistBase* object, VorUShort state);
  // Installs a free-list root (null or empty: the head is emptied, an
  // empty root at the end of the file cutting it) / a catalogue root (one
  // without entries only with `keepEmpty`); both mark the header dirty.
  void setFreeRoot(CVorCollection* root);
  void setClassRoot(CVorCollection* root, bool keepEmpty);
  // The current environment's notify for this database; false without one.
  bool notify(VorULong code, void* data) const;

  // --- state -----------------------------------------------------------------
  bool isOpen() const;
  bool isOpenForOutput() const;
  bool isReadOnly() const;
  VorMark getLength() const;
  VorMark getCurrentLength() const;
  VorMark getMark() const;
  bool mightBlock(VorLong gateType) const;

  void setFileSpec(const CVorString& path);
  void setLocation(CVorContainerLocation* location);
  void setStream(CVorContainerStream* stream);
  CVorContainerStream* getFileStream() const { return fFileStream; }
  CVorContainerStream* getAlternateStream() const { return fAlternateStream; }

  // With `other` null the database's own close action; otherwise the one
  // `other` keeps for this database in its copy of this database's
  // location (0 when it keeps none; setting makes the copy when missing).
  char getCloseAction(const CVorDatabase* other) const;
  void setCloseAction(char action, CVorDatabase* other);

  // --- what the locations this database stores may do to their targets --
  // A location stored in this database opens its target only when that is
  // an existing database file of the current version (database/locations/
  // VorLocationTarget.cpp), since its path and IDs are whatever the file
  // holds. With `allow`, and while this database is open for writing, such
  // a location also creates a missing target file and opens an older one
  // with the create flag, which converts it. Off by default; the setting is
  // the application's for this database object and outlives close and
  // open (it is not stored).
  void allowTargetCreation(bool allow) { fTargetCreationAllowed = allow; }
  bool allowsTargetCreation() const { return fTargetCreationAllowed; }

  // --- the header (database/file/VorDatabaseHeader.cpp) ---------------------------
  void readHeader(bool create);
  // Raises the next-ID counter past the largest ID of the class extents
  // (the last entry of each class's ID index), when it is not past it
  // already (database/extents/VorObjectAdding.cpp).
  void raiseNextIDPastStoredIDs();
  // Writes the header of an empty database (no classes, next ID 1, both
  // roots 0) at the start of the file, which then ends with it: the close
  // of a new file that no commit wrote (database/file/VorDatabaseOpen.cpp).
  void writeInitialHeader();
  void updateHeader(CVorContainerStream* stream, VorMark mark);
  // Whether the file is a database of the user format (0: any) and the
  // version (0: any database version). An unopened database is opened
  // read-only for the test (twice when the first open fails; "OS Error!"
  // when both do) and closed again, so an older file, which opens
  // read-only with a refusal only, answers false. Never fails: an error
  // answers false.
  bool isVorDB(VorULong userFormat, VorULong version);
  // The version the file's header names, read through the stream alone
  // (nothing refused, converted or written; the fields go back to those of
  // an unopened database): 0 when the file has no readable header or its
  // version is none a database file has. An open database answers its
  // version.
  VorULong probeFileVersion();
  CVorFormat* getInputFormat();
  CVorFormat* getOutputFormat();
  void setUserFormat(VorULong userFormat);

  // --- the metaclass registry (database/file/VorDatabaseRegistry.cpp) -----------
  CVorMetaClass* findByID(VorClassID classID) const;
  CVorMetaClass* findByName(const char* name) const;
  CVorMetaClass* getMetaClass(VorClassID classID) const;
  void getMetaIterator(TVorSwizzler<CVorIterator>& iterator, const CVorKey* key, bool forward) const;
  bool isValidID(VorClassID classID) const;
  void registerMeta(const CVorMetaClass* metaClass) const;
  void sortMetaClasses() const;
  void unregisterMeta(const CVorMetaClass* metaClass) const;
  CVorMetaClassTable* getMetaClassTable() const { return fMetaClassTable.get(); }

  // --- index definitions (database/extents/VorIndexOperations.cpp) ----------------
  // Each change of a class's index descriptions in this database's table
  // is followed by updateIndices, so that the stored trees follow it; an
  // error of the table or of the update passes (a description added stays
  // added). An index class ID of 0 is computed from the order's first tag.
  // Adds `index` (taken over in every case; a description the class has
  // already is deleted instead) to the class, with `deep` to every class
  // below it that lacks it.
  void addIndex(VorClassID classID, CVorIndex* index, bool deep);
  // Adds a new description on one member (`tag`; kVorNullTag: an empty
  // order) owned by `ownerID` (0: the class itself).
  void addIndex(VorClassID classID, VorTag tag, VorClassID ownerID, bool deep, VorClassID indexClassID);
  // Removes the index on the member; the stored indexes of every class are
  // brought in line afterwards, not only those of the class.
  void removeIndex(VorClassID classID, VorTag tag, bool deep);
  void removeIndex(VorClassID classID, const CVorOrder* order, bool deep);
  void removeIndex(VorClassID classID, const CVorIndex* index, bool deep);
  // Removes the index of that index class on the member (`indexClassID` 0:
  // the one computed for the member).
  void removeIndexByID(VorClassID classID, VorTag tag, bool deep, VorClassID indexClassID);
  // The class's description with that order, or on that member (its first
  // order tag); null for a class the table lacks.
  CVorIndex* getIndex(VorClassID classID, const CVorOrder* order) const;
  CVorIndex* getIndex(VorClassID classID, VorTag tag) const;
  // The description at a 0-based position of the class's list; null for a
  // negative position, past the end, or for a class the table lacks.
  CVorIndex* getIndexByOffset(VorClassID classID, VorShort position) const;

  // --- index upkeep (database/extents/VorIndexUpkeep.cpp) ----------------------------
  // Brings the stored indexes of the class and of every class below it (the
  // whole subtree whatever `deep` says; 0x80000000 reaches every class) in
  // line with their metaclasses in this database's table: matching ones
  // are kept, the others emptied and dropped, new and changed ones built
  // over the objects already stored. Sends 0x200 (data: a pointer to the
  // class ID) and 0x201. The header-dirty flag ends as it was when nothing
  // changed and it was clear, else set. A VorCode thrown inside is thrown
  // again after 0x201, the mode and the header-dirty flag set.
  virtual void updateIndices(VorClassID classID, bool deep);
  static constexpr VorULong kNotifyUpdateIndicesStart = 0x200;
  static constexpr VorULong kNotifyUpdateIndicesEnd = 0x201;

  // --- file space (forwarded to the free list) ------------------------------
  void freeSpace(VorMark mark, VorLong length);
  VorMark getSpace(VorLong length);
  VorMark getSpaceBefore(VorLong length, VorMark limit, bool exact);
  void setFastAllocation(bool on);

  // --- header fields -----------------------------------------------------------
  VorULong getClassCount() const { return fClassCount; }
  VorObjectID getNextObjectID() const { return fNextObjectID; }
  void setNextObjectID(VorObjectID id) { fNextObjectID = id; }
  VorULong getFileVersion() const { return fFileVersion; }
  VorULong getFileUserFormat() const { return fFileUserFormat; }
  VorULong getUserFormat() const { return fUserFormat; }
  VorUShort getMode() const { return fMode; }
  void setMode(VorUShort mode) { fMode = mode; }
  bool getHeaderDirty() const { return fHeaderDirty != 0; }
  bool getNewFile() const { return fNewFile != 0; }
  bool getRemoveTemps() const { return fRemoveTemps != 0; }
  void setRemoveTemps(bool remove) { fRemoveTemps = remove ? 1 : 0; }
  bool getConvertOnOpen() const { return fConvertOnOpen != 0; }
  void setConvertOnOpen(bool convert) { fConvertOnOpen = convert ? 1 : 0; }
  VorLong getDirtyCount() const { return fDirtyCount; }
  // Whether changes wait for the application's commit: a dirty object
  // counted, or a dirty header.
  bool hasUncommittedChanges() const { return fDirtyCount > 0 || fHeaderDirty != 0; }
  // The mode for bulk work (a tracked export, an import, the index upkeep):
  // 1, in which recycling may commit, only while nothing waits for the
  // application's commit; else the mode as it is, so that recycling never
  // commits the application's changes behind its back (memory only a
  // commit could free then fails as in mode 0).
  VorUShort bulkMode() const { return hasUncommittedChanges() ? fMode : VorUShort(1); }
  void lowerDirtyCount() { --fDirtyCount; }
  void raiseDirtyCount() { ++fDirtyCount; }
  VorLong getFastAllocationCount() const { return fFreeList.fFastAllocation; }
  VorLong getDeferredFreeCount() const { return fFreeList.fDeferredFrees; }
  // The free list's own record: its head, busy flag and counts.
  EVorFreeListState& freeList() { return fFreeList; }
  EVorHead& freeListHead() { return fFreeList.fHead; }
  EVorHead& catalogueHead() { return fCatalogueHead; }
  // The counts of queued add and remove chores (kept by the adding and
  // removing of objects).
  VorLong* queuedAddsField() { return &fQueuedAdds; }
  VorLong* queuedRemovesField() { return &fQueuedRemoves; }
  bool holdsSelfReference() const { return fHoldsSelf; }
  bool isShutDown() const { return fShutDown; }

  // The database's file stream as a file stream (it holds the open count);
  // null without one.
  CVorFileStream* fileStream() const;

 protected:
  // The destruction's work (closing, freeing what the database owns,
  // leaving the rings), run once by the most derived destructor that
  // calls it.
  void tearDown();

 private:
  // The stream the database writes into: the alternate one when set.
  CVorContainerStream* outputStream() const;
  // The stream a new binding (a path or a location) goes to, or null when
  // the binding is already in place. Without a file stream, `makeFirst`
  // makes it (null: no binding) and it takes the pending input format; with
  // an alternate stream that is the target unless `boundAlready`; with only
  // the file stream, a file stream that is open gets an alternate stream
  // as the target.
  CVorContainerStream* bindingTarget(const std::function<CVorContainerStream*()>& makeFirst,
                                     const std::function<bool()>& boundAlready);
  // Tells the database's location that this database is its target.
  void announceToLocation();
  // A new format from the current format manager ("OS Error!" without one).
  CVorFormat* makeFormat(CVorStream* stream, bool forOutput, VorULong version, VorULong userFormat);
  // The header items after the first six (the 0x500 and later layouts).
  void readExtendedHeader(CVorContainerStream* stream);
  // Drops the loaded roots of both heads.
  void dropRoots();
  // Deletes the pending input format and both streams; an error of a
  // stream's deletion goes to `first` and the other is still deleted.
  void dropStreams(CVorFirstError& first);
  // Leaves the ring of databases (nothing when off it already).
  void leaveRing();
  // What Cleanup does to a database it shuts down.
  void shutDown();
  // Deletes every queued chore unperformed; the counts of queued adds,
  // removes and deferred frees go to 0 with them.
  void dropQueuedChores();
  // The drain of both queues by the outermost request of this database.
  void drainObjectChores();
  // Performs one add, index, remove or unindex of this database: `catalogue`
  // with the busy flag set and the phase 2 (both restored afterwards), then
  // `after` (may be empty), then, for the database's outermost request, the
  // drain; the header-dirty flag is set on the way out, also when an
  // exception passes.
  void performRequest(const std::function<void()>& catalogue, const std::function<void()>& after);
  // Releases the root and current transactions.
  void dropTransactions();
  // --- the steps of commit (database/transactions/VorDatabaseCommit.cpp)
  // The deferred frees, at most `bound` rounds while some wait and each
  // round frees one at least, fast allocation raised meanwhile.
  void runDeferredFrees(VorLong bound, CVorTransaction* transaction);
  // The committed transaction is finished: released, or its parent made
  // current.
  void finishTransaction(CVorTransaction* transaction);
  // The catalogue and free-list commits while they move; answers whether
  // a pass rewrote a tree.
  bool commitTrees(CVorContainerStream* stream, bool force, bool move, bool readRoots);
  // The objects changed during a commit, and (after a failure) those
  // written only to the alternate stream, that are dirty and in no
  // laundry are appended to the current transaction's laundry.
  void keepChangedObjects(bool failed);
  // The conversion of an old file through a temporary copy
  // (database/file/VorDatabaseConvert.cpp).
  VorLong convertOldFile(VorLong permission);
  // Registers the metaclasses of the library's classes that old files
  // number differently under their old IDs too, in this database's table.
  void registerOldClassIDs();
  // close(false) without the commit of the close action, which stays as
  // the application set it.
  void closeWithoutCommit();
  // Fails unless the old file's catalogue, class counts and extents agree
  // (before its objects are copied).
  void checkOldFile();
  // After a refused conversion: the database stays open on the old file,
  // read-only, with an open count of 0.
  void keepOldFileReadOnly();
  // Closes the file of an open that failed part-way, writing nothing back;
  // the stream's length becomes `length` again.
  void abandonOpenedFile(VorMark length);
  // Removes the file an open made when that open failed and left it
  // closed; a failure to remove it is not reported over the open's.
  void removeFileMadeByOpen();

  unsigned char fAddRemoveBusy = 0;
  unsigned char fQuickClose = 0;
  unsigned char fRemoveTemps = 1;
  unsigned char fHeaderDirty = 0;
  unsigned char fCommitting = 0;
  unsigned char fRecycling = 0;
  unsigned char fNewFile = 0;
  // A new file opened for writing whose header no commit has written yet
  // (in memory only; updateHeader clears it).
  unsigned char fHeaderUnwritten = 0;
  VorLong fQueuedAdds = 0;
  VorLong fQueuedRemoves = 0;
  // The database's add location (memory only).
  TVorIDSwizzler<CVorContainerLocation> fAddLocation;
  // Set while this database drains its queued add and remove chores.
  unsigned char fDrainingChores = 0;
  signed char fCloseAction = 2;
  VorUShort fMode = 0;
  EVorFreeListState fFreeList;
  EVorHead fCatalogueHead;
  VorMark fMemoryLength = kHeaderLength;
  VorLong fDirtyCount = 0;
  VorULong fFileUserFormat = 0;
  VorULong fUserFormat = 0;
  VorULong fClassCount = 0;
  VorObjectID fNextObjectID = 1;
  // Whether the counter was held against the stored IDs since the header
  // was read (in memory only).
  bool fStoredIDsChecked = false;
  VorULong fFileVersion = 0x600;
  CVorContainerStream* fAlternateStream = nullptr;
  unsigned char fConvertOnOpen = 1;
  CVorDatabaseBase* fNextDatabase = nullptr;
  CVorContainerStream* fFileStream = nullptr;
  CVorFormat* fPendingInputFormat = nullptr;
  TVorSwizzler<CVorMetaClassTable> fMetaClassTable;
  TVorSwizzler<CVorTransaction> fRootTransaction;
  TVorSwizzler<CVorTransaction> fCurrentTransaction;
  // Objects whose state changed while a commit ran, and objects a commit
  // wrote only to the alternate stream with their earlier dirty state;
  // both emptied when the commit ends.
  std::vector<TVorSwizzler<CVorPersistBase>> fChangedWhileCommitting;
  std::vector<std::pair<TVorSwizzler<CVorPersistBase>, VorUShort>> fWrittenElsewhere;
  // The reference the database holds on itself while its close action has
  // bit 0x2 clear; taken and released only through this flag.
  bool fHoldsSelf = false;
  // Set for the whole of the destructor: the close action then changes no
  // references.
  bool fDestroying = false;
  // Set until the constructor has run; cleared and set once by tearDown.
  bool fConstructing = true;
  bool fTornDown = false;
  // Set by Cleanup: the database has given up its file and trees and is
  // off every ring.
  bool fShutDown = false;
  // See allowTargetCreation.
  bool fTargetCreationAllowed = false;
};

class CVorDatabase : public CVorDatabaseBase {
 public:
  CVorDatabase() = default;
  ~CVorDatabase() noexcept(false) override;
};

// Installs the database's entries of the seams of the layers below
// (objects, free list, environment, container streams). Called from the
// ordered start-up routine; the exit puts the entries back to null.
void VorDatabaseStaticInit();
// Deletes a stream a database owns, together with its input and output
// formats (which the database made for it).
void VorDeleteDatabaseStream(CVorContainerStream* stream);
void VorDatabaseStaticExit();

#endif  // VOR_DATABASE_VORDATABASE_H
