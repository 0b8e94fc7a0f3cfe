// VorIDDescent.h: the entry of an object ID in a class extent's tree (leaves
// of CVorIDIndex under inner nodes), found by comparing IDs alone.
//
// A search by key asks the key to compare itself with entries through the
// nodes' value calls at every step; finding one ID needs none of that: the
// leaves keep their entries in ascending ID order (signed, as the ID key
// orders them) and the inner nodes their children in the order of their
// subtrees. Inner nodes hold no keys, so a child's subtree is known to start
// at the first entry of its first leaf: the descent bisects the children on
// that ID (the last child starting at or below the ID holds it if any does)
// and ends with a bisection of the leaf's entries. Reading a child's first
// leaf costs a node visit (and a cache miss) per probe, so each inner entry
// keeps the first ID it last had as a hint (EVorInodeEntry): the descent
// bisects on the hints first and trusts where they lead only when the leaf
// holds the ID or proves it absent; otherwise it descends again on the
// first IDs themselves, which also mends the hints.
//
// Nodes are read from the file as the descent needs them, as any search
// reads them. The caller gives the root of the tree; it guarantees nothing
// about the tree's shape: a node that is neither an inner node nor an
// ID-index leaf, an inner node without children or a leaf below the root
// without entries ends the descent with kVorIDDescentUnknown, so that the
// caller can take its general search instead.
#ifndef VOR_TREES_VORIDDESCENT_H
#define VOR_TREES_VORIDDESCENT_H

#include "runtime/VorTypes.h"
#include "runtime/VorSwizzler.h"

class CVorCollection;

enum VorIDDescent {
  kVorIDDescentFound,    // `leaf` and `index` name the entry of the ID
  kVorIDDescentAbsent,   // no entry of the tree has the ID
  kVorIDDescentUnknown,  // the tree is not made as described above
};

VorIDDescent VorDescendToID(CVorCollection* root, VorObjectID id, TVorSwizzler<CVorCollection>& leaf,
                            VorLong& index);

#endif  // VOR_TREES_VORIDDESCENT_H
