// VorNodeOffsets.h: the byte offsets of the node fields that member records
// describe, taken once from an inner node on the stack (counted from the
// persistent-object base, as members count them). Every node class derives
// from CVorNode by single inheritance, so the offsets of the CVorNode and
// CVorTnode fields are the same in all of them.
#ifndef VOR_TREES_VORNODEOFFSETS_H
#define VOR_TREES_VORNODEOFFSETS_H

#include "runtime/VorTypes.h"

struct CVorNodeOffsets {
  VorLong count;        // CVorNode's Entry Count
  VorLong fruit;        // CVorTnode's Fruit Count
  VorLong innerEntries; // CVorInode's entry array

  static const CVorNodeOffsets& Get();
};

#endif  // VOR_TREES_VORNODEOFFSETS_H
