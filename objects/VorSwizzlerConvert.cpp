// VorSwizzlerConvert.cpp: object references in the converter, and the
// swizzlers' start-up step.
#include "objects/VorSwizzlerConvert.h"

#include "objects/VorIDSwizzler.h"
#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorSwizzlerMember.h"
#include "runtime/VorSwizzler.h"

namespace {

// Wraps a member class's constructor in a plain function, since the address of a constructor
// cannot be taken and the data type table holds function pointers.
template <class M>
CVorMember* MakeMember(VorLong offset, VorTag tag, const char* name) {
  return new M(offset, tag, name);
}

// One routine serves both directions, so the rows set at start-up and the rows cleared at exit
// cannot drift apart; a null maker clears a row.
void InstallRows(bool on) {
  CVorMember::SetDataTypeMaker(kVorSwizzlerDataType, on ? &MakeMember<CVorSwizzlerMember> : nullptr);
  CVorMember::SetDataTypeMaker(kVorIDSwizzlerDataType,
                               on ? &MakeMember<CVorIDSwizzlerMember> : nullptr);
}

}  // namespace

VorConvertStatus VorSwizzlerPairs(const VorConvertRequest& request) {
  // Only the destination type is tested. Whatever else arrives is cast as IDSwizzler from
  // Swizzler, so another pair would need a branch of its own.
  if (request.destinationType == kVorSwizzlerType) {
    const CVorIDSwizzler* source = static_cast<const CVorIDSwizzler*>(request.source);
    // get() is called only when nothing is loaded, and before the destination is touched.
    CVorPersistBase* object = source->getLoaded() != nullptr ? source->getLoaded() : source->get();
    CVorSwizzler* destination = static_cast<CVorSwizzler*>(request.destination);
    if (*destination != object) *destination = object;
    return kVorConvertDone;
  }
  // The counted local copy keeps the object alive while the destination is changed.
  CVorSwizzler object(*static_cast<const CVorSwizzler*>(request.source));
  CVorIDSwizzler* destination = static_cast<CVorIDSwizzler*>(request.destination);
  destination->setLoaded(static_cast<CVorPersistBase*>(object.get()));
  destination->setStoredID(0);
  destination->setOwner(nullptr);
  return kVorConvertDone;
}

void VorSwizzlersStaticInit() {
  VorGetConvertSeams().swizzlerPairs = &VorSwizzlerPairs;
  InstallRows(true);
}

void VorSwizzlersStaticExit() {
  InstallRows(false);
  VorGetConvertSeams().swizzlerPairs = nullptr;
}
