// VorHashNode.h: CVorHnode, the inner node that spreads a tree's entries
// over 31 buckets by the hash value of their keys.
//
// A hash node keeps no key order among its children. Each bucket holds the
// root of a subtree: a leaf of the tree's leaf class, or, once that leaf
// has filled up, a further hash node one level deeper. A search goes
// straight to the bucket of the key's hash value (getHashOffset: the
// Level-th base-31 digit of the hash, counted from the least significant)
// and searches only that bucket's subtree; the hash node compares no keys.
// A search key and the key the tree's key manager makes for an entry
// ('vgek') must give the same hash value.
//
// A hash node takes part in the tree protocol of every node: find, insert,
// delete, walk leaf by leaf, count, commit, revert, purge. The leaves below
// it insert and delete by themselves; a full leaf asks it (addEntry) to
// nest, an emptied leaf (reallyDeleteEntry) to drop its bucket. A hash node
// whose objects fit into one leaf again gives way to that leaf, gathered
// from its buckets in key order (depopulate), in its parent's bucket or at
// the head.
//
// Nothing in the library chooses hash trees yet. A tree hashes when, at the
// step where its full root leaf would get a new inner root, a new empty
// hash node is given the full root through insertObject(verb, 0, full
// root) (the full root's root flag cleared and its ID 0 before the call):
// it spreads the entries over its buckets and installs itself at the head.
//
// Class ID 0x81000480 (the inner node's 0x81000080 with bit 0x400),
// metaclass "CVorHnode" (superclass 0x80000000, the collection key
// manager). Fields after CVorTnode's (Entry Count, purge cursor, Fruit
// Count):
//   Level    long, 1 at the root, the parent hash node's Level + 1 below
//            (transient: set again when a node is read)
//   buckets  31 x EVorHnodeEntry: Mark, Node (as EVorInodeEntry), Class ID
//            (the tree class ID for a leaf, 0x81000480 for a nested hash
//            node, 0 for an empty bucket, whose Mark means nothing)
//
// Invariants: every bucket in use holds a leaf or a nested hash node whose
// parent is this node and whose ID is the bucket; a stored node's buckets
// in use have Marks; Fruit Count is the number of objects in all buckets'
// subtrees; Level is at most kMaxLevel (from Level 8 on every hash value
// falls in bucket 0, so a deeper level would separate nothing).
//
// Counts: getCount and getMaxCount answer 31 (a hash node counts its
// buckets). The stored "Entry Count" sizes the stored bucket list: it is
// always 31, so all buckets are written and read back; setCount moves the
// purge cursor and marks the node changed, but leaves it at 31.
//
// Stored form (the persistent object's, through the member list):
//   flags word     with 0x0040 set: the mark of a hash node, so that a
//                  stored hash node, root or nested, is read back as one
//                  (ReadCollection) rather than as an inner node
//   "Entry Count"  Short, tag 'VNcn', 31
//   "Fruit Count"  Long, tag 0x5AC06663 (in formats that keep it)
//   "Level"        transient, tag 'levl': nothing stored
//   "Entry"        tag 'VNet', 31 buckets of "Mark" (tag 0xF2C00000, 4 or
//                  8 bytes) and "Class ID" (tag 0x5AC20000, written as an
//                  ID); "Node" (tag 0x01C10000) is not stored
// A stored node that is not exactly this (another bucket count, a bucket
// in use without a Mark, a negative Fruit Count, a leaf flag, a nested
// node without a hash node above it or deeper than kMaxLevel, a bucket
// whose class or stored node does not fit the tree) is refused with the
// fatal error.
//
// Errors: nothing here catches; gates and busy guards taken end on the way
// out. An insertion that would need more nesting than kMaxLevel allows
// (more entries than a leaf holds whose hash values agree in every digit
// the levels use) prints "Hash nodes nested too deeply!" and throws
// kVorHashTooDeep before anything changes. An entry for which the tree's
// key manager makes no key cannot be placed: "OS Error!" (-3), before
// anything changes.
#ifndef VOR_TREES_VORHASHNODE_H
#define VOR_TREES_VORHASHNODE_H

#include "trees/VorInodeEntry.h"
#include "trees/VorTnode.h"

class CVorKey;

// The code an insertion throws when the hash levels cannot separate a full
// bucket's entries ('hdep').
constexpr VorCode kVorHashTooDeep = VorCode(VorFourCC('h', 'd', 'e', 'p'));

struct EVorHnodeEntry : EVorInodeEntry {
  static constexpr VorTag kClassIDTag = 0x5AC20000u;

  bool inUse() const { return fClassID != 0; }
  // Class ID 0, the node released, Mark 0.
  void clear();

  // "Mark", "Node", "Class ID" in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);

  VorClassID fClassID = 0;
};

class CVorHnode : public CVorTnode {
 public:
  static constexpr VorClassID kClassID = 0x81000480u;
  static constexpr VorLong kBuckets = 31;
  static constexpr VorLong kMaxLevel = 7;
  static constexpr VorUShort kHashFlag = 0x0040;
  static constexpr VorTag kLevelTag = 0x6C65766Cu;  // 'levl'

  // Empty buckets, Level 1, Fruit Count 0, the hash flag set.
  CVorHnode();
  ~CVorHnode() noexcept(false) override;

  // The factory of the metaclass: an empty hash node into `result`.
  static void New(CVorSwizzler& result);
  // As New; with a database the node is added to it (it gets a Mark).
  static void GetOne(TVorSwizzler<CVorHnode>& node, const CVorDatabase* database);
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  static CVorRecordMember* FMembers;

  // --- the persistent object ----------------------------------------------------
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  // Releases loaded children round robin from the purge cursor under the
  // budget; with every loaded child purged and some desperation, the node
  // itself.
  bool purge(CVorSwizzler& holder, VorLong* budget) const override;
  VorLong getChildOffset(const CVorPersistBase* child) const override;
  // With `deep`, the loaded children (with `force` every stored one) first;
  // a busy or detached (ID -1) node writes nothing and answers false.
  bool commit(CVorContainerStream* stream, bool force, bool move, bool deep) override;
  // The persistent object's read, checked as the header says; Level from
  // the parent.
  void readObject(CVorStream* stream, VorTag tag) override;
  VorLong forgetChildren(VorLong bucket) const override;
  void remove(CVorDatabase* database) override;

  // --- the collection -------------------------------------------------------------
  // The subtree of the key's bucket searched; an empty bucket yields this
  // node, the bucket as index, side and match 0 (a gate takes this node).
  // Without a key the search starts at the first leaf.
  void findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                 VorLong* side, VorLong* match, CVorPersistGate* gate) const override;
  VorLong getCount() const override { return kBuckets; }
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kBuckets; }
  void getNextChild(TVorSwizzler<CVorCollection>& child, VorLong index) const override;
  void getPrevChild(TVorSwizzler<CVorCollection>& child, VorLong index) const override;
  // A new hash node (Fruit Count 0) takes the full node `object`'s place as
  // the root; otherwise `index` is an empty bucket that gets a leaf, into
  // which the object goes.
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  // The emptied leaf of `bucket` goes; a node left with few objects gives
  // way to one leaf gathering them.
  void reallyDeleteEntry(CVorDoDBVerb& verb, VorLong bucket) override;
  void removeTemps(bool flag) override;  // nothing
  void setCount(VorLong count) override;
  // Bucket `index` takes the entry's node (moved), Mark and Class ID.
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  // --- the inner-node operations ------------------------------------------------------
  void collapse(CVorDoDBVerb& verb) override;                  // nothing
  void combine(CVorDoDBVerb& verb, VorLong childIndex) override;  // nothing
  // The leaf of `bucket` is full: a nested hash node takes its place and
  // its entries, then the entry goes in by its key. A bucket not full (or
  // empty) takes the entry by its key at once. `position` is not used.
  void addEntry(CVorDoDBVerb& verb, VorLong bucket, VorLong position, const EVorEntry* entry,
                const CVorPersistBase* object) override;

  // --- the hash node's own -------------------------------------------------------------
  // The bucket of a hash value at this node's Level.
  VorLong getHashOffset(VorULong hash) const;
  // The key the tree's key manager makes for `entry` ('vgek'), or none.
  static void GetIndexKey(TVorSwizzler<CVorKey>& key, const CVorDoDBVerb& verb,
                          const EVorEntry* entry);
  // Inserts an entry by its key (a new leaf for an empty bucket).
  void addObject(CVorDoDBVerb& verb, const EVorEntry* entry);
  // Spreads the entries of the full node `full` over this empty node's
  // buckets, each in key order in its leaf; `full` is left with none.
  void populate(CVorDoDBVerb& verb, CVorCollection* full);
  // Gathers the entries of all buckets into the leaf of the first bucket in
  // use (still linked to this node) into `leaf`: 1. Refuses with 0, nothing
  // changed, when a bucket holds a nested hash node, no bucket is in use,
  // or the entries would not fit.
  VorLong depopulate(TVorSwizzler<CVorCollection>& leaf, CVorDoDBVerb& verb);
  // The child at `bucket` gave way; this node gives way too when it is
  // left empty or its objects fit into one leaf.
  void nodeCollapsed(CVorDoDBVerb& verb, VorLong bucket);

  VorLong getLevel() const { return fLevel; }
  const EVorHnodeEntry& bucket(VorLong index) const;

 private:
  // Bucket `index` when in use, else none.
  EVorInodeEntry* childEntry(VorLong index) const override;
  // The node of bucket `index` (read when needed and checked against the
  // bucket); none for an empty bucket.
  void child(TVorSwizzler<CVorCollection>& node, VorLong index) const override;
  // The leaf made for the empty bucket `index`, into `leaf`.
  void addIndex(TVorSwizzler<CVorCollection>& leaf, CVorDoDBVerb& verb, VorLong index);
  // This node leaves the tree for `replacement` (none: for nothing): in its
  // parent's bucket, followed by the parent's nodeCollapsed, or at the head.
  void giveWay(CVorDoDBVerb& verb, CVorCollection* replacement);
  // Whether the hash levels below this one can separate the entries of the
  // full leaf `full` and `entry`; "OS Error!" for an entry without a key.
  bool canSeparate(const CVorDoDBVerb& verb, CVorCollection* full, const EVorEntry* entry) const;

  VorLong fLevel;
  mutable EVorHnodeEntry fBuckets[kBuckets];
};

#endif  // VOR_TREES_VORHASHNODE_H
