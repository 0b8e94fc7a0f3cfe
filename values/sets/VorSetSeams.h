// VorSetSeams.h: what sets ask of the locations of other databases.
//
// A set whose members live in another database than its owner names that
// database by a location (a CVorContainerLocation). Locations and databases
// sit above this layer (database/locations/VorLocation.h), so a set reaches the four
// things it needs of them through this table, which the database layer
// installs from the ordered start-up (VorSetLocationsStaticInit, database/
// VorSetLocations.h). Locations are passed as the persistent objects they
// are.
//
// Until the table is installed, an operation that needs a location fails
// with "Set locations are not set up!" (VorFail, -3); a set whose members
// all live in its owner's database never calls it.
#ifndef VOR_VALUES_SETS_VORSETSEAMS_H
#define VOR_VALUES_SETS_VORSETSEAMS_H

#include "runtime/VorSwizzler.h"

class CVorDatabase;
class CVorPersistBase;

struct VorSetSeams {
  // The location of the database's file (CVorDatabaseBase::getLocation).
  void (*getLocation)(CVorDatabase* database, TVorSwizzler<CVorPersistBase>& location);
  // The database already bound to the location, or an open one at it;
  // never creates one (getTargetDatabase(false)); null when none.
  CVorDatabase* (*getTarget)(CVorPersistBase* location);
  // The database the location names, opened when it is not open; null
  // when it cannot be opened.
  CVorDatabase* (*openTarget)(CVorPersistBase* location);
  // The location object of `database` that names the same file (a clone
  // added to it when it has none; a plain clone without database).
  void (*getLocalEquivalent)(CVorPersistBase* location, CVorDatabase* database,
                             TVorSwizzler<CVorPersistBase>& result);
};

// The process-wide table, every entry null until installed.
VorSetSeams& VorGetSetSeams();
// The table, failing as the header comment says while it is not installed.
const VorSetSeams& VorSetLocations();

#endif  // VOR_VALUES_SETS_VORSETSEAMS_H
