/*
 * Checks the functions that turn type codes, data types and tags into names. Name() calls any of
 * them on a string that already holds text and returns the result. Besides single examples, two
 * loops run through every 8-bit code and every 16-bit data type and compare pairs of functions, so
 * a name added to one table but not to its partner fails.
 */
#include "types/VorTypeNames.h"

#include <gtest/gtest.h>

#include <string>

#include "types/VorTypeCodes.h"

namespace {

// The old text must vanish, so a function that appends, or writes nothing for an unknown value, is
// caught.
template <class T>
std::string Name(void (*f)(T, CVorString&), T value) {
  CVorString s("previous text that must go");
  f(value, s);
  return static_cast<const char*>(s);
}

TEST(VorTypeNames, TypeCodes) {
  EXPECT_EQ("kVorLongType", Name<uint8_t>(VorType2String, 0x5A));
  EXPECT_EQ("kVorCharType", Name<uint8_t>(VorType2String, 0x52));
  EXPECT_EQ("kVorNullType", Name<uint8_t>(VorType2String, 0x00));
  EXPECT_EQ("kVorMarkType", Name<uint8_t>(VorType2String, 0xF2));
  EXPECT_EQ("kVorUnknownType", Name<uint8_t>(VorType2String, 0x53));
  EXPECT_EQ("kVorUnknownType", Name<uint8_t>(VorType2String, 0xFF));

  EXPECT_EQ("UnicodePtr", Name<uint8_t>(VorBaseType2String, 0xB5));
  EXPECT_EQ("OddIDSwizzler", Name<uint8_t>(VorBaseType2String, kVorOddIDSwizzlerType));
  EXPECT_EQ("Unknown ", Name<uint8_t>(VorBaseType2String, 0x02));

  // Exactly 31 codes have names; all others give the default.
  int named = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    std::string constant = Name<uint8_t>(VorType2String, uint8_t(code));
    std::string base = Name<uint8_t>(VorBaseType2String, uint8_t(code));
    bool known = constant != "kVorUnknownType";
    EXPECT_EQ(known, base != "Unknown ") << code;
    if (known) {
      ++named;
      EXPECT_EQ("kVor" + base + "Type", constant);
    }
  }
  EXPECT_EQ(31, named);
}

TEST(VorTypeNames, DataTypes) {
  EXPECT_EQ("kVorNullDataType", Name<VorUShort>(VorDataType2String, 0x00C0));
  EXPECT_EQ("kVorTypeDataType", Name<VorUShort>(VorDataType2String, 0x58C3));
  EXPECT_EQ("kVorIteratorDataType", Name<VorUShort>(VorDataType2String, 0xE0C1));
  EXPECT_EQ("kVorUnknownDataType", Name<VorUShort>(VorDataType2String, 0x58C6));
  // All 16 bits must match: 0x58C3 has a name, but 0x5AC3 has none.
  EXPECT_EQ("kVorUnknownDataType", Name<VorUShort>(VorDataType2String, 0x5AC3));
  EXPECT_EQ("kVorUnknownDataType", Name<VorUShort>(VorDataType2String, 0x005A));
}

TEST(VorTypeNames, Tags) {
  EXPECT_EQ("pVorIDType", Name<VorTag>(VorTag2String, 0x5AC10000));
  EXPECT_EQ("pVorPseudoSetType", Name<VorTag>(VorTag2String, 0xEEC10000));
  EXPECT_EQ("pVorMarkType", Name<VorTag>(VorTag2String, 0xF2C00000));
  EXPECT_EQ("pVorUnknownTag", Name<VorTag>(VorTag2String, 0x00C00000));
  // A tag with a nonzero lower half is unknown, even when its upper half is a named data type.
  EXPECT_EQ("pVorUnknownTag", Name<VorTag>(VorTag2String, 0x5AC10001));
  EXPECT_EQ("pVorUnknownTag", Name<VorTag>(VorTag2String, 0x58C60000));

  // Every named data type but the null one names its tag after itself.
  for (uint32_t dataType = 0; dataType <= 0xFFFF; ++dataType) {
    std::string d = Name<VorUShort>(VorDataType2String, VorUShort(dataType));
    std::string t = Name<VorTag>(VorTag2String, dataType << 16);
    if (d == "kVorUnknownDataType" || dataType == 0x00C0) {
      EXPECT_EQ("pVorUnknownTag", t) << std::hex << dataType;
    } else {
      // Cuts "kVor" (4) from the front and "DataType" (8) from the end, so "kVorTypeDataType"
      // leaves "Type" and the tag is "pVorTypeType".
      EXPECT_EQ("pVor" + d.substr(4, d.size() - 4 - 8) + "Type", t) << std::hex << dataType;
    }
  }
}

TEST(VorTypeNames, TagAsAscii) {
  EXPECT_EQ("notf", Name<VorTag>(VorTag2AsciiString, 0x6E6F7466));
  EXPECT_EQ("obj", Name<VorTag>(VorTag2AsciiString, VorFourCC('o', 'b', 'j', ' ')));
  EXPECT_EQ("", Name<VorTag>(VorTag2AsciiString, VorFourCC(' ', 'a', 'b', 'c')));
  // The text ends at the first space, so the 'c' after it is lost, and a leading space gives an
  // empty string.
  EXPECT_EQ("ab", Name<VorTag>(VorTag2AsciiString, VorFourCC('a', 'b', ' ', 'c')));
  EXPECT_EQ("0x5ac10000", Name<VorTag>(VorTag2AsciiString, 0x5AC10000));
  EXPECT_EQ("0", Name<VorTag>(VorTag2AsciiString, 0));
  // A single byte outside the printable range turns the whole tag into lower-case hex. 0x7E still
  // counts as text, 0x7F does not.
  EXPECT_EQ("0x6e6f747f", Name<VorTag>(VorTag2AsciiString, 0x6E6F747F));  // DEL
  EXPECT_EQ("~~~~", Name<VorTag>(VorTag2AsciiString, 0x7E7E7E7E));
}

}  // namespace
