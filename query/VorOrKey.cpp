// VorOrKey.cpp: OR keys.
#include "query/VorOrKey.h"

#include "runtime/VorSwizzler.h"

// Combines a chain of terms of which one match is enough. compare asks them in order, stops at the
// first 2 and passes the last answer through the key's own operation; storing and copying the
// terms is left to the complex key base.
CVorOrKeyBase::CVorOrKeyBase() { storeTag(kClassID); }

VorLong CVorOrKeyBase::getOrder(CVorOrder*) const { return 0; }

void CVorOrKeyBase::writeObject(CVorStream* stream, VorTag tag) const {
  writeLogical(stream, kClassID, tag, kVorTermListTag);
}

VorLong CVorOrKeyBase::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  CVorKey* first = firstTerm();
  if (first == nullptr) return compareOperation(0);
  VorLong answer = 0;
  for (CVorKey* term = first; term != nullptr; term = term->getNextTerm()) {
    VorLong termSide = 0;
    answer = term->compare(target, index, &termSide);
    // Taken from the first term even when a later one matches: with terms answering 4 and then 2,
    // side is 4 while compareOperation receives 2.
    if (term == first && side != nullptr) *side = answer;
    if (answer == 2) break;
  }
  return compareOperation(answer);
}

CVorKey* CVorOrKey::clone() const { return new CVorOrKey(*this); }

CVorKey* CVorOrKey::getAnother() const { return new CVorOrKey(); }

void CVorOrKey::New(CVorSwizzler& result) { result = new CVorOrKey(); }
