// VorLongLong.h: EVorLongLong, the engine's 64-bit integer value.
//
// The value is two 32-bit words, high (signed) and low (0 to 2^31 - 1):
// value = high * 2^31 + low. Every operation that builds a value keeps the
// low word below 2^31 and carries into the high word; values beyond the
// range of the two words wrap in the high word.
//
// Stored forms:
//   container stream, short argument > 4:  low (u32 LE, "low ") high (u32 LE, "high")
//   container stream, short argument <= 4: low (u32 LE, "low ") only
//   filter stream: one writeLongLong / readLongLong under the caller's tag
// The stream forms are defined on the storage side, in
// storage/VorValueStreams.cpp, so that this layer never includes storage/.
//
// Order (Compare): with H(x) = high >> 1 and L(x) = (high << 31) + low mod
// 2^32, both unsigned, values compare by H and then by L - that is, as the
// unsigned 64-bit pattern of the words, so negative values sort above
// positive ones.
#ifndef VOR_TYPES_VORLONGLONG_H
#define VOR_TYPES_VORLONGLONG_H

#include <cstddef>

#include "runtime/VorTypes.h"

class CVorStream;

class EVorLongLong {
 public:
  static constexpr VorULong kLowLimit = 0x80000000u;        // low stays below this
  static constexpr VorTag kLowTag = VorFourCC('l', 'o', 'w', ' ');
  static constexpr VorTag kHighTag = VorFourCC('h', 'i', 'g', 'h');
  static constexpr int kMaxDigits = 19;  // get() writes at most this many and a NUL

  VorLong high = 0;
  VorULong low = 0;

  EVorLongLong() = default;
  EVorLongLong(VorLong highWord, VorULong lowWord) : high(highWord), low(lowWord) {}

  void writeObject(CVorStream* stream, VorShort version, VorTag tag) const;
  void readObject(CVorStream* stream, VorShort version, VorTag tag);

  // Writes the decimal digits of the value, the high word taken as unsigned,
  // and a NUL into `buffer`, which must hold kMaxDigits + 1 bytes.
  void get(char* buffer) const;
  // Sets the value from decimal digits. A null text gives 0; the digits end
  // at the terminator or at the first character that is not a digit.
  void set(const char* text);

  // Divides by ten (high taken as unsigned) in place; answers the remainder.
  VorULong divideByTen();
  // Multiplies by ten in place, keeping low below 2^31; high wraps.
  void multiplyByTen();

  // -1, 0 or 1 in the order described above.
  static int Compare(const EVorLongLong& a, const EVorLongLong& b);

  friend bool operator==(const EVorLongLong& a, const EVorLongLong& b) { return Compare(a, b) == 0; }
  friend bool operator!=(const EVorLongLong& a, const EVorLongLong& b) { return Compare(a, b) != 0; }
  friend bool operator<(const EVorLongLong& a, const EVorLongLong& b) { return Compare(a, b) < 0; }
  friend bool operator>(const EVorLongLong& a, const EVorLongLong& b) { return Compare(a, b) > 0; }
  friend bool operator<=(const EVorLongLong& a, const EVorLongLong& b) { return Compare(a, b) <= 0; }
  friend bool operator>=(const EVorLongLong& a, const EVorLongLong& b) { return Compare(a, b) >= 0; }
};

static_assert(sizeof(EVorLongLong) == 8 && offsetof(EVorLongLong, low) == 4,
              "an EVorLongLong is its two 32-bit words, high first");

#endif  // VOR_TYPES_VORLONGLONG_H
