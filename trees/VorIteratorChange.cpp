// VorIteratorChange.cpp: tree iterators under change: the node lists,
// moving off deleted entries, the changing operations, the walks that
// visit every match, copies and destruction.
#include "trees/VorIterator.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "trees/VorNodeIteratorGate.h"

namespace {

// Whether a key accepts every entry without being asked: a single key (or
// a reverse key mirroring one) without a value whose operation accepts
// equality. A no-value key whose operation refuses equality matches
// nothing, and complex keys do not honour the no-value bit of their own.
bool KeyMatchesEverything(CVorKey* key) {
  return key->hasFlag(kVorKeyNoValue) && key->compareOperation(kVorEqual) == kVorEqual &&
         key->getFirstLeafTerm() == key;
}

}  // namespace

// --- copies and destruction ----------------------------------------------------------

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

CVorIteratorBase* CVorIteratorBase::clone() const { return new CVorIteratorBase(*this, true); }

// --- the node lists -----------------------------------------------------------------

void CVorIteratorBase::setNode(CVorCollection* node, VorLong index) {
  TVorSwizzler<CVorCollection> target = node;
  if (node != nullptr && !node->isLeaf()) {
    TVorSwizzler<CVorCollection> leaf;
    if (fForward) {
      node->getFirstLeaf(leaf);
      index = 0;
    } else {
      node->getLastLeaf(leaf);
      index = leaf != nullptr ? LastIndexOf(leaf) : 0;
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
  TargetFocus target(fTarget);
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
  TargetFocus target(fTarget);
  TVorSwizzler<CVorCollection> node = fNode;
  CVorPersistGate gate(node.get(), kVorGateChange);
  node->insertObject(fVerb, fIndex + 1, object);
}

VorULong CVorIteratorBase::doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data) {
  if (fNode == nullptr) return 0;
  TargetFocus target(fTarget);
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
  TargetFocus target(fTarget);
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
