// VorFreeList.h: the free-space list of a database file.
//
// Every stretch of a database file that no stored item occupies is listed
// in one persistent tree of free extents (mark and length), kept in
// ascending mark order and stored in the file like every other tree; the
// database holds its head (reached through objects/VorDatabaseSeams.h). All
// file space of stored objects, tree nodes and blobs is taken and given
// back through the static operations below; the persistent objects and
// blobs reach them through objects/VorFreeListSeams.h, which the start-up
// (VorFreeListStaticInit) fills with them.
//
//   GetSpace        an extent of at least the size: exactly the rounded
//                   size anywhere in the list first, else the first one in
//                   mark order that is long enough, else (or always, while
//                   the database's fast-allocation count is above 0) the
//                   file grows at its end
//   GetSpaceBefore  takes an extent out of the list only (the file never
//                   grows): its mark not above a limit (0: none), with
//                   exact-only of exactly the rounded size
//   FreeSpace       gives an extent back: merged with the free extents it
//                   touches on either side (also across leaves), cut off the
//                   file when it reaches the end, otherwise listed; an
//                   extent that starts past the end of the file, or a cut
//                   that would reach into the header, is damage and
//                   refused ("OS Error!") with nothing changed; so is one
//                   that overlaps an extent the list holds next to where it
//                   goes ("Freed space overlaps listed free space!"), which
//                   would otherwise be handed out twice
//   DeferFreeSpace  queues a free as a chore (trees/VorFreeSpaceChore.h)
//
// Lengths are rounded up to multiples of 8 (1 to 8 give 8, 9 gives 16).
//
// Invariants of the list: within a leaf the entries are in strictly
// ascending mark order and do not overlap; along the chain of leaves the
// marks keep rising; no two listed extents touch; no listed extent reaches
// the end of the file. What a caller must guarantee: an extent is freed
// only once, and only when nothing of it is listed.
//
// Re-entry: the database's free-list busy flag is set while one of these
// operations changes the tree. Meanwhile GetSpaceBefore answers 0 (so a node
// that a split adds takes its space from the end of the file) and FreeSpace
// is deferred (so a node that a deletion removes gives its space back
// through a chore). A leaf held pinned (busy flag 0x0200) is never changed:
// a free that needs it waits as a chore, an allocation passes it by. Every
// leaf an operation changes is pinned by a change gate meanwhile. The busy
// flag, the pins and the references are put back on every way out, also
// when an exception passes; the tree keeps the changes that were complete.
//
// Leaf node CVorFreeList: class ID 0x81000095, a CVorNode with 32 free
// extents (the inner nodes are CVorInode). Stored form, through the
// member list: the persistent-object part, "Entry Count" (Short, tag
// 'VNcn'), then "Entry" (tag 'VNet'): Entry Count pairs of
//   "Mark"    tag 0xF2C00000  a mark: 4 bytes, or 8 with the upper half 0
//                             when the file's mark level is above 4
//   "Length"  tag 'plen'      stored as a mark as well
// A stored count outside 0 .. 32 is refused ("OS Error!") by the list
// member before any entry is read.
#ifndef VOR_TREES_VORFREELIST_H
#define VOR_TREES_VORFREELIST_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorEntry.h"
#include "trees/VorNode.h"

class CVorFreeSpaceKey;

// One free extent.
struct EVorFreeListEntry : EVorEntry {
  static constexpr VorTag kMarkTag = 0xF2C00000u;
  static constexpr VorTag kLengthTag = VorFourCC('p', 'l', 'e', 'n');

  VorMark fMark = 0;     // the first free byte
  VorULong fLength = 0;  // a multiple of 8 for every extent the list makes

  // The end of the extent (no 32-bit wrap).
  uint64_t end() const { return uint64_t(fMark) + fLength; }

  // "Mark" and "Length" (both mark members) in front of the members of
  // `more`, the record given the offset, tag and name.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

class CVorFreeList : public CVorNode {
 public:
  static constexpr VorClassID kClassID = 0x81000095u;
  static constexpr VorLong kCapacity = 32;
  // The head identifier the database's free-list head is reached with.
  static constexpr VorLong kHeadTag = 5;

  CVorFreeList();
  ~CVorFreeList() noexcept(false) override;

  // The factory of the metaclass: a new, empty leaf into `result`.
  static void New(CVorSwizzler& result);
  // The class record: the extent list after "Entry Count".
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  // --- the persistent object and the collection ------------------------------------
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  // Its purge is the persistent object's: a dirty leaf stays at every
  // level.
  VorLong staysThrough(VorDesperation level) const override;
  // The merging search. The key must be a CVorFreeSpaceKey (else "OS
  // Error!"). Relation 4 (index 0): the extent lies before this leaf and
  // does not touch it; 1 (index = count): after it, not touching. Otherwise
  // the leaf settles the extent itself (merged with what it touches, cut
  // off the file at its end, or listed; deferred when a leaf it needs is
  // pinned; the outcome goes back in the key) and answers 2. An empty leaf
  // answers 1. The match code is not written; for relations 1 and 4 a gate
  // takes the leaf.
  void findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                 VorLong* side, VorLong* match, CVorPersistGate* gate) const override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  // Copies the Mark and Length of `entry` into entry `index`.
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  // Entry `index` (0 .. 31; "OS Error!" otherwise).
  EVorFreeListEntry& entry(VorLong index);
  const EVorFreeListEntry& entry(VorLong index) const;

  // --- the free-space operations ---------------------------------------------------
  static VorMark GetSpace(CVorDatabase* database, VorLong size);
  static VorMark GetSpaceBefore(CVorDatabase* database, VorLong size, VorMark limit, bool exactOnly);
  // A length of 0 or less does nothing.
  static void FreeSpace(CVorDatabase* database, VorMark mark, VorLong length);
  static void DeferFreeSpace(CVorDatabase* database, VorMark mark, VorLong length);
  // The free of a waiting chore: true when it is done now; false when it
  // would have to wait again (nothing is queued then, and no other chore
  // is run).
  static bool PerformDeferredFree(CVorDatabase* database, VorMark mark, VorLong length);
  // n rounded up to a multiple of 8 (n >= 1).
  static VorULong RoundLength(VorLong n);

  // The class record, built by the start-up step; the class's metaclass
  // is a row of the start-up's registration list (Source/Linux/Alone/
  // LinuxClasses.cpp).
  static CVorRecordMember* FMembers;

 private:
  // The extent of `key` meets this leaf's range: merged, cut or listed.
  void settle(const CVorFreeSpaceKey& key);
  // The extent touches entry `index` from below / from above.
  void mergeBelow(const CVorFreeSpaceKey& key, VorLong index);
  void mergeAbove(const CVorFreeSpaceKey& key, VorLong index);
  // When this leaf or the neighbour it would merge with is pinned, the free
  // waits (the leaf is marked changed) and the answer is true.
  bool mustWait(const CVorFreeSpaceKey& key, const CVorFreeList* neighbour);
  // After a merge into entry `index`: cut off the file when it reaches the
  // end, else the leaf is marked changed.
  void finishMerge(CVorDatabase* database, VorLong index);

  EVorFreeListEntry fEntries[kCapacity];
};

// The free list's share of the ordered start-up: its member record (built
// when missing), and the file-space seams of the persistent objects filled
// with the operations above. The exit puts the seams back to null, empties
// the key pool and forgets the record, which stays in the list of member
// records until the environment's clean-up deletes it; the next start-up
// builds a new one.
void VorFreeListStaticInit();
void VorFreeListStaticExit();

#endif  // VOR_TREES_VORFREELIST_H
