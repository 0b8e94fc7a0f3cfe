// VorVersionMember.h: CVorVersionMember, "Version", the member of a
// persistent object's version.
//
// An unsigned 32-bit member (data type 0x58C2) stored only in formats whose
// objects have version: its file length is 4 there and 0 elsewhere. Reading
// first sets the field to 1 and then reads the version under the tag only
// when the stream's input format has versions; writing writes it only when
// the output format has them. A stream without a format has none.
//
// update copies the source's version while the parent (a persistent
// object) is held by a change gate, reporting it changed.
#ifndef VOR_OBJECTS_VORVERSIONMEMBER_H
#define VOR_OBJECTS_VORVERSIONMEMBER_H

#include <typeinfo>

#include "objects/VorTypeMember.h"

class CVorVersionMember : public TVorTypeMember<PVorULongType> {
 public:
  CVorVersionMember(VorLong offset, VorTag tag, const char* name);

  VorDataType getDataType() const override;  // 0x58C2
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  bool purgesNothing() const override { return typeid(*this) == typeid(CVorVersionMember); }
};

#endif  // VOR_OBJECTS_VORVERSIONMEMBER_H
