// VorTypeKey.h: CVorTypeKey, the base of every key that tests one member
// value.
//
// Typed keys (query/VorTypedKey.h), the ID key (query/VorIDKey.h) and the
// string keys of the typed indexes derive from it. It adds no field; each
// kind holds its value. Class ID 0x82003479, metaclass "CVorTypeKey"
// without factory (abstract).
//
// Stored form, the comparison frame (query/VorStoredKeys.h): the frame head
// the stream writes (class ID, operation, tag, a list under the caller's
// tag, the no-value Boolean), then, when the frame says the key has a value
// (flag 31 clear and operation not 7), the kind's value under 'obj2', and
// the list's end. Reading takes the no-value Boolean (tag 0x50C06D61) into
// flag 31 and, only when it is clear, the value: a key stored with
// operation 7 reads back without a value, which matches the same entries.
// Stored length 16 plus the value's (each kind adds its own).
//
// stringCompare is the comparison every string key shares: it orders the
// tested member's text against the key's text with a bounded compare
// function the string key chooses (exact or case-insensitive, plain or
// wildcard, 8-bit or 16-bit) and answers a raw ordering (1, 2 or 4); the
// calling key applies its mask. Index entries of the fixed-text indexes hold
// only the first 32 characters: when such an entry's field is full and
// agrees with the key in those 32, the entry's object is asked for its
// whole text and compared again (before the object is let go). The test of
// the 32nd character reads the entry in the index's own width, and is made
// when the key's text has that width (the value then points into the
// entry's own field); other values are compared whole. A value that cannot
// be fetched counts as missing: 1 when the key's text is not empty, else 2.
// Entries of blob-string indexes (type codes with the bit pattern 10xx10xx)
// hold blobs: the entry's blob (its value as type 0xE2) is compared whole,
// held busy, through the blobs layer (query/VorKeyBlobSeams.h); a blob
// without text counts as missing.
#ifndef VOR_QUERY_VORTYPEKEY_H
#define VOR_QUERY_VORTYPEKEY_H

#include "query/VorKey.h"

// A bounded compare of the tested text and the key's text over at most
// `bound` characters: negative, 0 or positive.
typedef int (*VorStringCompareFunc)(const void* tested, const void* key, unsigned int bound);

// The tags of the two Booleans a text key's frame stores after the
// no-value Boolean: case sensitivity (flag 30) and the string attribute.
constexpr VorTag kVorKeyCaseTag = 0x50C06373u;
constexpr VorTag kVorKeyAttributeTag = 0x50C06363u;

class CVorTypeKey : public CVorKey {
 public:
  static constexpr VorClassID kClassID = 0x82003479u;
  static constexpr unsigned int kUnbounded = 0x7FFFFFFF;
  static constexpr unsigned int kIndexedCharacters = 32;

  // Key base on the member tag; flag bits 25 and 26 cleared.
  explicit CVorTypeKey(VorTag tag);
  CVorTypeKey(const CVorTypeKey& other) = default;

  VorLong getFileLength(const CVorFormat* format) const override;  // 16
  // Tag and operation, the no-value Boolean into flag 31, then the value
  // when the flag is clear.
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;

  // The raw ordering of the tested text against `keyText` (see above); the
  // key's flag 26 says whether its text is 16-bit.
  VorLong stringCompare(const CVorPersistBase* target, VorLong index, VorStringCompareFunc compare,
                        const void* keyText) const;

 protected:
  // The kind's value item under 'obj2'.
  virtual void readValue(CVorStream* stream) = 0;
  virtual void writeValue(CVorStream* stream) const = 0;
  // The comparison frame of the key under `classID` (see above).
  void writeComparison(CVorStream* stream, VorTag tag, VorClassID classID) const;
  // The frame of a text key (the string keys and the blob-string keys):
  // after the no-value Boolean, the case and attribute Booleans into flags
  // 30 and the string attribute, then the value when there is one.
  void writeTextComparison(CVorStream* stream, VorTag tag, VorClassID classID) const;
  void readTextComparison(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag);

 private:
  // The whole text of the object of entry `index`, compared again; `r`
  // when the object or its text cannot be had.
  int compareWholeText(const CVorPersistBase* node, VorLong index, VorStringCompareFunc compare,
                       const void* keyText, int r) const;
  // stringCompare on an entry of a blob-string index.
  VorLong blobStringCompare(const CVorPersistBase* node, VorLong index, VorStringCompareFunc compare,
                            const void* keyText) const;
};

#endif  // VOR_QUERY_VORTYPEKEY_H
