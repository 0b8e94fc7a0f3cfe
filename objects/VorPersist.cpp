// VorPersist.cpp: the persistent object base and its life in a database.
#include "objects/VorPersist.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "objects/VorBusyGuard.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorFreeListSeams.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorObjectIDMember.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTransientMember.h"
#include "objects/VorTypeMember.h"
#include "objects/VorVersionMember.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "storage/VorStream.h"
#include "text/VorString.h"

// Gives persistent objects their memory, their access to fields by tag, their stored form and
// their life in a database. The mark is the hinge: it is 0 while an object has no place in the
// file, add sets it, remove clears it, and commit and convert may move it. Field work is delegated
// to the class's record member, which must exist first (VorPersistStaticInit builds the base's).
// Changes to stored objects run under a CVorPersistGate and are reported through setDirty, and a
// value that is an index key changes between leaving and re-entering its index.
bool g_ConvertingVorJXT = false;

// Null until VorPersistStaticInit runs and again after VorPersistCleanupMembers; members() fails
// in between.
CVorRecordMember* CVorPersistBase::FMembers = nullptr;
// Blocks obtained here are released with std::free in operator delete, so a replacement must
// return memory that std::free accepts.
void* (*CVorPersistBase::FSystemAllocate)(size_t) = &std::malloc;

namespace {

// A length raised to the next multiple of 8, as the free list keeps extents.
VorLong RoundedLength(VorLong length) { return (length + 7) & ~VorLong(7); }

// Byte offsets of the base's fields, taken once from an object on the stack.
struct FieldOffsets {
  VorLong refCount;
  VorLong id;
  VorLong version;
  VorLong mark;
};

}  // namespace

// --- construction and allocation ------------------------------------------------------

CVorPersistBase::CVorPersistBase() : fVersion(1), fMark(0), fFlags(kNewFlags) {}

// A copy starts outside any database: version 1, mark 0, ID 0 and just the flags in kCopiedFlags.
// Since the ID is 0, add will give the copy one of its own instead of letting it share the
// source's.
CVorPersistBase::CVorPersistBase(const CVorPersistBase& other)
    : CVorParent(other), fVersion(1), fMark(0), fFlags(VorUShort(other.fFlags & kCopiedFlags)) {
  CVorRefCntID::setID(0);
}

CVorPersistBase::~CVorPersistBase() noexcept(false) { setParent(nullptr); }

// Each block is charged to CVorRecyclable::FCacheUsed by its exact size, and operator delete takes
// the same size off again. MakeRoomFor runs before the allocation, so recycling gets its chance
// before the new bytes count.
void* CVorPersistBase::operator new(size_t size) {
  const VorLong bytes = VorLong(size);
  CVorRecyclable::MakeRoomFor(bytes);
  void* block = FSystemAllocate(size);
  while (block == nullptr) {
    // The system has no memory: recycle (all passes, up to the most
    // desperate) and retry while that still frees something.
    VorLong before = CVorRecyclable::FCacheUsed;
    CVorRecyclable::Recycle(bytes);
    block = FSystemAllocate(size);
    // If 5000 bytes were in use before the pass and 4200 after it, a failed allocation goes round
    // again; if the figure is still 5000, no progress was made and the loop ends in VorFail.
    if (block == nullptr && CVorRecyclable::FCacheUsed >= before) VorFail("Out of memory!");
  }
  // Clearing happens before the constructor runs, so bytes that no constructor sets hold zero
  // instead of leftovers.
  if (g_ConvertingVorJXT) std::memset(block, 0, size);
  CVorRecyclable::FCacheUsed += bytes;
  return block;
}

void CVorPersistBase::operator delete(void* block, size_t size) {
  if (block == nullptr) return;
  // The size must be the one operator new was given, or the running total drifts; the virtual
  // destructor makes the compiler pass the size of the complete object.
  CVorRecyclable::FCacheUsed -= VorLong(size);
  std::free(block);
}

// --- fields and members -------------------------------------------------------------------

namespace {

// Declared ahead because the definition needs OffsetProbe, a class derived from this base, which
// stands further down.
const FieldOffsets& Offsets();

}  // namespace

CVorRecordMember* CVorPersistBase::members() const {
  // getMembers gives the address of the class's variable, not the record itself, so a record built
  // after the class was set up is still found here.
  CVorRecordMember* record = *getMembers();
  if (record == nullptr) VorFail("A persistent class has no member record!");
  return record;
}

VorLong CVorPersistBase::RefCountOffset() { return Offsets().refCount; }
VorLong CVorPersistBase::IDOffset() { return Offsets().id; }
VorLong CVorPersistBase::VersionOffset() { return Offsets().version; }
VorLong CVorPersistBase::MarkOffset() { return Offsets().mark; }

CVorRecordMember** CVorPersistBase::getMembers() const { return &FMembers; }

CVorMember* CVorPersistBase::getMemberByTag(VorTag tag) const {
  return members()->getEmbeddedMemberByTag(tag);
}

CVorMember* CVorPersistBase::getMemberByName(const char* name) const {
  return members()->getEmbeddedMemberByName(name);
}

CVorMember* CVorPersistBase::getMemberByOffset(VorLong offset) const {
  return members()->getMemberByOffset(offset);
}

// Every lock needs its unlockAllMembers on the throwing path as well; setID and reindexed show the
// pattern.
void CVorPersistBase::lockAllMembers() { members()->lockAll(this); }

void CVorPersistBase::unlockAllMembers() { members()->unlockAll(this); }

VorLong CVorPersistBase::getFileLength(const CVorFormat* format) const {
  // The 2 is the 16-bit flags word that writeObject puts before the members: members of 40 bytes
  // make a record of 42.
  return 2 + members()->getFileLength(this, format);
}

CVorRecordMember* CVorPersistBase::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorMember* identity = new CVorObjectIDMember(IDOffset(), kVorObjectIDTag, "Identity");
  CVorMember* version = new CVorVersionMember(VersionOffset(), kVorVersionTag, "Version");
  CVorMember* mark = new CVorTransientMember(
      new CVorMarkMember(MarkOffset(), kVorDatabaseMarkTag, "Database Mark"));
  // A Short member over the 32-bit count: its first two bytes, the low half
  // on this little-endian host. The member is never stored.
  CVorMember* count = new CVorTransientMember(new TVorTypeMember<PVorShortType>(
      RefCountOffset(), kVorReferenceCountTag, "Reference Count"));
  // The four base members are chained before JoinMembers, which takes just the head of the chain
  // and links it with the class's own record.
  identity->setNext(version);
  version->setNext(mark);
  mark->setNext(count);
  record = CVorRecordMember::JoinMembers(identity, record);
  record->setTag(classID);
  record->validate();
  CVorMember::RegisterClassMembers(record);
  // A class registered before its record is built learns it here.
  CVorMetaClassBase* metaClass = CVorMetaClassBase::FindByID(classID);
  // An unregistered class has no variable to fill, so its caller must keep the returned record, as
  // VorPersistStaticInit does.
  CVorRecordMember** variable = metaClass != nullptr ? metaClass->getMemberListVariable() : nullptr;
  if (variable != nullptr) *variable = record;
  return record;
}

void CVorPersistBase::KeyManager(void*, VorULong, const void*, const void*, const void*) {}

// --- the slots of the bases -----------------------------------------------------------------

VorClassID CVorPersistBase::getClassID() const { return kVorPersistID; }

bool CVorPersistBase::purge(CVorSwizzler& holder, VorLong* goal) const {
  // The members are purged first and may refuse; the object itself can go only after all of them
  // agreed.
  if (!members()->purge(this, goal)) return false;
  // The object lets itself go only while a goal is still open and when the holder has the one
  // reference, no change waits to be written and nobody is working on it.
  if (goal == nullptr || *goal == 0 || getRefCount() != 1 || getDirtyState() != 0 || isBusy())
    return false;
  holder = nullptr;  // the only reference: this object is gone now
  // Touches just static values and the caller's goal, because the object no longer exists. Once
  // usage is down to the recycle goal, the zero makes further purge calls with this goal stop at
  // the test above.
  if (CVorRecyclable::FCacheUsed <= CVorRecyclable::GetRecycleGoal()) *goal = 0;
  return true;
}

bool CVorPersistBase::membersPurgeNothing() const { return members()->purgesNothing(); }

void CVorPersistBase::setID(VorLong id) {
  // An unstored object is not looked up under its ID, so it takes the plain path even if it has a
  // parent with a database.
  CVorDatabase* database = fMark == 0 ? nullptr : getDatabase();
  if (database == nullptr) {
    CVorRefCntID::setID(id);
    return;
  }
  lockAllMembers();
  try {
    if (id != getID()) {
      // The order matters: the database must remove the object while it still carries the old ID
      // and add it when it carries the new one.
      VorDatabaseRemoveObject(database, this, true);
      CVorRefCntID::setID(id);
      VorDatabaseAddObject(database, this, true);
    }
  } catch (...) {
    unlockAllMembers();
    throw;
  }
  unlockAllMembers();
}

CVorDatabase* CVorPersistBase::getDatabase() const {
  CVorParent* parent = getParent();
  return parent == nullptr ? nullptr : parent->getDatabase();
}

CVorSemaphore* CVorPersistBase::getMultiSemaphore() const { return nullptr; }

bool CVorPersistBase::isPermanent() const { return fMark != 0; }

void CVorPersistBase::setDirty(unsigned char kind, CVorDatabase* database) {
  if (fMark == 0 && kind % 2 == 0) return;  // an unstored object reports 1 and 3 only
  if (database == nullptr) database = getDatabase();
  // A repeated report of the same kind stops here: an object already in state 2 (changed) does not
  // reach the database again for a second change, and reverting a clean object (0) reports
  // nothing.
  if (database == nullptr || getDirtyState() == kind) return;
  VorDatabaseObjectChanged(database, this, kind);
}

bool CVorPersistBase::isPersistObject() const { return true; }

// --- values by member tag -------------------------------------------------------------------

bool CVorPersistBase::getValue(VorTag tag, VorTypeCode type, void* value) const {
  CVorMember* member = getMemberByTag(tag);
  return member != nullptr && member->getValue(this, type, value);
}

bool CVorPersistBase::isIndexedBy(CVorDatabase* database, VorTag tag) const {
  // The mark is tested first: an object without a place in the file is in no index, whatever keys
  // its class has.
  return fMark != 0 && database != nullptr && VorDatabaseIsTagKey(database, getClassID(), tag);
}

// Runs a change to a key field with the object out of that tag's index. The entry is taken out
// while the field still holds the old value and put back with the new one. The caller must hold a
// reference to the object, since leaving the index may drop one.
template <class Change>
void CVorPersistBase::reindexed(CVorDatabase* database, VorTag tag, Change change) {
  lockAllMembers();
  VorDatabaseUnindexObject(database, this, tag);
  try {
    change();
  } catch (...) {
    // The object goes back where it was, so the index does not lose it.
    VorDatabaseIndexObject(database, this, tag);
    unlockAllMembers();
    throw;
  }
  VorDatabaseIndexObject(database, this, tag);
  unlockAllMembers();
}

template <class Change>
void CVorPersistBase::changeValue(VorTag tag, Change change) {
  TVorSwizzler<CVorPersistBase> holder;
  // getMemberInfoByTag takes the tag by reference and may alter it, so it gets a copy; the index
  // test below needs the tag as the caller gave it.
  VorTag memberTag = tag;
  CVorMember* member = getMemberInfoByTag(memberTag, holder);
  if (member == nullptr) return;
  CVorPersistBase* target = holder.get();
  // Declared before the gate because locals are destroyed in reverse order: the gate closes first,
  // and the reference is dropped when nothing needs the object any more.
  CVorSwizzler hold;  // this object, while it leaves and re-enters indexes
  CVorPersistGate gate(target, kVorGateChange);
  CVorDatabase* database = getDatabase();
  if (!isIndexedBy(database, tag)) {
    change(member, target);
    return;
  }
  hold = this;
  reindexed(database, tag, [&] { change(member, target); });
}

bool CVorPersistBase::setValue(VorTag tag, VorTypeCode type, const void* value) {
  // Stays false when the tag has no member, since changeValue then returns without running the
  // change.
  bool answer = false;
  changeValue(tag, [&](CVorMember* member, CVorPersistBase* target) {
    answer = member->setValue(target, type, value);
  });
  return answer;
}

bool CVorPersistBase::setDifferentValue(VorTag tag, VorTypeCode type, const void* value) {
  bool changed = false;
  changeValue(tag, [&](CVorMember* member, CVorPersistBase* target) {
    changed = member->setDifferentValue(target, type, value);
  });
  return changed;
}

VorDataType CVorPersistBase::getTagDataType(VorTag tag) const {
  return members()->getEmbeddedTagDataType(tag);
}

bool CVorPersistBase::getTagName(VorTag tag, CVorString& name) const {
  return members()->getEmbeddedTagName(tag, name);
}

VorTypeCode CVorPersistBase::getTagType(VorTag tag) const {
  return members()->getEmbeddedTagType(tag);
}

CVorMember* CVorPersistBase::getMemberInfoByTag(VorTag& tag,
                                                TVorSwizzler<CVorPersistBase>& holder) const {
  CVorPersistBase* self = const_cast<CVorPersistBase*>(this);
  // Callers must reach the member's value through the holder, not through this. An assignment that
  // would change nothing is skipped.
  if (holder != self) holder = self;
  return getMemberByTag(tag);
}

VorTag CVorPersistBase::getTag(VorULong& index) const { return members()->getEmbeddedTag(index); }

void* CVorPersistBase::getValueInfo(VorTag tag, VorTypeCode& type) {
  TVorSwizzler<CVorPersistBase> holder;
  VorTag memberTag = tag;
  CVorMember* member = getMemberInfoByTag(memberTag, holder);
  if (member == nullptr) return nullptr;
  // The type goes in as the caller's wish and comes out as the member's own type, so it may be
  // overwritten only after this call. The address points into the object, which the caller must
  // keep alive, as the holder here lets go on return.
  void* address = member->getValuePtr(holder.get(), type);
  type = VorTypeOfDataType(member->getDataType());
  return address;
}

void* CVorPersistBase::getValuePtr(VorTag tag, VorTypeCode type) {
  TVorSwizzler<CVorPersistBase> holder;
  VorTag memberTag = tag;
  CVorMember* member = getMemberInfoByTag(memberTag, holder);
  return member == nullptr ? nullptr : member->getValuePtr(holder.get(), type);
}

bool CVorPersistBase::isDifferentValue(VorTag tag, VorTypeCode type, const void* value) const {
  TVorSwizzler<CVorPersistBase> holder;
  VorTag memberTag = tag;
  CVorMember* member = getMemberInfoByTag(memberTag, holder);
  // An unknown tag answers false, the same as an equal value.
  return member != nullptr && member->isDifferentValue(holder.get(), type, value);
}

// --- the stored form ----------------------------------------------------------------------

void CVorPersistBase::readObject(CVorStream* stream, VorTag) {
  // A filter stream carries no flags word, and writeObject makes the same test; the two must agree
  // or every member after the word would be read out of step. The bits in kClearedByRead are not
  // taken from the file, and kReadFieldValue is set on each such read.
  if (!stream->isFilterStream())
    setFlags(VorUShort((stream->readUShort(kVorFlagsTag) & ~kClearedByRead) | kReadFieldValue));
  members()->readObject(this, stream, this);
}

void CVorPersistBase::writeObject(CVorStream* stream, VorTag) {
  // The flags must stay the first thing in the record: IsLeaf reads just this word at an object's
  // mark, without loading the object.
  if (!stream->isFilterStream()) stream->writeUShort(fFlags, kVorFlagsTag);
  members()->writeObject(this, stream);
}

bool CVorPersistBase::IsLeaf(CVorContainerStream* stream, VorMark mark) {
  CVorIOFocus focus(stream, mark, kVorIORead);
  return (stream->readUShort(kVorNullTag) & kLeafFlag) != 0;
}

// --- the life in a database -----------------------------------------------------------------

bool CVorPersistBase::commit(CVorContainerStream* stream, bool force, bool compact, bool flag) {
  if (isBusy()) return false;
  // Members commit before the object's own record is considered, and their answer is passed on
  // even when the object itself needs no writing.
  bool changed = members()->commit(this, stream, force, compact, flag);
  if (fMark == 0 || (getDirtyState() == 0 && !force)) {
    setFlags(VorUShort(fFlags & ~kDirtyMask));
    return changed;
  }
  CVorSwizzler hold;  // keeps a moved object alive to the end
  if (compact) {
    // A stream without a database (one not tied to a location) moves the
    // object within the object's own database.
    CVorDatabase* database = stream->getDatabase();
    if (database == nullptr) database = getDatabase();
    if (database != nullptr) {
      VorLong length = getFileLength(VorDatabaseOutputFormat(database));
      VorDatabaseFlush(database, false);
      // Compaction asks for a place that lies before the present one; 0 means there is none and
      // the object stays where it is.
      VorMark lower = VorFreeListGetSpaceBefore(database, length, fMark, false);
      if (lower != 0) {
        hold = this;
        VorMark old = fMark;
        {
          CVorPersistGate gate(this, kVorGateChange);
          // With a mark of 4096 and a free place at 1024, the mark becomes 1024 and is reported,
          // and only then is the old extent at 4096 given back, so it cannot be handed out while
          // the object still claims it.
          fMark = lower;
          setDirty(kVorChanged, database);
        }
        VorFreeListFreeSpace(database, old, length);
        // Makes sure the record is written at its new place below, even when the object was
        // already in the changed state and setDirty had nothing to report.
        changed = true;
      }
    }
  }
  CVorBusyGuard busy(this);
  if (!busy.wasBusy() && (force || getDirtyState() != 0 || changed)) {
    stream->writeObject(this, kVorObjectStreamTag);
    // Cleared after the write, so an exception from the stream leaves the object dirty and a later
    // commit tries again.
    setFlags(VorUShort(fFlags & ~kDirtyMask));
  }
  return changed;
}

VorLong CVorPersistBase::forgetChildren(VorLong) const { return 0; }

bool CVorPersistBase::getNodeEntryValue(VorLong, VorTag, VorTypeCode, void*) const { return false; }

void CVorPersistBase::getNodeEntryObject(TVorSwizzler<CVorPersistBase>& object, VorLong) const {
  // An object without entries clears the caller's swizzler, so that no object from an earlier call
  // is taken for an answer.
  object = nullptr;
}

bool CVorPersistBase::add(CVorDatabase* database) {
  CVorRecordMember* record = members();
  VorLong length = getFileLength(VorDatabaseOutputFormat(database));
  VorMark mark = VorFreeListGetSpace(database, length);
  try {
    // Reported while the mark is still 0, which setDirty lets through because 1 (added) is odd.
    setDirty(kVorAdded, database);
    fMark = mark;
    // An ID given beforehand is kept. The base's setID is named outright because the mark is
    // already set: the override here would take the object out of the database and add it again.
    if (getID() == 0) CVorRefCntID::setID(VorDatabaseUniqueID(database, 1));
  } catch (...) {
    // Gives the space back with the same length it was asked for, and a mark of 0 makes the object
    // unstored again.
    if (mark != 0) VorFreeListFreeSpace(database, mark, length);
    fMark = 0;
    throw;
  }
  // Members follow last, when the object already has the mark and the ID they may need from their
  // owner.
  record->add(this, database, this);
  return true;
}

void CVorPersistBase::invert(VorInvertFunc, const CVorOrder*, void*) {}

void CVorPersistBase::remove(CVorDatabase* database) {
  // Members are removed while the object still has its mark and its place, both of which go
  // further down.
  members()->remove(this, this, database);
  CVorBusyGuard busy(this);
  if (fMark != 0)
    VorFreeListFreeSpace(database, fMark, getFileLength(VorDatabaseOutputFormat(database)));
  // The mark is cleared after the report, so the database still sees where the object was when it
  // is told.
  setDirty(kVorRemoved, database);
  fMark = 0;
}

// revert: the members first (they may refuse); the change is reported as
// reverted; an object others hold is read again from the file, an added
// one loses its mark, a changed one is just made clean. Answers whether
// the object stays stored and shared.
bool CVorPersistBase::revert(CVorDatabase* database) {
  // Taken before setDirty, which may change the state; the branches below depend on what the
  // object was before the revert.
  VorUShort state = getDirtyState();
  if (!members()->revert(this)) return false;
  if (database == nullptr) database = getDatabase();
  setDirty(kVorReverted, database);
  if (fMark != 0 && state != kVorAdded && getRefCount() > 1 && database != nullptr) {
    // Reading replaces the object's contents in place for everyone who refers to it; the count
    // belongs to those holders, not to the file, so it is saved and put back.
    VorLong count = getRefCount();
    VorDatabaseFileStream(database)->readObject(this, kVorObjectStreamTag);
    setRefCount(count);
  } else if (state == kVorAdded) {
    fMark = 0;
  } else if (getDirtyState() != 0) {
    // Reached when the object is still dirty after the report. The flags and the database's count
    // of dirty objects must change together, or the count no longer fits the objects.
    setFlags(VorUShort(fFlags & ~(kDirtyMask | kLaundryMask)));
    if (database != nullptr) VorDatabaseLowerDirtyCount(database);
  }
  return fMark != 0 && getRefCount() > 1;
}

void CVorPersistBase::update(const CVorPersistBase* source) {
  CVorSwizzler hold;  // taken while re-indexing, released after the gate
  CVorPersistGate gate(this, kVorGateChange);
  if (fMark == 0) {
    // The two masks are complements, so each bit comes from exactly one side. The bits 0x0030 come
    // from the source here but stay the object's own in the stored case below: with 0x0010 here
    // and 0x0020 in the source, this gives 0x0020 and the other 0x0010.
    fFlags = VorUShort((fFlags & 0x1E0F) | (source->fFlags & 0xE1F0));
    members()->update(this, this, source);
    return;
  }
  CVorDatabase* database = getDatabase();
  if (database == nullptr) database = source->getDatabase();
  fFlags = VorUShort((fFlags & 0x1E3F) | (source->fFlags & 0xE1C0));
  // A stored object is updated member by member, so that each key field leaves and re-enters just
  // its own index. A key whose value is already equal skips that work.
  for (CVorMember* member = members()->getEmbeddedMembers(); member != nullptr;
       member = member->getNext()) {
    VorTag tag = member->getTag();
    if (!isIndexedBy(database, tag) || member->isEqual(this, source)) {
      member->update(this, this, source);
      continue;
    }
    hold = this;
    reindexed(database, tag, [&] { member->update(this, this, source); });
  }
}

VorULong CVorPersistBase::doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool flag,
                                  VorLong value) {
  // Members are visited before the object itself, and the first answer other than 0 ends the walk
  // and is returned.
  VorULong answer = members()->doUntil(result, this, visit, data, flag, value);
  if (answer != 0) return answer;
  return visit(result, this, data, flag, value);
}

VorMark CVorPersistBase::convert(CVorFormat* from, CVorFormat* to) {
  if (fMark == 0) return 0;
  CVorSwizzler hold(this);
  members()->convert(this, from, to);
  // Lengths are compared as whole extents: 42 and 46 both round to 48, so the record keeps its
  // place, while 50 rounds to 56 and has to move.
  VorLong oldLength = RoundedLength(getFileLength(from));
  VorLong newLength = RoundedLength(getFileLength(to));
  CVorDatabase* database = getDatabase();
  if (oldLength == newLength) {
    // The record keeps its place but not its layout: it must be written
    // again in the new one.
    CVorPersistGate gate(this, kVorGateChange);
    setDirty(kVorChanged, database);
    // The answer is a new mark or 0: a caller that stores marks has something to replace only when
    // it is not 0.
    return 0;
  }
  CVorPersistGate gate(this, kVorGateChange);
  // The old extent is freed before the new one is requested, so the free list may use it again for
  // this object. The old mark is therefore worthless from here on, and the gate stays open until
  // the new one is reported.
  VorFreeListFreeSpace(database, fMark, oldLength);
  fMark = VorFreeListGetSpace(database, newLength);
  setDirty(kVorChanged, database);
  return fMark;
}

void CVorPersistBase::setTemporary(bool temporary) {
  // Without a database the flag is left as it was, not just unreported.
  if (((fFlags & kTemporaryFlag) != 0) == temporary || getDatabase() == nullptr) return;
  CVorPersistGate gate(this, kVorGateChange);
  fFlags = VorUShort(temporary ? fFlags | kTemporaryFlag : fFlags & ~kTemporaryFlag);
  setDirty(kVorChanged, nullptr);
}

// --- use counts --------------------------------------------------------------------------------

VorLong CVorPersistBase::decrementUseCnt() { return fMark != 0 ? 1 : 0; }

// No count is kept here: being stored stands for one use, whatever is added or taken away.
VorLong CVorPersistBase::getUseCnt() const { return fMark != 0 ? 1 : 0; }

VorLong CVorPersistBase::incrementUseCnt() { return fMark != 0 ? 1 : 0; }

void CVorPersistBase::addUse(CVorDatabase* database) {
  // Asked before the increment, because only the step from no use to the first one brings an
  // unstored object into the database.
  bool none = getUseCnt() == 0;
  incrementUseCnt();
  if (fMark == 0 && none && database != nullptr) VorDatabaseAddObject(database, this, false);
}

void CVorPersistBase::removeUse(CVorDatabase* database) {
  // With the answers given above nothing is removed here: a stored object answers 1, and an
  // unstored one has no mark. Removal needs a count that can fall to 0.
  if (decrementUseCnt() != 0 || fMark == 0) return;
  removeObject(database);
}

void CVorPersistBase::removeObject(CVorDatabase* database) {
  if (fMark == 0) return;
  if (database == nullptr) database = getDatabase();
  if (database != nullptr) VorDatabaseRemoveObject(database, this, false);
}

// --- field offsets -------------------------------------------------------------------------

namespace {

// Reads the offsets off an object on the stack (operator new is not
// involved, so nothing is charged).
class OffsetProbe : public CVorPersistBase {
 public:
  static FieldOffsets Take() {
    OffsetProbe probe;
    return FieldOffsets{VorFieldOffset(probe, probe.refCountField()), VorFieldOffset(probe, probe.idField()),
                        VorFieldOffset(probe, probe.versionField()), VorFieldOffset(probe, probe.markField())};
  }
};

const FieldOffsets& Offsets() {
  // Taken at the first call, so CreateMetadata gets valid offsets whatever the order in which
  // static objects are initialised.
  static const FieldOffsets offsets = OffsetProbe::Take();
  return offsets;
}

}  // namespace

// --- start-up and the storage layer's seams ------------------------------------------------

void VorPersistStaticInit() {
  // The test makes a second call harmless, and the null record means that the base has no further
  // members to join.
  if (CVorPersistBase::FMembers == nullptr)
    CVorPersistBase::FMembers = CVorPersistBase::CreateMetadata(nullptr, kVorPersistID);
}

void VorPersistCleanupMembers() {
  CVorMember::Cleanup();
  // The records are gone after Cleanup; null pointers let members() fail clearly and allow
  // VorPersistStaticInit to build the record again.
  CVorPersistBase::FMembers = nullptr;
  CVorMetaClassBase::FNoMembers = nullptr;  // it held the base's record
}

VorMark VorPersistMarkOf(const CVorPersistBase* object) { return object->getMark(); }

void VorPersistReads(CVorPersistBase* object, CVorStream* stream, VorTag tag) {
  object->readObject(stream, tag);
}

void VorPersistWrites(CVorPersistBase* object, CVorStream* stream, VorTag tag) {
  object->writeObject(stream, tag);
}
