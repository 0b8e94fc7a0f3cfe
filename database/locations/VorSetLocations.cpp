// VorSetLocations.cpp: the sets' location seam, answered by the locations.
#include "database/locations/VorSetLocations.h"

#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "values/sets/VorSetSeams.h"

namespace {

// The location a set holds is a container location (the set loads it with
// that class); anything else is damage and names no database.
CVorContainerLocation* AsContainer(CVorPersistBase* location) {
  return dynamic_cast<CVorContainerLocation*>(location);
}

void GetLocation(CVorDatabase* database, TVorSwizzler<CVorPersistBase>& location) {
  TVorSwizzler<CVorContainerLocation> found;
  if (database != nullptr) database->getLocation(found);
  location = found.get();
}

CVorDatabase* GetTarget(CVorPersistBase* location) {
  CVorContainerLocation* container = AsContainer(location);
  return container != nullptr ? container->getTargetDatabase(false) : nullptr;
}

CVorDatabase* OpenTarget(CVorPersistBase* location) {
  CVorContainerLocation* container = AsContainer(location);
  return container != nullptr ? container->openTargetDatabase() : nullptr;
}

void GetLocalEquivalent(CVorPersistBase* location, CVorDatabase* database,
                        TVorSwizzler<CVorPersistBase>& result) {
  result = nullptr;
  CVorContainerLocation* container = AsContainer(location);
  if (container == nullptr) return;
  TVorSwizzler<CVorLocation> local;
  container->getLocalEquivalent(local, database);
  result = local.get();
}

}  // namespace

void VorSetLocationsStaticInit() {
  VorSetSeams& seams = VorGetSetSeams();
  seams.getLocation = &GetLocation;
  seams.getTarget = &GetTarget;
  seams.openTarget = &OpenTarget;
  seams.getLocalEquivalent = &GetLocalEquivalent;
}

void VorSetLocationsStaticExit() { VorGetSetSeams() = VorSetSeams{}; }
