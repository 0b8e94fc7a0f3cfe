// VorIDLeafEntries.cpp: single entries of the ID leaves, read and written
// with their objects.
#include "trees/VorIDLeafEntries.h"

#include <cstddef>

#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"
#include "trees/VorCollection.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorTreeRecords.h"

namespace {

// The tag an entry's object travels under, after the entry's members.
constexpr VorTag kEntryObjectTag = VorFourCC('a', 'l', 'l', ' ');
// The ID member's tag in the older entry record: "ID  ".
constexpr VorTag kOldIDTag = 0x49442020u;
// Flags of an object an entry read made: the 0x1800 kind field becomes
// 0x1000 (objects/VorPersist.h).
constexpr VorUShort kEntryReadKind = 0x1000;
constexpr VorUShort kCollectionKind = 0x0800;

EVorEntryDirect& DirectEntry(CVorCollection* node, VorLong index) {
  return *static_cast<EVorEntryDirect*>(node->getEntry(index));
}

// A new object of the class the stream's current tag names, made in the
// database's table and read from the stream under "all ". A stream that
// carries no Identity (a filter stream) leaves the object the entry's ID:
// adding it would otherwise give it a new one, and the entry would name an
// object that is not there.
TVorSwizzler<CVorPersistBase> ReadEntryObject(CVorDatabase* database, CVorStream* stream,
                                              VorObjectID id) {
  CVorSwizzler made;
  VorCallGetOne(VorTreeMetaClass(database, stream->getCurrentTag()), made);
  TVorSwizzler<CVorPersistBase> object(dynamic_cast<CVorPersistBase*>(made.get()));
  if (object == nullptr) VorFail("OS Error!");
  object->setMark(0);
  object->setParent(nullptr);
  stream->readObject(object, kEntryObjectTag);
  object->setFlags(VorUShort((object->getFlags() | kEntryReadKind) & ~kCollectionKind));
  if (object->getID() == 0) object->setID(id);
  return object;
}

// The object an entry holds gets file space in the database; the entry
// takes its mark (without one a dropped object could not be read back).
void AddEntryObject(EVorEntryDirect& entry, CVorDatabase* database) {
  if (entry.fPointer == nullptr || database == nullptr) return;
  entry.add(database);
}

// The object at the index, if any, leaves the database and the node.
void RemoveEntryObject(CVorCollection* node, VorLong index, CVorDatabase* database) {
  TVorSwizzler<CVorPersistBase> old;
  node->getObject(old, index);
  if (old == nullptr) return;
  CVorPersistGate gate(old, kVorGateChange);
  old->remove(database);
  gate.release();
  if (old->getParent() == node) old->setParent(nullptr);
}

}  // namespace

CVorCollection* VorIDLeafNode(CVorPersistBase* collection) {
  auto* node = dynamic_cast<CVorCollection*>(collection);
  if (node == nullptr) VorFail("OS Error!");
  return node;
}

CVorRecordMember* VorIDLeafEntryRecord(CVorMember* member) {
  auto* record = dynamic_cast<CVorRecordMember*>(member);
  if (record == nullptr) VorFail("OS Error!");
  return record;
}

// --- the ID index --------------------------------------------------------------------------

void EVorIDIndexEntry::readEntry(CVorRecordMember* record, CVorCollection* node, CVorDoDBVerb& verb,
                                 VorLong index, CVorStream* stream, uint8_t mode) {
  const VorLong count = node->getCount();
  if (index < 0 || index > count) VorFail("OS Error!");
  CVorDatabase* database = verb.fDatabase;
  EVorIDIndexEntry fresh;
  record->readObject(&fresh, stream, node);
  fresh.fPointer = nullptr;
  if (fresh.fID != 0) fresh.fPointer = ReadEntryObject(database, stream, fresh.fID);
  if (mode == 2 && index < count) {
    RemoveEntryObject(node, index, database);
    AddEntryObject(fresh, database);
    node->updateEntry(index, &fresh);
  } else {
    // Once the deletions leave no entry at the index the loop ends: the new
    // entry then goes after the last one.
    while (index > 0 && index < node->getCount() && DirectEntry(node, index).fID <= fresh.fID)
      node->deleteEntry(verb, index);
    AddEntryObject(fresh, database);
    node->insertEntry(verb, index, &fresh, nullptr);
  }
  fresh.fPointer = nullptr;
}

void EVorIDIndexEntry::writeEntry(CVorRecordMember* record, CVorCollection* node, VorLong index,
                                  CVorStream* stream) {
  EVorEntryDirect& slot = DirectEntry(node, index);
  record->writeObject(&slot, stream);
  if (slot.fID == 0) return;
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  if (object != nullptr) stream->writeObject(object, kEntryObjectTag);
}

// --- the ID list and the ID-swizzled index ------------------------------------------------

void EVorIDListEntry::readEntry(CVorRecordMember* record, CVorCollection* node, CVorDoDBVerb& verb,
                                VorLong index, CVorStream* stream, uint8_t mode) {
  EVorIDListEntry fresh;
  record->readObject(&fresh, stream, node);
  if (mode == 2 && index >= 0 && index < node->getCount()) {
    node->updateEntry(index, &fresh);
  } else {
    node->insertEntry(verb, index, &fresh, nullptr);
  }
}

void EVorIDSwizzledEntry::readEntry(CVorRecordMember* record, CVorCollection* node,
                                    CVorDoDBVerb& verb, VorLong index, CVorStream* stream, uint8_t mode) {
  EVorIDSwizzledEntry fresh;
  record->readObject(&fresh, stream, node);
  if (mode == 2 && index >= 0 && index < node->getCount()) {
    node->updateEntry(index, &fresh);
  } else {
    node->insertEntry(verb, index, &fresh, nullptr);
  }
  fresh.fPointer = nullptr;
}

// --- the older ID-index entry -------------------------------------------------------------

CVorRecordMember* EVorOldIDIndexEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                      CVorRecordMember* more) {
  CVorMember* pointer =
      VorPointerMember(VorLong(offsetof(EVorEntryDirect, fPointer)), kVorNullTag, "Pointer");
  CVorMember* mark = new CVorMarkMember(VorLong(offsetof(EVorEntryDirect, fMark)), kVorNullTag, "Mark");
  CVorMember* id = new TVorTypeMember<PVorLongType>(VorLong(offsetof(EVorEntryDirect, fID)), kOldIDTag, "ID");
  pointer->setNext(mark);
  mark->setNext(id);
  return VorFinishRecord(pointer, more, offset, tag, name);
}
