// VorOrder.cpp: sort orders and their stored forms.
#include "objects/VorOrder.h"

#include "objects/VorFormatRules.h"
#include "runtime/VorFormat.h"
#include "runtime/VorTagMap.h"
#include "storage/VorStream.h"

// Keeps a sort order in a fixed array of tags plus a count. The array fills from the front and
// stays gap-free, and the count alone marks which slots are live, so copying, removing and
// resetting may leave stale tags behind it. Comparisons go through getTag, which turns those slots
// into the null tag. Storing has two shapes chosen by the stream's format, and readObject rebuilds
// the order through addTag so the limit holds for stored data too.
CVorOrder& CVorOrder::operator=(const CVorOrder& other) {
  fCount = other.fCount;
  for (VorShort i = 0; i < fCount && i < kMaxTags; ++i) fTags[i] = other.fTags[i];
  return *this;
}

VorTag CVorOrder::getTag(VorShort position) const {
  return position >= 0 && position < fCount ? fTags[position] : kVorNullTag;
}

VorLong CVorOrder::addTag(VorTag tag) {
  if (fCount >= kMaxTags) return 0;
  fTags[fCount++] = tag;
  return 1;
}

void CVorOrder::removeTagAt(VorUShort position) {
  if (position >= fCount) return;
  // Removing position 1 from tags A, B, C, D gives A, C, D with a count of 3; the old D stays in
  // slot 3, out of reach of getTag.
  for (VorShort i = VorShort(position); i + 1 < fCount; ++i) fTags[i] = fTags[i + 1];
  --fCount;
}

VorLong CVorOrder::getTagOffset(VorTag tag) const {
  for (VorShort i = 0; i < fCount; ++i)
    if (fTags[i] == tag) return i;
  return -1;
}

VorLong CVorOrder::getMatchCount(const CVorOrder* other) const {
  VorLong matches = 0;
  while (matches < other->fCount && getTag(VorShort(matches)) == other->getTag(VorShort(matches)))
    ++matches;
  return matches;
}

bool CVorOrder::isSuperSet(const CVorOrder* other) const {
  // The count is tested first because getTag answers the null tag past the end: A alone would
  // otherwise match A followed by a stored null tag at both positions.
  return fCount >= other->fCount && getMatchCount(other) == other->fCount;
}

VorLong CVorOrder::CompareOrders(const CVorOrder& a, const CVorOrder& b) {
  if (a.fCount == 0) return b.fCount > 0 ? -1 : 0;
  if (b.fCount == 0) return 1;
  for (VorShort i = 0; i < a.fCount; ++i) {
    VorTag mine = a.getTag(i);
    VorTag theirs = b.getTag(i);
    if (mine != theirs) return mine < theirs ? -1 : 1;
  }
  return 0;
}

bool operator==(const CVorOrder& a, const CVorOrder& b) {
  if (a.getCount() != b.getCount()) return false;
  for (VorShort i = 0; i < a.getCount(); ++i)
    if (a.getTag(i) != b.getTag(i)) return false;
  return true;
}

void CVorOrder::readObject(CVorStream* stream, VorTag tag) {
  fCount = 0;
  if (VorIsOldFormat(stream->getInputFormat())) {
    VorTag stored = stream->readTag(tag);
    addTag(stored == kVorNullTag ? kVorIDTag : CVorTagMap::Old2New(stored));
    return;
  }
  stream->openList(kVorOrderListTag);
  VorLong count = stream->countItems();
  // The loop runs over the stored count, not over kMaxTags, so that closeList finds the list read
  // to its end.
  for (VorLong i = 0; i < count; ++i) addTag(stream->readTag(kVorNullTag));  // a fifth is dropped
  stream->closeList();
}

void CVorOrder::writeObject(CVorStream* stream, VorTag tag) const {
  if (VorIsOldFormat(stream->getOutputFormat())) {
    stream->writeTag(getTag(0), tag);
    return;
  }
  stream->openList(kVorOrderListTag);
  for (VorShort i = 0; i < fCount; ++i) {
    stream->writeTag(fTags[i], kVorNullTag);
    stream->incrementListCount();
  }
  stream->closeList();
}

VorLong CVorOrder::GetFileLength(const CVorFormat* format) {
  VorLong tagSize = format == nullptr ? 4 : format->fTagSize;
  if (VorIsOldFormat(format)) return tagSize;
  // Room is reserved for a full order however many tags are held, so adding a tag later does not
  // lengthen the record.
  VorLong tags = format == nullptr ? kMaxTags : format->fTagsPerOrder;
  return 4 + tags * tagSize;
}
