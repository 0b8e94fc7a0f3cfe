// VorTypeMember.cpp: the nine typed members.
#include "objects/VorTypeMember.h"

#include <cstring>

#include "objects/VorTypeStreamForms.h"
#include "objects/VorTypedKeySeams.h"
#include "storage/VorStream.h"
#include "types/VorType.h"

// Moves one scalar between an object's field, a caller's buffer and a stream, always by way of a
// local ValueType. Values in the member's own type code are copied bytewise and others pass
// through the converter; load and store then reach the field. Stream operations pick the form by
// an overload on T and use the member's tag.
template <class T>
TVorTypeMember<T>::TVorTypeMember(VorLong offset, VorTag tag, const char* name)
    : TVorFieldMember<ValueType>(offset, tag, name, T::FValueDefault) {}

template <class T>
TVorTypeMember<T>::~TVorTypeMember() noexcept(false) {}

template <class T>
VorDataType TVorTypeMember<T>::getDataType() const {
  return T::FDataType;
}

template <class T>
bool TVorTypeMember<T>::getDefaultValue(VorTypeCode type, void* value) const {
  if (type == T::FTypeCode) {
    // A bytewise copy asks no alignment of the caller's buffer.
    std::memcpy(value, &this->fDefault, sizeof(ValueType));
    return true;
  }
  return CVorType::Convert(T::FTypeCode, &this->fDefault, type, value);
}

template <class T>
CVorKey* TVorTypeMember<T>::getKey() const {
  // The local gives the zero an address to pass on; it lives only until this call returns.
  const ValueType zero = T::FValueDefault;
  return VorMakeTypedKey(T::FTypeCode, kVorNullTag, &zero);
}

template <class T>
VorLong TVorTypeMember<T>::getFileLength(const void*, const CVorFormat*) const {
  return VorLong(T::FValueFileLength);
}

template <class T>
bool TVorTypeMember<T>::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!this->hasField()) return false;
  ValueType field = this->load(object);
  if (type == T::FTypeCode) {
    std::memcpy(value, &field, sizeof(ValueType));
    return true;
  }
  return CVorType::Convert(T::FTypeCode, &field, type, value);
}

template <class T>
bool TVorTypeMember<T>::setValue(void* object, VorTypeCode type, const void* value) {
  if (!this->hasField()) return false;
  ValueType field;
  if (type == T::FTypeCode) {
    std::memcpy(&field, value, sizeof(ValueType));
  } else {
    field = this->load(object);  // what Convert leaves when it fails
    // Conversion goes into the local, so a failure returns before store and the object keeps its
    // old value, even if the converter had already written part of a result.
    if (!CVorType::Convert(type, value, T::FTypeCode, &field)) return false;
  }
  this->store(object, field);
  return true;
}

template <class T>
void TVorTypeMember<T>::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  // The value is read before the field test, so a member without a field still uses up its place
  // in the record. T() only selects the overload.
  ValueType value = VorReadValue(T(), stream, this->fTag);
  if (this->hasField()) this->store(object, value);
}

template <class T>
void TVorTypeMember<T>::writeObject(const void* object, CVorStream* stream) {
  // The cast gives both arms of the conditional the same type.
  VorWriteValue(T(), stream, this->hasField() ? this->load(object) : ValueType(T::FValueDefault), this->fTag);
}

// The template bodies are visible only in this source, and the header declares these instances
// extern. A further type needs a line in both places, or its users fail to link.
template class TVorTypeMember<PVorBooleanType>;
template class TVorTypeMember<PVorShortType>;
template class TVorTypeMember<PVorULongType>;
template class TVorTypeMember<PVorLongType>;
template class TVorTypeMember<PVorLongLongType>;
template class TVorTypeMember<PVorFloatType>;
template class TVorTypeMember<PVorDoubleType>;
template class TVorTypeMember<PVorLongDoubleType>;
template class TVorTypeMember<PVorGuidType>;
