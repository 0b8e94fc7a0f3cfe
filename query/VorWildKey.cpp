// VorWildKey.cpp: the case-insensitive and the wildcard string keys.
#include "query/VorWildKey.h"

#include "runtime/VorSwizzler.h"
#include "text/VorTextCompare.h"

namespace {

// Only the first byte of a pattern is tested with this, so the NUL of an empty pattern answers
// false.
bool IsWildcard(char c) { return c == '*' || c == '?' || c == '%'; }

// A new key of class K; when its constructor throws, the block goes back to
// the pool through the class's operator delete.
template <class K>
K* MakeKey(VorTag tag, const char* text) {
  return new K(tag, text);
}

}  // namespace

// --- CVorStringCaseKey ------------------------------------------------------------

CVorStringCaseKey::CVorStringCaseKey(VorTag tag, const char* text) {
  setTag(tag);
  // The value of this type is itself a pointer, so the address of `text` is passed, not the text.
  TVorKey<PVorStringPtrType>::setValue(kVorStringPtrType, &text);
  clearHash();
}

CVorKey* CVorStringCaseKey::clone() const { return new CVorStringCaseKey(*this); }

CVorKey* CVorStringCaseKey::getAnother() const { return MakeKey<CVorStringCaseKey>(kVorNullTag, nullptr); }

void CVorStringCaseKey::New(CVorSwizzler& result) { result = MakeKey<CVorStringCaseKey>(kVorNullTag, nullptr); }

void CVorStringCaseKey::writeObject(CVorStream* stream, VorTag tag) const { writeTextComparison(stream, tag, kClassID); }

VorLong CVorStringCaseKey::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  // 2 stands for a key without a value; the text comparison is then skipped, but answerOrdering
  // still forms the answer.
  VorLong ordering = 2;
  if (!hasFlag(kVorKeyNoValue)) ordering = stringCompare(target, index, &__Vorstrncasecmp, value());
  return answerOrdering(ordering, side);
}

bool CVorStringCaseKey::canPosition() const { return false; }

// --- CVorWildKey --------------------------------------------------------------------

CVorWildKey::CVorWildKey(VorTag tag, const char* text) {
  setTag(tag);
  TVorKey<PVorStringPtrType>::setValue(kVorStringPtrType, &text);
  clearHash();
  // Must come after the text is set. The qualified setValue above bypasses this class's override,
  // so nothing else in this constructor computes the flag.
  updateLeadingWildcard();
}

// Sets or clears the flag from the first byte alone: "*ab" sets it, while "a*b" and the empty text
// clear it. value() must therefore never be null here.
void CVorWildKey::updateLeadingWildcard() { setFlag(kVorKeyCannotPosition, IsWildcard(value()[0])); }

CVorKey* CVorWildKey::clone() const { return new CVorWildKey(*this); }

CVorKey* CVorWildKey::getAnother() const { return MakeKey<CVorWildKey>(kVorNullTag, nullptr); }

void CVorWildKey::New(CVorSwizzler& result) { result = MakeKey<CVorWildKey>(kVorNullTag, nullptr); }

bool CVorWildKey::setValue(VorTypeCode type, const void* value) {
  // Translated before the base sees it; the base is only ever asked for the String code in its
  // place.
  if (type == kVorWildCardType) type = kVorStringType;
  bool taken = TVorKey<PVorStringPtrType>::setValue(type, value);
  updateLeadingWildcard();
  return taken;
}

void CVorWildKey::readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) {
  TVorKey<PVorStringPtrType>::readObject(stream, tag, operation, listTag);
  // The flag is derived from the text, so it has to follow the read; computed earlier it would
  // describe the previous pattern.
  updateLeadingWildcard();
}

void CVorWildKey::writeObject(CVorStream* stream, VorTag tag) const { writeTextComparison(stream, tag, kClassID); }

VorLong CVorWildKey::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  VorLong ordering = 2;
  // The flag picks the matcher for each call: pattern "a?c" matches "ABC" while it is clear, but
  // not once it is set.
  if (!hasFlag(kVorKeyNoValue))
    ordering = stringCompare(target, index,
                             hasFlag(kVorKeyCaseSensitive) ? &__Vorstrnwildcmp : &__Vorstrncasewildcmp, value());
  return answerOrdering(ordering, side);
}

// Does not consult the leading-wildcard flag: "ab*" leaves that flag clear, yet the answer is
// still false.
bool CVorWildKey::canPosition() const { return false; }
