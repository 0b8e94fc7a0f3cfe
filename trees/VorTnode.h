// VorTnode.h: CVorTnode, the base of inner nodes.
//
// An inner node holds references to child nodes, not entries for objects.
// This base adds the Fruit Count, the number of objects in the leaves under
// the node, and keeps it right along the parent chain: every change of a
// leaf's entry count reaches each inner node above it (incrementFruitCount
// passes a change on to the parent), so every inner node stays equal to
// the number of objects below it.
//
// Fields after CVorNode's:
//   Fruit Count  signed 32-bit (stored as "Fruit Count", Long, tag
//                0x5AC06663, read only from formats that keep it)
//
// It appends three operations after the collection's: collapse (an inner
// node with at most one child leaves the tree), combine (an underfull
// child is merged with a sibling) and addEntry (a full child is split);
// CVorInode (trees/VorInode.h) implements them. The inner-node class of
// every tree is CVorInode: GetByClassID makes one whatever class ID it is
// given, GetTreeClassID names it.
//
// Every inner node, the ordered inner node and the hash node alike, keeps
// its children in entries with a Mark and a loaded node (trees/
// VorInodeEntry.h). The walks through them that do not depend on how the
// children are ordered live here, on two accessors a subclass gives:
// childEntry (the entry of a child slot, or none where no child stands) and
// child (the child of a slot, read when needed). A slot is one of
// 0 .. getCount() - 1.
#ifndef VOR_TREES_VORTNODE_H
#define VOR_TREES_VORTNODE_H

#include "trees/VorInodeEntry.h"
#include "trees/VorNode.h"

class CVorTnode : public CVorNode {
 public:
  static constexpr VorTag kFruitCountTag = 0x5AC06663u;
  static constexpr VorClassID kInodeClassID = 0x81000080u;

  // A CVorNode with the leaf flag cleared and Fruit Count 0.
  CVorTnode();

  VorLong getFruitCount() const override { return fFruitCount; }
  // Fruit Count += delta, the node marked changed; unless the node is the
  // root, the parent (held under a type-3 gate) gets the same delta.
  void incrementFruitCount(VorLong delta) override;

  virtual void collapse(CVorDoDBVerb& verb) = 0;
  virtual void combine(CVorDoDBVerb& verb, VorLong childIndex) = 0;
  // Splits the full child at `childIndex` and inserts the entry at
  // `position` of it; nothing here.
  virtual void addEntry(CVorDoDBVerb& verb, VorLong childIndex, VorLong position,
                        const EVorEntry* entry, const CVorPersistBase* object);

  void setFruitCount(VorLong count) { fFruitCount = count; }

  // --- the walks through the children ------------------------------------------------
  // The child of slot `index` as an object.
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  // The fruit counts of the slots ahead of `index` in the walk's direction
  // (slots outside 0 .. getCount() - 1 count nothing), plus what is ahead
  // of this node in its parent.
  VorLong getEntryPosition(VorLong index, bool forward) const override;
  // The first (last) leaf under the first (last) slot in use.
  void getFirstLeaf(TVorSwizzler<CVorCollection>& leaf) const override;
  void getLastLeaf(TVorSwizzler<CVorCollection>& leaf) const override;
  // The loaded children first (with `deep` every stored one), then this
  // node itself when there is a visit.
  VorULong doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool deep,
                   VorLong value) override;
  // The node joins `database`; its loaded children not yet stored join it
  // too, and every loaded child's Mark is copied into its entry.
  bool add(CVorDatabase* database) override;
  // Every slot in use forgets its child, then the node reverts.
  bool revert(CVorDatabase* database) override;

  // A new inner node (CVorInode), added to `database` when one is given.
  static void GetByClassID(TVorSwizzler<CVorTnode>& node, VorClassID classID,
                           const CVorDatabase* database);
  // The inner-node class of every tree: 0x81000080.
  static VorClassID GetTreeClassID(VorClassID classID);
  // Puts "Fruit Count" in front of `record` and goes on with CVorNode's.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

 protected:
  // The entry of slot `index` (0 <= index < getCount()); null where no
  // child stands in it.
  virtual EVorInodeEntry* childEntry(VorLong index) const = 0;
  // The child of slot `index`, read when needed; null where none stands.
  virtual void child(TVorSwizzler<CVorCollection>& node, VorLong index) const = 0;

 private:
  // The first (`forward`) or last leaf under the first or last slot in use.
  void endLeaf(TVorSwizzler<CVorCollection>& leaf, bool forward) const;

  VorLong fFruitCount;

  friend struct CVorNodeOffsets;
};

#endif  // VOR_TREES_VORTNODE_H
