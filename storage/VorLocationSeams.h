// VorLocationSeams.h: what the container and file streams ask of the
// location they hold.
//
// A stream names its container through a location: the file location of
// the path it was given, or a copy of the location its database was bound
// to. Locations are persistent objects (their members, metaclasses and
// stored "Pathname" live with the database layer, database/locations/VorLocation.h
// and database/locations/VorFileLocation.h), so the storage layer cannot name their
// classes. A stream holds its location as a counted object (CVorRefCntID,
// runtime/VorRefCnt.h) and reaches the few operations it needs through this
// table, which the database layer installs from the ordered start-up
// (VorLocationStaticInit, database/locations/VorLocation.h). Every entry takes a
// location that one of these entries made (makeFileLocation, clone).
//
// Until the table is installed, an operation that needs a location fails
// with "Locations are not set up!" (VorFail, -3); a stream without a
// location never calls it.
#ifndef VOR_STORAGE_VORLOCATIONSEAMS_H
#define VOR_STORAGE_VORLOCATIONSEAMS_H

#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorRefCntID;
class CVorString;
class CVorUnicode;

struct VorLocationSeams {
  // A new file location of the type and close action 0, owned by nobody yet.
  CVorRefCntID* (*makeFileLocation)(VorULong type);
  // A copy of a location (CVorPersistBase::clone), owned by nobody yet.
  CVorRefCntID* (*clone)(CVorRefCntID* location);
  // The location's "Type".
  VorULong (*getType)(const CVorRefCntID* location);
  void (*setType)(CVorRefCntID* location, VorULong type);
  // The target database (getTargetDatabase without creation: one held, or
  // an open database on the ring at the same location), or null.
  CVorDatabase* (*getTarget)(CVorRefCntID* location);
  // Lets go of the target database (setTargetDatabase with null).
  void (*dropTarget)(CVorRefCntID* location);
  // The native path of a file location; null for a location of another
  // kind. setFileSpec answers false, changing nothing, for one.
  const CVorString* (*getFileSpec)(const CVorRefCntID* location);
  bool (*setFileSpec)(CVorRefCntID* location, const CVorString* path);
  // The container's short name and full native name, in both widths.
  void (*getName)(const CVorRefCntID* location, CVorString& name);
  void (*getNameWide)(const CVorRefCntID* location, CVorUnicode& name);
  void (*getPathName)(const CVorRefCntID* location, CVorString& path);
  void (*getPathNameWide)(const CVorRefCntID* location, CVorUnicode& path);
  void (*setPathName)(CVorRefCntID* location, const CVorString& path);
  void (*setPathNameWide)(CVorRefCntID* location, const CVorUnicode& path);
  // The container: whether it is there, made empty (the creator code is
  // the stream's), deleted.
  bool (*exists)(const CVorRefCntID* location);
  void (*create)(const CVorRefCntID* location, VorULong creator);
  void (*removeContainer)(const CVorRefCntID* location);
};

// The process-wide table, every entry null until the database layer
// installs it.
VorLocationSeams& VorGetLocationSeams();

// The table, failing with "Locations are not set up!" while it is not
// installed.
const VorLocationSeams& VorLocations();

#endif  // VOR_STORAGE_VORLOCATIONSEAMS_H
