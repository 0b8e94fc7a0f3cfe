// VorClassEntry.h: EVorClassEntry, a database's own record of one class, with
// its index slots (EVorClassIndex) and its subclass head (EVorClassSubclass).
//
// Every class a database has met has one entry in the database's class
// catalogue (database/catalogue/VorClass.h). The entry keeps the class ID, the number
// of objects of exactly this class, where new objects of the class go and
// which database holds them, the head of the tree listing the IDs of the
// direct subclasses (database/catalogue/VorSubclass.h) and one slot per index of the
// class, each holding the head of that index's tree. Every object operation
// starts by finding the entry of the object's class.
//
// The records are plain (no virtual operations) and live by value in the
// entry array of a CVorClass node, all 16 slots constructed with the node;
// a slot is in use when its index is below the node's Entry Count. What a
// caller must guarantee: the node and index passed to an operation are the
// node and slot that hold the entry.
//
// Fields of EVorClassEntry, in order:
//   ID               class ID of the class, the key of the entry; compared
//                    as a signed 32-bit number (0x80000000 first)
//   Temporary        removing temporaries empties the class's trees
//   Object Count     objects of exactly this class (subclasses not counted)
//   Target Location  the location (class 0xC6000027) of the database that
//                    holds the class's objects when that is another one
//   Add Location     the location new objects of the class are sent to;
//                    empty: this database
//   Subclasses       head of the subclass-list tree (class 0x81000094) and
//                    the number of IDs in it; a class has a subclass list
//                    exactly when its Subclasses Mark is not 0
//   Index Count      index slots in use, 0 .. 8
//   Indices          8 index slots, 0 .. Index Count - 1 in use
//   Locks            head of a lock tree; nothing creates one, it is only
//                    stored, read and destroyed
// The owner of both location references and the node link of every index
// slot name the CVorClass node that holds the entry (setContainer).
// Location references are held by ID: a location is reached through the
// node's database only when it is asked for.
//
// An index slot (EVorClassIndex) is a heavy tree head (Mark, Root, Class
// ID: the index class, trees/VorIndexID.h) followed by the node link (never
// stored), the Owner ID (the class whose tree holds the objects of every
// class carrying a copy of the index), the Index Order, the Use Count (how
// many classes' objects the tree holds; -1 not yet counted; never stored)
// and the Rebuild flag (never stored, 0 after every read).
//
// Stored form of one entry (container streams write no tags; a mark takes
// 4 bytes, or 8 with the upper half 0 when the format's mark size is above
// 4). Version 0x600, the only one written:
//   ID 4 | Temporary 1 (0xFF / 0) | Object Count 4 | Target Location ID 4 |
//   Add Location ID 4 | Subclasses Mark (mark) | Subclass Count 2 |
//   Index Count 2 | per slot in use: Mark (mark), Class ID 4, Owner ID 4,
//   Index Order (16-bit count, then 4 bytes per tag) | Locks Mark (mark)
// Version 0x501:
//   Temporary 1 | Target Location ID 4 | Add Location ID 4 | Old Subclass
//   Count 1 | Old Index Count 1 | Old ID 4 | Old Object Count 4 | Old
//   Subclass Mark (mark) | Old Locks Mark (mark) | per slot in use: Class ID
//   4, Old Mark (mark), Owner ID 4, Index Order (one tag, 4)
// Versions 0x301, 0x400, 0x500: as 0x501 without the two location IDs.
// Versions 0x200, 0x300: as 0x301 without the Owner ID of each slot; the
// reader gives every slot the entry's own class ID as Owner ID.
// In files of version 0x5FF and below only the index Class IDs are
// translated to the current class-ID numbering when read; the entry's ID,
// the Owner IDs (and the subclass IDs of the lists) keep the old numbering,
// as the catalogue of an old file is searched with old class IDs.
//
// Reserved lengths: the list of index slots reserves the slot length times
// the format's index slots per class (8), the catalogue node's list of
// entries the entry length times the format's entries per node (16),
// whatever is in use: with 4-byte marks 32 bytes per slot and 285 per entry
// (36 and 325 with 8-byte marks). A stored Index Count above 8 is refused
// ("OS Error!") by the list member before any slot is read.
#ifndef VOR_DATABASE_CATALOGUE_VORCLASSENTRY_H
#define VOR_DATABASE_CATALOGUE_VORCLASSENTRY_H

#include "objects/VorIDSwizzler.h"
#include "objects/VorListMember.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorHead.h"

class CVorClass;
class CVorContainerLocation;
class CVorContainerStream;
class CVorDatabase;
class CVorDoFindVerb;
class CVorDoInvertVerb;
class CVorFormat;
class CVorKey;
struct CVorIndexOwnerList;
class CVorMetaClass;
class CVorParent;
class CVorPersistGate;
class CVorRecordMember;

// The subclass head: the head of the subclass-list tree and its count.
struct EVorClassSubclass : EVorHead {
  static constexpr VorTag kTag = VorFourCC('s', 'u', 'b', 'c');
  static constexpr VorTag kCountTag = VorFourCC('V', 'N', 'c', 'n');

  VorUShort fCount = 0;  // the number of IDs in the tree

  // "Mark", "Root", then "Subclass Count" (16-bit, from 0x600), else "Old
  // Subclass Count" (one byte, before), in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

// One index slot.
struct EVorClassIndex : EVorHeadHeavy {
  static constexpr VorTag kOldMarkTag = VorFourCC('o', 'l', 'd', 'm');
  static constexpr VorTag kOwnerIDTag = 0x5AC26F77u;
  static constexpr VorTag kOrderTag = 0xEAC00000u;
  static constexpr VorTag kUseCountTag = 0x5AC07563u;
  static constexpr VorTag kRebuildTag = 0x50C07262u;

  CVorParent* fNode = nullptr;  // the catalogue node holding the entry
  VorClassID fOwnerID = 0;
  CVorOrder fOrder;
  VorShort fUseCount = -1;
  uint8_t fRebuild = 0;

  // The slot's record (see the header comment) in front of the members of
  // `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

struct EVorClassEntry : EVorEntry {
  static constexpr VorLong kMaxIndexes = 8;
  // The class of the locations the two references name.
  static constexpr VorClassID kLocationClassID = 0xC6000027u;
  static constexpr VorClassID kSubclassTreeID = 0x81000094u;
  static constexpr VorTag kIDTag = 0x5AC10000u;
  static constexpr VorTag kTemporaryTag = 0x50C0746Du;
  static constexpr VorTag kObjectCountTag = VorFourCC('V', 'N', 'c', 'n');
  static constexpr VorTag kTargetLocationTag = 0x20C07467u;
  static constexpr VorTag kAddLocationTag = 0x20C06174u;
  static constexpr VorTag kIndexCountTag = 0x56C06963u;
  static constexpr VorTag kOldIDTag = VorFourCC('I', 'D', ' ', ' ');
  static constexpr VorTag kOldSubclassMarkTag = VorFourCC('s', 'u', 'b', 'm');
  static constexpr VorTag kOldLocksMarkTag = VorFourCC('l', 'o', 'c', 'm');
  static constexpr VorTag kIndicesTag = VorFourCC('i', 'n', 'd', 'c');
  static constexpr VorTag kLocksTag = VorFourCC('l', 'o', 'c', 'k');

  // ID 0, not temporary, no objects, both locations empty, empty heads,
  // no slot in use (each slot: Use Count -1, Rebuild 0, no node link).
  EVorClassEntry();
  // Releases the loaded roots (Locks, the slots from the last to the
  // first, Subclasses), each losing its parent link first, then the
  // locations.
  ~EVorClassEntry();
  EVorClassEntry(const EVorClassEntry&) = delete;
  EVorClassEntry& operator=(const EVorClassEntry&) = delete;

  // The entry's record (see the header comment) in front of the members of
  // `more` (null: a new record), given the offset, tag and name.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);

  // --- the record's own operations (database/catalogue/VorClassEntry.cpp) ------------------
  // The owner of both locations and the node link of all 8 slots.
  void setContainer(CVorPersistBase* node);
  // Moves `other` into this slot of `node`: fields, locations and loaded
  // roots move (the other keeps none); surplus slots of this entry release
  // their roots. The Locks head and the node links stay.
  void update(CVorCollection* node, const EVorClassEntry* other);
  // Takes the other's values: locations shared, roots moved, Locks too;
  // surplus slots are not touched.
  void fill(EVorClassEntry* other);
  // Releases the loaded roots of the subclass tree and of every slot in use
  // (each losing its parent link); Use Counts become -1.
  void forgetChildren();
  // Commits the subclass tree and every slot's tree (the object class set
  // to the entry's meanwhile); true when a head's Mark changed. The Locks
  // tree is not committed.
  bool commit(CVorContainerStream* stream, VorLong index, bool force, bool move, bool deep);
  // Drops the loaded trees (read again when next needed) and the loaded
  // locations; stored values stay.
  void revert(CVorClass* node, VorLong index);
  // Converts the subclass tree and every slot's tree, each slot's order the
  // current sort order meanwhile. Towards a format of 0x300 or below an
  // index owned by another class cannot be stored: "OS Error!".
  void convert(CVorFormat* from, CVorFormat* to, VorLong index);
  // Releases what the budget allows; true when no tree stays loaded.
  bool purge(VorLong* budget) const;

  // --- trees of the entry -----------------------------------------------------------
  // The root of the subclass list (owner the node, head tag `index`).
  void getSubclassRoot(TVorSwizzler<CVorCollection>& root, VorLong index, bool create,
                       CVorPersistGate* gate) const;
  // The root of the tree of slot `slot` (0 .. Index Count - 1, else "OS
  // Error!"), head tag `index`.
  void getIndexRoot(TVorSwizzler<CVorCollection>& root, VorLong slot, VorLong index, bool create,
                    CVorPersistGate* gate) const;
  bool hasSubclassList() const { return fSubclasses.fMark != 0; }
  // The node holding the entry (the node link of slot 0).
  CVorClass* node() const;
  // The database of the node, or null.
  CVorDatabase* database() const;

  // --- operations built with the catalogue's uses (database/
  //     VorClassRegistration.cpp, database/catalogue/VorClassWalks.cpp) ------------------------
  // Fills a new entry from the metaclass for the receiving leaf.
  void addClass(CVorClass* leaf, CVorMetaClass* metaClass);
  // One class and, with a deep selection, its subclasses.
  VorULong doUntilClass(CVorDoFindVerb& verb, CVorClass* node, VorLong index);
  // The object walk over the entry's trees.
  VorULong doUntil(CVorSwizzler& slot, VorLong index, VorDoUntilFunc visit, void* data, bool load,
                   VorLong value);

  // The database holding the class's objects when the entry has a Target
  // Location (the location loaded by ID and asked to open it); null
  // without one, or when the target cannot be opened.
  CVorDatabase* targetDatabase() const;

  // --- choosing an index (database/extents/VorFindObject.cpp) ----------------------------------
  // Scores the indexes for `key` through their node classes' key managers
  // (in `node`'s database): the lowest-numbered best one into `number`,
  // its owner into `owner`. With an owner list, switched-off indexes are
  // passed over and an owner already on the list answers false. An AND
  // key that may be reordered can have its terms moved to the front.
  bool optimize(CVorClass* node, CVorIndexOwnerList* owners, CVorKey* key, VorShort& number,
                VorClassID& owner) const;
  // Whether index `number` (above 0: the extent is never rebuilt) is to be
  // built again, so that no search or walk may use it.
  bool isRebuilding(VorLong number) const {
    return number > 0 && number < VorLong(fIndexCount) && fIndices[number].fRebuild == 1;
  }
  // The first index whose order begins with the whole wanted order.
  bool optimizeOnOrder(CVorIndexOwnerList* owners, const CVorOrder* order, VorShort& number,
                       VorClassID& owner) const;

  // --- index upkeep (database/extents/VorIndexUpkeep.cpp) -------------------------------------
  // Brings the stored indexes of this entry (slot `index` of its node) in
  // line with the descriptions of `metaClass`: while the class holds
  // objects slot 0 stays as it is; a matching slot is kept, one that no
  // longer matches is emptied and dropped (the later ones move down and
  // are compared again), a new or changed one is built over the stored
  // objects of every class that carries it, surplus slots are emptied.
  // With `deep` the subclasses follow. True when anything changed.
  bool updateIndices(CVorDatabase* database, const CVorMetaClass* metaClass, bool deep, VorLong index);
  // The consistency step run for each class before the update: it looks
  // the class's metaclass up and changes nothing.
  void updateConsistencyTable(CVorClass* node, VorLong index);
  // Adds the stored index definitions of this entry that the class's
  // metaclass in the database's table lacks to that table (an inherited one
  // to the owner's metaclass too, whose use count rises); nothing for a
  // class the table lacks.
  void updateMetaClassTable(CVorClass* node) const;

  // --- removing objects (database/extents/VorObjectRemoving.cpp) ------------------------------
  // Takes the object out of the tree of index `number` of this entry, held
  // in `node` at `index`: index 0 of an object of the context's database
  // through the ID leaf that holds it (a key search when that leaf does not
  // know it), any other through the tree of the index's owner class, whose
  // ID `owner` carries from one call to the next. The context's head,
  // owner, order and tree class are set for each tree.
  void removeObject(CVorPersistBase* object, CVorClass* node, VorLong index, VorShort number,
                    VorClassID& owner, CVorDoInvertVerb* verb);
  // Clears the temporaries of the class of this entry, held in `node` at
  // `index`: for a Temporary class the database's table knows, every index
  // tree is dismantled and the Object Count becomes 0; other classes only
  // with `all` (see CVorDatabaseBase::removeTempObjects).
  void removeTemps(CVorClass* node, VorLong index, bool all);

  VorClassID fID = 0;
  uint8_t fTemporary = 0;
  VorULong fObjectCount = 0;
  TVorIDSwizzler<CVorContainerLocation> fTargetLocation;
  TVorIDSwizzler<CVorContainerLocation> fAddLocation;
  EVorClassSubclass fSubclasses;
  VorUShort fIndexCount = 0;
  EVorClassIndex fIndices[kMaxIndexes];
  EVorHead fLocks;
};

// The list of index slots: reserves 8 slots in every format.
class CVorClassIndexMember : public TVorListMember<EVorClassIndex> {
 public:
  CVorClassIndexMember(VorLong offset, VorLong maxCount, VorTag tag, const char* name,
                       CVorMember* entryMember)
      : TVorListMember<EVorClassIndex>(offset, maxCount, tag, name, entryMember) {}
  ~CVorClassIndexMember() noexcept(false) override;

  // The slot's file length times the format's index slots per class.
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  // The slots; from a file of version 0x300 or older, which stores no
  // Owner ID, each slot read takes the entry's own class ID as its owner.
  // A slot whose node class owns its objects and which carries the inverted
  // flag is a damaged entry ("OS Error!").
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
};

// The list of class entries of a catalogue node: reserves 16 entries.
class CVorClassEntryMember : public TVorListMember<EVorClassEntry> {
 public:
  CVorClassEntryMember(VorLong offset, VorLong maxCount, VorTag tag, const char* name,
                       CVorMember* entryMember)
      : TVorListMember<EVorClassEntry>(offset, maxCount, tag, name, entryMember) {}
  ~CVorClassEntryMember() noexcept(false) override;

  // The entry's file length times the format's entries per node.
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  // The entries; class IDs that are 0 or not strictly rising (as signed
  // numbers, the catalogue's order) are a damaged node ("OS Error!"): an
  // entry count raised past the entries stored reads stale or empty slots,
  // which lookups by class ID pass by while walks and commits meet them.
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
};

#endif  // VOR_DATABASE_CATALOGUE_VORCLASSENTRY_H
