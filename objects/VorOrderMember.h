// VorOrderMember.h: CVorOrderMember, the member of a sort-order field.
//
// The field is a CVorOrder (objects/VorOrder.h), data type 0xEAC0, read and
// written with CVorOrder::readObject / writeObject under the member's tag:
// in formats up to 0x5FF one tag, later a tag list (the file length follows
// CVorOrder::GetFileLength). A member without a field (negative offset)
// reads into and writes from an empty scratch order, so the stored record
// keeps its layout.
//
// Values: type code 0xEA moves the whole order; type code 0x5A (Long)
// stands for the order's first tag: getValue and getDefaultValue give it
// (the null tag for an empty order), setValue makes the field the order of
// that one tag. Other type codes answer false. The default order is empty.
#ifndef VOR_OBJECTS_VORORDERMEMBER_H
#define VOR_OBJECTS_VORORDERMEMBER_H

#include "objects/VorMember.h"
#include "objects/VorOrder.h"

class CVorOrderMember : public CVorMember {
 public:
  CVorOrderMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0xEAC0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override { return &fDefault; }
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  // Equal counts and equal tags position by position.
  bool isEqual(const void* a, const void* b) const override;
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void update(void* object, CVorParent* parent, const void* source) override;

 private:
  CVorOrder* orderOf(const void* object) const { return static_cast<CVorOrder*>(fieldOf(object)); }

  CVorOrder fDefault;
};

#endif  // VOR_OBJECTS_VORORDERMEMBER_H
