// VorPseudoSetMember.cpp: relations computed through the owner's database.
#include "values/sets/VorPseudoSetMember.h"

#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "trees/VorIterator.h"

namespace {

// Raised by relationKey when the related class, its member list or the relation member can't be
// found, or when the owner lacks the member that one names; adopt raises it when the related
// object lacks the relative tag's member.
constexpr const char* kNoSuchMember = "A pseudo-set relation has no such member!";
// The key class of a relation member that is itself a pseudo-set member.
constexpr VorClassID kPseudoSetKeyClassID = 0x82000000u | VorClassID(0xEE) << 16;

// The related objects a walk reaches, taken before any of them changes, so
// that changing one cannot move the walk.
std::vector<TVorSwizzler<CVorPersistBase>> Collect(CVorIterator* walk) {
  std::vector<TVorSwizzler<CVorPersistBase>> objects;
  // A walk already stands on its first entry, so the loop below takes before it advances; a
  // missing or empty walk has to leave here.
  if (walk == nullptr || walk->currentEntry() == nullptr) return objects;
  do {
    CVorSwizzler current;
    walk->currentObject(current);
    objects.emplace_back(static_cast<CVorPersistBase*>(current.get()));
  } while (walk->nextEntry() != nullptr);
  return objects;
}

}  // namespace

// The base gets offset 0 because no field of the owner backs this member. The relative fields are
// inherited, so the body sets them instead of the initializer list.
CVorPseudoSetMember::CVorPseudoSetMember(VorTag tag, const char* name, VorTag relativeTag,
                                         VorTag secondTag, VorClassID relatedClassID,
                                         bool subclasses)
    : CVorMember(0, tag, name), fSecondTag(secondTag) {
  fRelativeTag = relativeTag;
  fRelativeClassID = relatedClassID;
  fRelativeSubclasses = subclasses;
}

CVorPseudoSetMember::~CVorPseudoSetMember() noexcept(false) {}

CVorMember* CVorPseudoSetMember::Make(VorLong, VorTag tag, const char* name) {
  // With kVorPersistID as related class, relationKey looks the relation member up in the owner's
  // own class; while the relative tag is null, remove does nothing.
  return new CVorPseudoSetMember(tag, name, kVorNullTag, kVorNullTag, kVorPersistID, true);
}

VorDataType CVorPseudoSetMember::getDataType() const { return kVorPseudoSetDataType; }
bool CVorPseudoSetMember::getDefaultValue(VorTypeCode, void*) const { return true; }
const void* CVorPseudoSetMember::getDefaultValuePtr() const { return nullptr; }
bool CVorPseudoSetMember::getValue(const void*, VorTypeCode, void*) const { return false; }
void* CVorPseudoSetMember::getValuePtr(const void*, VorTypeCode) const { return nullptr; }
// False even for one object compared with itself, as there is no stored value to compare.
bool CVorPseudoSetMember::isEqual(const void*, const void*) const { return false; }
bool CVorPseudoSetMember::setValue(void*, VorTypeCode, const void*) { return false; }
void CVorPseudoSetMember::update(void*, CVorParent*, const void*) {}

// Builds the test "the related object's member equals the owner's value". If fRelativeTag is A and
// member A of the related class has related tag B, the key is tagged A and holds the owner's value
// of B. The owner is dereferenced unchecked, so callers pass one that exists.
void CVorPseudoSetMember::relationKey(TVorSwizzler<CVorKey>& key, const CVorPersistBase* owner,
                                      CVorDatabase* database) const {
  key = nullptr;
  const VorClassID classID = fRelativeClassID == kVorPersistID ? owner->getClassID() : fRelativeClassID;
  CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(classID, database);
  // A missing metaclass or member list falls through as null, so each failed lookup ends in the
  // one error below.
  CVorRecordMember* record = meta != nullptr ? meta->getMemberList() : nullptr;
  CVorMember* relation = record != nullptr ? record->getEmbeddedMemberByTag(fRelativeTag) : nullptr;
  if (relation == nullptr) VorFail(kNoSuchMember);
  const VorDataType dataType = relation->getDataType();
  // A relation member without a value type leaves the key null, which getIterator treats as an
  // empty relation and not as an error.
  if (VorTypeOfDataType(dataType) == 0) return;
  if (dataType == kVorPseudoSetDataType) {
    CVorMetaClassBase* keyMeta = CVorMetaClassBase::GetMeta(kPseudoSetKeyClassID, false);
    if (keyMeta == nullptr) return;
    CVorSwizzler made;
    VorCallGetOne(keyMeta, made);
    key.assign(static_cast<CVorKey*>(made.get()));
    if (key == nullptr) return;
    key->setTag(relation->getRelativeTag());
    // setValue takes the address of the value, and the value here is the owner pointer itself,
    // hence the local variable to point at.
    const CVorPersistBase* value = owner;
    key->setValue(0xEE, &value);
    return;
  }
  CVorMember* ownerMember = owner->getMemberByTag(relation->getRelativeTag());
  if (ownerMember == nullptr) VorFail(kNoSuchMember);
  key.assign(relation->getKey());
  if (key == nullptr) return;
  key->setTag(fRelativeTag);
  // The type code comes from the owner's member, so that it describes the data getValuePtr hands
  // over; the key itself was made by the relation member.
  const VorTypeCode type = VorTypeOfDataType(ownerMember->getDataType());
  key->setValue(type, ownerMember->getValuePtr(owner, type));
}

void CVorPseudoSetMember::getIterator(TVorSwizzler<CVorIterator>& iterator, const void*,
                                      const CVorPersistBase* owner, const CVorSelect* select,
                                      bool forward, VorLong userValue) const {
  // Cleared first, so that each early return below reports an empty relation.
  iterator = nullptr;
  CVorDatabase* database = owner != nullptr ? owner->getDatabase() : nullptr;
  if (database == nullptr) return;
  TVorSwizzler<CVorKey> relation;
  relationKey(relation, owner, database);
  // Without a relation key nothing designates the owner: the relation is
  // empty (a walk on the selection's key alone would relate every object).
  if (relation == nullptr) return;
  TVorSwizzler<CVorKey> key = relation;
  if (select != nullptr && select->getKey() != nullptr) {
    TVorSwizzler<CVorAndKey> both(new CVorAndKey);
    both->addTerm(relation.get(), -1);
    // A copy: a term is linked into the AND key's chain, and the caller's
    // key may be a term of a chain of its own.
    both->addTerm(select->getKey()->clone(), -1);
    // The AND key replaces the relation key as the walk's key; without a key in the selection the
    // relation key is used alone.
    key.assign(both.get());
  }
  // The selection gives its class, subclasses flag and order; its key only
  // narrows the relation key.
  CVorSelect walk(select != nullptr ? select->getClassID() : kVorPersistID,
                  select != nullptr ? select->isDeep() : true, key,
                  select != nullptr ? &select->getOrder() : nullptr);
  VorDatabaseGetIterator(database, iterator, &walk, forward, userValue, true);
}

// Asks the owner for the iterator of fTag with a selection of no key and no order, so only the
// relation key narrows the walk. The owner must not be null.
void CVorPseudoSetMember::relatedWalk(TVorSwizzler<CVorIterator>& iterator,
                                      const CVorPersistBase* owner) const {
  CVorSelect select(fRelativeClassID, fRelativeSubclasses, nullptr,
                    static_cast<const CVorOrder*>(nullptr));
  owner->getIterator(iterator, fTag, &select, true, -1);
}

void CVorPseudoSetMember::getRelative(CVorSwizzler& result, const void*, CVorPersistBase* owner) const {
  result = nullptr;
  if (owner == nullptr || owner->getDatabase() == nullptr) return;
  TVorSwizzler<CVorIterator> walk;
  relatedWalk(walk, owner);
  if (walk != nullptr && walk->currentEntry() != nullptr) walk->currentObject(result);
}

// No count is kept: each call walks the whole relation, so its cost grows with the number of
// related objects.
VorLong CVorPseudoSetMember::getRelativeCount(const void*, CVorPersistBase* owner) const {
  if (owner == nullptr) return 0;
  TVorSwizzler<CVorIterator> walk;
  relatedWalk(walk, owner);
  if (walk == nullptr || walk->currentEntry() == nullptr) return 0;
  // The entry the walk stands on is the first one, and nextEntry finds only those after it.
  VorLong count = 1;
  while (walk->nextEntry() != nullptr) ++count;
  return count;
}

// The link is written in the related object, so a former owner must let go before the new one is
// set. Moving R from owner A to B, A orphans R and gives back its use, then R adopts B and B takes
// one.
bool CVorPseudoSetMember::adopt(void*, CVorPersistBase* owner, CVorPersistBase* related) {
  if (owner == nullptr || related == nullptr) return false;
  CVorMember* member = related->getMemberByTag(fRelativeTag);
  if (member == nullptr) VorFail(kNoSuchMember);
  const VorTypeCode type = VorTypeOfDataType(member->getDataType());
  // A value other than the default means the object may already designate an owner.
  if (member->isDifferentValue(related, type, member->getDefaultValuePtr())) {
    CVorSwizzler former;
    member->getRelative(former, related, related);
    if (former != nullptr) static_cast<CVorPersistBase*>(former.get())->orphan(fTag, related, false);
  }
  if (!related->adopt(fRelativeTag, owner)) return false;
  // Taken only once the related side has accepted, so a refused adoption leaves this owner's uses
  // as they were.
  if (CVorDatabase* database = owner->getDatabase()) owner->addUse(database);
  return true;
}

// With a related object, only that link is undone, and the use goes back only if the object lets
// go. A null one stands for the whole relation.
bool CVorPseudoSetMember::orphan(void*, CVorPersistBase* owner, CVorPersistBase* related, bool direct) {
  if (owner == nullptr) return false;
  if (related != nullptr) {
    if (!related->orphan(fRelativeTag, owner, direct)) return false;
    if (CVorDatabase* database = owner->getDatabase()) owner->removeUse(database);
    return true;
  }
  TVorSwizzler<CVorIterator> walk;
  relatedWalk(walk, owner);
  std::vector<TVorSwizzler<CVorPersistBase>> objects = Collect(walk.get());
  // The walk is released before the loop removes objects or changes uses; the collected list is
  // enough from here on.
  walk = nullptr;
  // May be null, but then the relation is empty and the loop does not run.
  CVorDatabase* database = owner->getDatabase();
  for (TVorSwizzler<CVorPersistBase>& object : objects) {
    if (fOwning) {
      VorDatabaseRemoveObject(database, object.get(), true);
    } else {
      owner->removeUse(database);
    }
  }
  return true;
}

// The walk selects through the owner's own database while the uses are taken in the one passed, so
// the owner must already answer its database when this is called.
void CVorPseudoSetMember::add(void*, CVorDatabase* database, CVorPersistBase* owner) {
  if (owner == nullptr) return;
  TVorSwizzler<CVorIterator> walk;
  relatedWalk(walk, owner);
  // Only the number is needed: the collected objects are let go at the end of this statement,
  // before the first use is taken.
  const std::size_t count = Collect(walk.get()).size();
  walk = nullptr;
  for (std::size_t i = 0; i < count; ++i) owner->addUse(database);
}

void CVorPseudoSetMember::remove(void* object, CVorPersistBase* owner, CVorDatabase*) {
  // Without a relative tag there is no relation member to look up, so there is nothing to orphan.
  if (fRelativeTag != kVorNullTag) orphanAll(object, owner, true);
}
