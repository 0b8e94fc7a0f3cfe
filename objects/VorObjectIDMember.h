// VorObjectIDMember.h: CVorObjectIDMember, "Identity", the member of a
// persistent object's ID.
//
// The ID of a stored object is not part of its record: it lives in the index
// entries that lead to the record, so this member reads and writes nothing
// (file length 0). Its value operations are those of a Long member over the
// ID field, except that setting a value (type 0x5A as it is, any other code
// converted to 0x5A; a failed conversion answers false) that differs from
// the object's ID calls the object's setID, which re-files a stored object
// under its new ID. It answers the data type 0x5AC3.
//
// The member belongs in a class member record: the object it is given is a
// persistent object (the record's value base).
#ifndef VOR_OBJECTS_VOROBJECTIDMEMBER_H
#define VOR_OBJECTS_VOROBJECTIDMEMBER_H

#include <typeinfo>

#include "objects/VorTypeMember.h"

class CVorObjectIDMember : public TVorTypeMember<PVorLongType> {
 public:
  CVorObjectIDMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0x5AC3
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;  // 0
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  // True only when the ID changed.
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override;
  bool purgesNothing() const override { return typeid(*this) == typeid(CVorObjectIDMember); }
};

#endif  // VOR_OBJECTS_VOROBJECTIDMEMBER_H
