// VorBusyGuard.h: CVorBusyGuard, the busy bit of a persistent object held
// for a scope.
//
// The guard remembers the object's busy bit (0x0200), sets it, and puts it
// back exactly as it was when the scope ends, also when an exception
// passes. Unlike a change gate (objects/VorPersistGate.h) it reports
// nothing. A null object is allowed and guards nothing. The caller keeps
// the object alive for the guard's life.
#ifndef VOR_OBJECTS_VORBUSYGUARD_H
#define VOR_OBJECTS_VORBUSYGUARD_H

#include "objects/VorPersist.h"

class CVorBusyGuard {
 public:
  explicit CVorBusyGuard(CVorPersistBase* object)
      : fObject(object), fWasBusy(object != nullptr && object->isBusy()) {
    if (object != nullptr) object->setBusy(true);
  }
  ~CVorBusyGuard() {
    if (fObject != nullptr) fObject->setBusy(fWasBusy);
  }
  CVorBusyGuard(const CVorBusyGuard&) = delete;
  CVorBusyGuard& operator=(const CVorBusyGuard&) = delete;

  bool wasBusy() const { return fWasBusy; }

 private:
  CVorPersistBase* fObject;  // not counted; may be null
  bool fWasBusy;
};

#endif  // VOR_OBJECTS_VORBUSYGUARD_H
