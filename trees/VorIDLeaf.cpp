// VorIDLeaf.cpp: the key managers and records of the ID leaves.
#include "trees/VorIDLeaf.h"

#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "query/VorIDKey.h"
#include "storage/VorStream.h"
#include "trees/VorCollection.h"
#include "trees/VorNode.h"

// What `result` must point to depends on the selector: a key swizzler for kVorGetKeySelector, a
// bool for kVorCanServeSelector. The casts are unchecked. On a false return `result` is untouched,
// so CVorIDIndex::KeyManager can still fill it.
bool VorIDLeafKeyManager(void* result, VorULong selector, const void* a, const void*, const void* c) {
  if (selector == kVorGetKeySelector) {
    const auto* object = static_cast<const CVorPersistBase*>(a);
    *static_cast<TVorSwizzler<CVorKey>*>(result) =
        object != nullptr ? new CVorIDKey(object->getID()) : nullptr;
    return true;
  }
  if (selector != kVorCanServeSelector) return false;
  const CVorOrder& order = CVorMetaClassBase::FSysOrder;
  VorTag orderTag = order.getCount() > 0 ? order.getTag(0) : kVorNullTag;
  if (orderTag == kVorNullTag) orderTag = kVorObjectIDTag;
  const auto* key = static_cast<const CVorKey*>(a);
  if (key == nullptr || key->getTag() == orderTag) {
    *static_cast<bool*>(result) = key == nullptr || key->canPosition();
    return true;
  }
  VorTag tags[3] = {orderTag, kVorObjectIDTag, kVorNullTag};
  // The list ends at the first null tag. With the object-ID tag as order tag it becomes
  // (object-ID, null, null), which keeps that tag from being listed twice.
  if (orderTag == kVorObjectIDTag) tags[1] = kVorNullTag;
  CVorCollection::KeyManager(result, kVorCanServeSelector, key, tags, c);
  return true;
}

CVorRecordMember* VorIDLeafRecord(CVorRecordMember* record, VorClassID classID, VorClassID ownClassID,
                                  const char* name, CVorListMember* list) {
  record = CVorRecordMember::JoinMembers(list, record);
  record = CVorNode::CreateMetadata(record, classID);
  if (classID == ownClassID) record->setName(name);
  // This lookup has to follow CVorNode::CreateMetadata, which brings the "Entry Count" member into
  // the record.
  list->setCountMember(record->getEmbeddedMemberByTag(CVorNode::kEntryCountTag));
  return record;
}
