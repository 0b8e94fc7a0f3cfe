// VorIDIndex.cpp: the ID index, the leaf of a class extent.
#include "trees/VorIDIndex.h"

#include "objects/VorFieldOffset.h"
#include "objects/VorFormatRules.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStream.h"
#include "storage/VorStream.h"
#include "trees/VorIDLeaf.h"

CVorRecordMember* CVorIDIndex::FMembers = nullptr;

namespace {

constexpr VorTag kEntryMarkTag = 0xF2C00000u;

VorLong EntriesOffset() {
  static const VorLong offset = [] {
    CVorIDIndex probe;
    return VorFieldOffset(probe, probe.getEntry(0));
  }();
  return offset;
}

}  // namespace

CVorIDIndex::CVorIDIndex() = default;

CVorIDIndex::~CVorIDIndex() noexcept(false) {
  for (VorLong i = 0; i < getCount(); ++i)
    if (fEntries[i].fPointer != nullptr) fEntries[i].fPointer->setParent(nullptr);
}

void CVorIDIndex::New(CVorSwizzler& result) { result = new CVorIDIndex; }

CVorRecordMember* CVorIDIndex::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorRecordMember* entry = EVorEntryDirect::CreateMetadata(0, 0, "", nullptr);
  auto* list = new CVorIDIndexListMember(EntriesOffset(), kCapacity, kVorEntryListTag, "Entry", entry);
  return VorIDLeafRecord(record, classID, kClassID, "CVorIDIndex", list);
}

void CVorIDIndex::KeyManager(void* result, VorULong selector, const void* a, const void* b,
                             const void* c) {
  if (VorIDLeafKeyManager(result, selector, a, b, c)) return;
  // Other selectors ('vgek', the hash node's) give the ID the argument
  // points to: an entry's first field is its ID.
  if (a == nullptr) return;
  *static_cast<TVorSwizzler<CVorKey>*>(result) = new CVorIDKey(*static_cast<const VorLong*>(a));
}

// --- entries ------------------------------------------------------------------------------

void CVorIDIndex::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  TVorSwizzler<CVorCollection> hold(const_cast<CVorIDIndex*>(this));
  CVorPersistGate gate(kVorGateSearch);
  entry(index).getObject(object, hold, index, &gate, false);
}

void CVorIDIndex::updateEntry(VorLong index, const EVorEntry* source) {
  const auto* from = static_cast<const EVorEntryDirect*>(source);
  EVorIDIndexEntry& slot = entry(index);
  TVorSwizzler<CVorPersistBase> object = from->fPointer;
  const VorObjectID id = from->fID;
  const VorMark mark = from->fMark;
  // The object moves: the source lets go of it (a move onto itself keeps
  // it).
  if (from != &slot) from->fPointer = nullptr;
  slot.fID = id;
  slot.fMark = mark;
  slot.fPointer = object;
  // An object that lives in another database keeps its parent.
  if (object != nullptr && !(getMark() != 0 && mark == 0)) object->setParent(this);
}

void CVorIDIndex::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  TVorSwizzler<CVorPersistBase> hold(object);
  if (getMark() != 0 && object->getMark() == 0) {
    object->setParent(this);
    object->add(verb.fDatabase);
  }
  EVorEntryDirect fresh;
  fresh.fill(object);
  // An object stored in another database is only linked from here: its
  // entry keeps no place of this file, so a commit never writes it here.
  if (CVorCollection::LivesElsewhere(verb, object)) fresh.fMark = 0;
  insertEntry(verb, index, &fresh, nullptr);
}

void CVorIDIndex::cloneEntry(VorLong index, const EVorEntry*, const CVorPersistBase* object) {
  CVorSwizzler made;
  object->getAnother(made, nullptr);
  auto* copy = dynamic_cast<CVorPersistBase*>(made.get());
  if (copy == nullptr) VorFail("OS Error!");
  copy->update(object);
  copy->setParent(this);
  if (getMark() != 0) copy->add(getDatabase());
  entry(index).fill(copy);
}

VorLong CVorIDIndex::forgetChildren(VorLong index) const {
  EVorIDIndexEntry& slot = entry(index);
  bool answer = false;
  if (slot.fPointer != nullptr && (slot.fMark != 0) != (getMark() == 0)) {
    slot.fMark = 0;
    answer = true;
  }
  slot.fPointer = nullptr;
  return answer ? 1 : 0;
}

VorLong CVorIDIndex::getChildOffset(const CVorPersistBase* child) const {
  for (VorLong i = 0; i < getCount(); ++i)
    if (fEntries[i].fPointer == child) return i;
  return -1;
}

// --- life in a database -----------------------------------------------------------------

bool CVorIDIndex::add(CVorDatabase* database) {
  CVorNode::add(database);
  for (VorLong i = 0; i < getCount(); ++i) fEntries[i].add(database);
  return true;
}

void CVorIDIndex::remove(CVorDatabase* database) {
  TVorSwizzler<CVorCollection> hold(this);
  for (VorLong i = 0; i < getCount(); ++i) fEntries[i].remove(this, i, database);
  CVorPersistBase::remove(database);
}

bool CVorIDIndex::revert(CVorDatabase* database) {
  for (VorLong i = 0; i < getCount(); ++i) fEntries[i].revert();
  return CVorPersistBase::revert(database);
}

bool CVorIDIndex::commit(CVorContainerStream* stream, bool force, bool move, bool deep) {
  if (isBusy()) return false;
  TVorSwizzler<CVorCollection> hold(this);
  bool result = false;
  if (deep)
    for (VorLong i = 0; i < getCount(); ++i)
      if (fEntries[i].commit(this, i, stream, force, move, deep)) result = true;
  if (CVorPersistBase::commit(stream, force, move, deep)) result = true;
  return result;
}

VorMark CVorIDIndex::convert(CVorFormat* from, CVorFormat* to) {
  TVorSwizzler<CVorCollection> hold(this);
  bool changed = false;
  for (VorLong i = 0; i < getCount(); ++i)
    if (fEntries[i].convert(this, i, from, to)) changed = true;
  const VorMark mark = CVorPersistBase::convert(from, to);
  if (changed) setDirty(kVorChanged, nullptr);
  return mark;
}

bool CVorIDIndex::purge(CVorSwizzler& holder, VorLong* budget) const {
  if (isBusy()) return false;
  const bool allPurged = purgeRememberedRound(budget, [this, budget](VorLong i) {
    CVorPersistGate gate(kVorGateSearch);
    const EVorEntryDirect& entry = fEntries[i];
    if (!gate.needsPurging(this, i, entry.fPointer)) return kPurgeDone;
    const CVorPersistBase* object = entry.fPointer.get();
    const VorLong before = CVorRecyclable::FCacheUsed;
    if (entry.purge(budget)) return kPurgeDone;
    // A dirty object stays at every level until it is written or
    // reverted, when its members had nothing to give back either.
    const bool stays = object->getDirtyState() != 0 && object->membersPurgeNothing() &&
                       CVorRecyclable::FCacheUsed == before;
    return stays ? VorLong(kVorDesperationHigh) : kPurgeHeld;
  });
  if (allPurged && CVorRecyclable::GetDesperation() > 0) return CVorPersistBase::purge(holder, budget);
  return false;
}

VorLong CVorIDIndex::staysThrough(VorDesperation level) const {
  if (isBusy() || !roundStays(level)) return -1;
  // With every entry done the leaf itself goes from desperation 1 on,
  // unless it is dirty.
  if (!rememberedAnswer() || (getDirtyState() != 0 && membersPurgeNothing())) return rememberedThrough();
  return level == kVorDesperationNone ? VorLong(kVorDesperationNone) : -1;
}

// --- stored form ------------------------------------------------------------------------

void CVorIDIndex::writeObject(CVorStream* stream, VorTag) {
  if (!stream->isFilterStream()) stream->writeUShort(getFlags(), kVorFlagsTag);
  if (VorObjectsHaveVersion(stream->getOutputFormat())) stream->writeULong(getVersion(), kVorVersionTag);
  const VorLong count = getCount();
  stream->writeShort(VorShort(count), kEntryCountTag);
  const bool container = stream->isContainerStream();
  for (VorLong i = 0; i < count; ++i) {
    stream->writeID(fEntries[i].fID, kVorObjectIDTag);
    if (container) static_cast<CVorContainerStream*>(stream)->writeMark(fEntries[i].fMark, kEntryMarkTag);
  }
}

void CVorIDIndex::readObject(CVorStream* stream, VorTag) {
  if (!stream->isFilterStream())
    setFlags(VorUShort((stream->readUShort(kVorFlagsTag) & ~kClearedByRead) | kReadFieldValue));
  setVersion(1);
  if (VorObjectsHaveVersion(stream->getInputFormat())) setVersion(stream->readULong(kVorVersionTag));
  const VorShort count = stream->readShort(kEntryCountTag);
  // The count comes from the file: outside 0 .. 32 it would index past the
  // entries.
  if (count < 0 || count > kCapacity) VorFail("OS Error!");
  for (VorLong i = 0; i < getCount(); ++i)
    if (fEntries[i].fPointer != nullptr) fEntries[i].fPointer->setParent(nullptr);
  const CVorFormat* format = stream->getInputFormat();
  const bool markFirst = format != nullptr && format->fFormatVersion <= 0x5FF;
  auto* container = stream->isContainerStream() ? static_cast<CVorContainerStream*>(stream) : nullptr;
  for (VorLong i = 0; i < kCapacity; ++i) {
    EVorIDIndexEntry& slot = fEntries[i];
    slot.fPointer = nullptr;
    slot.fID = 0;
    slot.fMark = 0;
    if (i >= count) continue;
    if (markFirst && container != nullptr) container->readMark(slot.fMark, kEntryMarkTag);
    slot.fID = stream->readID(kVorObjectIDTag);
    if (!markFirst && container != nullptr) container->readMark(slot.fMark, kEntryMarkTag);
    // Lookups search the leaf by ID while an add of a new (highest) ID goes
    // after the last entry: an ID of 0, or one below the one before, would
    // hide what is added from every later lookup.
    if (slot.fID <= 0 || (i > 0 && slot.fID < fEntries[i - 1].fID)) VorFail("OS Error!");
  }
  loadCount(count);
  if (getPurgeCursor() >= count) setPurgeCursor(0);
}
