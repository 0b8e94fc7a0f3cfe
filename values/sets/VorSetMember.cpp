// VorSetMember.cpp: members of set fields.
#include "values/sets/VorSetMember.h"

#include "objects/VorParent.h"
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "trees/VorIterator.h"
#include "types/VorType.h"

namespace {

// Only a parent that reports itself a persistent object may be cast. A record or a null parent
// gives null, and the set then has no owner.
CVorPersistBase* OwnerOf(CVorParent* parent) {
  return parent != nullptr && parent->isPersistObject() ? static_cast<CVorPersistBase*>(parent)
                                                        : nullptr;
}

// The empty set a member without a field reads into and writes.
struct EmptySet : EVorSet {
  // The arguments are those fDefault starts with. What setRelativeInfo later puts into fDefault
  // does not reach this set, so a record written without a field keeps kVorPersistID as its
  // element class.
  EmptySet()
      : EVorSet(nullptr, kVorPersistID, kIDListClassID, kVorObjectIDTag, false, false, true) {}
};

}  // namespace

CVorSetMember::CVorSetMember(VorLong offset, VorTag tag, const char* name)
    : CVorComplexMember(offset, tag, name),
      fSavedLocked(false),
      fDefault(nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorObjectIDTag, false, false, true) {}

CVorSetMember::~CVorSetMember() noexcept(false) {}

CVorMember* CVorSetMember::Make(VorLong offset, VorTag tag, const char* name) {
  return new CVorSetMember(offset, tag, name);
}

VorDataType CVorSetMember::getDataType() const { return kVorSetDataType; }

// For kVorSetType the word in value is input: it must already hold the address of a set, which is
// then overwritten. For other types value is plain output.
bool CVorSetMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type == kVorSetType) {
    EVorSet* set = *static_cast<EVorSet* const*>(value);
    if (set == nullptr) return false;
    set->update(&fDefault);
    return true;
  }
  const EVorSet* set = &fDefault;
  return CVorType::Convert(kVorSetType, &set, type, value);
}

// Fields that already exist are not touched. They take the element class in construct, and the
// sort tag only with a copy of the default, as in resetValue.
void CVorSetMember::setRelativeInfo(VorTag sortTag, VorClassID elementClassID, bool subclasses) {
  fRelativeTag = sortTag;
  fRelativeClassID = elementClassID;
  fRelativeSubclasses = subclasses;
  fDefault.setObjClassID(elementClassID);
  fDefault.setSortTag(sortTag);
}

// This is the member's own set, not a copy: the address is good only while the member lives, and a
// later setRelativeInfo changes what it shows.
const void* CVorSetMember::getDefaultValuePtr() const { return &fDefault; }

// Without a field the length is still that of a set record, because writeObject writes one in that
// case too.
VorLong CVorSetMember::getFileLength(const void* object, const CVorFormat* format) const {
  const EVorSet* set = field(object);
  return VorLong((set != nullptr ? set : &fDefault)->getFileLength(format));
}

bool CVorSetMember::getValue(const void* object, VorTypeCode type, void* value) const {
  EVorSet* set = field(object);
  if (set == nullptr) return false;
  if (type == kVorSetType || type == kVorPointerType) {
    *static_cast<EVorSet**>(value) = set;
    return true;
  }
  // The converter takes a set as the address of a word holding the set's address, hence &set and
  // not set.
  return CVorType::Convert(kVorSetType, &set, type, value);
}

void* CVorSetMember::getValuePtr(const void* object, VorTypeCode) const { return field(object); }

void CVorSetMember::resetValue(void* object, CVorParent* parent) {
  EVorSet* set = field(object);
  if (set == nullptr) return;
  CVorPersistBase* owner = OwnerOf(parent);
  // Both owners are in place before the default is copied in, so the copy already runs under the
  // new owner.
  set->fOwner = owner;
  set->fTarget.setOwner(owner);
  set->reallyUpdate(&fDefault, true);
}

bool CVorSetMember::setValue(void* object, VorTypeCode type, const void* value) {
  EVorSet* set = field(object);
  if (set == nullptr) return false;
  if (type == kVorSetType) {
    const EVorSet* source = *static_cast<const EVorSet* const*>(value);
    if (source == nullptr) return false;
    // getValue hands out the field's own address, so a value read and set back arrives here as
    // source == set. It counts as done without copying the set onto itself.
    if (source != set) set->update(source);
    return true;
  }
  return CVorType::Convert(type, value, kVorSetType, &set);
}

bool CVorSetMember::commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
                           bool flag) {
  EVorSet* set = field(object);
  return set != nullptr && set->commit(stream, force, compact, flag);
}

void CVorSetMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  if (EVorSet* set = field(object)) {
    set->readObject(stream, fTag);
  } else {
    // The record must be consumed even with nowhere to put it, or the next read from the stream
    // would start inside it.
    EmptySet dropped;
    dropped.readObject(stream, fTag);
  }
}

void CVorSetMember::writeObject(const void* object, CVorStream* stream) {
  if (EVorSet* set = field(object)) {
    set->writeObject(stream, fTag);
  } else {
    EmptySet empty;
    empty.writeObject(stream, fTag);
  }
}

// addToSet answers 0 for a refused duplicate or a relative from another database than the
// members', and that becomes false here.
bool CVorSetMember::adopt(void* object, CVorPersistBase*, CVorPersistBase* related) {
  EVorSet* set = field(object);
  return set != nullptr && related != nullptr && set->addToSet(related) != 0;
}

VorULong CVorSetMember::doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit, void* data,
                                bool forward, VorLong value) {
  EVorSet* set = field(object);
  if (set == nullptr) {
    result = nullptr;
    return 0;
  }
  return set->doUntil(result, visit, data, forward, value);
}

// The result is cleared first, so a missing field or an empty set leaves no earlier object in it.
// With three entries, the first one's object gone, the answer is the second member while
// getRelativeCount still says 3.
void CVorSetMember::getRelative(CVorSwizzler& result, const void* object, CVorPersistBase*) const {
  result = nullptr;
  EVorSet* set = field(object);
  if (set == nullptr) return;
  TVorSwizzler<CVorIterator> walk;
  set->getIterator(walk, nullptr, true, -1);
  if (walk != nullptr) walk->currentObject(result);
}

VorLong CVorSetMember::getRelativeCount(const void* object, CVorPersistBase*) const {
  const EVorSet* set = field(object);
  return set != nullptr ? set->getCount() : 0;
}

// With a relative the answer depends on deleteFromSet, which gives 0 when no entry matches.
// Without one the answer is true even if the set was already empty.
bool CVorSetMember::orphan(void* object, CVorPersistBase*, CVorPersistBase* related, bool) {
  EVorSet* set = field(object);
  if (set == nullptr) return false;
  if (related != nullptr) return set->deleteFromSet(related) != 0;
  set->removeSet(nullptr, true, fOwning);
  return true;
}

void CVorSetMember::add(void* object, CVorDatabase* database, CVorPersistBase*) {
  if (EVorSet* set = field(object)) set->add(database);
}

void CVorSetMember::remove(void* object, CVorPersistBase* owner, CVorDatabase* database) {
  EVorSet* set = field(object);
  if (set == nullptr) return;
  set->remove(database);
  // With kVorNullTag as relative tag the entries are not orphaned here.
  if (fRelativeTag != kVorNullTag) orphanAll(object, owner, true);
}

// A missing field counts as success here and in purge, whereas commit, adopt and orphan answer
// false for it.
bool CVorSetMember::revert(void* object) {
  EVorSet* set = field(object);
  return set == nullptr || set->revert();
}

// The same member locates both fields, so source must have the layout of object.
void CVorSetMember::update(void* object, CVorParent*, const void* source) {
  EVorSet* set = field(object);
  const EVorSet* from = field(source);
  if (set != nullptr && from != nullptr && from != set) set->update(from);
}

void CVorSetMember::convert(void* object, CVorFormat* from, CVorFormat* to) {
  if (EVorSet* set = field(object)) set->convert(from, to);
}

bool CVorSetMember::purge(const void* object, VorLong* goal) const {
  const EVorSet* set = field(object);
  return set == nullptr || set->purge(goal);
}

// There is one saved state for the member, not one per object. If an unlocked set were locked
// twice in a row, the first call would save false and the second true, and unlock would then leave
// the set locked.
void CVorSetMember::lock(const void* object) {
  if (fOffset != 0 && hasField()) fSavedLocked = field(object)->setLocked(true);
}

void CVorSetMember::unlock(const void* object) {
  // The test must stay the same as in lock. Otherwise a set at offset 0 would be given a state
  // that was never taken from it.
  if (fOffset != 0 && hasField()) field(object)->setLocked(fSavedLocked);
}

void CVorSetMember::construct(const void* object, CVorPersistBase* owner) {
  EVorSet* set = field(object);
  if (set == nullptr) return;
  set->fOwner = owner;
  set->fTarget.setOwner(owner);
  set->setTag(fTag);
  if (set->getObjClassID() != fRelativeClassID) set->setObjClassID(fRelativeClassID);
}
