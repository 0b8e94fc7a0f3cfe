// VorIndexUpkeep.cpp: keeping the stored index trees of the class catalogue
// in step with the index descriptions of the metaclasses, and copying
// stored definitions the metaclasses lack back into the metaclass table.
//
// A class's indexes are described twice: by the descriptions of its
// metaclass in the database's table (CVorIndex) and by the index slots of
// its class entry (EVorClassIndex), each holding the head of a tree. The
// update walks both lists side by side, position by position:
//
//   - a slot that matches its description (index class, order, owner) is
//     kept as it is;
//   - a slot that does not is emptied and dropped, the later slots moving
//     down one place; the slot that moves into the position is compared
//     again, so that a changed index is found and built wherever it stands
//     (comparing it again also keeps it when it is the next description);
//   - a description without a slot is built: its tree is filled with the
//     objects already stored, walked through the class's ID index;
//   - slots past the last description are emptied and given up.
//
// While a class holds objects its slot 0 (the ID index that holds them)
// is left alone, whatever the metaclass's first description says.
//
// An index a superclass owns lives in the owner's tree: the subclass's slot
// is a copy naming the owner, its own head stays empty, and building it
// puts the subclass's objects into the owner's tree. A copy whose owner's
// entry, owner's slot or owner's description cannot be found has nothing
// to fill: that step is skipped (a damaged or half-described catalogue
// never leads to a missing record being used).
//
// The deep update visits the class and then its subclass tree in pre-order
// through one class walk, each class once; the walk's class path bounds the
// depth, so subclass lists that loop end in the path's depth error.
#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassCallbacks.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "trees/VorDoInvertVerb.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorFocus.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSavedValue.h"
#include "trees/VorIndexID.h"

namespace {

// The last format version that stores no Owner ID: every index there
// belongs to the class whose entry holds it.
constexpr VorULong kLastVersionWithoutOwners = 0x300;

VorLong SlotsInUse(const EVorClassEntry& entry) {
  return entry.fIndexCount < EVorClassEntry::kMaxIndexes ? VorLong(entry.fIndexCount)
                                                         : EVorClassEntry::kMaxIndexes;
}

bool SlotMatches(const EVorClassIndex& slot, const CVorIndex& description) {
  return slot.fClassID == description.fIndexClassID && slot.fOrder == description.fOrder &&
         slot.fOwnerID == description.fClassID;
}

CVorMetaClass* TableMetaClass(CVorDatabase* database, VorClassID classID) {
  return dynamic_cast<CVorMetaClass*>(CVorMetaClassBase::GetMetaClass(database, classID));
}

// Empties the tree of a slot (its order the current sort order meanwhile).
void EmptyTree(EVorClassIndex& slot, CVorClass* node, VorLong index) {
  if (slot.fMark == 0 && slot.getLoadedRoot() == nullptr) return;
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, slot.fOrder);
  slot.setRoot(nullptr, slot.fClassID, node, index);
}

// Drops slot `j` of the entry: the later slots move down one place and
// the Index Count falls by one; the node is marked changed.
void DropSlot(EVorClassEntry& entry, CVorClass* node, VorLong j) {
  const VorLong n = SlotsInUse(entry);
  for (VorLong k = j; k + 1 < n; ++k) {
    EVorClassIndex& to = entry.fIndices[k];
    EVorClassIndex& from = entry.fIndices[k + 1];
    to.fill(&from);
    to.fOwnerID = from.fOwnerID;
    to.fOrder = from.fOrder;
    to.fUseCount = from.fUseCount;
    to.fRebuild = from.fRebuild;
  }
  EVorClassIndex& freed = entry.fIndices[n - 1];
  if (freed.getLoadedRoot() != nullptr) freed.getLoadedRoot()->setParent(nullptr);
  freed.fRoot = nullptr;
  freed.fMark = 0;
  freed.fClassID = 0;
  freed.fOwnerID = 0;
  freed.fOrder = CVorOrder();
  freed.fUseCount = -1;
  freed.fRebuild = 0;
  entry.fIndexCount = VorUShort(n - 1);
  node->setDirty(2, nullptr);
}

// Where the tree of an index lives: the owner's node, its entry index and
// the slot there.
struct CIndexHome {
  TVorSwizzler<CVorClass> fNode;
  VorLong fIndex = 0;
  VorLong fPosition = -1;

  bool found() const { return fNode != nullptr && fPosition >= 0; }
  EVorClassIndex& slot() const { return fNode->entry(fIndex).fIndices[fPosition]; }
};

// The owner's slot of an index the owner's class `ownerID` carries, found
// by index class and order; not found when the owner has no entry or no
// such slot.
void FindOwnerSlot(CIndexHome& home, CVorDatabase* database, VorClassID ownerID, VorClassID indexClassID,
                   const CVorOrder& order, CVorPersistGate& gate) {
  home.fNode = nullptr;
  home.fPosition = -1;
  CVorClass::GetEntry(home.fNode, database, ownerID, home.fIndex, false, nullptr, &gate);
  if (home.fNode == nullptr) return;
  home.fPosition = home.fNode->getIndexNum(home.fIndex, indexClassID, order);
}

// The rebuild context of one index: which tree is being filled, and how
// many of the classes that carry it are still to be visited.
struct CRebuild {
  CVorDatabase* fDatabase;
  VorClassID fOwnerID;
  CVorOrder fOrder;
  VorClassID fIndexClassID;
  VorShort fCount;
};

// One class's objects on their way into the owner's tree.
struct CInsertion {
  const CRebuild* fRebuild;
  const CIndexHome* fHome;
};

// Inserts one object of the walked class extent into the owner's tree, as
// adding the object does.
VorULong InsertWalkedObject(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  const auto* insertion = static_cast<const CInsertion*>(data);
  const CRebuild& rebuild = *insertion->fRebuild;
  const CIndexHome& home = *insertion->fHome;
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  if (object == nullptr) return 0;
  EVorClassIndex& target = home.slot();
  CVorDoInvertVerb verb(rebuild.fDatabase, &target, home.fNode);
  verb.fObjClassID = rebuild.fOwnerID;
  verb.fOrder = rebuild.fOrder;
  verb.fTreeClassID = rebuild.fIndexClassID;
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, rebuild.fOrder);
  if ((rebuild.fIndexClassID & CVorIndexID::kInvertedFlag) != 0) {
    verb.fEntryIndex = home.fIndex;
    verb.fIndexNumber = VorShort(home.fPosition);
    object->invert(CVorClass::Callback(CVorClass::AddInvertedObjectPtr, "AddInvertedObject"), &verb.fOrder,
                   &verb);
    return 0;
  }
  TVorSwizzler<CVorCollection> root;
  CVorPersistGate rootGate(kVorGateSearch);
  home.fNode->entry(home.fIndex).getIndexRoot(root, home.fPosition, home.fIndex, true, &rootGate);
  if (root != nullptr) CVorCollection::AddObject(verb, root, object);
  return 0;
}

// The per-class callback of a rebuild: the objects of exactly the visited
// class go into the owner's tree when the class carries the index for that
// owner. Answers 1 (the walk stops) once every class was visited.
VorULong ClassUpdateIndices(CVorClass* node, VorLong index, VorLong, void* data) {
  auto* rebuild = static_cast<CRebuild*>(data);
  const EVorClassEntry& visited = node->entry(index);
  CVorMetaClass* meta = TableMetaClass(rebuild->fDatabase, visited.fID);
  const CVorIndex* description =
      meta == nullptr ? nullptr : meta->getIndex(&rebuild->fOrder, rebuild->fIndexClassID);
  if (description == nullptr || description->fClassID != rebuild->fOwnerID) return rebuild->fCount == 0;
  CIndexHome home;
  CVorPersistGate ownerGate(kVorGateChange);
  if (visited.fID == rebuild->fOwnerID) {
    home.fNode = node;
    home.fIndex = index;
    home.fPosition = meta->getIndexOffset(description);
    if (home.fPosition >= SlotsInUse(visited)) home.fPosition = -1;
  } else {
    FindOwnerSlot(home, rebuild->fDatabase, rebuild->fOwnerID, rebuild->fIndexClassID, rebuild->fOrder,
                  ownerGate);
  }
  --rebuild->fCount;
  if (home.found() && CVorClass::GetObjectCount(rebuild->fDatabase, visited.fID, false) > 0) {
    CInsertion insertion{rebuild, &home};
    CVorSwizzler slot;
    // The class extent is the class's ID index, slot 0.
    static_cast<CVorDatabaseBase*>(rebuild->fDatabase)
        ->doUntilObject(slot, nullptr, visited.fID, 0, false, &InsertWalkedObject, &insertion);
  }
  return rebuild->fCount == 0 ? 1 : 0;
}

// The per-class callback of the deep update: each class of the subtree
// below the class updated first, once; `data` is the change flag.
VorULong SubclassUpdateIndices(CVorClass* node, VorLong index, VorLong, void* data) {
  // The walk itself goes on into this class's subclasses.
  if (CVorClass::UpdateIndices(node->getDatabase(), node->entry(index).fID, false))
    *static_cast<bool*>(data) = true;
  return 0;
}

// The walk of `updateIndices` that stops at the class the consistency walk
// recorded last (data: that class's ID; 0 stops at once).
VorULong ClassUnreferSubclasses(CVorClass* node, VorLong index, VorLong, void* data) {
  const VorLong last = *static_cast<const VorLong*>(data);
  return last == 0 || last == VorLong(node->entry(index).fID) ? 1 : 0;
}

// The update of one entry: its node held busy and marked changed once a
// change is noted.
class CEntryUpdate {
 public:
  CEntryUpdate(EVorClassEntry& entry, CVorDatabase* database, const CVorMetaClass* meta, VorLong index)
      : fEntry(entry),
        fDatabase(database),
        fMeta(meta),
        fIndex(index),
        fNode(entry.node()),
        fGate(kVorGateChange) {
    if (fNode == nullptr) VorFail("OS Error!");
    CVorFormat* out = static_cast<CVorDatabaseBase*>(database)->getOutputFormat();
    fOutputVersion = out != nullptr ? out->fFormatVersion : kVorCurrentFormat;
  }

  bool run();
  bool changed() const { return fChanged; }

 private:
  void noteChange() {
    if (fChanged) return;
    fChanged = true;
    fGate.take(fNode);
  }
  // Step j of the comparison: answers whether the next description comes.
  bool compare(VorLong j, const CVorIndex& description);
  // Empties the stored index at j and drops it, unless it was only
  // flagged for a rebuild: answers whether it stays.
  bool replace(VorLong j, const CVorIndex& description);
  void build(VorLong j, const CVorIndex& description);
  // The slots past the metaclass's descriptions, from `first` on (never
  // slot 0 of a class that holds objects).
  void dropSurplus(VorLong first);

  EVorClassEntry& fEntry;
  CVorDatabase* fDatabase;
  const CVorMetaClass* fMeta;
  VorLong fIndex;
  TVorSwizzler<CVorClass> fNode;
  CVorPersistGate fGate;
  // The version the file's catalogue is written in.
  VorULong fOutputVersion;
  bool fChanged = false;
};

bool CEntryUpdate::run() {
  const CVorIndex* description = fMeta->getIndexList();
  VorLong j = 0;
  // Slot 0 holds the class's objects: it stays while there are any.
  if (fEntry.fObjectCount != 0) {
    j = 1;
    if (description != nullptr) description = description->fNext;
  }
  const VorLong m = fMeta->getIndexCount() < EVorClassEntry::kMaxIndexes ? fMeta->getIndexCount()
                                                                         : EVorClassEntry::kMaxIndexes;
  while (j < m && description != nullptr) {
    if (!compare(j, *description)) continue;  // the slot that moved in is compared again
    description = description->fNext;
    ++j;
  }
  dropSurplus(j);
  return fChanged;
}

bool CEntryUpdate::compare(VorLong j, const CVorIndex& description) {
  if (description.fClassID != fEntry.fID && fOutputVersion <= kLastVersionWithoutOwners) VorFail("OS Error!");
  EVorClassIndex& slot = fEntry.fIndices[j];
  slot.fUseCount = description.fClassCount;
  if (j < SlotsInUse(fEntry)) {
    if (SlotMatches(slot, description) && slot.fRebuild != 1) return true;
    // The slot that moves into the place is compared with the same
    // description again.
    if (!replace(j, description) && j < SlotsInUse(fEntry)) return false;
  }
  build(j, description);
  return true;
}

bool CEntryUpdate::replace(VorLong j, const CVorIndex& description) {
  noteChange();
  EVorClassIndex& slot = fEntry.fIndices[j];
  try {
    EmptyTree(slot, fNode, fIndex);
  } catch (...) {
    DropSlot(fEntry, fNode, j);
    throw;
  }
  // Only flagged for a rebuild: it stays where it is and is built again.
  if (slot.fRebuild == 1 && SlotMatches(slot, description)) return true;
  DropSlot(fEntry, fNode, j);
  return false;
}

void CEntryUpdate::build(VorLong j, const CVorIndex& description) {
  noteChange();
  // The owner's side: its slot (whose Use Count is reset afterwards) and
  // its description (how many classes' objects the tree holds).
  const bool own = description.fClassID == fEntry.fID;
  const CVorIndex* ownerDescription = &description;
  if (!own) {
    CVorMetaClass* ownerMeta = TableMetaClass(fDatabase, description.fClassID);
    ownerDescription = ownerMeta == nullptr
                           ? nullptr
                           : ownerMeta->getIndex(description.firstTag(), description.fIndexClassID);
  }
  EVorClassIndex& slot = fEntry.fIndices[j];
  slot.fMark = 0;
  slot.fClassID = description.fIndexClassID;
  slot.fNode = fNode.get();
  slot.setRoot(nullptr, slot.fClassID, fNode, fIndex);
  slot.fOwnerID = description.fClassID;
  slot.fOrder = description.fOrder;
  slot.fRebuild = 0;
  if (j >= SlotsInUse(fEntry)) fEntry.fIndexCount = VorUShort(j + 1);
  fNode->setDirty(2, nullptr);
  if (ownerDescription != nullptr && ownerDescription->fClassCount != 0) {
    CRebuild rebuild{fDatabase, description.fClassID, description.fOrder, description.fIndexClassID,
                     ownerDescription->fClassCount};
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, description.fOrder);
    CVorDoFindVerb walk(fDatabase, fEntry.fID,
                        CVorClass::Callback(CVorClass::ClassUpdateIndicesPtr, "ClassUpdateIndices"), &rebuild,
                        CVorSelectVerb(fEntry.fID, false, nullptr, -1));
    CVorClass::DoUntilClass(walk);
  }
  // The tree now holds objects of classes its Use Count did not know.
  if (own) {
    slot.fUseCount = -1;
  } else {
    CIndexHome home;
    CVorPersistGate ownerGate(kVorGateChange);
    FindOwnerSlot(home, fDatabase, description.fClassID, description.fIndexClassID, description.fOrder,
                  ownerGate);
    if (home.found()) home.slot().fUseCount = -1;
  }
  slot.fRebuild = 0;
}

void CEntryUpdate::dropSurplus(VorLong first) {
  const VorLong n = SlotsInUse(fEntry);
  if (first >= n) return;
  noteChange();
  struct CountGuard {
    EVorClassEntry& fEntry;
    VorLong fCount;
    ~CountGuard() { fEntry.fIndexCount = VorUShort(fCount & 0xFF); }
  } guard{fEntry, first};
  for (VorLong k = first; k < n; ++k) EmptyTree(fEntry.fIndices[k], fNode, fIndex);
}

}  // namespace

// --- the database ---------------------------------------------------------------------

void CVorDatabaseBase::updateIndices(VorClassID classID, bool deep) {
  CVorDatabase* self = getDatabase();
  const bool wasDirty = fHeaderDirty != 0;
  // Asked before the header is marked below.
  const VorUShort bulk = bulkMode();
  // Set on every way out, unless nothing changed on a clean header.
  TVorFocus<unsigned char> dirty(&fHeaderDirty, 1);
  TVorSavedValue<VorUShort> mode(fMode, bulk);
  bool failed = false;
  VorCode code = 0;
  VorLong last = 0;
  try {
    VorLong notified = VorLong(classID);
    notify(kNotifyUpdateIndicesStart, &notified);
    doUntilClass(classID, deep, &CVorClass::UpdateConsistencyTableFunc, &last);
    if (!CVorClass::UpdateIndices(self, classID, true) && !wasDirty) dirty.setFocus(&fHeaderDirty, 0);
  } catch (VorCode thrown) {
    failed = true;
    code = thrown;
  }
  try {
    doUntilClass(classID, deep, &ClassUnreferSubclasses, &last);
  } catch (VorCode thrown) {
    if (!failed) code = thrown;
    failed = true;
  }
  notify(kNotifyUpdateIndicesEnd, nullptr);
  if (failed) {
    dirty.setFocus(&fHeaderDirty, 1);
    throw code;
  }
}

// --- the catalogue ---------------------------------------------------------------------

bool CVorClass::UpdateIndices(CVorDatabase* database, VorClassID classID, bool deep) {
  CVorMetaClass* meta = TableMetaClass(database, classID);
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateChange);
  GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) return false;
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, CVorMetaClassBase::FSysOrder);
  return node->entry(index).updateIndices(database, meta, deep, index);
}

VorULong CVorClass::UpdateConsistencyTableFunc(CVorClass* node, VorLong index, VorLong, void* data) {
  EVorClassEntry& entry = node->entry(index);
  entry.updateConsistencyTable(node, index);
  *static_cast<VorLong*>(data) = VorLong(entry.fID);
  return 0;
}

VorULong CVorClass::UpdateMetaClassTableFunc(CVorClass* node, VorLong index, VorLong, void* data) {
  const EVorClassEntry& entry = node->entry(index);
  entry.updateMetaClassTable(node);
  *static_cast<VorLong*>(data) = VorLong(entry.fID);
  return 0;
}

// --- the entry -------------------------------------------------------------------------

bool EVorClassEntry::updateIndices(CVorDatabase* database, const CVorMetaClass* metaClass, bool deep,
                                   VorLong index) {
  bool changed = false;
  // A class the table cannot describe keeps its slots as they are.
  if (metaClass != nullptr) {
    CEntryUpdate update(*this, database, metaClass, index);
    changed = update.run();
  }
  if (!deep || !hasSubclassList()) return changed;
  CVorClass* holder = node();
  if (holder == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorClass> hold(holder);
  CVorDoFindVerb walk(database, fID,
                      CVorClass::Callback(CVorClass::SubclassUpdateIndicesPtr, "SubclassUpdateIndices"),
                      &changed, CVorSelectVerb(fID, true, nullptr, -1));
  TVorSwizzler<CVorCollection> list;
  getSubclassRoot(list, index, false, nullptr);
  CVorSubclass::DoUntilClass(walk, list, 0);
  return changed;
}

void EVorClassEntry::updateConsistencyTable(CVorClass* node, VorLong) {
  // The lookup tells an application that registers classes on demand
  // about a class it has not described yet (the table's notification of a
  // miss), before its indexes are compared. Nothing stored changes.
  if (node != nullptr) CVorMetaClassBase::GetMetaClass(node->getDatabase(), fID);
}

void EVorClassEntry::updateMetaClassTable(CVorClass* holder) const {
  if (holder == nullptr) return;
  auto* database = static_cast<CVorDatabaseBase*>(holder->getDatabase());
  if (database == nullptr || database->getMetaClass(fID) == nullptr) return;
  CVorMetaClassTable* table = database->getMetaClassTable();
  for (VorLong k = 0; k < SlotsInUse(*this); ++k) {
    const EVorClassIndex& slot = fIndices[k];
    CVorIndex description(slot.fClassID, slot.fOwnerID, slot.fOrder);
    description.fClassCount = 1;
    // Looked up again each time: adding may replace a metaclass the table
    // shares with the global one by a copy of its own.
    if (database->getMetaClass(fID)->getIndex(&description) != nullptr) continue;
    table->addIndex(fID, new CVorIndex(description), false);
    if (slot.fOwnerID == fID || slot.fOwnerID == 0) continue;
    if (database->getMetaClass(slot.fOwnerID) == nullptr) continue;
    if (database->getMetaClass(slot.fOwnerID)->getIndex(&description) == nullptr)
      table->addIndex(slot.fOwnerID, new CVorIndex(description), false);
    CVorMetaClass* owner = database->getMetaClass(slot.fOwnerID);
    CVorIndex* owned = owner == nullptr ? nullptr : owner->getIndex(&description);
    if (owned != nullptr) ++owned->fClassCount;
  }
}

void VorIndexUpkeepStaticInit() {
  CVorClass::ClassUpdateIndicesPtr = &ClassUpdateIndices;
  CVorClass::SubclassUpdateIndicesPtr = &SubclassUpdateIndices;
}
