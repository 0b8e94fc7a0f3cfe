// VorDoFindVerb.h: CVorDoFindVerb, the context of one walk over the classes
// of a database's catalogue, and the depth bound of a walk's class path.
//
// Every walk that visits classes (counting objects over a class and its
// subclasses, recounting index use, rebuilding indexes, searching, stepping
// an index iterator from class to class) carries one verb, made on the
// caller's stack. Its first six fields are the tree-operation context
// (trees/VorDoDBVerb.h); in a class walk the head is null, the owner empty,
// the order empty and the tree class 0. After them:
//
//   direction   non-zero: catalogue leaves and subclass lists from their
//               first entry to their last; 0: from the last to the first
//   value       the parent class handed to the callback of the class the
//               walk starts from (0 from every builder; a subclass list
//               sets its owner's class ID for the subclasses it walks)
//   class func  the per-class callback of a class walk (VorClassFunc)
//   entry func  the per-entry callback of a search, or null
//   data        the callbacks' data
//   selection   the selection verb (query/VorSelectVerb.h): the walks read
//               only its deep flag; the search fields are the finder's
//   depth       how many subclass lists above the class the walk stands
//               in; a subclass list's verb is one deeper than its owner's
//
// A callback answers 0 to go on; any other answer ends the walk and is the
// walk's answer.
//
// Depth: subclass lists come from the file, and a damaged file can make
// them a cycle (A in B's list, B in A's). A class path has room for
// kVorClassPathRoom classes (the path the iterators keep between steps), so
// a walk that would go deeper fails with kVorClassPathTooDeep instead of
// recursing until the stack runs out. The object walks over subclass lists
// (CVorClass::DoUntilObject), which carry no verb, keep the same bound by a
// count of the list walks standing inside each other.
#ifndef VOR_DATABASE_CATALOGUE_VORDOFINDVERB_H
#define VOR_DATABASE_CATALOGUE_VORDOFINDVERB_H

#include <cstdint>

#include "database/catalogue/VorClass.h"
#include "query/VorSelectVerb.h"
#include "query/VorTraversingInfo.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorDoDBVerb.h"

class CVorDatabase;

class CVorDoFindVerb : public CVorDoDBVerb {
 public:
  // A class walk of `database` from `classID` (0: every class of the
  // catalogue), direction 1, value 0, depth 0.
  CVorDoFindVerb(CVorDatabase* database, VorClassID classID, VorClassFunc classFunc, void* data,
                 const CVorSelectVerb& select)
      : CVorDoDBVerb(database, nullptr, nullptr),
        fDirection(1),
        fValue(0),
        fClassFunc(classFunc),
        fEntryFunc(nullptr),
        fData(data),
        fSelect(select),
        fDepth(0) {
    fObjClassID = classID;
  }
  CVorDoFindVerb(const CVorDoFindVerb& other) = default;
  CVorDoFindVerb& operator=(const CVorDoFindVerb& other) = default;

  // The verb with which the subclass list of `ownerID` walks its subclass
  // `subclassID` (CVorSubclass::DoUntilClass): the same database,
  // direction, callbacks and data, the owner as value, a deep selection of
  // the subclass without key (value -1), one level deeper. Fails with
  // kVorClassPathTooDeep when the subclass would stand past the room of a
  // class path.
  CVorDoFindVerb subclassVerb(VorClassID subclassID, VorClassID ownerID) const;

  uint8_t fDirection;
  VorLong fValue;
  VorClassFunc fClassFunc;
  VorEntryFunc fEntryFunc;
  void* fData;
  CVorSelectVerb fSelect;
  int fDepth;
};

#endif  // VOR_DATABASE_CATALOGUE_VORDOFINDVERB_H
