// VorIndexIterator.cpp: the index iterator's construction, stepping,
// crossing from class to class and class term.
#include "database/VorIndexIterator.h"

#include "runtime/VorError.h"

namespace {

// Stops the index iterator's stepping, keyed access, adding and removing with one message. Both
// constructors end here too, so neither new nor clone hands back an iterator. VorFail does not
// return, which lets the methods with a result type consist of this call alone.
[[noreturn]] void NotBuilt() { VorFail("Index iterators cannot walk classes yet!"); }

}  // namespace

// Starts null, and VorIndexIteratorStaticInit does not fill it in.
VorClassFunc CVorIndexIterator::SubclassResetIteratorPtr = nullptr;

CVorIndexIterator::CVorIndexIterator(CVorDatabase*, const CVorSelect*, bool forward, VorLong userValue,
                                     bool)
    : CVorIterator(nullptr, 0, nullptr, nullptr, VorTag(-1), nullptr, forward, userValue, false),
      fClassID(kVorPersistID),
      fDeep(true),
      fDirectionAtReset(forward) {
  // The base and the fields are set up before this line runs, with kVorPersistID as the class and
  // the deep flag on.
  NotBuilt();
}

CVorIndexIterator::CVorIndexIterator(const CVorIndexIterator& source)
    : CVorIterator(source, true),
      fClassID(source.fClassID),
      fDeep(source.fDeep),
      fDirectionAtReset(source.fDirectionAtReset) {
  NotBuilt();
}

// C++ ends the program when an exception leaves a noexcept destructor; noexcept(false) lets a
// failure during teardown reach the caller.
CVorIndexIterator::~CVorIndexIterator() noexcept(false) {}

VorClassID CVorIndexIterator::getClassID() const { return kClassID; }
// Goes through the copy constructor, whose body ends in NotBuilt, so the failure comes from there.
CVorIndexIterator* CVorIndexIterator::clone() const { return new CVorIndexIterator(*this); }
CVorKey* CVorIndexIterator::getKey() const { NotBuilt(); }
// Answers the class stored at construction, not that of a current object; getCurrentClass is the
// separate question.
VorClassID CVorIndexIterator::getObjClassID() const { return fClassID; }
void CVorIndexIterator::setKey(CVorKey*) { NotBuilt(); }
void CVorIndexIterator::addHere(CVorPersistBase*, bool) { NotBuilt(); }
void CVorIndexIterator::addObject(CVorPersistBase*) { NotBuilt(); }
void CVorIndexIterator::currentObject(CVorSwizzler&) { NotBuilt(); }
VorULong CVorIndexIterator::doUntil(CVorSwizzler&, VorEntryFunc, void*) { NotBuilt(); }
VorLong CVorIndexIterator::getCount() const { NotBuilt(); }
bool CVorIndexIterator::leap(VorLong) { NotBuilt(); }
void CVorIndexIterator::nextObject(CVorSwizzler&) { NotBuilt(); }
void CVorIndexIterator::previousObject(CVorSwizzler&) { NotBuilt(); }
VorLong CVorIndexIterator::removeCurrent() { NotBuilt(); }
void CVorIndexIterator::reset() { NotBuilt(); }
bool CVorIndexIterator::cross(bool) { NotBuilt(); }
bool CVorIndexIterator::advance(VorLong) { NotBuilt(); }
VorLong CVorIndexIterator::fastAdvance(VorLong) { NotBuilt(); }
void CVorIndexIterator::setClassKey(VorClassID) { NotBuilt(); }
VorClassID CVorIndexIterator::getCurrentClass() const { NotBuilt(); }
bool CVorIndexIterator::isClassTermInForce() const { NotBuilt(); }
VorULong CVorIndexIterator::SubclassResetIterator(CVorClass*, VorLong, VorLong, void*) { NotBuilt(); }
void CVorIndexIterator::noteSharedTree() { NotBuilt(); }
void CVorIndexIterator::standOnFound(bool) { NotBuilt(); }
void CVorIndexIterator::leaveWalk(bool) { NotBuilt(); }

void VorIndexIteratorStaticInit() {}
void VorIndexIteratorStaticExit() {}
