// VorPersistValues.cpp: the persistent base's relations, keys, class
// lookups and finds (the values by tag live in VorPersist.cpp).
#include <cstring>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "objects/VorTypedKeySeams.h"
#include "text/VorString.h"

namespace {

// The key class of a value type: 0x82000000 with the type code in bits
// 16-23.
VorClassID KeyClassOf(VorTypeCode type) { return 0x82000000u | (VorClassID(type) << 16); }

// The compare operation "equal".
constexpr VorLong kEqual = 2;

bool CarriesDataType(VorTag tag) { return (tag & 0x00800000u) != 0; }

void CopyName(CVorString& name, const char* text) {
  CVorString::ConcatStrings(name, 0, text, CVorString(text).length());
}

// The selector with which key managers are asked for an object's key.
constexpr VorULong kVorGetObjectKey = VorFourCC('v', 'g', 'k', 'y');

}  // namespace

// --- relations -------------------------------------------------------------------------

bool CVorPersistBase::adopt(VorTag tag, CVorPersistBase* related) {
  CVorMember* member = getMemberByTag(tag);
  if (member == nullptr || getDatabase() == nullptr) return false;
  CVorPersistGate gate(this, kVorGateChange);
  return member->adopt(this, this, related);
}

// The null tag names the whole member record: every member of it unties
// `related` (the record has no relation of its own to untie).
bool CVorPersistBase::orphan(VorTag tag, CVorPersistBase* related, bool direct) {
  CVorMember* member = tag == kVorNullTag ? members()->getEmbeddedMembers() : getMemberByTag(tag);
  if (member == nullptr || getDatabase() == nullptr) return false;
  CVorPersistGate gate(this, kVorGateChange);
  if (tag != kVorNullTag) return member->orphan(this, this, related, direct);
  bool any = false;
  for (; member != nullptr; member = member->getNext())
    if (member->orphan(this, this, related, direct)) any = true;
  return any;
}

bool CVorPersistBase::orphanAll() {
  if (fMark == 0 || getDatabase() == nullptr) return false;
  CVorPersistGate gate(this, kVorGateChange);
  return members()->orphanAll(this, this, false);
}

void CVorPersistBase::getRelative(CVorSwizzler& result, VorTag tag) const {
  CVorMember* member = getMemberByTag(tag);
  if (member != nullptr) {
    member->getRelative(result, this, const_cast<CVorPersistBase*>(this));
  } else if (result != nullptr) {
    result = nullptr;
  }
}

VorLong CVorPersistBase::getRelativeCount(VorTag tag) const {
  CVorMember* member = getMemberByTag(tag);
  return member == nullptr ? 0 : member->getRelativeCount(this, const_cast<CVorPersistBase*>(this));
}

void CVorPersistBase::getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag,
                                  const CVorSelect* select, bool forward, VorLong limit) const {
  CVorMember* member = getMemberByTag(tag);
  if (member == nullptr) {
    iterator.assign(nullptr);
    return;
  }
  member->getIterator(iterator, this, this, select, forward, limit);
}

void CVorPersistBase::getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, bool forward,
                                  VorLong limit) const {
  CVorMember* member = getMemberByTag(tag);
  if (member == nullptr) {
    iterator.assign(nullptr);
    return;
  }
  CVorSelect select(member->getRelativeClassID(), true, nullptr, nullptr);
  member->getIterator(iterator, this, this, &select, forward, limit);
}

void CVorPersistBase::getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag,
                                  const TVorSwizzler<CVorKey>& key, const CVorOrder* order,
                                  bool forward, VorLong limit) const {
  CVorMember* member = getMemberByTag(tag);
  if (member == nullptr) {
    iterator.assign(nullptr);
    return;
  }
  CVorSelect select(member->getRelativeClassID(), member->getRelativeSubclasses(), key, order);
  member->getIterator(iterator, this, this, &select, forward, limit);
}

// --- keys -----------------------------------------------------------------------------

void CVorPersistBase::getTagKey(TVorSwizzler<CVorKey>& key, VorTag tag) const {
  CVorMember* member = getMemberByTag(tag);
  if (member == nullptr) return;
  VorTypeCode type = VorTypeOfDataType(member->getDataType());
  VorGetKeyByClassID(key, KeyClassOf(type), tag, member->getValuePtr(this, type), kEqual);
}

void CVorPersistBase::GetTagKey(TVorSwizzler<CVorKey>& key, const CVorDatabase* database,
                                VorClassID classID, VorTag tag) {
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(classID, database);
  if (meta == nullptr) {
    key.assign(nullptr);
    return;
  }
  VorTypeCode type = VorTypeOfDataType(meta->getMemberDataType(tag));
  VorGetKeyByClassID(key, KeyClassOf(type), tag, nullptr, kEqual);
}

void CVorPersistBase::getUniqueKey(TVorSwizzler<CVorKey>& key) {
  CVorDatabase* database = getDatabase();
  CVorMetaClassBase* meta = getMetaClass(database);
  if (meta == nullptr) return;
  const CVorIndex* first = meta->getIndexList();
  VorClassID indexID = first == nullptr ? 0 : first->fIndexClassID;
  if (indexID == 0) return;  // a class without index has no unique key
  CVorMetaClassBase* nodeMeta = CVorMetaClassBase::FindByID(indexID & ~VorClassID(0xFC20), database);
  if (nodeMeta == nullptr) return;
  // The node class's own key manager, or the one it inherits.
  VorKeyManagerFunc manager = nodeMeta->getKeyManager();
  if (manager == nullptr) manager = nodeMeta->calcKeyManager();
  if (manager != nullptr) manager(&key, kVorGetObjectKey, this, nullptr, nullptr);
}

// --- types and names of a class's members ------------------------------------------------

VorTypeCode CVorPersistBase::GetTagType(const CVorDatabase* database, VorClassID classID,
                                        VorTag tag) {
  if (CarriesDataType(tag)) return VorTypeCode(tag >> 24);
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(classID, database);
  return meta == nullptr ? 0 : VorTypeOfDataType(meta->getMemberDataType(tag));
}

VorDataType CVorPersistBase::GetTagDataType(const CVorDatabase* database, VorClassID classID,
                                            VorTag tag) {
  if (CarriesDataType(tag)) return VorDataType(tag >> 16);
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(classID, database);
  return meta == nullptr ? kVorNullDataType : meta->getMemberDataType(tag);
}

bool CVorPersistBase::GetTagName(const CVorDatabase* database, VorClassID classID, VorTag tag,
                                 CVorString& name) {
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(classID, database);
  if (meta == nullptr) return false;
  const char* text = meta->getMemberName(tag);
  if (text == nullptr || text[0] == 0) return false;
  CopyName(name, text);
  return true;
}

// --- classes and new objects ------------------------------------------------------------------

CVorMetaClassBase* CVorPersistBase::getMetaClass(const CVorDatabase* database) const {
  if (database == nullptr) database = getDatabase();
  return CVorMetaClassBase::FindByID(getClassID(), database);
}

void CVorPersistBase::getClassName(CVorString& name) const {
  CVorMetaClassBase* meta = getMetaClass(nullptr);
  const char* text = meta == nullptr ? nullptr : meta->getName();
  CopyName(name, text == nullptr ? "" : text);
}

void CVorPersistBase::getAnother(CVorSwizzler& result, CVorDatabase* database) const {
  CVorMetaClassBase::GetObject(result, getClassID(), database != nullptr ? database : getDatabase());
  if (result != nullptr && fMark != 0 && database != nullptr)
    static_cast<CVorPersistBase*>(result.get())->add(database);
}

void CVorPersistBase::clone(CVorSwizzler& result) const {
  getAnother(result, nullptr);
  if (result != nullptr) static_cast<CVorPersistBase*>(result.get())->update(this);
}

void CVorPersistBase::GetByClassID(CVorSwizzler& result, VorClassID classID,
                                   const CVorDatabase* database) {
  CVorMetaClassBase::GetObject(result, classID, database);
}

// --- finding objects -----------------------------------------------------------------------

void CVorPersistBase::Find(CVorSwizzler& result, CVorDatabase* database, const CVorSelect* select,
                           VorLong limit) {
  if (database == nullptr) {
    if (result != nullptr) result = nullptr;
    return;
  }
  VorDatabaseFindObject(database, result, select, limit);
}

void CVorPersistBase::Find(CVorSwizzler& result, CVorDatabase* database, VorClassID classID,
                           bool deep, const TVorSwizzler<CVorKey>& key, VorLong limit) {
  CVorSelect select(classID, deep, key, nullptr);
  Find(result, database, &select, limit);
}

void CVorPersistBase::FindByID(CVorSwizzler& result, CVorDatabase* database, VorClassID classID,
                               VorObjectID id, bool deep, VorLong limit) {
  if (id == 0 || database == nullptr) {
    if (result != nullptr) result = nullptr;
    return;
  }
  CVorSelect select(classID, deep, nullptr, nullptr);
  VorHoldIDKey(select.key(), id, false);
  VorDatabaseFindObject(database, result, &select, limit);
}
