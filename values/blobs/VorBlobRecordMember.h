// VorBlobRecordMember.h: CVorBlobRecordMember, an embedded blob described as
// a record of plain members.
//
// An application may describe a blob field of its class as a record
// (EVorBlob::CreateMetadata, values/blobs/VorBlob.h): "Blob Mark" (a mark member),
// "Blob Length" (a Long member) and the transient "Blob Data" on the
// blob's buffer, then any members of a record built on top (the blob arrays
// of values/blobs/VorBlobArray.h add three Longs). The record member reads and
// writes those members in list order at its offset and, as it writes, the
// blob's bytes after the "Blob Data" member:
//   reading  each member reads its field: the mark on a container stream
//            (0 on others), the length; the bytes are not read, they load
//            on first use from the mark. Loaded bytes of another place or
//            length are dropped with their charge, and a damaged place
//            fails as the blob's own reading does ("Bad blob record!").
//   writing  each member writes its field ("Blob Mark" only on container
//            streams); the record notes the mark and the length as it
//            passes their members and, at "Blob Data", writes the bytes with
//            the stream's writeBlob(bytes, mark, length, null tag) when the
//            length is not 0: on every stream, whatever the dirty flag.
//            On a container stream bytes without an extent first take one
//            from the owner's database (EVorBlob::takePlace); without one
//            they are not written (never at mark 0) and the blob stays
//            dirty.
// The reading and writing are not symmetric on streams other than container
// streams (the bytes are written but not read back); how such a stream
// carries the record is left to the stream.
//
// CVorBlobDataMember is the "Blob Data" member: it describes the buffer
// pointer, which is never stored and must not be read or written as a
// value (a 32-bit value would truncate the pointer, a reset would corrupt
// it): its value operations answer nothing and change nothing.
#ifndef VOR_VALUES_BLOBS_VORBLOBRECORDMEMBER_H
#define VOR_VALUES_BLOBS_VORBLOBRECORDMEMBER_H

#include "objects/VorRecordMember.h"

class EVorBlob;

class CVorBlobRecordMember : public CVorRecordMember {
 public:
  // The record over `members` with the tag and name; `unused` is not used.
  CVorBlobRecordMember(CVorMember* members, const CVorMember* unused, VorTag tag, const char* name);
  ~CVorBlobRecordMember() noexcept(false) override;

  // With a record: `chain` goes in front of its members and the record is
  // answered; without one, a new blob record over `chain` with the null tag
  // and no name.
  static CVorRecordMember* JoinMembers(CVorMember* chain, CVorRecordMember* record);

  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;

  // `out` (a char* variable) receives the bytes of the blob at the record's
  // offset in `object`, loaded when needed.
  void getBlobData(const void* object, void* out) const;

  CVorMember* getDataMember() const { return fDataMember; }
  void setDataMember(CVorMember* member) { fDataMember = member; }
  void setName(const char* name) { fName = name; }

 private:
  EVorBlob* blobOf(const void* object) const;

  CVorMember* fDataMember;  // "Blob Data"; one of the embedded members
};

class CVorBlobDataMember : public CVorMember {
 public:
  CVorBlobDataMember(VorLong offset, VorTag tag, const char* name) : CVorMember(offset, tag, name) {}

  VorDataType getDataType() const override;                                  // 0x01C0
  bool getDefaultValue(VorTypeCode type, void* value) const override;        // false
  const void* getDefaultValuePtr() const override;                           // null
  bool getValue(const void* object, VorTypeCode type, void* value) const override;  // false
  void* getValuePtr(const void* object, VorTypeCode type) const override;   // null
  bool setValue(void* object, VorTypeCode type, const void* value) override;  // false
  void update(void* object, CVorParent* parent, const void* source) override;  // nothing
};

#endif  // VOR_VALUES_BLOBS_VORBLOBRECORDMEMBER_H
