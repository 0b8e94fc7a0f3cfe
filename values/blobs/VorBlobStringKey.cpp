// VorBlobStringKey.cpp: the blob string keys.
#include "values/blobs/VorBlobStringKey.h"

#include <new>
#include <vector>

#include "objects/VorPersist.h"
#include "query/VorStringKey.h"
#include "runtime/VorError.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorFilter.h"
#include "storage/VorStream.h"
#include "text/VorTextCompare.h"
#include "types/VorType.h"
#include "values/blobs/VorBlobFocus.h"

namespace {

// The frame head and the two Booleans; then, with a value, the length word.
constexpr VorLong kHeadBytes = 15 + 2;
// Present whenever a value is stored, even for the empty text, where the word holds 0 and no bytes
// follow.
constexpr VorLong kLengthBytes = 4;

// What differs between the 8-bit and the 16-bit key.
template <class S>
struct BlobOps;

template <>
struct BlobOps<EVorString> {
  typedef char Unit;
  static VorStringCompareFunc Compare(bool caseSensitive) { return caseSensitive ? &__Vorstrncmp : &__Vorstrnicmp; }
  static void Read(CVorStream* stream, Unit* text, VorLong units) { stream->readString(text, units, kVorKeyValueTag); }
  static void Write(CVorStream* stream, const Unit* text, VorLong units) {
    stream->writeString(text, units, kVorKeyValueTag);
  }
};

// Counts passed to these stream calls are 16-bit units, while the length word in front of them
// counts bytes.
template <>
struct BlobOps<EVorUnicode> {
  typedef char16_t Unit;
  static VorStringCompareFunc Compare(bool caseSensitive) { return caseSensitive ? &__Vorwcsncmp : &__Vorwcsnicmp; }
  static void Read(CVorStream* stream, Unit* text, VorLong units) { stream->readUnicode(text, units, kVorKeyValueTag); }
  static void Write(CVorStream* stream, const Unit* text, VorLong units) {
    stream->writeUnicode(text, units, kVorKeyValueTag);
  }
};

// The units of `text` before its first zero unit, at most `units`.
template <class Unit>
VorLong TextUnits(const Unit* text, VorLong units) {
  VorLong n = 0;
  while (text != nullptr && n < units && text[n] != 0) ++n;
  return n;
}

// What setText takes for `units` units of text: characters for 8-bit
// strings, bytes for 16-bit ones.
template <class Unit>
VorLong SetTextLength(VorLong units) {
  // Three units give 3 for 8-bit text and 6 for 16-bit text, as the two setText signatures expect.
  return units * VorLong(sizeof(Unit));
}

// `target` takes a copy of the source's text, the source held busy (it and
// its owner) meanwhile; a source without bytes gives the empty text.
template <class S>
void CopyText(S& target, const S& source) {
  typedef typename BlobOps<S>::Unit Unit;
  // Taken before getBlob and kept until setText has made its copy, since the text pointer refers
  // to the source's own bytes.
  CVorBlobBusyFocus busy(&source);
  VorLong length = source.getLength();
  const Unit* text = length > 0 ? reinterpret_cast<const Unit*>(source.getBlob()) : nullptr;
  // The division only bounds the search; the first zero unit ends the text. A 16-bit "abc" of 8
  // bytes allows 4 units and yields 3, and setText adds the terminator again, so anything after
  // the source's terminator is not copied.
  VorLong units = TextUnits(text, length / VorLong(sizeof(Unit)));
  target.setText(text, SetTextLength<Unit>(units));
}

template <class Unit>
const Unit* EmptyText();
template <>
const char* EmptyText<char>() { return ""; }
template <>
const char16_t* EmptyText<char16_t>() { return u""; }


// The container stream a stream reads from, through any filters; null for
// another kind, whose length bounds nothing.
const CVorStream* FileUnder(const CVorStream* stream) {
  // Filters can be stacked, so each is peeled off until a stream of another kind or null is
  // reached.
  while (stream != nullptr && stream->isFilterStream())
    stream = static_cast<const CVorFilter*>(stream)->getInnerStream();
  return stream != nullptr && stream->isContainerStream() ? stream : nullptr;
}

// The value is fetched into a local string without owner, and the key makes its own copy of the
// text. No key is allocated before the fetch has succeeded; the caller owns the one returned.
template <class K, class S>
K* KeyOf(const CVorPersist* object, VorTag tag) {
  if (object == nullptr) return nullptr;
  S value;
  if (!object->getValue(tag, K::kTypeCode, &value)) return nullptr;
  return new K(tag, value);
}

}  // namespace

template <class S>
TVorBlobKey<S>::TVorBlobKey(VorTag tag, const S& source) : CVorTypeKey(tag), fValue(nullptr, false) {
  setFlag(kVorKeyWideString, sizeof(typename BlobOps<S>::Unit) == 2);
  CopyText(fValue, source);
}

// The blob starts empty and gets its text through CopyText, rather than by its copy constructor,
// so that the other key is held busy during the copy.
template <class S>
TVorBlobKey<S>::TVorBlobKey(const TVorBlobKey& other) : CVorTypeKey(other), fValue(nullptr, false) {
  clearHash();
  CopyText(fValue, other.fValue);
}

template <class S>
CVorKey* TVorBlobKey<S>::clone() const {
  return new TVorBlobKey(*this);
}

template <class S>
CVorKey* TVorBlobKey<S>::getAnother() const {
  // Takes nothing over from this key: the new one has the null tag and the empty text.
  return new TVorBlobKey(kVorNullTag, S());
}

template <class S>
void TVorBlobKey<S>::New(CVorSwizzler& result) {
  result = new TVorBlobKey(kVorNullTag, S());
}

template <class S>
void* TVorBlobKey<S>::getValuePtr(VorTypeCode) {
  return &fValue;
}

template <class S>
bool TVorBlobKey<S>::setValue(VorTypeCode type, const void* value) {
  // The conversion writes straight into the key's blob string, and its result is the answer.
  return CVorType::Convert(type, value, kTypeCode, getValuePtr(kTypeCode));
}

template <class S>
VorLong TVorBlobKey<S>::storedLength() const {
  // A negative length counts as 0, so that the computed file length and the written value agree.
  VorLong length = fValue.getLength();
  return length > 0 ? length : 0;
}

// An 8-bit "abc" takes 17 + 4 + 4 = 25 bytes, the empty text 17 + 4 = 21, and a key stored without
// a value 17. This must change together with writeValue.
template <class S>
VorLong TVorBlobKey<S>::getFileLength(const CVorFormat*) const {
  return kHeadBytes + (storesNoValue() ? 0 : kLengthBytes + storedLength());
}

template <class S>
void TVorBlobKey<S>::writeObject(CVorStream* stream, VorTag tag) const {
  writeTextComparison(stream, tag, kClassID);
}

template <class S>
void TVorBlobKey<S>::writeValue(CVorStream* stream) const {
  typedef typename BlobOps<S>::Unit Unit;
  VorLong length = storedLength();
  stream->writeLong(length, EVorBlob::kLengthTag);
  if (length == 0) return;
  CVorBlobBusyFocus busy(&fValue);
  // The buffer has the full stored length and starts as zeros, and only the text before the first
  // zero unit is copied in. With length 6 and text "ab", two characters and four zeros go out.
  // Blob bytes after the terminator are thus never written, yet the byte count still matches the
  // length word.
  std::vector<Unit> units(std::size_t(length) / sizeof(Unit), 0);
  const Unit* text = reinterpret_cast<const Unit*>(fValue.getBlob());
  VorLong n = TextUnits(text, VorLong(units.size()));
  for (VorLong i = 0; i < n; ++i) units[std::size_t(i)] = text[i];
  BlobOps<S>::Write(stream, units.data(), VorLong(units.size()));
}

template <class S>
void TVorBlobKey<S>::readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) {
  readTextComparison(stream, tag, operation, listTag);
}

template <class S>
void TVorBlobKey<S>::readValue(CVorStream* stream) {
  typedef typename BlobOps<S>::Unit Unit;
  VorLong length = stream->readLong(EVorBlob::kLengthTag);
  bool bad = length < 0 || length % VorLong(sizeof(Unit)) != 0;
  const CVorStream* file = FileUnder(stream);
  // Summed in 64 bits so that the addition cannot wrap. At mark 100 with the end at 120, a length
  // of 20 passes and 21 is refused. This comes before the allocation, so a damaged length on a
  // container stream does not first ask for a huge buffer.
  if (!bad && file != nullptr) bad = uint64_t(file->getMark()) + uint64_t(length) > uint64_t(file->getLength());
  if (bad) VorFail("Bad blob string key!");
  std::vector<Unit> units;
  try {
    // One unit more than the stored length, so the text ends in a zero even if the stored bytes
    // have none, and data() is not null for length 0.
    units.assign(std::size_t(length) / sizeof(Unit) + 1, 0);
  } catch (const std::bad_alloc&) {
    VorFail("Out of memory!");
  }
  VorLong count = VorLong(units.size()) - 1;
  if (count > 0) BlobOps<S>::Read(stream, units.data(), count);
  // The length is worked out anew from the text: three 8-bit bytes "abc" stored without a
  // terminator become a blob string of length 4.
  fValue.setText(units.data(), SetTextLength<Unit>(TextUnits(units.data(), count)));
}

template <class S>
VorLong TVorBlobKey<S>::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  typedef typename BlobOps<S>::Unit Unit;
  VorLong ordering = 2;
  if (!hasFlag(kVorKeyNoValue)) {
    // Must outlast stringCompare, because the text points into the key's own blob. No length is
    // passed along, so the comparison depends on the terminator that setText puts there.
    CVorBlobBusyFocus busy(&fValue);
    const Unit* text = storedLength() > 0 ? reinterpret_cast<const Unit*>(fValue.getBlob()) : nullptr;
    if (text == nullptr) text = EmptyText<Unit>();
    ordering = stringCompare(target, index, BlobOps<S>::Compare(hasFlag(kVorKeyCaseSensitive)), text);
  }
  return answerOrdering(ordering, side);
}

// The member bodies are in this source file and the header declares these instantiations extern,
// so other files could not link without them.
template class TVorBlobKey<EVorString>;
template class TVorBlobKey<EVorUnicode>;

CVorBlobStringKey* VorGetBlobStringKey(const CVorPersist* object, VorTag tag) {
  return KeyOf<CVorBlobStringKey, EVorString>(object, tag);
}

CVorBlobUnicodeKey* VorGetBlobUnicodeKey(const CVorPersist* object, VorTag tag) {
  return KeyOf<CVorBlobUnicodeKey, EVorUnicode>(object, tag);
}

namespace {
constexpr VorClassID kTypedKeyParent = CVorKey::kClassID;
const VorKeyClass kBlobKeyClasses[] = {
    {CVorBlobStringKey::kClassID, kTypedKeyParent, "CVorBlobStringKey", &CVorBlobStringKey::New},
    {CVorBlobUnicodeKey::kClassID, kTypedKeyParent, "CVorBlobUnicodeKey", &CVorBlobUnicodeKey::New},
};
}  // namespace

// The table is static, so the caller must not free it; the count follows the array when a row is
// added.
const VorKeyClass* VorBlobKeyClasses(std::size_t* count) {
  *count = sizeof kBlobKeyClasses / sizeof kBlobKeyClasses[0];
  return kBlobKeyClasses;
}
