// VorFruitCountMember.h: CVorFruitCountMember, "Fruit Count" of inner tree
// nodes (the number of objects in the leaves below).
//
// A signed 32-bit member (data type 0x5AC0, file length 4) that is always
// written, but read only from formats that have it: input format version
// above 0x5FF, or above 0x4FF with the format's use-fruit-count set.
// Otherwise reading sets the field to 0 and consumes nothing. A stream
// without a format counts as the current version.
#ifndef VOR_OBJECTS_VORFRUITCOUNTMEMBER_H
#define VOR_OBJECTS_VORFRUITCOUNTMEMBER_H

#include <typeinfo>

#include "objects/VorTypeMember.h"

class CVorFruitCountMember : public TVorTypeMember<PVorLongType> {
 public:
  CVorFruitCountMember(VorLong offset, VorTag tag, const char* name);

  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  bool purgesNothing() const override { return typeid(*this) == typeid(CVorFruitCountMember); }
};

#endif  // VOR_OBJECTS_VORFRUITCOUNTMEMBER_H
