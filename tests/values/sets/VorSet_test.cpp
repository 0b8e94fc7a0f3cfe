// The set record: construction, the stored length and the stored form in
// every format version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "runtime/VorFormat.h"
#include "storage/VorFilter.h"
#include "tests/fuzz/support/VorSetFuzz.h"
#include "tests/database/support/VorDatabaseTestSupport.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "tests/types/support/VorValueTestStream.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"

namespace {

using Bytes = std::vector<uint8_t>;

class VorSetRecordTest : public VorSetTest {};

// The derivations of the leaf class and the order at construction.
TEST_F(VorSetRecordTest, ConstructionDerivesLeafClassAndOrder) {
  struct Case {
    const char* name;
    bool byOrder;  // the order form (null pointer) or the sort-tag form
    VorTag sortTag;
    VorClassID leaf;
    VorClassID wantLeaf;  // 0: GetIDByDBNClassIDNTag of the element class and the first tag
    std::vector<VorTag> wantOrder;
  };
  const Case cases[] = {
      {"no order, no leaf", true, 0, 0, 0, {kVorIDTag}},
      {"null tag, no leaf", false, kVorNullTag, 0, CVorIDList::kClassID, {kVorIDTag}},
      {"null tag, ID list given", false, kVorNullTag, CVorIDList::kClassID, CVorIDList::kClassID, {kVorNullTag}},
      {"value tag, no leaf", false, kVorSetValueTag, 0, 0, {kVorSetValueTag}},
      {"value tag, leaf given", false, kVorSetValueTag, kVorTestInvertedLeafID, kVorTestInvertedLeafID,
       {kVorSetValueTag}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<VorSetHolder> owner(new VorSetHolder);
    owner->setParent(db.get());
    EVorSet set = c.byOrder
                      ? EVorSet(owner.get(), kVorSetElementID, c.leaf, static_cast<const CVorOrder*>(nullptr),
                                true, false, true)
                      : EVorSet(owner.get(), kVorSetElementID, c.leaf, c.sortTag, true, false, true);
    VorClassID want = c.wantLeaf != 0 ? c.wantLeaf
                                      : CVorIndexID::GetIDByDBNClassIDNTag(db.get(), kVorSetElementID,
                                                                          c.wantOrder[0], 0);
    EXPECT_EQ(set.getLeafClassID(), want);
    ASSERT_EQ(set.getOrder().getCount(), VorShort(c.wantOrder.size()));
    for (size_t i = 0; i < c.wantOrder.size(); ++i) EXPECT_EQ(set.getOrder().getTag(VorShort(i)), c.wantOrder[i]);
    EXPECT_EQ(set.getFlags(), EVorSet::kDuplicatesFlag | EVorSet::kUseCountFlag);
    EXPECT_EQ(set.getTag(), EVorSet::kSetTag);
    EXPECT_EQ(set.getCount(), 0);
    EXPECT_EQ(set.getTargetLocation().getOwner(), owner.get());
    EXPECT_EQ(set.getMark(), 0u);
  }
  // An order whose first tag is the null tag gets the ID tag in its place.
  CVorOrder order;
  order.addTag(kVorNullTag);
  order.addTag(kVorSetValueTag);
  EVorSet set(nullptr, kVorSetElementID, 0, &order, false, true, false);
  EXPECT_EQ(set.getLeafClassID(), CVorIDList::kClassID);
  ASSERT_EQ(set.getOrder().getCount(), 2);
  EXPECT_EQ(set.getOrder().getTag(0), kVorIDTag);
  EXPECT_EQ(set.getOrder().getTag(1), kVorSetValueTag);
  EXPECT_EQ(set.getFlags(), EVorSet::kRandomFlag);
}

CVorFormat Format(VorULong version, bool flags, VorLong markSize = 4) {
  return CVorFormat(0, version, false, flags, flags, flags, 16, 8, markSize, 4, 4);
}

TEST(VorSetLength, FollowsTheFormat) {
  struct Case {
    VorULong version;
    bool flags;
    VorLong markSize;
    VorULong length;
  };
  // Head 8 (12 with wide marks), count 4; then the order (20, or one tag
  // in old forms), the element class 4, the flags 2, the target 4. The
  // current form always writes its order and element class, so it counts
  // them whatever the flags say.
  const Case cases[] = {
      {0x600, true, 4, 42}, {0x600, true, 8, 46}, {0x600, false, 4, 42}, {0x501, true, 4, 26},
      {0x500, true, 4, 22}, {0x4FF, true, 4, 20},  {0x4FF, false, 4, 12},
  };
  EVorSet set(nullptr, kVorPersistID, CVorIDList::kClassID, kVorNullTag, false, false, false);
  for (const Case& c : cases) {
    CVorFormat format = Format(c.version, c.flags, c.markSize);
    EXPECT_EQ(set.getFileLength(&format), c.length) << std::hex << c.version << " " << c.flags << " " << c.markSize;
  }
}

class VorSetStoredFormTest : public ::testing::Test {
 protected:
  // A set with every field set: count 3, two order tags, both flags, a
  // target location ID, a Mark.
  static void Fill(EVorSet& set) {
    set.fCount = 3;
    CVorOrder order;
    order.addTag(kVorSetValueTag);
    order.addTag(kVorIDTag);
    set.fOrder = order;
    set.fFlags |= EVorSet::kRandomFlag | EVorSet::kDuplicatesFlag;
    set.fTarget.setStoredID(0x2F);
    set.setMark(0x1234);
  }
  Bytes Write(const EVorSet& set, CVorFormat* format) {
    file.stream.setOutputFormat(format);
    return file.written(4096, [&](CVorStream* s) { set.writeObject(s, 0); });
  }
  VorULong Read(EVorSet& set, CVorFormat* format, const Bytes& bytes) {
    file.stream.setInputFormat(format);
    return file.read(4096, bytes, [&](CVorStream* s) { set.readObject(s, 0); });
  }

  VorTestFile file;
};

TEST_F(VorSetStoredFormTest, CurrentFormBytesAndRoundTrip) {
  CVorFormat format = Format(0x600, true);
  EVorSet set(nullptr, kVorSetElementID, CVorIDList::kClassID, kVorNullTag, false, false, false);
  Fill(set);
  Bytes want;
  VorPut32(want, 0x1234);                // Mark
  VorPut32(want, CVorIDList::kClassID);  // leaf class
  VorPut32(want, 3);                     // count
  VorPut16(want, 2);                     // order: the tag count, then the tags
  VorPut32(want, kVorSetValueTag);
  VorPut32(want, kVorIDTag);
  VorPut32(want, kVorSetElementID);
  want.push_back(0xFF);  // random
  want.push_back(0xFF);  // duplicates
  VorPut32(want, 0x2F);  // target location ID
  const Bytes bytes = Write(set, &format);
  EXPECT_EQ(bytes, want);
  EXPECT_LE(bytes.size(), set.getFileLength(&format));

  EVorSet back(nullptr, 0, 0, kVorNullTag, false, false, false);
  EXPECT_EQ(Read(back, &format, bytes), bytes.size());
  EXPECT_EQ(back.getMark(), 0x1234u);
  EXPECT_EQ(back.getLeafClassID(), CVorIDList::kClassID);
  EXPECT_EQ(back.getCount(), 3);
  ASSERT_EQ(back.getOrder().getCount(), 2);
  EXPECT_EQ(back.getOrder().getTag(0), kVorSetValueTag);
  EXPECT_EQ(back.getOrder().getTag(1), kVorIDTag);
  EXPECT_EQ(back.getObjClassID(), kVorSetElementID);
  EXPECT_TRUE(back.isRandom());
  EXPECT_TRUE(back.allowsDuplicates());
  EXPECT_EQ(back.getTargetLocation().getStoredID(), 0x2F);
}

TEST_F(VorSetStoredFormTest, OldFormBytesUseTheOldNumbering) {
  CVorFormat format = Format(0x500, true);
  EVorSet set(nullptr, kVorPersistID, CVorIDList::kClassID, kVorNullTag, false, false, false);
  Fill(set);
  Bytes want;
  VorPut32(want, 3);       // count
  VorPut32(want, 0x1234);  // Mark
  VorPut32(want, 11);      // CVorIDList in the old numbering
  VorPut32(want, kVorSetValueTag);  // the order's first tag alone
  VorPut32(want, 1);       // CVorPersist in the old numbering
  want.push_back(0xFF);
  want.push_back(0xFF);    // no target location before 0x501
  const Bytes bytes = Write(set, &format);
  EXPECT_EQ(bytes, want);
  EXPECT_EQ(bytes.size(), set.getFileLength(&format));

  EVorSet back(nullptr, 0, 0x81C20082, kVorNullTag, false, false, false);
  back.fTarget.setStoredID(0x51);
  EXPECT_EQ(Read(back, &format, bytes), bytes.size());
  EXPECT_EQ(back.getLeafClassID(), CVorIDList::kClassID);
  EXPECT_EQ(back.getObjClassID(), kVorPersistID);
  ASSERT_EQ(back.getOrder().getCount(), 1);
  EXPECT_EQ(back.getOrder().getTag(0), kVorSetValueTag);
  EXPECT_TRUE(back.isRandom() && back.allowsDuplicates()) << "0x500 stores the flags";
  EXPECT_EQ(back.getTargetLocation().getStoredID(), 0x51) << "but not the target location";
}

// Reading an old format keeps what the format does not store: 0x4FF and
// below neither flag (nor the target), a format without the optional
// items the ID list, an empty order and any element class.
TEST_F(VorSetStoredFormTest, OldFormatsKeepWhatTheyDoNotStore) {
  CVorFormat format = Format(0x4FF, false);
  Bytes bytes;
  VorPut32(bytes, 5);       // count
  VorPut32(bytes, 0x4000);  // Mark
  EVorSet back(nullptr, kVorSetElementID, 0x81C20082, kVorSetValueTag, true, true, false);
  back.fTarget.setStoredID(0x51);
  EXPECT_EQ(Read(back, &format, bytes), bytes.size());
  EXPECT_EQ(back.getCount(), 5);
  EXPECT_EQ(back.getMark(), 0x4000u);
  EXPECT_EQ(back.getLeafClassID(), CVorIDList::kClassID);
  EXPECT_EQ(back.getOrder().getCount(), 0);
  EXPECT_EQ(back.getObjClassID(), kVorPersistID);
  EXPECT_TRUE(back.isRandom() && back.allowsDuplicates());
  EXPECT_EQ(back.getTargetLocation().getStoredID(), 0x51);
}

TEST_F(VorSetStoredFormTest, BadValuesAreRefused) {
  struct Case {
    const char* name;
    VorULong version;
    uint32_t leaf;
    uint32_t count;
  };
  const Case cases[] = {
      {"leaf class that names no index node", 0x600, 0x7E5E0001u, 1},
      {"negative count", 0x600, CVorIDList::kClassID, 0x80000000u},
      {"old leaf class that names no index node", 0x500, 1, 1},
      {"old negative count", 0x500, 11, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVorFormat format = Format(c.version, true);
    Bytes bytes;
    if (c.version > 0x5FF) {
      VorPut32(bytes, 0x100);
      VorPut32(bytes, c.leaf);
      VorPut32(bytes, c.count);
      VorPut16(bytes, 0);
    } else {
      VorPut32(bytes, c.count);
      VorPut32(bytes, 0x100);
      VorPut32(bytes, c.leaf);
      VorPut32(bytes, kVorIDTag);
    }
    VorPut32(bytes, 1);
    for (int i = 0; i < 8; ++i) bytes.push_back(0);
    EVorSet back(nullptr, 0, 0, kVorNullTag, false, false, false);
    VorExpectFails([&] { Read(back, &format, bytes); }, "Bad set record!");
  }
}

TEST_F(VorSetStoredFormTest, OldFormReleasesTheLoadedRootCurrentFormKeepsIt) {
  for (VorULong version : {0x600u, 0x500u}) {
    CVorFormat format = Format(version, true);
    EVorSet set(nullptr, kVorPersistID, CVorIDList::kClassID, kVorNullTag, false, false, false);
    const Bytes bytes = Write(set, &format);
    TVorSwizzler<CVorCollection> root(new CVorIDList);
    set.fRoot = root;
    Read(set, &format, bytes);
    EXPECT_EQ(set.getLoadedRoot(), version > 0x5FF ? root.get() : nullptr) << std::hex << version;
    set.fRoot = nullptr;
  }
}

// A filter stream carries neither Mark, order, flags nor target; a set
// with members would end with its entries, which fail clearly.
TEST(VorSetFilterForm, CarriesTheClassesAndTheCount) {
  VorValueTestStream out(true);
  EVorSet set(nullptr, kVorSetElementID, CVorIDList::kClassID, kVorNullTag, true, true, false);
  set.setMark(0x40);
  set.writeObject(&out, 0);
  ASSERT_EQ(out.chunks.size(), 3u);
  EXPECT_EQ(out.chunks[1].tag, EVorSet::kCountTag);
  EXPECT_EQ(out.chunks[2].tag, EVorSet::kElementClassTag);
  EVorSet back(nullptr, 0, 0x81C20082, kVorNullTag, false, false, false);
  back.readObject(&out, 0);
  EXPECT_EQ(back.getLeafClassID(), CVorIDList::kClassID);
  EXPECT_EQ(back.getObjClassID(), kVorSetElementID);
  EXPECT_EQ(back.getCount(), 0);

  // Without an entries writer nothing is half written.
  set.fCount = 2;
  auto* writer = EVorSet::WriteSetEntriesPtr;
  EVorSet::WriteSetEntriesPtr = nullptr;
  VorValueTestStream none(true);
  VorExpectFails([&] { set.writeObject(&none, 0); }, "OS Error!");
  EVorSet::WriteSetEntriesPtr = writer;
  EXPECT_TRUE(none.chunks.empty()) << "nothing half written";
  // A record with a count of 2 whose list holds no item is refused.
  VorValueTestStream filtered(true);
  set.fCount = 0;
  set.writeObject(&filtered, 0);
  filtered.bytes[4] = 2;
  VorExpectFails([&] { back.readObject(&filtered, 0); }, "Bad set record!");
}

// The body of the set-record fuzz target over seeded inputs: every format
// reads the owner records it writes, and damaged, cut and random bytes
// fail only clearly. With VOR_SET_SEEDS=<folder> the records are written
// there as the target's seeds.
TEST(VorSetRecords, ReadTheirOwnBytesAndFailOnlyClearly) {
  const char* seeds = std::getenv("VOR_SET_SEEDS");
  std::mt19937 random(2801);
  for (int byte = 0; byte < 256; ++byte) {
    for (uint32_t count : {0u, 3u}) {
      std::vector<uint8_t> record = VorFuzzSetRecord(uint8_t(byte), count);
      EXPECT_EQ(VorFuzzSetRead(record.data(), record.size()), 1) << byte << " " << count;
      if (seeds != nullptr && count == 3 && byte % 37 == 0) {
        std::ofstream out(std::string(seeds) + "/seed-" + std::to_string(byte), std::ios::binary);
        out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
      }
      for (size_t length = 1; length < record.size(); length += 3) VorFuzzSetRead(record.data(), length);
      for (int flip = 0; flip < 8; ++flip) {
        std::vector<uint8_t> damaged = record;
        damaged[1 + random() % (damaged.size() - 1)] = uint8_t(random());
        VorFuzzSetRead(damaged.data(), damaged.size());
      }
    }
  }
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> bytes(1 + random() % 120);
    for (uint8_t& b : bytes) b = uint8_t(random());
    VorFuzzSetRead(bytes.data(), bytes.size());
  }
}

}  // namespace
