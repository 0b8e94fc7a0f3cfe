// VorLocation.cpp: the location bases.
#include "storage/VorLocation.h"

#include "runtime/VorError.h"
#include "runtime/VorSeam.h"
#include "storage/VorContainerStreamSeams.h"

// Ties a container location to its target database through a pointer, a flag for a counted hold
// and the database's ID. The lookup and the destructor change the target through
// setTargetDatabase, which sets all three together. Finding, making, opening and counting
// databases is left to the container stream seams.
const char16_t* const CVorLocation::FChooseMessage = u" has an incorrect database ID. Please choose another.";

VorClassID CVorLocation::getClassID() const { return kClassID; }

VorClassID CVorContainerLocation::getClassID() const { return kClassID; }

// The copy takes the settings and the target's ID but not the target or its hold, so it has no
// count to give back.
CVorContainerLocation::CVorContainerLocation(const CVorContainerLocation& other)
    : CVorLocation(other),
      fMatchDatabaseID(other.fMatchDatabaseID),
      fPromptOnMismatch(other.fPromptOnMismatch),
      fPermissions(other.fPermissions),
      fCloseAction(other.fCloseAction),
      fTargetDatabaseID(other.fTargetDatabaseID) {}

CVorContainerLocation::~CVorContainerLocation() noexcept(false) { setTargetDatabase(nullptr); }

CVorDatabase* CVorContainerLocation::getTargetDatabase(bool create) {
  const VorContainerStreamSeams& seams = VorGetContainerStreamSeams();
  if (fTargetDatabase == nullptr && seams.findDatabase != nullptr) {
    CVorDatabase* found = seams.findDatabase(this);
    if (found != nullptr) setTargetDatabase(found);
  }
  if (fTargetDatabase == nullptr && create) {
    CVorDatabase* made = VorSeamEntry(seams.makeDatabase, "Databases cannot be made for a location yet!")(this);
    setTargetDatabase(made);
  }
  // The ID is read afresh on each call that has a target; with none, the stored one stays.
  if (fTargetDatabase != nullptr && seams.databaseID != nullptr)
    fTargetDatabaseID = seams.databaseID(fTargetDatabase);
  return fTargetDatabase;
}

CVorDatabase* CVorContainerLocation::openTargetDatabase() {
  return VorSeamEntry(VorGetContainerStreamSeams().openTargetDatabase,
                      "Databases cannot be opened for a location yet!")(this);
}

void CVorContainerLocation::setTargetDatabase(CVorDatabase* database, bool counted) {
  const VorContainerStreamSeams& seams = VorGetContainerStreamSeams();
  // Checked before any field changes, so a failure here leaves the old target in place.
  if (database != nullptr && (seams.holdDatabase == nullptr || seams.databaseID == nullptr))
    VorFail("Target databases cannot be held by a location yet!");
  CVorDatabase* old = fTargetDatabase;
  bool heldOld = fHoldsTarget;
  // The new hold comes before the old one is dropped: setting the same database again takes a
  // count of 1 to 2 and back, not through 0.
  if (database != nullptr && counted) seams.holdDatabase(database, true);
  fTargetDatabase = database;
  fHoldsTarget = database != nullptr && counted;
  fTargetDatabaseID = database != nullptr ? seams.databaseID(database) : 0;
  // Released last: the old target may go with it, and with it this
  // location when the target's stream held the only reference.
  if (old != nullptr && heldOld) seams.holdDatabase(old, false);
}
