#include "runtime/VorRefCnt.h"

#include "runtime/VorDestructObjectChore.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorSwizzler.h"

namespace {

// Holds one level of destruct() nesting for as long as it lives, so that the
// level is given back also when a destructor throws.
class DestructDepth {
 public:
  DestructDepth() { ++CVorDestructObjectChore::FDestructRecurseCount; }
  ~DestructDepth() { --CVorDestructObjectChore::FDestructRecurseCount; }
  DestructDepth(const DestructDepth&) = delete;
  DestructDepth& operator=(const DestructDepth&) = delete;

  VorLong depth() const { return CVorDestructObjectChore::FDestructRecurseCount; }
};

CVorEnvironment* CurrentEnvironment() {
  if (CVorEnvironment::FEnvironment == nullptr) CVorEnvironment::MakeDefault();
  return CVorEnvironment::FEnvironment;
}

}  // namespace

CVorRefCntBase::~CVorRefCntBase() noexcept(false) {}

VorClassID CVorRefCntBase::getClassID() const { return 0; }

void CVorRefCntBase::destruct() const {
  DestructDepth guard;
  CVorRefCntBase* self = const_cast<CVorRefCntBase*>(this);
  // Only a CVorRefCnt can be held by the chore's counted reference; a bare
  // CVorRefCntBase (which no counted reference can hold) is deleted at once.
  CVorRefCnt* counted =
      guard.depth() <= kMaxDestructDepth ? nullptr : dynamic_cast<CVorRefCnt*>(self);
  if (counted == nullptr) {
    delete self;
  } else {
    // Too deep: the chore's reference keeps the object alive (count 1)
    // until the outermost destruct() performs it.
    CVorDestructObjectChore* chore = nullptr;
    CVorLaborer* laborer = nullptr;
    try {
      laborer = CurrentEnvironment();
      chore = new CVorDestructObjectChore(laborer, counted);
    } catch (...) {
      // No memory for the chore (the new-handler's failure or bad_alloc):
      // nothing holds the object (its count is still 0), so it is deleted
      // here, deeper than the bound, rather than lost with everything it
      // holds. The destruction itself did not fail.
      delete counted;
    }
    if (chore != nullptr) {
      ++CVorDestructObjectChore::FDestructChoreCount;
      laborer->addChore(chore);
    }
  }
  // The outermost destruction runs what was queued. It needs no environment
  // of its own: when none exists, nothing can be queued (a queued chore made
  // one), so none is created here — not even after the current one was
  // destroyed, or inside its own destructor.
  if (CVorDestructObjectChore::FDestructChoreCount > 0 && guard.depth() == 1 &&
      CVorEnvironment::FEnvironment != nullptr) {
    CVorLaborer* laborer = CVorEnvironment::FEnvironment;
    laborer->doChores(CVorDestructObjectChore::kClassID);
  }
}

bool CVorRefCntBase::purge(CVorSwizzler& holder, VorLong*) const {
  if (fRefCount != 1) return false;
  holder.assign(nullptr);
  return true;
}

void CVorRefCntID::setID(VorLong id) { fID = id; }
