// VorEntry.cpp: the entry records of tree leaves.
#include "trees/VorEntry.h"

#include "objects/VorPersist.h"
#include "types/VorType.h"

namespace {

// Every entry answers the object-ID tag with its ID.
bool IDValue(VorObjectID id, VorTag tag, VorTypeCode type, void* value) {
  if (tag != kVorObjectIDTag) return false;
  if (type == kVorLongType || type == kVorULongType) {
    *static_cast<VorObjectID*>(value) = id;
    return true;
  }
  return CVorType::Convert(kVorLongType, &id, type, value);
}

}  // namespace

bool EVorEntryIndirect::getValue(VorTag tag, VorTypeCode type, void* value) const {
  return IDValue(fID, tag, type, value);
}

bool EVorEntrySwizzled::getValue(VorTag tag, VorTypeCode type, void* value) const {
  return IDValue(fID, tag, type, value);
}

bool EVorEntryDirect::getValue(VorTag tag, VorTypeCode type, void* value) const {
  return IDValue(fID, tag, type, value);
}

void EVorEntryDirect::fill(const CVorPersistBase* object) {
  fID = object->getID();
  fPointer = const_cast<CVorPersistBase*>(object);
  fMark = object->getMark();
}

bool EVorEntryDirect::revert() {
  if (fPointer != nullptr && fMark != 0) fPointer->setParent(nullptr);
  fPointer = nullptr;
  return true;
}

bool EVorEntryRingSwizzled::purge(VorLong*) const {
  CVorPersistBase* object = fPointer.get();
  if (object == nullptr || object->getDirtyState() != 0 || object->isBusy() ||
      object->getRefCount() > 2)
    return false;
  fPointer = nullptr;
  return true;
}
