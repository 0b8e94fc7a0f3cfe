#include "runtime/VorFormatMgr.h"

#include "runtime/VorEnvironment.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"

CVorFormatMgr* CVorFormatMgr::FFormatMgr = nullptr;

CVorFormatMgr::CVorFormatMgr(VorLong level, VorULong userFormat)
    : fLevel(level), fOlderMgr(nullptr), fUserFormat(userFormat), fHolder(nullptr) {
  CVorFormatMgr* current = FFormatMgr;
  if (current == nullptr) {
    FFormatMgr = this;
  } else if (current->fLevel >= level) {
    // The current one stays current; this one owns it from now on.
    setOlderFormatMgr(current);
  } else {
    // The current environment is owned by whoever made it: it only stops
    // being the current format manager.
    FFormatMgr = this;
    if (current != static_cast<CVorFormatMgr*>(CVorEnvironment::FEnvironment)) delete current;
  }
}

CVorFormatMgr::~CVorFormatMgr() noexcept(false) {
  // Destroyed by someone else than the holder: the holder must not follow
  // its link to this one again.
  releaseFromHolder();
  CVorFormatMgr* older = fOlderMgr;
  fOlderMgr = nullptr;
  CVorFirstError error;
  if (older != nullptr) {
    older->fHolder = nullptr;
    error.run([older] { delete older; });
  }
  if (FFormatMgr == this) FFormatMgr = nullptr;
  error.rethrowUnlessUnwinding();
}

void CVorFormatMgr::setOlderFormatMgr(CVorFormatMgr* older) {
  if (fOlderMgr == older) return;
  if (fOlderMgr != nullptr) fOlderMgr->fHolder = nullptr;
  if (older != nullptr && older->fHolder != nullptr) older->fHolder->fOlderMgr = nullptr;
  fOlderMgr = older;
  if (older != nullptr) older->fHolder = this;
}

void CVorFormatMgr::releaseFromHolder() {
  if (fHolder == nullptr) return;
  fHolder->fOlderMgr = nullptr;
  fHolder = nullptr;
}

CVorFormat* CVorFormatMgr::getFormat(CVorStream* /*stream*/, bool /*forOutput*/,
                                     VorULong formatVersion, VorULong userFormat) {
  return new CVorFormat(userFormat, formatVersion, true, true, true, true, 16, 8, 4, 4, 4);
}

VorULong CVorFormatMgr::getUserFormat(const CVorDatabase* /*database*/) { return fUserFormat; }
