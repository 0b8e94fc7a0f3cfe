// VorSetMembership.cpp: adding, finding and removing the members of a set.
//
// Every tree operation runs with the set's settings in the process-wide
// statics (saved and put back on every way out). Rules kept beyond the
// plain tree operations:
//   - an object the key manager gives no key for is neither searched for
//     nor inserted nor removed: without a key every search would stop at
//     the first entry and take it for the object's;
//   - an object of another database than the members' is refused: its ID
//     would name another object there;
//   - a use is counted only once the entry is in, so that a refused
//     duplicate or a failed insertion leaves no use behind;
//   - an inverted set counts one use per object (when its first value
//     entries go in, dropped when its value entries go), and its count
//     never falls below 0.
#include "values/sets/VorSet.h"

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "query/VorIDKey.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"
#include "trees/VorCollection.h"
#include "trees/VorDoInvertVerb.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"
#include "trees/VorTreeRecords.h"
#include "values/sets/VorSetSeams.h"

VorInvertFunc EVorSet::AddInvertedToSetPtr = nullptr;
void (*EVorSet::WriteSetEntriesPtr)(const EVorSet*, CVorStream*) = nullptr;
VorInvertFunc EVorSet::RemoveInvertedFromSetPtr = nullptr;

void EVorSet::InstallInvertedCallbacks() {
  AddInvertedToSetPtr = &AddInvertedToSet;
  RemoveInvertedFromSetPtr = &RemoveInvertedFromSet;
}

namespace {

// The settings an operation puts in force, restored in reverse order.
struct OrderInForce {
  explicit OrderInForce(const CVorOrder& order) : fOrder(CVorMetaClassBase::FSysOrder, order) {}
  TVorSavedValue<CVorOrder> fOrder;
};
struct ClassInForce {
  explicit ClassInForce(VorClassID classID) : fClass(CVorMetaClassBase::FObjClassID, classID) {}
  TVorSavedValue<VorClassID> fClass;
};
struct TargetInForce {
  explicit TargetInForce(CVorDatabase* database) : fTarget(VorTargetDatabase(), database) {}
  TVorSavedValue<CVorDatabase*> fTarget;
};

// The key the key manager of the leaf's node class makes for the object
// (for one value of an inverted member when `value` is given); empty when
// the manager gives none.
void ObjectKey(TVorSwizzler<CVorKey>& key, const CVorDatabase* database, VorClassID leafClassID,
               const CVorPersistBase* object, const void* value, const VorTypeCode* type) {
  key = nullptr;
  CVorMetaClassBase* meta = VorTreeMetaClass(database, CVorIndexID::NodeClass(leafClassID));
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  if (manager != nullptr) manager(&key, kVorGetKeySelector, object, value, type);
}

// The number of entries of the whole tree under the root, 0 without one.
VorLong TreeEntries(const EVorSet& set) {
  TVorSwizzler<CVorCollection> root;
  set.getSetRoot(root, false, nullptr);
  return root != nullptr ? root->getFruitCount() : 0;
}

// The object of an entry, looked up in the settings in force; null when it
// cannot be found.
void EntryObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node, VorLong index) {
  object = nullptr;
  try {
    node->getObject(object, index);
  } catch (VorCode code) {
    if (code != kVorNotFound) throw;
    object = nullptr;
  }
}

// The first entry the key accepts, walking the leaves in tree order (a
// random set is never searched by key); no node when none does.
void FirstMatch(TVorSwizzler<CVorCollection>& node, VorLong& index, CVorCollection* root, const CVorKey* key) {
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    for (VorLong i = 0; i < leaf->getCount(); ++i) {
      VorLong side = 0;
      if (key->compare(leaf, i, &side) == 2) {
        node = leaf;
        index = i;
        return;
      }
    }
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  node = nullptr;
}

}  // namespace

// --- the members' database --------------------------------------------------------

CVorDatabase* EVorSet::getTargetDatabase() const {
  if (!hasTargetLocation()) return getOwnerDatabase();
  CVorPersistBase* location = fTarget.getLoaded();
  if (location == nullptr) {
    try {
      fTarget.getIDSwizzlerObject(kLocationClassID);
    } catch (VorCode code) {
      if (code != kVorNotFound) throw;
    }
    location = fTarget.getLoaded();
  }
  // Without its location the members' database is unknown: their IDs must
  // never be looked up in the owner's database instead.
  CVorDatabase* database = location != nullptr ? VorSetLocations().openTarget(location) : nullptr;
  if (database == nullptr) throw kVorSetNoTarget;
  return database;
}

void EVorSet::getKey(TVorSwizzler<CVorKey>& key, CVorPersistBase* object) {
  OrderInForce order(fOrder);
  ObjectKey(key, object != nullptr ? object->getDatabase() : nullptr, fClassID, object, nullptr, nullptr);
}

// --- adding ------------------------------------------------------------------------

VorLong EVorSet::addToSet(CVorPersistBase* object) {
  if (object == nullptr) return 0;
  if (AddInvertedToSetPtr == nullptr) InstallInvertedCallbacks();
  CVorDatabase* ownerDatabase = getOwnerDatabase();
  CVorDatabase* objectDatabase = object->getDatabase();
  const bool takesTarget = fCount == 0 && objectDatabase != nullptr && objectDatabase != ownerDatabase;
  CVorDatabase* members = takesTarget ? objectDatabase : getTargetDatabase();
  if (objectDatabase != nullptr && objectDatabase != members) return 0;

  ClassInForce objClass(fObjClassID);
  OrderInForce order(fOrder);
  CVorPersistGate holdOwner(fOwner, kVorGateChange);
  if (object->getID() == 0 && ownerDatabase != nullptr) object->setID(VorDatabaseUniqueID(ownerDatabase, 1));

  TVorSwizzler<CVorCollection> root, last;
  {
    CVorPersistGate plain(kVorGateFind);
    getSetRoot(root, true, &plain);
  }
  if (root == nullptr) VorFail("Out of memory!");
  root->getLastLeaf(last);
  if (takesTarget) {
    TVorSwizzler<CVorPersistBase> location;
    VorSetLocations().getLocation(objectDatabase, location);
    setTargetLocation(location.get());
  }
  const bool countUse = countsUses() && last != nullptr && last->getMark() != 0 &&
                        !CVorIndexID::OwnsObjects(fClassID);
  TargetInForce target(getTargetDatabase());

  if (isInverted()) {
    const VorLong before = TreeEntries(*this);
    object->invert(AddInvertedToSetPtr, &CVorMetaClassBase::FSysOrder, this);
    ++fCount;
    if (countUse && TreeEntries(*this) > before) object->addUse(ownerDatabase);
    return 0;
  }

  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  if (isRandom()) {
    leaf = last;
    index = leaf->getCount();
  } else {
    TVorSwizzler<CVorKey> key;
    ObjectKey(key, ownerDatabase, fClassID, object, nullptr, nullptr);
    if (key == nullptr) return 0;
    VorLong side = 0, match = 0;
    CVorPersistGate plain(kVorGateFind);
    root->findEntry(leaf, key, index, &side, &match, &plain);
    if (leaf == nullptr) {
      leaf = root;
      index = 0;
      side = 0;
    }
    if (side == 2 && !allowsDuplicates()) return 0;
  }
  {
    CVorPersistGate pin(leaf, kVorGateChange);
    CVorDoDBVerb verb = makeContext(ownerDatabase);
    leaf->insertObject(verb, index, object);
  }
  ++fCount;
  if (countUse) object->addUse(ownerDatabase);
  return 1;
}

VorLong EVorSet::addToSetByID(VorObjectID id, bool load) {
  if (!countsUses() || fClassID != kIDListClassID || load) {
    CVorSwizzler found;
    try {
      CVorPersistBase::FindByID(found, getTargetDatabase(), fObjClassID, id, true, -1);
    } catch (VorCode code) {
      if (code != kVorNotFound) throw;
    }
    return addToSet(static_cast<CVorPersistBase*>(found.get()));
  }
  ClassInForce objClass(fObjClassID);
  OrderInForce order(fOrder);
  // The ID path inserts by the global ID-list class, whatever a database
  // registered (and fails before the tree is touched without one).
  CVorMetaClassBase::GetMetaClass(CVorIndexID::NodeClass(fClassID));
  CVorPersistGate holdOwner(fOwner, kVorGateChange);
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate plain(kVorGateFind);
    getSetRoot(root, true, &plain);
  }
  if (root == nullptr) VorFail("Out of memory!");
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  CVorPersistGate pin(kVorGateChange);
  if (isRandom()) {
    root->getLastLeaf(leaf);
    pin.take(leaf);
    index = leaf->getCount();
  } else {
    TVorSwizzler<CVorKey> key(new CVorIDKey(id));
    VorLong side = 0, match = 0;
    root->findEntry(leaf, key, index, &side, &match, &pin);
    if (leaf == nullptr) {
      leaf = root;
      pin.take(root);
      index = 0;
      side = 0;
    }
    if (side == 2 && !allowsDuplicates()) return 0;
  }
  EVorEntryIndirect entry;
  entry.fID = id;
  CVorDoDBVerb verb = makeContext(getOwnerDatabase());
  leaf->insertEntry(verb, index, &entry, nullptr);
  ++fCount;
  return 1;
}

void EVorSet::insertEntry(CVorPersistBase* object, CVorCollection* node, VorLong index) {
  if (!isRandom() || object == nullptr || node == nullptr) return;
  OrderInForce order(fOrder);
  EVorHeadHeavy::insertEntry(fOwner, object, node, index);
  ++fCount;
}

// --- removing ----------------------------------------------------------------------

VorLong EVorSet::deleteFromSet(CVorPersistBase* object) {
  if (object == nullptr) return 0;
  if (RemoveInvertedFromSetPtr == nullptr) InstallInvertedCallbacks();
  CVorDatabase* members = getTargetDatabase();
  CVorDatabase* objectDatabase = object->getDatabase();
  if (objectDatabase != nullptr && members != nullptr && objectDatabase != members) return 0;
  TargetInForce target(members);
  ClassInForce objClass(fObjClassID);
  OrderInForce order(fOrder);
  VorLong removed = 0;
  if (isInverted()) {
    CVorPersistGate holdOwner(fOwner, kVorGateChange);
    TVorSwizzler<CVorCollection> root;
    getSetRoot(root, false, nullptr);
    TVorSwizzler<CVorCollection> first;
    if (root != nullptr) root->getFirstLeaf(first);
    const bool countUse = countsUses() && first != nullptr && first->getMark() != 0 &&
                          !CVorIndexID::OwnsObjects(fClassID);
    const VorLong before = TreeEntries(*this);
    object->invert(RemoveInvertedFromSetPtr, &CVorMetaClassBase::FSysOrder, this);
    if (fCount > 0) --fCount;
    if (countUse && TreeEntries(*this) < before) object->removeUse(nullptr);
  } else {
    TVorSwizzler<CVorKey> key;
    ObjectKey(key, getOwnerDatabase(), fClassID, object, nullptr, nullptr);
    if (key == nullptr) return 0;
    CVorPersistGate holdOwner(fOwner, kVorGateChange);
    TVorSwizzler<CVorCollection> root, leaf;
    VorLong index = 0;
    {
      CVorPersistGate plain(kVorGateFind);
      getSetRoot(root, false, &plain);
    }
    if (root != nullptr) {
      if (isRandom()) {
        FirstMatch(leaf, index, root, key);
      } else {
        VorLong side = 0, match = 0;
        root->findEntry(leaf, key, index, &side, &match, nullptr);
        if (side != 2) leaf = nullptr;
      }
    }
    if (leaf != nullptr) {
      CVorPersistGate pin(leaf, kVorGateChange);
      deleteEntry(leaf, index, object);
      removed = 1;
    }
  }
  if (fCount == 0 && hasTargetLocation()) setTargetLocation(nullptr);
  return removed;
}

VorLong EVorSet::deleteFromSetByID(VorObjectID id, bool load) {
  CVorDatabase* members = getTargetDatabase();
  if (!countsUses() || fClassID != kIDListClassID || load) {
    CVorSwizzler found;
    try {
      CVorPersistBase::FindByID(found, members, fObjClassID, id, true, -1);
    } catch (VorCode code) {
      if (code != kVorNotFound) throw;
    }
    return deleteFromSet(static_cast<CVorPersistBase*>(found.get()));
  }
  TargetInForce target(members);
  ClassInForce objClass(fObjClassID);
  OrderInForce order(fOrder);
  CVorPersistGate holdOwner(fOwner, kVorGateChange);
  TVorSwizzler<CVorCollection> root, leaf;
  getSetRoot(root, false, nullptr);
  if (root == nullptr) return 0;
  TVorSwizzler<CVorKey> key(new CVorIDKey(id));
  VorLong index = 0;
  if (isRandom()) {
    FirstMatch(leaf, index, root, key);
  } else {
    root->getExactEntry(leaf, key, index, nullptr);
  }
  if (leaf == nullptr) return 0;
  // The entry's object (when it can be found) loses the use its entry
  // stood for, as a removal through an iterator does.
  TVorSwizzler<CVorPersistBase> object;
  EntryObject(object, leaf, index);
  {
    CVorPersistGate pin(leaf, kVorGateChange);
    deleteEntry(leaf, index, object);
  }
  if (fCount == 0 && hasTargetLocation()) setTargetLocation(nullptr);
  return 1;
}

void EVorSet::deleteEntry(CVorCollection* node, VorLong index, CVorPersistBase* object) {
  if (node == nullptr) return;
  ClassInForce objClass(fObjClassID);
  OrderInForce order(fOrder);
  CVorDoDBVerb verb = makeContext(getOwnerDatabase());
  TVorSwizzler<CVorCollection> hold(node);
  if (object != nullptr) {
    const bool dropUse = countsUses() && node->getMark() != 0 && !CVorIndexID::OwnsObjects(node->getClassID());
    TVorSwizzler<CVorPersistBase> keep(object);
    node->removeObject(verb, index, object);
    if (dropUse) object->removeUse(nullptr);
  } else {
    CVorPersistGate pin(node, kVorGateChange);
    node->deleteEntry(verb, index);
  }
  if (fCount > 0) --fCount;
  if (fOwner != nullptr) fOwner->setDirty(2, nullptr);
}

// --- finding -----------------------------------------------------------------------

VorLong EVorSet::hasMatchingEntry(CVorKey* key) {
  TargetInForce target(getTargetDatabase());
  ClassInForce objClass(fObjClassID);
  OrderInForce order(fOrder);
  CVorPersistGate holdOwner(fOwner, kVorGateChange);
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate plain(kVorGateFind);
    getSetRoot(root, false, &plain);
  }
  if (root == nullptr || key == nullptr) return 0;
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0, side = 0, match = 0;
  root->findEntry(leaf, key, index, &side, &match, nullptr);
  return leaf != nullptr && side == 2 ? 1 : 0;
}

// --- the inverted callbacks -------------------------------------------------------

void EVorSet::AddInvertedToSet(CVorPersistBase* object, const void* value, VorTypeCode type, void* data) {
  auto* set = static_cast<EVorSet*>(data);
  CVorDoInvertVerb verb(object->getDatabase(), set, set->fOwner);
  verb.fObjClassID = set->fObjClassID;
  verb.fOrder = set->fOrder;
  verb.fTreeClassID = set->fClassID;
  verb.fHeadValid = false;
  verb.fEntryIndex = -1;
  verb.fIndexNumber = -1;
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate plain(kVorGateFind);
    set->getSetRoot(root, true, &plain);
  }
  if (root == nullptr) return;
  TVorSwizzler<CVorKey> key;
  ObjectKey(key, object->getDatabase(), set->fClassID, object, value, &type);
  if (key == nullptr) return;
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0, side = 0, match = 0;
  {
    CVorPersistGate plain(kVorGateFind);
    root->findEntry(leaf, key, index, &side, &match, &plain);
  }
  if (leaf == nullptr) {
    leaf = root;
    index = 0;
  } else if (side == 2) {
    return;
  }
  {
    CVorPersistGate pin(leaf, kVorGateChange);
    verb.fEntryIndex = index;
    leaf->insertInvertedObject(verb, index, object, value, type);
  }
  if (set->fOwner != nullptr) set->fOwner->setDirty(2, nullptr);
}

void EVorSet::RemoveInvertedFromSet(CVorPersistBase* object, const void* value, VorTypeCode type,
                                    void* data) {
  auto* set = static_cast<EVorSet*>(data);
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate plain(kVorGateFind);
    set->getSetRoot(root, false, &plain);
  }
  if (root == nullptr) return;
  TVorSwizzler<CVorKey> key;
  ObjectKey(key, set->getOwnerDatabase(), set->fClassID, object, value, &type);
  if (key == nullptr) return;
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  root->getExactEntry(leaf, key, index, nullptr);
  if (leaf == nullptr) return;
  CVorDoDBVerb verb = set->makeContext(set->getOwnerDatabase());
  leaf->removeObject(verb, index, object);
  if (set->fOwner != nullptr) set->fOwner->setDirty(2, nullptr);
}
