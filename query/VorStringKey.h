// VorStringKey.h: TVorKey<T>, the string keys.
//
// A string key selects objects by the text of a string member, with or
// without case (flag 30 set: case-sensitive, as the key base constructs it).
// Three classes:
//
//   T                     text held                  class IDs (registered)
//   PVorStringPtrType     pointer to 8-bit text      0x82940000 "CVorStringKey",
//                                                    0x82950000 "CVorStringPtrKey"
//   PVorUnicodePtrType    pointer to 16-bit text     0x82B40000 "CVorUnicodeKey",
//                         (flag 26 set)              0x82B50000 "CVorUnicodePtrKey"
//   PVorNativeStringType  a CVorString in the key    0x829C0000 "CVorNativeStringKey"
//
// The 8-bit and 16-bit classes are each registered under two names and IDs
// made by the same factory. Each class takes its blocks from its own pool.
//
// Text and ownership (8-bit and 16-bit keys): the key holds a text pointer,
// never null: a null or empty text is the shared empty text
// (PVor<T>Type::FValueDefault). Flag 27 says the key owns a heap copy,
// released when the key goes or takes another text; a text the key only
// shares must outlive the key. Values by type code:
//   pointer code (0x95, 0xB5): the value is the address of a word holding
//     the text pointer; an owning key copies the text, another shares it.
//   text code (0x94, 0xB4): the value is the text itself; the key copies it
//     and owns the copy from then on.
//   any other code: converted to text through CVorType::Convert (at most
//     255 units) and owned; false when Convert cannot.
// getValue hands out the text pointer for the pointer code and converts it
// for any other. The CVorString key takes 0x9C (the value is a CVorString,
// cut at 254 characters) and converts any other code into its text. Every
// successful setValue clears the cached hash: a stale hash would mislead
// the searches of hash nodes.
//
// compare: with flag 31 (no value) the raw ordering is 2; otherwise the
// 8-bit and 16-bit keys order the tested text against theirs through
// CVorTypeKey::stringCompare with __Vorstrncmp / __Vorwcsncmp (flag 30
// set) or __Vorstrnicmp / __Vorwcsnicmp (text/VorTextCompare.h), so index
// entries holding a full 32-unit prefix are compared again with the
// object's whole text. The CVorString key reads the tested value into a
// scratch CVorString and compares with strcmp or VorStrCaseCmp. The
// ordering then goes through the compare operation.
//
// Hash: PVor<T>Type::HashValue of the text (objects/VorTypeTraits.h: at most
// 32 units of 8-bit and 16-bit text, a CVorString whole), cached.
//
// Stored form (container stream bytes), inside the comparison frame
// (query/VorStoredKeys.h) under the class ID 0x82950000, 0x82B50000 or
// 0x829C0000 whatever ID made the key:
//   frame head: class ID, operation, tag, list count, no-value Boolean  15
//   Boolean flag 30 (tag 0x50C06373)                                     1
//   Boolean flag 29 (tag 0x50C06363)                                     1
//   only when the frame says the key has a value, under 'obj2':
//     8-bit:   256 bytes, the text (at most 255 characters) then zeros 256
//     16-bit:  256 units the same way                                  512
//     CVorString: a count byte and the characters (at most 254)   1 + 254
// The stored lengths (getFileLength) are the greatest written: 273, 529 and
// 272. Reading takes the 256-unit field into a scratch one unit longer with
// a forced terminator, so a field without a zero unit still ends (all 256
// units are kept and written back as the first 255); the key owns what it
// read. A CVorString text is read cut at 254 characters.
#ifndef VOR_QUERY_VORSTRINGKEY_H
#define VOR_QUERY_VORSTRINGKEY_H

#include <cstddef>

#include "objects/VorTypeTraits.h"
#include "query/VorKeyPool.h"
#include "query/VorTypeKey.h"

class CVorSwizzler;

template <class T>
class TVorKey : public CVorTypeKey {
 public:
  typedef typename T::ValueType ValueType;
  // Blocks of one key of this class.
  static CVorKeyPool FPool;

  // On the null tag, holding the empty text.
  TVorKey();
  // Key-base copy; an owned text is copied, a shared one shared; hash 0.
  TVorKey(const TVorKey& other);
  ~TVorKey() noexcept(false) override;

  static void* operator new(std::size_t size) { return FPool.alloc(size); }
  static void operator delete(void* block) { FPool.free(block); }
  void destruct() const override;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  bool getValue(VorTypeCode type, void* value) const override;
  bool setValue(VorTypeCode type, const void* value) override;
  VorULong getHashValue() override;
  void* getValuePtr(VorTypeCode type) override;  // the address of the value
  VorLong getFileLength(const CVorFormat* format) const override;
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  // The factory of the metaclasses.
  static void New(CVorSwizzler& result);

  const ValueType& value() const { return fValue; }
  bool ownsText() const { return hasFlag(kVorKeyOwnsString); }
  // The class ID the stored frame carries.
  static VorClassID StoredClassID();

 protected:
  void readValue(CVorStream* stream) override;
  void writeValue(CVorStream* stream) const override;

 private:
  ValueType fValue;
};

// The CVorString key holds its text itself.
template <>
TVorKey<PVorNativeStringType>::TVorKey();
template <>
TVorKey<PVorNativeStringType>::TVorKey(const TVorKey& other);
template <>
TVorKey<PVorNativeStringType>::~TVorKey() noexcept(false);
template <>
bool TVorKey<PVorNativeStringType>::setValue(VorTypeCode type, const void* value);
template <>
bool TVorKey<PVorNativeStringType>::getValue(VorTypeCode type, void* value) const;
template <>
VorLong TVorKey<PVorNativeStringType>::getFileLength(const CVorFormat* format) const;
template <>
void TVorKey<PVorNativeStringType>::readValue(CVorStream* stream);
template <>
void TVorKey<PVorNativeStringType>::writeValue(CVorStream* stream) const;
template <>
VorLong TVorKey<PVorNativeStringType>::compare(const CVorPersistBase* target, VorLong index,
                                                VorLong* side) const;

extern template class TVorKey<PVorStringPtrType>;
extern template class TVorKey<PVorUnicodePtrType>;
extern template class TVorKey<PVorNativeStringType>;

// The class IDs the string keys are registered under.
constexpr VorClassID kVorStringKeyID = VorTypedKeyClassID(kVorStringType);
constexpr VorClassID kVorStringPtrKeyID = VorTypedKeyClassID(kVorStringPtrType);
constexpr VorClassID kVorNativeStringKeyID = VorTypedKeyClassID(kVorNativeStringType);
constexpr VorClassID kVorUnicodeKeyID = VorTypedKeyClassID(kVorUnicodeType);
constexpr VorClassID kVorUnicodePtrKeyID = VorTypedKeyClassID(kVorUnicodePtrType);

// A new string key of a text type code (0x94 or 0x95: the 8-bit key, 0xB4
// or 0xB5: the 16-bit key, 0x9C: the CVorString key) on `tag`, count 0,
// given the value at `value` in that code (null: the empty text); null for
// any other code. What string members' getKey answers, through the typed-key
// seam (objects/VorTypedKeySeams.h).
CVorKey* VorNewStringKey(VorTypeCode code, VorTag tag, const void* value);

#endif  // VOR_QUERY_VORSTRINGKEY_H
