// VorTypeKey.cpp: the base of value keys, and the shared string compare.
#include "query/VorTypeKey.h"

#include "objects/VorPersist.h"
#include "query/VorKeyBlobSeams.h"
#include "query/VorKeyNodeSeams.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"

namespace {

// Type codes of blob-string indexes: bit pattern 10xx10xx (0x98, 0xB8).
bool IsBlobStringType(VorTypeCode type) { return (type >> 6) == 2 && ((type >> 2) & 3) == 2; }

// Whether the field of a fixed-text index entry is full: its 32nd
// character, read in the index's own width, is not 0.
bool IsFullField(VorTypeCode indexType, VorTypeCode valueType, const void* text) {
  // Index 31, the last unit of the field. Reading it needs a text pointer into a full 32-unit
  // field, so only the two pairings of equal width get that far; a converted text may be shorter
  // and answers false.
  const unsigned int last = CVorTypeKey::kIndexedCharacters - 1;
  if (indexType == kVorStringType && valueType == kVorStringPtrType)
    return static_cast<const char*>(text)[last] != 0;
  if (indexType == kVorUnicodeType && valueType == kVorUnicodePtrType)
    return static_cast<const char16_t*>(text)[last] != 0;
  return false;
}

// The text must not be null; Missing tests for that before it calls here.
bool IsEmptyText(const void* text, bool wide) {
  return wide ? *static_cast<const char16_t*>(text) == 0 : *static_cast<const char*>(text) == 0;
}

// Folds any compare result into the three ordering bits: -7 gives 1 (tested text below the key), 0
// gives 2, 12 gives 4.
VorLong Ordering(int r) { return r < 0 ? 1 : r == 0 ? 2 : 4; }

// The answer for a value that could not be fetched.
VorLong Missing(const void* keyText, bool wide) {
  // A missing value is ordered like an empty text: below a key text such as "a", equal to an empty
  // or null one.
  return keyText != nullptr && !IsEmptyText(keyText, wide) ? 1 : 2;
}

}  // namespace

CVorTypeKey::CVorTypeKey(VorTag tag) {
  storeTag(tag);
  // Runs before any derived constructor body, so a 16-bit key has to set its wide flag after this
  // point.
  setFlag(kVorKeyWideString | kVorKeyWildcard, false);
}

VorLong CVorTypeKey::getFileLength(const CVorFormat*) const { return 16; }

void CVorTypeKey::readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) {
  CVorKeyBase::readObject(stream, tag, operation, listTag);
  bool noValue = stream->readBoolean(kVorKeyNoValueTag);
  setFlag(kVorKeyNoValue, noValue);
  // A frame without a value has no value item, so reading one here would consume whatever follows
  // in the stream.
  if (!noValue) readValue(stream);
}

void CVorTypeKey::writeComparison(CVorStream* stream, VorTag tag, VorClassID classID) const {
  stream->openComparision(classID, this, tag);
  // Uses the same condition the frame head records, so that the Boolean and the presence of the
  // value agree when the key is read back.
  if (!storesNoValue()) writeValue(stream);
  stream->closeComparision();
}

void CVorTypeKey::writeTextComparison(CVorStream* stream, VorTag tag, VorClassID classID) const {
  stream->openComparision(classID, this, tag);
  // These two Booleans are written even for a key without a value, and readTextComparison takes
  // them in this same order.
  stream->writeBoolean(hasFlag(kVorKeyCaseSensitive), kVorKeyCaseTag);
  stream->writeBoolean(hasFlag(kVorKeyStringAttribute), kVorKeyAttributeTag);
  if (!storesNoValue()) writeValue(stream);
  stream->closeComparision();
}

void CVorTypeKey::readTextComparison(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) {
  CVorKeyBase::readObject(stream, tag, operation, listTag);
  bool noValue = stream->readBoolean(kVorKeyNoValueTag);
  setFlag(kVorKeyNoValue, noValue);
  setFlag(kVorKeyCaseSensitive, stream->readBoolean(kVorKeyCaseTag));
  setFlag(kVorKeyStringAttribute, stream->readBoolean(kVorKeyAttributeTag));
  // The value comes last because both flags stand before it in the frame; by now the key already
  // has its case and attribute flags.
  if (!noValue) readValue(stream);
}

// A negative index means the target is the object itself; otherwise the target is an index node
// and the index picks one of its entries. Only a node entry can lead to the 32-unit bound or to
// the blob path.
VorLong CVorTypeKey::stringCompare(const CVorPersistBase* target, VorLong index,
                                   VorStringCompareFunc compare, const void* keyText) const {
  bool wide = hasFlag(kVorKeyWideString);
  VorTypeCode valueType = wide ? kVorUnicodePtrType : kVorStringPtrType;
  const void* text = nullptr;
  unsigned int bound = kUnbounded;
  bool fetched;
  if (index < 0) {
    fetched = target->getValue(getTag(), valueType, &text);
  } else {
    // Bits 16 to 23 of the node's class ID hold the type code its entries are stored in.
    VorTypeCode indexType = VorTypeCode((target->getClassID() >> 16) & 0xFF);
    if (IsBlobStringType(indexType)) return blobStringCompare(target, index, compare, keyText);
    fetched = VorKeyTargetValue(target, index, getTag(), valueType, &text);
    // A full field has no terminator within its 32 units, so an unbounded compare would read on
    // past it. A shorter text ends by itself and keeps the unbounded limit.
    if (fetched && text != nullptr && IsFullField(indexType, valueType, text)) bound = kIndexedCharacters;
  }
  if (fetched && text != nullptr && keyText != nullptr) {
    int r = compare(text, keyText, bound);
    // A difference within the prefix is final. Equality is not: with a key of 32 "a" and then "b",
    // an entry holding 32 "a" gives 0 here, and only the object's whole text can tell whether it
    // matches.
    if (bound == kIndexedCharacters && r == 0) r = compareWholeText(target, index, compare, keyText, r);
    return Ordering(r);
  }
  return Missing(keyText, wide);
}

// The conditions run in order, each guarding the next: key text, fetched blob, non-null blob, then
// the compare that fills r. If one fails, r is ignored and the entry is ordered as missing.
VorLong CVorTypeKey::blobStringCompare(const CVorPersistBase* node, VorLong index,
                                       VorStringCompareFunc compare, const void* keyText) const {
  bool wide = hasFlag(kVorKeyWideString);
  const void* blob = nullptr;
  int r = 0;
  if (keyText != nullptr && VorKeyTargetValue(node, index, getTag(), kVorBlobType, &blob) &&
      blob != nullptr && VorKeyCompareBlobText(blob, wide, compare, keyText, r))
    return Ordering(r);
  return Missing(keyText, wide);
}

// stringCompare calls this only with r equal to 0, so each fallback to r leaves the entry equal to
// the key on the strength of its 32-unit prefix.
int CVorTypeKey::compareWholeText(const CVorPersistBase* node, VorLong index,
                                  VorStringCompareFunc compare, const void* keyText, int r) const {
  TVorSwizzler<CVorPersistBase> object;
  // A null answer is asked for a second time before the prefix result is accepted.
  if (VorKeyTargetObject(node, index, object) == nullptr) VorKeyTargetObject(node, index, object);
  if (object == nullptr) return r;
  const void* whole = nullptr;
  VorTypeCode valueType = hasFlag(kVorKeyWideString) ? kVorUnicodePtrType : kVorStringPtrType;
  if (!object->getValue(getTag(), valueType, &whole) || whole == nullptr) return r;
  // Compared while the object, which owns the text, is still held.
  return compare(whole, keyText, kUnbounded);
}
