// VorIDSwizzler.cpp: references by ID.
#include "objects/VorIDSwizzler.h"

#include "objects/VorClassIDMap.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorTypedKeySeams.h"
#include "runtime/VorFormat.h"

CVorPersistBase* CVorIDSwizzler::get() const {
  getIDSwizzlerObject(memberClassID());
  return fObject.get();
}

VorClassID CVorIDSwizzler::memberClassID() const {
  CVorMember* member = getMember();
  return member == nullptr ? kVorPersistID : member->getRelativeClassID();
}

void CVorIDSwizzler::getIDSwizzlerObject(VorClassID classID) const {
  if (fID == 0) return;
  CVorDatabase* database = ownerDatabase();
  // Without a database nothing can be looked up: an object already loaded
  // stays (emptying the pointer would lose it while the ID stays).
  if (database == nullptr) return;
  CVorPersistBase::FindByID(fObject, database, classID, fID, true, -1);
  if (fObject != nullptr || VorDatabaseFileVersion(database) > kVorLastOldFormat) return;
  VorClassID oldID = VorClassID(CVorClassIDMap::New2Old(VorLong(classID)));
  if (oldID != classID) CVorPersistBase::FindByID(fObject, database, oldID, fID, true, -1);
}

CVorMember* CVorIDSwizzler::getMember() const {
  if (fOwner == nullptr || !fOwner->isPersistObject()) return nullptr;
  const char* owner = reinterpret_cast<const char*>(fOwner);
  return fOwner->getMemberByOffset(VorLong(reinterpret_cast<const char*>(this) - owner));
}

void CVorIDSwizzler::assignIDSwizzler(VorClassID classID, CVorPersistBase* object) {
  const bool stored = ownerStored();
  if (fObject == nullptr) getIDSwizzlerObject(classID);
  CVorPersistBase* loaded = fObject.get();
  const VorObjectID oldID = loaded != nullptr ? loaded->getID() : fID;
  const bool changed = object != nullptr && (oldID == 0 || object->getID() != oldID);
  if ((object == nullptr || changed) && stored && loaded != nullptr) loaded->removeUse(nullptr);
  if (fObject != object) fObject = object;
  if (object == nullptr) {
    fID = 0;
    return;
  }
  if (changed && stored) {
    TVorSwizzler<CVorPersistBase> hold(object);
    object->addUse(ownerDatabase());
  }
  fID = object->getID();
}

void CVorIDSwizzler::assignIDSwizzlerByID(VorClassID classID, VorObjectID id) {
  const VorObjectID current = getEffectiveID();
  if (id == current && id != 0) return;
  const bool stored = ownerStored();
  if (stored) {
    if (fObject == nullptr) getIDSwizzlerObject(classID);
    if (fObject != nullptr) fObject->removeUse(nullptr);
  }
  fObject = nullptr;
  fID = id;
  if (!stored) return;
  getIDSwizzlerObject(classID);
  if (fObject != nullptr) fObject->addUse(ownerDatabase());
}

void CVorIDSwizzler::add(CVorDatabase* database, CVorPersistBase* owner) {
  fOwner = owner;
  if (fObject == nullptr) getIDSwizzlerObject(memberClassID());
  if (fObject == nullptr) return;
  TVorSwizzler<CVorPersistBase> hold(fObject);
  hold->addUse(database);
  fID = hold->getID();
}

void CVorIDSwizzler::remove(CVorDatabase* database) {
  if (fObject == nullptr) getIDSwizzlerObject(memberClassID());
  if (fObject != nullptr) {
    TVorSwizzler<CVorPersistBase> hold(fObject);
    hold->removeUse(database);
  }
  fOwner = nullptr;
}

bool CVorIDSwizzler::purge() const {
  if (fObject == nullptr) return true;
  const VorObjectID id = fObject->getID();
  if (fID != id && fOwner != nullptr) {
    fID = id;
    fOwner->setDirty(kVorChanged, nullptr);  // so that the fresh ID is written
  }
  fObject = nullptr;
  return true;
}

// This swizzler holds an object: with ID 0 only the same object is equal,
// else the other's effective ID must be that object's. It holds none: an
// other holding an unstored object (ID 0) is not equal, else the stored ID
// must be the other's effective ID.
bool CVorIDSwizzler::compareIDSwizzlers(const CVorIDSwizzler& other) const {
  if (fObject != nullptr) {
    const VorObjectID id = fObject->getID();
    if (id == 0) return other.fObject == fObject.get();
    return other.getEffectiveID() == id;
  }
  if (other.fObject != nullptr && other.fObject->getID() == 0) return false;
  return fID == other.getEffectiveID();
}

bool CVorIDSwizzler::compareIDSwizzlerByID(const CVorPersistBase* object) const {
  if (object == nullptr) return fID == 0;
  return object->getID() != 0 && object->getID() == fID;
}

CVorKey* CVorIDSwizzler::getKey() const {
  const VorObjectID id = getEffectiveID();
  return id == 0 ? nullptr : VorMakeIDKey(id, false);
}
