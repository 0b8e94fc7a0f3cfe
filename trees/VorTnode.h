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
#ifndef VOR_TREES_VORTNODE_H
#define VOR_TREES_VORTNODE_H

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

  // A new inner node (CVorInode), added to `database` when one is given.
  static void GetByClassID(TVorSwizzler<CVorTnode>& node, VorClassID classID,
                           const CVorDatabase* database);
  // The inner-node class of every tree: 0x81000080.
  static VorClassID GetTreeClassID(VorClassID classID);
  // Puts "Fruit Count" in front of `record` and goes on with CVorNode's.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

 private:
  VorLong fFruitCount;

  friend struct CVorNodeOffsets;
};

#endif  // VOR_TREES_VORTNODE_H
