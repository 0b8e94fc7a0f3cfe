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
#include "trees/VorHead.h"
#include "trees/VorCollection.h"

VorLong CVorIteratorBase::FID = 0;
VorEntryFunc CVorIteratorBase::CountObjectPtr = nullptr;

namespace {

// Whether a key accepts every entry without being asked: a single key (or
// a reverse key mirroring one) without a value whose operation accepts
// equality. A no-value key whose operation refuses equality matches
// nothing, and complex keys do not honour the no-value bit of their own.
bool KeyMatchesEverything(CVorKey* key) {
  return key->hasFlag(kVorKeyNoValue) && key->compareOperation(kVorEqual) == kVorEqual &&
         key->getFirstLeafTerm() == key;
}

bool IsLeafNode(const CVorCollection* node) { return node->isLeaf(); }

bool IsRootNode(const CVorCollection* node) { return node->isRoot(); }


// The last index of a leaf, 0 for an empty one (which holds no entry).
VorLong LastIndex(const CVorCollection* leaf) { return std::max<VorLong>(leaf->getCount() - 1, 0); }

// Child `i` of an inner node (0 <= i < its count).
TVorSwizzler<CVorCollection> ChildAt(const CVorCollection* parent, VorLong i) {
  TVorSwizzler<CVorCollection> child;
  parent->getNextChild(child, i - 1);
  return child;
}

int64_t Fruit(const CVorCollection* node) { return node->getFruitCount(); }

// A subtree holds fewer entries than its fruit count says (a damaged file).
[[noreturn]] void FailFruitCounts() { VorFail("Fruit counts of a tree disagree!"); }

// Puts an iterator's target database in force for a scope and the one
// before back on every way out.
class CVorTargetFocus {
 public:
  explicit CVorTargetFocus(CVorDatabase* target) : fSaved(VorTargetDatabase()) {
    VorTargetDatabase() = target;
  }
  ~CVorTargetFocus() { VorTargetDatabase() = fSaved; }
  CVorTargetFocus(const CVorTargetFocus&) = delete;
  CVorTargetFocus& operator=(const CVorTargetFocus&) = delete;

 private:
  CVorDatabase* fSaved;
};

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
      if (root != nullptr) {
        TVorSwizzler<CVorCollection> leaf;
        if (forward) {
          root->getFirstLeaf(leaf);
          setNode(leaf, 0);
        } else {
          root->getLastLeaf(leaf);
          if (leaf != nullptr) setNode(leaf, LastIndex(leaf));
        }
      }
    }
    if (resetNow) resetHeld();
  } catch (...) {
    setNode(nullptr, 0);
    throw;
  }
}

CVorIteratorBase::CVorIteratorBase(const CVorIteratorBase& source, bool cloneKey)
    : CVorRefCntID(source),
      fForward(source.fForward),
      fScanMode(source.fScanMode),
      fValid(source.fValid),
      fState(source.fState),
      fIndex(0),
      fUserValue(source.fUserValue),
      fKey(cloneKey && source.fKey != nullptr ? source.fKey->clone() : nullptr),
      fTargetHold(source.fTargetHold),
      fTarget(source.fTarget),
      fVerb(source.fVerb),
      fSemaphore(source.fSemaphore),
      fTag(source.fTag),
      fNextIterator(nullptr),
      fPreviousIterator(nullptr) {
  CVorRefCntID::setID(NextID());
  setNode(source.fNode, source.fIndex);
}

CVorIteratorBase::~CVorIteratorBase() noexcept(false) { setNode(nullptr, 0); }

void CVorIteratorBase::resetHeld() {
  incRefCount();
  try {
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

// --- simple slots ---------------------------------------------------------------

CVorIteratorBase* CVorIteratorBase::clone() const { return new CVorIteratorBase(*this, true); }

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
      fIndex = std::min(fIndex - 1, LastIndex(fNode));
      return;
    }
    TVorSwizzler<CVorCollection> previous;
    fNode->getPrevious(previous);
    if (previous != nullptr)
      setNode(previous, LastIndex(previous));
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
                                          VorLong& index, VorLong& relation) {
  fValid = false;
  relation = 0;
  index = 0;
  CVorKey* term = fKey != nullptr ? fKey->getFirstLeafTerm() : nullptr;
  const VorLong operation = term != nullptr ? term->getOperation() : kVorEqual;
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
  if (leaf != nullptr && index >= leaf->getCount()) index = LastIndex(leaf);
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
    findEntryOptimized(leaf, root, index, relation);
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
    if (leaf != nullptr) setNode(leaf, LastIndex(leaf));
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
  CVorTargetFocus target(fTarget);
  if (fState == 0) return advance(ownDirection()) ? currentEntry() : nullptr;
  if (fState == kVorPreviousDone) return reenter(ownDirection());
  return nullptr;
}

EVorEntry* CVorIteratorBase::previousEntry() {
  CVorTargetFocus target(fTarget);
  if (fState == 0) return advance(-ownDirection()) ? currentEntry() : nullptr;
  if (fState == kVorNextDone) return reenter(-ownDirection());
  return nullptr;
}

void CVorIteratorBase::currentObject(CVorSwizzler& object) {
  if (fNode == nullptr || !fValid || fState != 0 || !onEntry()) {
    object = nullptr;
    return;
  }
  CVorTargetFocus target(fTarget);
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

// --- under change -----------------------------------------------------------------

void CVorIteratorBase::setNode(CVorCollection* node, VorLong index) {
  TVorSwizzler<CVorCollection> target = node;
  if (node != nullptr && !IsLeafNode(node)) {
    TVorSwizzler<CVorCollection> leaf;
    if (fForward) {
      node->getFirstLeaf(leaf);
      index = 0;
    } else {
      node->getLastLeaf(leaf);
      index = leaf != nullptr ? LastIndex(leaf) : 0;
    }
    target = leaf;
  }
  if (target != fNode.get()) {
    CVorNodeIteratorGate gate(fNode != nullptr ? fNode.get() : target.get());
    unlink();
    fNode = target;
    if (target != nullptr) {
      fNextIterator = target->getFirstIterator();
      if (fNextIterator != nullptr) fNextIterator->fPreviousIterator = this;
      target->setFirstIterator(this);
    }
  }
  fIndex = index;
}

void CVorIteratorBase::unlink() {
  if (fPreviousIterator != nullptr)
    fPreviousIterator->fNextIterator = fNextIterator;
  else if (fNode != nullptr && fNode->getFirstIterator() == this)
    fNode->setFirstIterator(fNextIterator);
  if (fNextIterator != nullptr) fNextIterator->fPreviousIterator = fPreviousIterator;
  fNextIterator = nullptr;
  fPreviousIterator = nullptr;
}

void CVorIteratorBase::detach() {
  unlink();
  fNode = nullptr;
  fIndex = 0;
  fState = kVorNoNode;
}

void CVorIteratorBase::DetachAll(CVorCollection* node) {
  TVorSwizzler<CVorCollection> held = node;  // the last iterator may hold the last reference
  CVorNodeIteratorGate gate(node);
  while (node->getFirstIterator() != nullptr) node->getFirstIterator()->detach();
}

void CVorIteratorBase::MoveIterators(CVorCollection* source, VorLong from, VorLong count,
                                     CVorCollection* destination, VorLong to) {
  TVorSwizzler<CVorCollection> held = source;
  CVorNodeIteratorGate gate(source);
  const int64_t end = int64_t(from) + count;
  for (CVorIteratorBase* it = source->getFirstIterator(); it != nullptr;) {
    CVorIteratorBase* next = it->fNextIterator;  // setNode may move `it` to another list
    if (it->fIndex >= from && it->fIndex < end) it->setNode(destination, it->fIndex + (to - from));
    it = next;
  }
}

VorLong CVorIteratorBase::deletingEntry() {
  const TVorSwizzler<CVorCollection> node = fNode;
  const VorLong index = fIndex;
  const bool wasValid = fValid;
  auto stillThere = [&] { return fNode == node.get() && fIndex == index; };
  nextEntry();
  if (stillThere() || fState != 0) {
    if (fState != 0 && wasValid) previousEntry();  // re-entry: stays when valid
    previousEntry();
  }
  if (stillThere()) {
    fState = 0;
    step(ownDirection());
    if (stillThere()) {
      fState = 0;
      step(-ownDirection());
    }
    fValid = false;
    return stillThere() ? 1 : 0;
  }
  if (!wasValid) fValid = false;
  return 0;
}

VorLong CVorIteratorBase::removeCurrent() {
  if (fNode == nullptr || !fValid) return 0;
  CVorTargetFocus target(fTarget);
  TVorSwizzler<CVorCollection> node = fNode;
  CVorPersistGate gate(node.get(), kVorGateChange);
  node->deleteEntry(fVerb, fIndex);
  return 1;
}

VorLong CVorIteratorBase::removeAll() {
  VorLong removed = 0;
  while (removeCurrent() != 0) ++removed;
  return removed;
}

void CVorIteratorBase::addObject(CVorPersistBase* object) {
  if (fNode == nullptr) return;
  CVorTargetFocus target(fTarget);
  TVorSwizzler<CVorCollection> node = fNode;
  CVorPersistGate gate(node.get(), kVorGateChange);
  node->insertObject(fVerb, fIndex + 1, object);
}

VorULong CVorIteratorBase::doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data) {
  if (fNode == nullptr) return 0;
  CVorTargetFocus target(fTarget);
  if (fState == kVorPreviousDone) nextEntry();
  if (fState == 0 && !fValid) {
    if (onEntry() && entryMatches())
      fValid = true;
    else
      advance(ownDirection());
  }
  while (fState == 0) {
    VorULong answer = visit(object, fNode, fIndex, fUserValue, data);
    if (answer != 0) return answer;
    advance(ownDirection());
  }
  return 0;
}

bool CVorIteratorBase::leap(VorLong count) {
  CVorTargetFocus target(fTarget);
  if (fKey == nullptr || KeyMatchesEverything(fKey)) {
    // A backward leap of -2^31 entries has no 32-bit opposite; the largest
    // count runs off every tree as surely.
    const int64_t own = fForward ? int64_t(count) : -int64_t(count);
    return fastAdvance(VorLong(std::min<int64_t>(own, std::numeric_limits<VorLong>::max()))) == 0;
  }
  // Re-entry when the leap goes back into the direction the iterator ran
  // out of: ahead (count > 0) out of kVorPreviousDone, back out of
  // kVorNextDone. Neither is counted.
  if (fState == kVorPreviousDone && count > 0)
    nextEntry();
  else if (fState == kVorNextDone && count <= 0)
    previousEntry();
  const VorLong unit = count > 0 ? 1 : -1;
  int64_t remaining = count;
  while (remaining != 0 && fState == 0) {
    if (advance(fForward ? unit : -unit)) remaining -= unit;
  }
  return remaining == 0;
}

VorULong CVorIteratorBase::CountObject(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void* data) {
  VorLong* count = static_cast<VorLong*>(data);
  *count = VorLong(VorULong(*count) + 1u);
  return 0;
}

void VorIteratorStaticInit(int initialise, int priority) {
  if (initialise == 1 && priority == 0xFFFF) CVorIteratorBase::CountObjectPtr = &CVorIteratorBase::CountObject;
}

// --- CVorIterator ---------------------------------------------------------------------

CVorIterator::~CVorIterator() noexcept(false) {}

CVorIterator* CVorIterator::clone() const { return new CVorIterator(*this, true); }
