// VorBlobMember.h: CVorBlobMember, the member of a blob field.
//
// Describes a field of type EVorBlob (values/blobs/VorBlob.h) of a persistent
// class or record, with a default value (a blob without owner). The
// metadata engine makes it for data type 0xE2C0 (CVorMember::GetByDataType,
// through the row the blobs' start-up adds); the blob-string members
// (values/blobs/VorBlobStringMember.h) derive from it.
//
// The life of the field in a database is the blob's own: commit, add,
// remove, revert and purge forward to the field (remove then orphans the
// related objects as every member does); construct makes the new object the
// field's owner. The stored form is the blob's (mark and length; the bytes
// in their own extent).
//
// Values by type code:
//   0xE2 Blob         getValue: a word receives the field's address;
//                     setValue: a word holds a source blob's address, whose
//                     bytes the field copies (a null word: false);
//                     getDefaultValue: the EVorBlob given receives a copy of
//                     the default's bytes
//   0x98 BlobString   an EVorString receives a copy of the field's bytes
//                     less their last byte (the terminator), with its own
//   0xB8 BlobUnicode  an EVorUnicode, the same less the last two bytes
//   0x01, 0x95        a word receives the field's bytes (loaded when needed)
//   other             through CVorType::Convert with 0xE2 on the blob side
// isEqual answers false: two plain blob fields are never reported equal.
//
// lock() saves the field's locked state and locks it, unlock() puts the
// saved state back; the saved state is one per member (lock and unlock come
// in pairs and do not overlap between objects), and a member at offset 0
// locks nothing. A member with a negative offset has no field: it reads and
// discards a stored blob and writes an empty one (mark 0, length 0), and
// touches nothing else.
#ifndef VOR_VALUES_BLOBS_VORBLOBMEMBER_H
#define VOR_VALUES_BLOBS_VORBLOBMEMBER_H

#include "objects/VorComplexMember.h"
#include "values/blobs/VorBlob.h"

class CVorBlobMember : public CVorComplexMember {
 public:
  // An empty default value.
  CVorBlobMember(VorLong offset, VorTag tag, const char* name);
  // A default of `length` bytes: a private copy of `bytes` when `copy`,
  // else the malloc'ed `bytes` themselves (taken over); the default's
  // stream flag is `streamFlag`.
  CVorBlobMember(VorLong offset, VorTag tag, const char* name, const char* bytes, VorLong length,
                 bool streamFlag, bool copy);
  ~CVorBlobMember() noexcept(false) override;

  VorDataType getDataType() const override;  // 0xE2C0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  // Locks the field for the step, makes the parent its owner and gives it a
  // copy of the default's bytes.
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
              bool flag) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  bool revert(void* object) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  bool purge(const void* object, VorLong* goal) const override;
  void lock(const void* object) override;
  void unlock(const void* object) override;
  void construct(const void* object, CVorPersistBase* owner) override;

  const EVorBlob& getDefault() const { return fDefault; }

 protected:
  // The field of `object`; null without a field.
  EVorBlob* field(const void* object) const { return static_cast<EVorBlob*>(fieldOf(object)); }
  // The parent as a persistent owner, null when it is none.
  static CVorPersistBase* OwnerOf(CVorParent* parent);

  bool fSavedLocked;
  EVorBlob fDefault;
};

#endif  // VOR_VALUES_BLOBS_VORBLOBMEMBER_H
