// VorBlobFocus.cpp: the busy focus of a blob.
#include "values/blobs/VorBlobFocus.h"

#include "objects/VorPersist.h"

CVorBlobBusyFocus::CVorBlobBusyFocus(const EVorBlob* blob)
    : fSavedBusy(blob->isBusy()), fSavedPinned(true), fBlob(blob) {
  blob->setBusy(true);
  if (CVorPersistBase* owner = blob->getOwner()) {
    fSavedPinned = owner->isBusy();
    owner->setBusy(true);
  }
}

CVorBlobBusyFocus::~CVorBlobBusyFocus() {
  fBlob->setBusy(fSavedBusy);
  // Without an owner the saved value stays true, so no null owner is reached; with nested focuses
  // only the outermost clears the owner's flag.
  if (!fSavedPinned) fBlob->getOwner()->setBusy(false);
}
