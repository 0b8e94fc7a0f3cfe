// The string keys: who owns the text, hashes, compares by case and width
// against objects and against index entries that hold a 32-unit prefix,
// values by type code, the key factories, and the stored form byte by byte.
#include "query/VorStringKey.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "objects/VorRecordMember.h"
#include "objects/VorStringMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

// The three classes differ in what they hold: the first two hold a pointer to text that the key
// may share or own, the third holds a CVorString. The tests therefore ask about ownership only of
// the first two.
typedef TVorKey<PVorStringPtrType> CStringKey;
typedef TVorKey<PVorUnicodePtrType> CUnicodeKey;
typedef TVorKey<PVorNativeStringType> CNativeKey;

constexpr VorTag kNameTag = 0x95C00021u;    // an 8-bit field of 8 characters
constexpr VorTag kWideTag = 0xB5C00022u;    // a 16-bit field of 8 units
constexpr VorTag kNativeTag = 0x9CC00023u;  // a CVorString

// An object whose texts are real text members.
class CTextObject : public CVorPersist {
 public:
  // The fields are zeroed first, so a short text leaves zeros behind it. A text of 8 or more units
  // fills its field to the end and leaves no terminator; strnlen and the bound of 8 keep longer
  // input from running over.
  CTextObject(const char* name = "", const char16_t* wide = u"", const char* native = "") {
    std::memset(fName, 0, sizeof fName);
    std::memset(fWide, 0, sizeof fWide);
    std::memcpy(fName, name, strnlen(name, sizeof fName));
    for (size_t i = 0; i < 8 && wide[i] != 0; ++i) fWide[i] = wide[i];
    fNative = CVorString(native);
  }
  // This must be the class ID given to CreateMetadata in getMembers, since the keys find the
  // fields through the record registered there.
  VorClassID getClassID() const override { return kVorKeyTestClassID; }
  // The record is built on the first call and shared by all objects of the class, so it describes
  // offsets and not the fields of one object. The lengths of 8 must follow the array sizes below.
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = CVorPersistBase::CreateMetadata(
        new CVorRecordMember(VorChain({new CVorStringMember(VorFieldOffset(&CTextObject::fName), kNameTag, "n", 8),
                                       new CVorUnicodeMember(VorFieldOffset(&CTextObject::fWide), kWideTag, "w", 8),
                                       new CVorNativeStringMember(VorFieldOffset(&CTextObject::fNative),
                                                                  kNativeTag, "s", 255)}),
                             kVorNullTag, "TextObject"),
        kVorKeyTestClassID);
    return &record;
  }

  // Eight characters with no room for a terminator: code that reads a full field has to stop by
  // length.
  char fName[8];
  char16_t fWide[8];
  CVorString fNative;
};

// V is a pointer in every use: the text itself for the copying codes, or the address of a pointer
// or a CVorString for the others. A refused value is reported with EXPECT and the key is still
// returned, because gtest's ASSERT macros work only in functions returning void.
template <class K, class V>
TVorSwizzler<CVorKey> Key(VorTag tag, VorTypeCode type, const V& value, bool caseSensitive = true) {
  TVorSwizzler<CVorKey> key(new K());
  key->setTag(tag);
  EXPECT_TRUE(key->setValue(type, value));
  key->setFlag(kVorKeyCaseSensitive, caseSensitive);
  return key;
}

// The copying type code makes the key own its text, so a caller may pass the c_str() of a string
// that dies before the key does.
TVorSwizzler<CVorKey> Narrow(const char* text, bool cs = true) { return Key<CStringKey>(kNameTag, kVorStringType, text, cs); }
TVorSwizzler<CVorKey> Wide(const char16_t* text, bool cs = true) {
  return Key<CUnicodeKey>(kWideTag, kVorUnicodeType, text, cs);
}
// The CVorString is gone when this returns, so the key has to hold a value of its own and not the
// address it was given.
TVorSwizzler<CVorKey> Native(const char* text, bool cs = true) {
  CVorString value(text);
  return Key<CNativeKey>(kNativeTag, kVorNativeStringType, &value, cs);
}

class VorStringKeyTest : public VorKeysTest {};

// The type code decides ownership: kVorStringPtrType passes the address of a pointer and shares,
// kVorStringType passes the text and copies. Sharing and copying are told apart by comparing
// addresses with EXPECT_EQ and contents with EXPECT_STREQ.
TEST_F(VorStringKeyTest, KeysOwnOnlyTheTextsTheyCopied) {
  const char* text = "shared";
  CStringKey shared;
  EXPECT_EQ(shared.value(), PVorStringPtrType::FValueDefault);  // a new key: the shared empty text
  ASSERT_TRUE(shared.setValue(kVorStringPtrType, &text));
  EXPECT_EQ(shared.value(), text);  // the pointer itself
  EXPECT_FALSE(shared.ownsText());
  // A clone of a sharing key shares too.
  TVorSwizzler<CVorKey> sharedClone(shared.clone());
  // The clone holds the same address, so the text must outlive both the key and its clones. Here
  // it is a literal and lives as long as the program.
  EXPECT_EQ(static_cast<CStringKey*>(sharedClone.get())->value(), text);

  CStringKey owner;
  ASSERT_TRUE(owner.setValue(kVorStringType, "owned"));
  EXPECT_TRUE(owner.ownsText());
  EXPECT_STREQ(owner.value(), "owned");
  // An owning key copies even what it is given as a pointer; a clone
  // copies again (the sanitizer build sees every copy released once).
  ASSERT_TRUE(owner.setValue(kVorStringPtrType, &text));
  // Ownership stays with the key once it has copied a text: the code that shared in the first key
  // copies in this one.
  EXPECT_NE(owner.value(), text);
  EXPECT_STREQ(owner.value(), "shared");
  TVorSwizzler<CVorKey> ownerClone(owner.clone());
  auto* clone = static_cast<CStringKey*>(ownerClone.get());
  EXPECT_TRUE(clone->ownsText());
  // Two addresses with equal contents: each key can release its own copy without touching the
  // other's.
  EXPECT_NE(clone->value(), owner.value());
  EXPECT_STREQ(clone->value(), "shared");

  // No text and the empty text are the shared empty text, never null, and
  // never released.
  const char* none = nullptr;
  for (const char* given : {none, ""}) {
    CStringKey key;
    ASSERT_TRUE(key.setValue(kVorStringPtrType, &given));
    EXPECT_EQ(key.value(), PVorStringPtrType::FValueDefault);
    // The copying code has nothing to copy from an empty text, so the key still owns nothing
    // afterwards and will not try to release the shared default.
    ASSERT_TRUE(key.setValue(kVorStringType, ""));
    EXPECT_EQ(key.value(), PVorStringPtrType::FValueDefault);
    EXPECT_FALSE(key.ownsText());
  }
  const char16_t* wide = u"wide";
  CUnicodeKey unicode;
  EXPECT_TRUE(unicode.hasFlag(kVorKeyWideString));
  ASSERT_TRUE(unicode.setValue(kVorUnicodePtrType, &wide));
  EXPECT_EQ(unicode.value(), wide);
  // Here a sharing key turns into an owning one. The text it pointed to before is a literal, which
  // the key must leave alone when it takes the copy.
  ASSERT_TRUE(unicode.setValue(kVorUnicodeType, u"copy"));
  EXPECT_TRUE(unicode.ownsText());
  EXPECT_EQ(std::u16string(unicode.value()), u"copy");
}

// Each step of the hash shifts the sum left by 4 bits and adds the next unit. For "abc" that is
// 0x61, then 0x610 + 0x62 = 0x672, then 0x6720 + 0x63 = 0x6783, whatever the width of the text.
TEST_F(VorStringKeyTest, HashesArePJWOverAtMost32UnitsAndClearedByEverySet) {
  EXPECT_EQ(Narrow("abc")->getHashValue(), 0x6783u);
  EXPECT_EQ(Wide(u"abc")->getHashValue(), 0x6783u);
  EXPECT_EQ(Native("abc")->getHashValue(), 0x6783u);
  // An empty text leaves a sum of 0, which is answered as 1. The null pointer below becomes the
  // empty text and so hashes the same.
  EXPECT_EQ(Narrow("")->getHashValue(), 1u);
  EXPECT_EQ(Native("")->getHashValue(), 1u);
  const char* none = nullptr;
  EXPECT_EQ((Key<CStringKey>(kNameTag, kVorStringPtrType, &none)->getHashValue()), 1u);
  // A text hashes as the 32 characters an index entry keeps of it.
  std::string prefix(32, 'q');
  EXPECT_EQ(Narrow((prefix + "tail").c_str())->getHashValue(), Narrow(prefix.c_str())->getHashValue());
  std::u16string widePrefix(32, u'q');
  EXPECT_EQ(Wide((widePrefix + u"tail").c_str())->getHashValue(), Wide(widePrefix.c_str())->getHashValue());
  // The CVorString key takes the whole text into its hash, so the 36 characters and their first 32
  // give different values, unlike the two pointer keys above.
  EXPECT_NE(Native((prefix + "tail").c_str())->getHashValue(), Native(prefix.c_str())->getHashValue());
  // A hash once computed is gone with the next value of every kind.
  for (TVorSwizzler<CVorKey> key : {Narrow("abc"), Wide(u"abc"), Native("abc")}) {
    // Asking for the hash here puts it in the key. Without this call the check after setValue
    // would pass even if the old hash were never cleared.
    EXPECT_EQ(key->getHashValue(), 0x6783u);
    const char* other = "abd";
    // The 8-bit code is used on all three keys, so the 16-bit and CVorString keys get here by
    // conversion. The last unit is one higher than before, hence 0x6784.
    ASSERT_TRUE(key->setValue(kVorStringType, other));
    EXPECT_EQ(key->getHashValue(), 0x6784u);
  }
}

// The answer tells where the object's text lies: 1 below the key, 2 equal, 4 above. Key "ab"
// against "abc" gives 4 because the longer text sorts later; key "ABC" gives 4 when case counts
// because 'a' (0x61) is above 'A' (0x41).
TEST_F(VorStringKeyTest, ObjectsCompareByCaseAndWidth) {
  TVorSwizzler<CTextObject> abc(new CTextObject("abc", u"abc", "abc"));
  TVorSwizzler<CTextObject> empty(new CTextObject("", u"", ""));
  // All three texts have 8 characters, so the two fixed fields are full and have no terminator.
  // Key "abcdefghi" must then find the object shorter and answer 1, not read on into the next
  // field.
  TVorSwizzler<CTextObject> full(new CTextObject("abcdefgh", u"abcdefgh", "abcdefgh"));
  struct Case {
    const char* key;
    bool caseSensitive;
    CTextObject* object;
    VorLong answer;
  };
  const Case cases[] = {
      {"abc", true, abc.get(), 2},       {"ABC", true, abc.get(), 4},      {"ABC", false, abc.get(), 2},
      {"abd", true, abc.get(), 1},       {"ABD", false, abc.get(), 1},     {"ab", true, abc.get(), 4},
      {"", true, empty.get(), 2},        {"", true, abc.get(), 4},         {"a", false, empty.get(), 1},
      {"abcdefgh", true, full.get(), 2}, {"abcdefghi", true, full.get(), 1}, {"ABCDEFGH", false, full.get(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.caseSensitive ? " case-sensitive" : " any case"));
    // Widening unit by unit is enough here because the case texts are plain ASCII.
    std::u16string wide(c.key, c.key + std::strlen(c.key));
    EXPECT_EQ(Narrow(c.key, c.caseSensitive)->compare(c.object, -1, nullptr), c.answer);
    EXPECT_EQ(Wide(wide.c_str(), c.caseSensitive)->compare(c.object, -1, nullptr), c.answer);
    EXPECT_EQ(Native(c.key, c.caseSensitive)->compare(c.object, -1, nullptr), c.answer);
  }
  // 8-bit case-insensitive order puts the high bytes below ASCII; 16-bit
  // folding takes the full case folding.
  TVorSwizzler<CTextObject> high(new CTextObject("\xE1", u"STRASSE", "\xE1"));
  // The byte 0xE1 is -31 as a signed char, below 'a' at 97, but 225 as an unsigned one, above it.
  // The case-insensitive compare takes the first order and the case-sensitive compare the second,
  // hence 1 here and 4 on the next line.
  EXPECT_EQ(Narrow("a", false)->compare(high, -1, nullptr), 1);
  EXPECT_EQ(Narrow("a", true)->compare(high, -1, nullptr), 4);
  EXPECT_EQ(Native("a", false)->compare(high, -1, nullptr), 1);
  // The sharp s folds to "ss", so a key of 6 units equals a text of 7. Lengths can't be compared
  // before folding.
  EXPECT_EQ(Wide(u"stra\u00DFe", false)->compare(high, -1, nullptr), 2);
}

// The object's "abc" lies below the key's "abd", an ordering of 1. "Less than" accepts that and
// answers 2, "greater or equal" rejects it and answers 1; the side code receives the final answer
// too.
TEST_F(VorStringKeyTest, TheMaskAndTheNoValueFlagDecideAfterTheOrdering) {
  TVorSwizzler<CTextObject> abc(new CTextObject("abc", u"abc", "abc"));
  for (TVorSwizzler<CVorKey> key : {Narrow("abd"), Wide(u"abd"), Native("abd")}) {
    VorLong side = 0;
    key->setOperation(kVorLessThan);
    EXPECT_EQ(key->compare(abc, -1, &side), 2);
    EXPECT_EQ(side, 2);
    key->setOperation(kVorGreaterOrEqual);
    EXPECT_EQ(key->compare(abc, -1, &side), 1);
    key->setFlag(kVorKeyNoValue, true);
    // The operation is still "greater or equal". The flag makes the ordering count as equal
    // whatever the texts are, and this operation accepts equal.
    EXPECT_EQ(key->compare(abc, -1, &side), 2);
  }
}

// An entry of fewer than 32 units holds the whole text and can decide alone. A full entry that
// agrees with the key in all 32 may have lost a tail, so the object has to be fetched and its text
// compared.
TEST_F(VorStringKeyTest, FullIndexEntriesAreComparedAgainWithTheWholeText) {
  const std::string p31(31, 'm');
  const std::string p32(32, 'm');
  // Both widths are filled from one text, so the same objects serve the 8-bit and the 16-bit node.
  // Without fHasText the object would count as having no text at all.
  auto object = [](const std::string& text) {
    TVorSwizzler<CVorKeyTestObject> o = VorKeyTestObject();
    o->fHasText = true;
    o->fText = text;
    o->fWide = std::u16string(text.begin(), text.end());
    return o;
  };
  for (VorClassID nodeClass : {0x81940080u, 0x81B40080u}) {
    bool wide = nodeClass == 0x81B40080u;
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    CVorKeyTestNode node(nodeClass);
    node.freshObjects = true;
    node.addEntry(object(p31));
    node.addEntry(object(p32));
    node.addEntry(object(p32 + "a"));
    node.addEntry(object(p32 + "z"));
    for (bool caseSensitive : {true, false}) {
      // The any-case key differs from the entries in every letter, so both the compare of the 32
      // units and the later one of the whole text have to fold.
      std::string key = caseSensitive ? p32 + "a" : std::string(32, 'M') + "A";
      std::u16string wideKey(key.begin(), key.end());
      TVorSwizzler<CVorKey> k = wide ? Key<CUnicodeKey>(kVorTestTextTag, kVorUnicodeType, wideKey.c_str(), caseSensitive)
                                     : Key<CStringKey>(kVorTestTextTag, kVorStringType, key.c_str(), caseSensitive);
      // The node serves both case settings, so the count starts again to make the totals below
      // hold for one key.
      node.objectCalls = 0;
      EXPECT_EQ(k->compare(&node, 0, nullptr), 1);  // 31: decided by the entry
      EXPECT_EQ(node.objectCalls, 0);
      EXPECT_EQ(k->compare(&node, 1, nullptr), 1);  // full entry, whole text shorter
      EXPECT_EQ(k->compare(&node, 2, nullptr), 2);  // full entry, whole text equal
      // The tails decide: 'z' in the object against 'a' in the key puts the object above.
      EXPECT_EQ(k->compare(&node, 3, nullptr), 4);
      // Entries 1, 2 and 3 are full and cost one object each; entry 0 cost none.
      EXPECT_EQ(node.objectCalls, 3);
    }
  }
}

TEST_F(VorStringKeyTest, EntriesAnswerAsTheirObjectsOverRandomTexts) {
  // Texts around the 32-character prefix an entry keeps, sharing prefixes
  // and differing in case: each key answers an entry as it answers the
  // entry's object, and that as a plain compare of the whole texts says.
  std::mt19937 random(26);
  const std::string letters = "aAbB";
  auto text = [&](const std::string& base) {
    // With 0 to 3 letters added, lengths fall into 0 to 3 and 31 to 36: entries that are not full,
    // exactly full, or cut off. The base of 40 characters is long enough for the largest cut.
    const size_t cuts[] = {0, 31, 32, 33};
    std::string t = base.substr(0, cuts[random() % 4]);
    for (size_t n = random() % 4; n > 0; --n) t += letters[random() % letters.size()];
    return t;
  };
  auto lower = [](std::string t) {
    // std::tolower is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::string base;
  for (int i = 0; i < 40; ++i) base += "aA"[random() % 2];
  std::vector<std::string> texts;
  for (int i = 0; i < 24; ++i) texts.push_back(text(base));
  for (VorClassID nodeClass : {0x81940080u, 0x81B40080u}) {
    bool wide = nodeClass == 0x81B40080u;
    CVorKeyTestNode node(nodeClass);
    std::vector<TVorSwizzler<CVorKeyTestObject>> objects;
    for (const std::string& t : texts) {
      objects.push_back(VorKeyTestObject());
      // Without this flag the text would be treated as missing, and the node would hold entries
      // with no text.
      objects.back()->fHasText = true;
      objects.back()->fText = t;
      objects.back()->fWide = std::u16string(t.begin(), t.end());
      node.addEntry(objects.back());
    }
    for (int k = 0; k < 60; ++k) {
      std::string keyText = text(base);
      std::u16string wideKey(keyText.begin(), keyText.end());
      // Even rounds compare with case and odd ones without, 30 keys of each per width.
      bool caseSensitive = k % 2 == 0;
      TVorSwizzler<CVorKey> key =
          wide ? Key<CUnicodeKey>(kVorTestTextTag, kVorUnicodeType, wideKey.c_str(), caseSensitive)
               : Key<CStringKey>(kVorTestTextTag, kVorStringType, keyText.c_str(), caseSensitive);
      for (size_t i = 0; i < texts.size(); ++i) {
        // The entry's text is the left side, so a negative result means the object lies below the
        // key and becomes 1. The texts hold only ASCII letters, so plain lower-casing agrees with
        // the folding of both widths.
        int r = caseSensitive ? texts[i].compare(keyText) : lower(texts[i]).compare(lower(keyText));
        VorLong expected = r < 0 ? 1 : r == 0 ? 2 : 4;
        ASSERT_EQ(key->compare(objects[i], -1, nullptr), expected)
            << (wide ? "16-bit " : "8-bit ") << texts[i] << " against " << keyText;
        // The same expected value is used for the object and for its entry, so the shortcut
        // through the 32-unit prefix can't change an answer unnoticed.
        ASSERT_EQ(key->compare(&node, VorLong(i), nullptr), expected) << texts[i] << " against " << keyText;
      }
    }
  }
}

TEST_F(VorStringKeyTest, ValuesByTypeCodeGoThroughTheConverter) {
  const VorLong number = 42;
  for (TVorSwizzler<CVorKey> key : {TVorSwizzler<CVorKey>(new CStringKey), TVorSwizzler<CVorKey>(new CUnicodeKey),
                                    TVorSwizzler<CVorKey>(new CNativeKey)}) {
    // This hashes the empty text first, so the next check also shows that a converted value clears
    // the hash.
    EXPECT_EQ(key->getHashValue(), 1u);
    ASSERT_TRUE(key->setValue(kVorLongType, &number));
    // The number was turned into text before hashing: '4' is 0x34, and 0x340 + 0x32 gives 0x372.
    EXPECT_EQ(key->getHashValue(), 0x372u);  // "42"
    VorLong back = 0;
    ASSERT_TRUE(key->getValue(kVorLongType, &back));
    EXPECT_EQ(back, 42);
    CVorString text;
    ASSERT_TRUE(key->getValue(kVorNativeStringType, &text));
    EXPECT_STREQ(text, "42");
  }
  // The pointer codes hand out the key's own text.
  TVorSwizzler<CVorKey> narrow = Narrow("abc");
  const char* pointer = nullptr;
  ASSERT_TRUE(narrow->getValue(kVorStringPtrType, &pointer));
  // The address is that of the key's own buffer, not of a copy. The caller must not release it,
  // and it is good only while the key lives and keeps this value.
  EXPECT_EQ(pointer, static_cast<CStringKey*>(narrow.get())->value());
  EXPECT_STREQ(pointer, "abc");
  TVorSwizzler<CVorKey> wide = Wide(u"abc");
  const char16_t* widePointer = nullptr;
  ASSERT_TRUE(wide->getValue(kVorUnicodePtrType, &widePointer));
  EXPECT_EQ(std::u16string(widePointer), u"abc");
  // A pair the converter does not take leaves the key as it was.
  TVorSwizzler<CVorKey> key = Narrow("kept");
  CVorSwizzler object;
  EXPECT_FALSE(key->setValue(kVorSwizzlerType, &object));
  EXPECT_STREQ(static_cast<CStringKey*>(key.get())->value(), "kept");
}

TEST_F(VorStringKeyTest, TheFactoriesMakeStringKeys) {
  // A String member's key, given a Long, converts it.
  TVorSwizzler<CVorKey> key;
  const VorLong number = 7;
  // The key class follows the member's tag, not the type of the value given. The last argument is
  // the operation, here and in GetByClassID below.
  EXPECT_TRUE(CVorKeyBase::GetKey(key, nullptr, kVorKeyTestClassID, 0x94C00001u, kVorLongType, &number, 2));
  auto* narrow = dynamic_cast<CStringKey*>(key.get());
  ASSERT_NE(narrow, nullptr);
  EXPECT_STREQ(narrow->value(), "7");
  // By class ID: the text codes copy, the pointer codes share.
  EXPECT_TRUE(CVorKeyBase::GetByClassID(key, kVorStringKeyID, kNameTag, "copied", 3));
  EXPECT_TRUE(static_cast<CStringKey*>(key.get())->ownsText());
  EXPECT_EQ(key->getOperation(), 3);
  const char* text = "shared";
  EXPECT_TRUE(CVorKeyBase::GetByClassID(key, kVorStringPtrKeyID, kNameTag, &text, 2));
  ASSERT_NE(dynamic_cast<CStringKey*>(key.get()), nullptr);
  EXPECT_EQ(static_cast<CStringKey*>(key.get())->value(), text);
  const char16_t* wide = u"w";
  for (VorClassID id : {kVorUnicodeKeyID, kVorUnicodePtrKeyID}) {
    // With a null value the answer is false, yet a key of the right class is still handed out. A
    // false result here means that no value was set, not that there is no key.
    EXPECT_FALSE(CVorKeyBase::GetByClassID(key, id, kWideTag, nullptr, 2));
    ASSERT_NE(dynamic_cast<CUnicodeKey*>(key.get()), nullptr);
  }
  EXPECT_TRUE(CVorKeyBase::GetByClassID(key, kVorUnicodePtrKeyID, kWideTag, &wide, 2));
  EXPECT_EQ(static_cast<CUnicodeKey*>(key.get())->value(), wide);
  CVorString native("native");
  EXPECT_TRUE(CVorKeyBase::GetByClassID(key, kVorNativeStringKeyID, kNativeTag, &native, 2));
  EXPECT_STREQ(static_cast<CNativeKey*>(key.get())->value(), "native");
}

// `count` bytes of `bytes` from `at`.
std::string Bytes(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  // No range is checked, so `at + count` must not pass the end of the bytes. The casts match the
  // signed difference type of the iterators.
  return std::string(bytes.begin() + long(at), bytes.begin() + long(at + count));
}

// The frame takes 17 bytes: class ID 4, operation 4, tag 4, list count 2 and three flag bytes. An
// 8-bit field adds 256 for 273 bytes, a 16-bit field 512 for 529. A CVorString adds only its
// characters and a zero, 17 + 254 + 1 = 272 at the longest.
TEST_F(VorStringKeyTest, StoredFormsAreAsLongAsTheirStoredLengths) {
  const std::string long300(300, 'x');
  const std::u16string wide300(300, u'x');
  struct Case {
    const char* name;
    TVorSwizzler<CVorKey> key;
    VorClassID storedID;
    size_t length;     // bytes written
    std::string text;  // what comes back
  };
  TVorSwizzler<CVorKey> withoutValue = Narrow("gone");
  withoutValue->setFlag(kVorKeyNoValue, true);
  TVorSwizzler<CVorKey> any = Native("gone");
  // This operation stores no value although the key has one and its no-value flag was not set.
  // After reading, the flag is set, which is why the check below asks storesNoValue() and not the
  // flag of the original key.
  any->setOperation(kVorAny);
  const Case cases[] = {
      // 300 characters come back as the 255 the field holds (a CVorString
      // key holds 254 of them).
      {"8-bit", Narrow(long300.c_str()), kVorStringPtrKeyID, 273, std::string(255, 'x')},
      {"8-bit empty", Narrow(""), kVorStringPtrKeyID, 273, ""},
      {"16-bit", Wide(wide300.c_str()), kVorUnicodePtrKeyID, 529, std::string(255, 'x')},
      {"CVorString", Native(long300.c_str()), kVorNativeStringKeyID, 272, std::string(254, 'x')},
      {"CVorString short", Native("abc"), kVorNativeStringKeyID, 15 + 2 + 4, "abc"},
      {"no value", withoutValue, kVorStringPtrKeyID, 17, ""},
      {"operation 7", any, kVorNativeStringKeyID, 17, ""},
  };
  for (bool throughFilter : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (throughFilter ? " through a filter" : ""));
      // Case sensitivity is turned off and the string attribute on, so the two flag bytes must
      // differ. Swapped bytes would be noticed.
      c.key->setFlag(kVorKeyCaseSensitive, false);
      c.key->setFlag(kVorKeyStringAttribute, true);
      VorKeyRoundTrip trip = VorKeyWriteAndRead(c.key, throughFilter);
      // This has to stop the test on a wrong size, since the bytes are indexed directly further
      // down.
      ASSERT_EQ(trip.bytes.size(), c.length);
      EXPECT_LE(VorLong(trip.bytes.size()), c.key->getFileLength(nullptr));
      // The length announced is only an upper bound for short values: "abc" as a CVorString writes
      // 21 bytes. For the full-size forms it must be exact.
      if (c.length > 200) {
        EXPECT_EQ(VorLong(trip.bytes.size()), c.key->getFileLength(nullptr));
      }
      // The ID is stored low byte first. The top byte is widened to the unsigned type before the
      // shift, because 0x82 shifted by 24 does not fit a signed int.
      VorClassID id = VorClassID(trip.bytes[0] | trip.bytes[1] << 8 | trip.bytes[2] << 16 | VorClassID(trip.bytes[3]) << 24);
      // These narrow and wide keys own their text, yet they are stored under the pointer key IDs,
      // so ownership can't be told from the stored ID.
      EXPECT_EQ(id, c.storedID);
      EXPECT_EQ(trip.bytes[15], 0x00);  // flag 30, case-insensitive
      EXPECT_EQ(trip.bytes[16], 0xFF);  // flag 29
      ASSERT_NE(trip.key, nullptr);
      EXPECT_EQ(trip.consumed, c.length);
      EXPECT_FALSE(trip.key->hasFlag(kVorKeyCaseSensitive));
      EXPECT_TRUE(trip.key->hasFlag(kVorKeyStringAttribute));
      EXPECT_EQ(trip.key->hasFlag(kVorKeyNoValue), c.key->storesNoValue());
      // A frame of 17 bytes ends after the flags, so there is no text to compare.
      if (c.length == 17) continue;
      EXPECT_EQ(typeid(*trip.key.get()), typeid(*c.key.get()));
      std::u16string wideText(c.text.begin(), c.text.end());
      if (auto* narrow = dynamic_cast<CStringKey*>(trip.key.get())) {
        EXPECT_EQ(narrow->value(), c.text);
      } else if (auto* wide = dynamic_cast<CUnicodeKey*>(trip.key.get())) {
        EXPECT_EQ(std::u16string(wide->value()), wideText);
      } else {
        EXPECT_EQ(std::string(static_cast<CNativeKey*>(trip.key.get())->value()), c.text);
      }
    }
  }
  // The 8-bit field: the text, then zeros to 256 bytes.
  VorKeyRoundTrip trip = VorKeyWriteAndRead(Narrow("abc"), false);
  // The length is given explicitly because the literal's own zero would otherwise end the string
  // at 3 characters, and the terminator would go unchecked.
  EXPECT_EQ(Bytes(trip.bytes, 17, 4), std::string("abc\0", 4));
  EXPECT_EQ(trip.bytes.back(), 0);
}

TEST_F(VorStringKeyTest, AFieldWithoutAZeroUnitStillEnds) {
  // 256 characters and no terminator in the file: the key keeps them all,
  // read into a scratch one unit longer, and writes its first 255 back.
  std::vector<uint8_t> frame = {0x00, 0x00, 0x95, 0x82, 2, 0, 0, 0, 0x21, 0, 0xC0, 0x95, 0, 0, 0x00, 0xFF, 0x00};
  std::vector<uint8_t> file = frame;
  file.insert(file.end(), 256, 'y');
  TVorSwizzler<CVorKey> key;
  VorULong consumed = VorKeyReadBytes(file, false, [&](CVorStream* s) { s->readKey(key, kVorNullTag, true, kVorNullTag); });
  EXPECT_EQ(consumed, file.size());
  auto* narrow = dynamic_cast<CStringKey*>(key.get());
  ASSERT_NE(narrow, nullptr);
  // The scratch buffer used for reading does not outlive the read, so a key from a file must own
  // its text.
  EXPECT_TRUE(narrow->ownsText());
  EXPECT_EQ(std::string(narrow->value()), std::string(256, 'y'));
  VorKeyRoundTrip trip = VorKeyWriteAndRead(key, false);
  // Byte 256 of the field is kept for the terminator when writing, so one character is lost on the
  // way back to the file.
  EXPECT_EQ(Bytes(trip.bytes, 17, 256), std::string(255, 'y') + std::string(1, '\0'));
  // The 16-bit key the same way.
  std::vector<uint8_t> wideFile = {0x00, 0x00, 0xB5, 0x82, 2, 0, 0, 0, 0x22, 0, 0xC0, 0xB5, 0, 0, 0x00, 0xFF, 0x00};
  // Each unit is 0x0179, low byte first. Both bytes are nonzero and different, so swapped bytes or
  // a single-byte terminator test would change the result.
  for (int i = 0; i < 256; ++i) wideFile.insert(wideFile.end(), {0x79, 0x01});
  consumed = VorKeyReadBytes(wideFile, false, [&](CVorStream* s) { s->readKey(key, kVorNullTag, true, kVorNullTag); });
  EXPECT_EQ(consumed, wideFile.size());
  ASSERT_NE(dynamic_cast<CUnicodeKey*>(key.get()), nullptr);
  EXPECT_EQ(std::u16string(static_cast<CUnicodeKey*>(key.get())->value()), std::u16string(256, u'\u0179'));
}

TEST_F(VorStringKeyTest, KeysComeFromTheirOwnPools) {
  // The pools are static and shared by all tests in the process, so they are emptied before
  // anything is counted.
  CStringKey::FPool.clear();
  CUnicodeKey::FPool.clear();
  CNativeKey::FPool.clear();
  { TVorSwizzler<CVorKey> a(new CStringKey), b(new CUnicodeKey), c(new CNativeKey), d(new CNativeKey); }
  EXPECT_EQ(CStringKey::FPool.getCount(), 1);
  EXPECT_EQ(CUnicodeKey::FPool.getCount(), 1);
  // Two CVorString keys were destroyed in the block above, and both went back to the pool of their
  // own class.
  EXPECT_EQ(CNativeKey::FPool.getCount(), 2);
  // The text members answer new keys of these classes holding the empty
  // text, on the null tag.
  CVorStringMember name(0, kNameTag, "n", 8);
  CVorUnicodeMember wide(0, kWideTag, "w", 8);
  CVorNativeStringMember native(0, kNativeTag, "s", 255);
  TVorSwizzler<CVorKey> fromName(name.getKey()), fromWide(wide.getKey()), fromNative(native.getKey());
  ASSERT_NE(dynamic_cast<CStringKey*>(fromName.get()), nullptr);
  ASSERT_NE(dynamic_cast<CUnicodeKey*>(fromWide.get()), nullptr);
  ASSERT_NE(dynamic_cast<CNativeKey*>(fromNative.get()), nullptr);
  EXPECT_EQ(static_cast<CStringKey*>(fromName.get())->value(), PVorStringPtrType::FValueDefault);
  EXPECT_EQ(static_cast<CUnicodeKey*>(fromWide.get())->value(), PVorUnicodePtrType::FValueDefault);
  EXPECT_EQ(fromNative->getTag(), kVorNullTag);
  // The member's getKey took one of the two pooled keys instead of new memory, so one is left.
  EXPECT_EQ(CNativeKey::FPool.getCount(), 1);
}

}  // namespace
