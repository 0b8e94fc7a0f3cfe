// The string compare all string keys share: objects and fixed-text index
// entries, the whole-text compare of full entries (in the index's own width,
// and before the object is let go), missing values, and blob indexes.
#include "query/VorTypeKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/query/support/VorTextKeys.h"
#include "tests/support/VorFailure.h"

namespace {

// Real string keys on the test object's text: they answer the ordering of
// the shared string compare.
CVorKey* CTextKey(const char* text) { return new CVorTestStringKey(kVorTestTextTag, text); }
CVorKey* CTextKey(const char16_t* text) { return new CVorTestUnicodeKey(kVorTestTextTag, text); }

TVorSwizzler<CVorKeyTestObject> Text(const std::string& text) {
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  object->fHasText = true;
  object->fText = text;
  object->fWide = std::u16string(text.begin(), text.end());
  return object;
}

const std::string k32(32, 'a');  // exactly what a fixed entry holds

class VorTypeKeyTest : public VorKeysTest {};

TEST_F(VorTypeKeyTest, ObjectsCompareTheirWholeText) {
  TVorSwizzler<CVorKey> key(CTextKey("mid"));
  TVorSwizzler<CVorKey> wide(CTextKey(u"mid"));
  struct Case {
    const char* text;
    VorLong answer;
  };
  for (const Case& c : {Case{"abc", 1}, Case{"mid", 2}, Case{"zed", 4}, Case{"middle", 4}}) {
    EXPECT_EQ(key->compare(Text(c.text), -1, nullptr), c.answer) << c.text;
    EXPECT_EQ(wide->compare(Text(c.text), -1, nullptr), c.answer) << c.text;
  }
}

TEST_F(VorTypeKeyTest, FullFixedEntriesAreComparedAgainWithTheWholeText) {
  for (VorClassID nodeClass : {0x81940080u, 0x81B40080u}) {  // 8-bit and 16-bit fixed texts
    bool wideIndex = nodeClass == 0x81B40080u;
    CVorKeyTestNode node(nodeClass);
    node.freshObjects = true;  // the object lives only as long as it is held
    node.addEntry(Text(k32 + "b"));  // the entry holds the 32 a's only
    node.addEntry(Text(k32));
    node.addEntry(Text("aaa"));
    TVorSwizzler<CVorKey> key(wideIndex ? CTextKey(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
                                         : CTextKey(k32.c_str()));
    SCOPED_TRACE(wideIndex ? "16-bit index" : "8-bit index");
    // Entry 0 agrees in its 32 characters, its object's text goes on.
    EXPECT_EQ(key->compare(&node, 0, nullptr), 4);
    EXPECT_EQ(node.objectCalls, 1);
    EXPECT_EQ(key->compare(&node, 1, nullptr), 2);
    EXPECT_EQ(node.objectCalls, 2);
    EXPECT_EQ(key->compare(&node, 2, nullptr), 1);  // not full: no second look
    EXPECT_EQ(node.objectCalls, 2);
  }
}

TEST_F(VorTypeKeyTest, AnObjectFirstMissingIsAskedForOnceMore) {
  CVorKeyTestNode node(0x81940080u);
  node.addEntry(Text(k32 + "b"));
  node.emptyObjectCalls = 1;
  TVorSwizzler<CVorKey> key(CTextKey(k32.c_str()));
  EXPECT_EQ(key->compare(&node, 0, nullptr), 4);
  EXPECT_EQ(node.objectCalls, 2);
  // Never an object: the 32 characters agree, so equal.
  node.emptyObjectCalls = 100;
  EXPECT_EQ(key->compare(&node, 0, nullptr), 2);
}

TEST_F(VorTypeKeyTest, WidthsThatDifferAreComparedWhole) {
  // An 8-bit key on a 16-bit index: the entry's value comes converted, not
  // as the entry's own field, and is compared as it is.
  CVorKeyTestNode node(0x81B40080u);
  TVorSwizzler<CVorKeyTestObject> object = Text("abc");
  node.addEntry(object);
  TVorSwizzler<CVorKey> key(CTextKey("abc"));
  node.entries[0].text[3] = 0;
  EXPECT_EQ(key->compare(&node, 0, nullptr), 2);
  EXPECT_EQ(node.objectCalls, 0);
}

TEST_F(VorTypeKeyTest, MissingValuesOrderByTheKeysText) {
  TVorSwizzler<CVorKeyTestObject> none = VorKeyTestObject();  // no text
  for (bool wide : {false, true}) {
    TVorSwizzler<CVorKey> empty(wide ? CTextKey(u"") : CTextKey(""));
    TVorSwizzler<CVorKey> some(wide ? CTextKey(u"\u0100") : CTextKey("x"));
    EXPECT_EQ(empty->compare(none, -1, nullptr), 2);
    EXPECT_EQ(some->compare(none, -1, nullptr), 1);  // a 16-bit text is tested by its first unit
    // A key given no text holds the empty text: it no longer matches
    // everything, it lies below every other text.
    TVorSwizzler<CVorKey> null(wide ? CTextKey(static_cast<const char16_t*>(nullptr))
                                    : CTextKey(static_cast<const char*>(nullptr)));
    EXPECT_EQ(null->compare(Text("abc"), -1, nullptr), 4);
    EXPECT_EQ(null->compare(Text(""), -1, nullptr), 2);
  }
}

TEST_F(VorTypeKeyTest, BlobStringEntriesWithoutABlobAreMissing) {
  // The entries of blob-string indexes are compared through their blob
  // (tests/values/blobs/VorBlobKeyText_test.cpp); this node gives none.
  TVorSwizzler<CVorKey> key(CTextKey("abc"));
  TVorSwizzler<CVorKey> empty(CTextKey(""));
  for (VorClassID nodeClass : {0x81980080u, 0x81B80080u}) {
    CVorKeyTestNode node(nodeClass);
    node.addEntry(Text("abc"));
    EXPECT_EQ(key->compare(&node, 0, nullptr), 1);
    EXPECT_EQ(empty->compare(&node, 0, nullptr), 2);
  }
}

TEST_F(VorTypeKeyTest, TheBaseReadsTheNoValueFlagThenTheValue) {
  // Class ID, operation, tag were taken by readKey; what the key reads is
  // the no-value Boolean and, when it is false, the value.
  TVorTypeKey<PVorLongType> key(0, 9);
  EXPECT_EQ(key.getFileLength(nullptr), 20);
  VorULong consumed = VorKeyReadBytes({0x00, 0x2A, 0, 0, 0}, false, [&](CVorStream* s) {
    key.readObject(s, kVorTestXTag, kVorLessThan, kVorNullTag);
  });
  EXPECT_EQ(consumed, 5u);
  EXPECT_EQ(key.value(), 42);
  EXPECT_EQ(key.getTag(), kVorTestXTag);
  EXPECT_EQ(key.getOperation(), kVorLessThan);
  EXPECT_FALSE(key.hasFlag(kVorKeyNoValue));
  consumed = VorKeyReadBytes({0xFF, 0x2B, 0, 0, 0}, false, [&](CVorStream* s) {
    key.readObject(s, kVorTestXTag, kVorEqual, kVorNullTag);
  });
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(key.value(), 42);  // kept
  EXPECT_TRUE(key.hasFlag(kVorKeyNoValue));
}

}  // namespace
