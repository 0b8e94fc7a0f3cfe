#include "text/VorString.h"

#include <cstring>

CVorString::CVorString(const char* text) {
  fText[0] = 0;
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  if (n > size_t(kMaxLength)) n = kMaxLength;
  ConcatStrings(fText, 0, text, uint8_t(n));
}

uint8_t CVorString::length() const { return uint8_t(strnlen(fText, kSize - 1)); }

uint8_t CVorString::ConcatStrings(char* dest, uint8_t destLength, const char* source,
                                  uint8_t sourceLength) {
  // An existing text longer than the limit leaves no room; it is cut back to
  // the limit rather than copying a negative count.
  if (destLength > kMaxLength) {
    dest[kMaxLength] = 0;
    return uint8_t(kMaxLength);
  }
  size_t count = sourceLength;
  size_t room = size_t(kMaxLength - destLength);
  if (count > room) count = room;
  if (source == nullptr) count = 0;
  // A source shorter than its stated length is copied only up to its NUL.
  if (count > 0) {
    count = strnlen(source, count);
    std::memmove(dest + destLength, source, count);
  }
  size_t total = destLength + count;
  dest[total] = 0;
  return uint8_t(total);
}

int CVorString::CompareStrings(const char* a, uint8_t aLength, const char* b, uint8_t bLength) {
  if (aLength == 0) return bLength == 0 ? 0 : -1;
  if (bLength == 0) return 1;
  return std::strcmp(a, b);
}
