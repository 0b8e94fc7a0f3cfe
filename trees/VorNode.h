// VorNode.h: CVorNode, the base of every node class with a fixed array of
// entries.
//
// All leaf classes (the ID leaves, the typed index nodes, the catalogue,
// subclass-list, laundry and free-list nodes) and, through CVorTnode, the
// inner nodes derive from it. It keeps the entry count and owns the two
// operations that change it and keep the tree in shape:
//
//   insertEntry        puts an entry at an index; a full node is split
//                      through its parent, a full root first gets a new
//                      inner root above it (the tree grows at the top)
//   reallyDeleteEntry  takes an entry out; an underfull node asks its parent
//                      to merge it with a sibling, an inner node left with
//                      at most one child collapses, an empty node leaves its
//                      parent (or empties the tree when it is the root)
//
// Fields after the collection's:
//   Entry Count   signed 16-bit, 0 .. getMaxCount() (stored as "Entry
//                 Count", Short, tag 'VNcn'; a stored count outside 0 ..
//                 capacity is refused by the entry list member)
//   purge cursor  unsigned 16-bit, where the next purge starts; kept on the
//                 same entry when entries move (not stored)
//   remembered round  what the last purge round found, so that a round
//                 over entries that can only stay is not walked again
//                 (purgeRememberedRound; not stored)
// The entries are an array each concrete class declares after these
// fields; this class reaches them only through the virtual entry
// operations.
//
// Stored form: the persistent-object part, "Entry Count", then the members
// of the concrete class (its "Entry" list last but one or last).
//
// Guards: every change holds the nodes it works on busy (busy guards and
// type-3 gates) and puts the busy bits back on every way out; a busy node
// is not merged away, purged or written meanwhile.
#ifndef VOR_TREES_VORNODE_H
#define VOR_TREES_VORNODE_H

#include <functional>

#include "trees/VorCollection.h"

class CVorNode : public CVorCollection {
 public:
  static constexpr VorTag kEntryCountTag = VorFourCC('V', 'N', 'c', 'n');
  static constexpr VorLong kDefaultCapacity = 32;

  // Entry Count 0, purge cursor 0.
  CVorNode();

  VorLong getCount() const override { return fCount; }
  VorLong getFruitCount() const override { return fCount; }
  VorLong getMaxCount() const override;  // 32
  // Sets the Entry Count and marks the node changed; the purge cursor goes
  // back to 0 when it is not below the new count. The same count changes
  // nothing.
  void setCount(VorLong count) override;
  void insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                   const CVorPersistBase* object) override;
  void reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) override;
  void removeTemps(bool flag) override;

  // The count as read from a file (the caller has checked it against the
  // capacity); nothing is marked changed.
  void loadCount(VorShort count) { fCount = count; }
  VorUShort getPurgeCursor() const { return fPurgeCursor; }
  void setPurgeCursor(VorUShort cursor) const { fPurgeCursor = cursor; }
  // One round of the entries from the purge cursor, for the purge of a
  // node class whose entries hold children or objects: `purgeEntry(i)`
  // answers whether entry i is purged (it takes its own gate). A round
  // that the budget ends leaves the cursor on the entry after the last one
  // purged. Answers whether every entry was purged before the budget ran
  // out.
  bool purgeEntriesFromCursor(VorLong* budget, const std::function<bool(VorLong)>& purgeEntry) const;

  // How an entry came out of a purge round (the answer of `purgeEntry` in
  // purgeRememberedRound): it holds nothing loaded now (nothing was, or it
  // was dropped); it keeps something that may go at any time (busy, held
  // elsewhere); or else it keeps something that stays, through the
  // desperation level answered, until something below the node turns
  // clean or comes under it (it is dirty, or kept at those levels, with
  // everything below it; see CVorCollection::staysThrough).
  static constexpr VorLong kPurgeDone = 3;
  static constexpr VorLong kPurgeHeld = -1;
  // The round of purgeEntriesFromCursor, remembered. A whole round in
  // which no entry was held is remembered with its answer, up to the
  // lowest level its entries stay through; the next round at such a level
  // gives the same answer without walking while nothing below the node has
  // turned clean (CVorRecyclable::NoteCleaned) or come under it
  // (noteChildCame): it would purge nothing and end where it starts,
  // leaving the cursor as it is. So recycling over dirty entries costs a
  // walk only when what could go has changed.
  bool purgeRememberedRound(VorLong* budget, const std::function<VorLong(VorLong)>& purgeEntry) const;
  // Whether the last round is remembered for `level` (roundStays: and
  // held nothing); its answer and the highest level it holds for.
  bool roundRemembered(VorDesperation level) const;
  bool roundStays(VorDesperation level) const { return roundRemembered(level) && fRoundHeld < 0; }
  bool rememberedAnswer() const { return fRoundHeld < 0 && fRoundAllDone; }
  VorLong rememberedThrough() const { return VorLong(fRoundLevel) - 1; }
  // Forgets the remembered round, here and in every node above.
  void noteChildCame() override;

  // Puts "Entry Count" in front of `record` and completes the class record
  // through the persistent base; answers it.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  // An insertion into a node with room (the count raised, the entries from
  // `index` shifted up, the entry written, fruit counts raised, the purge
  // cursor kept on its entry); the caller holds the node busy and marks it
  // changed.
  void insertWithRoom(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                      const CVorPersistBase* object);

 private:
  // The full root gets a new inner root, then splits under it.
  void splitRoot(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                 const CVorPersistBase* object);
  // The full non-root node is split by its parent.
  void splitThroughParent(CVorDoDBVerb& verb, CVorCollection* parent, VorLong index,
                          const EVorEntry* entry, const CVorPersistBase* object);

  VorShort fCount;
  mutable VorUShort fPurgeCursor;  // purge is const
  // The remembered round: CVorRecyclable::FCleanings when it was walked,
  // its level + 1 (0: none) and its answer. Not stored.
  mutable VorULong fRoundCleanings = 0;
  mutable unsigned char fRoundLevel = 0;
  mutable bool fRoundAllDone = false;  // with one held: every other entry done
  mutable VorShort fRoundHeld = -1;    // the one entry held, -1 when none

  friend struct CVorNodeOffsets;
};

#endif  // VOR_TREES_VORNODE_H
