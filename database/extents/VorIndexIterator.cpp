// VorIndexIterator.cpp: the index iterator's construction, stepping,
// crossing from class to class and class term.
#include "database/extents/VorIndexIterator.h"

#include <optional>

#include "database/VorDatabase.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorIDSwizzler.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "query/VorClassKey.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"
#include "storage/VorStream.h"

VorClassFunc CVorIndexIterator::SubclassResetIteratorPtr = nullptr;

namespace {

// The class and order of the tree walked in force for a scope, with the
// target database too when `target` is given; the values before come back
// on every way out.
class CContextGuard {
 public:
  CContextGuard(const CVorDoDBVerb& verb, std::optional<CVorDatabase*> target = std::nullopt)
      : fObjClass(CVorMetaClassBase::FObjClassID, verb.fObjClassID),
        fOrder(CVorMetaClassBase::FSysOrder, verb.fOrder) {
    if (target) fTarget.emplace(VorTargetDatabase(), *target);
  }

 private:
  TVorSavedValue<VorClassID> fObjClass;
  TVorSavedValue<CVorOrder> fOrder;
  std::optional<TVorSavedValue<CVorDatabase*>> fTarget;
};

// The class-term key's class term (always its last term).
CVorClassKey* ClassTerm(CVorAndKey* andKey) {
  return static_cast<CVorClassKey*>(andKey->getTermAtOffset(VorShort(andKey->getTermCount() - 1)));
}

void SetClassID(CVorClassKey* term, VorClassID classID) {
  VorLong value = VorLong(classID);
  term->setValue(VorTypeCode(0x5A), &value);
}

// A class that the walk lands on must be known, to the iterator's database
// (a conversion registers old IDs there only) or to the global table.
void RequireRegistered(const CVorDatabase* database, VorClassID classID) {
  if (database != nullptr && CVorMetaClassBase::GetMetaClass(database, classID) != nullptr) return;
  if (CVorMetaClassBase::FindByID(classID) != nullptr) return;
  VorFail("OS Error!");
}

}  // namespace

// --- construction ------------------------------------------------------------------------

CVorIndexIterator::CVorIndexIterator(CVorDatabase* database, const CVorSelect* select, bool forward,
                                     VorLong userValue, bool resetNow)
    : CVorIterator(nullptr, 0, nullptr, nullptr, VorTag(-1),
                   select != nullptr ? select->getKey().get() : nullptr, forward, userValue, false),
      fClassID(select != nullptr ? select->getClassID() : kVorPersistID),
      fDeep(select != nullptr ? select->isDeep() : true),
      fDirectionAtReset(forward) {
  CVorDoDBVerb& verb = getVerb();
  if (select != nullptr) {
    fSelectionOrder = select->getOrder();
    verb.fOrder = fSelectionOrder;
  } else {
    verb.fOrder = CVorOrder();
    verb.fOrder.addTag(kVorNullTag);
  }
  verb.fDatabase = database;
  verb.fTreeClassID = 0;
  verb.fObjClassID = fClassID;
  fPath.push(VorLong(fClassID));
  if (resetNow) {
    // References taken and dropped during the reset must not destroy the
    // iterator before its maker holds it.
    incRefCount();
    try {
      reset();
    } catch (...) {
      decRefCount();
      throw;
    }
    decRefCount();
  }
}

CVorIndexIterator::CVorIndexIterator(const CVorIndexIterator& source)
    : CVorIterator(source, true),
      fClassID(source.fClassID),
      fDeep(source.fDeep),
      fDirectionAtReset(source.fDirectionAtReset),
      fPath(source.fPath),
      fOwners(source.fOwners != nullptr ? std::make_unique<CVorIndexOwnerList>(*source.fOwners) : nullptr),
      fSelectionOrder(source.fSelectionOrder) {
  // The base cloned the key: with the class term in force that clone is
  // an AND key of its own, terms and all. Sharing the source's AND key
  // instead would link each iterator's caller key into the other's chain.
  if (source.isClassTermInForce())
    fClassTermKey = static_cast<CVorAndKey*>(baseKey());
  else if (source.fClassTermKey != nullptr)
    fClassTermKey = static_cast<CVorAndKey*>(source.fClassTermKey->clone());
}

CVorIndexIterator::~CVorIndexIterator() noexcept(false) {
  fOwners.reset();
  setClassKey(0);
  fClassTermKey = nullptr;
}

// --- plain answers -------------------------------------------------------------------------

VorClassID CVorIndexIterator::getClassID() const { return kClassID; }

CVorIndexIterator* CVorIndexIterator::clone() const { return new CVorIndexIterator(*this); }

bool CVorIndexIterator::isClassTermInForce() const {
  return fClassTermKey != nullptr && baseKey() == fClassTermKey.get();
}

CVorKey* CVorIndexIterator::getKey() const {
  if (!isClassTermInForce()) return baseKey();
  return fClassTermKey->getTermCount() > 1 ? fClassTermKey->getTermAtOffset(0) : nullptr;
}

VorClassID CVorIndexIterator::getObjClassID() const { return fClassID; }

VorClassID CVorIndexIterator::getCurrentClass() const {
  if (isClassTermInForce()) return ClassTerm(fClassTermKey)->getClassID();
  return VorClassID(fPath.top());
}

// --- the key and its class term ------------------------------------------------------------

void CVorIndexIterator::setKey(CVorKey* key) {
  if (!isClassTermInForce()) {
    CVorIteratorBase::setKey(key);
    return;
  }
  TVorSwizzler<CVorKey> held(key);
  if (fClassTermKey->getTermCount() > 1) fClassTermKey->removeTermAtOffset(0);
  if (key != nullptr) fClassTermKey->addTerm(key, 0);
}

void CVorIndexIterator::setClassKey(VorClassID classID) {
  if (isClassTermInForce()) {
    if (classID != 0) {
      SetClassID(ClassTerm(fClassTermKey), classID);
      return;
    }
    // The caller's key becomes the base's key again, unlinked from the
    // AND key, which keeps the class term alone for the next time.
    TVorSwizzler<CVorKey> caller(getKey());
    CVorIteratorBase::setKey(caller);
    if (caller != nullptr) fClassTermKey->removeTermAtOffset(0);
    return;
  }
  if (classID == 0) return;
  // Without a caller's key the class term stands alone: a tree that serves
  // other classes too must still give only the selection's objects.
  TVorSwizzler<CVorKey> caller(baseKey());
  if (fClassTermKey != nullptr) {
    SetClassID(ClassTerm(fClassTermKey), classID);
    if (caller != nullptr) fClassTermKey->addTerm(caller, 0);
  } else {
    TVorSwizzler<CVorAndKey> made(new CVorAndKey);
    if (caller != nullptr) made->addTerm(caller, -1);
    TVorSwizzler<CVorKey> term(new CVorClassKey(classID, fDeep));
    made->addTerm(term, -1);
    fClassTermKey = made;
  }
  CVorIteratorBase::setKey(fClassTermKey);
}

// --- the wrapped walk operations -----------------------------------------------------------

void CVorIndexIterator::currentObject(CVorSwizzler& object) {
  CContextGuard guard(getVerb());
  CVorIterator::currentObject(object);
}

VorULong CVorIndexIterator::doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data) {
  CContextGuard guard(getVerb());
  return CVorIterator::doUntil(object, visit, data);
}

bool CVorIndexIterator::leap(VorLong count) {
  CContextGuard guard(getVerb());
  return CVorIterator::leap(count);
}

void CVorIndexIterator::nextObject(CVorSwizzler& object) {
  CContextGuard guard(getVerb());
  CVorIterator::nextObject(object);
}

void CVorIndexIterator::previousObject(CVorSwizzler& object) {
  CContextGuard guard(getVerb());
  CVorIterator::previousObject(object);
}

// --- counting, adding, removing ------------------------------------------------------------

VorLong CVorIndexIterator::getCount() const {
  CVorDatabase* database = getDatabase();
  if (database == nullptr) return 0;
  // The caller's key, not the AND key: a class term in force narrows the
  // walk to the class walked now, not to the selection.
  CVorKey* key = getKey();
  if (key == nullptr) return database->getObjectCount(fClassID, fDeep);
  CVorSelect select(fClassID, fDeep, key, static_cast<const CVorOrder*>(nullptr));
  TVorSwizzler<CVorIterator> fresh;
  database->getIterator(fresh, &select, isForward(), 0, true);
  VorLong count = 0;
  if (fresh == nullptr) return 0;
  CVorSwizzler slot;
  fresh->doUntil(slot, CVorClass::Callback(CVorIteratorBase::CountObjectPtr, "count"), &count);
  return count;
}

void CVorIndexIterator::addObject(CVorPersistBase* object) {
  CVorDatabase* database = getDatabase();
  if (database == nullptr) VorFail("An index iterator without a database cannot add objects!");
  database->addObject(object, true, nullptr);
}

void CVorIndexIterator::addHere(CVorPersistBase* object, bool) {
  addObject(object);
  if (getNode() == nullptr) reset();
}

VorLong CVorIndexIterator::removeCurrent() {
  TVorSwizzler<CVorPersistBase> current;
  currentObject(current);
  if (current == nullptr) return 0;
  CVorDatabase* database = getDatabase();
  if (database == nullptr) return 0;
  // The deletion moves this iterator (and any other standing there) off
  // the entry, on to the next match, crossing when the tree ends there.
  database->removeObject(current, true);
  if (!isValid()) {
    CVorSwizzler next;
    nextObject(next);
  }
  return 1;
}

// --- reset -----------------------------------------------------------------------------------

void CVorIndexIterator::reset() {
  CContextGuard guard(getVerb(), getTargetDatabase());
  CVorDoDBVerb& verb = getVerb();
  verb.fOrder = fSelectionOrder;
  setScanMode(true);
  fDirectionAtReset = isForward();
  fPath = CVorTraversingInfo();
  if (fClassID != 0) fPath.push(VorLong(fClassID));
  fOwners.reset();
  setClassKey(0);
  // A class the catalogue does not know leaves the iterator where it is:
  // off every tree, it gives nothing.
  setNode(nullptr, 0);
  if (getDatabase() != nullptr) CVorClass::ResetIterator(this);
  // The base's reset crosses itself while a tree gives no match; a step
  // inside it stays within the tree.
  TVorSavedValue<bool> hold(fHoldCrossing, true);
  if (getNode() != nullptr) {
    if (!getNode()->isLeaf()) setNode(getNode(), 0);
    verb.fTreeClassID = getNode() != nullptr ? getNode()->getClassID() : 0;
  }
  CVorMetaClassBase::FObjClassID = verb.fObjClassID;
  CVorMetaClassBase::FSysOrder = verb.fOrder;
  CVorIteratorBase::reset();
}

// --- crossing to the next class -------------------------------------------------------------

void CVorIndexIterator::noteSharedTree() {
  if (fOwners == nullptr) fOwners = std::make_unique<CVorIndexOwnerList>();
  fOwners->append(VorLong(getVerb().fObjClassID));
}

void CVorIndexIterator::standOnFound(bool up) {
  CVorDoDBVerb& verb = getVerb();
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, verb.fObjClassID);
  if (getNode() != nullptr) {
    verb.fTreeClassID = getNode()->getClassID();
    setState(0);
  } else {
    verb.fTreeClassID = 0;
  }
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, verb.fOrder);
  // The search for the first match keeps to the new tree (a key-bounded
  // one steps back to the start of its run first): a tree without a match
  // leaves the iterator not valid, and the caller crosses on.
  TVorSavedValue<bool> hold(fHoldCrossing, true);
  findFirstMatch(up);
}

void CVorIndexIterator::leaveWalk(bool up) {
  if (up) fPath.fPosition = 0;
  getVerb().fObjClassID = 0;
  setNode(nullptr, 0);
  setValid(false);
  setState(isForward() == up ? kVorNextDone : kVorPreviousDone);
}

bool CVorIndexIterator::cross(bool up) {
  // A walk that is not deep keeps to its class.
  if (!fDeep) return false;
  CVorDoDBVerb& verb = getVerb();
  CVorDatabase* database = getDatabase();
  CVorFindIndexData record;
  record.fSameDirection = up == fDirectionAtReset ? 1 : 0;
  record.fIterator = this;
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID);
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder);
  try {
    if (record.fSameDirection != 0 && verb.fObjClassID != 0 && CVorClass::GetIndexUseCnt(verb) > 1)
      noteSharedTree();
    verb.fOrder = fSelectionOrder;
    VorClassFunc step = CVorClass::Callback(CVorClass::FindIndexFuncPtr, "index step");
    VorULong found = 0;
    if (verb.fObjClassID == 0) found = CVorClass::DoOnce(database, VorClassID(fPath.top()), step, &record);
    if (found == 0) found = CVorClass::TraverseSubtree(database, &fPath, up, 0, step, &record);
    if (found == 0) {
      leaveWalk(up);
      return false;
    }
    standOnFound(up);
    RequireRegistered(database, VorClassID(found));
    return true;
  } catch (VorCode code) {
    if (code != kVorNotFound) throw;
    // An object that cannot be found: not valid here, the caller crosses
    // again.
    setValid(false);
    return true;
  }
}

// --- stepping ----------------------------------------------------------------------------------

bool CVorIndexIterator::advance(VorLong direction) {
  CContextGuard guard(getVerb(), getTargetDatabase());
  const bool up = direction > 0;
  if (getNode() == nullptr) {
    if (!mayCross() || !cross(up)) return false;
    if (isValid()) return getState() == 0;
  }
  // The base's advance resets an iterator without a node: a cross that
  // found a class but no leaf goes on crossing instead.
  const bool found = getNode() != nullptr && CVorIteratorBase::advance(direction);
  if (!found) {
    while (mayCross() && cross(up) && !isValid()) {
    }
  }
  return isValid() && getState() == 0;
}

VorLong CVorIndexIterator::fastAdvance(VorLong count) {
  CContextGuard guard(getVerb(), getTargetDatabase());
  // No move has no direction to cross in.
  if (count == 0) return CVorIteratorBase::fastAdvance(0);
  const bool up = count > 0;
  const VorLong unit = up ? 1 : -1;
  // Landing on the first match of the next class is one entry of the move.
  auto crossOn = [&](VorLong& remaining) {
    if (!mayCross() || !cross(up)) return false;
    if (isValid() && getNode() != nullptr) remaining -= unit;
    return true;
  };
  VorLong remaining = count;
  if (getNode() == nullptr && !crossOn(remaining)) return count;
  while (remaining != 0) {
    const VorLong left = CVorIteratorBase::fastAdvance(remaining);
    if (left == 0 || getState() == 0) return left;
    remaining = left;
    if (!crossOn(remaining)) return remaining;
  }
  return 0;
}

// --- the subclass walk's callback ------------------------------------------------------------

VorULong CVorIndexIterator::SubclassResetIterator(CVorClass* node, VorLong index, VorLong parentID,
                                                  void* data) {
  auto* iterator = static_cast<CVorIndexIterator*>(data);
  const VorClassID visited = node->entry(index).fID;
  // Back to the parent (a parent missing from the path stops at the root
  // of the walk), then the visited class above it; a path that is full
  // refuses it with kVorClassPathTooDeep.
  iterator->fPath.popTo(parentID);
  iterator->fPath.push(VorLong(visited));
  return VorULong(CVorClass::ResetIterator(iterator));
}

// --- start-up ------------------------------------------------------------------------------

void VorIndexIteratorStaticInit() {
  CVorIndexIterator::SubclassResetIteratorPtr = &CVorIndexIterator::SubclassResetIterator;
}

void VorIndexIteratorStaticExit() { CVorIndexIterator::SubclassResetIteratorPtr = nullptr; }
