// VorTreeRecords.cpp: records and node making shared by the tree classes.
#include "trees/VorTreeRecords.h"

#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSwizzlerMember.h"
#include "objects/VorTransientMember.h"
#include "runtime/VorError.h"
#include "trees/VorCollection.h"

// Validation comes last, when the joined members, offset, tag and name are all in place.
CVorRecordMember* VorFinishRecord(CVorMember* chain, CVorRecordMember* more, VorLong offset,
                                  VorTag tag, const char* name) {
  CVorRecordMember* record = CVorRecordMember::JoinMembers(chain, more);
  record->setOffset(offset);
  record->setTag(tag);
  record->setName(name);
  record->validate();
  return record;
}

CVorMember* VorPointerMember(VorLong offset, VorTag tag, const char* name) {
  return new CVorSwizzlerMember(offset, tag, name);
}

// Wraps the same swizzler member that VorPointerMember returns, so the two differ only in the
// transient wrapper.
CVorMember* VorTransientPointerMember(VorLong offset, VorTag tag, const char* name) {
  return new CVorTransientMember(new CVorSwizzlerMember(offset, tag, name));
}

CVorMetaClassBase* VorTreeMetaClass(const CVorDatabase* database, VorClassID classID) {
  CVorMetaClassBase* meta = database != nullptr ? CVorMetaClassBase::GetMetaClass(database, classID)
                                                : CVorMetaClassBase::FindByID(classID);
  if (meta == nullptr) VorFail("OS Error!");
  return meta;
}

// The output is emptied first, so a failed make doesn't leave the caller's old node in it.
void VorNewNode(TVorSwizzler<CVorCollection>& node, VorClassID classID,
                const CVorDatabase* database) {
  node = nullptr;
  // Holds the new object until node takes its own reference at the end.
  CVorSwizzler made;
  VorCallGetOne(VorTreeMetaClass(database, classID), made);
  // A cast of null gives null, so the one test below catches both a class that made nothing and an
  // object that is not a collection.
  auto* collection = dynamic_cast<CVorCollection*>(made.get());
  if (collection == nullptr) VorFail("OS Error!");
  node = collection;
}
