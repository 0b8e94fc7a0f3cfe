// VorClassIDMember.h: CVorClassIDMember, the member of a field that holds a
// class ID.
//
// A Long member (data type 0x5AC2, default 0) read with the stream's readID
// under its tag; a value read from an input format of version 0x5FF or
// below is translated to the current numbering (CVorClassIDMap::Old2New,
// objects/VorClassIDMap.h). Writing uses writeID and never translates.
// Everything else is a Long member's.
#ifndef VOR_OBJECTS_VORCLASSIDMEMBER_H
#define VOR_OBJECTS_VORCLASSIDMEMBER_H

#include "objects/VorTypeMember.h"

class CVorClassIDMember : public TVorTypeMember<PVorLongType> {
 public:
  CVorClassIDMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0x5AC2
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
};

#endif  // VOR_OBJECTS_VORCLASSIDMEMBER_H
