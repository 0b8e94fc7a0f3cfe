// VorListMember.cpp: fixed arrays of entries and their walks.
#include "objects/VorListMember.h"

#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "runtime/VorSwizzler.h"

CVorListMember::CVorListMember(VorLong offset, VorLong entryLength, VorLong maxCount, VorTag tag,
                               const char* name, CVorMember* entryMember)
    : CVorComplexMember(offset, tag, name),
      fEntryLength(entryLength),
      fMaxCount(maxCount),
      fEntryMember(entryMember),
      fCountMember(nullptr) {}

CVorListMember::~CVorListMember() noexcept(false) {
  CVorMember* entry = fEntryMember;
  fEntryMember = nullptr;
  delete entry;
}

// --- counts and addresses ---------------------------------------------------------------

bool CVorListMember::getCount(const void* object, VorLong* count) const {
  if (fCountMember == nullptr) {
    *count = fMaxCount;
    return false;
  }
  return fCountMember->getValue(object, kVorLongType, count);
}

VorLong CVorListMember::usedCount(const void* object) const {
  VorLong count = 0;
  getCount(object, &count);
  if (count < 0 || count > fMaxCount) VorFail("OS Error!");
  return count;
}

void CVorListMember::checkIndex(VorLong index) const {
  if (index < 0 || index >= fMaxCount) VorFail("OS Error!");
}

void* CVorListMember::entryAddress(const void* object, VorLong index) const {
  return const_cast<char*>(static_cast<const char*>(object)) + fOffset +
         ptrdiff_t(index) * fEntryLength;
}

// --- the walks ------------------------------------------------------------------------------

void CVorListMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  VorLong count = usedCount(object);
  for (VorLong i = 0; i < count; ++i) fEntryMember->readObject(entryAddress(object, i), stream, owner);
}

void CVorListMember::writeObject(const void* object, CVorStream* stream) {
  VorLong count = usedCount(object);
  for (VorLong i = 0; i < count; ++i) fEntryMember->writeObject(entryAddress(object, i), stream);
}

void CVorListMember::resetValue(void* object, CVorParent* parent) {
  VorLong count = usedCount(object);
  for (VorLong i = 0; i < count; ++i) fEntryMember->resetValue(entryAddress(object, i), parent);
}

void CVorListMember::convert(void* object, CVorFormat* from, CVorFormat* to) {
  VorLong count = usedCount(object);
  for (VorLong i = 0; i < count; ++i) fEntryMember->convert(entryAddress(object, i), from, to);
}

void CVorListMember::lock(const void* object) {
  VorLong count = usedCount(object);
  for (VorLong i = 0; i < count; ++i) fEntryMember->lock(entryAddress(object, i));
}

void CVorListMember::unlock(const void* object) {
  VorLong count = usedCount(object);
  for (VorLong i = 0; i < count; ++i) fEntryMember->unlock(entryAddress(object, i));
}

bool CVorListMember::orphanAll(void* object, CVorPersistBase* owner, bool direct) {
  VorLong count = usedCount(object);
  bool all = true;
  for (VorLong i = 0; i < count; ++i)
    if (!fEntryMember->orphanAll(entryAddress(object, i), owner, direct)) all = false;
  return all;
}

VorLong CVorListMember::getFileLength(const void* object, const CVorFormat* format) const {
  return fEntryMember->getFileLength(entryAddress(object, 0), format) * fMaxCount;
}

// --- a list has no value and no relation of its own -----------------------------------------

VorDataType CVorListMember::getDataType() const { return kVorListDataType; }

bool CVorListMember::getDefaultValue(VorTypeCode, void*) const { return false; }

const void* CVorListMember::getDefaultValuePtr() const { return nullptr; }

bool CVorListMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (type != kVorPointerType && type != kVorListType) return false;
  *static_cast<void**>(value) = entryAddress(object, 0);
  return true;
}

void* CVorListMember::getValuePtr(const void* object, VorTypeCode) const {
  return entryAddress(object, 0);
}

bool CVorListMember::setValue(void*, VorTypeCode, const void*) { return false; }

VorULong CVorListMember::doUntil(CVorSwizzler&, void*, VorDoUntilFunc, void*, bool, VorLong) {
  return 0;
}

void CVorListMember::add(void*, CVorDatabase*, CVorPersistBase*) {}

void CVorListMember::remove(void*, CVorPersistBase*, CVorDatabase*) {}

void CVorListMember::update(void*, CVorParent*, const void*) {}

// --- single entries ----------------------------------------------------------------------------

void CVorListMember::readEntry(void* object, CVorPersistBase* collection, CVorDoDBVerb&,
                               VorLong index, CVorStream* stream, uint8_t) {
  checkIndex(index);
  fEntryMember->readObject(entryAddress(object, index), stream, collection);
}

void CVorListMember::writeEntry(void* object, CVorPersistBase*, VorLong index, CVorStream* stream) {
  checkIndex(index);
  fEntryMember->writeObject(entryAddress(object, index), stream);
}

bool CVorListMember::getEntryValue(const void* object, VorLong index, VorTag tag, VorTypeCode type,
                                   void* value) const {
  checkIndex(index);
  auto* record = dynamic_cast<CVorRecordMember*>(fEntryMember);
  CVorMember* member = record == nullptr ? nullptr : record->getEmbeddedMemberByTag(tag);
  return member != nullptr && member->getValue(entryAddress(object, index), type, value);
}

bool CVorListMember::setEntryValue(const void* object, VorLong index, VorTag tag, VorTypeCode type,
                                   const void* value) const {
  checkIndex(index);
  auto* record = dynamic_cast<CVorRecordMember*>(fEntryMember);
  CVorMember* member = record == nullptr ? nullptr : record->getEmbeddedMemberByTag(tag);
  return member != nullptr && member->setValue(entryAddress(object, index), type, value);
}
