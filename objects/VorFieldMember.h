// VorFieldMember.h: TVorFieldMember<V>, what every member of one plain
// value field has in common.
//
// The typed members (objects/VorTypeMember.h), the char member and the mark
// member each describe one field holding a value of type V at the member's
// offset and keep a default value of that type inside the descriptor. This
// base gives them the operations that only move or compare that value:
// getValuePtr, getDefaultValuePtr, isDifferentValue, isEqual, resetValue,
// setDifferentValue and update. Values are moved by bytes, so a field at any
// address can be used.
//
// A member with a negative offset has no field: none of these operations
// touches the object (getValuePtr answers null, isDifferentValue, isEqual
// and setDifferentValue false, resetValue and update do nothing).
//
// Equality is VorSameValue: operator== of the type (the processor's ordered
// comparison for floating values, so a NaN equals nothing), and for a GUID
// EVorGuid::dceGuidCompare answering 0.
#ifndef VOR_OBJECTS_VORFIELDMEMBER_H
#define VOR_OBJECTS_VORFIELDMEMBER_H

#include <cstring>

#include "objects/VorMember.h"
#include "types/VorGuid.h"

template <class V>
inline bool VorSameValue(const V& a, const V& b) {
  return a == b;
}
template <>
inline bool VorSameValue<EVorGuid>(const EVorGuid& a, const EVorGuid& b) {
  return EVorGuid::dceGuidCompare(a, b) == 0;
}

template <class V>
class TVorFieldMember : public CVorMember {
 public:
  typedef V ValueType;

  TVorFieldMember(VorLong offset, VorTag tag, const char* name, const V& defaultValue)
      : CVorMember(offset, tag, name), fDefault(defaultValue) {}

  void* getValuePtr(const void* object, VorTypeCode) const override { return fieldOf(object); }
  const void* getDefaultValuePtr() const override { return &fDefault; }
  // `value` is read in the member's own type whatever `type` says.
  bool isDifferentValue(void* object, VorTypeCode, const void* value) const override {
    if (!hasField()) return false;
    V given;
    std::memcpy(&given, value, sizeof(V));
    return !VorSameValue(load(object), given);
  }
  bool isEqual(const void* a, const void* b) const override {
    return hasField() && VorSameValue(load(a), load(b));
  }
  void resetValue(void* object, CVorParent*) override {
    if (hasField()) store(object, fDefault);
  }
  // setValue (through the operation table: a derived kind's is used), then
  // true only when it succeeded and the field now differs.
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override {
    if (!hasField()) return false;
    V before = load(object);
    if (!setValue(object, type, value)) return false;
    return !VorSameValue(load(object), before);
  }
  void update(void* object, CVorParent*, const void* source) override {
    if (hasField()) store(object, load(source));
  }

  const V& getDefault() const { return fDefault; }

 protected:
  // The field of `object`, which must have one.
  V load(const void* object) const {
    V value;
    std::memcpy(&value, static_cast<const char*>(object) + fOffset, sizeof(V));
    return value;
  }
  void store(void* object, const V& value) const {
    std::memcpy(static_cast<char*>(object) + fOffset, &value, sizeof(V));
  }

  V fDefault;
};

#endif  // VOR_OBJECTS_VORFIELDMEMBER_H
