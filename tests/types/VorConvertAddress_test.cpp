// The pointer destinations: the address of the source's own value or text,
// or the pointer it holds; nothing copied, narrowed or widened.
#include <gtest/gtest.h>

#include "text/VorString.h"
#include "types/VorLongLong.h"
#include "types/VorType.h"
#include "types/VorTypeCodes.h"

namespace {

// Checks conversions whose destination is a pointer, taking numbers, then text, then pointers as
// sources. Convert receives the address of the source and writes a pointer through its last
// argument, which each test compares with the address it expects. The tests share no state.
TEST(VorConvertAddress, NumbersGiveTheAddressOfTheirValueToPointerOnly) {
  VorLong value = 5;
  const void* address = nullptr;
  EXPECT_TRUE(CVorType::Convert(kVorLongType, &value, kVorPointerType, &address));
  EXPECT_EQ(address, &value);
  double real = 1.5;
  EXPECT_TRUE(CVorType::Convert(kVorDoubleType, &real, kVorPointerType, &address));
  EXPECT_EQ(address, &real);
  VorShort small = 1;
  const char* text = "kept";
  // A refused conversion must leave its destination alone, which the preset "kept" shows.
  EXPECT_FALSE(CVorType::Convert(kVorShortType, &small, kVorStringPtrType, &text));
  EXPECT_STREQ(text, "kept");
  const char16_t* wide = u"kept";
  EXPECT_FALSE(CVorType::Convert(kVorDoubleType, &real, kVorUnicodePtrType, &wide));
  EXPECT_EQ(std::u16string(wide), u"kept");
}

TEST(VorConvertAddress, TextGivesTheAddressOfItsFirstCharacterWhateverTheWidth) {
  char string[] = "abc";
  const void* address = nullptr;
  // The same 8-bit text goes to all three pointer types, and even the wide one gets the original
  // address.
  for (VorTypeCode destination : {kVorPointerType, kVorStringPtrType, kVorUnicodePtrType}) {
    EXPECT_TRUE(CVorType::Convert(kVorStringType, string, destination, &address));
    EXPECT_EQ(address, string);
  }
  char16_t unicode[] = u"xy";
  EXPECT_TRUE(CVorType::Convert(kVorUnicodeType, unicode, kVorStringPtrType, &address));
  EXPECT_EQ(address, unicode);
  CVorString native("native");
  EXPECT_TRUE(CVorType::Convert(kVorNativeStringType, &native, kVorStringPtrType, &address));
  // The result must be the native string's own character pointer, so the cast fetches that for
  // comparison.
  EXPECT_EQ(address, static_cast<const char*>(native));
}

TEST(VorConvertAddress, PointersPassOnWhatTheyHoldNullIncluded) {
  VorLong value = 1;
  // The source argument is the address of `held`, yet the result must be what it holds, `&value`.
  const void* held = &value;
  const void* address = nullptr;
  EXPECT_TRUE(CVorType::Convert(kVorPointerType, &held, kVorUnicodePtrType, &address));
  EXPECT_EQ(address, &value);
  const char* text = nullptr;
  // Set to something non-null first, so that the null result proves a write.
  address = &value;
  EXPECT_TRUE(CVorType::Convert(kVorStringPtrType, &text, kVorPointerType, &address));
  EXPECT_EQ(address, nullptr);
  const char16_t* wide = u"w";
  EXPECT_TRUE(CVorType::Convert(kVorUnicodePtrType, &wide, kVorStringPtrType, &address));
  EXPECT_EQ(address, wide);
}

}  // namespace
