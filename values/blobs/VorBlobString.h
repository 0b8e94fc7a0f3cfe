// VorBlobString.h: EVorString and EVorUnicode, text of any length kept as a
// blob.
//
// A blob string is a blob (values/blobs/VorBlob.h) whose bytes are text and its
// terminator: EVorString 8-bit text and a zero byte, EVorUnicode 16-bit
// units (host order) and a zero unit. The stored length is in bytes and
// counts the terminator (n characters: n + 1, or 2n + 2 for 16-bit text);
// the empty text is no bytes and length 0, not a lone terminator. The text
// ends at its first zero unit or at the stored length, whichever comes
// first (values/blobs/VorBlobText.h), and a blob with a length but no bytes that
// can be had reads as the empty text.
//
// Stored form: the blob's, except on a filter stream (export and import),
// where the filter's readBlobString and writeBlobString carry the text. A
// string without bytes still writes an empty item there (length 0), since
// reading always asks the filter for one and would otherwise get out of
// step; the library's own filter writes and reads nothing for it.
//
// Ordering (the six operators of each kind): == and != answer from the
// stored lengths alone when they differ; otherwise the strings are held
// busy (the first, then the second), their bytes fetched and compared with
// the compare function of their kind on the stored lengths. So an empty
// string is less than one holding only a terminator, and "abc" (length 4)
// lies between "ab" and "abd". Against a C string (null: the empty text)
// == compares the text lengths first, then the texts.
//
// The 16-bit view of an EVorString is its text widened unit by unit in a
// buffer of the library's that the next view replaces: the caller reads it
// at once. The view of an empty string is the empty 16-bit text; a string
// with a length whose bytes cannot be had gives null.
//
// kVorEmptyBlobString and kVorEmptyBlobUnicode point at process-wide empty
// strings (no owner, no bytes, stream flag false), made by the ordered
// start-up (VorEmptyBlobStringInit and VorEmptyBlobUnicodeInit with 1 and
// 0xFFFF) and destroyed at shut-down (0 and 0xFFFF); null outside that span.
// They are never given bytes.
#ifndef VOR_VALUES_BLOBS_VORBLOBSTRING_H
#define VOR_VALUES_BLOBS_VORBLOBSTRING_H

#include "values/blobs/VorBlob.h"

class EVorString : public EVorBlob {
 public:
  explicit EVorString(CVorPersistBase* owner = nullptr, bool streamFlag = false)
      : EVorBlob(owner, streamFlag) {}
  EVorString(const EVorString& other) = default;

  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag);

  // The text becomes `length` characters of `text` (a null text or a length
  // of 0 or less: the empty text), copied with a terminator.
  void setText(const char* text, VorLong length);

  // The 16-bit view (see the header comment). Explicit, so that a
  // comparison with a 16-bit text never becomes one of addresses.
  explicit operator const char16_t*() const;
};

class EVorUnicode : public EVorBlob {
 public:
  explicit EVorUnicode(CVorPersistBase* owner = nullptr, bool streamFlag = false)
      : EVorBlob(owner, streamFlag) {}
  EVorUnicode(const EVorUnicode& other) = default;

  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag);

  // The text becomes the first `byteLength` bytes of `text` (rounded down
  // to whole units; a null text or a length of 0 or less: the empty text),
  // copied with a zero unit.
  void setText(const char16_t* text, VorLong byteLength);
};

bool operator==(const EVorString& a, const EVorString& b);
bool operator!=(const EVorString& a, const EVorString& b);
bool operator<(const EVorString& a, const EVorString& b);
bool operator>(const EVorString& a, const EVorString& b);
bool operator<=(const EVorString& a, const EVorString& b);
bool operator>=(const EVorString& a, const EVorString& b);
bool operator==(const EVorUnicode& a, const EVorUnicode& b);
bool operator!=(const EVorUnicode& a, const EVorUnicode& b);
bool operator<(const EVorUnicode& a, const EVorUnicode& b);
bool operator>(const EVorUnicode& a, const EVorUnicode& b);
bool operator<=(const EVorUnicode& a, const EVorUnicode& b);
bool operator>=(const EVorUnicode& a, const EVorUnicode& b);
bool operator==(const EVorString& a, const char* text);
bool operator==(const EVorUnicode& a, const char16_t* text);

extern const EVorString* kVorEmptyBlobString;
extern const EVorUnicode* kVorEmptyBlobUnicode;
void VorEmptyBlobStringInit(int starting, int priority);
void VorEmptyBlobUnicodeInit(int starting, int priority);

#endif  // VOR_VALUES_BLOBS_VORBLOBSTRING_H
