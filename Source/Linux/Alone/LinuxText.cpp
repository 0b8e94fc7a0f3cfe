#include "Source/Linux/Alone/LinuxText.h"

#include "text/VorFold.h"

namespace {

// Units before the terminator, looking at no more than `limit` units.
VorLong BoundedLength(const char16_t* text, VorLong limit) {
  VorLong n = 0;
  if (text == nullptr) return 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

}  // namespace

int VorWcsicmp(const char16_t* a, const char16_t* b) { return VorWcsnicmp(a, b, 0x7FFFFFFF); }

int VorWcsnicmp(const char16_t* a, const char16_t* b, VorLong count) {
  VorLong aLength = BoundedLength(a, count);
  VorLong bLength = BoundedLength(b, count);
  return VorFoldCompare(a, a + aLength, b, b + bLength);
}
