// VorKeyMember.h: CVorKeyMember, the member of a field that holds a
// selection key.
//
// The field is one counted key reference, TVorSwizzler<CVorKey>, data type
// 0xE8C0 (CVorMember::GetByDataType makes it once the keys' start-up step
// has added its row). An application keeps a key in its objects this way:
// the key is stored with the object and reads back as a key of the same
// kind, whatever kind it is (each kind writes its own frame and the stream's
// readKey makes the class the frame names).
//
// Values: type code 0xE8 only, a TVorSwizzler<CVorKey> at the value
// pointer; the key is shared, never cloned (update too). getValue with
// another type answers false and leaves the value alone; getDefaultValue
// with another type answers the converter's answer. isEqual always answers
// false. The default key is null.
//
// Stored form, in the object's member sequence:
//   a key     the key's own frame (query/VorStoredKeys.h) under the list
//             tag 0xE8C00000 (kVorKeyFrameTag)
//   no key    the null tag 0x00C00000 as a Long (4 bytes)
// The reader peeks at the next value (the stream's getKeyTag): a null tag,
// or 0, is taken and the field left empty; anything else starts a frame,
// which the stream's readKey reads (and refuses clearly when it names no
// key class). A key frame never starts with either: it starts with a key's
// class ID. A member without a field reads into a scratch reference and
// drops it, and writes no key.
#ifndef VOR_QUERY_VORKEYMEMBER_H
#define VOR_QUERY_VORKEYMEMBER_H

#include "objects/VorMember.h"
#include "runtime/VorSwizzler.h"

class CVorKey;

class CVorKeyMember : public CVorMember {
 public:
  CVorKeyMember(VorLong offset, VorTag tag, const char* name);
  ~CVorKeyMember() noexcept(false) override;

  VorDataType getDataType() const override;  // 0xE8C0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override { return &fDefault; }
  // 4 without a key; else the key's stored length.
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  bool isEqual(const void* a, const void* b) const override;  // false
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void update(void* object, CVorParent* parent, const void* source) override;

  // The key fields are reset to; null when built.
  void setDefaultKey(CVorKey* key);

  // The factory row of the Key data type (the keys' start-up step).
  static CVorMember* Make(VorLong offset, VorTag tag, const char* name);

 private:
  TVorSwizzler<CVorKey>* keyOf(const void* object) const {
    return static_cast<TVorSwizzler<CVorKey>*>(fieldOf(object));
  }

  TVorSwizzler<CVorKey> fDefault;
};

#endif  // VOR_QUERY_VORKEYMEMBER_H
