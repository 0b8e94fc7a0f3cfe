// VorReverseKey.h: CVorReverseKeyBase and CVorReverseKey, a key that
// mirrors another.
//
// A reverse key wraps its inner key and mirrors its answers: what lies
// below the inner key's matching range lies above for the reverse key and
// the other way round, so a caller can walk an index in descending order
// with the same key. It tests exactly the entries the inner key tests:
// compare answers the inner answer, and sets the inner side code, with 1
// and 4 exchanged (0 and 2 stay); its own operation mask is never applied.
// A reverse key over a reverse key answers like the innermost key. It
// never positions an index search: a selection with one tests every entry.
//
// setKey copies the inner key's flag bits 29-31, operation and tag into the
// reverse key, so tag, operation and the no-value bit mirror the inner
// key's; setTag passes the tag on to it.
//
// What a caller must guarantee: a reverse key without an inner key is only
// given one or released; comparing or writing it fails clearly ("Reverse
// key without a key!").
//
// Stored form (query/VorStoredKeys.h): a logical frame with class ID
// 0x82003276, a list under the caller's tag holding the inner key's frame
// (written with tag 'obj2'), the list's end. Reading one whose inner key
// is not made fails clearly ("Stored reverse key without a key!"). Stored
// length 19 + the inner key's. General allocator.
#ifndef VOR_QUERY_VORREVERSEKEY_H
#define VOR_QUERY_VORREVERSEKEY_H

#include "query/VorKey.h"
#include "runtime/VorSwizzler.h"

class CVorSwizzler;

class CVorReverseKeyBase : public CVorKey {
 public:
  static constexpr VorClassID kClassID = 0x82003276u;

  CVorReverseKeyBase() = default;
  // Key-base copy; the inner key is cloned when the source has one.
  CVorReverseKeyBase(const CVorReverseKeyBase& other);

  // Holds `key` as inner key (null: none) and mirrors its flags 29-31,
  // operation and tag.
  void setKey(CVorKey* key);
  CVorKey* getKey() const { return fKey; }

  void setTag(VorTag tag) override;
  void* getValuePtr(VorTypeCode type) override;  // the inner key's; null without
  bool isOrderReversed() const override;          // true
  // False: the mirrored side codes would steer a search of an index,
  // whose order is ascending, away from the matches.
  bool canPosition() const override;
  VorLong getFileLength(const CVorFormat* format) const override;
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;

 private:
  CVorKey* inner() const;  // fails without one

  TVorSwizzler<CVorKey> fKey;
};

class CVorReverseKey : public CVorReverseKeyBase {
 public:
  CVorReverseKey() = default;
  CVorReverseKey(const CVorReverseKey& other) = default;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  static void New(CVorSwizzler& result);
};

#endif  // VOR_QUERY_VORREVERSEKEY_H
