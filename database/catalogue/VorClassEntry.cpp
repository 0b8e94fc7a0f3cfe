// VorClassEntry.cpp: the class entry's records, its stored forms in every
// file version, and the entry's own operations on its trees.
#include "database/catalogue/VorClassEntry.h"

#include <cstdint>
#include <cstring>

#include "database/catalogue/VorClass.h"
#include "objects/VorCharMember.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorFormatMember.h"
#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrderMember.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTransientMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSavedValue.h"
#include "storage/VorStream.h"
#include "trees/VorIndexID.h"
#include "trees/VorTreeRecords.h"

namespace {

// The user-format range 0 .. 0xFFFFFFFF leaves no user format out, so a member wrapped by
// Versions() is chosen by the format version alone.
constexpr VorULong kAnyUserFormat = 0xFFFFFFFFu;
constexpr VorULong kLastVersion = 0xFFFFFFFFu;
// This is the same version as kFirstLocationVersion: 0x501 still uses the old layout but already
// stores the two location IDs. A member bounded above by this constant and one bounded below by
// the other are therefore both present in a 0x501 file.
constexpr VorULong kLastOldVersion = 0x501;
constexpr VorULong kFirstLocationVersion = 0x501;
constexpr VorULong kFirstOwnerVersion = 0x301;
constexpr VorULong kLastOwnerlessVersion = 0x300;

// The byte offset of a field within the record `probe`.
template <class R>
VorLong At(const R& probe, const void* field) {
  // The result is a plain byte distance, so `field` may lie inside a nested record:
  // &probe.fSubclasses.fCount measured from an entry gives the offset from the start of the entry,
  // not from the subclass head. `field` must belong to `probe` itself, or the distance means
  // nothing.
  return VorLong(static_cast<const char*>(field) - reinterpret_cast<const char*>(&probe));
}

// Every offset here counts from the start of the entry, the nested ones too. The old layouts need
// that, since they store the subclass count, the subclass mark and the locks mark as direct
// members of the entry instead of inside nested records.
struct EntryOffsets {
  VorLong id, temporary, objectCount, target, add, subclasses, subclassCount, subclassMark,
      indexCount, indices, locks, locksMark;
};

const EntryOffsets& EntryAt() {
  // The offsets are measured once, on the first call, from a probe that is gone when the lambda
  // returns. Only numbers are kept, and they hold for every entry because all entries share one
  // layout.
  static const EntryOffsets offsets = [] {
    EVorClassEntry probe;
    return EntryOffsets{At(probe, &probe.fID),
                        At(probe, &probe.fTemporary),
                        At(probe, &probe.fObjectCount),
                        At(probe, &probe.fTargetLocation),
                        At(probe, &probe.fAddLocation),
                        At(probe, &probe.fSubclasses),
                        At(probe, &probe.fSubclasses.fCount),
                        At(probe, &probe.fSubclasses.fMark),
                        At(probe, &probe.fIndexCount),
                        At(probe, &probe.fIndices[0]),
                        At(probe, &probe.fLocks),
                        At(probe, &probe.fLocks.fMark)};
  }();
  return offsets;
}

// These offsets count from the start of one slot; the list member adds the position of the slot
// within the entry.
struct IndexOffsets {
  VorLong mark, root, classID, ownerID, order, useCount, rebuild;
};

const IndexOffsets& IndexAt() {
  static const IndexOffsets offsets = [] {
    EVorClassIndex probe;
    return IndexOffsets{At(probe, &probe.fMark),    At(probe, &probe.fRoot),
                        At(probe, &probe.fClassID), At(probe, &probe.fOwnerID),
                        At(probe, &probe.fOrder),   At(probe, &probe.fUseCount),
                        At(probe, &probe.fRebuild)};
  }();
  return offsets;
}

// Counted from the start of the subclass head, unlike `subclassCount` and `subclassMark` in
// EntryOffsets, which reach the same fields from the start of the entry.
struct SubclassOffsets {
  VorLong mark, root, count;
};

const SubclassOffsets& SubclassAt() {
  static const SubclassOffsets offsets = [] {
    EVorClassSubclass probe;
    return SubclassOffsets{At(probe, &probe.fMark), At(probe, &probe.fRoot), At(probe, &probe.fCount)};
  }();
  return offsets;
}

// The old layouts keep a 16-bit count in one byte: reading puts the byte's
// value into the count, writing stores the count's low byte.
class CByteCountMember : public CVorCharMember {
 public:
  using CVorCharMember::CVorCharMember;

  void readObject(void* object, CVorStream* stream, CVorPersistBase*) override {
    // The cast to unsigned char keeps counts above 127 positive: a stored byte 0xC8 gives 200,
    // where a sign-extended char would give 0xFFC8, that is 65480. Both bytes of the 16-bit field
    // are then written, so nothing of an earlier value remains.
    const VorUShort count = static_cast<unsigned char>(stream->readChar(getTag()));
    // With a negative offset there is no field to fill, but the byte has already been taken from
    // the stream, so the members after it still read from the right position.
    if (getOffset() >= 0) std::memcpy(static_cast<char*>(object) + getOffset(), &count, sizeof count);
  }
  void writeObject(const void* object, CVorStream* stream) override {
    // The 0 is what gets written when the offset is negative; the byte goes out either way, so the
    // stored length does not depend on whether a field exists.
    VorUShort count = 0;
    if (getOffset() >= 0) std::memcpy(&count, static_cast<const char*>(object) + getOffset(), sizeof count);
    stream->writeChar(char(count & 0xFF), getTag());
  }
};

// `member` only in the format versions first .. last (every user format).
CVorFormatMember* Versions(CVorMember* member, VorULong first, VorULong last) {
  return new CVorFormatMember(member, 0, kAnyUserFormat, first, last);
}

// `current` from 0x600 on, else `old` up to 0x501, in one list position.
CVorFormatMember* CurrentElseOld(CVorMember* current, CVorMember* old) {
  // Both alternatives are normally given the same field, so code working on the record in memory
  // need not know which form was read. Version 0x600 selects `current`, 0x501 selects `old`.
  CVorFormatMember* member = Versions(current, kVorCurrentFormat, kLastVersion);
  member->addAlternative(Versions(old, 0, kLastOldVersion));
  return member;
}

// Builds a chain of members in order. A format member is linked by its own
// link only, so that its wrapped member's link stays clear.
class Chain {
 public:
  Chain& operator<<(CVorMember* member) {
    if (fLast == nullptr) {
      fFirst = member;
    } else {
      // The qualified name calls the base class's setNext even where the member's own class
      // overrides it. A plain call could run a wrapper's override and pass the link on to the
      // wrapped member.
      fLast->CVorMember::setNext(member);
    }
    fLast = member;
    return *this;
  }
  CVorMember* first() const { return fFirst; }

 private:
  CVorMember* fFirst = nullptr;
  CVorMember* fLast = nullptr;
};

// The version of the format a stream reads (none: the current one).
VorULong InputVersion(const CVorStream* stream) {
  // A stream without an input format counts as current, so the repairs made for old layouts are
  // not applied to what it reads.
  const CVorFormat* format = stream->getInputFormat();
  return format == nullptr ? kVorCurrentFormat : format->fFormatVersion;
}

// A reserved length of `count` records of `length` bytes; a count from a
// damaged format block that does not fit is refused.
VorLong Reserved(VorLong length, uint64_t count) {
  // The product is formed in 64 bits, so it can be compared with the 32-bit limit before it is
  // narrowed. A negative length counts as 0. For example, 8 slots of 32 bytes reserve 256 bytes.
  const uint64_t total = uint64_t(length < 0 ? 0 : length) * count;
  if (total > uint64_t(INT32_MAX)) VorFail("OS Error!");
  return VorLong(total);
}

// Drops a loaded root: it loses its parent first, so that nothing it
// releases on the way reaches the entry's node.
void Drop(const EVorHead& head) {
  CVorCollection* root = head.getLoadedRoot();
  if (root != nullptr) root->setParent(nullptr);
  // Only the loaded root goes. The head's Mark is left alone, so a stored tree can be loaded again
  // later through the same head.
  head.fRoot = nullptr;
}

// The slots in use; a count past the array is a damaged entry.
VorLong SlotsInUse(const EVorClassEntry& entry) {
  // Loops over the slots in use take their limit from here, so a damaged count is refused before
  // it can index past the 8 slots.
  if (entry.fIndexCount > EVorClassEntry::kMaxIndexes) VorFail("OS Error!");
  return entry.fIndexCount;
}

// Moves the reference of `from` into `to` (ID and loaded object); `from`
// is left empty. The owners stay.
void MoveLocation(const CVorIDSwizzler& to, const CVorIDSwizzler& from) {
  // `to` takes over the loaded object before `from` lets go of it. The two must be different
  // references: with the same one on both sides, the last two steps would wipe what was just
  // stored.
  to.setStoredID(from.getStoredID());
  to.setLoaded(from.getLoaded());
  from.setLoaded(nullptr);
  from.setStoredID(0);
}

void ShareLocation(const CVorIDSwizzler& to, const CVorIDSwizzler& from) {
  // Both references name the same location afterwards and `from` keeps its own; fill() relies on
  // this, while update() uses MoveLocation.
  to.setStoredID(from.getStoredID());
  to.setLoaded(from.getLoaded());
}

}  // namespace

// --- the records -------------------------------------------------------------------------

CVorRecordMember* EVorClassSubclass::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                    CVorRecordMember* more) {
  const SubclassOffsets& at = SubclassAt();
  Chain chain;
  // The order of the chain is the order in the stream: the count comes directly after the mark.
  // Moving a member changes the stored form.
  chain << new CVorMarkMember(at.mark, kMarkTag, "Mark") << VorPointerMember(at.root, kRootTag, "Root")
        << CurrentElseOld(new TVorTypeMember<PVorShortType>(at.count, kCountTag, "Subclass Count"),
                          new CByteCountMember(at.count, kCountTag, "Old Subclass Count"));
  return VorFinishRecord(chain.first(), more, offset, tag, name);
}

CVorRecordMember* EVorClassIndex::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                 CVorRecordMember* more) {
  const IndexOffsets& at = IndexAt();
  Chain chain;
  // The slot's mark appears twice at one offset, under two tags: in front of the Class ID for the
  // current format and behind it for versions up to 0x501. The version ranges do not overlap, so a
  // given version uses only one of them. Use Count and Rebuild are wrapped as transient because
  // they describe the state in memory and not the file.
  chain << Versions(new CVorMarkMember(at.mark, kMarkTag, "Mark"), kVorCurrentFormat, kLastVersion)
        << Versions(VorPointerMember(at.root, kRootTag, "Root"), kVorCurrentFormat, kLastVersion)
        << new CVorClassIDMember(at.classID, kClassIDTag, "Class ID")
        << Versions(new CVorMarkMember(at.mark, kOldMarkTag, "Old Mark"), 0, kLastOldVersion)
        << Versions(new TVorTypeMember<PVorLongType>(at.ownerID, kOwnerIDTag, "Owner ID"),
                    kFirstOwnerVersion, kLastVersion)
        << new CVorOrderMember(at.order, kOrderTag, "Index Order")
        << new CVorTransientMember(new TVorTypeMember<PVorShortType>(at.useCount, kUseCountTag, "Use Count"))
        << new CVorTransientInitMember(new TVorTypeMember<PVorBooleanType>(at.rebuild, kRebuildTag, "Rebuild"));
  return VorFinishRecord(chain.first(), more, offset, tag, name);
}

CVorRecordMember* EVorClassEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                 CVorRecordMember* more) {
  const EntryOffsets& at = EntryAt();
  // The list is kept in a variable because its count member can only be attached once the whole
  // record has been built.
  auto* indices = new CVorClassIndexMember(at.indices, kMaxIndexes, kIndicesTag, "Indices",
                                           EVorClassIndex::CreateMetadata(0, 0, "", nullptr));
  Chain chain;
  // The stored order differs between versions, so the ID and the Object Count are listed twice,
  // each pair over a single field: near the front for the current format and after the counts for
  // the old ones. In both cases the ID and the Index Count must come before `indices`: the slot
  // list needs the count to know how many slots to read, and takes the ID as owner for layouts
  // without an Owner ID.
  chain << Versions(new TVorTypeMember<PVorLongType>(at.id, kIDTag, "ID"), kVorCurrentFormat, kLastVersion)
        << new TVorTypeMember<PVorBooleanType>(at.temporary, kTemporaryTag, "Temporary")
        << Versions(new TVorTypeMember<PVorULongType>(at.objectCount, kObjectCountTag, "Object Count"),
                    kVorCurrentFormat, kLastVersion)
        << Versions(new CVorIDSwizzlerMember(at.target, kTargetLocationTag, "Target Location", kLocationClassID),
                    kFirstLocationVersion, kLastVersion)
        << Versions(new CVorIDSwizzlerMember(at.add, kAddLocationTag, "Add Location", kLocationClassID),
                    kFirstLocationVersion, kLastVersion)
        << CurrentElseOld(EVorClassSubclass::CreateMetadata(at.subclasses, EVorClassSubclass::kTag,
                                                            "Subclasses", nullptr),
                          new CByteCountMember(at.subclassCount, EVorClassSubclass::kTag, "Old Subclass Count"))
        << CurrentElseOld(new TVorTypeMember<PVorShortType>(at.indexCount, kIndexCountTag, "Index Count"),
                          new CByteCountMember(at.indexCount, kIndexCountTag, "Old Index Count"))
        << Versions(new TVorTypeMember<PVorLongType>(at.id, kOldIDTag, "Old ID"), 0, kLastOldVersion)
        << Versions(new TVorTypeMember<PVorULongType>(at.objectCount, kObjectCountTag, "Old Object Count"), 0,
                    kLastOldVersion)
        << Versions(new CVorMarkMember(at.subclassMark, kOldSubclassMarkTag, "Old Subclass Mark"), 0,
                    kLastOldVersion)
        << Versions(new CVorMarkMember(at.locksMark, kOldLocksMarkTag, "Old Locks Mark"), 0, kLastOldVersion)
        << indices
        << Versions(EVorHead::CreateMetadata(at.locks, kLocksTag, "Locks", nullptr), kVorCurrentFormat,
                    kLastVersion);
  // The Index Count is looked up by tag in the finished record, so this step has to come before
  // the list is given its count member.
  CVorRecordMember* record = VorFinishRecord(chain.first(), more, offset, tag, name);
  // The 16-bit Index Count counts the slots in every version.
  indices->setCountMember(record->getEmbeddedMemberByTag(kIndexCountTag));
  return record;
}

CVorClassIndexMember::~CVorClassIndexMember() noexcept(false) {}

VorLong CVorClassIndexMember::getFileLength(const void* object, const CVorFormat* format) const {
  // Slot 0 is measured for all slots, so the reserved length does not change with the Index Count
  // and entries keep a fixed distance in the file.
  const VorLong slot = getEntryMember()->getFileLength(entryAddress(object, 0), format);
  return Reserved(slot, format == nullptr ? EVorClassEntry::kMaxIndexes : format->fIndexesPerClass);
}

void CVorClassIndexMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  TVorListMember<EVorClassIndex>::readObject(object, stream, owner);
  // `object` is the whole entry and not the slot array, since the list member applies its own
  // offset; this is how the checks below reach both the count and the entry's ID.
  auto* entry = static_cast<EVorClassEntry*>(object);
  // A leaf that owns its objects holds each one itself, once; an inverted
  // index holds an entry per value. Both flags on one slot are damage, and
  // on the extent every add would go through the invert callback and leave
  // the object in no leaf at all.
  for (VorLong j = 0; j < SlotsInUse(*entry); ++j) {
    const VorClassID id = entry->fIndices[j].fClassID;
    if (CVorIndexID::OwnsObjects(id) && (id & CVorIndexID::kInvertedFlag) != 0) VorFail("OS Error!");
  }
  // 0x300 is the last version that goes on from here; from 0x301 on the Owner IDs came from the
  // file and must not be overwritten.
  if (InputVersion(stream) > kLastOwnerlessVersion) return;
  // The oldest layouts store no owner: every index belongs to the entry's
  // own class (its ID is read before the slots).
  for (VorLong j = 0; j < SlotsInUse(*entry); ++j) entry->fIndices[j].fOwnerID = entry->fID;
}

CVorClassEntryMember::~CVorClassEntryMember() noexcept(false) {}

VorLong CVorClassEntryMember::getFileLength(const void* object, const CVorFormat* format) const {
  // As with the slots, the first entry is measured for all: 16 entries of 285 bytes reserve 4560
  // bytes, however many are in use.
  const VorLong entry = getEntryMember()->getFileLength(entryAddress(object, 0), format);
  return Reserved(entry, format == nullptr ? CVorClass::kCapacity : format->fClassEntriesPerNode);
}

void CVorClassEntryMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  TVorListMember<EVorClassEntry>::readObject(object, stream, owner);
  VorLong count = 0;
  getCount(object, &count);
  VorLong previous = 0;
  for (VorLong i = 0; i < count; ++i) {
    // The conversion to a signed number gives the order of the catalogue: 0xC6000027 is negative
    // and comes before 0x00000010.
    const VorLong id = VorLong(static_cast<const EVorClassEntry*>(entryAddress(object, i))->fID);
    // The first entry is not compared with `previous`, because its ID may be negative and would
    // fail against the initial 0. Equal neighbours fail as well, so no class can appear twice in a
    // node.
    if (id == 0 || (i > 0 && id <= previous)) VorFail("OS Error!");
    previous = id;
  }
}

// --- the entry ---------------------------------------------------------------------------

EVorClassEntry::EVorClassEntry() = default;

EVorClassEntry::~EVorClassEntry() {
  Drop(fLocks);
  // All 8 slots are visited, not just those in use, because fill() can lower the Index Count and
  // leave roots in the slots above it. Not asking SlotsInUse() also means that a damaged count
  // cannot raise an error during destruction.
  for (VorLong j = kMaxIndexes - 1; j >= 0; --j) Drop(fIndices[j]);
  Drop(fSubclasses);
  fAddLocation.setLoaded(nullptr);
  fTargetLocation.setLoaded(nullptr);
}

void EVorClassEntry::setContainer(CVorPersistBase* node) {
  fTargetLocation.setOwner(node);
  fAddLocation.setOwner(node);
  // Unused slots are linked too. The subclass head has no link of its own, so the subclass tree,
  // node() and database() all go through slot 0, even when the Index Count is 0.
  for (EVorClassIndex& slot : fIndices) slot.fNode = node;
}

void EVorClassEntry::update(CVorCollection* node, const EVorClassEntry* other) {
  // Moving an entry onto itself would empty it: MoveLocation clears its source last, which here
  // would be the target as well.
  if (other == this) return;
  fID = other->fID;
  fTemporary = other->fTemporary;
  fObjectCount = other->fObjectCount;
  MoveLocation(fTargetLocation, other->fTargetLocation);
  MoveLocation(fAddLocation, other->fAddLocation);
  fSubclasses.update(node, &other->fSubclasses);
  // The count belongs to the derived subclass record, so it is copied separately from the head.
  fSubclasses.fCount = other->fSubclasses.fCount;
  const VorLong count = SlotsInUse(*other);
  // This has to run before the Index Count is overwritten, because the old count tells which slots
  // are surplus: going from 5 slots to 3 drops the roots of slots 3 and 4.
  for (VorLong j = count; j < SlotsInUse(*this); ++j) Drop(fIndices[j]);
  fIndexCount = other->fIndexCount;
  for (VorLong j = 0; j < count; ++j) {
    EVorClassIndex& slot = fIndices[j];
    const EVorClassIndex& source = other->fIndices[j];
    // The slot passes its own node link and does not take the source's, since the moved tree now
    // belongs under the node that holds this entry.
    slot.EVorHeadHeavy::update(slot.fNode, &source);
    slot.fOwnerID = source.fOwnerID;
    slot.fOrder = source.fOrder;
    slot.fRebuild = source.fRebuild;
    slot.fUseCount = source.fUseCount;
  }
}

void EVorClassEntry::fill(EVorClassEntry* other) {
  // No node is passed in and no owner or node link is changed here; those remain whatever
  // setContainer() last made them.
  if (other == this) return;
  fID = other->fID;
  fObjectCount = other->fObjectCount;
  fTemporary = other->fTemporary;
  ShareLocation(fTargetLocation, other->fTargetLocation);
  ShareLocation(fAddLocation, other->fAddLocation);
  fSubclasses.fill(&other->fSubclasses);
  fSubclasses.fCount = other->fSubclasses.fCount;
  const VorLong count = SlotsInUse(*other);
  fIndexCount = other->fIndexCount;
  for (VorLong j = 0; j < count; ++j) {
    EVorClassIndex& slot = fIndices[j];
    EVorClassIndex& source = other->fIndices[j];
    slot.EVorHeadHeavy::fill(&source);
    slot.fOwnerID = source.fOwnerID;
    slot.fOrder = source.fOrder;
    slot.fRebuild = source.fRebuild;
    slot.fUseCount = source.fUseCount;
  }
  fLocks.fill(&other->fLocks);
}

void EVorClassEntry::forgetChildren() {
  Drop(fSubclasses);
  for (VorLong j = 0; j < SlotsInUse(*this); ++j) {
    Drop(fIndices[j]);
    // The count is no longer known once the trees are let go, so it returns to its "not yet
    // counted" value.
    fIndices[j].fUseCount = -1;
  }
}

bool EVorClassEntry::commit(CVorContainerStream* stream, VorLong index, bool force, bool move, bool deep) {
  // The current object class is the entry's for as long as the trees are committed; the saved
  // value puts the earlier one back on every way out, an error included.
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, fID);
  bool changed = fSubclasses.commit(stream, kSubclassTreeID, fIndices[0].fNode, index, force, move, deep);
  for (VorLong j = 0; j < SlotsInUse(*this); ++j) {
    EVorClassIndex& slot = fIndices[j];
    // Each slot's commit is called whatever `changed` already holds; folding it into a
    // short-circuit expression would leave the later trees uncommitted after the first change.
    if (slot.commit(stream, slot.fNode, index, force, move, deep)) changed = true;
  }
  return changed;
}

void EVorClassEntry::revert(CVorClass*, VorLong) {
  // The trees are read again from the file when next needed; what was
  // changed in memory is forgotten with them.
  for (VorLong j = 0; j < SlotsInUse(*this); ++j) Drop(fIndices[j]);
  // purge() lets go of the loaded location only; the stored ID stays, so the location can be
  // loaded again.
  fTargetLocation.purge();
  fAddLocation.purge();
  Drop(fSubclasses);
}

void EVorClassEntry::convert(CVorFormat* from, CVorFormat* to, VorLong index) {
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, fID);
  fSubclasses.convert(from, to, kSubclassTreeID, fIndices[0].fNode, index);
  for (VorLong j = 0; j < SlotsInUse(*this); ++j) {
    // A file without Owner IDs is read back with the entry's own ID as the owner of every slot, so
    // an index owned by another class would silently change its owner. That is why such a slot is
    // refused below.
    EVorClassIndex& slot = fIndices[j];
    // The oldest layouts have no Owner ID: an inherited index cannot be
    // stored in them.
    if (to != nullptr && to->fFormatVersion <= kLastOwnerlessVersion && slot.fOwnerID != fID)
      VorFail("OS Error!");
    // The slots can differ in their orders, so the sort order is set again before each slot's tree
    // is converted.
    CVorMetaClassBase::FSysOrder = slot.fOrder;
    slot.convert(from, to, slot.fNode, index);
  }
}

bool EVorClassEntry::purge(VorLong* budget) const {
  bool answer = true;
  // Going from the last slot to the first leaves the extent in slot 0 until last, so a small
  // budget is spent on the other indexes first.
  for (VorLong j = SlotsInUse(*this) - 1; j >= 0; --j) {
    if (fIndices[j].purge(budget)) {
      // A budget of 0 ends the work at once. The answer is then false even if every tree so far
      // was released, because the remaining ones have not been looked at.
      if (*budget == 0) return false;
    } else {
      answer = false;
    }
  }
  if (fSubclasses.purge(budget)) {
    if (*budget == 0) return false;
  } else {
    answer = false;
  }
  const bool desperate = *budget > 0 && CVorRecyclable::GetDesperation() > 3;
  // While the tree of slot 0 is still loaded, the locations are kept as well. Only a positive
  // budget together with a desperation above 3 lets them go regardless.
  if (!desperate && fIndices[0].getLoadedRoot() != nullptr) return false;
  fTargetLocation.purge();
  fAddLocation.purge();
  return answer;
}

void EVorClassEntry::getSubclassRoot(TVorSwizzler<CVorCollection>& root, VorLong index, bool create,
                                     CVorPersistGate* gate) const {
  // The tree class is fixed for subclass lists, and the owner comes from slot 0, so setContainer()
  // must have run before.
  fSubclasses.getRoot(root, kSubclassTreeID, fIndices[0].fNode, create, index, gate);
}

void EVorClassEntry::getIndexRoot(TVorSwizzler<CVorCollection>& root, VorLong slot, VorLong index,
                                  bool create, CVorPersistGate* gate) const {
  // The limit is the Index Count and not the array size: with 3 slots in use, 0 .. 2 are accepted,
  // and 3 is refused although the slot exists in memory.
  if (slot < 0 || slot >= SlotsInUse(*this)) VorFail("OS Error!");
  const EVorClassIndex& head = fIndices[slot];
  head.getRoot(root, head.fClassID, head.fNode, create, index, gate);
}

// The link is held as a CVorParent, so the cast checks the real type: the answer is null without a
// link and also when the holder is not a CVorClass.
CVorClass* EVorClassEntry::node() const { return dynamic_cast<CVorClass*>(fIndices[0].fNode); }

CVorDatabase* EVorClassEntry::database() const {
  return fIndices[0].fNode == nullptr ? nullptr : fIndices[0].fNode->getDatabase();
}
