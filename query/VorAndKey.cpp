// VorAndKey.cpp: AND and range keys.
#include "query/VorAndKey.h"

#include "objects/VorOrder.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorStream.h"

// Joins key terms so that comparing stops at the first one that does not answer 2 (equal), and
// builds ranges as two such terms. Order in the term list matters: it decides which answer is
// reported, which term gives the hash and which bound is sent first.
CVorKeyPool CVorAndKey::FPool(sizeof(CVorAndKey));
// Blocks are sized for CVorAndKey, so a range key must not outgrow it.
VOR_POOL_SHARED_BY(CVorAndKey, CVorRangeKey);

CVorAndKeyBase::CVorAndKeyBase() : fLeadingCount(0) { storeTag(kClassID); }

CVorAndKeyBase::CVorAndKeyBase(const CVorAndKeyBase& other, bool cloneTerms)
    : CVorComplexKey(other, cloneTerms), fLeadingCount(other.fLeadingCount) {}

VorLong CVorAndKeyBase::getOrder(CVorOrder* order) const {
  VorLong answer = 1;
  for (CVorKey* term = firstTerm(); term != nullptr; term = term->getNextTerm()) {
    // A full order with terms still left answers 0; otherwise the last term's answer stands, or 1
    // without terms.
    if (order->getCount() >= CVorOrder::kMaxTags) return 0;
    answer = term->getOrder(order);
  }
  return answer;
}

void CVorAndKeyBase::writeObject(CVorStream* stream, VorTag tag) const {
  writeLogical(stream, kClassID, tag, kVorTermListTag);
}

VorLong CVorAndKeyBase::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  VorLong leading = fLeadingCount == 0 ? 1 : fLeadingCount;
  VorLong answer = 2;
  VorLong asked = 0;
  for (CVorKey* term = firstTerm(); term != nullptr; term = term->getNextTerm()) {
    VorLong termSide = 0;
    answer = term->compare(target, index, &termSide);
    // Only leading terms report a side, and a count of 0 means one. With a count of 2 and answers
    // 2, 2, 4, the side stays 2 while 4 goes to compareOperation.
    if (asked++ < leading && side != nullptr) *side = answer;
    if (answer != 2) break;
  }
  return compareOperation(answer);
}

VorULong CVorAndKeyBase::getHashValue() {
  CVorKey* first = firstTerm();
  // Keys with the same first term hash alike, whatever follows it.
  return first != nullptr ? first->getHashValue() : CVorComplexKey::getHashValue();
}

void CVorAndKey::destruct() const { delete this; }

CVorKey* CVorAndKey::clone() const { return new CVorAndKey(*this); }

CVorKey* CVorAndKey::getAnother() const { return new CVorAndKey(); }

void CVorAndKey::New(CVorSwizzler& result) { result = new CVorAndKey(); }

CVorRangeKey::CVorRangeKey(CVorKey* low, CVorKey* high) {
  if (low != nullptr) {
    // Changes the caller's key itself, not a copy. Bounds 10 and 20 match 10 to 20 inclusive. Low
    // is added first because writeObject sends the terms at offsets 0 and 1 in that order.
    low->setOperation(kVorGreaterOrEqual);
    addTerm(low, -1);
  }
  if (high != nullptr) {
    high->setOperation(kVorLessOrEqual);
    addTerm(high, -1);
  }
}

CVorKey* CVorRangeKey::clone() const { return new CVorRangeKey(*this); }

CVorKey* CVorRangeKey::getAnother() const { return new CVorRangeKey(); }

void CVorRangeKey::readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) {
  if (stream->isRPCStream()) {
    // Calls the base read directly, passing over the AND key's own, since readRange supplies the
    // bounds.
    CVorKeyBase::readObject(stream, tag, operation, listTag);
    stream->readRange(this, tag);
  } else {
    CVorAndKey::readObject(stream, tag, operation, listTag);
  }
}

void CVorRangeKey::writeObject(CVorStream* stream, VorTag tag) const {
  if (stream->isRPCStream()) {
    stream->writeRange(getTermAtOffset(0), getTermAtOffset(1), tag);
  } else {
    // The key's own tag doubles as the list tag, where the AND key passes kVorTermListTag.
    writeLogical(stream, kClassID, tag, tag);
  }
}

void CVorRangeKey::New(CVorSwizzler& result) { result = new CVorRangeKey(); }
