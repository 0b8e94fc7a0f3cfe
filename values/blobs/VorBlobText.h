// VorBlobText.h: text held in blob bytes: comparing, joining and reading it.
//
// Blob strings (values/blobs/VorBlobString.h) keep 8-bit text with a zero byte,
// or 16-bit text (units in host order) with a zero unit, and a stored length
// in bytes that counts the terminator. Their bytes may come from a damaged
// file, so nothing here trusts the terminator: a text ends at its first
// zero unit or at its stored length, whichever comes first, and bytes that
// cannot be had (a null pointer) are the empty text.
//
// Compare functions (first text, its length, second text, its length):
// when the first length is 0 or less the result is 0 if the second's is too,
// else -1; when only the second's is, 1; else the two texts are ordered as
// strcmp orders them (units as unsigned values, a shorter text before a
// longer one it begins), answering a negative, zero or positive int. So an
// empty blob (length 0) sorts before every blob with bytes, also before one
// that holds only a terminator. The 16-bit lengths are in bytes.
//
// Concatenations (first part, its length in bytes, second part, its length,
// out: the joined length in bytes without terminator): a length of 0 or
// less, or a null part, counts as an empty part. Both empty: null and 0.
// Otherwise a new malloc'ed buffer with the first part, the second and a
// terminator; for 16-bit text the second part starts at the first length
// rounded down to even and the zero unit lies at the joined length rounded
// down to even. A joined length past 2^31 - 3 bytes, or no memory, fails
// with "Out of memory!". Producers of blob text pass the stored length less
// the terminator and install the answer with setBlob(buffer, n + 1), or
// n + 2 for 16-bit text (EVorString::setText, EVorUnicode::setText).
#ifndef VOR_VALUES_BLOBS_VORBLOBTEXT_H
#define VOR_VALUES_BLOBS_VORBLOBTEXT_H

#include <string>

#include "runtime/VorTypes.h"

int VorBlobStringCompare(const char* a, VorLong aLength, const char* b, VorLong bLength);
int VorBlobUnicodeCompare(const char16_t* a, VorLong aLength, const char16_t* b, VorLong bLength);

char* VorConcatStrings(const char* a, VorLong aLength, const char* b, VorLong bLength,
                       VorLong& joinedLength);
char16_t* VorConcatUnicode(const char16_t* a, VorLong aLength, const char16_t* b, VorLong bLength,
                           VorLong& joinedLength);

// The number of text units before the end of the text (see above).
VorLong VorBlobTextUnits(const char* bytes, VorLong length);
VorLong VorBlobUnicodeUnits(const char16_t* units, VorLong length);

// The text of blob bytes as a terminated string: the bytes themselves when
// they hold their terminator, else a copy in `scratch`; the empty text for
// no bytes or a length of 0 or less.
const char* VorBlobTextView(const char* bytes, VorLong length, std::string& scratch);
const char16_t* VorBlobUnicodeView(const char* bytes, VorLong length, std::u16string& scratch);

#endif  // VOR_VALUES_BLOBS_VORBLOBTEXT_H
