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
  // The folding of the type code is the metaclasses' own; what this adds is
  // that a member neither class has is an error rather than an untyped index.
  if ((tag & 0x00800000u) == 0 && FindMember(database, classID, tag) == nullptr &&
      (secondClassID == 0 || FindMember(database, secondClassID, tag) == nullptr))
    VorFail("No member for an index!");
  return CVorMetaClassBase::MemberIndexID(database, classID, tag, secondClassID);
}
