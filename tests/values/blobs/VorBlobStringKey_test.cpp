// The blob string keys: a private copy of the source's text made with the
// source held busy, compares by case and width, the empty key as the empty
// text, keys made from objects, and the stored form read back as the same
// kind with the bytes after it intact.
#include "values/blobs/VorBlobStringKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/values/support/VorBlobTestSupport.h"

namespace {

// Keys are made from the text of owner objects, then compared with other owners or written to
// bytes and read back as new keys. A key finds the text to compare through its tag, so one made
// without a tag is given it first. The Text helpers turn the results into standard strings; they
// stop at the terminator or at the blob's length, whichever comes first, so text stored without a
// terminator can be checked too.
std::string Text(const EVorString& s) {
  const char* bytes = s.getLength() > 0 ? s.getBlob() : nullptr;
  return bytes == nullptr ? std::string() : std::string(bytes, strnlen(bytes, size_t(s.getLength())));
}

// The length is in bytes, so it is halved to count units: a length of 8 allows at most four, and
// the loop ends sooner at a zero unit.
std::u16string Text(const EVorUnicode& s) {
  const char16_t* units = s.getLength() > 0 ? reinterpret_cast<const char16_t*>(s.getBlob()) : nullptr;
  std::u16string out;
  for (VorLong i = 0; units != nullptr && i < s.getLength() / 2 && units[i] != 0; ++i) out += units[i];
  return out;
}

class VorBlobStringKeyTest : public VorBlobsTest {
 protected:
  void SetUp() override {
    VorBlobsTest::SetUp();
    installKeys();  // the blob string keys are among the library's key classes
  }

  VorBlobOwner* Owner(const char* text, const char16_t* wide = u"") {
    owners.emplace_back();
    VorBlobOwner* owner = NewOwner(owners.back());
    owner->fText.setText(text, VorLong(std::strlen(text)));
    // setText wants bytes for wide text too, hence the factor 2: abc is passed as 6, and the added
    // terminator makes the stored length 8.
    owner->fWide.setText(wide, VorLong(std::char_traits<char16_t>::length(wide) * 2));
    return owner;
  }

  // These references keep the owners alive for the whole test. When the vector grows the
  // references move but the objects do not, so pointers returned earlier by Owner stay valid.
  std::vector<TVorSwizzler<VorBlobOwner>> owners;
};

TEST_F(VorBlobStringKeyTest, AKeyHoldsACopyAndComparesByCaseAndWidth) {
  VorBlobOwner* source = Owner("abc", u"abc");
  TVorSwizzler<CVorBlobStringKey> key(new CVorBlobStringKey(VorBlobOwner::kTextTag, source->fText));
  EXPECT_EQ(key->value().getLength(), 4);
  EXPECT_EQ(std::string(key->value().getBlob(), 4), std::string("abc\0", 4));
  EXPECT_NE(key->value().getBlob(), source->fText.getBlob());  // its own copy
  // Without an owner the copy has no tie to the source object or its extent.
  EXPECT_EQ(key->value().getOwner(), nullptr);
  TVorSwizzler<CVorBlobUnicodeKey> wide(new CVorBlobUnicodeKey(VorBlobOwner::kWideTag, source->fWide));
  EXPECT_EQ(wide->value().getLength(), 8);
  EXPECT_TRUE(wide->hasFlag(kVorKeyWideString));  // objects are asked for 16-bit text
  EXPECT_FALSE(key->hasFlag(kVorKeyWideString));

  VorBlobOwner* upper = Owner("ABC", u"ABC");
  VorBlobOwner* other = Owner("abd", u"abd");
  VorBlobOwner* empty = Owner("", u"");
  struct Case {
    CVorKey* key;
    bool caseSensitive;
    VorBlobOwner* object;
    // 2 means equal, 1 that the object's text sorts before the key's and 4 that it sorts after.
    // For the key abc, ABC gives 1 when case counts, because A is 65 and a is 97; abd gives 4 and
    // the empty text 1.
    VorLong ordering;
  };
  const Case cases[] = {
      {key.get(), true, source, 2},  {key.get(), true, upper, 1},  {key.get(), false, upper, 2},
      {key.get(), true, other, 4},   {key.get(), true, empty, 1},  {wide.get(), true, source, 2},
      {wide.get(), true, upper, 1},  {wide.get(), false, upper, 2}, {wide.get(), false, other, 4},
  };
  for (const Case& c : cases) {
    // Set in each round, because the cases share two keys and the round before may have left the
    // other setting.
    c.key->setFlag(kVorKeyCaseSensitive, c.caseSensitive);
    EXPECT_EQ(c.key->compare(c.object, -1, nullptr), c.ordering)
        << Text(c.object->fText) << (c.key == key.get() ? " 8-bit" : " 16-bit") << " case " << c.caseSensitive;
  }
  // A clone has its own bytes: dropping it leaves the key intact.
  { TVorSwizzler<CVorKey> copy(key->clone()); EXPECT_EQ(typeid(*copy.get()), typeid(CVorBlobStringKey)); }
  EXPECT_EQ(Text(key->value()), "abc");
}

TEST_F(VorBlobStringKeyTest, AnEmptyKeyIsTheEmptyText) {
  VorBlobOwner* full = Owner("abc", u"abc");
  VorBlobOwner* empty = Owner("", u"");
  TVorSwizzler<CVorKey> made;
  CVorSwizzler swizzled;
  CVorBlobStringKey::New(swizzled);
  auto* narrow = dynamic_cast<CVorBlobStringKey*>(swizzled.get());
  ASSERT_NE(narrow, nullptr);
  narrow->setTag(VorBlobOwner::kTextTag);
  EXPECT_EQ(narrow->value().getLength(), 0);
  // getAnother makes a new key of the same class, while the temporary it is called on ends with
  // this statement. The tag is then set on the new key itself.
  TVorSwizzler<CVorKey> wide(CVorBlobUnicodeKey(VorBlobOwner::kWideTag, EVorUnicode()).getAnother());
  wide->setTag(VorBlobOwner::kWideTag);
  for (CVorKey* k : {static_cast<CVorKey*>(narrow), wide.get()}) {
    EXPECT_EQ(k->compare(full, -1, nullptr), 4);  // not every text matches
    EXPECT_EQ(k->compare(empty, -1, nullptr), 2);
  }
}

TEST_F(VorBlobStringKeyTest, TheSourceIsHeldBusyOnlyWhileItsTextIsCopied) {
  VorBlobOwner* source = Owner("abc");
  // The four combinations of busy object and busy text show that the earlier state is put back.
  // Code that simply cleared the flags afterwards would pass only when both were false.
  for (bool pinned : {false, true}) {
    for (bool busy : {false, true}) {
      source->setBusy(pinned);
      source->fText.setBusy(busy);
      CVorBlobStringKey key(VorBlobOwner::kTextTag, source->fText);
      EXPECT_EQ(Text(key.value()), "abc");
      EXPECT_EQ(source->isBusy(), pinned);
      EXPECT_EQ(source->fText.isBusy(), busy);
      // The getter hands over a new key, and keys are released by destruct, so the pointer needs a
      // deleter of its own.
      std::unique_ptr<CVorBlobStringKey, void (*)(CVorBlobStringKey*)> fromObject(
          VorGetBlobStringKey(source, VorBlobOwner::kTextTag), [](CVorBlobStringKey* k) { k->destruct(); });
      ASSERT_NE(fromObject, nullptr);
      EXPECT_EQ(Text(fromObject->value()), "abc");
      EXPECT_EQ(source->isBusy(), pinned);
      EXPECT_EQ(source->fText.isBusy(), busy);
    }
  }
  // The last round leaves both flags set; they are cleared so that the owner is not still held
  // busy when the test ends.
  source->setBusy(false);
  source->fText.setBusy(false);
}

TEST_F(VorBlobStringKeyTest, KeysOfObjectsAndValues) {
  VorBlobOwner* owner = Owner("name", u"wide");
  CVorBlobUnicodeKey* wide = VorGetBlobUnicodeKey(owner, VorBlobOwner::kWideTag);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Text(wide->value()), u"wide");
  EXPECT_EQ(wide->getTag(), VorBlobOwner::kWideTag);
  wide->destruct();
  // A tag that names no blob text: no key.
  EXPECT_EQ(VorGetBlobStringKey(owner, 0x5AC000FFu), nullptr);
  EXPECT_EQ(VorGetBlobStringKey(nullptr, VorBlobOwner::kTextTag), nullptr);
  // setValue converts into the key's blob string.
  CVorBlobStringKey key(VorBlobOwner::kTextTag, EVorString());
  EXPECT_TRUE(key.setValue(kVorStringType, "converted"));
  EXPECT_EQ(Text(key.value()), "converted");
  VorLong number = 42;
  // 42 is shorter than the text it replaces, so characters left over from converted would show up
  // below.
  EXPECT_TRUE(key.setValue(kVorLongType, &number));
  EXPECT_EQ(Text(key.value()), "42");
  // Asked for a Long, the key still answers the address of its blob string, so a caller must go by
  // the key's own type.
  EXPECT_EQ(key.getValuePtr(kVorLongType), &key.value());
}

// The Unicode key converts what it is given into its 16-bit text, from
// 16-bit and 8-bit text and from numbers; a value with no rule leaves the
// text as it was.
TEST_F(VorBlobStringKeyTest, AUnicodeKeyTakesConvertedValues) {
  CVorBlobUnicodeKey key(VorBlobOwner::kWideTag, EVorUnicode());
  EXPECT_TRUE(key.setValue(kVorUnicodeType, u"wide \u00e9"));
  EXPECT_EQ(Text(key.value()), u"wide \u00e9");
  EXPECT_TRUE(key.setValue(kVorStringType, "narrow"));
  EXPECT_EQ(Text(key.value()), u"narrow");
  VorLong number = -42;
  EXPECT_TRUE(key.setValue(kVorLongType, &number));
  EXPECT_EQ(Text(key.value()), u"-42");
  EXPECT_EQ(key.getValuePtr(kVorLongType), &key.value());
}

TEST_F(VorBlobStringKeyTest, StoredKeysReadBackAsTheSameKindWithTheBytesAfterIntact) {
  // 300 characters are more than a length of one byte could express.
  const std::string long300(300, 'x');
  VorBlobOwner* owner = Owner(long300.c_str(), u"wide text");
  VorBlobOwner* none = Owner("", u"");
  TVorSwizzler<CVorKey> keys[] = {
      new CVorBlobStringKey(VorBlobOwner::kTextTag, owner->fText),
      new CVorBlobUnicodeKey(VorBlobOwner::kWideTag, owner->fWide),
      new CVorBlobStringKey(VorBlobOwner::kTextTag, none->fText),
      new CVorBlobUnicodeKey(VorBlobOwner::kWideTag, none->fWide),
      new CVorBlobStringKey(VorBlobOwner::kTextTag, owner->fText),
  };
  keys[4]->setFlag(kVorKeyNoValue, true);
  // Written right behind each key: if reading a key took one byte too few or too many, this number
  // would come back changed.
  const VorLong trailer = 0x5EED1234;
  for (bool throughFilter : {false, true}) {
    for (const TVorSwizzler<CVorKey>& key : keys) {
      SCOPED_TRACE(std::string(typeid(*key.get()).name()) + (throughFilter ? " through a filter" : ""));
      key->setFlag(kVorKeyCaseSensitive, false);
      key->setFlag(kVorKeyStringAttribute, true);
      std::vector<uint8_t> bytes = VorKeyWriteBytes(throughFilter, [&](CVorStream* s) {
        key->writeObject(s, kVorNullTag);
        s->writeLong(trailer, kVorNullTag);
      });
      TVorSwizzler<CVorKey> read;
      VorLong after = 0;
      VorULong consumed = VorKeyReadBytes(bytes, throughFilter, [&](CVorStream* s) {
        s->readKey(read, kVorNullTag, true, kVorNullTag);
        after = s->readLong(kVorNullTag);
      });
      EXPECT_EQ(after, trailer);
      EXPECT_EQ(consumed, bytes.size());
      // The size is compared only without a filter, whose output need not be as long as the key.
      // The 4 taken off is the trailer.
      if (!throughFilter) {
        EXPECT_EQ(VorLong(bytes.size()) - 4, key->getFileLength(nullptr));
      }
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(typeid(*read.get()), typeid(*key.get()));
      EXPECT_EQ(read->getTag(), key->getTag());
      EXPECT_FALSE(read->hasFlag(kVorKeyCaseSensitive));
      EXPECT_TRUE(read->hasFlag(kVorKeyStringAttribute));
      EXPECT_EQ(read->hasFlag(kVorKeyNoValue), key->hasFlag(kVorKeyNoValue));
      EXPECT_EQ(read->hasFlag(kVorKeyWideString), key->hasFlag(kVorKeyWideString));
      if (key->hasFlag(kVorKeyNoValue)) continue;
      if (auto* narrow = dynamic_cast<CVorBlobStringKey*>(read.get())) {
        EXPECT_EQ(Text(narrow->value()), Text(static_cast<CVorBlobStringKey*>(key.get())->value()));
        EXPECT_EQ(narrow->value().getLength(), static_cast<CVorBlobStringKey*>(key.get())->value().getLength());
      } else {
        auto* wide = static_cast<CVorBlobUnicodeKey*>(read.get());
        EXPECT_EQ(Text(wide->value()), Text(static_cast<CVorBlobUnicodeKey*>(key.get())->value()));
      }
    }
  }
}

TEST_F(VorBlobStringKeyTest, ABadStoredLengthIsRefused) {
  TVorSwizzler<CVorKey> key(new CVorBlobUnicodeKey(VorBlobOwner::kWideTag, Owner("", u"ab")->fWide));
  std::vector<uint8_t> good = VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, kVorNullTag); });
  // Seventeen bytes come before the length, which takes four, and the text takes six: a, b and the
  // terminator at two bytes each. put and the last part of the test depend on these positions.
  ASSERT_EQ(good.size(), 15u + 2 + 4 + 6);
  // Works on its own copy, so good stays usable for the next length. The length goes in low byte
  // first: 5 becomes 5, 0, 0, 0 at positions 17 to 20.
  auto put = [](std::vector<uint8_t> bytes, VorLong length) {
    for (int i = 0; i < 4; ++i) bytes[17 + i] = uint8_t(VorULong(length) >> (8 * i));
    return bytes;
  };
  for (bool throughFilter : {false, true}) {
    // -2 is negative, 5 is not a whole number of 16-bit units, and the other two claim far more
    // bytes than the stream holds.
    for (VorLong length : {VorLong(-2), VorLong(5), VorLong(0x01000000), VorLong(0x7FFFFFF0)}) {
      std::vector<uint8_t> bad = put(good, length);
      TVorSwizzler<CVorKey> read;
      EXPECT_THROW(VorKeyReadBytes(bad, throughFilter,
                                   [&](CVorStream* s) { s->readKey(read, kVorNullTag, true, kVorNullTag); }),
                   int)
          << length << (throughFilter ? " through a filter" : "");
    }
  }
  // Bytes without a terminator still end at the length.
  std::vector<uint8_t> open = good;
  // Position 25 is the low byte of the terminator, so the third unit becomes c. Nothing marks the
  // end any more, and the text has to stop at its six bytes.
  open[21 + 4] = 'c';
  TVorSwizzler<CVorKey> read;
  VorKeyReadBytes(open, false, [&](CVorStream* s) { s->readKey(read, kVorNullTag, true, kVorNullTag); });
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Text(static_cast<CVorBlobUnicodeKey*>(read.get())->value()), u"abc");
}

}  // namespace
