// VorLocation.cpp: the location bases.
#include "storage/VorLocation.h"

#include "runtime/VorError.h"
#include "storage/VorContainerStreamSeams.h"

VorClassID CVorLocation::getClassID() const { return kClassID; }

VorClassID CVorContainerLocation::getClassID() const { return kClassID; }

CVorContainerLocation::~CVorContainerLocation() noexcept(false) { setTargetDatabase(nullptr); }

CVorDatabase* CVorContainerLocation::getTargetDatabase(bool) {
  const VorContainerStreamSeams& seams = VorGetContainerStreamSeams();
  if (fTargetDatabase == nullptr && seams.findDatabase != nullptr) {
    CVorDatabase* found = seams.findDatabase(this);
    if (found != nullptr) setTargetDatabase(found);
  }
  if (fTargetDatabase != nullptr && seams.databaseID != nullptr)
    fTargetDatabaseID = seams.databaseID(fTargetDatabase);
  return fTargetDatabase;
}

void CVorContainerLocation::setTargetDatabase(CVorDatabase* database, bool counted) {
  const VorContainerStreamSeams& seams = VorGetContainerStreamSeams();
  if (database != nullptr && (seams.holdDatabase == nullptr || seams.databaseID == nullptr))
    VorFail("Target databases cannot be held by a location yet!");
  CVorDatabase* old = fTargetDatabase;
  bool heldOld = fHoldsTarget;
  if (database != nullptr && counted) seams.holdDatabase(database, true);
  fTargetDatabase = database;
  fHoldsTarget = database != nullptr && counted;
  fTargetDatabaseID = database != nullptr ? seams.databaseID(database) : 0;
  // Released last: the old target may go with it, and with it this
  // location when the target's stream held the only reference.
  if (old != nullptr && heldOld) seams.holdDatabase(old, false);
}
