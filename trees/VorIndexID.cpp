// VorIndexID.cpp: the case-sensitivity bits of an index ID.
#include "trees/VorIndexID.h"

#include "objects/VorMember.h"
#include "objects/VorMetaClass.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"

void CVorIndexID::setCaseSensitivity(VorCaseSensitivity value) {
  // Only string indexes (type codes 0x80-0xBF: top bits 1 and 0) compare
  // text; every other index keeps bits 14-15 clear.
  const bool stringType = (TypeCode(fID) & 0xC0) == 0x80;
  CVorKeyID id(fID);
  id.setCaseSensitivity(stringType ? value : VorCaseSensitivity(0));
  fID = id.get();
}

namespace {

// The member `tag` names in the class, through the database's own table
// (null: the global one); null when the class or the member is unknown.
const CVorMember* FindMember(const CVorDatabase* database, VorClassID classID, VorTag tag) {
  const CVorMetaClassBase* meta = database != nullptr ? CVorMetaClassBase::GetMetaClass(database, classID)
                                                      : CVorMetaClassBase::FindByID(classID);
  return meta != nullptr ? meta->getMember(tag) : nullptr;
}

}  // namespace

VorClassID CVorIndexID::GetIDByDBNClassIDNTag(const CVorDatabase* database, VorClassID classID, VorTag tag,
                                              VorClassID secondClassID) {
  VorULong code = 0;
  if ((tag & 0x00800000u) != 0) {
    code = tag >> 24;
  } else {
    const CVorMember* member = FindMember(database, classID, tag);
    if (member == nullptr && secondClassID != 0) member = FindMember(database, secondClassID, tag);
    if (member == nullptr) VorFail("No member for an index!");
    code = (VorULong(member->getDataType()) >> 8) & 0xFF;
  }
  return 0x810000A0u | (FoldTypeCode(code) << 16);
}

VorULong CVorIndexID::FoldTypeCode(VorULong code) {
  if (code >= 0x80 && code <= 0xBF) {
    // The string types: the pointer and blob variants share the index of
    // their plain type, 8-bit text that of String, 16-bit that of Unicode.
    code &= ~VorULong(1);
    const VorULong width = (code >> 2) & 3;
    if (width == 2 || width == 3) code = ((code >> 4) & 3) == 3 ? 0xB4 : 0x94;
    return code;
  }
  if (code == 0x54) return 0x58;  // UShort: the ULong index
  if (code == 0x52) return 0x56;  // Char: the Short index
  return code;
}
