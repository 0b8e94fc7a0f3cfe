// VorTypeMember.h: TVorTypeMember<T>, the member of one scalar field.
//
// A typed member describes a Boolean, Short, ULong, Long, LongLong, Float,
// Double, LongDouble or Guid field of a persistent class, of an embedded
// record or of an index entry (T is the value type's traits class,
// objects/VorTypeTraits.h). The value lives in the object at the member's
// offset; the descriptor reads, writes, compares, converts and copies it
// there, and holds the type's default value (T::FValueDefault, zero for
// every type here) itself, so that nothing allocates.
//
// Values are exchanged by type code: asked or given in the member's own
// type code, the value is copied in its in-memory form; in any other type
// code it goes through CVorType::Convert, whose answer is the member's
// answer (false leaves the destination as Convert left it). isDifferentValue
// reads its value in the member's own type whatever type code it is given.
//
// Stored form: one value under the member's tag with the stream's typed
// operation of the type (readBoolean/writeBoolean, readShort, readULong,
// readLong, readLongLong, readFloat, readDouble, readLongDouble, and for Guid
// a 16-byte chunk), the same call on every kind of stream. The stored
// lengths are 1, 2, 4, 4, 8, 4, 8, 10 and 16 bytes.
//
// Equality: bytes or integers compare exactly; Float, Double and LongDouble
// by the processor's ordered comparison (+0.0 equals -0.0, a NaN equals
// nothing, not even itself); LongLong by its numeric value; Guid when
// EVorGuid::dceGuidCompare answers 0.
//
// A member with a negative offset has no field: it writes a zero value of
// its type and reads and discards one, so records written with and without
// the field have the same layout; it never touches the object (getValue and
// isEqual answer false, getValuePtr null, setValue, setDifferentValue and
// isDifferentValue false, resetValue and update nothing).
//
// getKey answers a new typed key of the member's type code on the null tag
// holding the type's zero, made through the typed-key seam
// (objects/VorTypedKeySeams.h) that the keys layer installs; null until
// then. The caller puts the member's tag into it.
//
// The nine instances are compiled once, in VorTypeMember.cpp.
#ifndef VOR_OBJECTS_VORTYPEMEMBER_H
#define VOR_OBJECTS_VORTYPEMEMBER_H

#include <typeinfo>

#include "objects/VorFieldMember.h"
#include "objects/VorTypeTraits.h"

template <class T>
class TVorTypeMember : public TVorFieldMember<typename T::ValueType> {
 public:
  typedef typename T::ValueType ValueType;

  // Offset, tag, name; the default value is T::FValueDefault.
  TVorTypeMember(VorLong offset, VorTag tag, const char* name);
  ~TVorTypeMember() noexcept(false) override;

  VorDataType getDataType() const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  CVorKey* getKey() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  bool purgesNothing() const override { return typeid(*this) == typeid(TVorTypeMember); }
};

extern template class TVorTypeMember<PVorBooleanType>;
extern template class TVorTypeMember<PVorShortType>;
extern template class TVorTypeMember<PVorULongType>;
extern template class TVorTypeMember<PVorLongType>;
extern template class TVorTypeMember<PVorLongLongType>;
extern template class TVorTypeMember<PVorFloatType>;
extern template class TVorTypeMember<PVorDoubleType>;
extern template class TVorTypeMember<PVorLongDoubleType>;
extern template class TVorTypeMember<PVorGuidType>;

#endif  // VOR_OBJECTS_VORTYPEMEMBER_H
