// VorSwizzlerMember.h: CVorSwizzlerMember, the member of a counted
// reference field that is never stored.
//
// The field is a CVorSwizzler (runtime/VorSwizzler.h) at the member's
// offset: a memory-only reference to another counted object. Nothing of it
// is written; reading an object empties the field. Values are exchanged as
// swizzlers for the type code 0x10 (the field takes, or the caller's
// swizzler receives, the same object with a count of its own) and through
// CVorType::Convert for other type codes. Relating the owner to an object
// (adopt) puts the object into the field; orphan and revert empty it. When
// memory is short the held object is offered to recycling (its purge) with
// the field as the holder.
//
// fill and update take the object held by the same field of the source
// (its value base at the same place, objects/VorMember.h). A member with a
// negative offset has no field: its value operations answer false or null
// and the others do nothing.
//
// Data type 0x10C0 (CVorMember::GetByDataType makes it at start-up).
#ifndef VOR_OBJECTS_VORSWIZZLERMEMBER_H
#define VOR_OBJECTS_VORSWIZZLERMEMBER_H

#include "objects/VorComplexMember.h"
#include "runtime/VorSwizzler.h"

class CVorSwizzlerMember : public CVorComplexMember {
 public:
  CVorSwizzlerMember(VorLong offset, VorTag tag, const char* name);
  // Releases the default's object.
  ~CVorSwizzlerMember() noexcept(false) override;

  VorDataType getDataType() const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  bool isDifferentValue(void* object, VorTypeCode type, const void* value) const override;
  void resetValue(void* object, CVorParent* parent) override;
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) override;
  void getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const override;
  VorLong getRelativeCount(const void* object, CVorPersistBase* owner) const override;
  bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct) override;
  void fill(void* object, CVorParent* parent, const void* source) override;
  bool revert(void* object) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  bool purge(const void* object, VorLong* goal) const override;

 private:
  CVorSwizzler* field(const void* object) const { return static_cast<CVorSwizzler*>(fieldOf(object)); }
  // The field takes `object` when it holds another.
  void put(const void* object, CVorRefCnt* value) const;

  CVorSwizzler fDefault;
};

#endif  // VOR_OBJECTS_VORSWIZZLERMEMBER_H
