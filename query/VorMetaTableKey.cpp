// VorMetaTableKey.cpp: the class-ID key of metaclass tables.
#include "query/VorMetaTableKey.h"

#include "objects/VorMetaClass.h"
#include "query/VorKeyNodeSeams.h"

// Finds entries of a metaclass table by class ID. The typed Long key stores the wanted ID, and
// only the comparison is replaced: compare fetches the entry's metaclass, ranks its ID and lets
// answerOrdering apply the operation.
VOR_POOL_SHARED_BY(TVorTypeKey<PVorLongType>, CVorMetaTableKey);

CVorMetaTableKey::CVorMetaTableKey(VorClassID classID)
    : TVorTypeKey<PVorLongType>(kVorMetaEntryTag, VorLong(classID)) {}

CVorKey* CVorMetaTableKey::clone() const { return new CVorMetaTableKey(*this); }

CVorKey* CVorMetaTableKey::getAnother() const { return new CVorMetaTableKey(); }

VorLong CVorMetaTableKey::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  VorLong ordering = 2;
  if (!hasFlag(kVorKeyNoValue)) {
    const CVorMetaClassBase* meta = nullptr;
    ordering = 0;
    if (VorKeyTargetValue(target, index, kVorMetaEntryTag, kVorPointerType, &meta) && meta != nullptr) {
      VorClassID entry = meta->classID();
      VorClassID wanted = getClassID();
      // Both sides are class IDs here and not Longs, so 0x82002F72 ranks above 0x00002F72 and
      // gives 4 when the latter is wanted.
      ordering = entry == wanted ? 2 : entry > wanted ? 4 : 1;
    }
  }
  return answerOrdering(ordering, side);
}
