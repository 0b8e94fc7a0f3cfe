// VorBlobStringMember.h: CVorBlobStringMember and CVorBlobUnicodeMember, the
// members of blob-string fields.
//
// They describe fields of type EVorString (data type 0x98C0) and EVorUnicode
// (0xB8C0) of values/blobs/VorBlobString.h and are blob members
// (values/blobs/VorBlobMember.h) in everything but these:
//   isEqual      the two objects' fields compared with the strings' ==
//   resetValue   the parent becomes the field's owner and the field takes a
//                copy of the default's text (the empty text: no bytes, length
//                0); unlike the plain blob member's, the field is not locked
//                for the step
//   readObject, writeObject
//                through the string's own stored form (the filter stream's
//                blob-string items on export and import); a member with a
//                negative offset reads and discards, or writes, an empty
//                string of its kind
// The metadata engine makes them for their data types (the rows the blobs'
// start-up adds to CVorMember::GetByDataType).
#ifndef VOR_VALUES_BLOBS_VORBLOBSTRINGMEMBER_H
#define VOR_VALUES_BLOBS_VORBLOBSTRINGMEMBER_H

#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobString.h"

// The two kinds in one: S is EVorString or EVorUnicode.
template <class S>
class TVorBlobTextMember : public CVorBlobMember {
 public:
  TVorBlobTextMember(VorLong offset, VorTag tag, const char* name)
      : CVorBlobMember(offset, tag, name) {}

  VorDataType getDataType() const override;
  bool isEqual(const void* a, const void* b) const override;
  void resetValue(void* object, CVorParent* parent) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;

 private:
  S* text(const void* object) const { return static_cast<S*>(field(object)); }
};

class CVorBlobStringMember : public TVorBlobTextMember<EVorString> {
 public:
  CVorBlobStringMember(VorLong offset, VorTag tag, const char* name)
      : TVorBlobTextMember<EVorString>(offset, tag, name) {}
};

class CVorBlobUnicodeMember : public TVorBlobTextMember<EVorUnicode> {
 public:
  CVorBlobUnicodeMember(VorLong offset, VorTag tag, const char* name)
      : TVorBlobTextMember<EVorUnicode>(offset, tag, name) {}
};

extern template class TVorBlobTextMember<EVorString>;
extern template class TVorBlobTextMember<EVorUnicode>;

#endif  // VOR_VALUES_BLOBS_VORBLOBSTRINGMEMBER_H
