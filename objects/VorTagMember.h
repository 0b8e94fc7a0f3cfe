// VorTagMember.h: CVorTagMember, the member of a field that holds a member
// tag.
//
// A ULong member (data type 0x58C1) read with the stream's readTag under
// its tag. A tag read from an input format of version 0x5FF or below is
// passed through the built-in tag table (CVorTagMap::Old2New, runtime/
// VorTagMap.h) and, when that leaves it unchanged and the input format has a
// tag map of its own, through that map. Writing and everything else are a
// ULong member's. The library makes no tag member itself; it is offered to
// class descriptions of fields that hold member tags.
#ifndef VOR_OBJECTS_VORTAGMEMBER_H
#define VOR_OBJECTS_VORTAGMEMBER_H

#include "objects/VorTypeMember.h"

class CVorTagMember : public TVorTypeMember<PVorULongType> {
 public:
  CVorTagMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0x58C1
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
};

#endif  // VOR_OBJECTS_VORTAGMEMBER_H
