// VorClassKey.cpp: keys of one class.
#include "query/VorClassKey.h"

#include <cstring>

#include "objects/VorMetaClassSeams.h"
#include "objects/VorPersist.h"
#include "query/VorKeyNodeSeams.h"
#include "types/VorType.h"

CVorClassKey::CVorClassKey(VorClassID classID, bool deep) : fClassID(classID), fDeep(deep) {
  storeTag(kClassID);
}

CVorKey* CVorClassKey::clone() const { return new CVorClassKey(*this); }

CVorKey* CVorClassKey::getAnother() const { return new CVorClassKey(); }

bool CVorClassKey::setValue(VorTypeCode type, const void* value) {
  VorLong id = 0;
  if (type == kVorLongType) {
    std::memcpy(&id, value, sizeof id);
  } else if (!CVorType::Convert(type, value, kVorLongType, &id)) {
    return false;
  }
  fClassID = VorClassID(id);
  clearHash();
  return true;
}

void* CVorClassKey::getValuePtr(VorTypeCode) { return &fClassID; }

VorLong CVorClassKey::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  VorLong answer = 2;
  if (!hasFlag(kVorKeyNoValue)) {
    TVorSwizzler<CVorPersistBase> holder;
    const CVorPersistBase* object = VorKeyTargetObject(target, index, holder);
    bool present = object != nullptr;
    VorClassID objectClass = present ? object->getClassID() : 0;
    holder = nullptr;  // the entry's object is not kept
    bool matches = present && objectClass == fClassID;
    if (present && !matches && fDeep) {
      CVorMetaClassBase* meta = VorFindMetaClass(objectClass, target->getDatabase());
      matches = meta != nullptr && VorMetaClassIsA(meta, fClassID);
    }
    answer = matches ? 2 : 0;
  }
  if (side != nullptr) *side = answer;
  return answer;
}

void CVorClassKey::New(CVorSwizzler& result) { result = new CVorClassKey(); }
