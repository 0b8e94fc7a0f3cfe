// VorContainerStreamSeams.h: what the container stream asks of layers built
// above the storage layer.
//
// The container stream writes objects at their file marks, frames key
// comparisons, numbers class IDs the old way for old formats and takes its
// attributes from its database (what it asks of its location is in
// storage/VorLocationSeams.h). The classes that know those things
// (persistent objects, keys, the class-ID map, databases) come later; until
// a layer installs its entry the entry is null and the operation that needs
// it fails with a clear message instead of guessing.
//
// Each layer installs its entry from the ordered start-up routine (the
// persistent-object layer: objectMark and classIDNew2Old; the keys layer:
// keyFrame); tests install doubles and restore the table afterwards.
#ifndef VOR_STORAGE_VORCONTAINERSTREAMSEAMS_H
#define VOR_STORAGE_VORCONTAINERSTREAMSEAMS_H

#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorKey;
class CVorPersistBase;

struct VorContainerStreamSeams {
  // The object's file mark (0 = never stored).
  VorMark (*objectMark)(const CVorPersistBase* object);
  // The compare operation and member tag of a key, and whether the top bit
  // of its flag word is set (the key carries no value).
  void (*keyFrame)(const CVorKey* key, VorLong* compareOp, VorTag* memberTag, bool* topFlag);
  // A class ID in the numbering of formats below 0x600 (CVorClassIDMap::New2Old).
  VorClassID (*classIDNew2Old)(VorClassID classID);
  // The creator code, type code and length of a database.
  void (*databaseAttributes)(CVorDatabase* database, VorULong* creator, VorULong* type,
                             VorULong* length);
};

// The process-wide table, every entry null until a layer installs it.
VorContainerStreamSeams& VorGetContainerStreamSeams();

#endif  // VOR_STORAGE_VORCONTAINERSTREAMSEAMS_H
