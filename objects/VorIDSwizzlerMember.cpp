// VorIDSwizzlerMember.cpp: references by ID as fields of persistent objects.
#include "objects/VorIDSwizzlerMember.h"

#include <cstring>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorPersistGate.h"
#include "objects/VorSelect.h"
#include "objects/VorTypedKeySeams.h"
#include "runtime/VorFormat.h"
#include "storage/VorStream.h"
#include "types/VorType.h"

namespace {

// The adopt and orphan calls running now, innermost first, so that a pair
// of members that are each other's inverse stops when the call comes back
// for the same member and owner. Frames live on the stack of the calls.
struct RelationFrame {
  const CVorMember* member;
  const CVorPersistBase* owner;
  RelationFrame* outer;
};

RelationFrame*& Active() {
  static RelationFrame* active = nullptr;  // constant-initialised
  return active;
}

bool IsActive(const CVorMember* member, const CVorPersistBase* owner) {
  for (RelationFrame* frame = Active(); frame != nullptr; frame = frame->outer)
    if (frame->member == member && frame->owner == owner) return true;
  return false;
}

class RelationScope {
 public:
  RelationScope(const CVorMember* member, const CVorPersistBase* owner)
      : fFrame{member, owner, Active()} {
    Active() = &fFrame;
  }
  ~RelationScope() { Active() = fFrame.outer; }
  RelationScope(const RelationScope&) = delete;
  RelationScope& operator=(const RelationScope&) = delete;

 private:
  RelationFrame fFrame;
};

}  // namespace

CVorIDSwizzlerMember::CVorIDSwizzlerMember(VorLong offset, VorTag tag, const char* name,
                                           VorClassID classID)
    : CVorComplexMember(offset, tag, name) {
  fRelativeClassID = classID;
}

CVorIDSwizzlerMember::~CVorIDSwizzlerMember() noexcept(false) { fDefault.clear(); }

VorDataType CVorIDSwizzlerMember::getDataType() const { return kVorIDSwizzlerDataType; }

bool CVorIDSwizzlerMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type != kVorIDSwizzlerType) return CVorType::Convert(kVorIDSwizzlerType, &fDefault, type, value);
  *static_cast<CVorIDSwizzler*>(value) = fDefault;
  return true;
}

CVorKey* CVorIDSwizzlerMember::getKey() const { return VorMakeIDKey(0, true); }

const void* CVorIDSwizzlerMember::getDefaultValuePtr() const { return &fDefault; }

VorLong CVorIDSwizzlerMember::getFileLength(const void*, const CVorFormat* format) const {
  return format->fIDSize;
}

bool CVorIDSwizzlerMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!hasField()) return false;
  const CVorIDSwizzler* held = field(object);
  switch (type) {
    case kVorIDSwizzlerType:
      *static_cast<CVorIDSwizzler*>(value) = *held;
      return true;
    case kVorLongType:
    case kVorULongType: {
      VorObjectID id = held->getEffectiveID();
      std::memcpy(value, &id, sizeof id);
      return true;
    }
    default:
      return CVorType::Convert(kVorIDSwizzlerType, held, type, value);
  }
}

void* CVorIDSwizzlerMember::getValuePtr(const void* object, VorTypeCode) const {
  return fieldOf(object);
}

bool CVorIDSwizzlerMember::isDifferentValue(void* object, VorTypeCode, const void* value) const {
  return hasField() && !field(object)->compareIDSwizzlers(*static_cast<const CVorIDSwizzler*>(value));
}

bool CVorIDSwizzlerMember::isEqual(const void* a, const void* b) const {
  return hasField() && field(a)->compareIDSwizzlers(*field(b));
}

void CVorIDSwizzlerMember::resetValue(void* object, CVorParent*) {
  if (hasField()) *field(object) = fDefault;
}

bool CVorIDSwizzlerMember::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  CVorIDSwizzler* held = field(object);
  // What the field refers to now: its object, or its ID when it cannot be
  // loaded.
  CVorIDSwizzler kept;
  kept.setLoaded(held->getLoaded() != nullptr ? held->getLoaded() : held->get());
  if (kept.getLoaded() == nullptr) kept.setStoredID(held->getStoredID());
  if (!setValue(object, type, value)) return false;
  return !held->compareIDSwizzlers(kept);
}

void CVorIDSwizzlerMember::assignFrom(CVorIDSwizzler* held, const CVorIDSwizzler& source) {
  CVorPersistBase* object = source.getLoaded() != nullptr ? source.getLoaded() : source.get();
  // A source that names an object it cannot load (no database at hand)
  // still names it: the field takes the ID rather than lose the reference.
  if (object == nullptr && source.getStoredID() != 0) {
    held->assignIDSwizzlerByID(fRelativeClassID, source.getStoredID());
  } else {
    held->assignIDSwizzler(fRelativeClassID, object);
  }
}

bool CVorIDSwizzlerMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  if (type != kVorIDSwizzlerType)
    return CVorType::Convert(type, value, kVorIDSwizzlerType, field(object));
  assignFrom(field(object), *static_cast<const CVorIDSwizzler*>(value));
  return true;
}

void CVorIDSwizzlerMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  VorObjectID id = stream->readID(fTag);
  if (!hasField()) return;
  CVorIDSwizzler* held = field(object);
  if (held->getLoaded() != nullptr && held->getLoaded()->getID() != id) held->setLoaded(nullptr);
  held->setStoredID(id);
  held->setOwner(owner);
}

void CVorIDSwizzlerMember::writeObject(const void* object, CVorStream* stream) {
  if (!hasField()) {
    stream->writeID(0, fTag);
    return;
  }
  const CVorIDSwizzler* held = field(object);
  if (held->getLoaded() != nullptr) held->setStoredID(held->getLoaded()->getID());
  stream->writeID(held->getStoredID(), fTag);
}

bool CVorIDSwizzlerMember::adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) {
  if (!hasField()) return false;
  CVorIDSwizzler* held = field(object);
  CVorPersistGate gate(owner, kVorGateChange);
  if (IsActive(this, owner)) {
    // Called back by the inverse member: only the field changes.
    held->assignIDSwizzler(fRelativeClassID, related);
    owner->setDirty(kVorChanged, nullptr);
    return true;
  }
  RelationScope scope(this, owner);
  const bool inverse = owner->isPermanent() && fInverseTag != kVorNullTag;
  if (inverse) {
    TVorSwizzler<CVorPersistBase> previous(held->getLoaded() != nullptr ? held->getLoaded()
                                                                        : held->get());
    // The previous referent lets the owner go through its inverse member.
    if (previous != nullptr && previous != related) previous->orphan(fInverseTag, owner, false);
  }
  held->assignIDSwizzler(fRelativeClassID, related);
  if (inverse && related != nullptr) related->adopt(fInverseTag, owner);
  owner->setDirty(kVorChanged, nullptr);
  return true;
}

bool CVorIDSwizzlerMember::orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related,
                                  bool direct) {
  if (!hasField()) return false;
  CVorIDSwizzler* held = field(object);
  CVorPersistGate gate(owner, kVorGateChange);
  if (!IsActive(this, owner)) {
    RelationScope scope(this, owner);
    if (fInverseTag != kVorNullTag && related != nullptr) {
      TVorSwizzler<CVorPersistBase> hold(related);
      related->orphan(fInverseTag, owner, direct);
    }
  }
  held->assignIDSwizzler(fRelativeClassID, nullptr);
  owner->setDirty(kVorChanged, nullptr);
  return true;
}

void CVorIDSwizzlerMember::getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                                       const CVorPersistBase* owner, const CVorSelect* select,
                                       bool forward, VorLong limit) const {
  CVorDatabase* database = owner == nullptr ? nullptr : owner->getDatabase();
  if (database == nullptr || !hasField()) {
    iterator.assign(nullptr);
    return;
  }
  const VorObjectID id = field(object)->getEffectiveID();
  CVorSelect working;
  TVorSwizzler<CVorKey> asideKey;
  if (select != nullptr) {
    working.setClassID(select->getClassID());
    working.setDeep(select->isDeep());
    working.setOrder(select->getOrder());
    asideKey = select->getKey();
  }
  VorHoldIDKey(working.key(), id, id == 0);
  if (asideKey != nullptr) {
    TVorSwizzler<CVorKey> idKey(working.getKey());
    VorMakeAndKey(working.key(), idKey, asideKey);
  }
  VorDatabaseGetIterator(database, iterator, &working, forward, limit, true);
}

void CVorIDSwizzlerMember::getRelative(CVorSwizzler& result, const void* object,
                                       CVorPersistBase*) const {
  CVorRefCnt* loaded = hasField() ? field(object)->getLoaded() : nullptr;
  if (result != loaded) result = loaded;
}

VorLong CVorIDSwizzlerMember::getRelativeCount(const void* object, CVorPersistBase*) const {
  if (!hasField()) return 0;
  const CVorIDSwizzler* held = field(object);
  return held->getStoredID() != 0 || held->getLoaded() != nullptr ? 1 : 0;
}

void CVorIDSwizzlerMember::add(void* object, CVorDatabase* database, CVorPersistBase* owner) {
  CVorMember::add(object, database, owner);
  if (hasField()) field(object)->add(database, owner);
}

void CVorIDSwizzlerMember::takeID(void* object, const void* source) const {
  CVorIDSwizzler* held = field(object);
  const VorObjectID id = field(source)->getEffectiveID();
  if (held->getLoaded() != nullptr && held->getLoaded()->getID() != id) held->setLoaded(nullptr);
  held->setStoredID(id);
}

void CVorIDSwizzlerMember::fill(void* object, CVorParent*, const void* source) {
  if (hasField()) takeID(object, source);
}

void CVorIDSwizzlerMember::remove(void* object, CVorPersistBase* owner, CVorDatabase* database) {
  if (hasField()) field(object)->remove(database);
  if (fRelativeTag != kVorNullTag) orphanAll(object, owner, true);
}

bool CVorIDSwizzlerMember::revert(void* object) {
  if (hasField()) field(object)->clear();
  return true;
}

void CVorIDSwizzlerMember::update(void* object, CVorParent*, const void* source) {
  if (hasField()) takeID(object, source);
}

bool CVorIDSwizzlerMember::purge(const void* object, VorLong*) const {
  return !hasField() || field(object)->purge();
}

void CVorIDSwizzlerMember::construct(const void* object, CVorPersistBase* owner) {
  if (hasField()) field(object)->setOwner(owner);
}
