// VorIDLeafEntries.h: the entry records of the three ID leaves, the
// readers and writers of single entries with their objects, and the record
// of the older ID-index entry.
//
//   record               fields (trees/VorEntry.h)  leaf
//   EVorIDIndexEntry     ID, Mark, Pointer          CVorIDIndex
//   EVorIDListEntry      ID                         CVorIDList
//   EVorIDSwizzledEntry  ID, Pointer                CVorIDSwizzledIndex
//   EVorOldIDIndexEntry  ID, Mark, Pointer          (older files)
//
// Member records, in member order (a container stream stores the marks as
// 4 bytes, or 8 with the upper half 0 at mark level above 4; other streams
// store no marks; pointers are never stored):
//
//   current ID-index entry  "ID" (Long, tag 0x5AC10000), "Pointer", "Mark"
//   older ID-index entry    "Pointer", "Mark", "ID" (Long, tag 0x49442020,
//                           the four characters "ID  ")
//
// Single entries. The collection's readEntry and writeEntry (trees/
// VorCollection.h) go through the leaf's "Entry" list member, which for the
// ID leaves is a TVorIDLeafListMember and hands the work to the entry
// type's own reader and writer below. An ID-index entry travels with its
// object: writeEntry writes the entry's members, then (for an ID other than
// 0) the object under the tag "all "; readEntry reads the members, makes an
// object of the class the stream's current tag names (in the verb's
// database), reads it under "all ", and then
//   mode 2, index below the count  replaces the entry at the index: the
//                                  object there is removed from the
//                                  database, the new one is added
//   any other mode                 inserts at the index (0 .. count): first,
//                                  for an index above 0, entries at the
//                                  index whose ID is not above the new one
//                                  are deleted while any are left there;
//                                  then the new object is added
// An added object gets file space in the verb's database and the entry
// takes its mark, so that the entry finds it again once it is dropped from
// memory; an object whose stream carried no Identity (a filter stream)
// takes the entry's ID. The list and swizzled readers read the ID and
// insert the entry.
//
// What a caller must guarantee: the node given is the object whose list is
// read or written. An index outside the node's slots is refused ("OS
// Error!", -3), and so is a class the verb's database does not know.
#ifndef VOR_TREES_VORIDLEAFENTRIES_H
#define VOR_TREES_VORIDLEAFENTRIES_H

#include <cstdint>

#include "objects/VorListMember.h"
#include "trees/VorEntry.h"

class CVorCollection;
class CVorDoDBVerb;
class CVorRecordMember;
class CVorStream;

struct EVorIDIndexEntry : EVorEntryDirect {
  // See the header comment; `record` describes one entry.
  static void readEntry(CVorRecordMember* record, CVorCollection* node, CVorDoDBVerb& verb,
                        VorLong index, CVorStream* stream, uint8_t mode);
  static void writeEntry(CVorRecordMember* record, CVorCollection* node, VorLong index,
                         CVorStream* stream);
};

struct EVorIDListEntry : EVorEntryIndirect {
  // Reads the ID and inserts the entry at the index.
  static void readEntry(CVorRecordMember* record, CVorCollection* node, CVorDoDBVerb& verb,
                        VorLong index, CVorStream* stream, uint8_t mode);
};

struct EVorIDSwizzledEntry : EVorEntrySwizzled {
  // Reads the ID and inserts the entry at the index, without an object.
  static void readEntry(CVorRecordMember* record, CVorCollection* node, CVorDoDBVerb& verb,
                        VorLong index, CVorStream* stream, uint8_t mode);
};

struct EVorOldIDIndexEntry : EVorEntryDirect {
  // "Pointer", "Mark", "ID" (tag "ID  ") in front of the members of `more`
  // (null: a new record), the record given the offset, tag and name,
  // validated.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

// Every record above lays its fields out as the leaf's entry array does.
static_assert(sizeof(EVorIDIndexEntry) == sizeof(EVorEntryDirect), "ID-index entry layout");
static_assert(sizeof(EVorIDListEntry) == sizeof(EVorEntryIndirect), "ID-list entry layout");
static_assert(sizeof(EVorIDSwizzledEntry) == sizeof(EVorEntrySwizzled), "swizzled entry layout");
static_assert(sizeof(EVorOldIDIndexEntry) == sizeof(EVorEntryDirect), "older entry layout");

// The CVorCollection of `collection` (the list member's owner), refused
// with "OS Error!" when it is none.
CVorCollection* VorIDLeafNode(CVorPersistBase* collection);

// The "Entry" list of an ID leaf: the entry type E reads (and, when it has
// its own, writes) single entries. The entry member must be a record.
template <class E>
class TVorIDLeafListMember : public TVorListMember<E> {
 public:
  TVorIDLeafListMember(VorLong offset, VorLong maxCount, VorTag tag, const char* name,
                       CVorMember* entryMember)
      : TVorListMember<E>(offset, maxCount, tag, name, entryMember) {}

  void readEntry(void*, CVorPersistBase* collection, CVorDoDBVerb& verb, VorLong index,
                 CVorStream* stream, uint8_t mode) override {
    E::readEntry(record(), VorIDLeafNode(collection), verb, index, stream, mode);
  }

 protected:
  CVorRecordMember* record() const;
};

// The ID index's list also writes each entry's object.
class CVorIDIndexListMember : public TVorIDLeafListMember<EVorIDIndexEntry> {
 public:
  using TVorIDLeafListMember<EVorIDIndexEntry>::TVorIDLeafListMember;

  void writeEntry(void*, CVorPersistBase* collection, VorLong index, CVorStream* stream) override {
    EVorIDIndexEntry::writeEntry(record(), VorIDLeafNode(collection), index, stream);
  }
};

// The entry member as a record ("OS Error!" when it is not one).
CVorRecordMember* VorIDLeafEntryRecord(CVorMember* member);

template <class E>
CVorRecordMember* TVorIDLeafListMember<E>::record() const {
  return VorIDLeafEntryRecord(this->getEntryMember());
}

#endif  // VOR_TREES_VORIDLEAFENTRIES_H
