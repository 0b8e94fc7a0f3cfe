// VorCharMember.h: CVorCharMember, the member of a one-character field.
//
// The field is one byte, stored as one byte with the stream's readChar /
// writeChar under the member's tag (data type 0x52C0). Its value is given
// and taken as type code 0x52 (Char) only; other type codes answer false
// (the field is unchanged). Its default character (0) is given as 0x52
// directly and converted from 0x52 (CVorType::Convert) for other codes.
#ifndef VOR_OBJECTS_VORCHARMEMBER_H
#define VOR_OBJECTS_VORCHARMEMBER_H

#include "objects/VorFieldMember.h"

class CVorCharMember : public TVorFieldMember<char> {
 public:
  CVorCharMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0x52C0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;  // 1
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  // Copies the source's character through getValue with 0x52.
  void fill(void* object, CVorParent* parent, const void* source) override;
};

#endif  // VOR_OBJECTS_VORCHARMEMBER_H
