// VorPersistGate.cpp: the scoped companion of work on one object.
#include "objects/VorPersistGate.h"

#include <exception>

#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"

CVorPersistGate::CVorPersistGate(VorLong type)
    : fObject(nullptr), fType(type), fSavedBusy(false), fUncaught(0) {}

CVorPersistGate::CVorPersistGate(CVorPersistBase* object, VorLong type) : CVorPersistGate(type) {
  take(object);
}

CVorPersistGate::~CVorPersistGate() noexcept(false) { release(); }

void CVorPersistGate::release() {
  if (fObject == nullptr || fType != kVorGateChange) {
    fObject = nullptr;
    return;
  }
  endBusyMark();
  if (std::uncaught_exceptions() > fUncaught) {
    // An exception is already on its way: a second one would end the
    // program, so a failing report is dropped.
    try {
      fObject->setDirty(kVorChanged, nullptr);
    } catch (...) {
    }
    fObject = nullptr;
    return;
  }
  CVorPersistBase* object = fObject;
  fObject = nullptr;
  object->setDirty(kVorChanged, nullptr);
}

void CVorPersistGate::endBusyMark() {
  if (fObject != nullptr && fType == kVorGateChange && !fSavedBusy) fObject->setBusy(false);
}

void CVorPersistGate::take(CVorPersistBase* object) {
  // Taking the object it holds again changes nothing: its saved bit stays
  // the one from before the gate set it.
  if (object == nullptr || object == fObject) return;
  endBusyMark();
  fObject = object;
  if (fType != kVorGateChange) return;
  // Only a change gate's end asks whether an exception is passing (a
  // thread-local read): it counts those in flight from here.
  fUncaught = std::uncaught_exceptions();
  fSavedBusy = object->isBusy();
  object->setBusy(true);
}

bool CVorPersistGate::test(const CVorParent*, VorLong, const CVorSwizzler& reference) {
  if (reference == nullptr) return false;
  take(static_cast<CVorPersistBase*>(reference.get()));
  return true;
}

void CVorPersistGate::read(CVorSwizzler& reference, CVorPersistBase* object) {
  take(object);
  if (reference != object) reference = object;
}

bool CVorPersistGate::needsPurging(const CVorParent*, VorLong, const CVorSwizzler& reference) const {
  return reference != nullptr;
}
