// VorBlobFocus.h: CVorBlobBusyFocus, a blob held busy for one operation.
//
// While a blob's bytes are installed, written, moved, compared or read as
// text, recycling may run (every budgeted allocation can start it) and would
// purge the bytes being worked on, or the owner holding them. A busy focus
// on the stack prevents that: it sets the blob's busy flag and, when the
// blob has an owner, the owner's busy flag (0x0200, which keeps it from
// being purged); when its scope ends, also when an exception passes, the
// blob's busy flag goes back to what it was and the owner's flag is cleared
// again if it was clear before.
//
// What a caller must guarantee: the blob and its owner outlive the focus.
#ifndef VOR_VALUES_BLOBS_VORBLOBFOCUS_H
#define VOR_VALUES_BLOBS_VORBLOBFOCUS_H

#include "values/blobs/VorBlob.h"

class CVorBlobBusyFocus {
 public:
  explicit CVorBlobBusyFocus(const EVorBlob* blob);
  ~CVorBlobBusyFocus();
  CVorBlobBusyFocus(const CVorBlobBusyFocus&) = delete;
  CVorBlobBusyFocus& operator=(const CVorBlobBusyFocus&) = delete;

 private:
  bool fSavedBusy;    // the blob's busy flag before
  bool fSavedPinned;  // the owner's busy flag before (true without owner)
  const EVorBlob* fBlob;
};

#endif  // VOR_VALUES_BLOBS_VORBLOBFOCUS_H
