// VorBlobText.cpp: text held in blob bytes.
#include "values/blobs/VorBlobText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/VorError.h"
#include "types/VorType.h"

namespace {

// Units are read by bytes: blob bytes may lie at any address.
template <class Unit>
Unit UnitAt(const void* text, VorLong index) {
  Unit unit;
  std::memcpy(&unit, static_cast<const char*>(text) + size_t(index) * sizeof(Unit), sizeof(Unit));
  return unit;
}

template <class Unit>
VorLong TextUnits(const void* text, VorLong length) {
  if (text == nullptr || length <= 0) return 0;
  // A trailing odd byte is left out: 5 bytes hold 2 units of 16-bit text.
  VorLong count = length / VorLong(sizeof(Unit));
  for (VorLong i = 0; i < count; ++i) {
    if (UnitAt<Unit>(text, i) == 0) return i;
  }
  return count;
}

template <class Unit>
int CompareTexts(const void* a, VorLong aLength, const void* b, VorLong bLength) {
  // Lengths decide first, so a string of length 0 sorts before any with a positive length, even
  // one whose text is empty. Only then are the bytes looked at.
  if (aLength <= 0) return bLength <= 0 ? 0 : -1;
  if (bLength <= 0) return 1;
  VorLong aUnits = TextUnits<Unit>(a, aLength);
  VorLong bUnits = TextUnits<Unit>(b, bLength);
  // Needs no bound, because a text reads as 0 past its end and two equal texts meet there. For
  // "ab" against "abc" the third step compares 0 with 'c' and gives a negative result.
  for (VorLong i = 0;; ++i) {
    // Past its end a text reads as its terminator.
    int x = i < aUnits ? int(UnitAt<Unit>(a, i)) : 0;
    int y = i < bUnits ? int(UnitAt<Unit>(b, i)) : 0;
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// The joined bytes of two parts; `unitSize` 1 for 8-bit text, 2 for 16-bit.
char* Concat(const void* a, VorLong aLength, const void* b, VorLong bLength, VorLong unitSize,
             VorLong& joinedLength) {
  // A null part counts as empty whatever its length. The 64-bit sums keep two large lengths from
  // wrapping before the limit is tested.
  int64_t first = a != nullptr && aLength > 0 ? aLength : 0;
  int64_t second = b != nullptr && bLength > 0 ? bLength : 0;
  int64_t joined = first + second;
  joinedLength = 0;
  // Null with a joined length of 0 means an empty result, not a failed allocation, which goes to
  // VorFail.
  if (joined == 0) return nullptr;
  // The 2 held back lets callers add the terminator's size to the joined length without overflow.
  if (joined > std::numeric_limits<VorLong>::max() - 2) VorFail("Out of memory!");
  char* buffer = static_cast<char*>(std::malloc(size_t(joined + unitSize)));
  if (buffer == nullptr) VorFail("Out of memory!");
  // For 16-bit text, offsets are rounded down to whole units. With parts of 5 and 4 bytes the
  // second starts at 4, over the stray byte, and the terminator goes in at 8. For 8-bit text the
  // mask changes nothing.
  const int64_t align = ~int64_t(unitSize - 1);
  if (first > 0) std::memcpy(buffer, a, size_t(first));
  if (second > 0) std::memcpy(buffer + (first & align), b, size_t(second));
  std::memset(buffer + (joined & align), 0, size_t(unitSize));
  joinedLength = VorLong(joined);
  return buffer;
}

}  // namespace

int VorBlobStringCompare(const char* a, VorLong aLength, const char* b, VorLong bLength) {
  // Comparing as unsigned char makes bytes from 0x80 up sort after ASCII, whether or not plain
  // char is signed.
  return CompareTexts<unsigned char>(a, aLength, b, bLength);
}

int VorBlobUnicodeCompare(const char16_t* a, VorLong aLength, const char16_t* b, VorLong bLength) {
  return CompareTexts<char16_t>(a, aLength, b, bLength);
}

char* VorConcatStrings(const char* a, VorLong aLength, const char* b, VorLong bLength,
                       VorLong& joinedLength) {
  return Concat(a, aLength, b, bLength, 1, joinedLength);
}

char16_t* VorConcatUnicode(const char16_t* a, VorLong aLength, const char16_t* b, VorLong bLength,
                           VorLong& joinedLength) {
  return reinterpret_cast<char16_t*>(Concat(a, aLength, b, bLength, 2, joinedLength));
}

VorLong VorBlobTextUnits(const char* bytes, VorLong length) {
  return TextUnits<unsigned char>(bytes, length);
}

// The length is in bytes although the pointer is to units; the result is in units.
VorLong VorBlobUnicodeUnits(const char16_t* units, VorLong length) {
  return TextUnits<char16_t>(units, length);
}

const char* VorBlobTextView(const char* bytes, VorLong length, std::string& scratch) {
  VorLong units = VorBlobTextUnits(bytes, length);
  if (units == 0) return kVorEmptyString;
  // Fewer units than bytes means a zero was found inside, so the bytes already serve as a C
  // string. "abc" with length 4 is returned in place, but with length 3 it is copied to scratch to
  // gain a terminator. The view lasts only as long as whichever buffer it points into.
  if (units < length) return bytes;
  scratch.assign(bytes, size_t(units));
  return scratch.c_str();
}

const char16_t* VorBlobUnicodeView(const char* bytes, VorLong length, std::u16string& scratch) {
  VorLong units = TextUnits<char16_t>(bytes, length);
  if (units == 0) return kVorEmptyUnicode;
  bool aligned = reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0;
  // Used in place only if a zero unit lies within the length and the address suits char16_t;
  // otherwise scratch supplies both the alignment and the terminator.
  if (aligned && units < length / 2) return reinterpret_cast<const char16_t*>(bytes);
  scratch.resize(size_t(units));
  std::memcpy(&scratch[0], bytes, size_t(units) * sizeof(char16_t));
  return scratch.c_str();
}
