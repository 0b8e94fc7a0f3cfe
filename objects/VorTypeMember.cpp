// VorTypeMember.cpp: the nine typed members.
#include "objects/VorTypeMember.h"

#include <cstring>

#include "objects/VorTypedKeySeams.h"
#include "storage/VorStream.h"
#include "types/VorType.h"

// The stream operation of each type, chosen by its traits.
namespace {

uint8_t ReadValue(PVorBooleanType, CVorStream* stream, VorTag tag) {
  return stream->readBoolean(tag) ? 1 : 0;
}
void WriteValue(PVorBooleanType, CVorStream* stream, const uint8_t& value, VorTag tag) {
  stream->writeBoolean(value != 0, tag);
}

// The types whose value goes through one typed read and write of its own.
#define VOR_TYPED_STREAM_FORMS(Traits, Value, read, write)                      \
  Value ReadValue(Traits, CVorStream* stream, VorTag tag) {                     \
    return stream->read(tag);                                                   \
  }                                                                             \
  void WriteValue(Traits, CVorStream* stream, const Value& value, VorTag tag) { \
    stream->write(value, tag);                                                  \
  }

VOR_TYPED_STREAM_FORMS(PVorShortType, VorShort, readShort, writeShort)
VOR_TYPED_STREAM_FORMS(PVorULongType, VorULong, readULong, writeULong)
VOR_TYPED_STREAM_FORMS(PVorLongType, VorLong, readLong, writeLong)
VOR_TYPED_STREAM_FORMS(PVorLongLongType, EVorLongLong, readLongLong, writeLongLong)
VOR_TYPED_STREAM_FORMS(PVorFloatType, float, readFloat, writeFloat)
VOR_TYPED_STREAM_FORMS(PVorDoubleType, double, readDouble, writeDouble)
VOR_TYPED_STREAM_FORMS(PVorLongDoubleType, VorLongDouble, readLongDouble, writeLongDouble)

#undef VOR_TYPED_STREAM_FORMS

EVorGuid ReadValue(PVorGuidType, CVorStream* stream, VorTag tag) {
  EVorGuid value;  // 16 zero bytes, filled by the chunk
  stream->readChunk(&value, EVorGuid::kSize, tag);
  return value;
}
void WriteValue(PVorGuidType, CVorStream* stream, const EVorGuid& value, VorTag tag) {
  stream->writeChunk(&value, EVorGuid::kSize, tag);
}

}  // namespace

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
    std::memcpy(value, &this->fDefault, sizeof(ValueType));
    return true;
  }
  return CVorType::Convert(T::FTypeCode, &this->fDefault, type, value);
}

template <class T>
CVorKey* TVorTypeMember<T>::getKey() const {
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
    if (!CVorType::Convert(type, value, T::FTypeCode, &field)) return false;
  }
  this->store(object, field);
  return true;
}

template <class T>
void TVorTypeMember<T>::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  ValueType value = ReadValue(T(), stream, this->fTag);
  if (this->hasField()) this->store(object, value);
}

template <class T>
void TVorTypeMember<T>::writeObject(const void* object, CVorStream* stream) {
  WriteValue(T(), stream, this->hasField() ? this->load(object) : ValueType(T::FValueDefault), this->fTag);
}

template class TVorTypeMember<PVorBooleanType>;
template class TVorTypeMember<PVorShortType>;
template class TVorTypeMember<PVorULongType>;
template class TVorTypeMember<PVorLongType>;
template class TVorTypeMember<PVorLongLongType>;
template class TVorTypeMember<PVorFloatType>;
template class TVorTypeMember<PVorDoubleType>;
template class TVorTypeMember<PVorLongDoubleType>;
template class TVorTypeMember<PVorGuidType>;
