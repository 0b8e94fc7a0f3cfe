// VorSetIterator.cpp: the set iterator: its fields from the set, the walk
// in the set's context, and the changes that keep the set's count.
#include "values/sets/VorSetIterator.h"

#include <optional>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorSavedValue.h"
#include "runtime/VorSeam.h"
#include "trees/VorCollection.h"
#include "trees/VorIndexID.h"
#include "trees/VorTreeRecords.h"
#include "values/sets/VorSet.h"

namespace {

// The set's element class and order in force for a scope, and its target
// database too when one is given; the values before come back on every way
// out, in the reverse order of setting.
class CSetContext {
 public:
  explicit CSetContext(const CVorIteratorBase& iterator, std::optional<CVorDatabase*> target = std::nullopt)
      : fObjClass(CVorMetaClassBase::FObjClassID, iterator.getVerb().fObjClassID),
        fOrder(CVorMetaClassBase::FSysOrder, iterator.getVerb().fOrder) {
    if (target) fTarget.emplace(VorTargetDatabase(), *target);
  }

 private:
  TVorSavedValue<VorClassID> fObjClass;
  TVorSavedValue<CVorOrder> fOrder;
  std::optional<TVorSavedValue<CVorDatabase*>> fTarget;
};

CVorPersistBase* OwnerOf(const EVorSet* set) { return set != nullptr ? set->getOwner() : nullptr; }

}  // namespace

// --- construction ------------------------------------------------------------------------

CVorSetIterator::CVorSetIterator(EVorSet* set, CVorKey* key, bool forward, VorLong userValue, bool resetNow)
    : CVorIterator(set, set != nullptr ? set->getLeafClassID() : 0, OwnerOf(set),
                   OwnerOf(set) != nullptr ? OwnerOf(set)->getMultiSemaphore() : nullptr,
                   set != nullptr ? set->getTag() : kVorNullTag, key, forward, userValue, false) {
  if (set != nullptr) {
    setHead(set);
    CVorDoDBVerb& verb = getVerb();
    verb.fTreeClassID = set->getLeafClassID();
    verb.fObjClassID = set->getObjClassID();
    verb.fOrder = set->getOrder();
  }
  if (resetNow) resetHeld(true);
}

CVorSetIterator::CVorSetIterator(const CVorSetIterator& source) : CVorIterator(source, true) {}

CVorSetIterator::~CVorSetIterator() noexcept(false) { setHead(nullptr); }

void CVorSetIterator::setHead(EVorSet* set) {
  CVorPersistBase* owner = OwnerOf(set);
  CVorDatabase* target = set != nullptr ? set->getTargetDatabase() : nullptr;
  CVorDoDBVerb& verb = getVerb();
  verb.fHead = set;
  verb.fOwner = owner;
  setTag(set != nullptr ? set->getTag() : kVorNullTag);
  setSemaphore(owner != nullptr ? owner->getMultiSemaphore() : nullptr);
  if (set != nullptr) {
    TVorSwizzler<CVorCollection> root;
    CVorPersistGate gate(kVorGateFind);
    set->getSetRoot(root, false, &gate);
    setNode(root, 0);
  }
  setTargetDatabase(target, target != nullptr ? VorDatabaseOwner(target) : nullptr);
}

EVorSet* CVorSetIterator::set() const { return static_cast<EVorSet*>(getVerb().fHead); }

EVorSet* CVorSetIterator::getSet() const { return set(); }

// --- plain answers -------------------------------------------------------------------------

VorClassID CVorSetIterator::getClassID() const { return kClassID; }

CVorSetIterator* CVorSetIterator::clone() const { return new CVorSetIterator(*this); }

VorClassID CVorSetIterator::getObjClassID() const { return getVerb().fObjClassID; }

// --- the walk in the set's context ----------------------------------------------------------

void CVorSetIterator::reset() {
  EVorSet* s = set();
  if (s == nullptr) {
    // Without a set there is no tree to place the iterator on.
    CVorIteratorBase::reset();
    return;
  }
  CSetContext context(*this, getTargetDatabase());
  const CVorDoDBVerb& verb = getVerb();
  CVorMetaClassBase* meta = VorTreeMetaClass(verb.fDatabase, CVorIndexID::NodeClass(verb.fTreeClassID));
  bool scan = true;
  CVorKey* key = getKey();
  if (key != nullptr && !s->isRandom()) {
    VorKeyManagerFunc manager = meta->getKeyManager();
    if (manager == nullptr) manager = meta->calcKeyManager();
    bool served = false;
    if (manager != nullptr) manager(&served, kVorCanServeSelector, key, nullptr, nullptr);
    scan = !served;
  }
  setScanMode(scan);
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate gate(kVorGateFind);
    s->getSetRoot(root, false, &gate);
  }
  setNode(root, 0);
  CVorIteratorBase::reset();
}

bool CVorSetIterator::advance(VorLong direction) {
  if (getNode() == nullptr) {
    setState(kVorNoNode);
    return false;
  }
  CSetContext context(*this);
  return CVorIteratorBase::advance(direction);
}

// A set is not told when one of its members leaves the database, so its
// entry stays. The tree walk answers such an entry with an empty object,
// which ends every loop that stops at the first empty answer: the set's
// walk steps over it to the next live member instead.
void CVorSetIterator::passMissing(CVorSwizzler& object, bool ahead) {
  while (object == nullptr && currentEntry() != nullptr) {
    if ((ahead ? nextEntry() : previousEntry()) == nullptr) return;
    CVorIteratorBase::currentObject(object);
  }
}

void CVorSetIterator::currentObject(CVorSwizzler& object) {
  CSetContext context(*this);
  try {
    CVorIteratorBase::currentObject(object);
    passMissing(object, true);
  } catch (VorCode) {
    object = nullptr;
    throw;
  }
}

void CVorSetIterator::nextObject(CVorSwizzler& object) {
  CSetContext context(*this);
  CVorIteratorBase::nextObject(object);
  passMissing(object, true);
}

void CVorSetIterator::previousObject(CVorSwizzler& object) {
  CSetContext context(*this);
  CVorIteratorBase::previousObject(object);
  passMissing(object, false);
}

VorULong CVorSetIterator::doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data) {
  CSetContext context(*this);
  return CVorIteratorBase::doUntil(object, visit, data);
}

bool CVorSetIterator::leap(VorLong count) {
  if (count == 0) return true;
  CSetContext context(*this);
  return CVorIteratorBase::leap(count);
}

VorLong CVorSetIterator::getCount() const {
  EVorSet* s = set();
  if (s == nullptr) return 0;
  CVorKey* key = getKey();
  if (key == nullptr) return s->getCount();
  VorEntryFunc count =
      VorSeamEntry(CVorIteratorBase::CountObjectPtr, "Iterators cannot count until the library is started!");
  TVorSwizzler<CVorIterator> fresh(new CVorSetIterator(s, key, isForward(), 0, true));
  VorLong matches = 0;
  CVorSwizzler slot;
  fresh->doUntil(slot, count, &matches);
  return matches;
}

// --- changes ---------------------------------------------------------------------------------

VorLong CVorSetIterator::removeCurrent() {
  EVorSet* s = set();
  if (getNode() == nullptr || !isValid() || s == nullptr) return 0;
  CVorPersistGate ownerGate(s->getOwner(), kVorGateChange);
  TVorSwizzler<CVorCollection> root;
  CVorPersistGate rootGate(kVorGateSearch);
  s->getSetRoot(root, false, &rootGate);
  TVorSwizzler<CVorCollection> node = getNode();
  const VorLong index = getIndex();
  // The entry where the iterator stands, also one whose object is gone.
  TVorSwizzler<CVorPersistBase> object;
  {
    CSetContext context(*this);
    CVorIteratorBase::currentObject(object);
  }
  CVorPersistGate nodeGate(node.get(), kVorGateChange);
  if ((getVerb().fTreeClassID & CVorIndexID::kInvertedFlag) != 0 && object != nullptr) {
    // One entry per value of the object's inverted member: all of them go.
    s->deleteFromSet(object);
  } else {
    // An object that cannot be loaded leaves its entry to be deleted where
    // it stands.
    CSetContext context(*this);
    s->deleteEntry(node, index, object);
  }
  return 1;
}

void CVorSetIterator::addHere(CVorPersistBase* object, bool before) {
  EVorSet* s = set();
  if (s == nullptr) return;
  TVorSwizzler<CVorCollection> root;
  CVorPersistGate rootGate(kVorGateSearch);
  s->getSetRoot(root, true, &rootGate);
  if (root == nullptr) return;
  const bool hadNode = getNode() != nullptr;
  TVorSwizzler<CVorCollection> leaf;
  VorLong position = 0;
  if (hadNode) {
    leaf = getNode();
    position = before ? getIndex() : getIndex() + 1;
  } else {
    // The root may be an inner node by now: entries go into leaves only.
    root->getFirstLeaf(leaf);
  }
  if (leaf == nullptr) return;
  if (s->isRandom() && s->countsUses() && leaf->getMark() != 0 &&
      !CVorIndexID::OwnsObjects(leaf->getClassID())) {
    CVorDatabase* database = getTargetDatabase() != nullptr ? getTargetDatabase() : getVerb().fDatabase;
    object->addUse(database);
  }
  {
    CVorPersistGate leafGate(leaf.get(), kVorGateChange);
    s->insertEntry(object, leaf, position);
  }
  if (!hadNode) reset();
}

void CVorSetIterator::addObject(CVorPersistBase* object) {
  EVorSet* s = set();
  if (s == nullptr) return;
  const bool hadNode = getNode() != nullptr;
  {
    TVorSwizzler<CVorCollection> root;
    CVorPersistGate rootGate(kVorGateSearch);
    s->getSetRoot(root, true, &rootGate);
  }
  s->addToSet(object);
  if (!hadNode) reset();
}
