// VorLocation.cpp: the location bases.
#include "storage/VorLocation.h"

#include "runtime/VorError.h"

VorClassID CVorLocation::getClassID() const { return kClassID; }

VorClassID CVorContainerLocation::getClassID() const { return kClassID; }

CVorDatabase* CVorContainerLocation::getTargetDatabase(bool) { return fTargetDatabase; }

void CVorContainerLocation::setTargetDatabase(CVorDatabase* database) {
  // The database layer connects here: holding a database needs its counted
  // reference and its database ID.
  if (database != nullptr) VorFail("Target databases cannot be held by a location yet!");
  fTargetDatabase = nullptr;
  fTargetDatabaseID = 0;
}
