// VorObjectKey.cpp: keys of one object.
#include "query/VorObjectKey.h"

#include <cstdint>

#include "objects/VorPersist.h"
#include "query/VorKeyNodeSeams.h"

// Matches one object by identity and not by content. The key keeps a counted reference, and
// compare ranks the address of the object under test against it before answerOrdering applies the
// operation.
CVorObjectKey::CVorObjectKey(CVorRefCntID* object) : fObject(object) { storeTag(kClassID); }

CVorKey* CVorObjectKey::clone() const { return new CVorObjectKey(*this); }

CVorKey* CVorObjectKey::getAnother() const { return new CVorObjectKey(); }

void* CVorObjectKey::getValuePtr(VorTypeCode) { return &fObject; }

VorLong CVorObjectKey::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  // Declared outside the call because it must keep a node entry's object in memory until the
  // addresses are compared.
  TVorSwizzler<CVorPersistBase> holder;
  const CVorRefCntID* tested = VorKeyTargetObject(target, index, holder);
  const CVorRefCntID* held = fObject;
  VorLong ordering = 2;
  // C++ gives no dependable order for pointers to unrelated objects, so the addresses are compared
  // as integers.
  if (!hasFlag(kVorKeyNoValue) && tested != held)
    ordering = reinterpret_cast<uintptr_t>(tested) > reinterpret_cast<uintptr_t>(held) ? 4 : 1;
  return answerOrdering(ordering, side);
}

void CVorObjectKey::New(CVorSwizzler& result) { result = new CVorObjectKey(); }
