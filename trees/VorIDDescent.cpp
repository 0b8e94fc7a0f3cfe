// VorIDDescent.cpp: finding an ID's entry in a class extent's tree.
#include "trees/VorIDDescent.h"

#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorIDIndex.h"
#include "trees/VorInode.h"
#include "trees/VorTnode.h"

namespace {

bool IsInner(const CVorCollection* node) {
  return !node->isLeaf() && node->getClassID() == CVorTnode::kInodeClassID && node->getCount() > 0;
}

bool IsExtentLeaf(const CVorCollection* node) {
  return node->isLeaf() && node->getClassID() == CVorIDIndex::kClassID;
}

// The entries of an extent leaf, laid end to end (null for a leaf
// without entries or with more than it has room for).
const EVorEntryDirect* Entries(CVorCollection* leaf, VorLong count) {
  if (count <= 0 || count > leaf->getMaxCount()) return nullptr;
  return static_cast<const EVorEntryDirect*>(leaf->getEntry(0));
}

// The first ID of the subtree under `node`; false when the subtree is not
// made of inner nodes over extent leaves with entries.
bool FirstID(CVorCollection* node, VorObjectID& id) {
  TVorSwizzler<CVorCollection> at(node);
  while (!at->isLeaf()) {
    if (!IsInner(at)) return false;
    TVorSwizzler<CVorCollection> child;
    at->getNextChild(child, -1);
    if (child == nullptr) return false;
    at = child;
  }
  if (!IsExtentLeaf(at)) return false;
  const EVorEntryDirect* entries = Entries(at, at->getCount());
  if (entries == nullptr) return false;
  id = entries[0].fID;
  return true;
}

// How a descent chooses a child of an inner node: by the hints of the
// children's first IDs where they are set (kHinted), or by the first IDs
// themselves, read from the children's first leaves (kExact). Both learn
// the first IDs they read into the hints.
enum Choice { kHinted, kExact };

// The first ID under the child at `index` of the inner node `node`.
bool ChildFirstID(CVorCollection* node, VorLong index, Choice choice, VorObjectID& first) {
  const CVorInode* inner = static_cast<const CVorInode*>(node);
  if (choice == kHinted) {
    first = inner->getFirstIDHint(index);
    if (first != 0) return true;
  }
  TVorSwizzler<CVorCollection> child;
  node->getNextChild(child, index - 1);
  if (child == nullptr || !FirstID(child, first)) return false;
  inner->setFirstIDHint(index, first);
  return true;
}

// The answers of one descent; kRetry: a hinted descent that cannot tell
// (its hints may have led it astray).
enum Outcome { kFound, kAbsent, kUnknown, kRetry };

Outcome Descend(CVorCollection* root, VorObjectID id, Choice choice, TVorSwizzler<CVorCollection>& leaf,
                VorLong& index) {
  const Outcome unknown = choice == kHinted ? kRetry : kUnknown;
  TVorSwizzler<CVorCollection> node(root);
  while (!node->isLeaf()) {
    if (!IsInner(node)) return unknown;
    // The last child whose subtree starts at or below the ID; the first
    // child when none does (the ID is then below every entry).
    VorLong lo = 0, hi = node->getCount() - 1;
    while (lo < hi) {
      const VorLong mid = lo + (hi - lo + 1) / 2;
      VorObjectID first = 0;
      if (!ChildFirstID(node, mid, choice, first)) return unknown;
      if (first <= id) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    TVorSwizzler<CVorCollection> child;
    node->getNextChild(child, lo - 1);
    if (child == nullptr) return unknown;
    node = child;
  }
  if (!IsExtentLeaf(node)) return unknown;
  const VorLong count = node->getCount();
  if (count == 0 && node.get() == root) return kAbsent;
  const EVorEntryDirect* entries = Entries(node, count);
  if (entries == nullptr) return unknown;
  // The first entry at or above the ID.
  VorLong lo = 0, hi = count;
  while (lo < hi) {
    const VorLong mid = lo + (hi - lo) / 2;
    if (entries[mid].fID < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < count && entries[lo].fID == id) {
    leaf = node;
    index = lo;
    return kFound;
  }
  // Hints may have chosen the wrong leaf: an ID missing from the leaf is
  // known absent only when it lies strictly between the leaf's first and
  // last IDs, where no other leaf of the tree can hold it.
  if (choice == kHinted && !(count > 0 && entries[0].fID < id && id < entries[count - 1].fID)) return kRetry;
  return kAbsent;
}

}  // namespace

VorIDDescent VorDescendToID(CVorCollection* root, VorObjectID id, TVorSwizzler<CVorCollection>& leaf,
                            VorLong& index) {
  leaf = nullptr;
  index = 0;
  if (root == nullptr) return kVorIDDescentAbsent;
  Outcome outcome = Descend(root, id, kHinted, leaf, index);
  // The exact descent also mends the hints that misled the hinted one: the
  // two bisections of a node part at the first child whose hint compares
  // otherwise than its first ID, and the exact one reads that child.
  if (outcome == kRetry) outcome = Descend(root, id, kExact, leaf, index);
  switch (outcome) {
    case kFound: return kVorIDDescentFound;
    case kAbsent: return kVorIDDescentAbsent;
    default: return kVorIDDescentUnknown;
  }
}
