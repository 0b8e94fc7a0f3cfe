// VorVoidMember.h: CVorVoidMember, the member that does nothing.
//
// It has no value (getDefaultValue, getValue, setValue and isEqual answer
// false, getDefaultValuePtr and getValuePtr null), copies nothing in
// update, and keeps the protocol's base behaviour elsewhere: file length 0,
// nothing read or written, no relation. A format member falls back to the
// process-wide one, CVorFormatMember::NoOp() (objects/VorFormatMember.h),
// for formats that have no form of its field.
#ifndef VOR_OBJECTS_VORVOIDMEMBER_H
#define VOR_OBJECTS_VORVOIDMEMBER_H

#include "objects/VorMember.h"

class CVorVoidMember : public CVorMember {
 public:
  CVorVoidMember(VorLong offset, VorTag tag, const char* name) : CVorMember(offset, tag, name) {}

  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  bool isEqual(const void* a, const void* b) const override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void update(void* object, CVorParent* parent, const void* source) override;
};

#endif  // VOR_OBJECTS_VORVOIDMEMBER_H
