// Conversion into text: number formats, text copied between widths, and the
// bounds on every text buffer the converter writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/VorString.h"
#include "text/VorUnicode.h"
#include "types/VorLongLong.h"
#include "types/VorType.h"
#include "types/VorTypeCodes.h"

namespace {

// Checks conversion into the three text forms: String, NativeString and Unicode. Number sources
// are packed as raw bytes by Make, and text sources come from TextSources in both widths. The
// later tests put canary units behind a buffer with Framed to catch writes past its end. Convert
// with four arguments assumes a full-sized buffer, while the fifth argument gives a capacity that
// includes the terminator.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A value of a number or Boolean type code.
struct Number {
  VorTypeCode code;
  // Must hold the widest type passed to Make, here a double or an EVorLongLong.
  unsigned char bytes[8];
};

template <typename T>
Number Make(VorTypeCode code, T value) {
  Number number{code, {}};
  std::memcpy(number.bytes, &value, sizeof(T));
  return number;
}

struct FormatCase {
  Number source;
  const char* text;
};

TEST(VorConvertText, NumbersAndBooleansAsText) {
  // The explicit template arguments fix the width of the source, since a literal such as 0 would
  // otherwise be stored as an int. LongLong text takes the high word unsigned: -1 and 2147483643
  // give 4294967295 * 2^31 + 2147483643 = 9223372036854775803. Floating values print with six
  // decimals, which hides the rounding error of 0.1f.
  const FormatCase kCases[] = {
      {Make<uint8_t>(kVorBooleanType, 0), "FALSE"},
      {Make<uint8_t>(kVorBooleanType, 2), "TRUE"},
      {Make<VorShort>(kVorShortType, -7), "-7"},
      {Make<VorUShort>(kVorUShortType, 65535), "65535"},
      {Make<VorLong>(kVorLongType, -2147483647 - 1), "-2147483648"},
      {Make<VorULong>(kVorULongType, 4294967295u), "4294967295"},
      {Make(kVorLongLongType, EVorLongLong(1, 0)), "2147483648"},
      {Make(kVorLongLongType, EVorLongLong(-1, 2147483643)), "9223372036854775803"},
      {Make(kVorDoubleType, 1.5), "1.500000e+00"},
      {Make(kVorFloatType, 0.1f), "1.000000e-01"},
      {Make(kVorLongDoubleType, 1.5), "1.500000e+00"},
      {Make(kVorDoubleType, -1.7976931348623157e308), "-1.797693e+308"},
  };
  for (const FormatCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // No capacity is passed, so the buffer must have the full size the converter may fill.
    char string[CVorString::kSize];
    ASSERT_TRUE(CVorType::Convert(c.source.code, c.source.bytes, kVorStringType, string));
    EXPECT_STREQ(string, c.text);

    CVorString native;
    ASSERT_TRUE(CVorType::Convert(c.source.code, c.source.bytes, kVorNativeStringType, &native));
    EXPECT_STREQ(native, c.text);

    CVorUnicode unicode;
    ASSERT_TRUE(CVorType::Convert(c.source.code, c.source.bytes, kVorUnicodeType, unicode.text()));
    EXPECT_EQ(std::u16string(unicode.text()), Widen(c.text));
  }
}

// A text in both widths, with pointers to each for the Ptr type codes.
struct TextSources {
  std::string narrow;
  std::u16string wide;
  const char* narrowPtr;
  const char16_t* widePtr;

  // The pointers are taken from the members, not from the arguments, and rely on the strings being
  // declared first. A copy would still point into the original.
  TextSources(const std::string& n, const std::u16string& w)
      : narrow(n), wide(w), narrowPtr(narrow.c_str()), widePtr(wide.c_str()) {}
};

TEST(VorConvertText, TextBetweenWidths) {
  // 0x0142 narrows to its low byte 0x42.
  TextSources abc("AB", std::u16string{0x0041, 0x0142});
  char string[CVorString::kSize];
  ASSERT_TRUE(CVorType::Convert(kVorUnicodeType, abc.wide.c_str(), kVorStringType, string));
  EXPECT_STREQ(string, "AB");
  ASSERT_TRUE(CVorType::Convert(kVorUnicodePtrType, &abc.widePtr, kVorStringType, string));
  EXPECT_STREQ(string, "AB");

  // The literal is split because "\xFCC" would be read as one hex escape.
  TextSources latin("\xFC" "C", u"");
  CVorUnicode unicode;
  ASSERT_TRUE(CVorType::Convert(kVorStringType, latin.narrow.c_str(), kVorUnicodeType, unicode.text()));
  // The byte 0xFC must widen to 0x00FC; extending its sign would give 0xFFFC.
  EXPECT_EQ(std::u16string(unicode.text()), (std::u16string{0x00FC, 0x0043}));

  CVorString abcNative("ABC");
  ASSERT_TRUE(CVorType::Convert(kVorNativeStringType, &abcNative, kVorUnicodeType, unicode.text()));
  EXPECT_EQ(std::u16string(unicode.text()), u"ABC");

  ASSERT_TRUE(CVorType::Convert(kVorUnicodeType, u"xyz", kVorUnicodeType, unicode.text()));
  EXPECT_EQ(std::u16string(unicode.text()), u"xyz");
  ASSERT_TRUE(CVorType::Convert(kVorStringPtrType, &latin.narrowPtr, kVorStringType, string));
  EXPECT_STREQ(string, "\xFC" "C");
}

TEST(VorConvertText, NullTextGivesEmptyText) {
  const char* none = nullptr;
  const char16_t* noneWide = nullptr;
  // Starts as "old" because null text must clear a text destination, whereas most number
  // destinations are left untouched by it.
  char string[CVorString::kSize] = "old";
  ASSERT_TRUE(CVorType::Convert(kVorStringPtrType, &none, kVorStringType, string));
  EXPECT_STREQ(string, "");

  CVorUnicode unicode(static_cast<const char*>("old"));
  ASSERT_TRUE(CVorType::Convert(kVorStringPtrType, &none, kVorUnicodeType, unicode.text()));
  EXPECT_EQ(unicode.text()[0], 0);

  CVorString native("old");
  ASSERT_TRUE(CVorType::Convert(kVorUnicodePtrType, &noneWide, kVorNativeStringType, &native));
  EXPECT_STREQ(native, "");

  std::strcpy(string, "old");
  // Here the source argument itself is null, not a pointer variable that holds null.
  ASSERT_TRUE(CVorType::Convert(kVorStringType, nullptr, kVorStringType, string));
  EXPECT_STREQ(string, "");
}

// A buffer of `units` units followed by canary units that must stay intact.
template <typename Unit>
struct Framed {
  static constexpr size_t kCanary = 16;
  std::basic_string<Unit> units;
  // Units the converter may use; the canary begins at this index.
  size_t size;
  // All units get the pattern, including the usable ones; for char it is cut to 0x5A.
  explicit Framed(size_t n) : units(n + kCanary, Unit(0x5A5A)), size(n) {}
  // Valid even for a size of 0, because the canary units are still there to point at.
  Unit* data() { return &units[0]; }
  bool frameIntact() const {
    for (size_t i = size; i < size + kCanary; ++i) {
      if (units[i] != Unit(0x5A5A)) return false;
    }
    return true;
  }
};

TEST(VorConvertText, FourArgumentFormCutsAtWholeBuffer) {
  // 300 exceeds both limits, 254 characters for String and 255 units for Unicode, so every
  // conversion below has to cut.
  std::string long8(300, 'x');
  std::u16string long16(300, u'y');
  const char* long8Ptr = long8.c_str();

  // String: a whole CVorString, 254 characters and a NUL.
  Framed<char> string(CVorString::kMaxLength + 1);
  ASSERT_TRUE(CVorType::Convert(kVorStringPtrType, &long8Ptr, kVorStringType, string.data()));
  EXPECT_EQ(std::strlen(string.data()), 254u);
  EXPECT_TRUE(string.frameIntact());
  // The same buffer is used again, and the change from 'x' to 'y' shows that the second call
  // really wrote.
  ASSERT_TRUE(CVorType::Convert(kVorUnicodeType, long16.c_str(), kVorStringType, string.data()));
  EXPECT_EQ(std::string(string.data()), std::string(254, 'y'));
  EXPECT_TRUE(string.frameIntact());

  // NativeString: 254 characters and a NUL.
  CVorString native;
  ASSERT_TRUE(CVorType::Convert(kVorStringPtrType, &long8Ptr, kVorNativeStringType, &native));
  EXPECT_EQ(std::string(native), std::string(254, 'x'));

  // Unicode: a whole CVorUnicode, 255 units and a zero unit.
  Framed<char16_t> unicode(CVorUnicode::kSize);
  ASSERT_TRUE(CVorType::Convert(kVorStringType, long8.c_str(), kVorUnicodeType, unicode.data()));
  // The limit follows the destination: an 8-bit source still fills 255 units here, one more than a
  // String takes.
  EXPECT_EQ(std::u16string(unicode.data()), std::u16string(255, u'x'));
  EXPECT_TRUE(unicode.frameIntact());
  ASSERT_TRUE(CVorType::Convert(kVorUnicodeType, long16.c_str(), kVorUnicodeType, unicode.data()));
  EXPECT_EQ(std::u16string(unicode.data()), std::u16string(255, u'y'));
  EXPECT_TRUE(unicode.frameIntact());
}

TEST(VorConvertText, BoundedFormNeverWritesPastCapacity) {
  VorLong number = -2147483647 - 1;
  Framed<char> field(8);
  ASSERT_TRUE(CVorType::Convert(kVorLongType, &number, kVorStringType, field.data(), 8));
  // "-2147483648" has 11 characters; a capacity of 8 leaves 7 of them and the NUL.
  EXPECT_STREQ(field.data(), "-214748");
  EXPECT_TRUE(field.frameIntact());

  Framed<char16_t> wideField(4);
  ASSERT_TRUE(CVorType::Convert(kVorStringType, "abcdef", kVorUnicodeType, wideField.data(), 4));
  // The capacity counts units, not bytes: 4 units are three characters and the zero unit.
  EXPECT_EQ(std::u16string(wideField.data()), u"abc");
  EXPECT_TRUE(wideField.frameIntact());

  uint8_t flag = 0;
  ASSERT_TRUE(CVorType::Convert(kVorBooleanType, &flag, kVorUnicodeType, wideField.data(), 4));
  EXPECT_EQ(std::u16string(wideField.data()), u"FAL");
  EXPECT_TRUE(wideField.frameIntact());

  CVorString native("old text");
  ASSERT_TRUE(CVorType::Convert(kVorStringType, "abcdef", kVorNativeStringType, &native, 3));
  EXPECT_STREQ(native, "ab");

  // A NativeString never takes more than its 254 characters, whatever the
  // capacity a caller gives.
  struct {
    CVorString text;
    unsigned char after[16];
  } framedNative;
  std::memset(framedNative.after, 0x5A, sizeof(framedNative.after));
  std::string long8(300, 'x');
  ASSERT_TRUE(CVorType::Convert(kVorStringType, long8.c_str(), kVorNativeStringType,
                                &framedNative.text, 1000));
  EXPECT_EQ(std::string(framedNative.text), std::string(254, 'x'));
  for (unsigned char b : framedNative.after) EXPECT_EQ(b, 0x5A);

  Framed<char> one(1);
  ASSERT_TRUE(CVorType::Convert(kVorStringType, "abc", kVorStringType, one.data(), 1));
  // With room for one unit only the terminator is written.
  EXPECT_EQ(one.units[0], 0);
  EXPECT_TRUE(one.frameIntact());
}

TEST(VorConvertText, BoundedFormWithNoRoomWritesNothing) {
  Framed<char> none(0);
  // Not even a terminator fits, so the call reports failure instead of returning text that does
  // not end.
  EXPECT_FALSE(CVorType::Convert(kVorStringType, "abc", kVorStringType, none.data(), 0));
  EXPECT_TRUE(none.frameIntact());
  Framed<char16_t> noneWide(0);
  EXPECT_FALSE(CVorType::Convert(kVorStringType, "abc", kVorUnicodeType, noneWide.data(), 0));
  EXPECT_TRUE(noneWide.frameIntact());

  // The capacity bounds text destinations only.
  VorLong value = 0;
  // A number has a fixed width, so a capacity of 0 is ignored and 42 is stored.
  EXPECT_TRUE(CVorType::Convert(kVorStringType, "42", kVorLongType, &value, 0));
  EXPECT_EQ(value, 42);
}

}  // namespace
