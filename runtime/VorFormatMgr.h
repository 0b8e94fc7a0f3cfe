// VorFormatMgr.h: the source of the formats streams read and write in.
//
// The database asks the current format manager (FFormatMgr) for the input
// and output formats of a file when it opens or creates it. Managers have a
// level: a manager constructed while one of equal or higher level is current
// does not become current; it keeps the current one as its older manager and
// owns it. A manager of higher level replaces the current one, which is
// destroyed, unless it is the current environment (runtime/VorEnvironment.h),
// which only stops being the current format manager.
//
// Ownership links are kept in both directions: a manager destroyed by some
// other way than through its holder (an environment deleted by its owner)
// unhooks itself from the manager that holds it, so that holder never
// follows the link again.
#ifndef VOR_RUNTIME_VORFORMATMGR_H
#define VOR_RUNTIME_VORFORMATMGR_H

#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorFormat;
class CVorStream;

class CVorFormatMgr {
 public:
  CVorFormatMgr(VorLong level, VorULong userFormat);
  // Deletes the older manager; when this one is current, FFormatMgr becomes
  // null. Unhooks itself from a manager that holds it as its older one.
  // An environment's clean-up may fail through it (see CVorFirstError).
  virtual ~CVorFormatMgr() noexcept(false);

  CVorFormatMgr(const CVorFormatMgr&) = delete;
  CVorFormatMgr& operator=(const CVorFormatMgr&) = delete;

  // A new format the caller owns, for the given version and user format:
  // all four flags true, 16 class entries per node, 8 indexes per class,
  // mark, ID and tag sizes of 4. The stream and the output flag are not used.
  virtual CVorFormat* getFormat(CVorStream* stream, bool forOutput, VorULong formatVersion,
                                VorULong userFormat);
  // The manager's user format; the database is not used.
  virtual VorULong getUserFormat(const CVorDatabase* database);

  VorLong getLevel() const { return fLevel; }
  CVorFormatMgr* getOlderFormatMgr() const { return fOlderMgr; }

  // The current format manager, null at start.
  static CVorFormatMgr* FFormatMgr;

 protected:
  // Makes `older` (may be null) the manager this one owns, releasing the
  // hold on the previous one without destroying it.
  void setOlderFormatMgr(CVorFormatMgr* older);
  // Takes this manager out of the hold of the manager that owns it (if
  // any), so that no manager destroys it from now on.
  void releaseFromHolder();

  // The older manager is changed only through setOlderFormatMgr(), which
  // keeps the holder link in step.
  VorLong fLevel;
  CVorFormatMgr* fOlderMgr;  // owned; null when none
  VorULong fUserFormat;

 private:
  CVorFormatMgr* fHolder;  // the manager that owns this one, or null
};

#endif  // VOR_RUNTIME_VORFORMATMGR_H
