// VorIterator.cpp: the cursor and the walk of tree iterators.
#include "trees/VorIterator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorFocus.h"
#include "trees/VorCollection.h"
#include "trees/VorHead.h"

VorLong CVorIteratorBase::FID = 0;
uint64_t CVorIteratorBase::FStepCount = 0;
VorEntryFunc CVorIteratorBase::CountObjectPtr = nullptr;

namespace {

bool IsLeafNode(const CVorCollection* node) { return node->isLeaf(); }

bool IsRootNode(const CVorCollection* node) { return node->isRoot(); }

// Child `i` of an inner node (0 <= i < its count).
TVorSwizzler<CVorCollection> ChildAt(const CVorCollection* parent, VorLong i) {
  TVorSwizzler<CVorCollection> child;
  parent->getNextChild(child, i - 1);
  return child;
}

int64_t Fruit(const CVorCollection* node) { return node->getFruitCount(); }

// A subtree holds fewer entries than its fruit count says (a damaged file).
[[noreturn]] void FailFruitCounts() { VorFail("Fruit counts of a tree disagree!"); }

}  // namespace

// --- construction -------------------------------------------------------------

CVorIteratorBase::CVorIteratorBase(EVorHead* head, VorLong treeClassID, CVorParent* owner,
                                   CVorSemaphore* semaphore, VorTag tag, CVorKey* key, bool forward,
                                   VorLong userValue, bool resetNow)
    : fForward(forward),
      fScanMode(true),
      fValid(false),
      fState(0),
      fIndex(0),
      fUserValue(userValue),
      fKey(key),
      fTarget(nullptr),
      fVerb(owner != nullptr ? owner->getDatabase() : nullptr, head, owner),
      fSemaphore(semaphore),
      fTag(tag),
      fNextIterator(nullptr),
      fPreviousIterator(nullptr) {
  CVorRefCntID::setID(NextID());
  fVerb.fTreeClassID = VorClassID(treeClassID);
  // Until the body ends, the node's list points at this iterator, and
  // members alone would not take it out again: an exception leaves it.
  try {
    if (head != nullptr && owner != nullptr) {
      TVorSwizzler<CVorCollection> root;
      CVorPersistGate gate(kVorGateFind);
      head->getRoot(root, VorClassID(treeClassID), owner, false, VorLong(tag), &gate);
      if (root != nullptr) placeAtEnd(root);
    }
    if (resetNow) resetHeld();
  } catch (...) {
    setNode(nullptr, 0);
    throw;
  }
}

void CVorIteratorBase::resetHeld(bool own) {
  incRefCount();
  try {
    if (own)
      reset();
    else
      CVorIteratorBase::reset();
  } catch (...) {
    decRefCount();
    throw;
  }
  decRefCount();
}

VorLong CVorIteratorBase::NextID() {
  FID = FID == std::numeric_limits<VorLong>::max() ? std::numeric_limits<VorLong>::min() : FID + 1;
  return FID;
}

VorClassID CVorIteratorBase::getClassID() const { return kClassID; }

CVorIteratorBase::TargetFocus::TargetFocus(CVorDatabase* target) : fSaved(VorTargetDatabase()) {
  VorTargetDatabase() = target;
}

CVorIteratorBase::TargetFocus::~TargetFocus() { VorTargetDatabase() = fSaved; }

VorLong CVorIteratorBase::LastIndexOf(const CVorCollection* leaf) {
  return std::max<VorLong>(leaf->getCount() - 1, 0);
}

// --- simple slots ---------------------------------------------------------------

CVorKey* CVorIteratorBase::getKey() const { return fKey; }

VorClassID CVorIteratorBase::getObjClassID() const { return 0; }

bool CVorIteratorBase::isRemote() const { return false; }

void CVorIteratorBase::setKey(CVorKey* key) { fKey = key; }

void CVorIteratorBase::addHere(CVorPersistBase*, bool) {}

VorLong CVorIteratorBase::getCount() const { return 0; }

bool CVorIteratorBase::cross(bool) { return false; }

bool CVorIteratorBase::more() { return currentEntry() != nullptr; }

// --- helpers ----------------------------------------------------------------------

VorUShort CVorIteratorBase::runOffState(VorLong direction) const {
  return fForward == (direction > 0) ? kVorNextDone : kVorPreviousDone;
}

bool CVorIteratorBase::onEntry() const {
  return fNode != nullptr && fIndex >= 0 && fIndex < fNode->getCount();
}

bool CVorIteratorBase::entryMatches() const {
  return fKey == nullptr || fKey->compare(fNode, fIndex, nullptr) == kVorEqual;
}

bool CVorIteratorBase::scanAdvance(VorLong direction) {
  TVorFocus<bool> scan(&fScanMode, fScanMode);
  fScanMode = true;
  return advance(direction);
}

// --- the walk -----------------------------------------------------------------------

void CVorIteratorBase::step(VorLong direction) {
  ++FStepCount;
  if (direction > 0) {
    if (fIndex < fNode->getCount() - 1) {
      ++fIndex;
      return;
    }
    TVorSwizzler<CVorCollection> next;
    fNode->getNext(next);
    if (next != nullptr)
      setNode(next, 0);
    else
      fState = runOffState(direction);
  } else {
    if (fIndex > 0) {
      // An index past the end (an emptied leaf) steps back onto the last.
      fIndex = std::min(fIndex - 1, LastIndexOf(fNode));
      return;
    }
    TVorSwizzler<CVorCollection> previous;
    fNode->getPrevious(previous);
    if (previous != nullptr)
      setNode(previous, LastIndexOf(previous));
    else
      fState = runOffState(direction);
  }
}

bool CVorIteratorBase::advance(VorLong direction) {
  if (fNode == nullptr) {
    reset();
    if (fNode == nullptr) {
      fState = kVorNoNode;
      return false;
    }
  }
  if (fState != 0) return false;
  step(direction);
  while (fState == 0) {
    if (fNode == nullptr) {
      fValid = false;
      fState = kVorNoNode;
      break;
    }
    if (!onEntry()) {
      // An empty leaf holds nothing to test: walk on through it.
      fValid = false;
      step(direction);
      continue;
    }
    if (fKey == nullptr) {
      fValid = true;
      break;
    }
    VorLong side = kVorEqual;
    if (fKey->compare(fNode, fIndex, &side) == kVorEqual) {
      fValid = true;
      break;
    }
    fValid = false;
    if (fScanMode || side == kVorEqual)
      step(direction);
    else
      fState = runOffState(direction);
  }
  return fValid && fState == 0;
}

void CVorIteratorBase::findEntryOptimized(TVorSwizzler<CVorCollection>& leaf, CVorCollection* root,
                                          VorLong& index, VorLong& relation, bool upward) {
  fValid = false;
  relation = 0;
  index = 0;
  CVorKey* term = fKey != nullptr ? fKey->getFirstLeafTerm() : nullptr;
  const VorLong operation = term != nullptr ? term->getOperation() : kVorEqual;
  // The matches of a term that accepts what lies before its value in the
  // walk's direction (`<` upward, `>` downward) begin at the tree's first
  // entry in that direction. An equality search would land inside the run
  // of the value, and the walk back from there would stop at the first
  // equal neighbour, which is no match. A reverse key steers a search
  // the other way round from the tree's order, so it starts there too.
  // The walk from there finds the first match (relation 0).
  if (term != nullptr &&
      (term->isOrderReversed() || (operation & (upward ? kVorLessThan : kVorGreaterThan)) != 0)) {
    root->getEndLeaf(leaf, upward);
    if (leaf != nullptr && !upward) index = LastIndexOf(leaf);
    return;
  }
  {
    // The search is by equality; the term's own operation comes back on
    // every way out of the search.
    std::optional<CVorKeyOperationGuard> equality;
    if (term != nullptr && operation != kVorEqual) equality.emplace(term, kVorEqual);
    VorLong match = 0;
    root->findEntry(leaf, fKey, index, &relation, &match, nullptr);
  }
  if (operation != kVorEqual && relation != kVorEqual && (relation & operation) != 0)
    relation = kVorEqual;
  if (leaf != nullptr && index >= leaf->getCount()) index = LastIndexOf(leaf);
}

void CVorIteratorBase::findFirstMatch(bool forward) {
  const VorLong back = forward ? -1 : 1;
  const VorLong on = -back;
  if (fNode == nullptr) {
    fValid = false;
    return;
  }
  fState = 0;
  if (!onEntry()) {
    // An empty leaf (a root not yet filled) is no entry: nothing to report.
    fValid = false;
    fState = runOffState(on);
    return;
  }
  if (fScanMode) {
    fValid = entryMatches();
    if (!fValid) advance(on);
    return;
  }
  fValid = entryMatches();
  while (advance(back)) {
  }
  fState = 0;
  if (!fValid) scanAdvance(on);
}

void CVorIteratorBase::reset() {
  if (fNode == nullptr) {
    fScanMode = false;
    fState = kVorNoNode;
    return;
  }
  TVorSwizzler<CVorCollection> root;
  fNode->getRoot(root);
  setNode(nullptr, 0);
  fState = 0;
  if (fScanMode) {
    placeAtEnd(root);
    for (;;) {
      try {
        findFirstMatch(fForward);
      } catch (VorCode code) {
        if (code != kVorNotFound) throw;
      }
      if (fValid || !cross(fForward)) break;
    }
  } else {
    TVorSwizzler<CVorCollection> leaf;
    VorLong index = 0;
    VorLong relation = 0;
    findEntryOptimized(leaf, root, index, relation, fForward);
    if (leaf != nullptr) {
      setNode(leaf, index);
      if (relation == 0 || relation == kVorEqual) findFirstMatch(fForward);
    } else {
      // An empty tree: the iterator keeps to its first leaf, on no entry.
      placeAtEnd(root);
      findFirstMatch(fForward);
    }
    while (!fValid && cross(fForward)) {
    }
  }
  if (fNode == nullptr) fState = kVorNoNode;
}

void CVorIteratorBase::placeAtEnd(CVorCollection* root) {
  TVorSwizzler<CVorCollection> leaf;
  if (fForward) {
    root->getFirstLeaf(leaf);
    setNode(leaf, 0);
  } else {
    root->getLastLeaf(leaf);
    if (leaf != nullptr) setNode(leaf, LastIndexOf(leaf));
  }
}

EVorEntry* CVorIteratorBase::currentEntry() {
  if (fNode == nullptr || !fValid || fState != 0 || !onEntry()) return nullptr;
  return fNode->getEntry(fIndex);
}

EVorEntry* CVorIteratorBase::reenter(VorLong direction) {
  fState = 0;
  if (fValid) return currentEntry();
  return scanAdvance(direction) ? currentEntry() : nullptr;
}

EVorEntry* CVorIteratorBase::nextEntry() {
  TargetFocus target(fTarget);
  if (fState == 0) return advance(ownDirection()) ? currentEntry() : nullptr;
  if (fState == kVorPreviousDone) return reenter(ownDirection());
  return nullptr;
}

EVorEntry* CVorIteratorBase::previousEntry() {
  TargetFocus target(fTarget);
  if (fState == 0) return advance(-ownDirection()) ? currentEntry() : nullptr;
  if (fState == kVorNextDone) return reenter(-ownDirection());
  return nullptr;
}

void CVorIteratorBase::currentObject(CVorSwizzler& object) {
  if (fNode == nullptr || !fValid || fState != 0 || !onEntry()) {
    object = nullptr;
    return;
  }
  TargetFocus target(fTarget);
  TVorSwizzler<CVorPersistBase> found;
  try {
    fNode->getObject(found, fIndex);
  } catch (VorCode code) {
    if (code != kVorNotFound) throw;
    found = nullptr;
  }
  object = found.get();
}

void CVorIteratorBase::nextObject(CVorSwizzler& object) {
  if (nextEntry() != nullptr)
    currentObject(object);
  else
    object = nullptr;
}

void CVorIteratorBase::previousObject(CVorSwizzler& object) {
  if (previousEntry() != nullptr)
    currentObject(object);
  else
    object = nullptr;
}

VorLong CVorIteratorBase::getEntryPosition() const {
  return fNode == nullptr ? -1 : fNode->getEntryPosition(fIndex, fForward);
}

// fastAdvance counts in 64 bits: n and the fruit counts are 32-bit, and
// their sums must not overflow.
VorLong CVorIteratorBase::fastAdvance(VorLong count) {
  const bool up = count > 0;
  if (fNode == nullptr) {
    fState = kVorNoNode;
    return count;
  }
  const int64_t n = count;
  const int64_t entries = fNode->getCount();
  if (up ? fIndex + n < entries : fIndex + n >= 0) {
    fIndex = VorLong(fIndex + n);
    return 0;
  }
  if (!onEntry()) {
    fState = runOffState(count);
    return count;
  }
  // The steps still to take once the walk stands on the first entry after
  // (up) or the last entry before (down) the subtree of `cur`.
  int64_t remaining = up ? n - (entries - fIndex) : n + fIndex + 1;
  TVorSwizzler<CVorCollection> cur = fNode;
  while (!IsRootNode(cur) && cur->getParent() != nullptr) {
    TVorSwizzler<CVorCollection> parent = static_cast<CVorCollection*>(cur->getParent());
    const VorLong position = cur->getID();
    if (up && position == 0 && remaining >= Fruit(parent) - Fruit(cur)) {
      remaining -= Fruit(parent) - Fruit(cur);
      cur = parent;
      continue;
    }
    if (up) {
      for (VorLong i = position + 1; i < parent->getCount(); ++i) {
        TVorSwizzler<CVorCollection> child = ChildAt(parent, i);
        remaining -= Fruit(child);
        if (remaining < 0) {
          remaining += Fruit(child);
          descendUp(child, remaining);
          return 0;
        }
      }
    } else {
      for (VorLong i = position - 1; i >= 0; --i) {
        TVorSwizzler<CVorCollection> child = ChildAt(parent, i);
        remaining += Fruit(child);
        if (remaining > 0) {
          remaining -= Fruit(child);
          descendDown(child, remaining);
          return 0;
        }
      }
    }
    cur = parent;
  }
  fState = runOffState(count);
  return VorLong(up ? remaining + 1 : remaining - 1);
}

// The target lies `remaining` entries after the first entry of the subtree
// of `node` (0 <= remaining < its fruit count).
void CVorIteratorBase::descendUp(TVorSwizzler<CVorCollection> node, int64_t remaining) {
  while (!IsLeafNode(node)) {
    TVorSwizzler<CVorCollection> found;
    for (VorLong i = 0; i < node->getCount(); ++i) {
      TVorSwizzler<CVorCollection> child = ChildAt(node, i);
      if (remaining < Fruit(child)) {
        found = child;
        break;
      }
      remaining -= Fruit(child);
    }
    if (found == nullptr) FailFruitCounts();
    node = found;
  }
  setNode(node, VorLong(remaining));
}

// The target lies -remaining entries before the last entry of the subtree
// of `node` (-fruit count < remaining <= 0).
void CVorIteratorBase::descendDown(TVorSwizzler<CVorCollection> node, int64_t remaining) {
  while (!IsLeafNode(node)) {
    TVorSwizzler<CVorCollection> found;
    for (VorLong i = node->getCount() - 1; i >= 0; --i) {
      TVorSwizzler<CVorCollection> child = ChildAt(node, i);
      if (-remaining < Fruit(child)) {
        found = child;
        break;
      }
      remaining += Fruit(child);
    }
    if (found == nullptr) FailFruitCounts();
    node = found;
  }
  setNode(node, VorLong(node->getCount() + remaining - 1));
}

