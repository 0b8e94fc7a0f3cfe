// VorBlobStringKey.h: CVorBlobStringKey and CVorBlobUnicodeKey, the keys
// that select objects by the text of a blob-string member.
//
//   class               class ID     holds                      compares with
//   CVorBlobStringKey   0x82980000   an EVorString, 8-bit text  __Vorstrncmp /
//                                                              __Vorstrnicmp
//   CVorBlobUnicodeKey  0x82B80000   an EVorUnicode, 16-bit     __Vorwcsncmp /
//                                    text (flag 26 set)         __Vorwcsnicmp
//
// (the first function when flag 30 is set: case-sensitive). Both are
// registered with parent 0x82000000 (VorBlobKeyClasses below, which the
// start-up adds to the keys' own list). The key holds a private copy of the
// text in a blob without owner that is never written to a database: making
// a key from a source string holds the source busy (the string and its
// owner, values/blobs/VorBlobFocus.h) while its bytes are copied, and restores
// both flags after. Keys are allocated on the heap, not from a pool.
//
// compare: flag 31 (no value) gives the raw ordering 2; otherwise the key's
// text through CVorTypeKey::stringCompare. A key without bytes is the empty
// text: it matches only empty texts, never every entry as a missing key
// would. setValue converts the value into the key's blob string
// (CVorType::Convert into 0x98 or 0xB8).
//
// Stored form (container stream bytes), a comparison frame under the
// class ID:
//   frame head: class ID, operation, tag, list count, no-value Boolean  15
//   Boolean flag 30 (tag 0x50C06373), Boolean flag 29 (tag 0x50C06363)   2
//   only when the frame says the key has a value:
//     the stored length in bytes, terminator included (tag 0x5AC0626C)   4
//     the bytes (under 'obj2'), 16-bit units for the Unicode key    length
// getFileLength is exactly what writeObject writes. Reading refuses a
// negative length, an odd one for 16-bit text, and on a container stream
// (or a filter over one) a length that runs past the stream's end ("Bad
// blob string key!"); the text
// read ends at its first zero unit or at the length, whatever the bytes.
#ifndef VOR_VALUES_BLOBS_VORBLOBSTRINGKEY_H
#define VOR_VALUES_BLOBS_VORBLOBSTRINGKEY_H

#include <cstddef>

#include "objects/VorTypeTraits.h"
#include "query/VorKeyClasses.h"
#include "query/VorTypeKey.h"
#include "values/blobs/VorBlobString.h"

class CVorPersist;
class CVorSwizzler;

// The type code of each kind's value.
template <class S>
struct PVorBlobKeyCode;
template <>
struct PVorBlobKeyCode<EVorString> {
  static constexpr VorTypeCode kCode = kVorBlobStringType;
};
template <>
struct PVorBlobKeyCode<EVorUnicode> {
  static constexpr VorTypeCode kCode = kVorBlobUnicodeType;
};

template <class S>
class TVorBlobKey : public CVorTypeKey {
 public:
  static constexpr VorTypeCode kTypeCode = PVorBlobKeyCode<S>::kCode;  // 0x98 or 0xB8
  static constexpr VorClassID kClassID = VorTypedKeyClassID(kTypeCode);

  // On `tag`, holding a copy of the source's text (the empty text for an
  // empty source).
  TVorBlobKey(VorTag tag, const S& source);
  // The header copied; the blob's text copied with the source key held
  // busy.
  TVorBlobKey(const TVorBlobKey& other);
  ~TVorBlobKey() noexcept(false) override = default;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  // The address of the key's blob string, whatever the type.
  void* getValuePtr(VorTypeCode type) override;
  bool setValue(VorTypeCode type, const void* value) override;
  VorLong getFileLength(const CVorFormat* format) const override;
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  static void New(CVorSwizzler& result);

  const S& value() const { return fValue; }

 protected:
  void readValue(CVorStream* stream) override;
  void writeValue(CVorStream* stream) const override;

 private:
  // The text's stored length in bytes, terminator included (0: empty).
  VorLong storedLength() const;

  S fValue;
};

typedef TVorBlobKey<EVorString> CVorBlobStringKey;
typedef TVorBlobKey<EVorUnicode> CVorBlobUnicodeKey;
extern template class TVorBlobKey<EVorString>;
extern template class TVorBlobKey<EVorUnicode>;

// A new key on `tag` holding the object's blob string (type 0x98) or blob
// Unicode (0xB8) value of that tag; null, with no key made, when the object
// gives none.
CVorBlobStringKey* VorGetBlobStringKey(const CVorPersist* object, VorTag tag);
CVorBlobUnicodeKey* VorGetBlobUnicodeKey(const CVorPersist* object, VorTag tag);

// The key classes of this file, registered after the keys' own list.
const VorKeyClass* VorBlobKeyClasses(std::size_t* count);

#endif  // VOR_VALUES_BLOBS_VORBLOBSTRINGKEY_H
