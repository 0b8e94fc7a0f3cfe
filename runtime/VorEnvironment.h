// VorEnvironment.h: the single current process-wide settings object.
//
// The environment holds the application's creator code and name, the number
// of blocks of the shared block cache, the notification function through
// which the engine reports long operations and failures, the default case
// sensitivity of string indexes and the largest file length allowed. It is a
// format manager (the first base) and a laborer on whose ring deferred
// destructions wait.
//
// Exactly one environment is current (FEnvironment). The start-up routine
// makes the default one; CVorRefCntBase::destruct() makes it on demand through
// MakeDefault(). An application may construct its own environment (or one of
// a derived class that overrides notify()): it becomes current and takes over
// the settings, chores and older format manager of the one before. The one
// before is destroyed only when the engine made it and the new level is
// higher than its format-manager level; otherwise the new one keeps it as its
// older environment and never touches it again. An environment the
// application constructed belongs to the application, which destroys it.
//
// Destroying the current environment closes every database and, with
// FCompleteCleanup set, clears the process-wide registries and destroys the
// block queue; those calls go through runtime/VorEnvironmentSeams.h.
#ifndef VOR_RUNTIME_VORENVIRONMENT_H
#define VOR_RUNTIME_VORENVIRONMENT_H

#include <cstddef>

#include "runtime/VorFormatMgr.h"
#include "runtime/VorLaborer.h"
#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorThreadBase;

// Case sensitivity of a string index or key (bits 14-15 of index and key IDs,
// 0 to 3). Index and key IDs given kVorCaseUseDefault take the current
// environment's default, which starts as kVorCaseInitialDefault.
enum VorCaseSensitivity : VorLong {
  kVorCaseUseDefault = 1,
  kVorCaseInitialDefault = 3,
};

// The engine's notification function: (code, database, data, cookie).
typedef bool (*VorNotifyFunc)(VorULong code, const CVorDatabase* database, void* data,
                              void* cookie);

// Thread factory accepted by the constructor; this engine creates no threads.
typedef CVorThreadBase* (*VorThreadFactory)(VorULong, VorULong, VorLong, void**, VorULong);

class CVorEnvironment : public CVorFormatMgr, public CVorLaborer {
 public:
  // Blocks of the shared block cache a new environment asks for.
  static constexpr VorLong kDefaultIOBlockCount = 16;
  // setIOBlockCount never goes below this: the cache cannot work without one.
  static constexpr VorLong kMinIOBlockCount = 1;

  // The creator and level, then a flag and a thread factory that are accepted
  // and not used. See the header comment for the takeover of the current one.
  CVorEnvironment(VorULong creator, VorLong level, bool flag = false,
                  VorThreadFactory threadFactory = nullptr);
  // See the header comment. Every clean-up step runs even when one fails;
  // the first failure passes on afterwards, unless another error is
  // already passing.
  ~CVorEnvironment() noexcept(false) override;

  // Makes the default environment CVorEnvironment(0, 0, false, nullptr),
  // recorded as made by the engine, and answers it. It becomes current when
  // none is (it takes over the current one otherwise, like any other).
  static CVorEnvironment* MakeDefault();

  // The format-manager operations, as in CVorFormatMgr.
  CVorFormat* getFormat(CVorStream* stream, bool forOutput, VorULong formatVersion,
                        VorULong userFormat) override;
  VorULong getUserFormat(const CVorDatabase* database) override;

  virtual VorULong getCreator() const;
  virtual VorLong getIOBlockCount();
  virtual void* getNotifyCookie();
  virtual VorNotifyFunc getNotifyFunc();
  virtual bool hasNotifyFunc();
  // Calls the notification function with the code, database, data and the
  // cookie and answers its result; false when no function is set.
  virtual bool notify(VorULong code, const CVorDatabase* database, void* data);

  // Grows or shrinks the shared block queue by the difference to `count`
  // (never below kMinIOBlockCount) and adds or subtracts the number of blocks
  // the queue reports it really allocated or freed.
  void setIOBlockCount(VorLong count);

  void setNotifyFunc(VorNotifyFunc func) { fNotifyFunc = func; }
  void setNotifyCookie(void* cookie) { fNotifyCookie = cookie; }
  // Sets the application name, keeping at most 254 characters.
  void setName(const char* name);
  const char* getName() const { return fName; }
  VorCaseSensitivity getDefaultCaseSensitivity() const { return fDefaultCase; }
  void setDefaultCaseSensitivity(VorCaseSensitivity value) { fDefaultCase = value; }
  float getMaxFileLength() const { return fMaxFileLength; }
  void setMaxFileLength(float length) { fMaxFileLength = length; }
  VorLong getEnvironmentLevel() const { return fEnvLevel; }
  // The environment this one took over and kept, or null (also once its
  // owner has destroyed it).
  CVorEnvironment* getOlderEnvironment() const { return fOlderEnv; }
  // Whether the engine made this environment (start-up or on demand).
  bool isMadeByEngine() const { return fMadeByEngine; }

  static CVorEnvironment* FEnvironment;  // the current environment, or null
  static bool FCompleteCleanup;          // true: destroying the current one clears all
  static const char FRevision[];         // product name, version and build date

 private:
  // The public constructor's work. `oldsOlderMgr` is the current
  // environment's older format manager as it was before the format-manager
  // part was built (which may take it over from there).
  struct Construct {
    CVorFormatMgr* oldsOlderMgr;
  };
  CVorEnvironment(VorULong creator, VorLong level, Construct construct);

  void takeOver(CVorEnvironment* old, VorLong level, CVorFormatMgr* oldsOlderMgr);
  // Makes `older` (may be null) the environment this one keeps.
  void keepOlderEnvironment(CVorEnvironment* older);

  VorLong fEnvLevel;
  CVorEnvironment* fOlderEnv;
  VorULong fCreator;
  static constexpr std::size_t kMaxNameLength = 254;  // as a short text
  char fName[kMaxNameLength + 2];
  VorLong fIOBlockCount;
  VorNotifyFunc fNotifyFunc;
  void* fNotifyCookie;
  VorCaseSensitivity fDefaultCase;
  float fMaxFileLength;
  CVorEnvironment* fKeeper;  // the environment that keeps this one, or null
  bool fMadeByEngine;
};

#endif  // VOR_RUNTIME_VORENVIRONMENT_H
