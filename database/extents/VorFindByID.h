// VorFindByID.h: finding an object by its ID in a database without making
// a selection.
//
// CVorPersistBase::FindByID asks for the object of an ID in a class (with
// its subclasses, or in any class): the answer of the database's findObject
// for a selection keyed by that ID. Every application class keeps its own
// objects in its ID index (index 0, a tree of CVorIDIndex leaves ordered by
// ID), which the index choice always takes for an ID key. For such classes
// this finder gives the same answer with less work: it walks the same
// classes in the same order (CVorClass::DoUntilClass), descends each
// class's ID tree by comparing IDs (trees/VorIDDescent.h) and loads the
// entry's object as the selection's search does (the node's getObject),
// with the same object class, sort order and target database installed
// meanwhile: an object in memory is the one handed out, a link to an object
// of another database is followed into that database, a "notf" thrown
// while a class is searched leaves that class empty and one that passes
// out of the walk makes the answer empty. An ID the descent finds absent
// is looked for once more by the search's own descent of that tree (an
// ID key's compares): in a damaged file whose leaves stand out of order
// the two descents can part, and an add takes the search's.
//
// It declines (answers false, having set nothing) when the search must go
// through the selection: a class whose first index is not its own ID index
// of that leaf class ordered by ID, or whose index class has another key
// manager than the ID index's; a tree that is not made of inner nodes over
// ID-index leaves; a findObject entry in the seam table that is not the
// database's own (a test double is then asked, as every search would ask
// it). Classes already searched held nothing, so the selection's search
// that follows gives the answer the walk would have.
#ifndef VOR_DATABASE_EXTENTS_VORFINDBYID_H
#define VOR_DATABASE_EXTENTS_VORFINDBYID_H

#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorSwizzler;

// `result` takes the object found, or null; false when declined.
bool VorFindObjectByID(CVorDatabase* database, CVorSwizzler& result, VorClassID classID, VorObjectID id,
                       bool deep);

#endif  // VOR_DATABASE_EXTENTS_VORFINDBYID_H
