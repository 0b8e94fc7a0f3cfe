// VorChildCommit.h: VorCommitChildren, the commit pass of an inner node of
// either kind (trees/VorInode.h, trees/VorHashNode.h) over its children.
//
// Each loaded child commits itself (with `force`, a child not loaded is read
// first so that it can be written again). When the commit moved a child
// (`move`, a compacting commit), the parent is told: a child that left the
// tree makes the parent dirty, and another child may now stand in its slot,
// which the pass then visits; a child with a new mark has it recorded in its
// slot. The slot rules differ between the node kinds, so the caller hands
// them in as `slots`, with these members:
//
//   VorLong count()                       the slots to visit (asked again
//                                         after each, as the count may fall)
//   bool skip(VorLong i)                  a slot that holds no child
//   TVorSwizzler<CVorCollection> loaded(VorLong i)
//                                         the child loaded in the slot, or null
//   void load(TVorSwizzler<CVorCollection>& node, VorLong i)
//                                         reads the slot's child
//   bool refilled(VorLong i, const CVorCollection* left)
//                                         after `left` left the tree: whether
//                                         another child now stands at i
//   void moved(CVorCollection* node, VorLong i)
//                                         records the child's new mark
//
// What a caller must guarantee: the parent holds itself for the pass, and
// the pass runs only for a deep commit.
#ifndef VOR_TREES_VORCHILDCOMMIT_H
#define VOR_TREES_VORCHILDCOMMIT_H

#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorPlaceWalk.h"

class CVorContainerStream;

// Answers whether anything was written or moved.
template <class Slots>
bool VorCommitChildren(CVorCollection& parent, Slots& slots, CVorContainerStream* stream, bool force,
                       bool move, bool deep) {
  bool result = false;
  CVorPlaceWalk walk(CVorPlaceWalk::Commit());
  for (VorLong i = 0; i < slots.count(); ++i) {
    if (slots.skip(i)) continue;
    TVorSwizzler<CVorCollection> node = slots.loaded(i);
    if (node == nullptr && force) {
      slots.load(node, i);
      walk.meet(node);
    }
    if (node == nullptr) continue;
    const VorMark before = node->getMark();
    if (node->commit(stream, force, move, deep)) result = true;
    if (!move || node->getMark() == before) continue;
    result = true;
    if (node->getMark() == 0) {
      parent.setDirty(kVorChanged, nullptr);
      if (slots.refilled(i, node.get())) --i;
    } else {
      slots.moved(node.get(), i);
    }
  }
  return result;
}

#endif  // VOR_TREES_VORCHILDCOMMIT_H
