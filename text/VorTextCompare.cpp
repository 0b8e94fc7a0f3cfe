// VorTextCompare.cpp: bounded text compares and the 8-bit character maps.
#include "text/VorTextCompare.h"

#include <cstring>

#include "text/VorFold.h"

namespace {

// Compares 8-bit text through 256-entry maps built at compile time, and 16-bit text either unit by
// unit or by its case folding. The Diff functions return the difference at the first mismatch,
// which Sign reduces to -1, 0 or 1 for the Cmp functions. One recursive matcher serves both
// wildcard compares, the map passed in deciding how case counts. The functions taking untyped
// pointers mostly cast and forward to the typed ones.
struct CharMap {
  int8_t entry[256];
};

constexpr CharMap MakeMap(bool foldAscii) {
  CharMap map{};
  for (int c = 0; c < 256; ++c) {
    int to = c;
    if (foldAscii && c >= 0x41 && c <= 0x5A) to = c + 0x20;
    if (foldAscii && c == 0x80) to = 0x8A;
    if (foldAscii && c == 0x85) to = 0x9A;
    if (foldAscii && c == 0x86) to = 0x9F;
    // Not tied to foldAscii, so both maps give 0xC1 and 0xE1 the same entry.
    if (c >= 0xC1 && c <= 0xDA) to = c + 0x20;
    // Entries are signed, so bytes mapped to 0x80 or above sort before ASCII: 0x80 folds to 0x8A
    // and is stored as -118.
    map.entry[c] = int8_t(to >= 0x80 ? to - 0x100 : to);
  }
  return map;
}

constexpr CharMap kCaseInsensitive = MakeMap(true);
constexpr CharMap kCaseSensitive = MakeMap(false);

int Sign(int d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// The units of `text` before its terminator, at most `n`.
VorLong BoundedLength(const char16_t* text, VorLong n) {
  VorLong length = 0;
  if (text == nullptr) return 0;
  while (length < n && text[length] != 0) ++length;
  return length;
}

// The null rules of the 16-bit compares: true when they decide, with the
// answer in `result`.
bool NullOrder(const void* a, const void* b, int& result) {
  if (a != nullptr && b != nullptr) return false;
  result = a == nullptr && b == nullptr ? 0 : a == nullptr ? -1 : 1;
  return true;
}

}  // namespace

const int8_t charMapCaseInsensitive[256] = {
#define VOR_ROW(i) kCaseInsensitive.entry[i]
#define VOR_ROW8(i) VOR_ROW(i), VOR_ROW(i + 1), VOR_ROW(i + 2), VOR_ROW(i + 3), VOR_ROW(i + 4), \
    VOR_ROW(i + 5), VOR_ROW(i + 6), VOR_ROW(i + 7)
#define VOR_ROW64(i) VOR_ROW8(i), VOR_ROW8(i + 8), VOR_ROW8(i + 16), VOR_ROW8(i + 24), \
    VOR_ROW8(i + 32), VOR_ROW8(i + 40), VOR_ROW8(i + 48), VOR_ROW8(i + 56)
    VOR_ROW64(0), VOR_ROW64(64), VOR_ROW64(128), VOR_ROW64(192)};
#undef VOR_ROW
// VOR_ROW64 expands VOR_ROW where it is used, so redefining VOR_ROW alone switches the next table
// to the other map.
#define VOR_ROW(i) kCaseSensitive.entry[i]
const int8_t charMapCaseSensitive[256] = {VOR_ROW64(0), VOR_ROW64(64), VOR_ROW64(128), VOR_ROW64(192)};
#undef VOR_ROW
#undef VOR_ROW8
#undef VOR_ROW64

int __Vorstrncmp(const void* a, const void* b, unsigned int n) {
  return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), n);
}

int __Vorstrnicmp(const void* a, const void* b, unsigned int n) {
  return VorStrnCaseCmp(static_cast<const char*>(a), static_cast<const char*>(b), n);
}

int __Vorstrncasecmp(const void* a, const void* b, unsigned int n) { return __Vorstrnicmp(a, b, n); }

int __Vorwcsncmp(const void* a, const void* b, unsigned int n) {
  int result = 0;
  // Decided before the count is looked at, so a null and a non-null text differ even when n is 0.
  if (NullOrder(a, b, result)) return result;
  auto* x = static_cast<const char16_t*>(a);
  auto* y = static_cast<const char16_t*>(b);
  for (unsigned int i = 0; i < n; ++i) {
    if (x[i] != y[i]) return int(x[i]) - int(y[i]);
    if (x[i] == 0) return 0;
  }
  return 0;
}

int __Vorwcsnicmp(const void* a, const void* b, unsigned int n) {
  int result = 0;
  if (NullOrder(a, b, result)) return result;
  // The mask keeps the signed bound from going negative: 0xFFFFFFFF becomes 0x7FFFFFFF.
  return VorWcsnicmp(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b), VorLong(n & 0x7FFFFFFF));
}

int VorStrnCaseDiff(const char* a, const char* b, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) {
    int x = charMapCaseInsensitive[uint8_t(a[i])];
    int y = charMapCaseInsensitive[uint8_t(b[i])];
    if (x != y) return x - y;
    // Only byte 0 maps to 0, so equal entries here mean that both texts end.
    if (a[i] == 0) return 0;
  }
  return 0;
}

int VorStrCaseDiff(const char* a, const char* b) { return VorStrnCaseDiff(a, b, 0xFFFFFFFFu); }

int VorStrCaseCmp(const char* a, const char* b) { return Sign(VorStrCaseDiff(a, b)); }

int VorStrnCaseCmp(const char* a, const char* b, unsigned int n) { return Sign(VorStrnCaseDiff(a, b, n)); }

int VorWcsicmp(const char16_t* a, const char16_t* b) { return VorWcsnicmp(a, b, 0x7FFFFFFF); }

// The bound counts units before folding: U+00DF equals "ss" with n 2, but is greater with n 1,
// where only one "s" is left. A null text compares as an empty one.
int VorWcsnicmp(const char16_t* a, const char16_t* b, VorLong n) {
  VorLong aLength = BoundedLength(a, n);
  VorLong bLength = BoundedLength(b, n);
  return VorFoldCompare(a, a + aLength, b, b + bLength);
}

// The step of '*': the rest of the pattern is tried at each text position
// in turn. `remaining` bounds the text characters still to be read, the
// skipped ones included, so the whole match never reads more than the
// caller's count.
int VorWildMatch(const char* text, const char* pattern, const int8_t* map, VorLong count) {
  if (text == nullptr) text = "";
  if (pattern == nullptr) pattern = "";
  // n is one less than the characters still allowed, so a negative n means the bound is used up,
  // which counts as a match.
  VorLong n = count - 1;
  while (n >= 0 && *pattern != 0 && *pattern != '*') {
    uint8_t c = uint8_t(*text++);
    // Tested before the wildcards, so '?' and '%' never match the terminator.
    if (c == 0) return -1;
    uint8_t pc = uint8_t(*pattern++);
    if (pc != '?' && pc != '%' && map[pc] != map[c]) return map[c] - map[pc];
    --n;
  }
  if (n < 0 || *pattern != '*') return 0;
  ++pattern;
  if (*pattern == 0) return 0;
  while (n >= 0 && *text != 0) {
    if (VorWildMatch(text, pattern, map, n + 1) == 0) return 0;
    ++text;
    --n;
  }
  // Text "abc" with pattern "a*x" gives 0 for count 3, as the bound runs out first; count 4
  // reaches the terminator and gives 0 - 120.
  if (n < 0) return 0;
  return map[uint8_t(*text)] - map[uint8_t(*pattern)];
}

int VorStrnWildCmp(const char* text, const char* pattern, VorLong count) {
  return Sign(VorWildMatch(text, pattern, charMapCaseSensitive, count));
}

int VorStrnCaseWildCmp(const char* text, const char* pattern, VorLong count) {
  return Sign(VorWildMatch(text, pattern, charMapCaseInsensitive, count));
}

namespace {
// Caps large counts, since a negative one would make VorWildMatch answer 0 without reading any
// text.
VorLong SignedBound(unsigned int n) { return n > 0x7FFFFFFFu ? VorLong(0x7FFFFFFF) : VorLong(n); }
}  // namespace

int __Vorstrnwildcmp(const void* text, const void* pattern, unsigned int n) {
  return VorStrnWildCmp(static_cast<const char*>(text), static_cast<const char*>(pattern), SignedBound(n));
}

int __Vorstrncasewildcmp(const void* text, const void* pattern, unsigned int n) {
  return VorStrnCaseWildCmp(static_cast<const char*>(text), static_cast<const char*>(pattern), SignedBound(n));
}
