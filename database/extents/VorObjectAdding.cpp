// VorObjectAdding.cpp: adding objects to a database, putting a stored object
// back into the indexes of a member that changed, and the chores that hold
// such requests while the database is busy.
//
// The database gives an object its ID, then the catalogue finds (or makes)
// the entry of its class and inserts the object into each index of the
// class in slot order, with the index's order as the process-wide sort
// order: index 0 is the class's ID index, whose leaf gives a new object its
// file place; an index a superclass owns takes the object into the tree of
// the owner's entry. The class's Object Count rises last.
//
// Everything the add needs is checked before index 0 is touched, so a
// failing add leaves no object half-indexed: the class's metaclass in the
// database's table (entering it checks its missing ancestors too), the
// node class of every index it declares, and a destination that names a
// database that can be opened. An object sent to another database (or one
// stored there already, a cross-database link) is stored there and only
// indexed here: its ID-index entry keeps no place of this file.
#include <cstdio>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "trees/VorDoInvertVerb.h"
#include "database/locations/VorLocation.h"
#include "database/extents/VorObjectChores.h"
#include "objects/VorBusyGuard.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorFocus.h"
#include "runtime/VorRecyclable.h"
#include "trees/VorIndexID.h"

#include <algorithm>
#include <limits>

VorLong CVorDatabaseBase::FAddRemoveState = 1;
VorULong CVorAddObjectChore::FPerformed = 0;

namespace {

constexpr const char* kNotRegistered = "Class not registered!";
constexpr const char* kIDInUse = "An added object has an ID in use already!";

CVorDatabaseBase* LaborerDatabase(CVorLaborer* laborer) {
  if (laborer == nullptr) VorFail("OS Error!");
  return static_cast<CVorDatabaseBase*>(laborer);
}

// The leaf and index of the class's entry, held through `gate`; a class
// the catalogue lacks is entered first (with its missing superclasses).
void EntryForAdd(TVorSwizzler<CVorClass>& node, VorLong& index, CVorDatabase* database,
                 VorClassID classID, CVorPersistGate& gate) {
  auto* meta = dynamic_cast<CVorMetaClass*>(CVorMetaClassBase::GetMetaClass(database, classID));
  if (meta == nullptr) VorFail(kNotRegistered);
  node = nullptr;
  CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node != nullptr) return;
  database->addClass(meta);
  node = nullptr;
  CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) VorFail("OS Error!");
}

constexpr const char* kNoOwner = "An index names an owner class the catalogue does not hold!";

// Fails for an index whose Owner ID no catalogue entry and no metaclass
// knows: a damaged slot, and passing it over would leave every object
// added outside that index (outside the file, for the ID index). An owner
// the database's metaclass table describes but never entered is passed
// over by the add as before: the engine itself leaves such a slot when an
// index is added with an explicit owning class.
void CheckOwner(CVorDatabase* database, VorClassID classID, VorClassID ownerID) {
  if (ownerID == classID || CVorClass::GetObjectCount(database, ownerID, false) != -1) return;
  if (CVorMetaClassBase::GetMetaClass(database, ownerID) == nullptr) VorFail(kNoOwner);
}

// Fails unless every index the entry declares can be filled: its owner is
// known (CheckOwner), its node class has a metaclass in the database's
// table (the tree's key manager comes from there), and an inverted one
// has its callback. An entry with no slot at all, for a class whose
// metaclass describes indexes (every application class has its ID index),
// is damaged: the engine enters a class with its metaclass's slots and
// never drops the extent, and an add would put the object in no tree
// while the commit answered 1.
void CheckIndexClasses(CVorDatabase* database, const EVorClassEntry& entry) {
  const CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(database, entry.fID);
  if (entry.fIndexCount == 0 && meta != nullptr && meta->getIndexCount() > 0) VorFail("OS Error!");
  // The extent (slot 0) is where the object lives: a damaged one without
  // an owner would be passed over like any slot without one, and the
  // object would stand in no tree while the commit answered 1.
  if (entry.fIndexCount > 0 && entry.fIndices[0].fOwnerID == 0) VorFail("OS Error!");
  for (VorLong k = 0; k < entry.fIndexCount; ++k) {
    const EVorClassIndex& slot = entry.fIndices[k];
    if (slot.fOwnerID == 0) continue;
    CheckOwner(database, entry.fID, slot.fOwnerID);
    if (CVorMetaClassBase::GetMetaClass(database, CVorIndexID::NodeClass(slot.fClassID)) == nullptr)
      VorFailIndexNotRegistered(entry.fID, slot.fClassID);
    if ((slot.fClassID & CVorIndexID::kInvertedFlag) != 0)
      CVorClass::Callback(CVorClass::AddInvertedObjectPtr, "AddInvertedObject");
  }
}

constexpr const char* kNoTarget = "The add destination names no database that can be opened!";

// Sends an object that was never stored to the database its destination
// names (`destination`, else the class's Add Location, else the database's
// add location); an object stored already lives in its own database.
// Answers the database that stores the object when it is not `database`,
// with the location standing for it in `where` when a destination named
// one. A destination that names no database that can be opened fails
// before anything changed.
CVorDatabase* SendToDestination(CVorDatabase* database, CVorPersistBase* object,
                                CVorDatabase* destination, const EVorClassEntry& entry,
                                TVorSwizzler<CVorContainerLocation>& where) {
  where = nullptr;
  if (object->getMark() != 0) {
    CVorDatabase* home = object->getDatabase();
    return home != database ? home : nullptr;
  }
  CVorDatabase* target = nullptr;
  if (destination != nullptr) {
    if (destination == database) return nullptr;
    target = destination;
  } else if (!!entry.fAddLocation) {
    where = VorStoredLocation(entry.fAddLocation, database);
    target = where != nullptr ? where->openTargetDatabase() : nullptr;
    if (target == nullptr) VorFail(kNoTarget);
  } else if (database->hasAddLocation()) {
    where = VorStoredLocation(database->addLocation(), database);
    target = database->getAddDestination(0);
    if (target == nullptr) VorFail(kNoTarget);
  } else {
    return nullptr;
  }
  if (target == database) {
    where = nullptr;
    return nullptr;
  }
  target->addObjectKeepingID(object, true, nullptr);
  // Queued there (its database was busy): the object is not stored yet and
  // cannot be linked from here.
  if (object->getMark() == 0) VorFail(kNoTarget);
  return target;
}

// Records where the class's objects live, once: the location standing for
// the destination, else the storing database's location as its local
// equivalent here.
void RecordTarget(CVorDatabase* database, VorClassID classID, CVorDatabase* target,
                  TVorSwizzler<CVorContainerLocation> where) {
  {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    CVorPersistGate gate(kVorGateFind);
    CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
    if (node == nullptr || !!node->entry(index).fTargetLocation) return;
  }
  if (where == nullptr) {
    TVorSwizzler<CVorContainerLocation> theirs;
    target->getLocation(theirs);
    if (theirs == nullptr) VorFail("OS Error!");
    TVorSwizzler<CVorLocation> local;
    theirs->getLocalEquivalent(local, database);
    where = dynamic_cast<CVorContainerLocation*>(local.get());
    if (where == nullptr) VorFail("OS Error!");
  }
  // The local equivalent may have added a location to the database: the
  // entry is looked up again.
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateChange);
  CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) VorFail("OS Error!");
  VorAssignLocation(node->entry(index).fTargetLocation, where, database);
  node->setDirty(2, database);
}

// The class entry whose tree an index of the object's class lives in.
struct IndexOwner {
  VorClassID fID;
  TVorSwizzler<CVorClass> fNode;
  VorLong fIndex;
};

// Makes `owner` the entry of class `ownerID`, held through `gate`; the
// object's own entry (`own`) needs no lookup. False when the catalogue has
// no entry for the owner.
bool MoveToOwner(IndexOwner& owner, VorClassID ownerID, const IndexOwner& own,
                 CVorDatabase* database, CVorPersistGate& gate) {
  if (ownerID == owner.fID && owner.fNode != nullptr) return true;
  gate.release();
  if (ownerID == own.fID) {
    owner = own;
    return true;
  }
  owner.fID = ownerID;
  owner.fNode = nullptr;
  CVorClass::GetEntry(owner.fNode, database, ownerID, owner.fIndex, false, nullptr, &gate);
  return owner.fNode != nullptr;
}

// Inserts the object into the indexes of its own entry (`own`) whose order
// holds `tag` (kVorNullTag: every index). With `freeOwnNode` the own node
// is not busy while an insertion runs.
void FillIndexes(CVorDatabase* database, CVorPersistBase* object, const IndexOwner& own,
                 const VorTag tag, bool freeOwnNode) {
  const EVorClassEntry& entry = own.fNode->entry(own.fIndex);
  IndexOwner owner = own;
  CVorPersistGate ownerGate(kVorGateChange);
  for (VorLong k = 0; k < entry.fIndexCount; ++k) {
    const EVorClassIndex& slot = entry.fIndices[k];
    if (tag != kVorNullTag && slot.fOrder.getTagOffset(tag) < 0) continue;
    if (slot.fOwnerID == 0) continue;
    if (!MoveToOwner(owner, slot.fOwnerID, own, database, ownerGate)) continue;
    const VorLong number = owner.fID == own.fID
                               ? k
                               : owner.fNode->getIndexNum(owner.fIndex, slot.fClassID, slot.fOrder);
    if (number < 0) continue;
    EVorClassEntry& ownerEntry = owner.fNode->entry(owner.fIndex);
    EVorClassIndex& target = ownerEntry.fIndices[number];
    if (target.fRebuild == 1) continue;
    TVorSwizzler<CVorCollection> root;
    CVorPersistGate rootGate(kVorGateSearch);
    ownerEntry.getIndexRoot(root, number, owner.fIndex, true, &rootGate);
    if (root == nullptr) continue;
    const bool ownBusy = own.fNode->isBusy();
    if (freeOwnNode) own.fNode->setBusy(false);
    struct PutBack {
      CVorClass* fNode;
      bool fBusy;
      ~PutBack() { fNode->setBusy(fBusy); }
    } putBack{own.fNode.get(), ownBusy};
    CVorDoInvertVerb verb(database, &target, owner.fNode);
    verb.fObjClassID = owner.fID;
    verb.fOrder = slot.fOrder;
    verb.fTreeClassID = slot.fClassID;
    TVorFocus<CVorOrder> order(&CVorMetaClassBase::FSysOrder, CVorMetaClassBase::FSysOrder);
    CVorMetaClassBase::FSysOrder = verb.fOrder;
    if ((slot.fClassID & CVorIndexID::kInvertedFlag) != 0) {
      verb.fEntryIndex = owner.fIndex;
      verb.fIndexNumber = VorShort(number);
      object->invert(CVorClass::Callback(CVorClass::AddInvertedObjectPtr, "AddInvertedObject"),
                     &verb.fOrder, &verb);
    } else {
      CVorCollection::AddObject(verb, root, object);
    }
  }
}

// The Object Count of the class rises by 1 (the entry looked up again:
// the insertions may have moved it), and the budget is tested.
void CountAdded(CVorDatabase* database, VorClassID classID) {
  {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    CVorPersistGate gate(kVorGateChange);
    CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
    if (node == nullptr) VorFail("OS Error!");
    ++node->entry(index).fObjectCount;
    node->setDirty(2, database);
  }
  CVorRecyclable::MakeRoomFor(1);
}

// The owner's index slot the context names, its entry looked up again
// when it no longer stands where the context says (an invert may run long
// enough for the catalogue to move it). Null when the owner class has no
// entry any more.
EVorClassEntry* InvertOwnerEntry(CVorDoInvertVerb& verb, TVorSwizzler<CVorClass>& node,
                                 CVorPersistGate& gate) {
  node = dynamic_cast<CVorClass*>(verb.fOwner.get());
  if (node == nullptr || verb.fEntryIndex < 0 || verb.fEntryIndex >= node->getCount() ||
      node->entry(verb.fEntryIndex).fID != verb.fObjClassID) {
    TVorSwizzler<CVorClass> found;
    VorLong index = 0;
    CVorClass::GetEntry(found, verb.fDatabase, verb.fObjClassID, index, false, nullptr, &gate);
    if (found == nullptr) return nullptr;
    node = found;
    verb.fOwner = found.get();
    verb.fEntryIndex = index;
  }
  EVorClassEntry& entry = node->entry(verb.fEntryIndex);
  if (verb.fIndexNumber < 0 || verb.fIndexNumber >= entry.fIndexCount) VorFail("OS Error!");
  verb.fHead = &entry.fIndices[verb.fIndexNumber];
  return &entry;
}

}  // namespace

void VorInvertValueKey(TVorSwizzler<CVorKey>& key, CVorDatabase* database, VorClassID treeClassID,
                       CVorPersistBase* object, const void* value, VorTypeCode type) {
  key = nullptr;
  CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(database, CVorIndexID::NodeClass(treeClassID));
  if (meta == nullptr) VorFailIndexNotRegistered(object->getClassID(), treeClassID);
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  if (manager != nullptr) manager(&key, kVorGetKeySelector, object, value, &type);
}

void VorFailIndexNotRegistered(VorClassID classID, VorClassID indexClassID) {
  char message[96];
  std::snprintf(message, sizeof message, "Index class not registered! (class 0x%08X, index class 0x%08X)",
                unsigned(classID), unsigned(indexClassID));
  VorFail(message);
}

void VorInvertedRoot(TVorSwizzler<CVorCollection>& root, CVorDoInvertVerb& verb, bool create) {
  root = nullptr;
  TVorSwizzler<CVorClass> node;
  CVorPersistGate entryGate(kVorGateSearch);
  EVorClassEntry* entry = InvertOwnerEntry(verb, node, entryGate);
  if (entry == nullptr) return;
  CVorPersistGate rootGate(kVorGateSearch);
  entry->getIndexRoot(root, verb.fIndexNumber, verb.fEntryIndex, create, &rootGate);
}

void VorAddInvertedObject(CVorPersistBase* object, const void* value, VorTypeCode type, void* data) {
  if (object == nullptr || data == nullptr) VorFail("OS Error!");
  CVorDoInvertVerb& verb = *static_cast<CVorDoInvertVerb*>(data);
  TVorFocus<VorClassID> objClass(&CVorMetaClassBase::FObjClassID, CVorMetaClassBase::FObjClassID);
  CVorMetaClassBase::FObjClassID = verb.fObjClassID;
  TVorSwizzler<CVorCollection> root;
  VorInvertedRoot(root, verb, true);
  if (root == nullptr) return;
  TVorSwizzler<CVorKey> key;
  VorInvertValueKey(key, verb.fDatabase, verb.fTreeClassID, object, value, type);
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  VorLong side = 0;
  root->findEntry(leaf, key.get(), index, &side, nullptr, nullptr);
  if (side == 2) return;  // the value's entry is there already
  if (leaf == nullptr) leaf = root;
  CVorPersistGate pin(leaf.get(), kVorGateChange);
  leaf->insertInvertedObject(verb, index, object, value, type);
}

// --- the catalogue ------------------------------------------------------------------

void CVorClass::AddObject(CVorDatabase* database, CVorPersistBase* object, CVorDatabase* destination) {
  if (database == nullptr || object == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorPersistBase> hold(object);
  const VorClassID classID = object->getClassID();
  CVorDatabase* target = nullptr;
  TVorSwizzler<CVorContainerLocation> where;
  {
    IndexOwner own{classID, nullptr, 0};
    CVorPersistGate ownGate(kVorGateChange);
    EntryForAdd(own.fNode, own.fIndex, database, classID, ownGate);
    const EVorClassEntry& entry = own.fNode->entry(own.fIndex);
    CheckIndexClasses(database, entry);
    target = SendToDestination(database, object, destination, entry, where);
  }
  if (target != nullptr || where != nullptr) RecordTarget(database, classID, target, where);
  {
    IndexOwner own{classID, nullptr, 0};
    CVorPersistGate ownGate(kVorGateChange);
    EntryForAdd(own.fNode, own.fIndex, database, classID, ownGate);
    FillIndexes(database, object, own, kVorNullTag, true);
  }
  CountAdded(database, classID);
}

void CVorClass::IndexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  if (database == nullptr || object == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorPersistBase> hold(object);
  const VorClassID classID = object->getClassID();
  {
    IndexOwner own{classID, nullptr, 0};
    CVorPersistGate ownGate(kVorGateChange);
    EntryForAdd(own.fNode, own.fIndex, database, classID, ownGate);
    if (object->getMark() == 0) {
      // Not in the class extent at all: the queued add files it into every
      // index and counts it, so nothing is inserted or counted here.
      database->addObject(object, false, nullptr);
      return;
    }
    CheckIndexClasses(database, own.fNode->entry(own.fIndex));
    FillIndexes(database, object, own, tag, false);
  }
  // The object was counted when it was added and is counted still: the
  // unindex before this left the count alone too.
  CVorRecyclable::MakeRoomFor(1);
}

// --- the database -------------------------------------------------------------------

void CVorDatabaseBase::addObject(CVorPersistBase* object, bool use, CVorDatabase* destination) {
  if (object == nullptr || object->getMark() != 0) return;
  const VorObjectID id = object->getID();
  if (id != 0) {
    // A given ID below the counter may be taken: looked up in every class
    // of the catalogue (class 0), whatever its superclass. One at or above
    // the counter is free once the counter is past the stored IDs.
    if (!fStoredIDsChecked) raiseNextIDPastStoredIDs();
    if (id < fNextObjectID) {
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, getDatabase(), 0, id, false, -1);
      if (found != nullptr) VorFail(kIDInUse);
    }
  }
  addObjectKeepingID(object, use, destination);
}

void CVorDatabaseBase::addObjectKeepingID(CVorPersistBase* object, bool use, CVorDatabase* destination) {
  if (object == nullptr || object->getMark() != 0) return;
  // The ID comes first, so that a queued object has it at once. A given ID
  // moves the counter past it (the largest ID stays where it is, having no
  // successor), so the counter never hands it out again.
  const VorObjectID id = object->getID();
  if (id == 0) {
    object->setID(getUniqueID(1));
  } else if (id >= fNextObjectID && id < std::numeric_limits<VorObjectID>::max()) {
    fNextObjectID = id + 1;
    setDirty(2, nullptr);
  }
  if (fAddRemoveBusy != 0) {
    addChore(new CVorAddObjectChore(this, object, kVorNullTag, use, destination));
    return;
  }
  CVorDatabase* self = getDatabase();
  TVorSwizzler<CVorPersistBase> hold(object);
  performRequest([&] { CVorClass::AddObject(self, object, destination); },
                 [&] {
                   // After the restore: an add the use leads to runs at once.
                   if (use) object->addUse(self);
                 });
}

namespace {

// The largest ID in the ID index of entry `index` of `node` (0: none). The
// ID index is in ID order: its last entry holds it (emptied leaves at the
// end are passed).
VorObjectID LargestID(CVorClass* node, VorLong index) {
  const EVorClassEntry& entry = node->entry(index);
  if (entry.fIndexCount == 0) return 0;
  TVorSwizzler<CVorCollection> root;
  entry.getIndexRoot(root, 0, index, false, nullptr);
  if (root == nullptr) return 0;
  TVorSwizzler<CVorCollection> leaf;
  root->getLastLeaf(leaf);
  while (leaf != nullptr && leaf->getCount() == 0) CVorCollection::StepLeaf(leaf, false);
  VorObjectID id = 0;
  if (leaf == nullptr || !leaf->getEntryValue(leaf->getCount() - 1, kVorObjectIDTag, 0x5A, &id)) return 0;
  return id;
}

}  // namespace

void CVorDatabaseBase::raiseNextIDPastStoredIDs() {
  // A database without its file has no stored IDs yet; its open reads the
  // header and asks again.
  if (!isOpen()) return;
  TVorSwizzler<CVorCollection> root;
  catalogueHead().getRoot(root, CVorClass::kClassID, this, false, CVorClass::kHeadTag, nullptr);
  VorObjectID largest = 0;
  TVorSwizzler<CVorCollection> leaf;
  if (root != nullptr) root->getFirstLeaf(leaf);
  // Leaf by leaf through the catalogue; a tree that holds no class entries
  // has no IDs to look at (what else is wrong with it the catalogue's own
  // readers report).
  for (; leaf != nullptr; CVorCollection::StepLeaf(leaf, true)) {
    auto* node = dynamic_cast<CVorClass*>(leaf.get());
    if (node == nullptr) break;
    TVorSwizzler<CVorClass> hold(node);
    for (VorLong i = 0; i < node->getCount(); ++i) largest = std::max(largest, LargestID(node, i));
  }
  fStoredIDsChecked = true;
  if (largest >= fNextObjectID && largest < std::numeric_limits<VorObjectID>::max()) {
    fNextObjectID = largest + 1;
    setDirty(2, nullptr);
  }
}

void CVorDatabaseBase::addXDBLink(CVorPersistBase* object, bool use) {
  if (object == nullptr) return;
  CVorDatabase* home = object->getDatabase();
  CVorDatabase* self = getDatabase();
  if (object->getMark() == 0 || home == nullptr || home == self)
    VorFail("Only an object stored in another database can be linked!");
  TVorSwizzler<CVorPersistBase> hold(object);
  {
    TVorSwizzler<CVorContainerLocation> theirs;
    home->getLocation(theirs);
    if (theirs == nullptr) VorFail("OS Error!");
    TVorSwizzler<CVorLocation> local;
    theirs->getLocalEquivalent(local, self);
  }
  // Made busy like any other request, so that what the link leads to on
  // this database waits instead of changing the catalogue under it.
  performRequest([&] { CVorClass::AddObject(self, object, nullptr); },
                 [&] {
                   if (use) object->addUse(self);
                 });
}

void CVorDatabaseBase::indexObject(CVorPersistBase* object, VorTag tag) {
  if (object == nullptr) return;
  if (fAddRemoveBusy != 0) {
    addChore(new CVorAddObjectChore(this, object, tag, false, nullptr));
    return;
  }
  CVorDatabase* self = getDatabase();
  TVorSwizzler<CVorPersistBase> hold(object);
  performRequest([&] { CVorClass::IndexObject(self, object, tag); }, nullptr);
}

void CVorDatabaseBase::addUse(CVorPersistBase* object) {
  if (object == nullptr) return;
  if (object->getUseCnt() <= 0) addObject(object, false, nullptr);
  object->addUse(nullptr);
}

void CVorDatabaseBase::doAddObjectChores() { drainObjectChores(); }

void CVorDatabaseBase::performRequest(const std::function<void()>& catalogue,
                                      const std::function<void()>& after) {
  const bool outermost = fDrainingChores == 0;
  TVorFocus<unsigned char> dirty(&fHeaderDirty, 1);
  {
    TVorFocus<unsigned char> busy(&fAddRemoveBusy, fAddRemoveBusy);
    TVorFocus<VorLong> phase(&FAddRemoveState, FAddRemoveState);
    fAddRemoveBusy = 1;
    FAddRemoveState = 2;
    catalogue();
  }
  if (after) after();
  if (outermost) drainObjectChores();
}

void CVorDatabaseBase::drainObjectChores() {
  if (fDrainingChores != 0) return;
  TVorFocus<unsigned char> draining(&fDrainingChores, 0);
  fDrainingChores = 1;
  TVorFocus<VorLong> phase(&FAddRemoveState, FAddRemoveState);
  FAddRemoveState = 4;
  // A pass that performs nothing ends the drain: what is left keeps
  // failing, or is counted without a chore behind it.
  while (fQueuedAdds != 0 || fQueuedRemoves != 0) {
    const VorULong before = CVorAddObjectChore::FPerformed;
    if (fQueuedAdds != 0) doChores(CVorAddObjectChore::kChoreID);
    if (fQueuedRemoves != 0) doChores(CVorRemoveObjectChore::kChoreID);
    if (CVorAddObjectChore::FPerformed == before) break;
  }
}

// --- the add chore ------------------------------------------------------------------

CVorAddObjectChore::CVorAddObjectChore(CVorLaborer* laborer, CVorPersistBase* object, VorTag tag,
                                       bool use, CVorDatabase* destination)
    : CVorChore(laborer), fObject(object), fUse(use), fTag(tag), fDestination(destination) {
  ++*LaborerDatabase(laborer)->queuedAddsField();
}

CVorAddObjectChore::~CVorAddObjectChore() noexcept(false) {
  fDestination = nullptr;
  fObject = nullptr;
}

bool CVorAddObjectChore::perform(VorLong*) {
  CVorDatabaseBase* database = LaborerDatabase(getLaborer());
  if (database->isAddRemoveBusy()) return false;
  if (fObject != nullptr) {
    if (fTag != kVorNullTag)
      database->indexObject(fObject, fTag);
    else if (fUse)
      database->addUse(fObject);
    else
      database->addObjectKeepingID(fObject, false, fDestination);
  }
  fObject = nullptr;
  --*database->queuedAddsField();
  ++FPerformed;
  return true;
}
