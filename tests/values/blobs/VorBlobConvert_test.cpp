// The converter's pairs with a blob side: blob bytes from text and blobs,
// addresses of blob text, blob text read as Booleans, numbers and text, and
// text and numbers stored as blob text, with the busy flags put back when a
// load fails.
#include "values/blobs/VorBlobConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/VorFailure.h"
#include "tests/values/support/VorBlobTestSupport.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"
#include "types/VorType.h"
#include "values/blobs/VorBlobString.h"

namespace {

// Runs CVorType::Convert on pairs with blob data on at least one side and checks the answer, the
// destination and the state of the source. The text helpers make blob text already in memory,
// while the fixture's helper makes an owner's string that knows only its place in the test file,
// so a conversion has to load it. A Blob is passed as the address of a pointer to it, but
// BlobString and BlobUnicode as the address of the object itself. False means the pair was
// refused; true may still leave the destination unchanged, as for null text or text without a
// number.
EVorString Text(const std::string& text) { return VorTestBlobString(text); }
EVorUnicode Wide(const std::u16string& text) { return VorTestBlobUnicode(text); }

class VorBlobConvertTest : public VorBlobsTest {
 protected:
  // A blob string of the owner, stored at 4000 with `text` and its
  // terminator, not loaded.
  EVorString& StoredText(TVorSwizzler<VorBlobOwner>& holder, const std::string& text) {
    // The returned string is a part of this owner, so the reference is good only while `holder`
    // keeps the owner alive.
    VorBlobOwner* owner = NewOwner(holder, 2048);
    // The length of size() + 1 takes in the terminator that c_str() supplies.
    PutBytes(4000, std::string(text.c_str(), text.size() + 1));
    VorLong length = VorLong(text.size() + 1);
    // The mark 4000 is 0x0FA0, stored low byte first as A0 0F. The length fills two bytes only, so
    // text and terminator must stay below 65536 bytes; "loaded" gives 7.
    Bytes record{0xA0, 0x0F, 0, 0, uint8_t(length), uint8_t(length >> 8), 0, 0};
    // Reading the record sets mark and length but fetches no text, so the buffer stays null until
    // something loads it.
    file.read(100, record, [&](CVorStream* s) { owner->fText.readObject(s, 0); });
    return owner->fText;
  }
  typedef std::vector<uint8_t> Bytes;
};

// --- Blob destination (k) ----------------------------------------------------------------

TEST(VorBlobConvert, BlobBytesAreTheTextWithItsTerminator) {
  EVorBlob blob(nullptr, false);
  // Convert gets `&word`, the address of this pointer, and not the blob's own address.
  EVorBlob* word = &blob;
  EXPECT_TRUE(CVorType::Convert(kVorStringType, "abc", kVorBlobType, &word));
  EXPECT_EQ(VorLoadedBytes(blob), std::string("abc", 4));
  const char16_t unicode[] = u"xy";
  EXPECT_TRUE(CVorType::Convert(kVorUnicodeType, unicode, kVorBlobType, &word));
  // Two units and the terminator, at two bytes each, make 6.
  EXPECT_EQ(blob.getLength(), 6);
  const char* pointer = "ptr";
  // For the pointer types the source is the address of the pointer; for the String type above it
  // was the characters themselves.
  EXPECT_TRUE(CVorType::Convert(kVorStringPtrType, &pointer, kVorBlobType, &word));
  EXPECT_EQ(VorLoadedBytes(blob), std::string("ptr", 4));
  const char16_t* widePointer = u"w";
  EXPECT_TRUE(CVorType::Convert(kVorUnicodePtrType, &widePointer, kVorBlobType, &word));
  EXPECT_EQ(blob.getLength(), 4);

  // Null text leaves the blob as it was and answers true.
  pointer = nullptr;
  EXPECT_TRUE(CVorType::Convert(kVorStringPtrType, &pointer, kVorBlobType, &word));
  EXPECT_TRUE(CVorType::Convert(kVorStringType, nullptr, kVorBlobType, &word));
  // Still the 4 bytes of u"w" with its terminator.
  EXPECT_EQ(blob.getLength(), 4);
  // Refused: NativeString, numbers.
  CVorString native("n");
  EXPECT_FALSE(CVorType::Convert(kVorNativeStringType, &native, kVorBlobType, &word));
  EXPECT_EQ(blob.getLength(), 4);

  // From blobs: a copy of the bytes.
  EVorString text = Text("from text");
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorBlobType, &word));
  EXPECT_EQ(VorLoadedBytes(blob), std::string("from text", 10));
  // The blob must hold its own buffer, so that changing or freeing one side leaves the other
  // intact.
  EXPECT_NE(blob.getBuffer(), text.getBuffer());
  EVorBlob other(nullptr, false);
  other.createBlob("\x01\x02", 2);
  const EVorBlob* otherWord = &other;
  EXPECT_TRUE(CVorType::Convert(kVorBlobType, &otherWord, kVorBlobType, &word));
  EXPECT_EQ(VorLoadedBytes(blob), "\x01\x02");
  EVorUnicode wide = Wide(u"uni");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wide, kVorBlobType, &word));
  // Three units and the terminator make 8 bytes.
  EXPECT_EQ(blob.getLength(), 8);
}

// --- addresses (a) -----------------------------------------------------------------------

TEST_F(VorBlobConvertTest, AddressesOfBlobTextLoadItFirst) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorString& stored = StoredText(holder, "loaded");
  // Without this check the test could pass on a string that was already loaded.
  ASSERT_EQ(stored.getBuffer(), nullptr);
  const char* address = nullptr;
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &stored, kVorStringPtrType, &address));
  ASSERT_NE(stored.getBuffer(), nullptr);
  // The address points into the string's own buffer and not to a copy, so it lasts no longer than
  // that buffer.
  EXPECT_EQ(address, stored.getBuffer());
  EXPECT_STREQ(address, "loaded");
  // The load is over once Convert returns, so neither the string nor its owner may still be marked
  // busy.
  EXPECT_FALSE(stored.isBusy());
  EXPECT_FALSE(holder->isBusy());

  // Text without a buffer answers the address of the shared empty string, so a caller can read the
  // result without testing for null.
  EVorString empty;
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &empty, kVorStringPtrType, &address));
  EXPECT_EQ(address, kVorEmptyString);
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &empty, kVorPointerType, &address));
  EXPECT_EQ(address, kVorEmptyString);
  EVorUnicode emptyWide;
  const char16_t* wideAddress = nullptr;
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &emptyWide, kVorUnicodePtrType, &wideAddress));
  EXPECT_EQ(wideAddress, kVorEmptyUnicode);
  // The 8-bit pointer type gets the plain address of the 16-bit units; nothing is narrowed on the
  // way.
  EVorUnicode wide = Wide(u"w");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wide, kVorStringPtrType, &address));
  EXPECT_EQ(address, wide.getBuffer());
  // UnicodePtr from BlobString stays unhandled: its only address is 8-bit.
  wideAddress = nullptr;
  EXPECT_FALSE(CVorType::Convert(kVorBlobStringType, &stored, kVorUnicodePtrType, &wideAddress));
  EXPECT_EQ(wideAddress, nullptr);

  // A Blob: its loaded bytes, null without any.
  EVorBlob blob(nullptr, false);
  const EVorBlob* word = &blob;
  // A non-null start value shows that the null below was written by the conversion.
  address = "x";
  EXPECT_TRUE(CVorType::Convert(kVorBlobType, &word, kVorPointerType, &address));
  EXPECT_EQ(address, nullptr);
  blob.createBlob("b", 2);
  // Bytes have no character width, so the 16-bit pointer type gets the same buffer address.
  EXPECT_TRUE(CVorType::Convert(kVorBlobType, &word, kVorUnicodePtrType, &address));
  EXPECT_EQ(address, blob.getBuffer());
}

// --- blob text read as a Boolean, a number, text (b, p, t) -----------------------------------

TEST(VorBlobConvert, BlobTextReadsAsBooleansNumbersAndText) {
  // 9 is neither answer, so the first pass proves that the flag is written.
  uint8_t flag = 9;
  for (const char* word : {"TRUE", "true", "T", "t", "1"}) {
    EVorString text = Text(word);
    EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorBooleanType, &flag));
    EXPECT_EQ(flag, 1) << word;
  }
  // The words are matched exactly: mixed case, a leading space and empty text all count as false,
  // yet the conversion itself still answers true.
  for (const char* word : {"True", " 1", "", "yes"}) {
    EVorString text = Text(word);
    EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorBooleanType, &flag));
    EXPECT_EQ(flag, 0) << word;
  }
  EVorUnicode wideTrue = Wide(u"t");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wideTrue, kVorBooleanType, &flag));
  EXPECT_EQ(flag, 1);

  double number = 0;
  EVorString twoAndAHalf = Text("2.5");
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &twoAndAHalf, kVorDoubleType, &number));
  EXPECT_EQ(number, 2.5);
  EVorString empty;
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &empty, kVorDoubleType, &number));
  EXPECT_EQ(number, 2.5);  // no number: unchanged
  VorLong twelve = 0;
  EVorUnicode wideTwelve = Wide(u"12");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wideTwelve, kVorLongType, &twelve));
  EXPECT_EQ(twelve, 12);
  VorShort small = 0;  // Short from BlobUnicode, as the other numbers
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wideTwelve, kVorShortType, &small));
  EXPECT_EQ(small, 12);

  // The conversions below pass no size for the destination, so the buffer has a String's full
  // kSize.
  char string[CVorString::kSize];
  EVorString text = Text("copied");
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorStringType, string));
  EXPECT_STREQ(string, "copied");
  EVorUnicode wide = Wide(u"n\u0142");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wide, kVorStringType, string));  // narrowed
  // Narrowing keeps the low byte of each unit: U+0142 becomes 0x42, the letter B.
  EXPECT_STREQ(string, "nB");
  char16_t unicode[CVorUnicode::kSize];
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorUnicodeType, unicode));  // widened
  EXPECT_EQ(std::u16string(unicode), u"copied");
  CVorString native;
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &wide, kVorNativeStringType, &native));
  EXPECT_STREQ(native, "nB");
}

TEST(VorBlobConvert, AStringTakesAtMost254CharactersOfABlobString) {
  std::string long300(300, 'q');
  EVorString text = Text(long300);
  char wide[400];
  // The filler shows how far the conversion writes.
  std::memset(wide, 'x', sizeof(wide));
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorStringType, wide, sizeof(wide)));
  EXPECT_EQ(std::strlen(wide), 254u);
  // 254 characters fill places 0 to 253 and the terminator place 254, so 255 is the first byte
  // that must be untouched, although the buffer had room for more.
  EXPECT_EQ(wide[255], 'x');
  char small[8];
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorStringType, small, sizeof(small)));
  // A size of 8 leaves room for seven characters and the terminator, so the smaller of the two
  // limits decides.
  EXPECT_EQ(std::string(small), std::string(7, 'q'));
}

// No call says whether the blob's bytes are 8-bit or 16-bit text, and length alone can't settle
// it: "abc" and u"a" both take 4 bytes with their terminators. The round trips check that the text
// is still recognised from its bytes.
TEST(VorBlobConvert, ABlobReadsAsTheTextItWasMadeFrom) {
  EVorBlob blob(nullptr, false);
  EVorBlob* word = &blob;
  // Both pointers lead to one blob: `word` serves when it is the destination, `source` when it is
  // read.
  const EVorBlob* source = &blob;
  char string[CVorString::kSize];
  char16_t unicode[CVorUnicode::kSize];
  // 8-bit texts of odd and even lengths.
  for (const char* text : {"a", "ab", "abc", ""}) {
    ASSERT_TRUE(CVorType::Convert(kVorStringType, text, kVorBlobType, &word));
    EXPECT_TRUE(CVorType::Convert(kVorBlobType, &source, kVorStringType, string));
    EXPECT_STREQ(string, text);
  }
  // 16-bit texts: copied into Unicode, narrowed into String.
  for (const char16_t* text : {u"a", u"ab", u"\u0142x", u""}) {
    ASSERT_TRUE(CVorType::Convert(kVorUnicodeType, text, kVorBlobType, &word));
    EXPECT_TRUE(CVorType::Convert(kVorBlobType, &source, kVorUnicodeType, unicode));
    EXPECT_EQ(std::u16string(unicode), std::u16string(text));
  }
  // This blob holds h, 0, i, 0, 0, 0. Taken as 8-bit text it would end after the h, so the full
  // "hi" shows that it was read as 16-bit units.
  ASSERT_TRUE(CVorType::Convert(kVorUnicodeType, u"hi", kVorBlobType, &word));
  EXPECT_TRUE(CVorType::Convert(kVorBlobType, &source, kVorStringType, string));
  EXPECT_STREQ(string, "hi");
  EVorUnicode wide;  // BlobUnicode from Blob, as the other text destinations
  EXPECT_TRUE(CVorType::Convert(kVorBlobType, &source, kVorBlobUnicodeType, &wide));
  EXPECT_TRUE(wide == u"hi");
  // A Blob without bytes is the empty text.
  EVorBlob nothing(nullptr, false);
  const EVorBlob* none = &nothing;
  EXPECT_TRUE(CVorType::Convert(kVorBlobType, &none, kVorStringType, string));
  EXPECT_STREQ(string, "");
}

// --- text and numbers stored as blob text (f, t) ---------------------------------------------

TEST(VorBlobConvert, NumbersAndTextBecomeBlobText) {
  EVorString text;
  VorLong fortyTwo = 42;
  EXPECT_TRUE(CVorType::Convert(kVorLongType, &fortyTwo, kVorBlobStringType, &text));
  EXPECT_EQ(VorLoadedBytes(text), std::string("42", 3));
  EVorUnicode wide;
  EXPECT_TRUE(CVorType::Convert(kVorLongType, &fortyTwo, kVorBlobUnicodeType, &wide));
  // Two digits and the terminator, at two bytes each.
  EXPECT_EQ(wide.getLength(), 6);
  EXPECT_TRUE(wide == u"42");
  uint8_t no = 0;
  EXPECT_TRUE(CVorType::Convert(kVorBooleanType, &no, kVorBlobUnicodeType, &wide));
  EXPECT_TRUE(wide == u"FALSE");
  // The string still holds "42" here, so the conversion has to drop old bytes and not merely add
  // none.
  EXPECT_TRUE(CVorType::Convert(kVorStringType, "", kVorBlobStringType, &text));
  EXPECT_EQ(text.getLength(), 0);  // the empty text: no bytes
  EXPECT_EQ(text.getBuffer(), nullptr);

  EVorString keep = Text("keep");
  // A bare address has no text form; the refusal must leave the old text in place.
  VorLong target = 1;
  const void* pointer = &target;
  EXPECT_FALSE(CVorType::Convert(kVorPointerType, &pointer, kVorBlobStringType, &keep));
  EXPECT_TRUE(keep == "keep");

  // Blob text from blob text: copies, narrowed or widened to the width.
  EVorString copy;
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &keep, kVorBlobStringType, &copy));
  EXPECT_TRUE(copy == "keep");
  EXPECT_NE(copy.getBuffer(), keep.getBuffer());
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &keep, kVorBlobUnicodeType, &wide));
  EXPECT_TRUE(wide == u"keep");
  EVorUnicode accented = Wide(u"\u00E9t\u00E9");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &accented, kVorBlobStringType, &copy));
  // U+00E9 fits in one byte, so narrowing to 0xE9 loses nothing here.
  EXPECT_TRUE(copy == "\xE9t\xE9");
  EXPECT_TRUE(CVorType::Convert(kVorBlobUnicodeType, &accented, kVorBlobUnicodeType, &wide));
  EXPECT_TRUE(wide == accented);
}

TEST(VorBlobConvert, LongTextsAreStoredWhole) {
  // 255 is one more than the 254 characters a String takes, so a conversion that went through a
  // String on the way would cut this text short.
  std::u16string units(255, u'u');
  const char16_t* pointer = units.c_str();
  EVorUnicode wide;
  EXPECT_TRUE(CVorType::Convert(kVorUnicodePtrType, &pointer, kVorBlobUnicodeType, &wide));
  EXPECT_EQ(wide.getLength(), 2 * 255 + 2);
  std::string chars(1000, 'c');
  EVorString text;
  EXPECT_TRUE(CVorType::Convert(kVorStringType, chars.c_str(), kVorBlobStringType, &text));
  // 1000 characters and the terminator.
  EXPECT_EQ(text.getLength(), 1001);
}

TEST_F(VorBlobConvertTest, AnEmptyBlobStringIsReadWithoutTheFile) {
  // Its mark lies past the end of the file: reading would fail.
  EVorString reverted;
  // The record names 4 bytes at mark 4000.
  file.read(100, {0xA0, 0x0F, 0, 0, 4, 0, 0, 0}, [&](CVorStream* s) { reverted.readObject(s, 0); });
  reverted.revert();  // mark kept, length 0
  // The file now ends at 100, long before the mark at 4000, so any attempt to read would throw.
  file.stream.setLengths(100, 8192);
  VorLong value = 7;
  // A length of 0 is enough to treat the string as empty text, which holds no number: the answer
  // is true and the 7 stays.
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &reverted, kVorLongType, &value));
  EXPECT_EQ(value, 7);
  file.stream.setLengths(8192, 8192);
}

TEST_F(VorBlobConvertTest, AFailedLoadPutsTheBusyFlagsBack) {
  TVorSwizzler<VorBlobOwner> holder;
  // The helper writes its bytes at 4000, so it has to run before the file is shortened.
  EVorString& stored = StoredText(holder, "42");
  file.stream.setLengths(3000, 8192);  // the bytes now lie past the end
  VorLong value = 7;
  EXPECT_EQ(VorFailureMessage([&] { CVorType::Convert(kVorBlobStringType, &stored, kVorLongType, &value); }),
            "File read failed!");
  // The load fails before there is any text to convert, so the destination keeps its value.
  EXPECT_EQ(value, 7);
  // The exception leaves Convert in the middle of the load, so the flags must be restored on that
  // path too, for the string as well as its owner.
  EXPECT_FALSE(stored.isBusy());
  EXPECT_FALSE(holder->isBusy());
  file.stream.setLengths(8192, 8192);
  // The failed load has kept the string's mark and length, so the same object loads and converts
  // once the bytes are within the file again.
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &stored, kVorLongType, &value));
  EXPECT_EQ(value, 42);
}

}  // namespace
