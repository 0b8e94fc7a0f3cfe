// VorExportImport.h: how a database exports objects through a filter stream
// and imports objects from one (CVorDatabaseBase::exportObjects,
// exportSubtree, DoExportSubtree and importObjects, database/
// VorExportImport.cpp).
//
// The filter (storage/VorFilter.h) is the application's: the database only
// chooses which objects travel and in which order, and hands each one to
// the filter's writeObjectSafely, or asks readNextObject for the next one.
// Both always get the two numbers below; what they select is the filter's
// business.
//
// Export of a subtree: the object, then through every member whose type
// code is 0xEE (a set of object references), in member-list order and in
// each set's order, every element, depth first; every object is written
// after all the objects reachable from it (elements before their owner).
// Only objects of application classes (CVorPersist) travel: an element of
// another kind is passed over. The walk keeps its own stack, so a deep
// subtree cannot exhaust the machine's. Without tracking an object is
// written once for every path that reaches it, but an element that stands
// on the path being walked already (a cycle of set references) is not
// followed again, so the walk ends on any graph. With tracking each object
// is written once: a set object of the objects reached (sorted by ID, no
// duplicates, uses counted) is added to the object's database for the
// export, in bulk-copy mode (1) when that database holds no uncommitted
// changes (CVorDatabaseBase::bulkMode), and removed again afterwards, also when
// an error code ends the walk (the filter then stays open). An object in
// no database cannot be tracked: kVorExportNoDatabase is thrown before the
// filter is touched.
//
// A write that throws an error code ends the export and passes the code
// on, unless the filter goes on after errors (getContinueOnError): then the
// code is dropped and the export goes on with the next object. The fatal
// error (kVorFatalError) always ends the export.
//
// Import: the database is in bulk-copy mode (1) for the import when it
// holds no uncommitted changes, and gets its mode back afterwards, also
// when an error passes. (In bulk-copy mode recycling commits the database
// to free memory; with changes open that would commit them behind the
// application's back, and a revert would no longer undo them: then the
// mode stays as it is, and memory only a commit could free fails with
// "Out of memory!".) Each object yielded is
// added with a use counted; it keeps the ID the filter gave it (0: the
// database gives it one). An ID below 0 or of 0x7FFFFFFF (past it no ID
// is left to hand out) fails with "An imported object has an ID out of
// range!"; an ID some object of this database has fails with
// kVorImportIDInUse; the next-ID counter moves past every ID imported. An
// error code of the filter or of an add ends the import, closes the filter
// and passes on; the objects imported before stay. The fatal error passes
// without closing the filter, as does "Out of memory!", raised for an
// object the add left without a file place.
#ifndef VOR_DATABASE_INTERCHANGE_VOREXPORTIMPORT_H
#define VOR_DATABASE_INTERCHANGE_VOREXPORTIMPORT_H

#include "runtime/VorTypes.h"

// The two numbers every writeObjectSafely and readNextObject of an export
// or import is given.
constexpr VorULong kVorExportSelection = 0xFFFFFFFFu;
constexpr VorULong kVorExportParts = 7;

// Thrown (after its message is printed) for an imported object whose ID an
// object of the database has already: the ID index would hold it twice.
constexpr VorCode kVorImportIDInUse = VorCode(VorFourCC('i', 'd', 'u', 's'));

// Thrown by a tracked subtree export of an object that is in no database.
constexpr VorCode kVorExportNoDatabase = VorCode(VorFourCC('x', 'n', 'd', 'b'));

#endif  // VOR_DATABASE_INTERCHANGE_VOREXPORTIMPORT_H
