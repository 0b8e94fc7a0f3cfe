// Slot arrays kept in blobs: the three numbers after the blob's place, their
// members, their copy, and damaged numbers.
#include "values/blobs/VorBlobArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/VorRecordMember.h"
#include "tests/support/VorFailure.h"
#include "tests/values/support/VorBlobTestSupport.h"

namespace {

// Checks the numbers a slot array keeps beside its blob. Delta, count and slots are stored as
// three 4-byte numbers, low byte first, after the 8 bytes of the blob's mark and length. The tests
// write and read such records through the fixture's file at position 100, feed in damaged ones,
// and reach the count through the array's member record.
typedef std::vector<uint8_t> Bytes;

class VorBlobArrayTest : public VorBlobsTest {};

TEST_F(VorBlobArrayTest, TheNumbersFollowTheBlobsPlace) {
  EVorBlobArrayBase array(nullptr, false);
  array.setDelta(8);
  array.setCount(2);
  array.setSlots(8);
  Bytes written = file.written(100, [&](CVorStream* s) { array.writeObject(s, 0); });
  // No blob was created yet, so mark and length are zero; then come delta 8, count 2 and slots 8,
  // 20 bytes in all.
  EXPECT_EQ(written, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0}));

  EVorBlobArrayBase back(nullptr, false);
  EXPECT_EQ(file.read(100, written, [&](CVorStream* s) { back.readObject(s, 0); }), 20u);
  EXPECT_EQ(back.getDelta(), 8);
  EXPECT_EQ(back.getCount(), 2);
  EXPECT_EQ(back.getSlots(), 8);

  array.createBlob("0123456789abcdef", 16);
  EVorBlobArrayBase copy(array);
  EXPECT_EQ(copy.getCount(), 2);
  EXPECT_EQ(VorLoadedBytes(copy), "0123456789abcdef");
}

TEST_F(VorBlobArrayTest, DamagedNumbersAreABadRecord) {
  // Each record has its full 20 bytes, so the refusal comes from the numbers and not from a short
  // read. The last one's count, 0x80000000, is the lowest 32-bit value.
  const Bytes kDamaged[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},  // delta < 0
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0},              // count > slots
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x80, 4, 0, 0, 0},           // count < 0
  };
  for (const Bytes& record : kDamaged) {
    EVorBlobArrayBase array(nullptr, false);
    EXPECT_EQ(VorFailureMessage([&] { file.read(100, record, [&](CVorStream* s) { array.readObject(s, 0); }); }),
              "Bad blob array record!");
    // The second record holds a count of 5, which must not stay in the array after the failure.
    EXPECT_EQ(array.getCount(), 0);
  }
}

TEST(VorBlobArray, CreateMetadataListsTheBlobMembersThenTheNumbers) {
  CVorRecordMember* record = EVorBlobArrayBase::CreateMetadata(0, 0xE0C00007u, "Array", nullptr);
  std::vector<std::string> names;
  for (CVorMember* m = record->getEmbeddedMembers(); m != nullptr; m = m->getNext()) names.push_back(m->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"Blob Mark", "Blob Length", "Blob Data", "Array Delta",
                                             "Array Count", "Array Slots"}));
  EVorBlobArrayBase array(nullptr, false);
  array.setCount(3);
  VorLong count = 0;
  EXPECT_TRUE(record->getEmbeddedMemberByTag(EVorBlobArrayBase::kCountTag)->getValue(&array, kVorLongType, &count));
  EXPECT_EQ(count, 3);
  // The caller owns the record; its embedded members were only walked and are not deleted one by
  // one.
  delete record;
}

}  // namespace
