// VorCollection.h: CVorCollectionBase and CVorCollection, the base of every
// tree node.
//
// Every persistent tree of the engine (class extents and their ID indexes,
// typed member indexes, sets, the class catalogue, subclass lists, the
// laundry, the free list, the blob index, a database's metaclass table) is
// made of nodes derived from CVorCollection. A node is a persistent object
// (objects/VorPersist.h) holding a short array of entries in key order:
// leaves hold entries for objects (trees/VorEntry.h), inner nodes entries
// for child nodes (trees/VorInode.h).
//
// How a node uses the persistent-object fields:
//   ID      its index in its parent's entry list; for a root the tree class
//           ID (the leaf class with its index flag bits, trees/VorIndexID.h);
//           -1 for a node taken out of its tree. A node never takes an
//           object ID: setID only stores the number, and add keeps the
//           database from handing one out.
//   parent  the inner node above; for a root the owner of the tree head
//   flags   0x8000 leaf, 0x4000 root, 0x0200 busy (held by a gate: not
//           combined, purged or committed), 0x0800 set and 0x1000 cleared by
//           construction (travelling with the stored flags word)
// and it adds the head of the list of iterators standing on it (linked
// through the iterators' own next and previous links; only the iterators'
// setNode and this class's deleteEntry and moveEntries change it).
//
// This class gives the order of the entry operations every node class
// answers, their defaults for a leaf, and the operations that work alike
// for every node class: the leaf search by bisection (findEntry), the walk
// from leaf to leaf, the insertion of an object through the tree's key
// manager (AddObject), the deletion of an entry while iterators stand on
// the node (deleteEntry), the moving of runs of entries with the iterators
// following (moveEntries), the search around a position (findObject), the
// walks with a callback (DoUntil, doUntil), single entries through the
// node's entry list member (the member tagged 'VNet'), the reading of a
// node from the file (ReadCollection) and the base key manager, which
// makes keys on object IDs and answers for all key managers whether an
// index order serves a key.
//
// Side and match codes: a key's compare with entry i of a node answers a
// match code and stores a side code: 2 the entry satisfies the key, 1
// matches lie after it, 4 before it, 0 no order. Searches steer by the side
// code.
//
// Errors: nothing here catches. Exceptions of keys, streams, metaclass
// lookups and node classes pass through; gates and counted references
// taken are released on the way out. A class ID the database knows no
// metaclass for fails AddObject and ReadCollection with "OS Error!" (-3).
//
// Single-threaded; CVorNodeIteratorGate and getMultiSemaphore are hooks that
// take nothing.
#ifndef VOR_TREES_VORCOLLECTION_H
#define VOR_TREES_VORCOLLECTION_H

#include <cstdint>

#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorIndexID.h"
#include "trees/VorNodeIteratorGate.h"
#include "types/VorTypeCodes.h"

class CVorCollection;
class CVorContainerStream;
class CVorDoInvertVerb;
class CVorIteratorBase;
class CVorKey;
class CVorListMember;
class CVorPersistGate;
class CVorStream;
struct EVorEntry;

// Per-entry callback of tree walks: an object reference for the callee's
// use, the node, the entry index, the caller's long and the caller's data;
// a non-zero answer ends the walk and is handed back.
typedef VorULong (*VorEntryFunc)(CVorSwizzler& object, const CVorCollection* node, VorLong index,
                                 VorLong value, void* data);

// The tag of a node's entry list member and of the first entry's address
// (getValue).
constexpr VorTag kVorEntryListTag = VorFourCC('V', 'N', 'e', 't');

class CVorCollectionBase : public CVorPersistBase {
 public:
  CVorCollectionBase() = default;

  CVorSemaphore* getMultiSemaphore() const override;  // null: nodes have none
};

class CVorCollection : public CVorCollectionBase {
 public:
  // Key-manager selectors.
  static constexpr VorULong kGetKey = VorFourCC('v', 'g', 'k', 'y');       // key of an object
  static constexpr VorULong kGetEntryKey = VorFourCC('v', 'g', 'e', 'k');  // key of an entry
  static constexpr VorULong kCanSeek = VorFourCC('v', 'c', 's', 'p');      // order serves key
  // Flags a collection sets and clears at construction.
  static constexpr VorUShort kCollectionFlag = 0x0800;
  static constexpr VorUShort kIDEntryReadFlag = 0x1000;

  // The persistent object's construction, then 0x0800 set, 0x1000 cleared,
  // no iterators.
  CVorCollection();
  ~CVorCollection() noexcept(false) override;

  // --- replaced operations of the persistent object ----------------------------
  // Stores the number only: a node's ID is its position, never an object ID.
  void setID(VorLong id) override;
  // 'VNet': the address of entry 0 as a pointer (type 0x01 as it is, other
  // types converted from a pointer); answers true. Other tags: the
  // persistent object's.
  bool getValue(VorTag tag, VorTypeCode type, void* value) const override;
  // The persistent object's add with the node's ID 1 meanwhile, so that the
  // database hands it no object ID; the ID is restored after.
  bool add(CVorDatabase* database) override;
  // Nodes whose entries own their objects ((class ID >> 4) & 7 == 1) first
  // walk each entry's object (loaded ones, or every one when `deep`); then,
  // with a callback, the persistent object's walk.
  VorULong doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool deep,
                   VorLong value) override;

  // Asked after this node's purge at `level` answered false: the highest
  // desperation (`level` or above, at most 2) through which the same purge
  // would answer false again, giving nothing back, until an object or node
  // below it turns clean (CVorRecyclable::NoteCleaned) or something comes
  // under it (noteChildCame): it is dirty, or its class keeps it at those
  // levels, and so is everything loaded below it. -1 here: it may go at
  // any time (busy, held elsewhere, or not known).
  virtual VorLong staysThrough(VorDesperation level) const;

  // --- the entry operations, in slot order -----------------------------------------
  // The entry list member's field `tag` of entry `index`; failing that, the
  // entry's object's value (false without an object).
  virtual bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const;
  // The object of entry `index` (loading it when needed); none here.
  virtual void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const;
  // The persistent object's entry questions, answered by the two above.
  bool getNodeEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const final {
    return getEntryValue(index, tag, type, value);
  }
  void getNodeEntryObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const final {
    getObject(object, index);
  }
  bool isTreeNode() const final { return true; }
  // The tree node that is `parent`, or null (a database, an object).
  static CVorCollection* AsNode(CVorParent* parent) {
    if (parent == nullptr || !parent->isPersistObject()) return nullptr;
    auto* object = static_cast<CVorPersistBase*>(parent);
    return object->isTreeNode() ? static_cast<CVorCollection*>(object) : nullptr;
  }
  // Reads entry `index` through the entry list member, the node busy (type-3
  // gate) meanwhile. Mode 1 appends (the set reader of filter streams).
  virtual void readEntry(CVorDoDBVerb& verb, VorLong index, CVorStream* stream, uint8_t mode);
  // Writes entry `index` through the entry list member.
  virtual void writeEntry(VorLong index, CVorStream* stream);
  // Puts an entry into slot `index`: updateEntry here.
  virtual void cloneEntry(VorLong index, const EVorEntry* entry, const CVorPersistBase* object);
  // Deletes entry `index`, first moving the iterators standing on it off it
  // (detaching every iterator of the node when one finds nowhere to go).
  virtual void deleteEntry(CVorDoDBVerb& verb, VorLong index);
  // The leaf search: yields the node (none when empty), the index of the
  // entry found or of the place the key belongs, the side and match codes
  // of the last comparison; a gate takes the node.
  virtual void findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                         VorLong* side, VorLong* match, CVorPersistGate* gate) const;
  virtual VorLong getCount() const = 0;
  // The position of entry `index` over the whole tree, counted from the
  // first entry (`forward`) or from the last.
  virtual VorLong getEntryPosition(VorLong index, bool forward) const;
  // The number of objects under the node: getCount() for a leaf.
  virtual VorLong getFruitCount() const;
  virtual EVorEntry* getEntry(VorLong index) = 0;
  // A leaf is its own first and last leaf.
  virtual void getFirstLeaf(TVorSwizzler<CVorCollection>& leaf) const;
  virtual void getLastLeaf(TVorSwizzler<CVorCollection>& leaf) const;
  virtual VorLong getMaxCount() const = 0;
  // The next leaf of the tree; none from a root.
  virtual void getNext(TVorSwizzler<CVorCollection>& leaf) const;
  // The child after (before) child `index`; none for a leaf.
  virtual void getNextChild(TVorSwizzler<CVorCollection>& child, VorLong index) const;
  virtual void getPrevChild(TVorSwizzler<CVorCollection>& child, VorLong index) const;
  // The previous leaf of the tree; none from a root.
  virtual void getPrevious(TVorSwizzler<CVorCollection>& leaf) const;
  // The first (`forward`) or last leaf under this node.
  void getEndLeaf(TVorSwizzler<CVorCollection>& leaf, bool forward) const {
    if (forward) {
      getFirstLeaf(leaf);
    } else {
      getLastLeaf(leaf);
    }
  }
  // Moves `leaf` to the leaf after (`forward`) or before it; none past
  // the end.
  static void StepLeaf(TVorSwizzler<CVorCollection>& leaf, bool forward) {
    TVorSwizzler<CVorCollection> next;
    if (forward) {
      leaf->getNext(next);
    } else {
      leaf->getPrevious(next);
    }
    leaf = next;
  }
  // Inner nodes count the objects under them; nothing here.
  virtual void incrementFruitCount(VorLong delta);
  // Inserts an entry at `index`, splitting as needed.
  virtual void insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                           const CVorPersistBase* object) = 0;
  // Nothing here.
  virtual void insertInvertedObject(CVorDoInvertVerb& verb, VorLong index, CVorPersistBase* object,
                                    const void* value, VorTypeCode type);
  // Each leaf class builds its entry for the object and inserts it; nothing
  // here.
  virtual void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object);
  // Removes entry `index`, combining and collapsing nodes as needed.
  virtual void reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) = 0;
  virtual void removeTemps(bool flag);  // nothing here
  virtual void setCount(VorLong count) = 0;
  // Copies an entry into slot `index`; nothing here.
  virtual void updateEntry(VorLong index, const EVorEntry* entry);

  // --- operations alike for every node class ----------------------------------------
  // The node carrying the root flag above (or at) this one.
  void getRoot(TVorSwizzler<CVorCollection>& root) const;
  // The node and index of the entry equal to the key (side code 2), or no
  // node; a gate given to a search that found only a place is released at
  // once and left empty.
  void getExactEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                     CVorPersistGate* gate) const;
  // Searches the matching run around entry `start`, backwards from it,
  // then forwards from the entry after it; each entry the key satisfies is
  // handed to `test` (none: its object goes into `object`). Answers the
  // first non-zero answer (1 for an object found without a test), else 0.
  VorULong findObject(CVorSwizzler& object, VorLong start, CVorKey* key, VorEntryFunc test,
                      void* data, VorLong value) const;
  // Removes the entry of an object; in a node whose entries own their
  // objects the object is first removed from the database, unless it is
  // stored in another database than the verb's (a link to it is taken out).
  void removeObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object);
  // Whether `object` is stored in another database than the verb's (none
  // when the verb names no database).
  static bool LivesElsewhere(const CVorDoDBVerb& verb, const CVorPersistBase* object);
  // Moves `count` entries from `first` to `destination` at `to` through the
  // destination's updateEntry, from the first (`direction` +1) or the last
  // (-1); between nodes the fruit counts follow, and the iterators standing
  // on moved entries follow them. The entry counts are the caller's.
  void moveEntries(VorLong first, CVorCollection* destination, VorLong to, VorLong count,
                   VorLong direction);

  // Inserts an object into the tree under `root` through the key manager of
  // the tree's leaf class.
  static void AddObject(CVorDoDBVerb& verb, CVorCollection* root, CVorPersistBase* object);
  // The node stored at `mark`, as its stored flags say: a leaf of the class
  // ID's node class, a hash node (trees/VorHashNode.h), else an inner node;
  // it takes the mark, the parent and the ID before the stream reads it
  // under "obj ". A mark at or past the stream's length, a node of a
  // current file whose record or reserved room (getFileLength) reaches past
  // it, and an inner node stored without entries are a damaged file and
  // fail clearly.
  static void ReadCollection(TVorSwizzler<CVorCollection>& node, CVorContainerStream* stream,
                             VorClassID classID, VorMark mark, const CVorParent* parent,
                             VorLong id);
  // Calls `visit` for the entries of the tree in key order, from the
  // object's own entry (none: the first entry); answers the first non-zero
  // answer, or 0.
  static VorULong DoUntil(CVorSwizzler& object, CVorCollection* root, CVorPersistBase* start,
                          VorEntryFunc visit, void* data);
  // The base key manager: 'vgky' an ID key on the object's ID; 'vcsp'
  // whether an order of the tag list serves the leading terms of an AND
  // key (which it rearranges). Other selectors do nothing.
  static void KeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);

  // --- the iterators standing on the node ---------------------------------------------
  CVorIteratorBase* getFirstIterator() const { return fIterators; }
  void setFirstIterator(CVorIteratorBase* iterator) { fIterators = iterator; }

  bool isLeaf() const { return (getFlags() & kLeafFlag) != 0; }
  bool isRoot() const { return (getFlags() & kRootFlag) != 0; }

 protected:
  // The node's entry list member (tag 'VNet'), null when it has none.
  CVorListMember* entryList() const;
  // The inner node above, null for a root or a node without a parent.
  CVorCollection* parentNode() const;

 private:
  CVorIteratorBase* fIterators;  // not counted: the iterators hold the node
};

#endif  // VOR_TREES_VORCOLLECTION_H
