// VorClass.h: CVorClass, a leaf of a database's class catalogue.
//
// The class catalogue is a persistent tree reached through the database's
// catalogue head (head tag 3, tree class 0x81000093). Its leaves are
// CVorClass nodes of up to 16 class entries (database/catalogue/VorClassEntry.h) in
// ascending order of class ID compared as signed 32-bit numbers (the
// library's classes, 0x80000000 and up, come before positive IDs); the
// inner nodes are the usual ones (trees/VorInode.h). A leaf is searched with
// an ID key on the class ID: it answers an entry's ID as its value for the
// object-ID tag 0x5AC10000.
//
// GetEntry is the door through which every per-class operation enters the
// catalogue. The node's overrides of the tree-node operations pass commit,
// revert, purge and conversion on to the trees of its entries.
//
// Stored form (the member list FMembers): the persistent-object part,
// "Entry Count" (Short, tag 'VNcn'), then "Entry" (tag 'VNet'): Entry Count
// class entries one after the other in the stored form of
// database/catalogue/VorClassEntry.h; the list reserves 16 entries (16 x 285 bytes in
// version 0x600 with 4-byte marks). A stored Entry Count outside 0 .. 16 is
// refused ("OS Error!") before any entry is read.
//
// Callbacks. The walks over the catalogue call per-class callbacks
// (VorClassFunc: the node and entry index of the visited class, the ID of
// the superclass through whose list it was reached, or the walk's value
// for the class a walk starts from, and the caller's data; 0 goes on, any
// other answer ends the walk and is its answer). The operations of other
// concerns that the catalogue's walks call back are reached through the
// static pointers below, each installed by the start-up step of the file
// that defines its function and null until then; Callback() fails a call
// through a null one with "The class catalogue's <name> is not installed!".
//
// The metaclass (0x81000093, superclass 0x80000000, "CVorClass", factory
// New, key manager CVorCollection::KeyManager) is a row of the start-up's
// registration list (Source/Linux/Alone/LinuxClasses.cpp); VorClassStaticInit
// builds FMembers before it.
#ifndef VOR_DATABASE_CATALOGUE_VORCLASS_H
#define VOR_DATABASE_CATALOGUE_VORCLASS_H

#include "database/catalogue/VorClassEntry.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorNode.h"

class CVorClass;
class CVorDatabase;
class CVorDoFindVerb;
class CVorDoInvertVerb;
class CVorIndexIterator;
class CVorMetaClass;
class CVorOrder;
class CVorPersist;
class CVorPersistGate;
class CVorKey;
struct CVorTraversingInfo;

// How many searches may stand inside each other, and the error code
// ('nest') of one more: printed as a message, then thrown as a VorCode.
constexpr int kVorSearchNestingRoom = 32;
constexpr VorCode kVorSearchTooDeep = VorCode(VorFourCC('n', 'e', 's', 't'));

// Per-class callback of the catalogue's walks.
typedef VorULong (*VorClassFunc)(CVorClass* node, VorLong index, VorLong parentID, void* data);

// What an index iterator's cross hands FindIndexFunc: whether the step goes
// in the direction the iterator was reset in, and the iterator.
struct CVorFindIndexData {
  uint8_t fSameDirection = 1;
  CVorIndexIterator* fIterator = nullptr;
};

class CVorClass : public CVorNode {
 public:
  static constexpr VorClassID kClassID = 0x81000093u;
  static constexpr VorLong kCapacity = 16;
  // The head tag of the database's catalogue head.
  static constexpr VorLong kHeadTag = 3;

  // A node of 16 entries, each attached to this node; ID 0x81000093.
  CVorClass();
  ~CVorClass() noexcept(false) override;

  // The factory of the metaclass: a new node into `result`.
  static void New(CVorSwizzler& result);
  // A new node added to the database (file space and a mark).
  static void GetOne(TVorSwizzler<CVorClass>& result, CVorDatabase* database);
  // The class record: the entry list after "Entry Count".
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  // The leaf holding the class's entry into `node` and its index into
  // `index`; `node` stays as the caller gave it (empty) when the catalogue
  // has no root, and is emptied when the class is not in it. With `create`
  // an empty catalogue first gets an empty root leaf. The entry gate takes
  // the leaf found (type 3 keeps it busy until the gate ends); the root
  // gate is not used.
  static void GetEntry(TVorSwizzler<CVorClass>& node, CVorDatabase* database, VorClassID classID,
                       VorLong& index, bool create, CVorPersistGate* rootGate,
                       CVorPersistGate* entryGate);

  // Entry `index` (0 .. 15; "OS Error!" otherwise).
  EVorClassEntry& entry(VorLong index);
  const EVorClassEntry& entry(VorLong index) const;

  // --- the persistent object and the collection, in slot order ----------------
  VorClassID getClassID() const override { return kClassID; }
  // Nothing when busy; each entry in use from the purge cursor on, then
  // the node itself when every entry released its trees.
  bool purge(CVorSwizzler& holder, VorLong* budget) const override;
  // The entry one of whose trees (slots in use, Subclasses, Locks) has the
  // child as its loaded root, or -1.
  VorLong getChildOffset(const CVorPersistBase* child) const override;
  // Nothing when busy; with `deep` the trees of the entries first; true
  // when the node or any entry's trees changed.
  bool commit(CVorContainerStream* stream, bool force, bool move, bool deep) override;
  // The entry's forgetChildren; answers 1.
  VorLong forgetChildren(VorLong index) const override;
  // The entries drop their loaded trees and locations, then the node
  // reverts as a persistent object.
  bool revert(CVorDatabase* database) override;
  // The object walk: every entry's trees (database/catalogue/VorClassWalks.cpp),
  // then the node itself.
  VorULong doUntil(CVorSwizzler& slot, VorDoUntilFunc visit, void* data, bool load,
                   VorLong value) override;
  // The entries' trees, then the node itself; the current sort order is
  // restored afterwards, also when an exception passes.
  VorMark convert(CVorFormat* from, CVorFormat* to) override;
  CVorRecordMember** getMembers() const override { return &FMembers; }
  // The object-ID tag: the entry's ID as a Long (or converted); other tags
  // as every collection answers.
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  // EVorClassEntry::update of entry `index` with this node and `entry`.
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  // EVorClassEntry::removeTemps of each entry in use, in order
  // (database/extents/VorObjectRemoving.cpp).
  void removeTemps(bool all) override;

  // --- object counts (database/catalogue/VorObjectCounts.cpp) ----------------------------
  // The Object Count of the class, with `deep` plus those of every class
  // below it; -1 when the class has no entry.
  static VorLong GetObjectCount(CVorDatabase* database, VorClassID classID, bool deep);

  // --- adding and removing objects (database/extents/VorObjectAdding.cpp,
  //     database/extents/VorObjectRemoving.cpp) --------------------------------------------
  // The catalogue's part of an add: the class entered when missing, then
  // the object inserted into every index of its class in slot order (an
  // inherited index in its owner's tree), then the Object Count raised.
  // An unstored object goes first to the database its destination names
  // (`destination`, the class's Add Location, the database's add location)
  // and the class's Target Location records that database once. Fails
  // before any index is touched when the class, or the node class of one
  // of its indexes, has no metaclass in the database's table, or when the
  // destination names no database that can be opened.
  static void AddObject(CVorDatabase* database, CVorPersistBase* object, CVorDatabase* destination);
  // The add limited to the indexes whose order holds `tag`; the Object
  // Count stays (an object not stored yet is added, and counted, instead).
  static void IndexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag);
  // The object out of every index of its class, from the last slot to the
  // first; the Object Count falls by 1 but never below 0.
  static void RemoveObject(CVorDatabase* database, CVorPersistBase* object);
  // The remove limited to the indexes whose order holds `tag`; the Object
  // Count stays, so any run of unindexes and indexes leaves it right.
  static void UnindexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag);

  // --- entering classes (database/catalogue/VorClassRegistration.cpp) --------------------
  // Enters the class and its missing superclasses; false when it was in the
  // catalogue already.
  static bool AddClass(CVorDatabase* database, CVorMetaClass* metaClass);
  static void MarkClassTemporary(CVorDatabase* database, VorClassID classID, bool temporary);
  // Appends / removes a subclass ID in the list of entry `index`.
  void addSubclass(VorLong index, VorClassID subclassID);
  void removeSubclass(VorLong index, VorClassID subclassID);
  // The class whose subclass list has `root` as its loaded root, or 0.
  VorClassID getIDOfSubclass(const CVorCollection* root) const;

  // --- add destinations (database/extents/VorAddDestinations.cpp) ----------------------
  // Sets the Add Location of the class's entry (entering the class first
  // when the catalogue lacks it) to `destination`'s location as its local
  // equivalent in `database`; null or `database` itself empties it. With
  // `deep` every class below gets the same, each node visited marked
  // changed so that the new locations reach the file.
  static void SetAddDestination(CVorDatabase* database, const CVorDatabase* destination,
                                VorClassID classID, bool deep);
  // The per-class callback of the deep walk: entry `index` takes the
  // location `data` points to (null: empties it); answers 0.
  static VorULong SetAddDestinationFunc(CVorClass* node, VorLong index, VorLong parentID, void* data);
  // The database entry `index`'s Add Location names, opened; null without
  // one or when it names no database that can be opened.
  CVorDatabase* getAddDestination(VorLong index) const;

  // --- index lookups (database/catalogue/VorIndexUseCounts.cpp) --------------------------
  // The Class ID of stored index `position` of the class; 0 without such a
  // class or index.
  static VorClassID GetIndexID(CVorDatabase* database, VorClassID classID, VorLong position);
  // The Use Count of the index the context names; -1 when the class or the
  // index is missing.
  static VorLong GetIndexUseCnt(CVorDoDBVerb& verb);
  VorLong getIndexUseCnt(VorLong index, VorLong position);
  void recalcIndexUseCounts(VorLong index);
  // The stored index of entry `index` with the index class and order, or -1.
  VorLong getIndexNum(VorLong index, VorClassID indexClassID, const CVorOrder& order) const;

  // --- index upkeep (database/extents/VorIndexUpkeep.cpp) -------------------------------
  // EVorClassEntry::updateIndices of the class's entry (the leaf held
  // busy, marked changed afterwards), the current sort order restored;
  // false when the class has no entry.
  static bool UpdateIndices(CVorDatabase* database, VorClassID classID, bool deep);
  // Per-class callbacks (data: a VorLong that takes the visited class's
  // ID): the consistency step, and the copy of the entry's stored index
  // definitions into the database's metaclass table; both answer 0.
  static VorULong UpdateConsistencyTableFunc(CVorClass* node, VorLong index, VorLong parentID, void* data);
  static VorULong UpdateMetaClassTableFunc(CVorClass* node, VorLong index, VorLong parentID, void* data);

  // --- walks (database/catalogue/VorClassWalks.cpp) ---------------------------------------
  static VorULong DoUntilClass(CVorDoFindVerb& verb);
  static VorULong DoOnce(CVorDatabase* database, VorClassID classID, VorClassFunc callback,
                         void* data);
  static VorULong DoUntilObject(CVorSwizzler& slot, CVorPersist* object, CVorDatabase* database,
                                VorClassID classID, VorShort indexNumber, bool deep,
                                VorEntryFunc callback, void* data);

  // Continues a pre-order walk of the subtree of the path's element 1 after
  // the class at the top of `path` (forward), or the reverse of that walk
  // before it (backward: each class after its subclasses, later siblings
  // first); the callback keeps the path (pops to the parent it is given,
  // pushes the visited class unless it is the top already: a backward walk
  // puts each class on the path itself while its subclasses are walked)
  // and answers non-zero to stop. `from` non-zero: resume after that class
  // among the subclasses of the top.
  static VorULong TraverseSubtree(CVorDatabase* database, CVorTraversingInfo* path, bool forward,
                                  VorClassID from, VorClassFunc callback, void* data);
  // The verb's entry callback for the objects of the selection that match
  // its key, each class through its best index or a scan.
  static VorULong DoUntilKey(CVorDoFindVerb& verb);

  // --- finding objects (database/extents/VorFindObject.cpp) ------------------------------
  // A search that would stand inside kVorSearchNestingRoom others (only a
  // damaged catalogue leads there) fails with kVorSearchTooDeep.
  // The search over the classes of the verb's selection: the object found
  // into `found` (emptied when none); answers the class walk's answer.
  static VorULong FindObject(CVorSwizzler& found, CVorDoFindVerb& verb);
  // The per-class step of a search (data: the searching verb).
  static VorULong FindObjectFunc(CVorClass* node, VorLong index, VorLong parentID, void* data);
  // The owner class of the index that serves `key` or the wanted `order`
  // best, its index number into `number` and into `order` what it
  // delivers; `scan` whether an iterator must test every entry. The class
  // ID itself (index 0, scan) without key and order; 0 when the class is
  // missing or nothing serves.
  static VorClassID GetOptimizerInfo(CVorDatabase* database, VorClassID classID, CVorKey* key,
                                     CVorOrder* order, VorShort& number, bool& scan);
  // The class whose class key, with the selection's deep flag, limits the
  // shared tree of `ownerID`'s index (index class and order) to a search
  // from `classID`; 0 when no class there holds the index. `useCount` -1:
  // the owner index's own.
  static VorClassID GetDenominatorID(CVorDatabase* database, VorClassID classID, VorClassID ownerID,
                                     VorClassID indexClassID, const CVorOrder* order,
                                     VorShort useCount);

  // --- iterators over class extents (database/extents/VorExtentIterators.cpp) -------------
  // Places an index iterator on the tree of its current class that serves
  // its key and order best (the class extent without key and order), a
  // deep walk trying the subclasses before the class when backward and
  // after it when forward. Non-zero when the iterator now stands on a tree
  // with entries; 0 (the iterator left where it was) for a class not in
  // the catalogue.
  static VorLong ResetIterator(CVorIndexIterator* iterator);
  // Hands the subclasses of entry `index` (in the iterator's direction,
  // each before its own subclasses) to ResetIterator through the index
  // iterator's subclass callback until one takes the iterator; non-zero
  // when one did, 0 without a stored subclass list.
  VorLong getIterFirstSubclass(CVorIndexIterator* iterator, VorLong index);
  // The per-class callback of an index iterator's cross (data: a
  // CVorFindIndexData): records the visited class on the iterator's path,
  // places the iterator on the class's chosen tree and answers the visited
  // class ID when that tree has a root; 0 passes the class over (no
  // metaclass in the iterator's database or the global table, a shared
  // tree already walked, no root).
  static VorULong FindIndexFunc(CVorClass* node, VorLong index, VorLong parentID, void* data);

  // --- callbacks of the catalogue's walks ----------------------------------------
  // `pointer`, or "The class catalogue's <name> is not installed!" when it
  // is null (the start-up fills every one).
  template <class F>
  static F Callback(F pointer, const char* name) {
    if (pointer == nullptr) MissingCallback(name);
    return pointer;
  }
  static VorInvertFunc AddInvertedObjectPtr;
  static VorInvertFunc RemoveInvertedObjectPtr;
  static VorEntryFunc LinearSearchPtr;
  static VorClassFunc ClassUpdateIndicesPtr;
  static VorClassFunc SubclassUpdateIndicesPtr;
  static VorClassFunc SubclassSetAddDestinationPtr;
  static VorClassFunc SubclassCountObjectsPtr;
  static VorClassFunc ClassFindObjectPtr;
  static VorClassFunc ClassGetDenominatorPtr;
  static VorClassFunc SubclassRecalcIndexUseCountsPtr;
  // Read by the index iterator when it crosses from class to class.
  static VorClassFunc FindIndexFuncPtr;

  // The class record, built by VorClassStaticInit.
  static CVorRecordMember* FMembers;

 private:
  [[noreturn]] static void MissingCallback(const char* name);

  EVorClassEntry fEntries[kCapacity];
};

// The catalogue's share of the ordered start-up (step 5, before the
// library's classes are registered): the member records of the catalogue
// and subclass-list nodes. The exit forgets them (the environment's
// clean-up deletes them) and puts every callback pointer back to null.
void VorClassStaticInit();
void VorClassStaticExit();

// The fatal error of an index whose node class has no metaclass where the
// object's class needs it: "Index class not registered! (class 0x..., index
// class 0x...)", naming the object's class and the index class. An index
// description may be registered before its node class (the registry takes
// it without checks), so the first add or remove that needs the class is
// where the error shows.
[[noreturn]] void VorFailIndexNotRegistered(VorClassID classID, VorClassID indexClassID);

// The callbacks an object's invert calls once for each value of the member
// an inverted index orders by (object, value, its type code, the
// CVorDoInvertVerb of the index): they put the value's entry into the
// owner's index tree, or take it out (database/extents/VorObjectAdding.cpp,
// VorObjectRemoving.cpp). The context's owner entry is looked up again
// when it no longer stands where the context says. VorClassStaticInit
// installs them as CVorClass::AddInvertedObjectPtr and
// RemoveInvertedObjectPtr.
void VorAddInvertedObject(CVorPersistBase* object, const void* value, VorTypeCode type, void* data);
void VorRemoveInvertedObject(CVorPersistBase* object, const void* value, VorTypeCode type, void* data);
// What both callbacks share: the key of one value, made by the key manager
// of the tree's node class (none when it gives none), and the root of the
// owner's index tree the context names (created with `create`; none when
// the owner class has no entry or the tree no root).
void VorInvertValueKey(TVorSwizzler<CVorKey>& key, CVorDatabase* database, VorClassID treeClassID,
                       CVorPersistBase* object, const void* value, VorTypeCode type);
void VorInvertedRoot(TVorSwizzler<CVorCollection>& root, CVorDoInvertVerb& verb, bool create);

#endif  // VOR_DATABASE_CATALOGUE_VORCLASS_H
