// VorSet.h: EVorSet, a set of references to persistent objects kept as a
// tree inside the record of its owner.
//
// A set object, a set field of an application class and each result list
// of a query hold one. The members are the entries of an index tree reached
// through the heavy head the record begins with; the nodes are persistent
// objects of their own, read on demand. A set is kept in one of three ways:
//   sorted    by its order (the object ID by default): every operation
//             makes the object's key with the key manager of the leaf's
//             node class and searches the tree; an equal entry blocks a
//             second one unless duplicates are allowed
//   random    in insertion order: new entries go behind the last one and
//             the tree is never searched by key
//   inverted  (leaf class bit 0x2000) one entry per value of the member
//             objects' inverted member, made through the objects' invert
// Use-counting sets count one use of each member while the tree belongs to
// a database (its leaves carry file marks), so that an object held only by
// such sets enters its database with its first use and leaves with its
// last. The members may live in another database than the owner: the
// target location then names it.
//
// Every tree operation runs with the set's settings in three process-wide
// statics (the order in CVorMetaClassBase::FSysOrder, the element class in
// CVorMetaClassBase::FObjClassID, the members' database in
// VorTargetDatabase()); each operation saves what it replaces and puts it
// back on every way out, an exception included.
//
// Fields in order (a plain record, no virtual operations):
//   Mark, Root, Class ID   the heavy head (trees/VorHead.h); Class ID is
//                  the leaf class ID with its index flag bits
//   owner          CVorPersistBase*, not counted; the object whose record
//                  holds the set; may be null
//   flags          bit 31 locked (add and remove with the owner skip the
//                  tree), bit 30 duplicates allowed, bit 29 random, bit 28
//                  use counting; bits 0-27 zero
//   tag            0xEEC00000 unless the holder sets its member's tag;
//                  handed to every head operation
//   element class  class ID of the members; kVorPersistID: any class
//   count          members as counted by the membership operations
//   order          CVorOrder; {kVorIDTag} by default
//   target         CVorIDSwizzler on a CVorContainerLocation (class
//                  0xC6000027) whose owning-object word is the set's owner;
//                  empty (ID 0, no object) while the members live in the
//                  owner's database
//
// Stored form. Untagged items carry kVorNullTag; a Boolean is one byte, an
// ID 4, a mark the format's mark size. Format version above 0x5FF:
//   Mark                   container streams only
//   leaf class ID          ID, untagged
//   count                  ULong, 0x58C07363
//   order                  CVorOrder's form, 0xEAC00000; not on filter
//                          streams
//   element class ID       ID, 0x5AC17374
//   random, duplicates     Booleans, 0x50C07372, 0x50C07364; not on filter
//                          streams
//   target location ID     ID, 0x20C07467; not on filter streams
// Format version 0x5FF and below (class IDs in the old numbering):
//   count                  ULong, 0x58C07363
//   Mark                   not on filter streams
//   leaf class ID          ID, 0x5AC27374; when the format stores it
//   order                  one tag, 0xEAC00000; not on filter streams and
//                          when the format stores it
//   element class ID       ID, 0x5AC17374; when the format stores it
//   random, duplicates     as above; not on filter streams, above 0x4FF
//   target location ID     as above; not on filter streams, above 0x500
// Which optional items a format stores is asked by meaning (the format's
// "sets have node class / order / element class" flags). On a filter
// stream a set whose count and element class are both non-zero ends with
// its entries list (0xD0C07374): each entry in its leaf class's own form,
// in iteration order, counted by the list. The reader appends as many
// entries as the list holds, never the record's count, and refuses with
// "Bad set record!" a list whose item count differs from the set's count
// unless the set is inverted (its count counts objects, its list every
// entry). Read values are outside input: a count that reads as negative or
// a leaf class that names no index node (top byte not 0x81) fails with
// "Bad set record!"; a stored order keeps its first four tags
// (objects/VorOrder.h).
//
// getFileLength (container stream, the format's sizes): mark size + ID
// size (the head), + 4 (count), + the order's stored length and the ID
// size of the element class (old formats: each only when the format stores
// it; the current form always writes both, so it always counts both), + 2
// for the flags above 0x4FF, + ID size for the target above 0x500. Version
// 0x600 with 4-byte sizes: 8 + 4 + 20 + 4 + 2 + 4 = 42.
//
// What a caller must guarantee: the owner outlives the set (the set is one
// of its fields); a set is used by one thread at a time; the objects handed
// in are persistent objects of the element class.
#ifndef VOR_VALUES_SETS_VORSET_H
#define VOR_VALUES_SETS_VORSET_H

#include "objects/VorIDSwizzler.h"
#include "objects/VorMember.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorHead.h"

class CVorCollection;
class CVorContainerStream;
class CVorDatabase;
class CVorFormat;
class CVorIterator;
class CVorKey;
class CVorPersistGate;
class CVorStream;

class EVorSet : public EVorHeadHeavy {
 public:
  // --- flags, tags and class IDs of the record --------------------------------
  static constexpr VorULong kLockedFlag = 0x80000000u;
  static constexpr VorULong kDuplicatesFlag = 0x40000000u;
  static constexpr VorULong kRandomFlag = 0x20000000u;
  static constexpr VorULong kUseCountFlag = 0x10000000u;

  static constexpr VorTag kSetTag = 0xEEC00000u;
  static constexpr VorTag kCountTag = 0x58C07363u;
  static constexpr VorTag kOrderTag = 0xEAC00000u;
  static constexpr VorTag kElementClassTag = 0x5AC17374u;
  static constexpr VorTag kOldLeafClassTag = 0x5AC27374u;
  static constexpr VorTag kRandomTag = 0x50C07372u;
  static constexpr VorTag kDuplicatesTag = 0x50C07364u;
  static constexpr VorTag kTargetTag = 0x20C07467u;
  // The entries list that ends the record on a filter stream.
  static constexpr VorTag kEntriesListTag = 0xD0C07374u;
  static constexpr VorTag kEntriesTag = 0xD0C07374u;

  // The leaf class of sets kept in object-ID order (CVorIDList).
  static constexpr VorClassID kIDListClassID = 0x815A008Bu;
  // The class of the target location (CVorContainerLocation).
  static constexpr VorClassID kLocationClassID = 0xC6000027u;

  // --- construction and the stored record (values/sets/VorSet.cpp) ---------------
  // An empty set: no root, Mark 0, empty target. The order is a copy of
  // `order`, or {kVorIDTag} without one. A leaf class of 0 is derived: the
  // ID list for an order by object ID (or no tag), else the member index ID
  // of the element class and the order's first tag.
  EVorSet(CVorPersistBase* owner, VorClassID elementClassID, VorClassID leafClassID,
          const CVorOrder* order, bool duplicates, bool random, bool useCounting);
  // As above with the order of `sortTag` alone; the null tag with leaf
  // class 0 gives {kVorIDTag} and the ID list, with a leaf class given it
  // stays {kVorNullTag}.
  EVorSet(CVorPersistBase* owner, VorClassID elementClassID, VorClassID leafClassID, VorTag sortTag,
          bool duplicates, bool random, bool useCounting);
  ~EVorSet() = default;
  // A set is a field of its owner: it is copied only by update.
  EVorSet(const EVorSet&) = delete;
  EVorSet& operator=(const EVorSet&) = delete;

  // The stored length of the record on a container stream in `format`.
  VorULong getFileLength(const CVorFormat* format) const;
  // The record in the stream's form (see the header comment); the tag is
  // not used. Stream errors pass through; a bad value read fails with
  // "Bad set record!".
  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag) const;
  // Converts the tree between file formats under the set's order; answers
  // the head's result.
  bool convert(CVorFormat* from, CVorFormat* to);
  // The root: in memory (offered to `gate`), else read at the Mark, else
  // with `create` a new empty leaf of the leaf's node class; else empty.
  void getSetRoot(TVorSwizzler<CVorCollection>& root, bool create, CVorPersistGate* gate) const;

  // --- membership (values/sets/VorSetMembership.cpp) -------------------------------
  // Adds the object by the set's rule; answers 1 when an entry went in by
  // the ordinary path, else 0 (a refused duplicate, an inverted set, an
  // object the key manager gives no key for, an object of another database
  // than the members'). A use is counted only once the entry is in.
  VorLong addToSet(CVorPersistBase* object);
  // By ID: a use-counting ID-list set with `load` false inserts the ID
  // without loading the object (and counts no use); otherwise the object
  // is found in the members' database and added (0 when there is none).
  VorLong addToSetByID(VorObjectID id, bool load);
  // Random sets only: the object's entry at `index` of `node`; count + 1.
  // Sorted sets ignore the call.
  void insertEntry(CVorPersistBase* object, CVorCollection* node, VorLong index);
  // Removes the object's entry; answers 1 when one was found and removed.
  // An inverted set removes every value entry and answers 0. The target
  // location is cleared when the count reaches 0.
  VorLong deleteFromSet(CVorPersistBase* object);
  // As addToSetByID: the ID path removes the entry without loading.
  VorLong deleteFromSetByID(VorObjectID id, bool load);
  // Deletes the entry at `index` of `node`; with the object its use goes
  // (use-counting sets) and the node's removeObject runs, else the node's
  // deleteEntry. Count - 1; the owner is marked changed.
  void deleteEntry(CVorCollection* node, VorLong index, CVorPersistBase* object);
  // 1 when the tree holds an entry equal to the key; never creates a root.
  VorLong hasMatchingEntry(CVorKey* key);
  // The object's key under the set's order (empty when the key manager
  // gives none).
  void getKey(TVorSwizzler<CVorKey>& key, CVorPersistBase* object);
  // The database the members live in: the target location's (opened when
  // needed; a location that cannot be opened fails with kVorSetNoTarget),
  // else the owner's, null without owner.
  CVorDatabase* getTargetDatabase() const;

  // The callbacks an inverted set hands to an object's invert, once per
  // value; `set` is the EVorSet. Neither changes the count.
  static void AddInvertedToSet(CVorPersistBase* object, const void* value, VorTypeCode type,
                               void* set);
  static void RemoveInvertedFromSet(CVorPersistBase* object, const void* value, VorTypeCode type,
                                    void* set);
  // The process-wide pointers to them; null until the first set operation
  // that inverts, or until the start-up installs them.
  static VorInvertFunc AddInvertedToSetPtr;
  static VorInvertFunc RemoveInvertedFromSetPtr;
  static void InstallInvertedCallbacks();
  // What writes the entries list of a set on a filter stream (installed
  // by the start-up, values/sets/VorSetObject.h); without it such a set fails
  // with "OS Error!" before writing anything.
  static void (*WriteSetEntriesPtr)(const EVorSet* set, CVorStream* stream);

  // --- upkeep with the owner's life (values/sets/VorSetUpkeep.cpp) -----------------
  // The owner enters `database`: the tree is added (not when locked or not
  // in memory), the target made local, the members' uses counted; the
  // target location's object is added in every case.
  void add(CVorDatabase* database);
  // The owner leaves `database`: the target records where the members stay,
  // the tree leaves the database, the members' uses go (not when locked).
  void remove(CVorDatabase* database);
  // Empties the set: uses dropped (or the members removed with
  // `removeMembers`), the stored tree freed with `freeTree`; count 0, no
  // target. `database` null: the owner's.
  void removeSet(CVorDatabase* database, bool freeTree, bool removeMembers);
  // Back to a freshly read record: no loaded root, no target. True.
  bool revert();
  // reallyUpdate(other, false).
  void update(const EVorSet* other);
  // Makes this set hold what `other` holds: a never-stored tree changes
  // hands (unless `alwaysCopy`), else the entries are copied.
  void reallyUpdate(const EVorSet* other, bool alwaysCopy);
  // The tree's changed nodes written under the set's order; the head's
  // result.
  bool commit(CVorContainerStream* stream, bool force, bool move, bool deep);
  // Every entry through a set iterator; the first non-zero callback result.
  VorULong doUntilSet(CVorSwizzler& object,
                      VorULong (*callback)(CVorSwizzler&, const CVorCollection*, VorLong, VorLong,
                                           void*),
                      void* data);
  // Every member object through the root's walk (`load` false: only a
  // root in memory); the first non-zero callback result, else 0.
  VorULong doUntil(CVorSwizzler& object,
                   VorULong (*callback)(CVorSwizzler&, CVorPersistBase*, void*, VorLong, VorLong),
                   void* data, bool load, VorLong userValue);
  // A new set iterator (values/sets/VorSetIterator.h), reset, in `iterator`.
  void getIterator(TVorSwizzler<CVorIterator>& iterator, CVorKey* key, bool forward,
                   VorLong userValue);
  // Sets the target location (a CVorContainerLocation; null clears it); a
  // location of the owner's own database clears it too; another is held as
  // the owner database's local equivalent.
  void setTargetLocation(CVorPersistBase* location);
  // The setters hold the owner and mark it changed; those of the kind,
  // order and element class refuse (kVorSetNotEmpty) while the set holds
  // entries, since the tree would not follow.
  void setLeafClassID(VorClassID leafClassID);
  void setObjClassID(VorClassID elementClassID);
  void setOrder(const CVorOrder* order);
  void setSortTag(VorTag tag);
  void setRandom(bool random);
  // Sets the lock bit; answers the previous value; the owner is not marked.
  bool setLocked(bool locked);
  // The head's purge; a budget left over may drop the loaded location.
  bool purge(VorLong* budget) const;

  // --- fields -----------------------------------------------------------------
  CVorPersistBase* getOwner() const { return fOwner; }
  VorULong getFlags() const { return fFlags; }
  bool isLocked() const { return (fFlags & kLockedFlag) != 0; }
  bool allowsDuplicates() const { return (fFlags & kDuplicatesFlag) != 0; }
  bool isRandom() const { return (fFlags & kRandomFlag) != 0; }
  bool countsUses() const { return (fFlags & kUseCountFlag) != 0; }
  bool isInverted() const { return (fClassID & 0x2000) != 0; }
  VorTag getTag() const { return fTag; }
  void setTag(VorTag tag) { fTag = tag; }
  VorClassID getObjClassID() const { return fObjClassID; }
  VorClassID getLeafClassID() const { return fClassID; }
  VorLong getCount() const { return fCount; }
  const CVorOrder& getOrder() const { return fOrder; }
  const CVorIDSwizzler& getTargetLocation() const { return fTarget; }
  // Whether the target holds an ID or a loaded location.
  bool hasTargetLocation() const { return fTarget.getStoredID() != 0 || fTarget.getLoaded() != nullptr; }
  // The set context of a tree operation: the owner's database, this head,
  // the owner, the element class, a copy of the order, the leaf class.
  CVorDoDBVerb makeContext(CVorDatabase* database) const;
  // The owner's database, null without owner.
  CVorDatabase* getOwnerDatabase() const;
  // Holds the owner, sets the leaf class ID and marks the owner changed;
  // no other check (the constructor, the reader and setLeafClassID use it).
  void installLeafClassID(VorClassID leafClassID);
  // Reads the entries list of a filter stream into the tree, one entry
  // after the last, as many as the list holds (see readObject).
  void readEntries(CVorStream* stream);

  CVorPersistBase* fOwner;
  VorULong fFlags;
  VorTag fTag;
  VorClassID fObjClassID;
  VorLong fCount;
  CVorOrder fOrder;
  mutable CVorIDSwizzler fTarget;

 private:
  void IVorSet(CVorPersistBase* owner, VorClassID elementClassID, VorClassID leafClassID,
               bool duplicates, bool random, bool useCounting);
};

// The long codes set operations throw where the set cannot do what it was
// asked: its target location cannot be opened ("stgt"), a setter that would
// change the kind, order or element class of a set holding entries
// ("sful").
constexpr VorCode kVorSetNoTarget = VorCode(VorFourCC('s', 't', 'g', 't'));
constexpr VorCode kVorSetNotEmpty = VorCode(VorFourCC('s', 'f', 'u', 'l'));

#endif  // VOR_VALUES_SETS_VORSET_H
