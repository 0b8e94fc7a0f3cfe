// VorClassKey.cpp: keys of one class.
#include "query/VorClassKey.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "query/VorKeyNodeSeams.h"
#include "types/VorType.h"

namespace {

// Whether the chain of first superclasses, each looked up in the database's
// own table, reaches `classID`. The global registry's answer does not
// cover classes that only the database knows (the old IDs a conversion
// registers); a chain that comes back to a class met already ends it.
bool DerivesInTable(const CVorMetaClassBase* meta, VorClassID classID, const CVorDatabase* database) {
  if (database == nullptr) return false;
  std::vector<VorClassID> met;
  while (meta != nullptr && meta->getSuperCount() > 0) {
    const VorClassID superID = meta->getSuperID(0);
    if (superID == classID) return true;
    if (std::find(met.begin(), met.end(), superID) != met.end()) return false;
    met.push_back(superID);
    meta = CVorMetaClassBase::FindByID(superID, database);
  }
  return false;
}

}  // namespace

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
      const CVorDatabase* database = target->getDatabase();
      CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(objectClass, database);
      matches = meta != nullptr && (meta->isA(fClassID) || DerivesInTable(meta, fClassID, database));
    }
    answer = matches ? 2 : 0;
  }
  if (side != nullptr) *side = answer;
  return answer;
}

void CVorClassKey::New(CVorSwizzler& result) { result = new CVorClassKey(); }
