// VorClassWalks.cpp: the walks over a catalogue's classes and over the
// objects of its trees.
//
// Class walks visit the classes of the catalogue, each with its subclass
// tree in pre-order when the selection is deep, and hand each to a
// per-class callback; object walks hand the entries of one index tree of a
// class (and of its subclasses) to a per-entry callback, or every object
// reachable from the database's own trees to an object-walk callback. The
// walks set the process-wide object class (and, for object walks, the
// target database) for the work they call and put them back on every way
// out. Nodes are held through counted references for the step that uses
// them.
#include <cstdio>

#include "database/VorDoFindVerb.h"

void VorFailClassPathTooDeep() {
  std::printf("%s\n", "Class tree deeper than 32 levels!");
  std::fflush(stdout);
  throw kVorClassPathTooDeep;
}

// --- the walk verb ----------------------------------------------------------------------

CVorDoFindVerb CVorDoFindVerb::subclassVerb(VorClassID subclassID, VorClassID ownerID) const {
  if (fDepth + 1 >= kVorClassPathRoom) VorFailClassPathTooDeep();
  CVorDoFindVerb verb(fDatabase, subclassID, fClassFunc, fData,
                      CVorSelectVerb(subclassID, true, nullptr, -1));
  verb.fDirection = fDirection;
  verb.fValue = VorLong(ownerID);
  verb.fEntryFunc = fEntryFunc;
  verb.fDepth = fDepth + 1;
  return verb;
}

