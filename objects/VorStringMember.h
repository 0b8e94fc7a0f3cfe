// VorStringMember.h: the members of text fields.
//
//   CVorStringMember        a fixed array of `length` 8-bit characters in the
//                           object, NUL-terminated only when shorter; data
//                           type 0x95C0, values exchanged as String (0x94)
//   CVorUnicodeMember       a fixed array of `length` 16-bit units, the same
//                           way; data type 0xB5C0, exchanged as Unicode (0xB4)
//   CVorNativeStringMember  a CVorString in the object (at most 254
//                           characters), stored as a counted string of at
//                           most length - 1 characters; data type 0x9CC0
//
// They follow the typed members (objects/VorTypeMember.h): one descriptor
// per field of a class, the value at object + offset, values exchanged by
// type code with CVorType::Convert for foreign codes, and a member with a
// negative offset has no field: it keeps its place in the stored record and
// no value operation touches the object (getValue, setValue, isEqual,
// isDifferentValue and setDifferentValue answer false, getValuePtr null,
// resetValue and update do nothing).
//
// The length: 1..255 (0 gives 255). A member constructed with any other
// length is refused ("Bad string length!", VorFail); setStringLength with
// one leaves the length as it was.
//
// Fixed-length copies (getValue and setValue in the own code, update,
// resetValue) copy up to the source's terminator or `length` units; a
// shorter text is padded with zeros, a full one gets no terminator. A
// foreign value set into a fixed field is converted into a scratch of
// length + 1 units (the converter writes at most length units and a
// terminator) and copied the same way, so nothing lands past the field. A
// value asked out of a fixed field in a foreign code is converted from a
// terminated copy of the field; asked as an address (Pointer, StringPtr,
// UnicodePtr) it is the field itself when it holds a terminator, and a
// terminated copy the descriptor keeps when the field is full (valid until
// the member is next asked so; the engine runs on one thread).
//
// Comparisons: fixed fields compare their first `length` units (the units
// up to a terminator); CVorString fields compare whole texts. isDifferentValue
// reads the given value in the member's own code whatever code it is given,
// and all three members compare texts for it.
//
// Stored forms (container stream): String `length` raw bytes, Unicode
// 2 x `length` bytes (the units in memory order), NativeString one count
// byte min(text length, length - 1) and the characters. Without a field a
// fixed member writes zeros and, reading, skips its bytes on a container
// stream, reads and drops them on a filter stream and reads nothing from
// any other stream; a NativeString member writes the empty text and reads
// and drops one counted string.
//
// getKey answers a new string key on the null tag holding the empty text
// (query/VorStringKey.h), made through the typed-key seam
// (objects/VorTypedKeySeams.h); null until the keys layer installs it.
#ifndef VOR_OBJECTS_VORSTRINGMEMBER_H
#define VOR_OBJECTS_VORSTRINGMEMBER_H

#include <typeinfo>

#include "objects/VorMember.h"
#include "objects/VorTypeTraits.h"

// What the three text members share: the default value and the key.
template <class T>
class TVorMember : public CVorMember {
 public:
  typedef typename T::ValueType ValueType;

  TVorMember(VorLong offset, VorTag tag, const char* name, const ValueType& defaultValue)
      : CVorMember(offset, tag, name), fDefault(defaultValue) {}

  CVorKey* getKey() const override;
  const void* getDefaultValuePtr() const override { return &fDefault; }
  void* getValuePtr(const void* object, VorTypeCode) const override { return fieldOf(object); }

 protected:
  ValueType fDefault;
};

// A fixed array of Unit (char or char16_t) in the object.
template <class T, class Unit>
class TVorFixedTextMember : public TVorMember<T> {
 public:
  TVorFixedTextMember(VorLong offset, VorTag tag, const char* name, VorShort length);

  VorDataType getDataType() const override { return T::FDataType; }
  void setStringLength(VorShort length) override;
  VorShort getStringLength() const { return fLength; }
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  bool isDifferentValue(void* object, VorTypeCode type, const void* value) const override;
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override;
  bool isEqual(const void* a, const void* b) const override;
  void resetValue(void* object, CVorParent* parent) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;

 private:
  static constexpr VorTypeCode kOwnCode = VorTypeCode(T::FTypeCode - 1);  // 0x94, 0xB4

  Unit* field(const void* object) const { return static_cast<Unit*>(this->fieldOf(object)); }

  VorShort fLength;
  // The terminated copy of a full field handed out as an address.
  mutable Unit fFullText[256];
};

class CVorStringMember : public TVorFixedTextMember<PVorStringPtrType, char> {
 public:
  CVorStringMember(VorLong offset, VorTag tag, const char* name, VorShort length = 0)
      : TVorFixedTextMember(offset, tag, name, length) {}
  bool purgesNothing() const override { return typeid(*this) == typeid(CVorStringMember); }
};

class CVorUnicodeMember : public TVorFixedTextMember<PVorUnicodePtrType, char16_t> {
 public:
  CVorUnicodeMember(VorLong offset, VorTag tag, const char* name, VorShort length = 0)
      : TVorFixedTextMember(offset, tag, name, length) {}
};

class CVorNativeStringMember : public TVorMember<PVorNativeStringType> {
 public:
  CVorNativeStringMember(VorLong offset, VorTag tag, const char* name, VorShort length = 0);

  VorDataType getDataType() const override { return PVorNativeStringType::FDataType; }
  void setStringLength(VorShort length) override;
  VorShort getStringLength() const { return fLength; }
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  bool isDifferentValue(void* object, VorTypeCode type, const void* value) const override;
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override;
  bool isEqual(const void* a, const void* b) const override;
  void resetValue(void* object, CVorParent* parent) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;

 private:
  CVorString* field(const void* object) const { return static_cast<CVorString*>(fieldOf(object)); }

  VorShort fLength;
};

extern template class TVorMember<PVorStringPtrType>;
extern template class TVorMember<PVorUnicodePtrType>;
extern template class TVorMember<PVorNativeStringType>;
extern template class TVorFixedTextMember<PVorStringPtrType, char>;
extern template class TVorFixedTextMember<PVorUnicodePtrType, char16_t>;

#endif  // VOR_OBJECTS_VORSTRINGMEMBER_H
