// VorClassWalks.cpp: the walks over a catalogue's classes and over the
// objects of its trees.
//
// Class walks visit the classes of the catalogue, each with its subclass
// tree in pre-order when the selection is deep, and hand each to a
// per-class callback; object walks hand the entries of one index tree of a
// class (and of its subclasses) to a per-entry callback, or every object
// reachable from the database's own trees to an object-walk callback. The
// walks set the process-wide object class (and, for object walks, the
// target database) for the work they call and put them back on every way
// out. Nodes are held through counted references for the step that uses
// them.
#include <cstdio>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/locations/VorLocation.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"

namespace {

// A leaf of the catalogue; anything else where one must stand is a damaged
// file.
CVorClass* CatalogueLeaf(CVorCollection* node) {
  auto* leaf = dynamic_cast<CVorClass*>(node);
  if (leaf == nullptr) VorFail("OS Error!");
  return leaf;
}

CVorDatabase* TargetDatabase(const EVorClassEntry& entry) { return entry.targetDatabase(); }

// The catalogue root of `database`: the one in memory, or with `load` the
// one read from the file; never a new one.
void CatalogueRoot(TVorSwizzler<CVorCollection>& root, CVorDatabaseBase* database, bool load) {
  if (load) {
    database->catalogueHead().getRoot(root, CVorClass::kClassID, database, false,
                                      CVorClass::kHeadTag, nullptr);
  } else {
    root = database->catalogueHead().getLoadedRoot();
  }
}

// How many object walks of subclass lists stand inside each other. The
// object walk's subclass lists carry no verb to count their depth in, so a
// cycle in the stored lists is caught here.
int gObjectWalkDepth = 0;

class CObjectWalkLevel {
 public:
  CObjectWalkLevel() {
    if (gObjectWalkDepth + 1 >= kVorClassPathRoom) VorFailClassPathTooDeep();
    ++gObjectWalkDepth;
  }
  ~CObjectWalkLevel() { --gObjectWalkDepth; }
  CObjectWalkLevel(const CObjectWalkLevel&) = delete;
  CObjectWalkLevel& operator=(const CObjectWalkLevel&) = delete;
};

}  // namespace

CVorDatabase* EVorClassEntry::targetDatabase() const {
  if (!fTargetLocation) return nullptr;
  // The location is found by its ID in the node's database (a walk of the
  // location classes' extents), then asked for the database it names.
  CVorContainerLocation* location = VorStoredLocation(fTargetLocation, database());
  return location != nullptr ? location->openTargetDatabase() : nullptr;
}

// --- the walk verb ----------------------------------------------------------------------

CVorDoFindVerb CVorDoFindVerb::subclassVerb(VorClassID subclassID, VorClassID ownerID) const {
  if (fDepth + 1 >= kVorClassPathRoom) VorFailClassPathTooDeep();
  CVorDoFindVerb verb(fDatabase, subclassID, fClassFunc, fData,
                      CVorSelectVerb(subclassID, true, nullptr, -1));
  verb.fDirection = fDirection;
  verb.fValue = VorLong(ownerID);
  verb.fEntryFunc = fEntryFunc;
  verb.fDepth = fDepth + 1;
  return verb;
}

// --- class walks --------------------------------------------------------------------------

VorULong CVorClass::DoUntilClass(CVorDoFindVerb& verb) {
  if (verb.fDatabase == nullptr) VorFail("OS Error!");
  if (verb.fObjClassID != 0) {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    CVorPersistGate gate(kVorGateFind);
    GetEntry(node, verb.fDatabase, verb.fObjClassID, index, false, nullptr, &gate);
    if (node == nullptr) return 0;
    return node->entry(index).doUntilClass(verb, node, index);
  }
  TVorSwizzler<CVorCollection> root;
  CatalogueRoot(root, verb.fDatabase, true);
  if (root == nullptr) return 0;
  const bool forward = verb.fDirection != 0;
  TVorSwizzler<CVorCollection> leaf;
  root->getEndLeaf(leaf, forward);
  while (leaf != nullptr) {
    TVorSwizzler<CVorClass> node(CatalogueLeaf(leaf));
    const VorLong count = node->getCount();
    for (VorLong i = 0; i < count; ++i) {
      const VorLong index = forward ? i : count - 1 - i;
      const VorULong answer = node->entry(index).doUntilClass(verb, node, index);
      if (answer != 0) return answer;
    }
    CVorCollection::StepLeaf(leaf, forward);
  }
  return 0;
}

VorULong EVorClassEntry::doUntilClass(CVorDoFindVerb& verb, CVorClass* node, VorLong index) {
  TVorSwizzler<CVorClass> hold(node);
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, fID);
  if (verb.fClassFunc == nullptr) VorFail("A class walk needs a callback!");
  VorULong answer = verb.fClassFunc(node, index, verb.fValue, verb.fData);
  if (answer != 0 || !verb.fSelect.fSelect.isDeep() || !hasSubclassList()) return answer;
  TVorSwizzler<CVorCollection> list;
  getSubclassRoot(list, index, false, nullptr);
  return CVorSubclass::DoUntilClass(verb, list, 0);
}

VorULong CVorDatabaseBase::doUntilClass(VorClassID classID, bool deep, VorClassFunc visit, void* data) {
  CVorDoFindVerb verb(static_cast<CVorDatabase*>(this), classID, visit, data,
                      CVorSelectVerb(classID, deep, nullptr, -1));
  return CVorClass::DoUntilClass(verb);
}

VorULong CVorClass::DoOnce(CVorDatabase* database, VorClassID classID, VorClassFunc callback,
                           void* data) {
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) return 0;
  if (callback == nullptr) VorFail("A class walk needs a callback!");
  return callback(node, index, 0, data);
}

namespace {

// The backward walk of the subtree of `classID`, a subclass of `parentID`:
// its subclasses (last first, each subtree the same way), then the class
// itself, so that a backward walk meets the classes in the reverse of the
// forward walk's pre-order. The class stands on the path above its parent
// while its subclasses are walked, so that each finds its parent there;
// a class tree deeper than the path's room ends with the depth error.
VorULong BackwardSubtree(CVorDatabase* database, CVorTraversingInfo* path, VorClassID classID,
                         VorClassID parentID, VorClassFunc callback, void* data) {
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  {
    CVorPersistGate gate(kVorGateFind);
    CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
  }
  if (node == nullptr) return 0;
  path->popTo(VorLong(parentID));
  path->push(VorLong(classID));
  const EVorClassEntry& entry = node->entry(index);
  if (entry.hasSubclassList()) {
    TVorSwizzler<CVorCollection> list;
    entry.getSubclassRoot(list, index, false, nullptr);
    const VorULong answer = CVorSubclass::EachSubclass(list, false, 0, [&](VorClassID subclassID) {
      return BackwardSubtree(database, path, subclassID, classID, callback, data);
    });
    if (answer != 0) return answer;
  }
  path->popTo(VorLong(classID));
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, classID);
  return callback(node, index, VorLong(parentID), data);
}

}  // namespace

VorULong CVorClass::TraverseSubtree(CVorDatabase* database, CVorTraversingInfo* path, bool forward,
                                    VorClassID from, VorClassFunc callback, void* data) {
  if (path == nullptr || path->isEmpty()) return 0;
  if (callback == nullptr) VorFail("A class walk needs a callback!");
  VorClassID resume = from;
  if (!forward && from == 0) {
    if (path->depth() <= 1) return 0;
    resume = VorClassID(path->top());
    path->pop();
  }
  const VorClassID expand = VorClassID(path->top());
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  GetEntry(node, database, expand, index, false, nullptr, &gate);
  if (node == nullptr) return 0;
  EVorClassEntry& entry = node->entry(index);
  VorULong answer = 0;
  if (entry.hasSubclassList()) {
    TVorSwizzler<CVorCollection> list;
    entry.getSubclassRoot(list, index, false, nullptr);
    if (forward) {
      CVorDoFindVerb verb(database, expand, callback, data, CVorSelectVerb(expand, true, nullptr, -1));
      verb.fDirection = 1;
      // The expanded class is the path's last; a verb's depth counts the
      // classes above its own.
      verb.fDepth = path->depth() - 1;
      answer = CVorSubclass::DoUntilClass(verb, list, resume);
    } else {
      answer = CVorSubclass::EachSubclass(list, false, resume, [&](VorClassID subclassID) {
        return BackwardSubtree(database, path, subclassID, expand, callback, data);
      });
    }
  }
  if (!forward && answer == 0) {
    if (!path->popTo(VorLong(expand))) return 0;
    answer = callback(node, index, 0, data);
  }
  if (answer != 0 || path->depth() <= 1) return answer;
  // On among the expanded class's later (earlier) siblings, then up; a
  // path that no longer holds the class above ends the walk.
  if (!path->popTo(VorLong(expand)) || path->depth() <= 1) return 0;
  path->pop();
  return TraverseSubtree(database, path, forward, expand, callback, data);
}

// --- object walks ---------------------------------------------------------------------------

VorULong CVorClass::DoUntilObject(CVorSwizzler& slot, CVorPersist* object, CVorDatabase* database,
                                  VorClassID classID, VorShort indexNumber, bool deep,
                                  VorEntryFunc callback, void* data) {
  if (object != nullptr) classID = object->getClassID();
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) return 0;
  EVorClassEntry& entry = node->entry(index);
  VorULong answer = 0;
  if (indexNumber >= 0 && indexNumber < VorShort(entry.fIndexCount)) {
    TVorSwizzler<CVorCollection> root;
    entry.getIndexRoot(root, indexNumber, index, false, nullptr);
    if (root != nullptr) {
      TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, classID);
      TVorSavedValue<CVorDatabase*> target(VorTargetDatabase(),
                                           indexNumber == 0 ? TargetDatabase(entry) : nullptr);
      answer = CVorCollection::DoUntil(slot, root, object, callback, data);
    }
  }
  if (answer != 0 || slot != nullptr || !deep || !entry.hasSubclassList()) return answer;
  TVorSwizzler<CVorCollection> list;
  entry.getSubclassRoot(list, index, false, nullptr);
  CObjectWalkLevel level;
  return CVorSubclass::DoUntilObject(slot, database, list, indexNumber, callback, data);
}

VorULong CVorDatabaseBase::doUntilObject(CVorSwizzler& slot, CVorPersist* object, VorClassID classID,
                                         VorShort indexNumber, bool deep, VorEntryFunc visit,
                                         void* data) {
  slot = nullptr;
  return CVorClass::DoUntilObject(slot, object, static_cast<CVorDatabase*>(this), classID,
                                  indexNumber, deep, visit, data);
}

VorULong CVorDatabaseBase::doUntil(CVorSwizzler& slot, VorDoUntilFunc visit, void* data, bool load,
                                   VorLong value) {
  slot = nullptr;
  TVorSwizzler<CVorCollection> root;
  CatalogueRoot(root, this, load);
  if (root != nullptr) {
    const VorULong answer = root->doUntil(slot, visit, data, load, value);
    if (answer != 0) return answer;
  }
  root = nullptr;
  if (load) {
    freeListHead().getRoot(root, kFreeListClassID, this, false, kFreeListHeadTag, nullptr);
  } else {
    root = freeListHead().getLoadedRoot();
  }
  if (root == nullptr) return 0;
  return root->doUntil(slot, visit, data, load, value);
}

VorULong CVorClass::doUntil(CVorSwizzler& slot, VorDoUntilFunc visit, void* data, bool load,
                            VorLong value) {
  TVorSwizzler<CVorClass> hold(this);
  for (VorLong i = 0; i < getCount(); ++i) {
    const VorULong answer = entry(i).doUntil(slot, i, visit, data, load, value);
    if (answer != 0) return answer;
  }
  return CVorNode::doUntil(slot, visit, data, load, value);
}

VorULong EVorClassEntry::doUntil(CVorSwizzler& slot, VorLong index, VorDoUntilFunc visit, void* data,
                                 bool load, VorLong value) {
  CVorDatabase* own = database();
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, fID);
  for (VorLong j = 0; j < VorLong(fIndexCount) && j < kMaxIndexes; ++j) {
    TVorSwizzler<CVorCollection> root;
    if (load) {
      getIndexRoot(root, j, index, false, nullptr);
    } else {
      root = fIndices[j].getLoadedRoot();
    }
    if (root == nullptr) continue;
    CVorDatabase* target = j == 0 && !!fTargetLocation ? TargetDatabase(*this) : own;
    TVorSavedValue<CVorDatabase*> saved(VorTargetDatabase(), target);
    const VorULong answer = root->doUntil(slot, visit, data, load, value);
    if (answer != 0) return answer;
  }
  TVorSwizzler<CVorCollection> list;
  if (load) {
    getSubclassRoot(list, index, false, nullptr);
  } else {
    list = fSubclasses.getLoadedRoot();
  }
  if (list == nullptr) return 0;
  return list->doUntil(slot, visit, data, load, value);
}
