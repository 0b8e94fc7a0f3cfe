// VorIDDescent.cpp: finding an ID's entry in a class extent's tree.
#include "trees/VorIDDescent.h"

#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorIDIndex.h"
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

}  // namespace

VorIDDescent VorDescendToID(CVorCollection* root, VorObjectID id, TVorSwizzler<CVorCollection>& leaf,
                            VorLong& index) {
  leaf = nullptr;
  index = 0;
  if (root == nullptr) return kVorIDDescentAbsent;
  TVorSwizzler<CVorCollection> node(root);
  while (!node->isLeaf()) {
    if (!IsInner(node)) return kVorIDDescentUnknown;
    // The last child whose subtree starts at or below the ID; the first
    // child when none does (the ID is then below every entry).
    VorLong lo = 0, hi = node->getCount() - 1;
    while (lo < hi) {
      const VorLong mid = lo + (hi - lo + 1) / 2;
      TVorSwizzler<CVorCollection> child;
      node->getNextChild(child, mid - 1);
      VorObjectID first = 0;
      if (child == nullptr || !FirstID(child, first)) return kVorIDDescentUnknown;
      if (first <= id) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    TVorSwizzler<CVorCollection> child;
    node->getNextChild(child, lo - 1);
    if (child == nullptr) return kVorIDDescentUnknown;
    node = child;
  }
  if (!IsExtentLeaf(node)) return kVorIDDescentUnknown;
  const VorLong count = node->getCount();
  if (count == 0 && node.get() == root) return kVorIDDescentAbsent;
  const EVorEntryDirect* entries = Entries(node, count);
  if (entries == nullptr) return kVorIDDescentUnknown;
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
  if (lo == count || entries[lo].fID != id) return kVorIDDescentAbsent;
  leaf = node;
  index = lo;
  return kVorIDDescentFound;
}
