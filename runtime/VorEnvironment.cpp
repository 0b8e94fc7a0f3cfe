#include "runtime/VorEnvironment.h"

#include <cstring>

#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorError.h"

CVorEnvironment* CVorEnvironment::FEnvironment = nullptr;
bool CVorEnvironment::FCompleteCleanup = true;
const char CVorEnvironment::FRevision[] = "vor 6.0 (built " __DATE__ ")";

CVorEnvironment::CVorEnvironment(VorULong creator, VorLong level, bool /*flag*/,
                                 VorThreadFactory /*threadFactory*/)
    : CVorEnvironment(creator, level,
                      Construct{FEnvironment != nullptr ? FEnvironment->getOlderFormatMgr()
                                                        : nullptr}) {}

CVorEnvironment::CVorEnvironment(VorULong creator, VorLong level, Construct construct)
    : CVorFormatMgr(0, 0),
      CVorLaborer(),
      fEnvLevel(level),
      fOlderEnv(nullptr),
      fCreator(creator),
      fIOBlockCount(kDefaultIOBlockCount),
      fNotifyFunc(nullptr),
      fNotifyCookie(nullptr),
      fDefaultCase(kVorCaseInitialDefault),
      fMaxFileLength(4294967296.0f),
      fKeeper(nullptr),
      fMadeByEngine(false) {
  fName[0] = 0;
  setName("VorApp");
  CVorEnvironment* old = FEnvironment;
  if (old == nullptr) {
    FEnvironment = this;
    return;
  }
  takeOver(old, level, construct.oldsOlderMgr);
}

CVorEnvironment* CVorEnvironment::MakeDefault() {
  CVorEnvironment* environment = new CVorEnvironment(0, 0, false, nullptr);
  environment->fMadeByEngine = true;
  return environment;
}

void CVorEnvironment::takeOver(CVorEnvironment* old, VorLong level,
                               CVorFormatMgr* oldsOlderMgr) {
  if (FFormatMgr == old) FFormatMgr = this;

  // Everything the old one owned moves here, so nothing is owned twice. The
  // old one's older manager may be ours already: when it was the current
  // manager, the format-manager part took it over as its own older one.
  fLevel = old->fLevel;
  fUserFormat = old->fUserFormat;
  CVorFormatMgr* olderMgr = old->getOlderFormatMgr();
  if (olderMgr == nullptr && oldsOlderMgr != nullptr && getOlderFormatMgr() == oldsOlderMgr) {
    olderMgr = oldsOlderMgr;
  }
  setOlderFormatMgr(olderMgr);
  takeChoresFrom(*old);
  fEnvLevel = old->fEnvLevel;
  keepOlderEnvironment(old->fOlderEnv);
  fCreator = old->fCreator;
  std::memcpy(fName, old->fName, sizeof(fName));
  fIOBlockCount = old->fIOBlockCount;
  fNotifyFunc = old->fNotifyFunc;
  fNotifyCookie = old->fNotifyCookie;
  fDefaultCase = old->fDefaultCase;
  fMaxFileLength = old->fMaxFileLength;

  FEnvironment = this;

  // An environment the application made is the application's to destroy.
  // No longer current, the old one's destruction does no clean-up.
  if (old->fLevel >= level || !old->fMadeByEngine) {
    keepOlderEnvironment(old);
  } else {
    delete old;
  }
}

void CVorEnvironment::keepOlderEnvironment(CVorEnvironment* older) {
  if (fOlderEnv != nullptr && fOlderEnv->fKeeper == this) fOlderEnv->fKeeper = nullptr;
  if (older != nullptr && older->fKeeper != nullptr) older->fKeeper->fOlderEnv = nullptr;
  fOlderEnv = older;
  if (older != nullptr) older->fKeeper = this;
}

CVorEnvironment::~CVorEnvironment() noexcept(false) {
  // Whatever manager holds this one must not destroy it during the clean-up
  // below.
  releaseFromHolder();
  // Kept environments are never destroyed with their keeper; the links
  // between them only must not outlive either.
  if (fKeeper != nullptr) fKeeper->fOlderEnv = nullptr;
  if (fOlderEnv != nullptr && fOlderEnv->fKeeper == this) fOlderEnv->fKeeper = nullptr;
  if (FEnvironment != this) return;

  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  CVorFirstError error;
  auto step = [&error](void (*call)()) {
    if (call != nullptr) error.run(call);
  };
  step(seams.closeAllDatabases);
  CVorFormatMgr* current = FFormatMgr;
  FFormatMgr = nullptr;
  if (current != nullptr && current != this) error.run([current] { delete current; });
  if (FCompleteCleanup) {
    step(seams.unregisterAllMetaClasses);
    step(seams.cleanupMembers);
    step(seams.destroyBlockQueue);
  }
  FEnvironment = nullptr;
  error.rethrowUnlessUnwinding();
}

CVorFormat* CVorEnvironment::getFormat(CVorStream* stream, bool forOutput,
                                       VorULong formatVersion, VorULong userFormat) {
  return CVorFormatMgr::getFormat(stream, forOutput, formatVersion, userFormat);
}

VorULong CVorEnvironment::getUserFormat(const CVorDatabase* database) {
  return CVorFormatMgr::getUserFormat(database);
}

VorULong CVorEnvironment::getCreator() const { return fCreator; }

VorLong CVorEnvironment::getIOBlockCount() { return fIOBlockCount; }

void* CVorEnvironment::getNotifyCookie() { return fNotifyCookie; }

VorNotifyFunc CVorEnvironment::getNotifyFunc() { return fNotifyFunc; }

bool CVorEnvironment::hasNotifyFunc() { return fNotifyFunc != nullptr; }

bool CVorEnvironment::notify(VorULong code, const CVorDatabase* database, void* data) {
  if (fNotifyFunc == nullptr) return false;
  return fNotifyFunc(code, database, data, fNotifyCookie);
}

namespace {

// Asks the queue for `wanted` blocks more or fewer; answers what it really
// did, kept within 0..wanted whatever it reports.
VorLong ChangeBlocks(VorLong (*change)(VorLong), VorLong wanted) {
  VorLong done = change != nullptr ? change(wanted) : 0;
  if (done < 0) return 0;
  return done > wanted ? wanted : done;
}

}  // namespace

void CVorEnvironment::setIOBlockCount(VorLong count) {
  if (count < kMinIOBlockCount) count = kMinIOBlockCount;
  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  if (count > fIOBlockCount) {
    fIOBlockCount += ChangeBlocks(seams.allocateBlocks, count - fIOBlockCount);
  } else if (count < fIOBlockCount) {
    fIOBlockCount -= ChangeBlocks(seams.deallocateBlocks, fIOBlockCount - count);
  }
}

void CVorEnvironment::setName(const char* name) {
  // The name field holds a short text (at most kMaxNameLength characters and
  // a NUL); a longer name is cut there, a null name clears it.
  std::size_t length = name == nullptr ? 0 : strnlen(name, kMaxNameLength);
  if (length > 0) std::memmove(fName, name, length);
  fName[length] = 0;
}
