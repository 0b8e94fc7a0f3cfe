// VorUnicode.h: CVorUnicode, the short 16-bit text buffer of names and paths.
//
// 256 units of 16-bit text ended by a 0 unit (the operations keep at most
// 255 units), followed by room for an 8-bit copy of the text, which
// `operator const char*` fills and which stays valid until the object is
// changed or destroyed.
//
// Widening 8-bit text maps each byte to the unit of the same value (Latin-1)
// and keeps the text's length modulo 256 units: a 300-character text keeps
// 44 units. The cut is deliberate: a caller that needs the whole of a longer
// text must not pass it here.
#ifndef VOR_TEXT_VORUNICODE_H
#define VOR_TEXT_VORUNICODE_H

#include <cstdint>

#include "runtime/VorTypes.h"
#include "text/VorString.h"

class CVorUnicode {
 public:
  static constexpr int kSize = 256;  // units of the buffer

  CVorUnicode() { fText[0] = 0; fNarrow[0] = 0; }
  // Widens `text` (null gives an empty text); keeps strlen(text) % 256 units.
  explicit CVorUnicode(const char* text);
  explicit CVorUnicode(const CVorString& text);

  char16_t* text() { return fText; }
  const char16_t* text() const { return fText; }

  // Number of units before the terminating 0 unit (at most kSize - 1 read).
  uint8_t length() const;

  // An 8-bit copy: the low byte of each unit, NUL-terminated.
  operator const char*() const;

  // Both lengths 0 answer 0, only the first 0 answers -1, only the second 0
  // answers 1; otherwise the first differing unit of `a` minus that of `b`
  // (units unsigned), 0 when the texts are equal.
  static int CompareStrings(const char16_t* a, uint8_t aLength, const char16_t* b,
                            uint8_t bLength);

 private:
  void widen(const char* text);

  char16_t fText[kSize];
  mutable char fNarrow[kSize];
};

#endif  // VOR_TEXT_VORUNICODE_H
