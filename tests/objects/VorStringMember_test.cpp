// The text members: fixed-length copies full and short, foreign values
// bounded by the field, terminated copies out of full fields, lengths,
// members without a field, the comparisons, and the stored bytes.
#include "objects/VorStringMember.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/VorIOState.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/support/VorFailure.h"
#include "types/VorType.h"

namespace {

constexpr VorTag kTag = 0x95C00001u;

// A field of 8 units and guard units right behind it.
template <class Unit>
struct Fixed {
  Unit field[8];
  Unit guard[8];
  Fixed() {
    // The field starts as zeros and the guard as digits, so a number read beyond the field would
    // come out longer. The last guard unit is 0, which ends such a read inside the object.
    for (Unit& u : field) u = 0;
    for (Unit& u : guard) u = Unit('9');
    guard[7] = 0;
  }
  // Checks the closing zero as well as the seven digits, so a copy that pads too far is caught
  // like one that writes text too far.
  bool guardIntact() const {
    for (int i = 0; i < 7; ++i)
      if (guard[i] != Unit('9')) return false;
    return guard[7] == 0;
  }
};

TEST(VorStringMember, FixedCopiesOfFullAndShortFields) {
  CVorStringMember member(0, kTag, "n", 8);
  Fixed<char> object;
  // Ten characters go into eight units. The rest is dropped, and the answer is still true, so a
  // caller is not told about the cut.
  ASSERT_TRUE(member.setValue(&object, kVorStringType, "abcdefghij"));
  EXPECT_EQ(std::string(object.field, 8), "abcdefgh");  // full: no terminator
  EXPECT_TRUE(object.guardIntact());
  char out[10];
  // The filler shows how much getValue writes: exactly the eight units of the field, with no
  // terminator after them. A caller needs a buffer of the field's length and must not treat a full
  // result as a C string.
  std::memset(out, 'G', sizeof out);
  ASSERT_TRUE(member.getValue(&object, kVorStringType, out));
  EXPECT_EQ(std::string(out, 10), "abcdefghGG");
  ASSERT_TRUE(member.setValue(&object, kVorStringType, "abc"));
  EXPECT_EQ(std::string(object.field, 8), std::string("abc\0\0\0\0\0", 8));  // padded with zeros
  ASSERT_TRUE(member.getValue(&object, kVorStringType, out));
  // A short text also fills the whole eight units, zeros included, and stops there.
  EXPECT_EQ(std::string(out, 10), std::string("abc\0\0\0\0\0GG", 10));

  CVorUnicodeMember wide(0, kTag, "w", 8);
  Fixed<char16_t> wideObject;
  ASSERT_TRUE(wide.setValue(&wideObject, kVorUnicodeType, u"abcdefghij"));
  EXPECT_EQ(std::u16string(wideObject.field, 8), u"abcdefgh");
  EXPECT_TRUE(wideObject.guardIntact());
  // Set over the full "abcdefgh", so the six units after "ab" have to be cleared and not merely
  // ended by a single zero.
  ASSERT_TRUE(wide.setValue(&wideObject, kVorUnicodeType, u"ab"));
  EXPECT_EQ(std::u16string(wideObject.field, 8), std::u16string(u"ab\0\0\0\0\0\0", 8));
}

TEST(VorStringMember, ForeignValuesAreBoundedByTheField) {
  // A Long, a Double and a long text set into 8-unit fields with guards
  // behind them: the converted text is cut at the field.
  const VorLong number = -2147483647;
  const double fraction = 1.0 / 3.0;
  CVorStringMember member(0, kTag, "n", 8);
  CVorUnicodeMember wide(0, kTag, "w", 8);
  Fixed<char> object;
  Fixed<char16_t> wideObject;
  ASSERT_TRUE(member.setValue(&object, kVorLongType, &number));
  // The whole text is "-2147483647", eleven characters. Eight of them remain, which is another
  // number, yet setValue answers true.
  EXPECT_EQ(std::string(object.field, 8), "-2147483");
  ASSERT_TRUE(wide.setValue(&wideObject, kVorLongType, &number));
  EXPECT_EQ(std::u16string(wideObject.field, 8), u"-2147483");
  ASSERT_TRUE(member.setValue(&object, kVorDoubleType, &fraction));
  ASSERT_TRUE(wide.setValue(&wideObject, kVorDoubleType, &fraction));
  CVorString whole;  // what the converter makes of it without a bound
  ASSERT_TRUE(CVorType::Convert(kVorDoubleType, &fraction, kVorNativeStringType, &whole));
  // Makes sure the unbounded text really is longer than the field, for otherwise the two
  // comparisons below would not test the cut.
  ASSERT_GT(std::strlen(whole), 8u);
  EXPECT_EQ(std::string(object.field, 8), std::string(whole).substr(0, 8));
  // Builds the wide text from the first eight narrow characters, one unit for each, so both fields
  // are held to the same converted text.
  EXPECT_EQ(std::u16string(wideObject.field, 8), std::u16string(whole + 0, whole + 8));
  const char16_t* longText = u"0123456789abcdef";
  // The pointer types take the address of a pointer to the text, not the text itself.
  ASSERT_TRUE(member.setValue(&object, kVorUnicodePtrType, &longText));
  EXPECT_EQ(std::string(object.field, 8), "01234567");
  EXPECT_TRUE(object.guardIntact());
  EXPECT_TRUE(wideObject.guardIntact());
  // A short converted text is padded like any other.
  const VorLong seven = 7;
  ASSERT_TRUE(member.setValue(&object, kVorLongType, &seven));
  // The field held "01234567" before, so leftovers of the longer text would be seen here.
  EXPECT_EQ(std::string(object.field, 8), std::string("7\0\0\0\0\0\0\0", 8));
  // A pair the converter does not take leaves the field.
  CVorSwizzler reference;
  EXPECT_FALSE(member.setValue(&object, kVorSwizzlerType, &reference));
  EXPECT_EQ(object.field[0], '7');
}

TEST(VorStringMember, FullFieldsAreReadThroughATerminatedCopy) {
  // The guard behind the field holds digits: a read past the field would
  // take them into the number.
  CVorStringMember member(0, kTag, "n", 8);
  CVorUnicodeMember wide(0, kTag, "w", 8);
  Fixed<char> object;
  Fixed<char16_t> wideObject;
  ASSERT_TRUE(member.setValue(&object, kVorStringType, "12345678"));
  ASSERT_TRUE(wide.setValue(&wideObject, kVorUnicodeType, u"12345678"));
  VorLong number = 0;
  ASSERT_TRUE(member.getValue(&object, kVorLongType, &number));
  // Reading on into the guard would give 12345678 followed by nines. The converter needs a
  // terminated text, and a full field has none of its own.
  EXPECT_EQ(number, 12345678);
  ASSERT_TRUE(wide.getValue(&wideObject, kVorLongType, &number));
  EXPECT_EQ(number, 12345678);
  CVorString native;
  ASSERT_TRUE(member.getValue(&object, kVorNativeStringType, &native));
  EXPECT_STREQ(native, "12345678");
  // As a pointer: a terminated copy for a full field, the field itself
  // for a shorter one.
  const char* pointer = nullptr;
  ASSERT_TRUE(member.getValue(&object, kVorStringPtrType, &pointer));
  // A full field cannot be handed out directly because nothing ends it. With "123" set below, the
  // zeros of the padding end the text and the field's own address will do.
  EXPECT_NE(pointer, object.field);
  EXPECT_STREQ(pointer, "12345678");
  const char16_t* widePointer = nullptr;
  ASSERT_TRUE(wide.getValue(&wideObject, kVorUnicodePtrType, &widePointer));
  EXPECT_EQ(std::u16string(widePointer), u"12345678");
  ASSERT_TRUE(member.setValue(&object, kVorStringType, "123"));
  ASSERT_TRUE(member.getValue(&object, kVorStringPtrType, &pointer));
  EXPECT_EQ(pointer, object.field);
}

TEST(VorStringMember, LengthsOutsideTheRangeAreRefusedOrIgnored) {
  // 256 is the first length too large and -5 stands for the negative ones. The constructors refuse
  // them with a failure, while the setter ignores them and keeps the length it had.
  for (VorShort bad : {VorShort(256), VorShort(300), VorShort(-5)}) {
    EXPECT_EQ(VorFailureMessage([bad] { CVorStringMember m(0, kTag, "n", bad); }), "Bad string length!");
    EXPECT_EQ(VorFailureMessage([bad] { CVorUnicodeMember m(0, kTag, "w", bad); }), "Bad string length!");
    EXPECT_EQ(VorFailureMessage([bad] { CVorNativeStringMember m(0, kTag, "s", bad); }), "Bad string length!");
  }
  CVorStringMember member(0, kTag, "n", 0);
  // A length of 0 stands for the largest, 255, in the constructor and in the setter alike.
  EXPECT_EQ(member.getStringLength(), 255);
  member.setStringLength(8);
  EXPECT_EQ(member.getFileLength(nullptr, nullptr), 8);
  member.setStringLength(300);
  EXPECT_EQ(member.getStringLength(), 8);
  member.setStringLength(-5);
  EXPECT_EQ(member.getStringLength(), 8);
  member.setStringLength(0);
  EXPECT_EQ(member.getStringLength(), 255);
  CVorUnicodeMember wide(0, kTag, "w", 16);
  // File lengths count bytes, so 16 wide units take 32.
  EXPECT_EQ(wide.getFileLength(nullptr, nullptr), 32);
  CVorNativeStringMember native(0, kTag, "s", 0);
  EXPECT_EQ(native.getFileLength(nullptr, nullptr), 255);
  native.setStringLength(-5);
  EXPECT_EQ(native.getStringLength(), 255);
}

TEST(VorStringMember, TheFactoryMakesTheTextMembers) {
  struct Case {
    VorDataType dataType;
    VorDataType answers;
    VorLong fileLength;
  };
  // The data type asked for need not be the one answered: 0x94C0 comes back as 0x95C0, and 0xE4C0
  // as the native string 0x9CC0. No length is passed, so each gets 255, which makes 510 bytes for
  // the wide member.
  for (const Case& c : {Case{0x94C0, 0x95C0, 255}, Case{0xB4C0, 0xB5C0, 510}, Case{0x9CC0, 0x9CC0, 255},
                        Case{0xE4C0, 0x9CC0, 255}}) {
    std::unique_ptr<CVorMember> member(CVorMember::GetByDataType(c.dataType, 4, kTag, "t"));
    EXPECT_EQ(member->getDataType(), c.answers) << std::hex << c.dataType;
    EXPECT_EQ(member->getFileLength(nullptr, nullptr), c.fileLength);
    EXPECT_EQ(member->getOffset(), 4);
  }
}

TEST(VorStringMember, AMemberWithoutAFieldTouchesNoMemory) {
  // The object is null: any touch of it would crash.
  CVorStringMember narrow(-1, kTag, "n", 8);
  CVorUnicodeMember wide(-1, kTag, "w", 8);
  CVorNativeStringMember native(-1, kTag, "s", 255);
  CVorString value("abc");
  const VorLong number = 1;
  // Each member kind goes through the same calls by its base class. The answers must say that
  // nothing was done, even for isEqual with both objects missing. resetValue and update answer
  // nothing, so for them returning at all is the test.
  for (CVorMember* m : std::initializer_list<CVorMember*>{&narrow, &wide, &native}) {
    char out[512] = {};
    EXPECT_FALSE(m->getValue(nullptr, kVorNativeStringType, out));
    EXPECT_FALSE(m->getValue(nullptr, kVorLongType, out));
    EXPECT_FALSE(m->setValue(nullptr, kVorNativeStringType, &value));
    EXPECT_FALSE(m->setValue(nullptr, kVorLongType, &number));
    EXPECT_FALSE(m->isDifferentValue(nullptr, kVorNativeStringType, &value));
    EXPECT_FALSE(m->setDifferentValue(nullptr, kVorNativeStringType, &value));
    EXPECT_FALSE(m->isEqual(nullptr, nullptr));
    EXPECT_EQ(m->getValuePtr(nullptr, kVorStringType), nullptr);
    m->resetValue(nullptr, nullptr);
    m->update(nullptr, nullptr, nullptr);
  }
}

// What `member` writes for `object` through a container stream or a filter
// over one.
std::vector<uint8_t> Written(CVorMember& member, const void* object, bool throughFilter) {
  // The file starts as 600 bytes of 0xEE, so a zero that was written can be told from a byte that
  // was never touched.
  CVorKeyTestFile file(std::vector<uint8_t>(600, 0xEE), throughFilter, nullptr);
  VorMark end;
  {
    CVorIOFocus focus(file.container(), 0, kVorIOWrite);
    member.writeObject(object, file.top());
    // The mark has to be taken while the focus still holds and before the flush. It says how many
    // bytes the member wrote.
    end = file.container()->getMark();
  }
  // The bytes are taken from the file itself, so the container has to be flushed first. Just the
  // part up to the mark is returned, which leaves out the 0xEE filler.
  file.container()->flush(false);
  return std::vector<uint8_t>(file.container()->fFile.begin(), file.container()->fFile.begin() + end);
}

// Reads `bytes` into `object`; answers how many bytes were taken.
VorMark Read(CVorMember& member, void* object, const std::vector<uint8_t>& bytes, bool throughFilter) {
  CVorKeyTestFile file(bytes, throughFilter, nullptr);
  CVorIOFocus focus(file.container(), 0, kVorIORead);
  member.readObject(object, file.top(), nullptr);
  // The mark is asked of the container even when reading went through a filter, so it counts bytes
  // of the file on both routes.
  return file.container()->getMark();
}

std::vector<uint8_t> Of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(VorStringMember, StoredBytesRoundTrip) {
  for (bool throughFilter : {false, true}) {
    SCOPED_TRACE(throughFilter ? "filter" : "container");
    CVorStringMember narrow(0, kTag, "n", 8);
    Fixed<char> a, b;
    ASSERT_TRUE(narrow.setValue(&a, kVorStringType, "abc"));
    std::vector<uint8_t> bytes = Written(narrow, &a, throughFilter);
    EXPECT_EQ(bytes, Of(std::string("abc\0\0\0\0\0", 8)));
    EXPECT_EQ(Read(narrow, &b, bytes, throughFilter), 8u);
    EXPECT_TRUE(narrow.isEqual(&a, &b));

    CVorUnicodeMember wide(0, kTag, "w", 4);
    Fixed<char16_t> c, d;
    ASSERT_TRUE(wide.setValue(&c, kVorUnicodeType, u"ab"));
    bytes = Written(wide, &c, throughFilter);
    // Four units of two bytes each, lowest byte first. The two unused units are stored as zeros,
    // so the size does not depend on the text.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0, 0, 0}));
    EXPECT_EQ(Read(wide, &d, bytes, throughFilter), 8u);
    EXPECT_TRUE(wide.isEqual(&c, &d));

    // A NativeString given 300 characters keeps and stores 254.
    CVorNativeStringMember native(0, kTag, "s", 255);
    CVorString e, f;
    std::string text300(300, 'n');
    ASSERT_TRUE(native.setValue(&e, kVorStringType, text300.c_str()));
    // The length of 255 includes the length byte, which leaves 254 characters. The cut happens
    // when the value is set, not first when it is stored.
    EXPECT_EQ(std::string(e), std::string(254, 'n'));
    bytes = Written(native, &e, throughFilter);
    ASSERT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes[0], 254);
    EXPECT_EQ(Read(native, &f, bytes, throughFilter), 255u);
    EXPECT_TRUE(native.isEqual(&e, &f));
    // A shorter length stores at most length - 1 characters.
    CVorNativeStringMember shortNative(0, kTag, "s", 4);
    // The same 254 characters written by a member of length 4 come out as a length byte of 3 and
    // three characters. Here the cut happens in writing.
    EXPECT_EQ(Written(shortNative, &e, throughFilter), Of("\x03nnn"));
  }
}

TEST(VorStringMember, MembersWithoutAFieldKeepTheirPlaceInTheRecord) {
  CVorStringMember narrow(-1, kTag, "n", 10);
  CVorUnicodeMember wide(-1, kTag, "w", 3);
  CVorNativeStringMember native(-1, kTag, "s", 255);
  for (bool throughFilter : {false, true}) {
    SCOPED_TRACE(throughFilter ? "filter" : "container");
    // The fixed members write their full width as zeros, 10 bytes and 3 units of 2. The native
    // string writes a single length byte of 0, since its stored size follows its text.
    EXPECT_EQ(Written(narrow, nullptr, throughFilter), std::vector<uint8_t>(10, 0));
    EXPECT_EQ(Written(wide, nullptr, throughFilter), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(Written(native, nullptr, throughFilter), std::vector<uint8_t>(1, 0));
    // Reading moves past the stored value (skipped on a container stream,
    // read and dropped through a filter).
    EXPECT_EQ(Read(narrow, nullptr, Of("0123456789xyz"), throughFilter), 10u);
    EXPECT_EQ(Read(wide, nullptr, Of("0123456789xyz"), throughFilter), 6u);
    // The stored length byte, not the member's 255, decides how far to move: 1 + 5 gives 6, and
    // "xyz" stays unread. The literal is split because "a" would otherwise be taken as another hex
    // digit of the escape.
    EXPECT_EQ(Read(native, nullptr, Of("\x05" "abcdexyz"), throughFilter), 6u);
  }
}

TEST(VorStringMember, ComparisonsOfTexts) {
  CVorStringMember narrow(0, kTag, "n", 4);
  Fixed<char> a, b;
  ASSERT_TRUE(narrow.setValue(&a, kVorStringType, "abcd"));
  // Eight bytes with the terminator are copied, but the member is four long, so "XYZ" lies outside
  // what it compares.
  std::memcpy(b.field, "abcdXYZ", 8);  // differs only after the length
  EXPECT_TRUE(narrow.isEqual(&a, &b));
  // The value is compared as text for four units, whatever type is named, so "abcdQ" counts as
  // equal to "abcd". Callers must pass a text here.
  EXPECT_FALSE(narrow.isDifferentValue(&a, kVorLongType, "abcdQ"));  // the type is not consulted
  EXPECT_TRUE(narrow.isDifferentValue(&a, kVorStringType, "abc"));
  // False means that the value was the same and nothing was set. True, as in the next check, means
  // that the field was changed.
  EXPECT_FALSE(narrow.setDifferentValue(&a, kVorStringType, "abcd"));
  EXPECT_TRUE(narrow.setDifferentValue(&a, kVorStringType, "wxyz"));
  EXPECT_EQ(std::string(a.field, 4), "wxyz");

  CVorUnicodeMember wide(0, kTag, "w", 8);
  Fixed<char16_t> c;
  ASSERT_TRUE(wide.setValue(&c, kVorUnicodeType, u"same"));
  EXPECT_FALSE(wide.isDifferentValue(&c, kVorUnicodeType, u"same"));
  EXPECT_TRUE(wide.isDifferentValue(&c, kVorUnicodeType, u"other"));
  EXPECT_FALSE(wide.setDifferentValue(&c, kVorUnicodeType, u"same"));
  EXPECT_TRUE(wide.setDifferentValue(&c, kVorUnicodeType, u"new"));

  CVorNativeStringMember native(0, kTag, "s", 255);
  CVorString e("same"), same("same"), other("other");
  EXPECT_FALSE(native.isDifferentValue(&e, kVorNativeStringType, &same));
  EXPECT_TRUE(native.isDifferentValue(&e, kVorNativeStringType, &other));
  EXPECT_FALSE(native.setDifferentValue(&e, kVorNativeStringType, &same));
  EXPECT_TRUE(native.setDifferentValue(&e, kVorNativeStringType, &other));
  EXPECT_STREQ(e, "other");
  CVorString g("other"), h("other!");
  EXPECT_TRUE(native.isEqual(&e, &g));
  EXPECT_FALSE(native.isEqual(&e, &h));
}

TEST(VorStringMember, DefaultsResetsAndUpdates) {
  CVorStringMember narrow(0, kTag, "n", 8);
  CVorUnicodeMember wide(0, kTag, "w", 8);
  CVorNativeStringMember native(0, kTag, "s", 255);
  Fixed<char> a, b;
  Fixed<char16_t> c, d;
  CVorString e("text"), f;
  ASSERT_TRUE(narrow.setValue(&a, kVorStringType, "source"));
  ASSERT_TRUE(wide.setValue(&c, kVorUnicodeType, u"source"));
  narrow.update(&b, nullptr, &a);
  wide.update(&d, nullptr, &c);
  native.update(&f, nullptr, &e);
  // Reading the field as a C string works only because "source" has six characters and the padding
  // behind it ends the text. The checks after the reset give the length 8 and so cover the padding
  // too.
  EXPECT_EQ(std::string(b.field), "source");
  EXPECT_EQ(std::u16string(d.field), u"source");
  EXPECT_STREQ(f, "text");
  narrow.resetValue(&b, nullptr);
  wide.resetValue(&d, nullptr);
  native.resetValue(&f, nullptr);
  EXPECT_EQ(std::string(b.field, 8), std::string(8, '\0'));
  EXPECT_EQ(std::u16string(d.field, 8), std::u16string(8, u'\0'));
  EXPECT_STREQ(f, "");
  char out[8];
  std::memset(out, 'G', sizeof out);
  // The default of a fixed text is a whole field of zeros, so it replaces all eight filler
  // characters and not just the first.
  ASSERT_TRUE(narrow.getDefaultValue(kVorStringType, out));
  EXPECT_EQ(std::string(out, 8), std::string(8, '\0'));
  CVorString text("x");
  ASSERT_TRUE(wide.getDefaultValue(kVorNativeStringType, &text));
  EXPECT_STREQ(text, "");
  // The default pointer leads to a pointer to the text, hence the double indirection. The
  // addresses are compared, so it must be the very text that the pointer type uses as its default.
  EXPECT_EQ(*static_cast<const char* const*>(narrow.getDefaultValuePtr()), PVorStringPtrType::FValueDefault);
  // Values by type code through the converter, both ways.
  const double value = 2.5;
  ASSERT_TRUE(native.setValue(&f, kVorDoubleType, &value));
  double back = 0;
  ASSERT_TRUE(native.getValue(&f, kVorDoubleType, &back));
  // The number is held as text in between. 2.5 comes back exact because its text is short enough
  // for the field; a value such as 1.0 / 3.0 would lose digits in the wide member's eight units.
  EXPECT_EQ(back, 2.5);
  ASSERT_TRUE(wide.setValue(&c, kVorDoubleType, &value));
  ASSERT_TRUE(wide.getValue(&c, kVorDoubleType, &back));
  EXPECT_EQ(back, 2.5);
}

}  // namespace
