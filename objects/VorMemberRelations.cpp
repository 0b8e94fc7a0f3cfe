// VorMemberRelations.cpp: the member protocol's relations by value.
//
// A member whose relative tag is set ties its owner to the object of the
// relative class (or of a subclass, with the subclasses flag) whose member
// with the relative tag holds the same value as this field. The value
// travels through a selection key of this member's type code (class ID
// 0x82000000 | type code << 16), made through the metaclass registry and
// filled through the key's value area. A member whose relative tag is the
// null tag has no relation: it finds nothing, and adopt and orphan leave
// its field alone and answer false.
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMember.h"
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "objects/VorTypedKeySeams.h"
#include "runtime/VorSwizzler.h"

namespace {

constexpr VorLong kEqual = 2;

VorTypeCode OwnType(const CVorMember* member) { return VorTypeOfDataType(member->getDataType()); }

// A key of the member's type on its tag holding the field's value of
// `object`; false (the key may stay empty) when it cannot be made or
// filled.
bool MakeValueKey(const CVorMember* member, const void* object, TVorSwizzler<CVorKey>& key) {
  const VorTypeCode type = OwnType(member);
  VorGetKeyByClassID(key, 0x82000000u | (VorClassID(type) << 16), member->getTag(), nullptr, kEqual);
  if (key == nullptr) return false;
  void* value = VorKeyValuePtr(key, type);
  return value != nullptr && member->getValue(object, type, value);
}

void Empty(CVorSwizzler& reference) {
  if (reference != nullptr) reference = nullptr;
}

}  // namespace

void CVorMember::getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const {
  TVorSwizzler<CVorKey> key;
  if (fRelativeTag == kVorNullTag || !MakeValueKey(this, object, key)) {
    Empty(result);
    return;
  }
  CVorDatabase* database = owner == nullptr ? nullptr : owner->getDatabase();
  if (database == nullptr) return;  // nothing can be looked up: left as it was
  VorSetKeyTag(key, fRelativeTag);
  CVorSelect select(fRelativeClassID, fRelativeSubclasses, key, nullptr);
  VorDatabaseFindObject(database, result, &select, -1);
}

VorLong CVorMember::getRelativeCount(const void* object, CVorPersistBase* owner) const {
  CVorSwizzler found;
  getRelative(found, object, owner);
  return found != nullptr ? 1 : 0;
}

bool CVorMember::adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) {
  if (fRelativeTag == kVorNullTag || related == nullptr) return false;
  TVorSwizzler<CVorPersistBase> holder;
  VorTag relativeTag = fRelativeTag;
  CVorMember* relatedMember = related->getMemberInfoByTag(relativeTag, holder);
  if (relatedMember == nullptr) return false;
  const VorTypeCode type = OwnType(this);
  bool set;
  if (owner->getMark() == 0) {
    // A never-stored owner takes the value straight into its field.
    void* field = fieldOf(object);
    set = field != nullptr && (relatedMember->getValue(holder.get(), type, field) ||
                               holder->getValue(relativeTag, type, field));
  } else {
    set = owner->setDifferentValue(fTag, type, relatedMember->getValuePtr(holder.get(), type));
  }
  if (set) {
    CVorDatabase* database = owner->getDatabase();
    if (database == nullptr) database = related->getDatabase();
    if (database != nullptr) owner->addUse(database);
  }
  return set;
}

bool CVorMember::orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct) {
  if (fRelativeTag == kVorNullTag) return false;
  CVorSwizzler found;
  if (related == nullptr) {
    getRelative(found, object, owner);  // while the field still holds its value
    related = static_cast<CVorPersistBase*>(found.get());
  }
  const VorTypeCode type = OwnType(this);
  const void* reset = getDefaultValuePtr();
  const bool changed = direct ? setDifferentValue(object, type, reset)
                              : owner->setDifferentValue(fTag, type, reset);
  if (!changed) return false;
  if (related != nullptr) {
    if (fOwning) {
      related->removeObject(nullptr);
    } else {
      owner->removeUse(nullptr);
    }
  }
  return true;
}

void CVorMember::getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                             const CVorPersistBase* owner, const CVorSelect* select, bool forward,
                             VorLong limit) const {
  CVorSelect working = select != nullptr ? *select : CVorSelect();
  TVorSwizzler<CVorKey> aside(working.getKey());
  working.key().assign(nullptr);
  CVorDatabase* database = owner == nullptr ? nullptr : owner->getDatabase();
  TVorSwizzler<CVorKey> key;
  if (database == nullptr || !MakeValueKey(this, object, key)) {
    iterator.assign(nullptr);
    return;
  }
  VorSetKeyTag(key, fTag);
  if (aside != nullptr) {
    VorMakeAndKey(working.key(), key, aside);
  } else {
    working.key() = key;
  }
  VorDatabaseGetIterator(database, iterator, &working, forward, limit, true);
}
