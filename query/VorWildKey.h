// VorWildKey.h: CVorStringCaseKey and CVorWildKey, the two 8-bit string keys
// that refine the String key (query/VorStringKey.h).
//
//   class              class ID     compares the tested text with
//   CVorStringCaseKey  0x73747263   __Vorstrncasecmp, whatever flag 30 says
//   CVorWildKey        0x82F00000   __Vorstrnwildcmp (flag 30 set) or
//                                   __Vorstrncasewildcmp (clear): the key's
//                                   text is a pattern, '*' any run, '?' or
//                                   '%' any one character
//
// Both are registered with the String key 0x82940000 as parent and take
// their blocks from the String key's pool; they add no field. A key built
// on a text shares it (the caller keeps it alive); a clone copies what the
// source owns and shares the rest, as the String key does.
//
// Flag 24 of a wildcard key says its pattern begins with '*', '?' or '%',
// and is recomputed whenever the pattern changes: construction, setValue
// and reading back. Whether a key can position a String index search is a
// wider question (canPosition), and neither kind can: a case key's matches
// are scattered over the index's case-sensitive order, and so are a
// wildcard key's, whether its pattern holds a wildcard anywhere or ignores
// case, and even a plain case-sensitive pattern's, since the match orders
// bytes through the signed character map (0x80-0xFF below the NUL, 0xC1-0xDA
// as 0xE1-0xFA) and not as the index does: a search positioned by it misses
// matches among entries holding such bytes. Such keys, and AND terms of
// them, are matched by walking every entry.
//
// Stored form: the String key's frame under the class's own ID (the value
// field of 256 bytes when the key has a value), read back by the String
// key's reader; the stored length is that of the String key, exactly the
// bytes written.
#ifndef VOR_QUERY_VORWILDKEY_H
#define VOR_QUERY_VORWILDKEY_H

#include "query/VorStringKey.h"

class CVorStringCaseKey : public TVorKey<PVorStringPtrType> {
 public:
  static constexpr VorClassID kClassID = 0x73747263u;  // 'strc'

  // On `tag`, sharing `text` (null or empty: the empty text).
  CVorStringCaseKey(VorTag tag, const char* text);

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  bool canPosition() const override;  // false
  static void New(CVorSwizzler& result);
};

class CVorWildKey : public TVorKey<PVorStringPtrType> {
 public:
  static constexpr VorClassID kClassID = 0x82F00000u;

  // On `tag`, sharing the pattern `text` (null or empty: the empty text).
  CVorWildKey(VorTag tag, const char* text);

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  // Type 0xF0 (WildCard) is taken as 0x94 (String); flag 24 recomputed
  // from the pattern the key then holds, whatever the answer.
  bool setValue(VorTypeCode type, const void* value) override;
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  bool canPosition() const override;  // false (see above)
  static void New(CVorSwizzler& result);

 private:
  void updateLeadingWildcard();
};

#endif  // VOR_QUERY_VORWILDKEY_H
