/*
 * Widens 8-bit text into a fixed 16-bit buffer and narrows it back on request, finding the length
 * by a scan because none is stored.
 */
#include "text/VorUnicode.h"

#include <cstring>

CVorUnicode::CVorUnicode(const char* text) { widen(text); }

CVorUnicode::CVorUnicode(const CVorString& text) { widen(static_cast<const char*>(text)); }

void CVorUnicode::widen(const char* text) {
  fNarrow[0] = 0;
  size_t n = 0;
  if (text != nullptr) {
    // The length is taken modulo 256: a longer text keeps only its
    // remainder's worth of units.
    n = std::strlen(text) % kSize;
    // Without the unsigned cast, byte 0xE9 could sign-extend to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < n; ++i) fText[i] = char16_t(static_cast<unsigned char>(text[i]));
  }
  fText[n] = 0;
}

uint8_t CVorUnicode::length() const {
  // Stopping at 255 fits the uint8_t result and leaves fNarrow room for its NUL.
  int n = 0;
  while (n < kSize - 1 && fText[n] != 0) ++n;
  return uint8_t(n);
}

CVorUnicode::operator const char*() const {
  int n = length();
  for (int i = 0; i < n; ++i) fNarrow[i] = char(fText[i] & 0xFF);
  fNarrow[n] = 0;
  return fNarrow;
}

int CVorUnicode::CompareStrings(const char16_t* a, uint8_t aLength, const char16_t* b,
                                uint8_t bLength) {
  if (aLength == 0) return bLength == 0 ? 0 : -1;
  if (bLength == 0) return 1;
  // The lengths settle only the empty cases; from here both texts must end in a 0 unit.
  while (*a == *b && *a != 0) {
    ++a;
    ++b;
  }
  return int(uint16_t(*a)) - int(uint16_t(*b));
}
