// VorExtentIterators.cpp: the iterators a database hands out over class
// extents, and the placing of an index iterator on a class's tree.
#include "database/VorClass.h"
#include "database/VorClassCallbacks.h"
#include "database/VorDatabase.h"
#include "runtime/VorError.h"

// The createIterator and getIterator overloads and the three CVorClass functions for placing an
// index iterator end in VorFail, so a caller gets a message and no iterator. Their parameters are
// unnamed and unread, so the swizzler passed for the result keeps what it held.
void CVorDatabaseBase::createIterator(TVorSwizzler<CVorIterator>&, VorClassID, bool, CVorKey*,
                                      const CVorOrder*, bool, VorLong) {
  VorFail("Databases cannot make index iterators yet!");
}

void CVorDatabaseBase::getIterator(TVorSwizzler<CVorIterator>&, const CVorSelect*, bool, VorLong,
                                   bool) {
  VorFail("Databases cannot give iterators yet!");
}

void CVorDatabaseBase::getIterator(TVorSwizzler<CVorIterator>&, VorClassID, bool, CVorKey*,
                                   const CVorOrder*, bool, VorLong, bool) {
  VorFail("Databases cannot give iterators yet!");
}

// The functions here with a result type need no return statement, because VorFail does not come
// back.
VorLong CVorClass::ResetIterator(CVorIndexIterator*) {
  VorFail("The class catalogue cannot place iterators yet!");
}

VorLong CVorClass::getIterFirstSubclass(CVorIndexIterator*, VorLong) {
  VorFail("The class catalogue cannot place iterators yet!");
}

VorULong CVorClass::FindIndexFunc(CVorClass*, VorLong, VorLong, void*) {
  VorFail("The class catalogue cannot place iterators yet!");
}

// This pair holds no state, so its place in the start and stop order does not matter.
void VorExtentIteratorsStaticInit() {}
void VorExtentIteratorsStaticExit() {}
