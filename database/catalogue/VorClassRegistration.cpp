// VorClassRegistration.cpp: entering classes into a database's catalogue,
// their subclass lists, and the Temporary flag.
//
// A class is entered the first time the database needs it (an object of it
// is added or indexed, an add destination is set for it) or when the
// application asks. Its entry is built from its metaclass and inserted in
// class-ID order; then its ID joins the subclass list of each superclass,
// a missing superclass being entered first (and so, recursively, its own
// missing ancestors). Nothing here removes a class from the catalogue.
//
// A class whose metaclass the database's table cannot supply cannot be
// entered: its indexes and superclasses are unknown. So before anything is
// inserted, every missing ancestor's metaclass is looked up; one missing
// fails the whole request ("Class not registered!") with the catalogue as
// it was, rather than leaving a class entered but never linked below its
// superclass.
#include <algorithm>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"

namespace {

constexpr const char* kNotRegistered = "Class not registered!";

// A leaf of the catalogue; anything else is a damaged file.
CVorClass* ReceivingLeaf(CVorCollection* node) {
  auto* leaf = dynamic_cast<CVorClass*>(node);
  if (leaf == nullptr) VorFail("OS Error!");
  return leaf;
}

CVorMetaClass* MetaClassOf(CVorDatabase* database, VorClassID classID) {
  CVorMetaClassBase* found = CVorMetaClassBase::GetMetaClass(database, classID);
  auto* meta = dynamic_cast<CVorMetaClass*>(found);
  if (meta == nullptr) VorFail(kNotRegistered);
  return meta;
}

bool InCatalogue(CVorDatabase* database, VorClassID classID) {
  return CVorClass::GetObjectCount(database, classID, false) != -1;
}

// Fails unless every ancestor of `metaClass` that the catalogue lacks has a
// metaclass in the database's table. An ancestor already entered had its
// own ancestors entered with it. Each class is looked at once, so a cycle
// among the metaclasses' superclasses ends the check.
void CheckMissingAncestors(CVorDatabase* database, const CVorMetaClassBase* metaClass) {
  std::vector<VorClassID> seen{metaClass->classID()};
  std::vector<const CVorMetaClassBase*> pending{metaClass};
  while (!pending.empty()) {
    const CVorMetaClassBase* meta = pending.back();
    pending.pop_back();
    for (VorShort s = 0; s < meta->getSuperCount(); ++s) {
      const VorClassID superID = meta->getSuperID(s);
      if (std::find(seen.begin(), seen.end(), superID) != seen.end()) continue;
      seen.push_back(superID);
      if (InCatalogue(database, superID)) continue;
      pending.push_back(MetaClassOf(database, superID));
    }
  }
}

// Inserts a new entry for the class at its place in the catalogue.
void InsertEntry(CVorDatabase* database, CVorMetaClass* metaClass) {
  TVorSwizzler<CVorCollection> root;
  database->catalogueHead().getRoot(root, CVorClass::kClassID, database, true, CVorClass::kHeadTag,
                                    nullptr);
  if (root == nullptr) VorFail("Out of memory!");
  CVorIDKey key{VorObjectID(metaClass->classID())};
  key.incRefCount();  // its own: no release during the search deletes it
  // The gate ends before the reference to its leaf goes.
  TVorSwizzler<CVorCollection> leaf;
  CVorPersistGate gate(kVorGateChange);
  VorLong index = 0, side = 0, match = 0;
  root->findEntry(leaf, &key, index, &side, &match, &gate);
  if (leaf == nullptr) {  // an empty catalogue: the root is the leaf
    leaf = root;
    gate.take(root);
    index = 0;
    side = 0;
  }
  if (side == 2) return;
  EVorClassEntry entry;
  entry.addClass(ReceivingLeaf(leaf), metaClass);
  CVorOrder order;
  order.addTag(kVorNullTag);
  CVorDoDBVerb verb(database, &database->catalogueHead(), database, &order);
  verb.fObjClassID = 0;
  verb.fTreeClassID = CVorClass::kClassID;
  leaf->insertEntry(verb, index, &entry, nullptr);
}

// The leaf and index of a class's entry, the leaf kept busy and marked
// changed by `gate` when it ends; no leaf when the class is missing.
void FindForChange(TVorSwizzler<CVorClass>& leaf, VorLong& index, CVorDatabase* database,
                   VorClassID classID, CVorPersistGate& gate) {
  leaf = nullptr;
  CVorClass::GetEntry(leaf, database, classID, index, false, nullptr, &gate);
}

}  // namespace

bool CVorDatabaseBase::addClass(CVorMetaClass* metaClass) {
  auto* database = static_cast<CVorDatabase*>(this);
  if (!CVorClass::AddClass(database, metaClass)) return false;
  ++fClassCount;
  setDirty(2, database);
  return true;
}

void CVorDatabaseBase::markClassTemporary(VorClassID classID, bool temporary) {
  CVorClass::MarkClassTemporary(static_cast<CVorDatabase*>(this), classID, temporary);
}

bool CVorClass::AddClass(CVorDatabase* database, CVorMetaClass* metaClass) {
  if (database == nullptr) VorFail("OS Error!");
  if (metaClass == nullptr) VorFail(kNotRegistered);
  const VorClassID classID = metaClass->classID();
  if (InCatalogue(database, classID)) return false;
  CheckMissingAncestors(database, metaClass);
  InsertEntry(database, metaClass);
  for (VorShort s = 0; s < metaClass->getSuperCount(); ++s) {
    const VorClassID superID = metaClass->getSuperID(s);
    TVorSwizzler<CVorClass> leaf;
    CVorPersistGate gate(kVorGateChange);
    VorLong index = 0;
    FindForChange(leaf, index, database, superID, gate);
    if (leaf == nullptr) {
      database->addClass(MetaClassOf(database, superID));
      // The nested entering may have split or replaced the root.
      CVorPersistGate fresh(kVorGateChange);
      FindForChange(leaf, index, database, superID, fresh);
    }
    if (leaf == nullptr) VorFail("OS Error!");
    leaf->addSubclass(index, classID);
  }
  return true;
}

void EVorClassEntry::addClass(CVorClass* leaf, CVorMetaClass* metaClass) {
  fID = metaClass->classID();
  fTemporary = metaClass->isTemporary() ? 1 : 0;
  fObjectCount = 0;
  fSubclasses.fMark = 0;
  fSubclasses.fCount = 0;
  fLocks.fMark = 0;
  VorShort count = metaClass->getIndexCount();
  if (count < 0 || count > kMaxIndexes) VorFail("OS Error!");
  fIndexCount = VorUShort(count);
  const CVorIndex* description = metaClass->getIndexList();
  for (VorShort j = 0; j < count; ++j) {
    if (description == nullptr) VorFail("OS Error!");
    EVorClassIndex& slot = fIndices[j];
    slot.fNode = leaf;
    slot.fMark = 0;
    slot.fClassID = description->fIndexClassID;
    slot.fOwnerID = description->fClassID;
    slot.fOrder = description->fOrder;
    slot.fUseCount = -1;
    slot.fRebuild = 0;
    if (description->fClassID != fID) {
      // An inherited index: the owner's tree now holds this class's objects
      // too, which a known Use Count must show.
      TVorSwizzler<CVorClass> owner;
      VorLong index = 0;
      CVorPersistGate find(kVorGateFind);
      CVorClass::GetEntry(owner, leaf->getDatabase(), description->fClassID, index, false, nullptr,
                          &find);
      if (owner != nullptr) {
        const VorLong position = owner->getIndexNum(index, description->fIndexClassID, description->fOrder);
        if (position >= 0 && owner->entry(index).fIndices[position].fUseCount != -1) {
          CVorPersistGate change(owner, kVorGateChange);
          ++owner->entry(index).fIndices[position].fUseCount;
        }
      }
    }
    description = description->fNext;
  }
}

namespace {

// The root of entry `index`'s subclass list (an empty leaf made when there
// is none) and the context of a change of that list.
CVorDoDBVerb SubclassListContext(CVorClass* node, VorLong index, TVorSwizzler<CVorCollection>& root) {
  EVorClassEntry& owner = node->entry(index);
  owner.getSubclassRoot(root, index, true, nullptr);
  if (root == nullptr) VorFail("Out of memory!");
  CVorDoDBVerb verb(node->getDatabase(), &owner.fSubclasses, node);
  verb.fObjClassID = kVorPersistID;
  verb.fTreeClassID = CVorSubclass::kClassID;
  return verb;
}

}  // namespace

void CVorClass::addSubclass(VorLong index, VorClassID subclassID) {
  TVorSwizzler<CVorClass> hold(this);
  TVorSwizzler<CVorCollection> root;
  CVorDoDBVerb verb = SubclassListContext(this, index, root);
  CVorSubclass::AddSubclass(verb, root, subclassID);
  ++entry(index).fSubclasses.fCount;
  setDirty(2, nullptr);
}

void CVorClass::removeSubclass(VorLong index, VorClassID subclassID) {
  TVorSwizzler<CVorClass> hold(this);
  TVorSwizzler<CVorCollection> root;
  CVorDoDBVerb verb = SubclassListContext(this, index, root);
  EVorClassSubclass& list = entry(index).fSubclasses;
  if (CVorSubclass::RemoveSubclass(verb, root, subclassID) && list.fCount > 0) --list.fCount;
  setDirty(2, nullptr);
}

VorClassID CVorClass::getIDOfSubclass(const CVorCollection* root) const {
  // A root in memory can only be a list's loaded root: none is read.
  if (root == nullptr) return 0;
  for (VorLong i = 0; i < getCount(); ++i)
    if (entry(i).fSubclasses.getLoadedRoot() == root) return entry(i).fID;
  return 0;
}

void CVorClass::MarkClassTemporary(CVorDatabase* database, VorClassID classID, bool temporary) {
  TVorSwizzler<CVorClass> leaf;
  CVorPersistGate gate(kVorGateChange);
  VorLong index = 0;
  FindForChange(leaf, index, database, classID, gate);
  if (leaf == nullptr) return;
  EVorClassEntry& found = leaf->entry(index);
  if (found.fTemporary == 0) {
    found.fTemporary = temporary ? 1 : 0;
    leaf->setDirty(2, database);
  }
}
