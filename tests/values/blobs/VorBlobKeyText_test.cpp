// String keys on blob-string index entries: the entry's blob compared whole
// through the keys' string compare, held busy, read only within its bytes,
// and missing when it has no text.
#include "values/blobs/VorBlobKeyText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "query/VorKeyNodeSeams.h"
#include "tests/query/support/VorTextKeys.h"
#include "tests/values/support/VorBlobTestSupport.h"

namespace {

// Real string keys on a blob-string member's tag.
class TextKey : public CVorTestStringKey {
 public:
  // Both key classes use the tag 0x98C00001; the seam below ignores the tag it is passed, so only
  // the value type decides whether an entry answers.
  explicit TextKey(const char* text) : CVorTestStringKey(0x98C00001u, text) {}
};
class WideKey : public CVorTestUnicodeKey {
 public:
  explicit WideKey(const char16_t* text) : CVorTestUnicodeKey(0x98C00001u, text) {}
};

// A blob-string index node whose entries are blobs, answered as values of
// type 0xE2 through the node seam.
class BlobNode : public CVorPersist {
 public:
  explicit BlobNode(VorClassID classID) : fClassID(classID) {}
  VorClassID getClassID() const override { return fClassID; }
  EVorBlob& add() {
    // The node is each blob's owner, so pinning a blob can reach the node. Holding the blobs by
    // pointer keeps their addresses valid while the vector grows.
    entries.push_back(std::make_unique<EVorBlob>(this, false));
    return *entries.back();
  }
  VorClassID fClassID;
  std::vector<std::unique_ptr<EVorBlob>> entries;
};

class VorBlobKeyTextTest : public VorBlobsTest {
 protected:
  void SetUp() override {
    VorBlobsTest::SetUp();
    fSaved = VorGetKeyNodeSeams();
    // The cast is unchecked: while this seam is installed, every node a key compares must be a
    // BlobNode. An index past the entries throws from at().
    VorGetKeyNodeSeams().entryValue = [](const CVorPersistBase* node, VorLong index, VorTag,
                                         VorTypeCode type, void* value) {
      if (type != kVorBlobType) return false;
      *static_cast<EVorBlob**>(value) = static_cast<const BlobNode*>(node)->entries.at(size_t(index)).get();
      return true;
    };
    // No entry yields an object, so a compare has to get its answer from the entry's value.
    VorGetKeyNodeSeams().entryObject = [](TVorSwizzler<CVorPersistBase>& object, const CVorPersistBase*,
                                          VorLong) { object = nullptr; };
  }
  void TearDown() override {
    // The seams outlive the fixture; left in place, they would cast a later test's nodes to
    // BlobNode.
    VorGetKeyNodeSeams() = fSaved;
    VorBlobsTest::TearDown();
  }

 private:
  VorKeyNodeSeams fSaved{};
};

TEST_F(VorBlobKeyTextTest, EntriesOrderByTheirWholeText) {
  BlobNode node(0x81980080u);
  node.add().createBlob("abc", 4);
  node.add().createBlob("abd", 4);
  node.add().createBlob("ab", 3);
  node.add().createBlob("", 1);  // a lone terminator
  node.add();                    // empty: no text, missing
  TextKey abc("abc"), empty("");
  // The results read 1 for an entry before the key, 2 for equal and 4 for after. Against "abc",
  // "abd" gives 4 and "ab" gives 1. The missing text sorts like the empty one: before "abc", equal
  // to "".
  const VorLong kAgainstAbc[] = {2, 4, 1, 1, 1};
  const VorLong kAgainstEmpty[] = {4, 4, 4, 2, 2};
  for (VorLong i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(abc.compare(&node, i, nullptr), kAgainstAbc[i]);
    EXPECT_EQ(empty.compare(&node, i, nullptr), kAgainstEmpty[i]);
    EXPECT_FALSE(node.entries[size_t(i)]->isBusy());
  }
  EXPECT_FALSE(node.isBusy());
}

TEST_F(VorBlobKeyTextTest, ADamagedEntryIsReadOnlyWithinItsBytes) {
  BlobNode node(0x81980080u);
  char* bytes = static_cast<char*>(std::malloc(4));
  // With no zero among the four bytes, a compare running to a terminator would leave the
  // allocation. "abcd" still equals the entry, and "abcde" finds it ending first, hence 1.
  std::memcpy(bytes, "abcd", 4);  // no terminator, no padding
  node.add().setBlob(bytes, 4);
  TextKey abcd("abcd"), longer("abcde");
  EXPECT_EQ(abcd.compare(&node, 0, nullptr), 2);
  EXPECT_EQ(longer.compare(&node, 0, nullptr), 1);
}

TEST_F(VorBlobKeyTextTest, SixteenBitKeysReadTheBlobAsUnits) {
  BlobNode node(0x81B80080u);
  EVorUnicode text;
  // Four units of two bytes make the 8; the terminator is not counted.
  text.setText(u"wide", 8);
  node.add().update(&text);
  WideKey same(u"wide"), after(u"wider");
  EXPECT_EQ(same.compare(&node, 0, nullptr), 2);
  EXPECT_EQ(after.compare(&node, 0, nullptr), 1);
}

TEST_F(VorBlobKeyTextTest, AStoredEntryIsLoadedAndItsOwnerPinnedMeanwhile) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  PutBytes(4000, std::string("stored", 7));
  // The first four bytes are the place, low byte first: 0x0FA0 is 4000, where the bytes were put.
  // The next four are the length, 7, which includes the terminator that strcmp needs.
  file.read(100, {0xA0, 0x0F, 0, 0, 7, 0, 0, 0}, [&](CVorStream* s) { owner->fText.readObject(s, 0); });
  int result = 99;
  auto compare = [](const void* tested, const void* key, unsigned int) {
    return std::strcmp(static_cast<const char*>(tested), static_cast<const char*>(key));
  };
  EXPECT_TRUE(VorBlobKeyTextCompare(&owner->fText, false, compare, "stored", result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(owner->isBusy());
  // While comparing, the blob and its owner are busy.
  static bool sPinned;
  // Static, so the spy can reach them without a capture.
  static VorBlobOwner* sOwner;
  sOwner = owner;
  auto spy = [](const void*, const void*, unsigned int) {
    sPinned = sOwner->isBusy() && sOwner->fText.isBusy();
    return 0;
  };
  // Cleared first, so a true afterwards proves that the spy ran and saw both flags set.
  sPinned = false;
  VorBlobKeyTextCompare(&owner->fText, false, spy, "x", result);
  EXPECT_TRUE(sPinned);
}

}  // namespace
