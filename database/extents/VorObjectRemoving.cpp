// VorObjectRemoving.cpp: taking objects out of a database, taking a stored
// object out of the indexes of a member about to change, and the chore that
// holds such requests while the database is busy.
//
// A remove lowers the class's Object Count (never below 0: from 0 it
// would wrap, and the class would look absent from then on), then visits
// the indexes from the last slot to the first. An unindex leaves the count
// alone, as the index that follows it does: the object stays in its class,
// and a count lowered and raised around nested unindexes would be lowered
// once at 0 and raised twice. Index 0, the class's ID
// index, owns its objects: taking the entry out of it gives the object's
// file space back. Every other index is searched by the object's key in the
// tree of the class that owns the index; an index that does not hold the
// object is left as it is.
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "trees/VorDoInvertVerb.h"
#include "database/locations/VorLocation.h"
#include "database/extents/VorObjectChores.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "runtime/VorFocus.h"
#include "runtime/VorRecyclable.h"
#include "trees/VorIndexID.h"
#include "values/queries/VorQuery.h"

namespace {

CVorDatabaseBase* LaborerDatabase(CVorLaborer* laborer) {
  if (laborer == nullptr) VorFail("OS Error!");
  return static_cast<CVorDatabaseBase*>(laborer);
}

// The object's key in a tree of index class `treeClassID`, made by the
// node class's key manager; none when the class has no key for it.
void KeyOf(TVorSwizzler<CVorKey>& key, CVorDatabase* database, VorClassID treeClassID,
           CVorPersistBase* object) {
  key = nullptr;
  CVorMetaClassBase* meta =
      CVorMetaClassBase::GetMetaClass(database, CVorIndexID::NodeClass(treeClassID));
  if (meta == nullptr) VorFailIndexNotRegistered(object->getClassID(), treeClassID);
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  if (manager != nullptr) manager(&key, kVorGetKeySelector, object, nullptr, nullptr);
}

// Takes the entry equal to the object's key out of the tree under `root`;
// nothing when the tree has none.
void RemoveByKey(CVorDoInvertVerb& verb, CVorCollection* root, CVorPersistBase* object) {
  TVorSwizzler<CVorKey> key;
  KeyOf(key, verb.fDatabase, verb.fTreeClassID, object);
  if (key == nullptr) return;
  TVorSwizzler<CVorCollection> leaf;
  VorLong at = 0;
  CVorPersistGate gate(kVorGateChange);
  root->getExactEntry(leaf, key, at, &gate);
  if (leaf != nullptr) leaf->removeObject(verb, at, object);
}

// The remove from the entry at `index` of `node`, the object's class's;
// `removing` when the object leaves its class (not an unindex).
void RemoveFromEntry(CVorDatabase* database, CVorPersistBase* object, CVorClass* node,
                     VorLong index, VorTag tag, bool removing) {
  const VorClassID classID = object->getClassID();
  TVorFocus<VorClassID> objClass(&CVorMetaClassBase::FObjClassID, CVorMetaClassBase::FObjClassID);
  TVorFocus<CVorOrder> order(&CVorMetaClassBase::FSysOrder, CVorMetaClassBase::FSysOrder);
  CVorMetaClassBase::FObjClassID = classID;
  CVorDoInvertVerb verb(database, nullptr, node);
  verb.fObjClassID = classID;
  EVorClassEntry& entry = node->entry(index);
  if (removing && entry.fObjectCount > 0) --entry.fObjectCount;
  VorClassID owner = classID;
  for (VorLong k = VorLong(entry.fIndexCount) - 1; k >= 0; --k) {
    if (tag != kVorNullTag && entry.fIndices[k].fOrder.getTagOffset(tag) < 0) continue;
    entry.removeObject(object, node, index, VorShort(k), owner, &verb);
  }
  // Assigned empty rather than cleared: the reference keeps its owner.
  if (removing && entry.fObjectCount == 0)
    VorAssignLocation(entry.fTargetLocation, nullptr, database);
  node->setDirty(2, database);
}

// The catalogue's part of a remove, limited to the indexes whose order
// holds `tag` (kVorNullTag: every index); `removing` counts the object out
// and lets the last remove of a class forget where its objects lived.
void RemoveFromIndexes(CVorDatabase* database, CVorPersistBase* object, VorTag tag,
                       bool removing) {
  if (database == nullptr || object == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorPersistBase> hold(object);
  const VorClassID classID = object->getClassID();
  {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    CVorPersistGate gate(kVorGateChange);
    CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
    if (node != nullptr) RemoveFromEntry(database, object, node, index, tag, removing);
  }
  CVorRecyclable::MakeRoomFor(1);
}

}  // namespace

// --- the catalogue ------------------------------------------------------------------

void CVorClass::RemoveObject(CVorDatabase* database, CVorPersistBase* object) {
  RemoveFromIndexes(database, object, kVorNullTag, true);
}

void CVorClass::UnindexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  RemoveFromIndexes(database, object, tag, false);
}

void EVorClassEntry::removeObject(CVorPersistBase* object, CVorClass* node, VorLong index,
                                  VorShort number, VorClassID& owner, CVorDoInvertVerb* verb) {
  const EVorClassIndex& slot = fIndices[number];
  verb->fTreeClassID = slot.fClassID;
  verb->fOrder = slot.fOrder;
  CVorMetaClassBase::FSysOrder = slot.fOrder;
  if (number == 0 && object->getDatabase() == verb->fDatabase) {
    TVorSwizzler<CVorCollection> root;
    CVorPersistGate rootGate(kVorGateSearch);
    getIndexRoot(root, 0, index, false, &rootGate);
    if (root == nullptr) return;
    verb->fHead = &fIndices[0];
    verb->fOwner = node;
    // The ID leaf holding the object knows its entry; a leaf that does not
    // (the object was read again meanwhile) leaves the search by key.
    TVorSwizzler<CVorCollection> leaf(dynamic_cast<CVorCollection*>(object->getParent()));
    const VorLong at = leaf != nullptr ? leaf->getChildOffset(object) : -1;
    if (at >= 0)
      leaf->removeObject(*verb, at, object);
    else
      RemoveByKey(*verb, root, object);
    return;
  }
  if (slot.fOwnerID == 0) return;
  TVorSwizzler<CVorClass> ownerNode(node);
  VorLong ownerIndex = index;
  CVorPersistGate ownerGate(kVorGateSearch);
  if (slot.fOwnerID != fID) {
    ownerNode = nullptr;
    CVorClass::GetEntry(ownerNode, verb->fDatabase, slot.fOwnerID, ownerIndex, false, nullptr,
                        &ownerGate);
    if (ownerNode == nullptr) return;
  }
  owner = slot.fOwnerID;
  const VorLong position = ownerNode->getIndexNum(ownerIndex, slot.fClassID, slot.fOrder);
  if (position < 0) return;
  EVorClassEntry& ownerEntry = ownerNode->entry(ownerIndex);
  EVorClassIndex& target = ownerEntry.fIndices[position];
  if (target.fRebuild != 0) return;
  TVorSwizzler<CVorCollection> root;
  CVorPersistGate rootGate(kVorGateSearch);
  ownerEntry.getIndexRoot(root, position, ownerIndex, false, &rootGate);
  if (root == nullptr) return;
  verb->fHead = &target;
  verb->fOwner = ownerNode;
  if ((slot.fClassID & CVorIndexID::kInvertedFlag) != 0) {
    verb->fEntryIndex = ownerIndex;
    verb->fIndexNumber = VorShort(position);
    verb->fHeadValid = false;
    object->invert(CVorClass::Callback(CVorClass::RemoveInvertedObjectPtr, "RemoveInvertedObject"),
                   &verb->fOrder, verb);
    return;
  }
  RemoveByKey(*verb, root, object);
}

namespace {

// Gathers the objects of an extent that carry the temporary flag (each
// read from the file when it is not in memory).
VorULong GatherFlagged(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  if (object != nullptr && (object->getFlags() & CVorPersistBase::kTemporaryFlag) != 0)
    static_cast<std::vector<TVorSwizzler<CVorPersistBase>>*>(data)->push_back(object);
  return 0;
}

// Removes, with the use flag, every object of the class and its subclasses
// that carries the temporary flag. They are gathered first and removed
// after the walk, so that no tree changes under the walk that reads it.
void RemoveFlaggedObjects(CVorDatabase* database, VorClassID classID) {
  std::vector<TVorSwizzler<CVorPersistBase>> flagged;
  CVorSwizzler slot;
  static_cast<CVorDatabaseBase*>(database)->doUntilObject(slot, nullptr, classID, 0, true,
                                                          &GatherFlagged, &flagged);
  for (TVorSwizzler<CVorPersistBase>& object : flagged)
    static_cast<CVorDatabaseBase*>(database)->removeObject(object, true);
}

}  // namespace

void VorRemoveInvertedObject(CVorPersistBase* object, const void* value, VorTypeCode type, void* data) {
  if (object == nullptr || data == nullptr) VorFail("OS Error!");
  CVorDoInvertVerb& verb = *static_cast<CVorDoInvertVerb*>(data);
  TVorFocus<VorClassID> objClass(&CVorMetaClassBase::FObjClassID, CVorMetaClassBase::FObjClassID);
  CVorMetaClassBase::FObjClassID = verb.fObjClassID;
  TVorSwizzler<CVorCollection> root;
  VorInvertedRoot(root, verb, false);
  if (root == nullptr) return;
  TVorSwizzler<CVorKey> key;
  VorInvertValueKey(key, verb.fDatabase, verb.fTreeClassID, object, value, type);
  if (key == nullptr) return;
  TVorSwizzler<CVorCollection> leaf;
  VorLong at = 0;
  CVorPersistGate gate(kVorGateChange);
  root->getExactEntry(leaf, key, at, &gate);
  if (leaf != nullptr) leaf->removeObject(verb, at, object);
}

void CVorClass::removeTemps(bool all) {
  TVorSwizzler<CVorCollection> hold(this);
  for (VorLong i = 0; i < getCount(); ++i) entry(i).removeTemps(this, i, all);
}

void EVorClassEntry::removeTemps(CVorClass* node, VorLong index, bool all) {
  if (CVorMetaClassBase::GetMetaClass(node->getDatabase(), fID) == nullptr) return;
  // Stored queries flagged temporary are the sorted walks' queries that a
  // database closed or lost before their iterators went: they always go.
  if (fTemporary == 0 && !all && fID != CVorQuery::kClassID) return;
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate rootGate(kVorGateSearch);
    getIndexRoot(root, 0, index, false, &rootGate);
  }
  if (root == nullptr) return;
  if (fTemporary == 0) {
    RemoveFlaggedObjects(node->getDatabase(), fID);
    return;
  }
  CVorDatabase* database = node->getDatabase();
  CVorPersistGate nodeGate(node, kVorGateChange);
  CVorPersistGate rootGate(root, kVorGateChange);
  TVorFocus<VorClassID> objClass(&CVorMetaClassBase::FObjClassID, CVorMetaClassBase::FObjClassID);
  TVorFocus<CVorOrder> order(&CVorMetaClassBase::FSysOrder, CVorMetaClassBase::FSysOrder);
  CVorMetaClassBase::FObjClassID = fID;
  for (VorLong k = 0; k < fIndexCount; ++k)
    fIndices[k].setRoot(nullptr, fIndices[k].fClassID, node, index);
  fObjectCount = 0;
  node->setDirty(2, database);
}

// --- the database -------------------------------------------------------------------

void CVorDatabaseBase::removeObject(CVorPersistBase* object, bool use) {
  if (object == nullptr) return;
  const VorMark mark = object->getMark();
  if (mark == 0 || mark == VorMark(-1)) return;
  CVorDatabase* home = object->getDatabase();
  if (home == nullptr) return;
  CVorDatabase* self = getDatabase();
  if (home != self) {
    // Only a link lives here: it is taken out, then the object is removed
    // where it lives (the use dropped there, once).
    TVorSwizzler<CVorPersistBase> hold(object);
    removeXDBLink(object, false);
    home->removeObject(object, use);
    return;
  }
  if (fAddRemoveBusy != 0) {
    addChore(new CVorRemoveObjectChore(this, object, kVorNullTag, use));
    return;
  }
  TVorSwizzler<CVorPersistBase> hold(object);
  performRequest(
      [&] {
        CVorClass::RemoveObject(self, object);
        // Still busy: a removal the last use leads to waits as a chore.
        if (use) object->removeUse(self);
      },
      nullptr);
}

void CVorDatabaseBase::removeXDBLink(CVorPersistBase* object, bool use) {
  if (object == nullptr) return;
  CVorDatabase* self = getDatabase();
  TVorSwizzler<CVorPersistBase> hold(object);
  performRequest([&] { CVorClass::RemoveObject(self, object); },
                 [&] {
                   // A last use removes the object where it lives, not the
                   // link taken out already.
                   if (use) object->removeUse(object->getDatabase());
                 });
}

void CVorDatabaseBase::unindexObject(CVorPersistBase* object, VorTag tag) {
  if (object == nullptr) return;
  if (fAddRemoveBusy != 0) {
    addChore(new CVorRemoveObjectChore(this, object, tag, false));
    return;
  }
  CVorDatabase* self = getDatabase();
  TVorSwizzler<CVorPersistBase> hold(object);
  performRequest([&] { CVorClass::UnindexObject(self, object, tag); }, nullptr);
}

void CVorDatabaseBase::removeTempObjects(bool all) {
  TVorSwizzler<CVorCollection> root;
  CVorPersistGate gate(kVorGateSearch);
  fCatalogueHead.getRoot(root, kCatalogueClassID, this, false, kCatalogueHeadTag, &gate);
  if (root != nullptr) root->removeTemps(all);
}

void CVorDatabaseBase::removeUse(CVorPersistBase* object) {
  if (object == nullptr) return;
  if (object->getUseCnt() == 1) removeObject(object, false);
  object->removeUse(nullptr);
}

void CVorDatabaseBase::doRemoveObjectChores() { drainObjectChores(); }

// --- the remove chore ---------------------------------------------------------------

CVorRemoveObjectChore::CVorRemoveObjectChore(CVorLaborer* laborer, CVorPersistBase* object,
                                             VorTag tag, bool use)
    : CVorChore(laborer), fObject(object), fUse(use), fTag(tag) {
  ++*LaborerDatabase(laborer)->queuedRemovesField();
}

CVorRemoveObjectChore::~CVorRemoveObjectChore() noexcept(false) { fObject = nullptr; }

bool CVorRemoveObjectChore::perform(VorLong*) {
  CVorDatabaseBase* database = LaborerDatabase(getLaborer());
  if (database->isAddRemoveBusy()) return false;
  if (fObject != nullptr) {
    if (fTag == kVorNullTag)
      database->removeObject(fObject, fUse);
    else
      database->unindexObject(fObject, fTag);
  }
  fObject = nullptr;
  --*database->queuedRemovesField();
  ++CVorAddObjectChore::FPerformed;
  return true;
}
