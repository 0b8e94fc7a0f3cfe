#include "types/VorLongLong.h"

#include <cstdint>

VorULong EVorLongLong::divideByTen() {
  uint32_t h = uint32_t(high);
  uint64_t r = h % 10;
  // r * 2^31 + low is below 10 * 2^31, so the quotient fits the low word.
  uint64_t x = (r << 31) + low;
  high = VorLong(h / 10);
  low = VorULong(x / 10);
  return VorULong(x % 10);
}

void EVorLongLong::multiplyByTen() {
  uint64_t x = uint64_t(low) * 10;
  low = VorULong(x & (kLowLimit - 1));
  high = VorLong(uint32_t(high) * 10u + uint32_t(x >> 31));
}

void EVorLongLong::get(char* buffer) const {
  // Digits come out least significant first; a value of 0 gives "0".
  // Two words hold less than 10^19, so 19 digits always suffice; the bound
  // also keeps a low word read out of range from overrunning the buffer.
  char digits[kMaxDigits];
  int n = 0;
  EVorLongLong v = *this;
  do {
    digits[n++] = char('0' + v.divideByTen());
  } while ((v.high != 0 || v.low != 0) && n < kMaxDigits);
  for (int i = 0; i < n; ++i) buffer[i] = digits[n - 1 - i];
  buffer[n] = 0;
}

void EVorLongLong::set(const char* text) {
  high = 0;
  low = 0;
  if (text == nullptr) return;
  // The digits end at the first character that is not a decimal digit, so a
  // sign or trailing text never adds a wrong "digit".
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    multiplyByTen();
    low += VorULong(*p - '0');
    if (low >= kLowLimit) {
      low -= kLowLimit;
      high = VorLong(uint32_t(high) + 1u);
    }
  }
}

int EVorLongLong::Compare(const EVorLongLong& a, const EVorLongLong& b) {
  uint32_t ha = uint32_t(a.high) >> 1;
  uint32_t hb = uint32_t(b.high) >> 1;
  if (ha != hb) return ha < hb ? -1 : 1;
  uint32_t la = (uint32_t(a.high) << 31) + a.low;
  uint32_t lb = (uint32_t(b.high) << 31) + b.low;
  if (la != lb) return la < lb ? -1 : 1;
  return 0;
}
