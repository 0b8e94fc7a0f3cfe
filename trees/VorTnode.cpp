// VorTnode.cpp: the inner-node base and its fruit counts.
#include "trees/VorTnode.h"

#include "objects/VorFieldOffset.h"
#include "objects/VorFruitCountMember.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "trees/VorInode.h"
#include "trees/VorNodeOffsets.h"
#include "trees/VorPlaceWalk.h"

// Only the leaf bit is cleared; the other flags set by the base constructor stay.
CVorTnode::CVorTnode() : fFruitCount(0) { setFlags(VorUShort(getFlags() & ~kLeafFlag)); }

// Climbs one level per call until it reaches a root or a node without a parent. One object added
// under a leaf three levels down sends +1 through each inner node above it; a removal sends a
// negative delta the same way.
void CVorTnode::incrementFruitCount(VorLong delta) {
  fFruitCount += delta;
  setDirty(kVorChanged, nullptr);
  if (isRoot()) return;
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  // Declared before the gate, so the parent's reference is released only after the gate has ended.
  TVorSwizzler<CVorCollection> hold(parent);
  CVorPersistGate gate(parent, kVorGateChange);
  parent->incrementFruitCount(delta);
}

void CVorTnode::addEntry(CVorDoDBVerb&, VorLong, VorLong, const EVorEntry*, const CVorPersistBase*) {}

// --- the walks through the children ------------------------------------------------------

void CVorTnode::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  TVorSwizzler<CVorCollection> node;
  child(node, index);
  object = node.get();
}

// With child fruit counts 3, 5, 2 and index 1, forward gives 3 and backward gives 2, before the
// parent's share is added. The child at index itself is never counted.
VorLong CVorTnode::getEntryPosition(VorLong index, bool forward) const {
  VorLong position = 0;
  const VorLong first = forward ? 0 : index + 1;
  const VorLong end = forward ? index : getCount();
  // The clamp and the second bound let an index outside the slots pass: -1 going backward starts
  // at slot 0 and counts them all.
  for (VorLong i = first < 0 ? 0 : first; i < end && i < getCount(); ++i) {
    TVorSwizzler<CVorCollection> node;
    child(node, i);
    if (node != nullptr) position += node->getFruitCount();
  }
  // The parent is asked by this node's ID, not by a slot number, and the recursion ends at the
  // node without a parent.
  CVorCollection* parent = parentNode();
  if (parent != nullptr) position += parent->getEntryPosition(getID(), forward);
  return position;
}

void CVorTnode::getFirstLeaf(TVorSwizzler<CVorCollection>& leaf) const { endLeaf(leaf, true); }

void CVorTnode::getLastLeaf(TVorSwizzler<CVorCollection>& leaf) const { endLeaf(leaf, false); }

// Backward with four slots tries 3, 2, 1, 0. Only the first slot in use is followed: if its child
// is null or has no leaf below, the answer stays null and no later slot is tried.
void CVorTnode::endLeaf(TVorSwizzler<CVorCollection>& leaf, bool forward) const {
  leaf = nullptr;
  const VorLong n = getCount();
  for (VorLong k = 0; k < n; ++k) {
    const VorLong i = forward ? k : n - 1 - k;
    if (childEntry(i) == nullptr) continue;
    TVorSwizzler<CVorCollection> node;
    child(node, i);
    if (node == nullptr || node->isLeaf()) {
      leaf = node;
    } else {
      node->getEndLeaf(leaf, forward);
    }
    return;
  }
}

// Children are visited before their parent, and the first nonzero answer ends the whole walk,
// passing up unchanged through every level.
VorULong CVorTnode::doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool deep,
                            VorLong value) {
  result = nullptr;
  // Keeps this node alive should the visits below release other references to it.
  TVorSwizzler<CVorCollection> hold(this);
  CVorPlaceWalk walk(CVorPlaceWalk::DoUntil());
  for (VorLong i = 0; i < getCount(); ++i) {
    const EVorInodeEntry* entry = childEntry(i);
    if (entry == nullptr) continue;
    TVorSwizzler<CVorCollection> node = entry->fNode;
    // A shallow walk skips children that are not in memory; only a deep one reads them.
    if (node == nullptr && deep) child(node, i);
    if (node == nullptr) continue;
    // Must come before the descent, so that a place named twice is refused before its subtree is
    // walked again.
    walk.meet(node);
    const VorULong answer = node->doUntil(result, visit, data, deep, value);
    if (answer != 0) return answer;
  }
  if (visit == nullptr) return 0;
  return CVorPersistBase::doUntil(result, visit, data, deep, value);
}

bool CVorTnode::add(CVorDatabase* database) {
  CVorCollection::add(database);
  for (VorLong i = 0; i < getCount(); ++i) {
    EVorInodeEntry* entry = childEntry(i);
    CVorCollection* node = entry == nullptr ? nullptr : entry->fNode.get();
    // A child already stored keeps its extent.
    if (node == nullptr) continue;
    if (node->getMark() == 0) node->add(database);
    // Copied after the add, so a Mark the child received just now reaches the entry too.
    entry->fMark = node->getMark();
  }
  return true;
}

// The children are dropped first, going by the count the node holds before the base revert runs.
bool CVorTnode::revert(CVorDatabase* database) {
  for (VorLong i = 0; i < getCount(); ++i) {
    if (childEntry(i) != nullptr) forgetChildren(i);
  }
  return CVorPersistBase::revert(database);
}

// --- making -------------------------------------------------------------------------------

void CVorTnode::GetByClassID(TVorSwizzler<CVorTnode>& node, VorClassID, const CVorDatabase* database) {
  TVorSwizzler<CVorInode> inner;
  CVorInode::GetOne(inner, database);
  node = inner.get();
}

VorClassID CVorTnode::GetTreeClassID(VorClassID) { return kInodeClassID; }

CVorRecordMember* CVorTnode::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  // Joined ahead of the call to CVorNode, whose fields come before Fruit Count in the finished
  // record.
  CVorMember* fruit =
      new CVorFruitCountMember(CVorNodeOffsets::Get().fruit, kFruitCountTag, "Fruit Count");
  record = CVorRecordMember::JoinMembers(fruit, record);
  return CVorNode::CreateMetadata(record, classID);
}

const CVorNodeOffsets& CVorNodeOffsets::Get() {
  // Built on the first call and kept; the probe node is gone once the lambda returns. The
  // initializers must follow the field order of CVorNodeOffsets.
  static const CVorNodeOffsets offsets = [] {
    CVorInode probe;
    return CVorNodeOffsets{VorFieldOffset(probe, &probe.fCount), VorFieldOffset(probe, &probe.fFruitCount),
                           VorFieldOffset(probe, &probe.fEntries[0])};
  }();
  return offsets;
}
