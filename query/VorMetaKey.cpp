// VorMetaKey.cpp: the class-selection key.
#include "query/VorMetaKey.h"

#include "objects/VorMetaClass.h"
#include "query/VorKeyNodeSeams.h"

// Selects metaclasses by class ID, application domain, factory and family. compare reads the
// metaclass of a table entry, relate reduces it to 2 or 0, and answerOrdering turns that into the
// answer. A new key carries kVorKeyNoValue, which makes compare skip relate, so the fields count
// only once that flag is cleared.
CVorMetaKey::CVorMetaKey(VorClassID classID)
    : fSelection(kVorMetaKeyDomain), fClassID(classID), fTypeMask(0), fFamily(0) {
  storeTag(kVorMetaEntryTag);
  setFlag(kVorKeyNoValue, true);
}

CVorMetaKey::CVorMetaKey(const CVorMetaKey& other)
    : CVorKey(other),
      fSelection(other.fSelection & 0xF0000000u),
      fClassID(other.fClassID),
      fTypeMask(other.fTypeMask),
      fFamily(other.fFamily) {
  storeTag(other.getTag());
}

CVorMetaKey::~CVorMetaKey() noexcept(false) {}

CVorKey* CVorMetaKey::clone() const { return new CVorMetaKey(*this); }

CVorKey* CVorMetaKey::getAnother() const { return new CVorMetaKey(0); }

void* CVorMetaKey::getValuePtr(VorTypeCode) { return nullptr; }

// Gives only 2 or 0, since candidates are selected here and not ordered. The application branch
// returns in every case, so the family and mask tests see an application class only when the
// domain bit is clear.
VorLong CVorMetaKey::relate(const CVorMetaClassBase* meta) const {
  VorClassID id = meta->classID();
  if (id == fClassID) return 2;
  bool factory = meta->getFactory() != nullptr;
  if ((fSelection & kVorMetaKeyDomain) != 0 && IsApplicationClass(id)) {
    if ((fSelection & kVorMetaKeyNoApplication) != 0) return 0;
    if ((fSelection & kVorMetaKeyFactoryRule) != 0 && !factory) return 0;
    // With class 0 there is no base to derive from, so the subclasses-only bit has no effect.
    if (fClassID == 0 || (fSelection & kVorMetaKeySubclassesOnly) == 0) return 2;
    return meta->isA(fClassID) ? 2 : 0;
  }
  if ((fSelection & kVorMetaKeyFactoryRule) != 0 && factory) return 2;
  if (fFamily == 0) return 0;
  if ((id & 0x80000000u) == 0 || (id >> 24) != fFamily) return 0;
  // With family 0x82 and mask 0x01, ID 0x82012F62 has second byte 0x01 and matches, while
  // 0x82002F62 has 0x00 and gives 0.
  VorULong second = (id >> 16) & 0xFF;
  if (fTypeMask != 0 && (second & fTypeMask) != fTypeMask) return 0;
  return 2;
}

VorLong CVorMetaKey::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  VorLong relation = 2;
  if (!hasFlag(kVorKeyNoValue)) {
    const CVorMetaClassBase* meta = nullptr;
    relation = 0;
    if (index >= 0 && VorKeyTargetValue(target, index, kVorMetaEntryTag, kVorPointerType, &meta) &&
        meta != nullptr)
      relation = relate(meta);
  }
  return answerOrdering(relation, side);
}
