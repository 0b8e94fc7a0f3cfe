// VorComplexKey.cpp: the term chain of complex keys and its stored body.
#include "query/VorComplexKey.h"

#include <utility>

#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
#include "storage/VorStream.h"

CVorComplexKeyBase::CVorComplexKeyBase() : fTermCount(0) { setFlag(kVorKeyReorderable, true); }

// The reorderable flag comes across with the key-base copy, so it is not set again here, and the
// count starts at 0 because the copy begins with an empty chain.
CVorComplexKeyBase::CVorComplexKeyBase(const CVorComplexKeyBase& other, bool cloneTerms)
    : CVorKey(other), fTermCount(0) {
  if (!cloneTerms) return;
  // Remembering the last term lets each clone be appended directly, without walking the new chain
  // from its start every time.
  CVorKey* last = nullptr;
  for (CVorKey* term = other.fFirst; term != nullptr; term = term->getNextTerm())
    appendAfter(last, term->clone());
}

CVorComplexKeyBase::~CVorComplexKeyBase() noexcept(false) { removeAllTerms(); }

// --- the chain ------------------------------------------------------------------------

CVorKey* CVorComplexKeyBase::termBefore(VorLong position) const {
  CVorKey* previous = nullptr;
  // Position 2 takes two steps: the first reaches term 0, the second term 1, which is the one
  // before position 2. The position must lie between 0 and the term count, since a null reached
  // past the end would restart the walk at the first term.
  for (VorLong i = 0; i < position; ++i) previous = previous == nullptr ? fFirst.get() : previous->fNext.get();
  return previous;
}

void CVorComplexKeyBase::appendAfter(CVorKey*& last, CVorKey* term) {
  // A new key has count 0, so this reference is what releases it if the call is left before the
  // chain takes it over.
  TVorSwizzler<CVorKey> held(term);
  if (fTermCount >= kMaxTerms) VorFail("Too many terms in a key!");
  TVorSwizzler<CVorKey>& link = last == nullptr ? fFirst : last->fNext;
  // The term becomes the end of the chain, so a link left from earlier use must not bring other
  // terms in uncounted.
  term->fNext = nullptr;
  link = term;
  last = term;
  ++fTermCount;
}

TVorSwizzler<CVorKey> CVorComplexKeyBase::unlinkAfter(CVorKey* previous) {
  TVorSwizzler<CVorKey>& link = previous == nullptr ? fFirst : previous->fNext;
  // The counted reference must be taken before the link is overwritten. The link may hold the only
  // reference, and the term would then be destroyed while its own next link is still needed. That
  // link is cleared afterwards so that the answered term does not keep the rest of the chain.
  TVorSwizzler<CVorKey> term = link;
  if (term != nullptr) {
    link = term->fNext;
    term->fNext = nullptr;
    --fTermCount;
  }
  return term;
}

void CVorComplexKeyBase::addTerm(CVorKey* term, VorLong position) {
  if (term == nullptr) return;
  TVorSwizzler<CVorKey> held(term);
  if (fTermCount >= kMaxTerms) VorFail("Too many terms in a key!");
  term->fNext = nullptr;
  if (position < 0 || position > fTermCount) position = fTermCount;
  CVorKey* previous = termBefore(position);
  TVorSwizzler<CVorKey>& link = previous == nullptr ? fFirst : previous->fNext;
  // The new term must take over the rest of the chain before the link is pointed at it; in the
  // other order the tail would be released and the term would link to itself.
  term->fNext = link;
  link = term;
  ++fTermCount;
}

CVorKey* CVorComplexKeyBase::getTerm(VorTag tag) const {
  for (CVorKey* term = fFirst; term != nullptr; term = term->getNextTerm())
    if (term->getTag() == tag) return term;
  return nullptr;
}

CVorKey* CVorComplexKeyBase::getTermAtOffset(VorShort position) const {
  if (position >= fTermCount) return nullptr;
  // termBefore answers the term one place earlier, so its next term is the one wanted. An empty
  // key gives null for position 0 by the count test and for a negative one by the empty first
  // link.
  return position <= 0 ? fFirst.get() : termBefore(position)->getNextTerm();
}

VorLong CVorComplexKeyBase::getTermOffset(const CVorKey* term) const {
  VorLong position = 0;
  for (CVorKey* t = fFirst; t != nullptr; t = t->getNextTerm(), ++position)
    if (t == term) return position;
  return -1;
}

void CVorComplexKeyBase::removeTerm(VorTag tag) {
  CVorKey* previous = nullptr;
  for (CVorKey* term = fFirst; term != nullptr; previous = term, term = term->getNextTerm()) {
    if (term->getTag() == tag) {
      // The answered reference is dropped here, which may destroy the term, so the loop must not
      // go on to read its next link.
      unlinkAfter(previous);
      return;
    }
  }
}

void CVorComplexKeyBase::removeTermAtOffset(VorShort position) {
  if (position < 0 || position >= fTermCount) return;
  unlinkAfter(termBefore(position));
}

void CVorComplexKeyBase::removeAllTerms() {
  while (fFirst != nullptr) unlinkAfter(nullptr);
  fTermCount = 0;
}

void CVorComplexKeyBase::swapTerms(VorShort a, VorShort b) {
  if (a == b || a < 0 || b < 0 || a >= fTermCount || b >= fTermCount) return;
  if (a > b) std::swap(a, b);
  // Both terms are held across the removals, since the chain may have the only references to them.
  TVorSwizzler<CVorKey> first(getTermAtOffset(a));
  TVorSwizzler<CVorKey> second(getTermAtOffset(b));
  // The later term goes first so that position a still names the right term. Swapping 1 and 3 in A
  // B C D leaves A B C, then A C; adding D at 1 gives A D C, and adding B at 3 gives A D C B.
  removeTermAtOffset(b);
  removeTermAtOffset(a);
  addTerm(second, a);
  addTerm(first, b);
}

void CVorComplexKeyBase::swapTerms(CVorKey* a, CVorKey* b) {
  VorLong first = getTermOffset(a);
  VorLong second = getTermOffset(b);
  // A key that is not in this chain has offset -1 and leaves the order unchanged. The casts lose
  // nothing because offsets stay below kMaxTerms.
  if (first >= 0 && second >= 0) swapTerms(VorShort(first), VorShort(second));
}

// --- key operations -------------------------------------------------------------------

CVorKey* CVorComplexKeyBase::getFirstLeafTerm() {
  // The call descends through nested complex keys until a simple key answers itself; a complex key
  // without terms answers itself too.
  return fTermCount != 0 && fFirst != nullptr ? fFirst->getFirstLeafTerm() : this;
}

VorLong CVorComplexKeyBase::getFileLength(const CVorFormat* format) const {
  VorLong length = 19;
  for (CVorKey* term = fFirst; term != nullptr; term = term->getNextTerm())
    length += term->getFileLength(format);
  return length;
}

void CVorComplexKeyBase::writeLogical(CVorStream* stream, VorClassID classID, VorTag tag,
                                      VorTag listTag) const {
  stream->openLogical(classID, tag);
  stream->openList(listTag);
  for (CVorKey* term = fFirst; term != nullptr; term = term->getNextTerm())
    term->writeObject(stream, kVorNullTag);
  stream->closeList();
  stream->writeBoolean(hasFlag(kVorKeyReorderable), kVorReorderableTag);
  stream->closeLogical();
}

void CVorComplexKeyBase::readObject(CVorStream* stream, VorTag tag, VorLong operation,
                                    VorTag listTag) {
  CVorKeyBase::readObject(stream, tag, operation, listTag);
  // Reading into a key that already has terms replaces them instead of adding to them.
  removeAllTerms();
  bool ownList = listTag != kVorNullTag;
  VorTag current = ownList ? stream->getKeyTag(listTag) : stream->getCurrentTag();
  bool isList = current == CVorContainerStream::kListTag;
  VorLong count = 1;  // not a list: exactly one term follows
  if (isList) {
    if (ownList) stream->openList(listTag);
    count = stream->countItems();
    stream->firstItem();
  }
  CVorKey* last = nullptr;
  for (VorLong i = 0; i < count; ++i) {
    // firstItem has already placed the stream on the first term, so the stream moves on only
    // between terms: three items take two steps.
    if (i > 0) stream->nextItem();
    TVorSwizzler<CVorKey> term;
    stream->readKey(term, current, true, kVorNullTag);
    if (term != nullptr) appendAfter(last, term);  // only the keys really made
  }
  // Only a list opened here is closed here. The flag is read after it because writeLogical writes
  // it after the list end.
  if (isList && ownList) stream->closeList();
  setFlag(kVorKeyReorderable, stream->readBoolean(kVorReorderableTag));
}

void* CVorComplexKey::getValuePtr(VorTypeCode) { return nullptr; }
