// VorKey.cpp: the key record, the compare-operation mask and the key
// factories.
#include "query/VorKey.h"

#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorTypeTraits.h"
#include "runtime/VorError.h"

void CVorKeyID::setCaseSensitivity(VorCaseSensitivity value) {
  if (value == kVorCaseUseDefault) {
    CVorEnvironment* environment = CVorEnvironment::FEnvironment;
    // Without a current environment the built-in initial default is used.
    value = environment != nullptr ? environment->getDefaultCaseSensitivity() : kVorCaseInitialDefault;
  }
  // The mask keeps the value to two bits so that it cannot spill into the rest of the ID. Storing
  // 2 in 0x8200416E clears 0x4000 and sets 0x8000, giving 0x8200816E.
  fID = (fID & ~VorClassID(0xC000)) | ((VorClassID(value) & 3) << 14);
}

CVorKeyBase::CVorKeyBase()
    : fFlags(kVorKeyCaseSensitive | kVorKeyBit28), fTag(kVorNullTag), fOperation(kVorEqual), fHash(0) {}

CVorKeyBase::CVorKeyBase(const CVorKeyBase& other)
    : CVorRefCnt(other),
      fFlags(other.fFlags & kVorKeyFlagMask),
      fTag(other.fTag),
      fOperation(other.fOperation),
      fHash(other.fHash) {}

CVorKeyBase::~CVorKeyBase() noexcept(false) {}

bool CVorKeyBase::getValue(VorTypeCode, void*) const { return false; }

void CVorKeyBase::setTag(VorTag tag) { fTag = tag; }

bool CVorKeyBase::setValue(VorTypeCode, const void*) { return false; }

CVorKey* CVorKeyBase::getAnother() const { return nullptr; }

VorULong CVorKeyBase::getHashValue() { return fHash; }

VorLong CVorKeyBase::getOrder(CVorOrder* order) const { return order->addTag(fTag); }

bool CVorKeyBase::isOrderReversed() const { return false; }

// A not-equal key's matches lie on both sides of its value: a search
// positioned by it would start inside the run of the value and a walk
// bounded by it would end there. Computed from the operation, so flag 24,
// which is stored with the key, keeps meaning only what its setters say.
bool CVorKeyBase::canPosition() const {
  return !hasFlag(kVorKeyCannotPosition) && fOperation != kVorNotEqual;
}

VorLong CVorKeyBase::getFileLength(const CVorFormat*) const { return 13; }

void CVorKeyBase::readObject(CVorStream*, VorTag tag, VorLong operation, VorTag) {
  fTag = tag;
  fOperation = operation;
}

void CVorKeyBase::writeObject(CVorStream*, VorTag) const {}

void CVorKeyBase::convert(CVorFormat*, CVorFormat*) {}

VorLong CVorKeyBase::compareOperation(VorLong ordering) const {
  // An unordered 0 shares no bit with a mask, so it cannot match here, not even under operation 7.
  if ((fOperation & ordering) != 0) return 2;
  // When equal is accepted, a refused ordering already says where the entry lies: operation 6 with
  // ordering 1 answers 1. This test must precede the less-than test, or operation 3 would answer 4
  // instead of 0 for an unordered entry.
  if ((fOperation & kVorEqual) != 0) return ordering;
  // Operation 1 refuses an equal entry because it already lies above the matches, so the answer is
  // 4. Operation 5 takes the same way out.
  if ((fOperation & kVorLessThan) != 0) return 4;
  // For operation 4 an equal entry still lies below the matches, so a walk upward must go on.
  return 1;
}

VorLong CVorKeyBase::answerOrdering(VorLong ordering, VorLong* side) const {
  VorLong answer = compareOperation(ordering);
  if (side != nullptr) *side = answer;
  return answer;
}

void CVorKeyBase::setFlag(VorULong flag, bool on) {
  // Masking first keeps the low 24 bits clear whatever the caller passes.
  flag &= kVorKeyFlagMask;
  fFlags = on ? fFlags | flag : fFlags & ~flag;
}

bool CVorKeyBase::GetByClassID(TVorSwizzler<CVorKey>& result, VorClassID classID, VorTag tag,
                               const void* value, VorLong operation) {
  result = nullptr;
  CVorSwizzler made;
  CVorMetaClassBase::GetObject(made, classID, nullptr);
  // An object that is not a key casts to null, which leaves the result empty.
  result = dynamic_cast<CVorKey*>(made.get());
  if (result == nullptr) return false;
  result->setTag(tag);
  result->setOperation(operation);
  // The answer is false here although a key was made, so a caller that passes no value must test
  // the result instead.
  if (value == nullptr) return false;
  // The type code sits in bits 16 to 23 of the class ID: 0x825A2964 gives 0x5A.
  return result->setValue(VorTypeCode((classID >> 16) & 0xFF), value);
}

bool CVorKeyBase::GetKey(TVorSwizzler<CVorKey>& result, CVorDatabase* database, VorClassID classID, VorTag tag,
                         VorTypeCode type, const void* value, VorLong operation) {
  VorTypeCode memberType = CVorMetaClassBase::GetTagType(database, classID, tag);
  if (memberType == 0) {
    result = nullptr;
    return false;
  }
  // The value is held back because it is in the caller's type, which may differ from the member's.
  // The call therefore answers false even on success, and the result is tested instead.
  GetByClassID(result, VorTypedKeyClassID(memberType), tag, nullptr, operation);
  if (result == nullptr || value == nullptr) return false;
  return result->setValue(type, value);
}
