// VorMember.cpp: the member protocol's base behaviour, the chain queries,
// the factory by data type and the member-record list.
#include "objects/VorMember.h"

#include "objects/VorCharMember.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorMarkMember.h"
#include "objects/VorObjectIDMember.h"
#include "objects/VorOrderMember.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelectMember.h"
#include "objects/VorStringMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"
#include "text/VorString.h"

// Head of a list linked through each record's own next link; null until the first registration and
// again after Cleanup.
CVorMember* CVorMember::FMemberHead = nullptr;

CVorMember::CVorMember(VorLong offset, VorTag tag, const char* name)
    : fOwning(false),
      fRelativeSubclasses(true),
      fRelativeClassID(kVorPersistID),
      fInverseTag(kVorNullTag),
      fTag(tag),
      fRelativeTag(kVorNullTag),
      fOffset(offset),
      fName(name),
      fNext(nullptr),
      fNextValued(nullptr) {}

// The next member is left alone because the holder of the chain deletes its members one by one;
// deleting it here too would free it twice.
CVorMember::~CVorMember() noexcept(false) { fNext = nullptr; }

// --- base behaviour -------------------------------------------------------------

VorDataType CVorMember::getDataType() const { return kVorNullDataType; }

CVorKey* CVorMember::getKey() const { return nullptr; }

void CVorMember::setRelativeInfo(VorTag relativeTag, VorClassID relativeClassID, bool subclasses) {
  fRelativeTag = relativeTag;
  fRelativeClassID = relativeClassID;
  fRelativeSubclasses = subclasses;
}

void CVorMember::setStringLength(VorShort) {}

VorLong CVorMember::getFileLength(const void*, const CVorFormat*) const { return 0; }

bool CVorMember::isDifferentValue(void*, VorTypeCode, const void*) const { return false; }

bool CVorMember::isEqual(const void*, const void*) const { return false; }

void CVorMember::resetValue(void*, CVorParent*) {}

bool CVorMember::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  // The base does not compare first, so true here can also mean that the same value was stored
  // again.
  return setValue(object, type, value);
}

bool CVorMember::commit(const void*, CVorContainerStream*, bool, bool, bool) { return false; }

void CVorMember::readObject(void*, CVorStream*, CVorPersistBase*) {}

void CVorMember::writeObject(const void*, CVorStream*) {}

VorULong CVorMember::doUntil(CVorSwizzler& result, void*, VorDoUntilFunc, void*, bool, VorLong) {
  if (result != nullptr) result = nullptr;
  return 0;
}

bool CVorMember::orphanAll(void* object, CVorPersistBase* owner, bool direct) {
  // Goes through the virtual orphan, so a member kind that replaces only orphan gets a matching
  // orphanAll as well.
  return orphan(object, owner, nullptr, direct);
}

void CVorMember::add(void* object, CVorDatabase*, CVorPersistBase* owner) {
  // The inverse tag, not the relative tag, decides here: without one the related object has no
  // member to point back with, and the lookup is skipped. With one, an empty result from
  // getRelative simply ends the work.
  if (fInverseTag == kVorNullTag) return;
  CVorSwizzler related;
  getRelative(related, object, owner);
  if (related != nullptr) static_cast<CVorPersistBase*>(related.get())->adopt(fInverseTag, owner);
}

void CVorMember::fill(void*, CVorParent*, const void*) {}

void CVorMember::remove(void* object, CVorPersistBase* owner, CVorDatabase*) {
  // Tests the relative tag, unlike add, since it is the owner's own tie that is undone. The answer
  // of orphanAll is dropped, so a tie that could not be undone does not stop the removal.
  if (fRelativeTag != kVorNullTag) orphanAll(object, owner, true);
}

bool CVorMember::revert(void*) { return true; }

void CVorMember::convert(void*, CVorFormat*, CVorFormat*) {}

bool CVorMember::purge(const void*, VorLong*) const { return true; }

bool CVorMember::purgesNothing() const { return false; }

CVorComplexMember* CVorMember::getComplexMembers() const { return nullptr; }

CVorMember* CVorMember::getMemberByOffset(VorLong offset) const {
  // The first match wins when members share an offset. The rest of the chain is asked through the
  // virtual call, so a later member with its own override can answer in its own way; the recursion
  // goes as deep as the chain is long.
  if (fOffset == offset) return const_cast<CVorMember*>(this);
  return fNext == nullptr ? nullptr : fNext->getMemberByOffset(offset);
}

void CVorMember::setNext(CVorMember* next) { fNext = next; }

CVorComplexMember* CVorMember::getComplex() { return nullptr; }

void CVorMember::lock(const void*) {}

void CVorMember::unlock(const void*) {}

// --- the chain ----------------------------------------------------------------------

CVorMember* CVorMember::getLast() {
  // Starts at this member, so the answer is never null; a chain of one answers itself.
  CVorMember* last = this;
  while (last->fNext != nullptr) last = last->fNext;
  return last;
}

VorTag CVorMember::getTag(VorULong& index) const {
  // The caller passes the same index along the chain. With index 2, the first member lowers it to
  // 1, the second to 0, and the third answers its tag. Testing for 0 first keeps the unsigned
  // index from wrapping round.
  if (index != 0) {
    --index;
    return kVorNullTag;
  }
  return fTag;
}

CVorMember* CVorMember::getMemberByTag(VorTag tag) const {
  for (const CVorMember* member = this; member != nullptr; member = member->fNext)
    if (member->fTag == tag) return const_cast<CVorMember*>(member);
  return nullptr;
}

CVorMember* CVorMember::getMemberByName(const char* name) const {
  // Built once before the walk, since the wanted name stays the same while each member's name is
  // converted in turn.
  CVorString wanted(name);
  uint8_t length = wanted.length();
  for (const CVorMember* member = this; member != nullptr; member = member->fNext) {
    // A member may have no name; it is passed over before a string is built from the null pointer.
    if (member->fName == nullptr) continue;
    CVorString own(member->fName);
    // Equal lengths are required first, so "Count" does not match "Counter", and the text is
    // compared only when they agree.
    if (own.length() == length && CVorString::CompareStrings(own, length, wanted, length) == 0)
      return const_cast<CVorMember*>(member);
  }
  return nullptr;
}

// --- the factory --------------------------------------------------------------------

namespace {

template <class M>
CVorMember* Make(VorLong offset, VorTag tag, const char* name) {
  // A constructor has no address to put in a table, so each member class gets one function of the
  // VorMemberMaker shape. The caller owns the new member.
  return new M(offset, tag, name);
}

struct DataTypeRow {
  VorDataType dataType;
  VorMemberMaker make;
};

// The member kinds of this layer. UShort shares the Short member (the
// stored form is the same two bytes) and an ID field is a plain Long.
constexpr DataTypeRow kBuiltInRows[] = {
    {kVorBooleanDataType, &Make<TVorTypeMember<PVorBooleanType>>},
    {kVorCharDataType, &Make<CVorCharMember>},
    {kVorUShortDataType, &Make<TVorTypeMember<PVorShortType>>},
    {kVorShortDataType, &Make<TVorTypeMember<PVorShortType>>},
    {kVorULongDataType, &Make<TVorTypeMember<PVorULongType>>},
    {kVorLongDataType, &Make<TVorTypeMember<PVorLongType>>},
    {kVorIDDataType, &Make<TVorTypeMember<PVorLongType>>},
    {kVorClassIDDataType, &Make<CVorClassIDMember>},
    {kVorObjectIDDataType, &Make<CVorObjectIDMember>},
    {kVorLongLongDataType, &Make<TVorTypeMember<PVorLongLongType>>},
    {kVorFloatDataType, &Make<TVorTypeMember<PVorFloatType>>},
    {kVorDoubleDataType, &Make<TVorTypeMember<PVorDoubleType>>},
    {kVorLongDoubleDataType, &Make<TVorTypeMember<PVorLongDoubleType>>},
    {kVorIteratorDataType, &Make<TVorTypeMember<PVorGuidType>>},  // Guid values
    {kVorMarkDataType, &Make<CVorMarkMember>},
    {kVorOrderDataType, &Make<CVorOrderMember>},
    // Text fields of the greatest length, 255 units.
    {kVorStringDataType, &Make<CVorStringMember>},
    {kVorNativeStringDataType, &Make<CVorNativeStringMember>},
    {kVorFileSpecDataType, &Make<CVorNativeStringMember>},
    {kVorUnicodeDataType, &Make<CVorUnicodeMember>},
    {kVorSelectDataType, &Make<CVorSelectMember>},
};

// The rows higher layers add at start-up. Constant-initialised.
struct AddedRows {
  DataTypeRow rows[CVorMember::kMaxAddedDataTypes];
  int count;
};

AddedRows& Added() {
  // Needs no constructor to run, so rows can be added from start-up code in whatever order it
  // runs. The count begins at 0.
  static AddedRows added = {};
  return added;
}

VorMemberMaker FindMaker(VorDataType dataType) {
  // The built-in rows are searched first, so an added row for a data type listed there is never
  // reached.
  for (const DataTypeRow& row : kBuiltInRows)
    if (row.dataType == dataType) return row.make;
  const AddedRows& added = Added();
  // Only the first `count` rows hold makers; those after them may be zero or left over from a
  // removal.
  for (int i = 0; i < added.count; ++i)
    if (added.rows[i].dataType == dataType) return added.rows[i].make;
  return nullptr;
}

}  // namespace

CVorMember* CVorMember::GetByDataType(VorDataType dataType, VorLong offset, VorTag tag,
                                      const char* name) {
  VorMemberMaker make = FindMaker(dataType);
  // An unknown data type has to stop here, because the null maker would be called on the next
  // line.
  if (make == nullptr) VorFail("OS Error!");
  return make(offset, tag, name);
}

void CVorMember::SetDataTypeMaker(VorDataType dataType, VorMemberMaker maker) {
  AddedRows& added = Added();
  for (int i = 0; i < added.count; ++i) {
    if (added.rows[i].dataType != dataType) continue;
    if (maker != nullptr) {
      // Replacing in place keeps at most one row for each data type, which lets a removal stop at
      // the first match.
      added.rows[i].make = maker;
    } else {
      // The last row fills the gap: removing A from A, B, C leaves C, B with a count of 2. The
      // order may change because no data type appears twice. When the last row itself is removed,
      // it is copied onto itself and the count drops.
      added.rows[i] = added.rows[--added.count];
    }
    return;
  }
  // Taking away a data type that was never added does nothing. This comes before the capacity
  // test, so it does not fail on a full table either.
  if (maker == nullptr) return;
  // Tested before the row is written: at a count of 32 the next index would lie past the array.
  // Replacing an existing row still works then, as it has returned above.
  if (added.count == kMaxAddedDataTypes) VorFail("Too many member kinds!");
  added.rows[added.count++] = DataTypeRow{dataType, maker};
}

// --- the member-record list --------------------------------------------------------

void CVorMember::RegisterClassMembers(CVorRecordMember* record) {
  // The old head must be linked before the head is replaced, or the earlier records would be lost.
  // Registering A, then B gives B, A. A record may be registered only once, since a second time
  // would overwrite its link and could close the list into a ring.
  record->setNext(FMemberHead);
  FMemberHead = record;
}

void CVorMember::Cleanup() {
  CVorMember* record = FMemberHead;
  // Emptied before the first delete, so the head never points at a deleted record, and a second
  // Cleanup finds nothing to do.
  FMemberHead = nullptr;
  while (record != nullptr) {
    // Read before the delete, which clears the link and frees the record.
    CVorMember* next = record->getNext();
    delete record;
    record = next;
  }
}
