// VorKeyNodeSeams.h: what keys ask of index nodes, and the target a key
// tests.
//
// Keys test entries of index nodes (the value of a member tag of entry N,
// the object of entry N), but the index trees sit above this layer: trees
// search with keys. So keys reach node entries only through this table,
// which the trees layer installs from the ordered start-up routine
// (Source/Linux/Alone/LinuxMain.cpp, trees/VorTrees.h); tests install a
// double node. Testing an index entry while the table is empty (before the
// start-up, after the shut-down) fails with "Index trees are not set up!"
// instead of guessing.
//
// A key's target is an object when the index is below 0 and a node when it
// is 0 or more (query/VorKey.h); the two functions at the end answer for
// either.
#ifndef VOR_QUERY_VORKEYNODESEAMS_H
#define VOR_QUERY_VORKEYNODESEAMS_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

class CVorPersistBase;

struct VorKeyNodeSeams {
  // The value of `tag` of entry `index` of `node` converted to `type` into
  // `value` (CVorCollection::getEntryValue); false when it cannot.
  bool (*entryValue)(const CVorPersistBase* node, VorLong index, VorTag tag, VorTypeCode type,
                     void* value);
  // The object of entry `index` of `node` into `object`
  // (CVorCollection::getObject); left empty when there is none.
  void (*entryObject)(TVorSwizzler<CVorPersistBase>& object, const CVorPersistBase* node,
                      VorLong index);
};

// The process-wide table, every entry null until the trees layer installs it.
VorKeyNodeSeams& VorGetKeyNodeSeams();

// The value of `tag` in `type` of the object `target` (index below 0,
// through its getValue) or of entry `index` of the node `target`; false
// when it has none.
bool VorKeyTargetValue(const CVorPersistBase* target, VorLong index, VorTag tag, VorTypeCode type,
                       void* value);
// The object under test: `target` itself for an index below 0, else the
// object of entry `index`, which `holder` keeps for the caller's use (null
// when the entry has none).
const CVorPersistBase* VorKeyTargetObject(const CVorPersistBase* target, VorLong index,
                                          TVorSwizzler<CVorPersistBase>& holder);

#endif  // VOR_QUERY_VORKEYNODESEAMS_H
