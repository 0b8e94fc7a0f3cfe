// VorOrder.h: CVorOrder, a sort order of up to four member tags.
//
// An order names how an index or a sorted collection is ordered: by the
// value of the first tag, ties by the second, and so on. Class indexes,
// embedded sets, iterators, selections, queries and the process-wide
// current order of an index operation each hold one; keys report the tags
// they can order by into one (CVorKeyBase::getOrder). It is a plain value
// without virtual operations, copied by value.
//
// A position at or past the count reads as the null tag (kVorNullTag);
// every operation reads tags through that rule, so slots past the count
// never matter. An empty order means no ordering; the order of the object-ID
// tag alone (kVorIDTag) orders by object ID. At most four tags: a full order
// refuses every further tag, the null tag included.
//
// Stored form (the stream's input format decides for reading, its output
// format for writing; a stream without a format counts as current):
//
//   version above 0x5FF: a list under tag 0x58C10000 (the caller's tag is
//     not used): the 16-bit count, then each tag untagged (writeTag with
//     kVorNullTag, counted with incrementListCount). A stored list of more
//     than four tags is outside input the writer never makes: the first four
//     are kept, the rest are read and dropped, so the reader stays in step.
//   version 0x5FF or lower: one tag under the caller's tag, the first tag or
//     the null tag for an empty order. Read back mapped by
//     CVorTagMap::Old2New; a stored null tag becomes kVorIDTag, so an empty
//     order written the old way reads back as the order by object ID.
//
// Stored length in a format (what owners reserve): old formats one tag's
// length, later ones 4 + 4 tags' lengths, that is 20.
#ifndef VOR_OBJECTS_VORORDER_H
#define VOR_OBJECTS_VORORDER_H

#include "runtime/VorTypes.h"
#include "storage/VorStream.h"

class CVorFormat;
class CVorStream;

// The object-ID tag: orders and keys by object ID use it.
constexpr VorTag kVorIDTag = 0x5AC10000u;
// The list tag of a stored order.
constexpr VorTag kVorOrderListTag = 0x58C10000u;

class CVorOrder {
 public:
  static constexpr VorShort kMaxTags = 4;

  CVorOrder() = default;
  // Copies the count and the tags below it.
  CVorOrder(const CVorOrder& other) { *this = other; }
  CVorOrder& operator=(const CVorOrder& other);

  VorShort getCount() const { return fCount; }
  // The tag at a position; the null tag at or past the count.
  VorTag getTag(VorShort position) const;

  // Appends a tag and answers 1; a full order answers 0 and stays as it was.
  VorLong addTag(VorTag tag);
  // Removes the tag at a position, the later ones moving down; a position
  // at or past the count changes nothing.
  void removeTagAt(VorUShort position);
  // The first position holding the tag, else -1.
  VorLong getTagOffset(VorTag tag) const;
  // The number of leading positions, up to the other's count, at which both
  // orders hold the same tag.
  VorLong getMatchCount(const CVorOrder* other) const;
  // Whether this order begins with all of the other's tags (an empty other
  // order always gives true).
  bool isSuperSet(const CVorOrder* other) const;

  // -1, 0 or 1: an empty order lies below one with tags; otherwise the
  // first differing position of a's tags decides (a's tag smaller as an
  // unsigned number: -1); no difference within a's count is 0, also when b
  // holds more tags.
  static VorLong CompareOrders(const CVorOrder& a, const CVorOrder& b);

  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag) const;
  static VorLong GetFileLength(const CVorFormat* format);

 private:
  VorShort fCount = 0;
  VorTag fTags[kMaxTags] = {kVorNullTag, kVorNullTag, kVorNullTag, kVorNullTag};
};

// Same count and the same tags at every position below it.
bool operator==(const CVorOrder& a, const CVorOrder& b);
inline bool operator!=(const CVorOrder& a, const CVorOrder& b) { return !(a == b); }

#endif  // VOR_OBJECTS_VORORDER_H
