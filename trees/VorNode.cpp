// VorNode.cpp: insertion and deletion in nodes with a fixed entry array.
#include "trees/VorNode.h"

#include <algorithm>

#include "objects/VorBusyGuard.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "trees/VorHead.h"
#include "trees/VorNodeOffsets.h"
#include "trees/VorTnode.h"

namespace {

// The busy bit recorded at the start of insertEntry, cleared for the call
// and put back at its end, also when an exception passes.
class BusyCleared {
 public:
  explicit BusyCleared(CVorPersistBase* node) : fNode(node), fWasBusy(node->isBusy()) {
    node->setBusy(false);
  }
  ~BusyCleared() { fNode->setBusy(fWasBusy); }
  BusyCleared(const BusyCleared&) = delete;
  BusyCleared& operator=(const BusyCleared&) = delete;

 private:
  CVorPersistBase* fNode;
  bool fWasBusy;
};

// The inner node above `node`, which a node below the root must have.
CVorTnode* InnerParent(const CVorCollection* node) {
  auto* parent = dynamic_cast<CVorTnode*>(node->getParent());
  if (parent == nullptr) VorFail("OS Error!");
  return parent;
}

// The parent's fruit counts change by `delta` under a change gate.
void RaiseParentFruit(const CVorCollection* node, VorLong delta) {
  CVorTnode* parent = InnerParent(node);
  TVorSwizzler<CVorCollection> hold(parent);
  CVorPersistGate gate(parent, kVorGateChange);
  parent->incrementFruitCount(delta);
}

}  // namespace

CVorNode::CVorNode() : fCount(0), fPurgeCursor(0) {}

VorLong CVorNode::getMaxCount() const { return kDefaultCapacity; }

void CVorNode::setCount(VorLong count) {
  if (count == fCount) return;
  if (fPurgeCursor >= count) fPurgeCursor = 0;
  fCount = VorShort(count);
  fRoundLevel = 0;  // the remembered round was of other entries
  setDirty(kVorChanged, nullptr);
}

void CVorNode::removeTemps(bool) {}

void CVorNode::insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                           const CVorPersistBase* object) {
  if (index < 0 || index > fCount) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> hold(this);
  BusyCleared cleared(this);
  if (fCount < getMaxCount()) {
    {
      // A new root that is taking its old root as first child is not held
      // busy here: the root split holds it by its own gate.
      CVorBusyGuard busy((getFlags() & kSplittingFlag) != 0 ? nullptr : this);
      insertWithRoom(verb, index, entry, object);
    }
    setDirty(kVorChanged, verb.fDatabase);
    return;
  }
  if (!isRoot()) {
    splitThroughParent(verb, InnerParent(this), index, entry, object);
    return;
  }
  splitRoot(verb, index, entry, object);
}

void CVorNode::insertWithRoom(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                              const CVorPersistBase* object) {
  if (index < 0 || index > fCount || fCount >= getMaxCount()) VorFail("OS Error!");
  setCount(fCount + 1);
  const VorLong n = fCount;
  if (index < n - 1) moveEntries(index, this, index + 1, n - 1 - index, -1);
  if (entry != nullptr) {
    if (object != nullptr) {
      cloneEntry(index, entry, object);
    } else {
      updateEntry(index, entry);
    }
  }
  if (!isLeaf()) {
    TVorSwizzler<CVorPersistBase> child;
    getObject(child, index);
    auto* node = dynamic_cast<CVorCollection*>(child.get());
    if (node != nullptr && node->getFruitCount() != 0) incrementFruitCount(node->getFruitCount());
  } else if (!isRoot()) {
    RaiseParentFruit(this, 1);
  }
  if (n != 1 && index <= fPurgeCursor && fPurgeCursor < n - 1) ++fPurgeCursor;
  (void)verb;
}

void CVorNode::splitThroughParent(CVorDoDBVerb& verb, CVorCollection* parent, VorLong index,
                                  const EVorEntry* entry, const CVorPersistBase* object) {
  auto* inner = dynamic_cast<CVorTnode*>(parent);
  if (inner == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> hold(parent);
  CVorPersistGate gate(parent, kVorGateChange);
  inner->addEntry(verb, getID(), index, entry, object);
}

void CVorNode::splitRoot(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                         const CVorPersistBase* object) {
  if (verb.fHead == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorTnode> root;
  CVorPersistGate rootGate(kVorGateChange);
  {
    // The free list's new root takes its file space from this very tree.
    CVorBusyGuard freeList(verb.fTreeClassID == kVorFreeListTreeID ? this : nullptr);
    CVorTnode::GetByClassID(root, verb.fTreeClassID, isPermanent() ? verb.fDatabase : nullptr);
    CVorParent* owner = getParent();
    const VorLong headTag = owner != nullptr ? owner->getChildOffset(this) : 0;
    CVorBusyGuard busy(this);
    rootGate.take(root);
    const VorLong oldID = getID();
    root->setParent(owner);
    root->setID(oldID);
    root->setDirty(kVorChanged, verb.fDatabase);
    setID(0);
    setFlags(VorUShort(getFlags() & ~kRootFlag));
    root->setFlags(VorUShort(root->getFlags() | kRootFlag));
    const VorUShort splitting = VorUShort(root->getFlags() & kSplittingFlag);
    root->setFlags(VorUShort(root->getFlags() | kSplittingFlag));
    try {
      root->insertObject(verb, 0, this);
    } catch (...) {
      root->setFlags(VorUShort((root->getFlags() & ~kSplittingFlag) | splitting));
      // This node is the root again and the new one goes, so the tree stays
      // as it was.
      if (root->getCount() > 0) {
        root->forgetChildren(0);
        root->setCount(0);
      }
      root->setParent(nullptr);
      setParent(owner);
      CVorRefCntID::setID(oldID);
      setFlags(VorUShort(getFlags() | kRootFlag));
      try {
        if (root->getMark() != 0) root->remove(verb.fDatabase);
      } catch (...) {
        // The first failure is the one that counts.
      }
      throw;
    }
    root->setFlags(VorUShort((root->getFlags() & ~kSplittingFlag) | splitting));
    verb.fHead->setRoot(root, verb.fTreeClassID, verb.fOwner, headTag);
  }
  root->addEntry(verb, getID(), index, entry, object);
}

void CVorNode::reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) {
  if (index < 0 || index >= fCount) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> hold(this);
  {
    CVorBusyGuard busy(this);
    forgetChildren(index);
    if (index < fCount - 1) moveEntries(index + 1, this, index, fCount - 1 - index, +1);
    setCount(fCount - 1);
    if (isLeaf() && !isRoot()) RaiseParentFruit(this, -1);
    if (index <= fPurgeCursor && fPurgeCursor != 0) --fPurgeCursor;
  }
  VorLong n = fCount;
  const VorLong max = getMaxCount();
  if (!isRoot() && n != 0 && n < (max + 1) / 2) {
    CVorTnode* parent = InnerParent(this);
    TVorSwizzler<CVorCollection> holdParent(parent);
    if (!parent->isBusy()) parent->combine(verb, getID());
  }
  // A merge may have filled this node again: collapse looks at the count
  // as it is now.
  n = fCount;
  if (n <= 1 && !isLeaf()) {
    static_cast<CVorTnode*>(this)->collapse(verb);
    return;
  }
  if (n == 0) {
    if (isRoot()) {
      if (verb.fHead == nullptr) VorFail("OS Error!");
      verb.fHead->setRoot(nullptr, verb.fTreeClassID, verb.fOwner, -1);
      if (getMark() != 0) remove(verb.fDatabase);
    } else {
      CVorTnode* parent = InnerParent(this);
      TVorSwizzler<CVorCollection> holdParent(parent);
      {
        CVorPersistGate gate(parent, kVorGateChange);
        parent->deleteEntry(verb, getID());
      }
      if (getMark() != 0) remove(verb.fDatabase);
      return;
    }
  }
  setDirty(kVorChanged, verb.fDatabase);
}

CVorRecordMember* CVorNode::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorMember* count =
      new TVorTypeMember<PVorShortType>(CVorNodeOffsets::Get().count, kEntryCountTag, "Entry Count");
  record = CVorRecordMember::JoinMembers(count, record);
  return CVorPersistBase::CreateMetadata(record, classID);
}

bool CVorNode::roundRemembered(VorDesperation level) const {
  return fRoundLevel != 0 && level >= 0 && level < fRoundLevel &&
         fRoundCleanings == CVorRecyclable::FCleanings;
}

void CVorNode::noteChildCame() {
  fRoundLevel = 0;
  if (getParent() != nullptr) getParent()->noteChildCame();
}

bool CVorNode::purgeRememberedRound(VorLong* budget,
                                    const std::function<VorLong(VorLong)>& purgeEntry) const {
  // A round without budget can drop nothing: it runs as ever (it ends at
  // the first entry done) and leaves the remembered round alone.
  if (*budget == 0) return purgeEntriesFromCursor(budget, [&](VorLong i) { return purgeEntry(i) == kPurgeDone; });
  const VorDesperation level = CVorRecyclable::GetDesperation();
  if (roundRemembered(level)) {
    if (fRoundHeld < 0) return fRoundAllDone;
    // Only the one entry that was held is asked again: the others would
    // answer as before.
    const VorLong i = fRoundHeld;
    const VorLong outcome = purgeEntry(i);
    if (outcome == kPurgeHeld || outcome < level) return false;
    fRoundHeld = -1;
    if (outcome != kPurgeDone) {
      fRoundLevel = static_cast<unsigned char>(std::min<VorLong>(fRoundLevel - 1, outcome) + 1);
      fRoundAllDone = false;
      return false;
    }
    if (*budget == 0) {
      fRoundLevel = 0;
      setPurgeCursor(VorUShort(i & 0xFF));
      return false;
    }
    return fRoundAllDone;
  }
  fRoundLevel = 0;
  const VorLong n = getCount();
  VorLong i = getPurgeCursor();
  if (i >= n) i = 0;
  VorLong done = 0;
  VorLong held = -1;  // the entry held, -2 when more than one
  VorLong through = kVorDesperationHigh;
  for (VorLong visited = 0; visited < n; ++visited) {
    const VorLong outcome = purgeEntry(i);
    if (outcome == kPurgeDone) {
      ++done;
      if (*budget == 0) {
        setPurgeCursor(VorUShort(i & 0xFF));
        return false;
      }
    } else if (outcome < level) {
      held = held == -1 ? i : -2;
    } else if (outcome < through) {
      through = outcome;
    }
    i = (i + 1) % n;
  }
  setPurgeCursor(VorUShort(i & 0xFF));
  // Levels above the walk's own (set by an application) are not kept. One
  // held entry is remembered as such (its answer: whether every other
  // entry was done); more are not.
  if (held != -2 && level >= 0 && level <= kVorDesperationHigh) {
    fRoundCleanings = CVorRecyclable::FCleanings;
    fRoundLevel = static_cast<unsigned char>(through + 1);
    fRoundHeld = VorShort(held);
    fRoundAllDone = held >= 0 ? done == n - 1 : done == n;
  }
  return done == n;
}

bool CVorNode::purgeEntriesFromCursor(VorLong* budget, const std::function<bool(VorLong)>& purgeEntry) const {
  const VorLong n = getCount();
  VorLong i = getPurgeCursor();
  if (i >= n) i = 0;
  VorLong done = 0;
  for (VorLong visited = 0; visited < n; ++visited) {
    if (purgeEntry(i)) {
      ++done;
      if (*budget == 0) {
        setPurgeCursor(VorUShort(i & 0xFF));
        return false;
      }
    }
    i = (i + 1) % n;
  }
  setPurgeCursor(VorUShort(i & 0xFF));
  return done == n;
}
