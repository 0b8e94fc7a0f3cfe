// VorLocalEquivalents.cpp: a database's own copies of the locations of
// other databases.
//
// A database refers to another database only through a location object it
// stores itself, so that the reference survives in its file. Asking a
// location for its local equivalent in a database finds the equal location
// object that database stores (equality: both name the same container), or
// adds a clone there. The clone's ID is odd: one-word references hold a
// pointer (even) or a location's ID (odd), so only an odd ID can stand in
// one.
#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "runtime/VorError.h"
#include "trees/VorCollection.h"

namespace {

// The per-entry callback of the walk over a database's locations: keeps
// the entry's location in the slot when it equals the one sought.
VorULong CompareLocations(CVorSwizzler& slot, const CVorCollection* node, VorLong index, VorLong,
                          void* data) {
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  auto* location = dynamic_cast<CVorLocation*>(object.get());
  if (location == nullptr || !(*location == *static_cast<const CVorLocation*>(data))) return 0;
  slot = location;
  return 1;
}

// The per-entry callback of the walk for a location by ID.
VorULong MatchLocationID(CVorSwizzler& slot, const CVorCollection* node, VorLong index, VorLong,
                         void* data) {
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  auto* location = dynamic_cast<CVorContainerLocation*>(object.get());
  if (location == nullptr || location->getID() != *static_cast<const VorObjectID*>(data)) return 0;
  slot = location;
  return 1;
}

}  // namespace

CVorContainerLocation* VorStoredLocation(const TVorIDSwizzler<CVorContainerLocation>& reference,
                                         CVorDatabase* database) {
  if (auto* loaded = dynamic_cast<CVorContainerLocation*>(reference.getLoaded())) return loaded;
  VorObjectID id = reference.getEffectiveID();
  if (id == 0 || database == nullptr) return nullptr;
  // Found by the walk of the location classes rather than by an ID search.
  CVorSwizzler slot;
  for (VorClassID classID : {CVorLocation::kClassID, CVorContainerLocation::kClassID}) {
    database->doUntilObject(slot, nullptr, classID, 0, true, &MatchLocationID, &id);
    if (slot != nullptr) break;
  }
  auto* found = dynamic_cast<CVorContainerLocation*>(static_cast<CVorPersistBase*>(slot.get()));
  if (found != nullptr) reference.setLoaded(found);
  return found;
}

void VorAssignLocation(TVorIDSwizzler<CVorContainerLocation>& reference,
                       CVorContainerLocation* location, CVorDatabase* database) {
  if (!!reference && VorStoredLocation(reference, database) == nullptr) reference.setStoredID(0);
  reference = location;
}

void CVorLocation::findLocalEquivalent(TVorSwizzler<CVorLocation>& result,
                                       const CVorDatabase* database) const {
  if (database == nullptr) return;
  auto* self = const_cast<CVorLocation*>(this);
  if (getMark() != 0 && getDatabase() == database) {
    result = self;
    return;
  }
  // The library's location classes carry no superclass above the first
  // that has an ID index, so the container locations are not below the
  // base class in a catalogue: both classes are walked, each with its
  // subclasses.
  CVorSwizzler slot;
  auto* walked = const_cast<CVorDatabase*>(database);
  for (VorClassID classID : {kClassID, CVorContainerLocation::kClassID}) {
    walked->doUntilObject(slot, nullptr, classID, 0, true, &CompareLocations, self);
    if (slot != nullptr) break;
  }
  result = dynamic_cast<CVorLocation*>(slot.get());
}

void CVorLocation::getLocalEquivalent(TVorSwizzler<CVorLocation>& result,
                                      CVorDatabase* database) const {
  if (database != nullptr) {
    findLocalEquivalent(result, database);
    if (result != nullptr) return;
  }
  CVorSwizzler made;
  clone(made);
  auto* copy = dynamic_cast<CVorLocation*>(made.get());
  if (copy == nullptr) VorFail("OS Error!");
  if (database != nullptr) {
    const VorObjectID id = database->getUniqueID(2);
    copy->setID(VorObjectID(VorULong(id) | 1u));
    database->addObjectKeepingID(copy, true, database);
  }
  result = copy;
}
