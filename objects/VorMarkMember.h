// VorMarkMember.h: CVorMarkMember, the member of a file-mark field.
//
// The field is an unsigned 32-bit file mark (data type 0xF2C0). On a
// container stream it is read and written with readMark / writeMark under
// the member's tag: 4 bytes, or 8 when the format's mark size is above 4
// (the upper half 0); its file length follows the format the same way. A
// mark means nothing outside its own file, so on any other stream (a filter
// stream, for export) reading sets the field to 0 and reads nothing, and
// writing writes nothing.
//
// Values: type codes 0xF2 (Mark), 0x58 (ULong) and 0x5A (Long) copy the 32
// bits; any other code is converted from or to 0xF2 by CVorType::Convert
// (which answers false for marks today). The default mark is 0.
#ifndef VOR_OBJECTS_VORMARKMEMBER_H
#define VOR_OBJECTS_VORMARKMEMBER_H

#include <typeinfo>

#include "objects/VorFieldMember.h"

class CVorMarkMember : public TVorFieldMember<VorMark> {
 public:
  CVorMarkMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0xF2C0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  // Copies the source's mark through getValue with 0xF2.
  void fill(void* object, CVorParent* parent, const void* source) override;
  bool purgesNothing() const override { return typeid(*this) == typeid(CVorMarkMember); }
};

#endif  // VOR_OBJECTS_VORMARKMEMBER_H
