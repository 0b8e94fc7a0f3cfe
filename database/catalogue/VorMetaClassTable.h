// VorMetaClassTable.h: CVorMetaClassTable, the registry of metaclasses of
// one scope.
//
// The process has one global table (objects/VorMetaClass.h) and each
// database one copy of it. A table is a single flat collection node
// (trees/VorCollection.h) that is its own root and only leaf; its entries
// (database/catalogue/VorMetaEntry.h: class ID and a counted reference to the
// metaclass) live in a blob array (values/blobs/VorTypedBlobArray.h) that grows
// and shrinks by 128 entries. A table only lives in memory: it is never
// written to a file, purged or committed.
//
// Registration appends; lookups by class ID bisect the entries with a
// class-ID key (query/VorMetaTableKey.h), which is reliable only while the
// entries are in ascending unsigned class-ID order, so sorting is an
// explicit step. The sort merges the entries registered since the last sort
// into a window of the sorted part when few were registered close together
// (at most 1000, spread at most 0x4000000), and sorts the whole table
// otherwise, or when entries were removed since the last sort (the
// registered ones then no longer sit at the end). The lookups that notify
// (findByID, findByName) sort a table with pending registrations before
// every attempt, so that a registered class is found and no notification
// goes out for it; after a miss they send the environment's notification
// (0x02000001 with the class ID as the data pointer, 0x02000003 with the
// name) and try again while it answers true, at least twice and at most
// kMaxAttempts times. getByID and getByName are single attempts without
// notification; getByID misses what an unsorted table holds out of order.
// The most recently found metaclasses are kept by class ID in a cache.
//
// Index operations act on a class and, deep, its subclasses by this
// table's superclass chain; a database's table first replaces a metaclass
// it shares with the global table by a private copy, and shares the global
// one again once their index descriptions are equal.
//
// The entry order is changed only through insertEntry, reallyDeleteEntry,
// the sort and replaceMeta; iterators standing on the table follow entries
// that move (moveEntries, deleteEntry).
//
// Single-threaded.
#ifndef VOR_DATABASE_CATALOGUE_VORMETACLASSTABLE_H
#define VOR_DATABASE_CATALOGUE_VORMETACLASSTABLE_H

#include "database/catalogue/VorMetaEntry.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorMetaCacheJXT.h"
#include "trees/VorCollection.h"
#include "values/blobs/VorTypedBlobArray.h"

class CVorIterator;

class CVorMetaClassTable : public CVorCollection {
 public:
  static constexpr VorLong kArrayDelta = 128;
  static constexpr VorLong kMaxCount = 0x7FFF;
  // The lookups that notify give up after this many attempts.
  static constexpr int kMaxAttempts = 8;
  // The merge limits of sortMetaClasses.
  static constexpr VorLong kMergeMaxPending = 1000;
  static constexpr VorULong kMergeMaxSpread = 0x4000000u;

  CVorMetaClassTable();
  // A copy sharing the source's metaclasses, in the same order, with the
  // same pending state; no iterators, an empty cache. A copy that fails
  // part-way releases what it took and lets the exception pass.
  CVorMetaClassTable(const CVorMetaClassTable& other);
  CVorMetaClassTable& operator=(const CVorMetaClassTable&) = delete;
  // Releases the metaclass of every entry and of the cache.
  ~CVorMetaClassTable() noexcept(false) override;

  // --- the persistent object: a table only lives in memory ---------------------
  bool purge(CVorSwizzler& holder, VorLong* goal) const override;  // false
  bool commit(CVorContainerStream* stream, bool force, bool compact, bool flag) override;  // false
  VorLong forgetChildren(VorLong index) const override;  // 0
  bool add(CVorDatabase* database) override;             // nothing; false
  void remove(CVorDatabase* database) override;          // nothing
  bool revert(CVorDatabase* database) override;          // false

  // --- the collection: one node, its own root and leaf --------------------------
  // EVorMetaEntry::getValue of entry `index`, else the attribute of the
  // entry's metaclass (CVorMetaClassBase::getValue).
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override;
  // Entry `index`'s metaclass into `object`. It is a metaclass, not a
  // persistent object: read it through the untyped reference.
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  void cloneEntry(VorLong index, const EVorEntry* entry, const CVorPersistBase* object) override;
  VorLong getCount() const override;
  VorLong getEntryPosition(VorLong index, bool forward) const override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override;  // 0x7FFF
  void getNext(TVorSwizzler<CVorCollection>& leaf) const override;      // none
  void getPrevious(TVorSwizzler<CVorCollection>& leaf) const override;  // none
  // Inserts a copy of the metaclass entry (EVorMetaEntry) at `index`: the
  // array grows first when full; the entries from `index` move up.
  void insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                   const CVorPersistBase* object) override;
  // Persistent objects are no metaclasses: fails clearly.
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  // Releases entry `index`'s metaclass, moves the later entries down and
  // shrinks the array while two deltas are free (not while tearing down).
  void reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) override;
  void setCount(VorLong count) override;
  // Entry `index` takes the class ID and the metaclass of `entry` (an
  // EVorMetaEntry), whose reference is released: the reference moves.
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  // --- registry operations ----------------------------------------------------------
  void registerMeta(const CVorMetaClass* metaClass);
  void unregisterMeta(const CVorMetaClass* metaClass);
  CVorMetaClass* findByID(VorClassID classID) const;
  CVorMetaClass* getByID(VorClassID classID) const;
  CVorMetaClass* findByName(const char* name) const;
  CVorMetaClass* getByName(const char* name) const;
  // Searches the class ID as getByID does, without the cache.
  bool locateMetaEntry(VorClassID classID, VorLong& position) const;
  bool findPendingEntry(const CVorMetaClass* metaClass, VorLong& position) const;
  // The entry of the old metaclass's class ID takes the new metaclass.
  void replaceMeta(const CVorMetaClass* oldMeta, const CVorMetaClass* newMeta);
  void sortMetaClasses();
  // A new iterator over the metaclasses that match `key`, standing on the
  // first match in the direction (database/catalogue/VorClassIterator.h).
  void getIterator(TVorSwizzler<CVorIterator>& result, const CVorKey* key, bool forward) const;
  // Whether the metaclass is `classID` or derives from it by the
  // superclasses this table knows; a chain that loops answers false.
  bool isA(const CVorMetaClass* metaClass, VorClassID classID) const;

  // --- index operations ----------------------------------------------------------------
  void addIndex(VorClassID classID, CVorIndex* index, bool deep);
  void removeIndex(VorClassID classID, const CVorIndex* pattern, bool deep);
  void removeIndexByID(VorClassID classID, VorTag tag, bool deep, VorClassID indexClassID);
  void removeIndexByDBNClassIDNTag(const CVorDatabase* database, VorClassID classID, VorTag tag, bool deep);

  // --- state ------------------------------------------------------------------------------
  bool isPending() const { return fPending; }
  VorClassID getLowestPending() const { return fLowestPending; }
  VorClassID getHighestPending() const { return fHighestPending; }
  VorLong getPendingCount() const { return fPendingCount; }
  VorLong getSlots() const { return fEntries.getSlots(); }
  std::size_t getCacheSize() const { return fCache.size(); }
  EVorMetaEntry& entry(VorLong index) const { return fEntries[index]; }

 private:
  // Appends or inserts {class ID, counted reference} at `index`.
  void insertMeta(VorLong index, const CVorMetaClass* metaClass);
  // Slot `index` takes `meta` and its class ID.
  void store(VorLong index, CVorMetaClass* meta);
  bool isGlobal() const;
  // A notification of a failed lookup; false without an environment.
  static bool Notify(VorULong code, void* data);

  bool fPending;
  VorClassID fLowestPending;
  VorClassID fHighestPending;
  VorLong fPendingCount;
  bool fTearingDown;
  // Entries were removed since the last sort: the registered ones no longer
  // end the table, so the next sort sorts it all.
  bool fRemovedSinceSort;
  mutable CVorMetaCacheJXT fCache;
  mutable TVorBlobArray<EVorMetaEntry> fEntries;
};

// The database layer's share of the ordered start-up: the table entries of
// the metaclass seams (objects/VorMetaClassSeams.h) and the environment's
// unregistering of all metaclasses; the exit removes them.
void VorMetaClassTableStaticInit();
void VorMetaClassTableStaticExit();

#endif  // VOR_DATABASE_CATALOGUE_VORMETACLASSTABLE_H
