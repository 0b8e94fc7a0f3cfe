// Blob strings: their ordering and comparison with C strings, the 16-bit
// view, storing a text, the empty constants, and the stored form on filter
// streams.
#include "values/blobs/VorBlobString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/VorFailure.h"
#include "tests/values/support/VorBlobTestSupport.h"

namespace {

EVorString Text(const std::string& text) { return VorTestBlobString(text); }
EVorUnicode Wide(const std::u16string& text) { return VorTestBlobUnicode(text); }

// The six answers, in the order ==, !=, <, >, <=, >=.
template <class S>
std::string Answers(const S& a, const S& b) {
  // One digit per operator makes a contradiction visible: equal gives 100011, less gives 011010
  // and greater gives 010101.
  std::string answers;
  for (bool answer : {a == b, a != b, a < b, a > b, a <= b, a >= b}) answers += answer ? '1' : '0';
  return answers;
}

TEST(VorBlobString, OrderingFollowsTheTextAndAnEmptyStringComesFirst) {
  EVorString abc = Text("abc"), abd = Text("abd"), ab = Text("ab"), same = Text("abc");
  // The stored length counts the terminator: three characters and one NUL.
  EXPECT_EQ(abc.getLength(), 4);
  EXPECT_EQ(Answers(abc, same), "100011");
  EXPECT_EQ(Answers(abc, abd), "011010");
  EXPECT_EQ(Answers(abc, ab), "010101");
  // Empty (length 0) against a lone terminator (length 1): not equal, less.
  EVorString empty, terminator;
  terminator.createBlob("", 1);
  EXPECT_EQ(Answers(empty, terminator), "011010");
  EXPECT_EQ(Answers(empty, EVorString()), "100011");

  EVorUnicode wabc = Wide(u"abc"), wabd = Wide(u"abd"), wab = Wide(u"ab");
  // Lengths are in bytes here too: four units, terminator included, of two bytes each.
  EXPECT_EQ(wabc.getLength(), 8);
  EXPECT_EQ(Answers(wabc, Wide(u"abc")), "100011");
  EXPECT_EQ(Answers(wabc, wabd), "011010");
  EXPECT_EQ(Answers(wabc, wab), "010101");
  // Comparing marks a string busy while its bytes are in use, and the mark must be gone
  // afterwards.
  EXPECT_FALSE(abc.isBusy());
}

class VorBlobStringTest : public VorBlobsTest {};

TEST_F(VorBlobStringTest, DifferentLengthsAnswerEqualityWithoutFetchingBytes) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  PutBytes(4000, std::string("abc", 4));
  PutBytes(4100, std::string("ab", 3));
  EVorString& a = owner->fText;
  // The second string shares the owner, through which it reaches the file when its bytes are
  // needed.
  EVorString b(owner, false);
  // Two records of 8 bytes follow each other: mark 4000 with length 4, then mark 0x1004, or 4100,
  // with length 3. Reading them sets the places only and loads no text.
  file.read(1000, {0xA0, 0x0F, 0, 0, 4, 0, 0, 0, 0x04, 0x10, 0, 0, 3, 0, 0, 0}, [&](CVorStream* s) {
    a.readObject(s, 0);
    b.readObject(s, 0);
  });
  // Lengths 4 and 3 already settle equality, so both buffers must still be null after these two
  // comparisons.
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_EQ(a.getBuffer(), nullptr);
  EXPECT_EQ(b.getBuffer(), nullptr);
  EXPECT_TRUE(a > b);  // ordering fetches them
  EXPECT_NE(a.getBuffer(), nullptr);
  EXPECT_FALSE(owner->isBusy());
}

TEST_F(VorBlobStringTest, AFailedFetchPutsBothGuardsBack) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  PutBytes(4000, std::string("abc", 4));
  // The record has to be read while the file still reaches past 4000, since a place beyond the end
  // is refused as a bad record.
  file.read(1000, {0xA0, 0x0F, 0, 0, 4, 0, 0, 0}, [&](CVorStream* s) { owner->fText.readObject(s, 0); });
  // This text has the stored length of 4 on purpose. With another length the comparison would
  // answer without fetching, and the failure would not occur.
  EVorString other = Text("abc");
  file.stream.setLengths(3000, 8192);  // the bytes now lie past the end
  EXPECT_EQ(VorFailureMessage([&] { (void)(owner->fText == other); }), "File read failed!");
  // A string left busy could no longer be purged, so the guards must be released on the failing
  // path as well.
  EXPECT_FALSE(owner->fText.isBusy());
  EXPECT_FALSE(other.isBusy());
  EXPECT_FALSE(owner->isBusy());
  file.stream.setLengths(8192, 8192);
}

TEST(VorBlobString, AgainstACStringTheTextMustMatchExactly) {
  EXPECT_TRUE(Text("TRUE") == "TRUE");
  // A shared beginning is not enough, whichever side is the shorter one.
  EXPECT_FALSE(Text("T") == "TRUE");
  EXPECT_FALSE(Text("TRUE") == "TRUEX");
  // A null C string counts as the empty text.
  EXPECT_TRUE(EVorString() == nullptr);
  EXPECT_TRUE(EVorString() == "");
  EXPECT_FALSE(EVorString() == "x");
  EVorString terminator;
  terminator.createBlob("", 1);
  EXPECT_TRUE(terminator == "");
  EVorString unterminated;  // damaged: no terminator inside its length
  // The last of the five bytes stands where the terminator belongs, so its X does not count and
  // the text is the four characters before it.
  unterminated.createBlob("TRUEX", 5);
  EXPECT_TRUE(unterminated == "TRUE");

  EXPECT_TRUE(Wide(u"TRUE") == u"TRUE");
  EXPECT_FALSE(Wide(u"T") == u"TRUE");
  EXPECT_TRUE(EVorUnicode() == static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(EVorUnicode() == u"");
}

TEST(VorBlobString, TheSixteenBitViewWidensUpToTheTerminatorOrTheLength) {
  // The byte E9 must widen as unsigned to 00E9; sign extension would turn it into FFE9.
  EVorString text = Text("h\xE9llo");
  const char16_t* view = static_cast<const char16_t*>(text);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::u16string(view), std::u16string(u"h\u00E9llo"));
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(EVorString())), u"");  // not null
  EVorString damaged;
  damaged.createBlob("abc", 3);  // no terminator
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(damaged)), u"abc");
  // The NUL at index 2 ends the view although the length is 5.
  damaged.createBlob("ab\0cd", 5);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(damaged)), u"ab");
}

TEST_F(VorBlobStringTest, TheViewOfAStringWhoseBytesCannotBeHadIsNull) {
  EVorString lost;  // a length, but no owner and no bytes
  file.read(1000, {0, 0, 0, 0, 4, 0, 0, 0}, [&](CVorStream* s) { lost.readObject(s, 0); });
  // Null sets this case apart from a string that is really empty, whose view is a valid pointer to
  // an empty text.
  EXPECT_EQ(static_cast<const char16_t*>(lost), nullptr);
  // Its text is the empty text: equal text lengths, yet not equal.
  EXPECT_FALSE(lost == "abc");
  EVorString other;
  file.read(1000, {0, 0, 0, 0, 4, 0, 0, 0}, [&](CVorStream* s) { other.readObject(s, 0); });
  // Both lengths are 4 and both texts read as empty, so two lost strings compare equal.
  EXPECT_TRUE(lost == other);
}

TEST(VorBlobString, SetTextStoresTheTextWithItsTerminatorOrEmptiesTheString) {
  EVorString text;
  // Only the first 3 characters are taken, and the added terminator makes 4 bytes.
  text.setText("abcdef", 3);
  EXPECT_EQ(VorLoadedBytes(text), std::string("abc", 4));
  // With a count of 0 the given text is ignored and the old bytes are dropped, leaving no buffer
  // rather than a lone terminator.
  text.setText("ignored", 0);
  EXPECT_EQ(text.getLength(), 0);
  EXPECT_EQ(text.getBuffer(), nullptr);
  EVorUnicode wide;
  // Five bytes hold two whole units, or 4 bytes; the two-byte terminator brings the length to 6.
  wide.setText(u"xyz", 5);  // a half unit is dropped
  EXPECT_EQ(wide.getLength(), 6);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.getBuffer()), 3),
            std::u16string(u"xy", 3));
}

TEST(VorBlobString, TheEmptyConstantsLiveFromStartUpToShutDown) {
  // These are pointers, so the test stops here if one is null instead of dereferencing it below.
  ASSERT_NE(kVorEmptyBlobString, nullptr);
  ASSERT_NE(kVorEmptyBlobUnicode, nullptr);
  EXPECT_EQ(kVorEmptyBlobString->getLength(), 0);
  EXPECT_EQ(kVorEmptyBlobString->getOwner(), nullptr);
  EXPECT_EQ(kVorEmptyBlobUnicode->getBuffer(), nullptr);
  EXPECT_FALSE(kVorEmptyBlobString->getStreamFlag());
  EXPECT_TRUE(*kVorEmptyBlobString == "");
}

TEST(VorBlobString, OnAFilterStreamTheTextTravelsAsOneItemEvenWhenEmpty) {
  VorTextFilter filter;
  EVorString text = Text("export");
  text.writeObject(&filter, 0x98C00001u);
  EVorString empty;
  empty.writeObject(&filter, 0x98C00002u);
  EVorUnicode wide = Wide(u"w");
  wide.writeObject(&filter, 0xB8C00003u);
  EVorUnicode wideEmpty;
  wideEmpty.writeObject(&filter, 0xB8C00004u);
  ASSERT_EQ(filter.items.size(), 4u);
  EXPECT_EQ(filter.items[0].bytes, std::string("export", 7));
  EXPECT_EQ(filter.items[0].tag, 0x98C00001u);
  EXPECT_EQ(filter.items[1].length, 0);  // the empty item keeps import in step
  EXPECT_EQ(filter.items[1].tag, 0x98C00002u);
  // One unit and its terminator, two bytes each.
  EXPECT_EQ(filter.items[2].length, 4);
  EXPECT_EQ(filter.items[3].length, 0);

  // Read back in the same order.
  EVorString a, b;
  EVorUnicode c, d;
  // The tag passed here is 0 and not the one written, so it is the order of the reads that pairs
  // strings with items. Had the empty string written no item, b would receive the wide text.
  a.readObject(&filter, 0);
  b.readObject(&filter, 0);
  c.readObject(&filter, 0);
  d.readObject(&filter, 0);
  EXPECT_TRUE(a == "export");
  EXPECT_EQ(b.getLength(), 0);
  EXPECT_TRUE(c == u"w");
  EXPECT_EQ(d.getLength(), 0);
  // Four reads used four items, the empty ones included.
  EXPECT_EQ(filter.next, 4u);
}

}  // namespace
