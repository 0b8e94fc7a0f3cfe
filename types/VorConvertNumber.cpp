// VorConvertNumber.cpp: conversion into numbers and Booleans.
//
// Rules of the pair matrix's families b (Boolean test), n (number to number)
// and p (text read as a number). Floating values become integers through
// explicit range checks, never through an out-of-range cast:
//   T(v) signed:   truncated toward zero; >= 2^31 gives 2147483647,
//                  < -2^31 and NaN give -2147483648 (0x80000000).
//   U(v) unsigned: v >= 2^31 gives T(v - 2^31) with bit 31 set (so 2^32 and
//                  more give 4294967295); otherwise the bits of T(v), so
//                  -1.5 gives 4294967295 and NaN 0x80000000.
// Texts are read as the C library's "%hu", "%hd", "%lu", "%ld" would read
// them into 32-bit longs: decimal digits after blanks and a sign, the value
// held wide and then narrowed - Long saturates at its limits, ULong gives
// 4294967295 above its range and wraps a negative value ("-1" gives
// 4294967295), Short and UShort take the low 16 bits of the Long and ULong
// result. Float, Double and LongDouble read the longest prefix that forms a
// floating number; a LongDouble is read as the double it is held in.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "types/VorConvertInternal.h"
#include "types/VorLongLong.h"

namespace {

constexpr double kTwo31 = 2147483648.0;

// The five true words, compared exactly.
constexpr const char* kTrueWords[] = {"TRUE", "true", "T", "t", "1"};

VorLong TruncateToLong(double v) {
  if (std::isnan(v) || v < -kTwo31) return std::numeric_limits<VorLong>::min();
  if (v >= kTwo31) return std::numeric_limits<VorLong>::max();
  return static_cast<VorLong>(v);
}

VorULong TruncateToULong(double v) {
  if (v >= kTwo31) return static_cast<VorULong>(TruncateToLong(v - kTwo31)) | 0x80000000u;
  return static_cast<VorULong>(TruncateToLong(v));
}

// The nearest single-precision value; beyond the largest finite float the
// IEEE rounding gives infinity from 2^128 - 2^103 (halfway to 2^128) on.
float NarrowToFloat(double v) {
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v >= kOverflow) return std::numeric_limits<float>::infinity();
  if (v <= -kOverflow) return -std::numeric_limits<float>::infinity();
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

bool IsFloating(VorTypeCode code) {
  return code == kVorFloatType || code == kVorDoubleType || code == kVorLongDoubleType;
}

double LoadFloating(VorTypeCode code, const void* source) {
  if (code == kVorFloatType) return VorLoad<float>(source);
  return VorLoad<double>(source);
}

// The LongLong word the 16-bit and floating destinations take: the low word,
// or the high word when the low word is 0.
VorULong LongLongWord(const void* source) {
  EVorLongLong value = VorLoad<EVorLongLong>(source);
  return value.low != 0 ? value.low : static_cast<VorULong>(value.high);
}

// A 16-, 32-bit or Boolean source as a signed 32-bit value: UShort is
// zero-extended, Short sign-extended, ULong taken bit for bit.
VorLong LoadInteger(VorTypeCode code, const void* source) {
  switch (code) {
    case kVorBooleanType: return VorLoad<uint8_t>(source) != 0 ? 1 : 0;
    case kVorUShortType: return VorLoad<VorUShort>(source);
    case kVorShortType: return VorLoad<VorShort>(source);
    case kVorULongType: return static_cast<VorLong>(VorLoad<VorULong>(source));
    default: return VorLoad<VorLong>(source);
  }
}

VorUShort SixteenBits(VorTypeCode code, const void* source) {
  if (code == kVorLongLongType) return static_cast<VorUShort>(LongLongWord(source));
  if (IsFloating(code)) return static_cast<VorUShort>(TruncateToLong(LoadFloating(code, source)));
  return static_cast<VorUShort>(LoadInteger(code, source));
}

VorULong ThirtyTwoBits(VorTypeCode code, const void* source, bool isUnsigned) {
  if (IsFloating(code)) {
    double v = LoadFloating(code, source);
    return isUnsigned ? TruncateToULong(v) : static_cast<VorULong>(TruncateToLong(v));
  }
  return static_cast<VorULong>(LoadInteger(code, source));
}

EVorLongLong LongLongOf(VorTypeCode code, const void* source) {
  if (code == kVorLongLongType) return VorLoad<EVorLongLong>(source);
  VorLong v = LoadInteger(code, source);
  return EVorLongLong(v < 0 ? -1 : 0, static_cast<VorULong>(v) & 0x7FFFFFFFu);
}

double FloatingOf(VorTypeCode code, const void* source) {
  switch (code) {
    case kVorUShortType: return VorLoad<VorUShort>(source);
    case kVorULongType: return VorLoad<VorULong>(source);
    case kVorLongLongType: return LongLongWord(source);
    case kVorFloatType:
    case kVorDoubleType:
    case kVorLongDoubleType: return LoadFloating(code, source);
    default: return LoadInteger(code, source);
  }
}

bool IsTrueWord(const char* text) {
  for (const char* word : kTrueWords) {
    if (std::strcmp(text, word) == 0) return true;
  }
  return false;
}

// 16-bit text is compared unit by unit, never narrowed: U+0154 is not "T".
bool IsTrueWord(const char16_t* text) {
  for (const char* word : kTrueWords) {
    size_t i = 0;
    while (text[i] != 0 && text[i] == char16_t(word[i])) ++i;
    if (text[i] == char16_t(word[i])) return true;
  }
  return false;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads blanks, an optional sign and at least one decimal digit; the
// magnitude saturates at 2^64 - 1. Answers whether a number was read.
bool ReadDecimal(const char* text, bool& negative, uint64_t& magnitude) {
  while (IsBlank(*text)) ++text;
  negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (*text < '0' || *text > '9') return false;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    unsigned digit = static_cast<unsigned>(*text - '0');
    magnitude = magnitude > (kMax - digit) / 10 ? kMax : magnitude * 10 + digit;
  }
  return true;
}

bool ReadLong(const char* text, VorLong& value) {
  bool negative;
  uint64_t magnitude;
  if (!ReadDecimal(text, negative, magnitude)) return false;
  if (negative) {
    value = magnitude >= 0x80000000u ? std::numeric_limits<VorLong>::min()
                                     : -static_cast<VorLong>(magnitude);
  } else {
    value = magnitude > 0x7FFFFFFFu ? std::numeric_limits<VorLong>::max()
                                    : static_cast<VorLong>(magnitude);
  }
  return true;
}

bool ReadULong(const char* text, VorULong& value) {
  bool negative;
  uint64_t magnitude;
  if (!ReadDecimal(text, negative, magnitude)) return false;
  if (magnitude > 0xFFFFFFFFu) {
    value = 0xFFFFFFFFu;
  } else {
    value = static_cast<VorULong>(magnitude);
    if (negative) value = 0u - value;
  }
  return true;
}

// Reads the longest floating prefix with `parse` (strtod or strtof),
// leaving errno as it was; answers whether a number was read.
template <typename T>
bool ReadFloating(const char* text, T& value, T (*parse)(const char*, char**)) {
  char* end = nullptr;
  int savedErrno = errno;
  value = parse(text, &end);
  errno = savedErrno;
  return end != text;
}

// Writes the number read from `text` into the destination; text without a
// number leaves it as it was.
void StoreParsed(VorTypeCode destinationType, const char* text, void* destination) {
  VorLong longValue;
  VorULong ulongValue;
  double doubleValue;
  float floatValue;
  switch (destinationType) {
    case kVorUShortType:
      if (ReadULong(text, ulongValue)) VorStore(destination, static_cast<VorUShort>(ulongValue));
      break;
    case kVorShortType:
      if (ReadLong(text, longValue)) VorStore(destination, static_cast<VorShort>(longValue));
      break;
    case kVorULongType:
      if (ReadULong(text, ulongValue)) VorStore(destination, ulongValue);
      break;
    case kVorLongType:
      if (ReadLong(text, longValue)) VorStore(destination, longValue);
      break;
    case kVorLongLongType: {
      EVorLongLong value;
      value.set(text);
      VorStore(destination, value);
      break;
    }
    case kVorFloatType:
      if (ReadFloating(text, floatValue, std::strtof)) VorStore(destination, floatValue);
      break;
    default:  // Double, LongDouble
      if (ReadFloating(text, doubleValue, std::strtod)) VorStore(destination, doubleValue);
      break;
  }
}

}  // namespace

VorConvertStatus VorConvertToBoolean(const VorConvertRequest& request) {
  VorTypeCode code = request.sourceType;
  const void* source = request.source;
  bool value;
  switch (code) {
    case kVorBooleanType:
      VorStore(request.destination, VorLoad<uint8_t>(source));
      return kVorConvertDone;
    case kVorPointerType: value = VorLoad<const void*>(source) != nullptr; break;
    case kVorLongLongType: {
      EVorLongLong v = VorLoad<EVorLongLong>(source);
      value = v.high != 0 || v.low != 0;
      break;
    }
    case kVorUShortType:
    case kVorShortType:
    case kVorULongType:
    case kVorLongType: value = LoadInteger(code, source) != 0; break;
    case kVorFloatType:
    case kVorDoubleType:
    case kVorLongDoubleType: value = !(LoadFloating(code, source) == 0.0); break;
    default:
      return VorWithText(code, source, [&request](const VorTextView& text) {
        bool isTrue = text.narrow ? IsTrueWord(text.narrow) : IsTrueWord(text.wide);
        VorStore<uint8_t>(request.destination, isTrue ? 1 : 0);
        return kVorConvertDone;
      });
  }
  VorStore<uint8_t>(request.destination, value ? 1 : 0);
  return kVorConvertDone;
}

VorConvertStatus VorConvertNumberToNumber(const VorConvertRequest& request) {
  VorTypeCode code = request.sourceType;
  const void* source = request.source;
  void* destination = request.destination;
  switch (request.destinationType) {
    case kVorUShortType:
    case kVorShortType: VorStore(destination, SixteenBits(code, source)); break;
    case kVorULongType: VorStore(destination, ThirtyTwoBits(code, source, true)); break;
    case kVorLongType: VorStore(destination, ThirtyTwoBits(code, source, false)); break;
    case kVorLongLongType: VorStore(destination, LongLongOf(code, source)); break;
    case kVorFloatType:
      if (code == kVorFloatType) {
        VorStore(destination, VorLoad<float>(source));
      } else {
        VorStore(destination, NarrowToFloat(FloatingOf(code, source)));
      }
      break;
    default: VorStore(destination, FloatingOf(code, source)); break;  // Double, LongDouble
  }
  return kVorConvertDone;
}

VorConvertStatus VorConvertTextToNumber(const VorConvertRequest& request) {
  return VorWithText(request.sourceType, request.source, [&request](const VorTextView& text) {
    std::string scratch;
    StoreParsed(request.destinationType, VorNarrowText(text, scratch), request.destination);
    return kVorConvertDone;
  });
}
