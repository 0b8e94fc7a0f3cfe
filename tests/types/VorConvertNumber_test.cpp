// Conversion into numbers and Booleans: value rules as tables of
// (source, value, destination, expected).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "text/VorString.h"
#include "types/VorLongLong.h"
#include "types/VorType.h"
#include "types/VorTypeCodes.h"

namespace {

// A value of some type code, as the bytes the converter reads or writes.
struct Typed {
  // In a source this tells the converter how to read the bytes; in an expected value it names the
  // destination type.
  VorTypeCode code;
  // Eight bytes fit the widest values made here, such as a double or an EVorLongLong. Make copies
  // sizeof(T) bytes, so a wider type needs a larger array.
  unsigned char bytes[8];
  // Only this many bytes are compared, and the canary check starts right after them.
  size_t size;
};

// Nothing ties T to `code`, so the helpers below pair each code with the C++ type of its width.
template <typename T>
Typed Make(VorTypeCode code, T value) {
  Typed typed{code, {}, sizeof(T)};
  std::memcpy(typed.bytes, &value, sizeof(T));
  return typed;
}

// Takes a raw byte instead of a bool, so that values such as 2 and 9 can be tested.
Typed Bool(uint8_t v) { return Make(kVorBooleanType, v); }
Typed UShort(VorUShort v) { return Make(kVorUShortType, v); }
Typed Short(VorShort v) { return Make(kVorShortType, v); }
Typed ULong(VorULong v) { return Make(kVorULongType, v); }
Typed Long(VorLong v) { return Make(kVorLongType, v); }
// The parts count in steps of 2^31: the number is high * 2^31 + low, so -5 is high -1 and low
// 0x7FFFFFFB.
Typed LongLong(VorLong high, VorULong low) { return Make(kVorLongLongType, EVorLongLong(high, low)); }
Typed Float(float v) { return Make(kVorFloatType, v); }
Typed Double(double v) { return Make(kVorDoubleType, v); }
Typed LongDouble(double v) { return Make(kVorLongDoubleType, v); }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Bytes are printed in memory order after the type code, so on a little-endian machine Long(3)
// ends in 03000000.
std::string Describe(const Typed& t) {
  std::string text;
  char hex[4];
  for (size_t i = 0; i < t.size; ++i) {
    std::snprintf(hex, sizeof(hex), "%02X", t.bytes[i]);
    text += hex;
  }
  char code[8];
  std::snprintf(code, sizeof(code), "%02X:", t.code);
  return code + text;
}

// Converts the value at `source` into a destination framed by canary
// bytes; checks the value and that exactly the destination's bytes changed.
void ExpectConvertsFrom(VorTypeCode code, const void* source, const Typed& expected) {
  // The destination starts at byte 8, leaving at least 8 canary bytes on both sides of a value of
  // up to 8 bytes. A Short fills bytes 8 and 9, so 0 to 7 and 10 to 23 must keep 0xA5.
  unsigned char frame[24];
  std::memset(frame, 0xA5, sizeof(frame));
  // A failed assertion leaves only this helper, so the caller's loop goes on with its next row.
  ASSERT_TRUE(CVorType::Convert(code, source, expected.code, frame + 8));
  Typed got{expected.code, {}, expected.size};
  std::memcpy(got.bytes, frame + 8, expected.size);
  // Comparing bytes instead of values makes the match exact: 0.0 and -0.0 would count as
  // different.
  EXPECT_EQ(std::memcmp(got.bytes, expected.bytes, expected.size), 0)
      << "want " << Describe(expected) << " got " << Describe(got);
  for (size_t i = 0; i < sizeof(frame); ++i) {
    if (i < 8 || i >= 8 + expected.size) {
      EXPECT_EQ(frame[i], 0xA5) << "byte " << i;
    }
  }
}

void ExpectConverts(const Typed& source, const Typed& expected) {
  // Rows share one check, so the trace is what identifies the failing source.
  SCOPED_TRACE("from " + Describe(source));
  ExpectConvertsFrom(source.code, source.bytes, expected);
}

struct Case {
  Typed source;
  Typed expected;
};

TEST(VorConvertNumber, FloatingToIntegerSaturates) {
  // Fractions are cut toward zero and Long saturates at both ends, with NaN giving the lowest
  // Long. 16-bit results keep the low half of the 32-bit one: 40000 becomes 40000 - 65536 =
  // -25536. A negative value wraps into ULong, so -1.5 is cut to -1 and gives 4294967295. The
  // lowest Long is written as a subtraction because 2147483648 does not fit an int literal.
  const Case kCases[] = {
      {Float(3.99f), Long(3)},
      {Float(-3.99f), Long(-3)},
      {Double(1e10), Long(2147483647)},
      {Double(-1e10), Long(-2147483647 - 1)},
      {Double(kNaN), Long(-2147483647 - 1)},
      {Double(2147483647.9), Long(2147483647)},
      {Double(2147483648.0), Long(2147483647)},  // the first value past the range
      {Double(-2147483649.0), Long(-2147483647 - 1)},
      {Double(kInf), Long(2147483647)},
      {Double(4294967295.5), ULong(4294967295u)},
      {Double(5e9), ULong(4294967295u)},
      {Double(-1.0), ULong(4294967295u)},
      {Double(-1.5), ULong(4294967295u)},
      {Double(kNaN), ULong(0x80000000u)},
      {Double(2147483648.0), ULong(0x80000000u)},
      {LongDouble(3000000000.0), ULong(3000000000u)},
      {Float(40000.0f), Short(-25536)},
      {Double(1e10), Short(-1)},  // low 16 bits of 2147483647
      {Double(kNaN), UShort(0)},  // low 16 bits of 0x80000000
  };
  for (const Case& c : kCases) ExpectConverts(c.source, c.expected);
}

TEST(VorConvertNumber, IntegersWidenAndNarrow) {
  // Narrowing keeps the low 16 bits, so 70000 gives 70000 - 65536 = 4464, and a nonzero Boolean
  // counts as 1. A ULong enters LongLong as a signed Long: 0x80000005 is -2147483643, that is -1 *
  // 2^31 + 5. In the rows from LongLong a nonzero low word is used alone, and a zero low word
  // gives the high word. 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to
  // 16777216.
  const Case kCases[] = {
      {Long(70000), Short(4464)},
      {Short(-1), UShort(65535)},
      {Short(-1), Long(-1)},
      {UShort(65535), Long(65535)},
      {UShort(65535), ULong(65535)},
      {ULong(0xFFFFFFFFu), Long(-1)},
      {Bool(2), Short(1)},
      {Bool(0), ULong(0)},
      {Bool(9), Double(1.0)},
      {Long(-5), LongLong(-1, 0x7FFFFFFB)},
      {ULong(0x80000005u), LongLong(-1, 5)},
      {UShort(65535), LongLong(0, 65535)},
      {Bool(7), LongLong(0, 1)},
      {LongLong(-1, 0x7FFFFFFB), Short(-5)},
      {LongLong(1, 0), Short(1)},  // 2^31 takes the high word: stored data relies on it
      {LongLong(1, 0), Float(1.0f)},
      {LongLong(-1, 0x7FFFFFFB), Double(2147483643.0)},
      {LongLong(7, 0), LongDouble(7.0)},
      {LongLong(-1, 0), Double(4294967295.0)},  // the high word taken unsigned
      {ULong(4294967295u), Double(4294967295.0)},
      {Short(-7), LongDouble(-7.0)},
      {Long(16777217), Float(16777216.0f)},
  };
  for (const Case& c : kCases) ExpectConverts(c.source, c.expected);
}

TEST(VorConvertNumber, FloatingToFloating) {
  // This lies just under the halfway point between the largest float and 2^128. A plain comparison
  // with the largest float would wrongly expect infinity.
  const double kAboveFloatMax = 3.4028235677973362e38;  // rounds down to the largest float
  // Widening 0.1f keeps the float's rounding error, so the expected double is the cast float and
  // not 0.1.
  const Case kCases[] = {
      {Double(0.1), Float(0.1f)},
      {Float(0.1f), Double(static_cast<double>(0.1f))},
      {Double(1e300), Float(std::numeric_limits<float>::infinity())},
      {Double(-1e300), Float(-std::numeric_limits<float>::infinity())},
      {Double(kAboveFloatMax), Float(std::numeric_limits<float>::max())},
      {LongDouble(1.25), Double(1.25)},
      {Double(1.25), LongDouble(1.25)},
      {Float(-2.5f), Float(-2.5f)},
  };
  for (const Case& c : kCases) ExpectConverts(c.source, c.expected);
}

TEST(VorConvertNumber, BooleanOfNumbers) {
  VorLong target = 0;
  const void* pointer = &target;
  const void* nullPointer = nullptr;
  // Negative zero is false although its sign bit is set, and NaN is true because it differs from
  // zero. A Boolean source keeps its byte, so 2 stays 2, unlike its conversion to a number.
  // Pointers are judged by being null, not by what they point to.
  const Case kCases[] = {
      {Double(-0.0), Bool(0)},
      {Double(kNaN), Bool(1)},
      {Float(0.5f), Bool(1)},
      {Bool(2), Bool(2)},
      {Short(0), Bool(0)},
      {ULong(0x80000000u), Bool(1)},
      {LongLong(0, 0), Bool(0)},
      {LongLong(1, 0), Bool(1)},
      {Make(kVorPointerType, pointer), Bool(1)},
      {Make(kVorPointerType, nullPointer), Bool(0)},
  };
  for (const Case& c : kCases) ExpectConverts(c.source, c.expected);
}

// A text held in the form of each text type code, 8-bit or widened.
struct TextSource {
  // Must be declared before `wide`, whose initializer reads it.
  std::string narrow;
  std::u16string wide;
  CVorString native;
  // Both pointers refer to this object's own strings, so a copied TextSource would still point
  // into the original.
  const char* narrowPtr = nullptr;
  const char16_t* widePtr = nullptr;

  explicit TextSource(const char* text)
      : narrow(text), wide(narrow.begin(), narrow.end()), native(text) {
    narrowPtr = narrow.c_str();
    widePtr = wide.c_str();
  }
  // Plain codes take the characters themselves, the pointer codes the address of a pointer, and
  // the native code the CVorString object. The default serves kVorUnicodePtrType, the one code of
  // kTextCodes without a case.
  const void* as(VorTypeCode code) const {
    switch (code) {
      case kVorStringType: return narrow.c_str();
      case kVorStringPtrType: return &narrowPtr;
      case kVorNativeStringType: return &native;
      case kVorUnicodeType: return wide.c_str();
      default: return &widePtr;
    }
  }
};

const VorTypeCode kTextCodes[] = {kVorStringType, kVorStringPtrType, kVorNativeStringType,
                                  kVorUnicodeType, kVorUnicodePtrType};

struct TextCase {
  const char* text;
  Typed expected;
};

TEST(VorConvertNumber, TrueWords) {
  // Words must match whole and in one case: "True", " 1" and "11" all give 0. Blanks are not
  // skipped here, although they are when text is read as a number.
  const TextCase kCases[] = {
      {"TRUE", Bool(1)},  {"true", Bool(1)},  {"T", Bool(1)},    {"t", Bool(1)},
      {"1", Bool(1)},     {"True", Bool(0)},  {" 1", Bool(0)},   {"TRUE ", Bool(0)},
      {"yes", Bool(0)},   {"", Bool(0)},      {"tr", Bool(0)},   {"11", Bool(0)},
  };
  for (const TextCase& c : kCases) {
    TextSource source(c.text);
    for (VorTypeCode code : kTextCodes) {
      SCOPED_TRACE(std::string("\"") + c.text + "\" as " + std::to_string(code));
      ExpectConvertsFrom(code, source.as(code), c.expected);
    }
  }
}

TEST(VorConvertNumber, WideTrueWordsAreComparedUnnarrowed) {
  // 0x0154 narrows to 'T' but is not the 16-bit 'T'.
  const char16_t kNotT[] = {0x0154, 0};
  const char16_t* kNotTPtr = kNotT;
  const char16_t kT[] = {u'T', 0};
  ExpectConvertsFrom(kVorUnicodeType, kNotT, Bool(0));
  ExpectConvertsFrom(kVorUnicodePtrType, &kNotTPtr, Bool(0));
  ExpectConvertsFrom(kVorUnicodeType, kT, Bool(1));
}

TEST(VorConvertNumber, TextReadAsNumber) {
  // Reading skips leading blanks and stops at the first character that cannot continue the number,
  // so "  -3.25e2xyz" is -3.25 * 100 = -325. 12345678901 splits into 5 * 2147483648 + 1608260661.
  // Empty text gives a LongLong of zero, while the types in TextWithoutNumberLeavesDestination are
  // left unwritten.
  const TextCase kCases[] = {
      {"  42abc", Long(42)},
      {" 42abc", Long(42)},
      {"\t42", Long(42)},  // tab and newline are leading blanks too
      {"\n-7", Long(-7)},
      {"\t\n 2.5", Double(2.5)},
      {"-17", Short(-17)},
      {"+8", UShort(8)},
      {"12", Long(12)},
      {"4000000000", ULong(4000000000u)},
      {"2.5", Double(2.5)},
      {"  -3.25e2xyz", Double(-325.0)},
      {"0.1", Float(0.1f)},
      {"2.5", LongDouble(2.5)},
      {"12345678901", LongLong(5, 1608260661)},
      {"", LongLong(0, 0)},
  };
  for (const TextCase& c : kCases) {
    TextSource source(c.text);
    for (VorTypeCode code : kTextCodes) {
      SCOPED_TRACE(std::string("\"") + c.text + "\" as " + std::to_string(code));
      ExpectConvertsFrom(code, source.as(code), c.expected);
    }
  }
}

// Texts beyond a destination's range are read wide and then narrowed: a
// Long saturates, a ULong gives 4294967295 above its range and wraps a
// negative value, 16-bit destinations keep the low 16 bits of that result.
// No destination is written past its own width.
TEST(VorConvertNumber, OutOfRangeTextNarrowsWithinDestination) {
  // "5000000000" into Short first saturates to 2147483647, whose low 16 bits are all ones, hence
  // -1. "1e400" already exceeds a double, while "1e50" fits a double and overflows only when
  // narrowed to Float.
  const TextCase kCases[] = {
      {"5000000000", Long(2147483647)},
      {"2147483648", Long(2147483647)},
      {"-2147483648", Long(-2147483647 - 1)},
      {"-5000000000", Long(-2147483647 - 1)},
      {"99999999999999999999999", Long(2147483647)},
      {"5000000000", ULong(4294967295u)},
      {"4294967296", ULong(4294967295u)},
      {"-1", ULong(4294967295u)},
      {"70000", Short(4464)},
      {"5000000000", Short(-1)},
      {"70000", UShort(4464)},
      {"-1", UShort(65535)},
      {"1e400", LongDouble(std::numeric_limits<double>::infinity())},
      {"1e400", Double(std::numeric_limits<double>::infinity())},
      {"1e50", Float(std::numeric_limits<float>::infinity())},
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.text);
    ExpectConvertsFrom(kVorStringType, c.text, c.expected);
  }
}

TEST(VorConvertNumber, TextWithoutNumberLeavesDestination) {
  // LongLong and Boolean are absent because empty text does write a zero into them.
  const VorTypeCode kNumbers[] = {kVorUShortType, kVorShortType, kVorULongType, kVorLongType,
                                  kVorFloatType,  kVorDoubleType, kVorLongDoubleType};
  const char* const kTexts[] = {"letters", "", "   ", "-", "+x"};
  for (VorTypeCode destination : kNumbers) {
    for (const char* text : kTexts) {
      SCOPED_TRACE(std::string("\"") + text + "\" into " + std::to_string(destination));
      unsigned char canary[8];
      std::memset(canary, 0xA5, sizeof(canary));
      // The result is true even though nothing is written, so a caller who needs a default must
      // set it beforehand.
      EXPECT_TRUE(CVorType::Convert(kVorStringType, text, destination, canary));
      for (unsigned char b : canary) EXPECT_EQ(b, 0xA5);
    }
  }
  const char* none = nullptr;
  const char16_t* noneWide = nullptr;
  VorLong value = 5;
  // Null reaches the converter in two ways, as a pointer variable holding null and, in the third
  // call, as the source argument itself. The 5 must survive all three calls.
  EXPECT_TRUE(CVorType::Convert(kVorStringPtrType, &none, kVorLongType, &value));
  EXPECT_TRUE(CVorType::Convert(kVorUnicodePtrType, &noneWide, kVorLongType, &value));
  EXPECT_TRUE(CVorType::Convert(kVorStringType, nullptr, kVorLongType, &value));
  EXPECT_EQ(value, 5);
}

TEST(VorConvertNumber, NullTextGivesLongLongZero) {
  const char* none = nullptr;
  // Nonzero in both parts, so the zeros below prove that the destination was written, unlike a
  // Long given null text.
  EVorLongLong value{4, 4};
  EXPECT_TRUE(CVorType::Convert(kVorStringPtrType, &none, kVorLongLongType, &value));
  EXPECT_EQ(value.high, 0);
  EXPECT_EQ(value.low, 0u);
}

TEST(VorConvertNumber, WideTextIsNarrowedBeforeReading) {
  // 0x0134 narrows to '4': the low byte of each unit is read.
  const char16_t text[] = {0x0031, 0x0134, 0};
  VorLong value = 0;
  EXPECT_TRUE(CVorType::Convert(kVorUnicodeType, text, kVorLongType, &value));
  // The units are read as '1' and '4', which makes 14.
  EXPECT_EQ(value, 14);
}

}  // namespace
