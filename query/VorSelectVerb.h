// VorSelectVerb.h: CVorSelectVerb, a selection with the working fields of a
// walk over the class catalogue.
//
// Every class walk and search of the catalogue carries one: the selection
// says which classes are walked (its class and, when deep, the subclasses)
// and which objects match; the walk records in the owner list the shared
// index trees it has already searched, builds its working key around the
// selection's key (the selection's key AND a class term), and leaves the
// object it found in the result.
//
// A plain record, fields in order:
//   value        handed unchanged to the walk's per-entry callbacks as
//                their value; -1 from callers without one
//   selection    the CVorSelect (objects/VorSelect.h)
//   owners       the index trees already searched (query/VorIndexOwnerList.h)
//   working key  the AND key the walk builds; null until then
//   result       the object found; empty until then
//
// Copies share the key, the working key and the result (counted) and copy
// the owner list; destruction releases all three.
#ifndef VOR_QUERY_VORSELECTVERB_H
#define VOR_QUERY_VORSELECTVERB_H

#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorIndexOwnerList.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorKey;

class CVorSelectVerb {
 public:
  // A selection of `classID`, deep or not, with `key` (a counted reference
  // taken; may be null) and no order; `value` for the callbacks.
  CVorSelectVerb(VorClassID classID, bool deep, CVorKey* key, VorLong value);
  // A copy of `select` (order copied, key shared), or, when none is given,
  // any class, deep, no key and no order; `value` for the callbacks.
  CVorSelectVerb(const CVorSelect* select, VorLong value);
  CVorSelectVerb(const CVorSelectVerb& other) = default;
  CVorSelectVerb& operator=(const CVorSelectVerb& other) = default;

  VorLong fValue;
  CVorSelect fSelect;
  CVorIndexOwnerList fOwners;
  TVorSwizzler<CVorAndKey> fWorkingKey;
  CVorSwizzler fResult;
};

#endif  // VOR_QUERY_VORSELECTVERB_H
