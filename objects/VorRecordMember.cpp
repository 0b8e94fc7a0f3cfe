// VorRecordMember.cpp: records, the members made of members.
#include "objects/VorRecordMember.h"

#include <typeinfo>

#include "objects/VorFormatMember.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorStream.h"
#include "text/VorString.h"

namespace {

// Both value bases of a copy moved by the record's offset.
const void* Inside(const void* base, VorLong offset) {
  return static_cast<const char*>(base) + offset;
}
void* Inside(void* base, VorLong offset) { return static_cast<char*>(base) + offset; }

}  // namespace

CVorRecordMember::CVorRecordMember(CVorMember* members, VorTag tag, const char* name)
    : CVorComplexMember(0, tag, name), fMembers(members), fValuedCache(nullptr) {}

CVorRecordMember::~CVorRecordMember() noexcept(false) {
  CVorMember* member = fMembers;
  fMembers = nullptr;
  while (member != nullptr) {
    CVorMember* next = member->getNext();
    member->setNext(nullptr);
    delete member;
    member = next;
  }
}

CVorRecordMember* CVorRecordMember::JoinMembers(CVorMember* chain, CVorRecordMember* record) {
  if (record == nullptr) return new CVorRecordMember(chain, kVorNullTag, nullptr);
  if (chain == nullptr) return record;
  chain->getLast()->setNext(record->fMembers);
  record->fMembers = chain;
  return record;
}

void CVorRecordMember::validate() {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext()) {
    CVorComplexMember* complex = member->getComplex();
    if (complex != nullptr) addComplexMember(complex);
  }
}

// --- value operations: a record has no value of its own ------------------------------

VorDataType CVorRecordMember::getDataType() const {
  if (fTag == 0x000000C0u) return kVorPointerDataType;
  return VorDataType(fTag >> 16);
}

bool CVorRecordMember::getDefaultValue(VorTypeCode, void*) const { return false; }

const void* CVorRecordMember::getDefaultValuePtr() const { return nullptr; }

bool CVorRecordMember::getValue(const void*, VorTypeCode, void*) const { return false; }

void* CVorRecordMember::getValuePtr(const void*, VorTypeCode) const { return nullptr; }

bool CVorRecordMember::setValue(void*, VorTypeCode, const void*) { return false; }

// --- forwarding to the embedded members ------------------------------------------------

VorLong CVorRecordMember::getFileLength(const void* object, const CVorFormat* format) const {
  VorLong length = 0;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    length += member->getFileLength(Inside(object, fOffset), format);
  return length;
}

bool CVorRecordMember::commit(const void* object, CVorContainerStream* stream, bool force,
                              bool compact, bool flag) {
  bool changed = false;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    if (member->commit(Inside(object, fOffset), stream, force, compact, flag)) changed = true;
  return changed;
}

void CVorRecordMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->readObject(Inside(object, fOffset), stream, owner);
}

void CVorRecordMember::writeObject(const void* object, CVorStream* stream) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->writeObject(Inside(object, fOffset), stream);
}

void CVorRecordMember::resetValue(void* object, CVorParent* parent) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->resetValue(Inside(object, fOffset), parent);
}

VorULong CVorRecordMember::doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit,
                                   void* data, bool flag, VorLong value) {
  if (result != nullptr) result = nullptr;
  VorULong answer = 0;
  for (CVorMember* member = fMembers; member != nullptr && answer == 0 && result == nullptr;
       member = member->getNext())
    answer = member->doUntil(result, Inside(object, fOffset), visit, data, flag, value);
  return answer;
}

bool CVorRecordMember::orphanAll(void* object, CVorPersistBase* owner, bool direct) {
  bool all = true;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    if (!member->orphanAll(Inside(object, fOffset), owner, direct)) all = false;
  return all;
}

void CVorRecordMember::add(void* object, CVorDatabase* database, CVorPersistBase* owner) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->add(Inside(object, fOffset), database, owner);
}

void CVorRecordMember::fill(void* object, CVorParent* parent, const void* source) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->fill(Inside(object, fOffset), parent, Inside(source, fOffset));
}

void CVorRecordMember::remove(void* object, CVorPersistBase* owner, CVorDatabase* database) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->remove(Inside(object, fOffset), owner, database);
  if (fRelativeTag != kVorNullTag) orphanAll(object, owner, true);
}

bool CVorRecordMember::revert(void* object) {
  bool all = true;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    if (!member->revert(Inside(object, fOffset))) all = false;
  return all;
}

void CVorRecordMember::update(void* object, CVorParent* parent, const void* source) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->update(Inside(object, fOffset), parent, Inside(source, fOffset));
}

void CVorRecordMember::convert(void* object, CVorFormat* from, CVorFormat* to) {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    if (member->hasField()) member->convert(Inside(object, fOffset), from, to);
}

bool CVorRecordMember::purgesNothing() const {
  if (fPurgesNothing < 0) {
    bool nothing = typeid(*this) == typeid(CVorRecordMember);
    for (CVorMember* member = fMembers; nothing && member != nullptr; member = member->getNext())
      nothing = member->purgesNothing();
    fPurgesNothing = nothing ? 1 : 0;
  }
  return fPurgesNothing != 0;
}

bool CVorRecordMember::purge(const void* object, VorLong* goal) const {
  // Members that all answer true untouched answer as the loop below would.
  if (purgesNothing()) return fMembers == nullptr || goal == nullptr || *goal != 0;
  bool all = true;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext()) {
    if (member->purge(Inside(object, fOffset), goal)) {
      if (goal != nullptr && *goal == 0) return false;  // recycling has reached its goal
    } else {
      all = false;
    }
  }
  return all;
}

CVorMember* CVorRecordMember::getMemberByOffset(VorLong offset) const {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext()) {
    // A nested record is searched through its members, not by its own
    // offset; other members answer for themselves only.
    CVorMember* found = dynamic_cast<CVorRecordMember*>(member) != nullptr
                            ? member->getMemberByOffset(offset)
                            : (member->getOffset() == offset ? member : nullptr);
    if (found != nullptr) return found;
  }
  return nullptr;
}

void CVorRecordMember::lock(const void* object) {
  if (fComplexNext == nullptr) return;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->lock(Inside(object, fOffset));
}

void CVorRecordMember::unlock(const void* object) {
  if (fComplexNext == nullptr) return;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext())
    member->unlock(Inside(object, fOffset));
}

// --- values by tag through the valued-member cache ---------------------------------------

CVorMember* CVorRecordMember::valuedMember(VorTag tag) const {
  CVorMember* member = getValuedMemberByTag(tag);
  if (member != nullptr) return member;
  member = getEmbeddedMemberByTag(tag);
  if (member == nullptr) return nullptr;
  member->setNextValued(fValuedCache);
  fValuedCache = member;
  return member;
}

bool CVorRecordMember::setEmbeddedValue(void* object, VorTag tag, VorTypeCode type,
                                        const void* value) {
  CVorMember* member = valuedMember(tag);
  return member != nullptr && member->setValue(Inside(object, fOffset), type, value);
}

bool CVorRecordMember::getEmbeddedValue(const void* object, VorTag tag, VorTypeCode type,
                                        void* value) const {
  CVorMember* member = valuedMember(tag);
  return member != nullptr && member->getValue(Inside(object, fOffset), type, value);
}

CVorMember* CVorRecordMember::getValuedMemberByTag(VorTag tag) const {
  for (CVorMember* member = fValuedCache; member != nullptr; member = member->getNextValued())
    if (member->getTag() == tag) return member;
  return nullptr;
}

// --- lookups ------------------------------------------------------------------------------

CVorMember* CVorRecordMember::getEmbeddedMemberByTag(VorTag tag) const {
  return fMembers == nullptr ? nullptr : fMembers->getMemberByTag(tag);
}

CVorMember* CVorRecordMember::getEmbeddedMemberByName(const char* name) const {
  return fMembers == nullptr ? nullptr : fMembers->getMemberByName(name);
}

VorDataType CVorRecordMember::getEmbeddedTagDataType(VorTag tag) const {
  CVorMember* member = getEmbeddedMemberByTag(tag);
  return member == nullptr ? kVorNullDataType : member->getDataType();
}

VorTypeCode CVorRecordMember::getEmbeddedTagType(VorTag tag) const {
  CVorMember* member = getEmbeddedMemberByTag(tag);
  return member == nullptr ? 0 : VorTypeOfDataType(member->getDataType());
}

const char* CVorRecordMember::getEmbeddedTagName(VorTag tag) const {
  CVorMember* member = getEmbeddedMemberByTag(tag);
  return member == nullptr ? nullptr : member->getName();
}

bool CVorRecordMember::getEmbeddedTagName(VorTag tag, CVorString& name) const {
  CVorMember* member = getEmbeddedMemberByTag(tag);
  if (member == nullptr) return false;
  const char* text = member->getName() == nullptr ? "" : member->getName();
  CVorString::ConcatStrings(name, 0, text, CVorString(text).length());
  return true;
}

VorTag CVorRecordMember::getEmbeddedTag(VorULong& index) const {
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext()) {
    VorTag tag = member->getTag(index);
    if (tag != kVorNullTag) return tag;
  }
  return kVorNullTag;
}

bool CVorRecordMember::removeEmbeddedMemberByTag(VorTag tag) {
  CVorMember* previous = nullptr;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext()) {
    if (member->getTag() != tag) {
      previous = member;
      continue;
    }
    if (previous == nullptr) {
      fMembers = member->getNext();
    } else {
      previous->setNext(member->getNext());
    }
    member->setNext(nullptr);
    delete member;
    return true;
  }
  return false;
}

bool CVorRecordMember::setMemberFormat(VorTag tag, VorULong firstUserFormat,
                                       VorULong lastUserFormat, VorULong firstVersion,
                                       VorULong lastVersion) {
  CVorMember* previous = nullptr;
  for (CVorMember* member = fMembers; member != nullptr; member = member->getNext()) {
    if (member->getTag() != tag) {
      previous = member;
      continue;
    }
    CVorMember* next = member->getNext();
    member->setNext(nullptr);
    CVorFormatMember* format =
        new CVorFormatMember(member, firstUserFormat, lastUserFormat, firstVersion, lastVersion);
    format->CVorMember::setNext(next);  // the wrapped member's link stays clear
    if (previous == nullptr) {
      fMembers = format;
    } else {
      previous->setNext(format);
    }
    return true;
  }
  return true;
}
