// VorSelectMember.h: CVorSelectMember, the member of a selection field.
//
// The field is a CVorSelect (objects/VorSelect.h), data type 0xECC0
// (CVorMember::GetByDataType makes it), stored with CVorSelect's own stored
// form under the member's tag. Values move whole selections, type code 0xEC
// only (a CVorSelect at the value pointer); copies share the key. Other type
// codes answer false and leave the value alone. isEqual always answers
// false: two selections are not compared.
//
// The default selection is any class, deep, no key, empty order. A member
// without a field (negative offset) reads into a scratch default selection
// and drops it, and writes and counts a default selection, so the stored
// record keeps its layout.
#ifndef VOR_OBJECTS_VORSELECTMEMBER_H
#define VOR_OBJECTS_VORSELECTMEMBER_H

#include "objects/VorMember.h"
#include "objects/VorSelect.h"

class CVorSelectMember : public CVorMember {
 public:
  CVorSelectMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0xECC0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override { return &fDefault; }
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  bool isEqual(const void* a, const void* b) const override;  // false
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void update(void* object, CVorParent* parent, const void* source) override;

 private:
  CVorSelect* selectOf(const void* object) const { return static_cast<CVorSelect*>(fieldOf(object)); }

  CVorSelect fDefault;
};

#endif  // VOR_OBJECTS_VORSELECTMEMBER_H
