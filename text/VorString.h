// VorString.h: CVorString, the short 8-bit text buffer of names and paths.
//
// A CVorString is exactly 256 bytes of NUL-terminated 8-bit text and nothing
// else, so that a NativeString value can be handed around as its address.
// The operations below never keep more than 254 characters. Lengths passed
// to them are unsigned 8-bit numbers; a source text must be readable up to
// its stated length or its NUL, whichever comes first (a source shorter than
// its stated length is copied only up to its NUL).
#ifndef VOR_TEXT_VORSTRING_H
#define VOR_TEXT_VORSTRING_H

#include <cstdint>

#include "runtime/VorTypes.h"

class CVorString {
 public:
  static constexpr int kSize = 256;       // bytes of the buffer
  static constexpr int kMaxLength = 254;  // characters the operations keep

  CVorString() { fText[0] = 0; }
  // Copies `text` (null counts as empty), cut at kMaxLength characters.
  explicit CVorString(const char* text);

  operator char*() { return fText; }
  operator const char*() const { return fText; }

  // Length of the text up to its NUL.
  uint8_t length() const;

  // Appends `source` (`sourceLength` characters) after the `destLength`
  // characters already in `dest`, keeping the total at most 254 characters,
  // writes a NUL after the total and answers the total. `dest` must hold
  // kSize bytes. An existing length above 254 copies nothing and puts the
  // NUL at 254. A destination length of 0 replaces the text.
  static uint8_t ConcatStrings(char* dest, uint8_t destLength, const char* source,
                               uint8_t sourceLength);

  // Empty texts first: both lengths 0 answer 0, only the first 0 answers -1,
  // only the second 0 answers 1; otherwise strcmp of the two texts. The
  // lengths only decide whether a text counts as empty.
  static int CompareStrings(const char* a, uint8_t aLength, const char* b, uint8_t bLength);

 private:
  char fText[kSize];
};

static_assert(sizeof(CVorString) == CVorString::kSize, "a CVorString is its 256-byte buffer");

#endif  // VOR_TEXT_VORSTRING_H
