// VorEntry.cpp: the entry records of tree leaves.
#include "trees/VorEntry.h"

#include <cstddef>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
#include "storage/VorStream.h"
#include "trees/VorCollection.h"
#include "trees/VorIterator.h"
#include "trees/VorTreeRecords.h"
#include "types/VorType.h"

namespace {

// Every entry answers the object-ID tag with its ID.
bool IDValue(VorObjectID id, VorTag tag, VorTypeCode type, void* value) {
  if (tag != kVorObjectIDTag) return false;
  // Both types share the ID's 32-bit form, so the bits are copied without a conversion: ID 7 asked
  // for as either one is stored as 7. `value` must point to room for the type asked for.
  if (type == kVorLongType || type == kVorULongType) {
    *static_cast<VorObjectID*>(value) = id;
    return true;
  }
  return CVorType::Convert(kVorLongType, &id, type, value);
}

}  // namespace

bool EVorEntryIndirect::getValue(VorTag tag, VorTypeCode type, void* value) const {
  return IDValue(fID, tag, type, value);
}

bool EVorEntrySwizzled::getValue(VorTag tag, VorTypeCode type, void* value) const {
  return IDValue(fID, tag, type, value);
}

bool EVorEntryDirect::getValue(VorTag tag, VorTypeCode type, void* value) const {
  return IDValue(fID, tag, type, value);
}

// The mark copied here steers the later operations: 0 for an object without file space makes
// commit and remove do nothing and sends getObject to the target database.
void EVorEntryDirect::fill(const CVorPersistBase* object) {
  fID = object->getID();
  fPointer = const_cast<CVorPersistBase*>(object);
  fMark = object->getMark();
}

bool EVorEntryDirect::revert() {
  // Only an object with a Mark was given this node as its parent by getObject, so only that link
  // is cut, and before the reference goes. The ID and Mark stay, so the object can be read again.
  if (fPointer != nullptr && fMark != 0) fPointer->setParent(nullptr);
  fPointer = nullptr;
  return true;
}

// An empty slot answers false here, while the direct entry's purge answers true for one. The
// entry's own reference counts among the two allowed: a count of 2 lets the object go, 3 keeps it.
bool EVorEntryRingSwizzled::purge(VorLong*) const {
  CVorPersistBase* object = fPointer.get();
  if (object == nullptr || object->getDirtyState() != 0 || object->isBusy() ||
      object->getRefCount() > 2)
    return false;
  fPointer = nullptr;
  return true;
}

// --- finding objects -------------------------------------------------------------------

namespace {

// The object of `id` in the target database when one is set, else in the
// node's database; null for ID 0 or without a database.
void FindByID(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node, VorObjectID id) {
  // Cleared first, so that each early return below hands back null and not the caller's former
  // object.
  object = nullptr;
  CVorDatabase* database = VorTargetDatabase();
  if (database == nullptr) database = node->getDatabase();
  if (id == 0 || database == nullptr) return;
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, database, CVorMetaClassBase::FObjClassID, id, true, -1);
  // A found object that is not a persistent object also ends as null, so callers have one case to
  // test.
  object = dynamic_cast<CVorPersistBase*>(found.get());
}

}  // namespace

void EVorEntryIndirect::getObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node,
                                  VorLong, CVorPersistGate*) const {
  FindByID(object, node, fID);
}

void EVorEntrySwizzled::getObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node,
                                  VorLong index, CVorPersistGate* gate) const {
  // The answer of the test is not used: the parent check below decides whether the loaded object
  // serves.
  if (gate != nullptr) gate->test(node, index, fPointer);
  if (fPointer != nullptr) {
    // An object that has left its database is looked up again.
    if (fPointer->getParent() != nullptr) {
      object = fPointer;
      return;
    }
    fPointer = nullptr;
  }
  // The lookup writes straight into the entry's own reference, which keeps the object for the next
  // call. When nothing is found the reference stays null and the next call searches again.
  FindByID(fPointer, node, fID);
  if (gate != nullptr) gate->take(fPointer);
  object = fPointer;
}

void EVorEntryDirect::getObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node,
                                VorLong index, CVorPersistGate* gate, bool converting) const {
  // Only a gate whose test succeeds gets the loaded object back. Without a gate the code below
  // fetches the object anew and replaces the entry's reference, so callers that want the loaded
  // one must bring a gate or read fPointer themselves, as commit does.
  if (gate != nullptr && gate->test(node, index, fPointer)) {
    object = fPointer;
    return;
  }
  CVorDatabase* database = node->getDatabase();
  TVorSwizzler<CVorPersistBase> found;
  if (fMark != 0) {
    CVorMetaClassBase* meta =
        database != nullptr ? CVorMetaClassBase::GetMetaClass(database, CVorMetaClassBase::FObjClassID)
                            : CVorMetaClassBase::FindByID(CVorMetaClassBase::FObjClassID);
    if (meta == nullptr) VorFail("OS Error!");
    CVorSwizzler made;
    // The flag is process-wide and meant for this one construction, so it is cleared on both ways
    // out; left set, it would also affect objects made later.
    g_ConvertingVorJXT = converting;
    try {
      VorCallGetOne(meta, made);
    } catch (...) {
      g_ConvertingVorJXT = false;
      throw;
    }
    g_ConvertingVorJXT = false;
    auto* made_object = dynamic_cast<CVorPersistBase*>(made.get());
    if (made_object == nullptr) VorFail("OS Error!");
    found = made_object;
    // Mark, parent and ID must be in place before the read, because readObject is handed only the
    // object and a tag and has no other word of where the record lies. The qualified setID stores
    // the number without running an override of a derived class.
    made_object->setMark(fMark);
    made_object->setParent(node);
    made_object->CVorRefCntID::setID(fID);
    VorDatabaseFileStream(database)->readObject(made_object, kVorObjectStreamTag);
  } else {
    CVorDatabase* target = VorTargetDatabase();
    // An object without file space in the node's database lives in another
    // one; without such a target there is nothing to find.
    if (target == nullptr || target == database) return;
    // Returning here leaves `object` as it was passed in, so callers that test it for null, such
    // as commit and remove, must pass an empty reference.
    CVorSwizzler other;
    CVorPersistBase::FindByID(other, target, CVorMetaClassBase::FObjClassID, fID, true, -1);
    auto* other_object = dynamic_cast<CVorPersistBase*>(other.get());
    if (other_object == nullptr) VorFail("OS Error!");
    found = other_object;
  }
  if (gate != nullptr) {
    gate->read(fPointer, found);
  } else {
    fPointer = found;
  }
  object = found;
}

// --- the direct entry's life -----------------------------------------------------------

bool EVorEntryDirect::commit(CVorCollection* node, VorLong index, CVorContainerStream* stream,
                             bool force, bool move, bool deep) {
  if (!deep || fMark == 0) return false;
  // A type-2 gate: a busy object's own commit would write nothing.
  CVorPersistGate gate(kVorGateSearch);
  TVorSwizzler<CVorPersistBase> object = fPointer;
  if (object == nullptr) {
    // Without `force` an object that is not in memory is skipped rather than read.
    if (!force) return false;
    getObject(object, node, index, &gate, false);
    if (object == nullptr) return false;
  } else {
    gate.take(object);
  }
  if (!object->commit(stream, force, move, deep)) return false;
  // The commit may have given the object another place in the file. If it moved from mark 100 to
  // 260, the entry must take 260 and the node must be marked changed, or the stored node would
  // still lead to 100.
  fMark = object->getMark();
  node->setDirty(kVorChanged, nullptr);
  return true;
}

void EVorEntryDirect::add(CVorDatabase* database) {
  // An object that already has a mark is left alone, so it is not added twice.
  if (fPointer == nullptr || fPointer->getMark() != 0) return;
  fPointer->add(database);
  fMark = fPointer->getMark();
}

void EVorEntryDirect::remove(CVorCollection* node, VorLong index, CVorDatabase* database) {
  if (fMark == 0) return;
  CVorPersistGate gate(kVorGateChange);
  TVorSwizzler<CVorPersistBase> object;
  getObject(object, node, index, &gate, false);
  if (object != nullptr) object->remove(database);
  // Cleared only after the removal went through: an exception leaves the Mark standing, and a
  // second call after success returns at the first test.
  fMark = 0;
}

bool EVorEntryDirect::purge(VorLong* budget) const {
  CVorPersistBase* object = fPointer.get();
  if (object == nullptr) return true;
  if (fMark != 0) return object->purge(fPointer, budget);
  // An object of another database: its ID may have moved on meanwhile.
  const_cast<EVorEntryDirect*>(this)->fID = object->getID();
  fPointer = nullptr;
  return true;
}

bool EVorEntryDirect::convert(CVorCollection* node, VorLong index, CVorFormat* from, CVorFormat* to) {
  if (fMark == 0) return false;
  try {
    CVorPersistGate gate(kVorGateChange);
    TVorSwizzler<CVorPersistBase> object;
    getObject(object, node, index, &gate, true);
    if (object == nullptr) return false;
    const VorMark mark = object->convert(from, to);
    // A result of 0 means no new mark, and the entry keeps the one it has.
    if (mark == 0) return false;
    // The gate on the node is taken only once there is a new mark to store, so an entry that did
    // not convert leaves the node alone.
    CVorPersistGate nodeGate(node, kVorGateChange);
    fMark = mark;
    return true;
  } catch (VorCode code) {
    // Only this code becomes a plain false; other codes are thrown on, and exceptions of other
    // types are not caught here. The Mark is unchanged in either case.
    if (code == kVorNotFound) return false;
    throw;
  }
}

// --- member records --------------------------------------------------------------------

CVorRecordMember* EVorEntryIndirect::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                    CVorRecordMember* more) {
  // Member offsets count from the start of the entry, while `offset` places the whole record
  // within its holder.
  CVorMember* id = new TVorTypeMember<PVorLongType>(VorLong(offsetof(EVorEntryIndirect, fID)),
                                                    kVorObjectIDTag, "ID");
  return VorFinishRecord(id, more, offset, tag, name);
}

CVorRecordMember* EVorEntrySwizzled::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                    CVorRecordMember* more) {
  CVorMember* id = new TVorTypeMember<PVorLongType>(VorLong(offsetof(EVorEntrySwizzled, fID)),
                                                    kVorObjectIDTag, "ID");
  id->setNext(VorTransientPointerMember(VorLong(offsetof(EVorEntrySwizzled, fPointer)), kVorNullTag,
                                        "Pointer"));
  return VorFinishRecord(id, more, offset, tag, name);
}

CVorRecordMember* EVorEntryDirect::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                  CVorRecordMember* more) {
  CVorMember* id = new TVorTypeMember<PVorLongType>(VorLong(offsetof(EVorEntryDirect, fID)),
                                                    kVorObjectIDTag, "ID");
  CVorMember* pointer =
      VorPointerMember(VorLong(offsetof(EVorEntryDirect, fPointer)), kVorNullTag, "Pointer");
  CVorMember* mark = new CVorMarkMember(VorLong(offsetof(EVorEntryDirect, fMark)), kVorNullTag, "Mark");
  // The links set the order in which the members are stored, so exchanging them would change the
  // file format even though the fields in memory stay put. They are made before VorFinishRecord,
  // which receives only the first member of the chain.
  id->setNext(pointer);
  pointer->setNext(mark);
  return VorFinishRecord(id, more, offset, tag, name);
}
