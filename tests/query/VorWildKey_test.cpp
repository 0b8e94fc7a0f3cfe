// The case-insensitive and the wildcard string keys: compares against
// objects and full 32-character index entries, flag 24 and whether a key can
// position an index search (alone and as an AND term), and the stored form
// read back as the same kind.
#include "query/VorWildKey.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "objects/VorMetaClass.h"
#include "query/VorAndKey.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "trees/VorCollection.h"

namespace {

TVorSwizzler<CVorKeyTestObject> TextObject(const std::string& text) {
  TVorSwizzler<CVorKeyTestObject> o = VorKeyTestObject();
  o->fHasText = true;
  o->fText = text;
  return o;
}

TVorSwizzler<CVorKey> Wild(const char* pattern, bool caseSensitive = true) {
  TVorSwizzler<CVorKey> key(new CVorWildKey(kVorTestTextTag, pattern));
  key->setFlag(kVorKeyCaseSensitive, caseSensitive);
  return key;
}

class VorWildKeyTest : public VorKeysTest {};

TEST_F(VorWildKeyTest, KeysCompareObjectsByPatternAndCase) {
  struct Case {
    const char* pattern;
    bool caseSensitive;
    const char* text;
    VorLong ordering;  // 1: text below, 2: match, 4: text above
  };
  const Case cases[] = {
      {"a?c", true, "abc", 2},   {"a?c", true, "axc", 2},     {"a?c", true, "abd", 4},
      {"a?c", true, "b", 4},     {"a*", true, "abd", 2},      {"a*", true, "b", 4},
      {"a%c", false, "ABCD", 2}, {"a%c", true, "ABCD", 1},    {"*x", true, "abc", 1},
      {"ab*", true, "abc", 2},   {"*", true, "", 2},          {"*bc", false, "ABC", 2},
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorKey> key = Wild(c.pattern, c.caseSensitive);
    EXPECT_EQ(key->compare(TextObject(c.text).get(), -1, nullptr), c.ordering) << c.pattern << " " << c.text;
  }
  // The case key ignores case whatever flag 30 says.
  for (bool flag30 : {true, false}) {
    TVorSwizzler<CVorKey> key(new CVorStringCaseKey(kVorTestTextTag, "MiXeD"));
    key->setFlag(kVorKeyCaseSensitive, flag30);
    EXPECT_EQ(key->compare(TextObject("mixed").get(), -1, nullptr), 2);
    EXPECT_EQ(key->compare(TextObject("MIXEE").get(), -1, nullptr), 4);
    EXPECT_EQ(key->compare(TextObject("mixea").get(), -1, nullptr), 1);
  }
  // No value: every text matches.
  TVorSwizzler<CVorKey> none = Wild("zzz");
  none->setFlag(kVorKeyNoValue, true);
  EXPECT_EQ(none->compare(TextObject("abc").get(), -1, nullptr), 2);
}

TEST_F(VorWildKeyTest, FullEntriesAreMatchedAgainOnTheWholeText) {
  // A '*' pattern whose match lies past the 32 characters an entry keeps:
  // the bound runs out, so the whole text decides; the sanitizer build
  // catches any read past the entry's field.
  const std::string p32(32, 'm');
  CVorKeyTestNode node(0x81940080u);
  node.addEntry(TextObject(p32 + "xyz"));
  node.addEntry(TextObject(p32 + "abc"));
  node.addEntry(TextObject(p32));
  node.addEntry(TextObject(std::string(31, 'm') + "x"));
  TVorSwizzler<CVorKey> key = Wild("m*xyz");
  EXPECT_EQ(key->compare(&node, 0, nullptr), 2);
  EXPECT_EQ(key->compare(&node, 1, nullptr), 1);
  EXPECT_EQ(key->compare(&node, 2, nullptr), 1);
  EXPECT_EQ(key->compare(&node, 3, nullptr), 1);  // decided by the short entry
  const std::string pattern = std::string(32, '?') + "abc";  // the key shares it
  TVorSwizzler<CVorKey> exact = Wild(pattern.c_str());
  EXPECT_EQ(exact->compare(&node, 1, nullptr), 2);
  EXPECT_EQ(exact->compare(&node, 0, nullptr), 4);
}

TEST_F(VorWildKeyTest, Flag24MarksALeadingWildcard) {
  struct Case {
    const char* pattern;
    bool flag24;
  };
  const Case cases[] = {{"*abc", true}, {"%abc", true}, {"?abc", true}, {"a*bc", false}, {"abc", false},
                        {"", false},    {nullptr, false}};
  for (const Case& c : cases) {
    CVorWildKey key(kVorTestTextTag, c.pattern);
    EXPECT_EQ(key.hasFlag(kVorKeyCannotPosition), c.flag24) << (c.pattern ? c.pattern : "null");
  }
  CVorWildKey key(kVorTestTextTag, "abc");
  EXPECT_TRUE(key.setValue(kVorWildCardType, "?x"));
  EXPECT_TRUE(key.hasFlag(kVorKeyCannotPosition));
  EXPECT_STREQ(key.value(), "?x");
  EXPECT_TRUE(key.setValue(kVorStringType, "x?"));
  EXPECT_FALSE(key.hasFlag(kVorKeyCannotPosition));
  // Sharing: the key points at the caller's text, and so does its clone.
  const char* shared = "*shared";
  CVorWildKey sharing(kVorTestTextTag, shared);
  EXPECT_EQ(sharing.value(), shared);
  TVorSwizzler<CVorKey> copy(sharing.clone());
  EXPECT_EQ(typeid(*copy.get()), typeid(CVorWildKey));
  EXPECT_EQ(static_cast<CVorWildKey*>(copy.get())->value(), shared);
  EXPECT_TRUE(copy->hasFlag(kVorKeyCannotPosition));
  CVorStringCaseKey caseKey(kVorTestTextTag, shared);
  TVorSwizzler<CVorKey> caseCopy(caseKey.clone());
  EXPECT_EQ(typeid(*caseCopy.get()), typeid(CVorStringCaseKey));
  EXPECT_EQ(static_cast<CVorStringCaseKey*>(caseCopy.get())->value(), shared);
}

TEST_F(VorWildKeyTest, NeitherKindPositionsASearchAloneOrAsAnAndTerm) {
  struct Case {
    const char* name;
    TVorSwizzler<CVorKey> key;
    bool positions;
  };
  TVorSwizzler<CVorKey> caseKey(new CVorStringCaseKey(kVorTestTextTag, "abc"));
  TVorSwizzler<CVorKey> plain(new TVorKey<PVorStringPtrType>());
  plain->setTag(kVorTestTextTag);
  const Case cases[] = {
      {"a String key", plain, true},
      // Even without wildcards: the match orders high bytes otherwise
      // than the index (see the String index tests).
      {"a plain pattern", Wild("abc"), false},
      {"a leading wildcard", Wild("*abc"), false},
      {"? inside", Wild("a?c"), false},
      {"% inside", Wild("a%c"), false},
      {"* at the end", Wild("a*"), false},
      {"ignoring case", Wild("abc", false), false},
      {"a case key", caseKey, false},
  };
  const VorTag tags[] = {kVorTestTextTag, kVorObjectIDTag, kVorNullTag};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key->canPosition(), c.positions);
    // As an AND term behind a term on another tag: it leads only when it
    // can position.
    TVorSwizzler<CVorAndKey> both(new CVorAndKey);
    both->setFlag(kVorKeyReorderable, true);
    TVorSwizzler<CVorKey> other(new TVorKey<PVorStringPtrType>());
    other->setTag(kVorTestXTag);
    both->addTerm(other.get(), -1);
    both->addTerm(c.key.get(), -1);
    bool answer = !c.positions;
    CVorCollection::KeyManager(&answer, kVorCanServeSelector, both.get(), tags, nullptr);
    EXPECT_EQ(answer, c.positions);
    EXPECT_EQ(both->getLeadingCount(), c.positions ? 1 : 0);
  }
}

TEST_F(VorWildKeyTest, StoredKeysReadBackAsTheSameKind) {
  struct Case {
    const char* name;
    TVorSwizzler<CVorKey> key;
    VorClassID storedID;
    const char* text;
  };
  TVorSwizzler<CVorKey> caseKey(new CVorStringCaseKey(kVorTestTextTag, "Case"));
  const Case cases[] = {
      {"case key", caseKey, CVorStringCaseKey::kClassID, "Case"},
      {"wildcard key", Wild("*lead"), CVorWildKey::kClassID, "*lead"},
      {"plain wildcard key", Wild("in?side", false), CVorWildKey::kClassID, "in?side"},
  };
  for (bool throughFilter : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (throughFilter ? " through a filter" : ""));
      VorKeyRoundTrip trip = VorKeyWriteAndRead(c.key, throughFilter);
      EXPECT_EQ(VorLong(trip.bytes.size()), c.key->getFileLength(nullptr));
      EXPECT_EQ(trip.consumed, trip.bytes.size());
      ASSERT_GE(trip.bytes.size(), 4u);
      VorClassID id = VorClassID(trip.bytes[0] | trip.bytes[1] << 8 | trip.bytes[2] << 16 |
                                 VorClassID(trip.bytes[3]) << 24);
      EXPECT_EQ(id, c.storedID);
      ASSERT_NE(trip.key, nullptr);
      EXPECT_EQ(typeid(*trip.key.get()), typeid(*c.key.get()));
      auto* read = static_cast<TVorKey<PVorStringPtrType>*>(trip.key.get());
      EXPECT_STREQ(read->value(), c.text);
      EXPECT_TRUE(read->ownsText());
      EXPECT_EQ(read->getTag(), c.key->getTag());
      EXPECT_EQ(read->hasFlag(kVorKeyCaseSensitive), c.key->hasFlag(kVorKeyCaseSensitive));
      // Flag 24 is worked out again from the pattern read.
      EXPECT_EQ(read->hasFlag(kVorKeyCannotPosition), c.key->hasFlag(kVorKeyCannotPosition));
      EXPECT_EQ(read->canPosition(), c.key->canPosition());
    }
  }
}

TEST_F(VorWildKeyTest, KeysComeFromTheStringKeyPool) {
  CVorKeyPool& pool = TVorKey<PVorStringPtrType>::FPool;
  pool.clear();
  {
    CVorSwizzler made;
    CVorWildKey::New(made);
    CVorSwizzler other;
    CVorStringCaseKey::New(other);
    EXPECT_NE(dynamic_cast<CVorWildKey*>(made.get()), nullptr);
    EXPECT_NE(dynamic_cast<CVorStringCaseKey*>(other.get()), nullptr);
  }
  EXPECT_EQ(pool.getCount(), 2);  // both blocks went back to the String key's pool
  TVorSwizzler<CVorKey> reused(new CVorWildKey(kVorTestTextTag, "x"));
  EXPECT_EQ(pool.getCount(), 1);
}

}  // namespace
