// VorAddDestinations.cpp: where a database sends the new objects added to
// it, and which database such a destination names.
//
// A destination is a location object of the database that keeps it (the
// destination database's own location turned into its local equivalent
// here), in one of two places: the database's add location, which serves
// every class and lives in memory only, and the Add Location of a class
// entry, stored with the entry, which serves that class (and, when set
// deep, every class below it). Answering a destination opens the database
// the location names; a location whose file cannot be opened names none.
#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassCallbacks.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/locations/VorLocation.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"

namespace {

// `destination`'s location as its local equivalent in `database`; none when
// the destination is null or the database itself.
void LocalLocation(TVorSwizzler<CVorContainerLocation>& result, CVorDatabase* database,
                   const CVorDatabase* destination) {
  result = nullptr;
  if (destination == nullptr || destination == database) return;
  TVorSwizzler<CVorContainerLocation> theirs;
  destination->getLocation(theirs);
  if (theirs == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorLocation> local;
  theirs->getLocalEquivalent(local, database);
  result = dynamic_cast<CVorContainerLocation*>(local.get());
  if (result == nullptr) VorFail("OS Error!");
}

// The database a location reference names, opened; null when it is empty
// or names nothing that can be opened.
CVorDatabase* Opened(const TVorIDSwizzler<CVorContainerLocation>& reference, CVorDatabase* database) {
  if (!reference) return nullptr;
  CVorContainerLocation* location = VorStoredLocation(reference, database);
  return location != nullptr ? location->openTargetDatabase() : nullptr;
}


}  // namespace

// --- the catalogue ------------------------------------------------------------------

void CVorClass::SetAddDestination(CVorDatabase* database, const CVorDatabase* destination,
                                  VorClassID classID, bool deep) {
  if (database == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorContainerLocation> location;
  LocalLocation(location, database, destination);
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateChange);
  GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) {
    auto* meta = dynamic_cast<CVorMetaClass*>(CVorMetaClassBase::GetMetaClass(database, classID));
    if (meta == nullptr) VorFail("Class not registered!");
    database->addClass(meta);
    GetEntry(node, database, classID, index, false, nullptr, &gate);
    if (node == nullptr) VorFail("OS Error!");
  }
  EVorClassEntry& entry = node->entry(index);
  VorAssignLocation(entry.fAddLocation, location, database);
  if (deep && entry.hasSubclassList()) {
    CVorDoFindVerb verb(database, classID,
                        Callback(SubclassSetAddDestinationPtr, "SubclassSetAddDestination"),
                        location.get(), CVorSelectVerb(classID, true, nullptr, -1));
    TVorSwizzler<CVorCollection> list;
    CVorPersistGate listGate(kVorGateSearch);
    entry.getSubclassRoot(list, index, false, &listGate);
    if (list != nullptr) CVorSubclass::DoUntilClass(verb, list, 0);
  }
  node->setDirty(2, database);
}

VorULong CVorClass::SetAddDestinationFunc(CVorClass* node, VorLong index, VorLong, void* data) {
  VorAssignLocation(node->entry(index).fAddLocation, static_cast<CVorContainerLocation*>(data),
                    node->getDatabase());
  // The walk holds the node only to read it: without this the new Add
  // Location would never reach the file.
  node->setDirty(2, node->getDatabase());
  return 0;
}

CVorDatabase* CVorClass::getAddDestination(VorLong index) const {
  return Opened(entry(index).fAddLocation, getDatabase());
}

void VorAddDestinationsStaticInit() {
  CVorClass::SubclassSetAddDestinationPtr = &CVorClass::SetAddDestinationFunc;
}

// --- the database -------------------------------------------------------------------

void CVorDatabaseBase::setAddDestination(const CVorDatabase* destination, VorClassID classID,
                                         bool deep) {
  CVorDatabase* self = getDatabase();
  if (classID != 0) {
    CVorClass::SetAddDestination(self, destination, classID, deep);
    return;
  }
  TVorSwizzler<CVorContainerLocation> location;
  LocalLocation(location, self, destination);
  VorAssignLocation(fAddLocation, location, self);
}

CVorDatabase* CVorDatabaseBase::getAddDestination(VorClassID classID) const {
  if (classID != 0) {
    auto* self = const_cast<CVorDatabaseBase*>(this)->getDatabase();
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    CVorPersistGate rootGate(kVorGateFind);
    CVorPersistGate entryGate(kVorGateFind);
    CVorClass::GetEntry(node, self, classID, index, false, &rootGate, &entryGate);
    if (node != nullptr && !!node->entry(index).fAddLocation) return node->getAddDestination(index);
  }
  return Opened(fAddLocation, const_cast<CVorDatabaseBase*>(this)->getDatabase());
}

bool CVorDatabaseBase::hasAddLocation() const { return !!fAddLocation; }
