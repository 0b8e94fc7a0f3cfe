// Blobs described as records: the members CreateMetadata builds, the bytes
// written after "Blob Data" (never at mark 0 of the file), the reading of
// the places, and the "Blob Data" member that is no value.
#include "values/blobs/VorBlobRecordMember.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/VorTypeMember.h"
#include "tests/support/VorFailure.h"
#include "tests/types/support/VorValueTestStream.h"
#include "tests/values/support/VorBlobTestSupport.h"
#include "values/blobs/VorBlob.h"

namespace {

// The record under test describes a blob by its mark, its length and a data member that stands for
// the buffer and takes no room in the stored record. Writing tests check two places, the eight
// bytes of the record and the bytes at the mark. Reading goes the other way: the record takes in
// mark and length, and getBlobData loads the bytes when they are asked for. Whether a blob has an
// owner, and whether that owner has a mark, decides if and when it gets an extent.
typedef std::vector<uint8_t> Bytes;

std::vector<std::string> Names(const CVorRecordMember* record) {
  std::vector<std::string> names;
  for (CVorMember* m = record->getEmbeddedMembers(); m != nullptr; m = m->getNext())
    names.push_back(m->getName());
  return names;
}

// A blob at offset 16 of its object.
struct Holder {
  // Must agree with the offset 16 given to CreateMetadata below, or the record would work on the
  // wrong bytes of the object.
  char pad[16] = {};
  EVorBlob blob;
  explicit Holder(CVorPersistBase* owner = nullptr) : blob(owner, false) {}
};

class VorBlobRecordMemberTest : public VorBlobsTest {
 protected:
  void TearDown() override {
    delete record;
    VorBlobsTest::TearDown();
  }
  // Built when the fixture is constructed, which is before SetUp, and anew for each test. The null
  // says that no members follow the blob's own.
  CVorRecordMember* record = EVorBlob::CreateMetadata(16, 0xE0C00005u, "Record", nullptr);
};

TEST_F(VorBlobRecordMemberTest, CreateMetadataBuildsMarkLengthAndData) {
  EXPECT_EQ(Names(record), (std::vector<std::string>{"Blob Mark", "Blob Length", "Blob Data"}));
  EXPECT_EQ(record->getOffset(), 16);
  EXPECT_EQ(record->getTag(), 0xE0C00005u);
  EXPECT_STREQ(record->getName(), "Record");
  auto* blobRecord = dynamic_cast<CVorBlobRecordMember*>(record);
  ASSERT_NE(blobRecord, nullptr);
  EXPECT_EQ(blobRecord->getDataMember(), record->getEmbeddedMemberByTag(EVorBlob::kDataTag));
  EXPECT_EQ(record->getEmbeddedTagDataType(EVorBlob::kMarkTag), 0xF2C0);
  EXPECT_EQ(record->getEmbeddedTagDataType(EVorBlob::kLengthTag), 0x5AC0);
  Holder object;
  EXPECT_EQ(record->getFileLength(&object, &format), 8);  // "Blob Data" is never stored
}

TEST_F(VorBlobRecordMemberTest, TheDataMemberNeitherGivesNorTakesThePointer) {
  Holder object;
  object.blob.createBlob("bytes", 5);
  char* before = object.blob.getBuffer();
  CVorMember* data = record->getEmbeddedMemberByTag(EVorBlob::kDataTag);
  VorLong asLong = 123;
  EXPECT_FALSE(data->getValue(&object.blob, kVorLongType, &asLong));
  EXPECT_EQ(asLong, 123);
  // The data member covers the blob's buffer pointer; storing 123 there would leave the blob
  // pointing at no buffer.
  EXPECT_FALSE(data->setValue(&object.blob, kVorLongType, &asLong));
  EXPECT_EQ(data->getValuePtr(&object.blob, kVorPointerType), nullptr);
  record->resetValue(&object, nullptr);  // the mark and length reset; the pointer stays whole
  EXPECT_EQ(object.blob.getBuffer(), before);
  Holder other;
  // Copying the pointer along with the mark and length would leave two blobs holding one buffer.
  record->update(&other, nullptr, &object);
  EXPECT_EQ(other.blob.getBuffer(), nullptr);
}

TEST_F(VorBlobRecordMemberTest, WritingPutsTheBytesAtTheirMarkWhateverTheDirtyFlag) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  Holder object(owner);
  object.blob.createBlob("REC", 3);
  // The owner already has the mark 2048, so createBlob took an extent at once, before any write.
  ASSERT_EQ(object.blob.getMark(), 4096u);
  // A write that skipped clean blobs would store the mark 4096 with nothing behind it.
  object.blob.setDirty(false);
  Bytes written = file.written(100, [&](CVorStream* s) { record->writeObject(&object, s); });
  // 0x1000 = 4096 with the low byte first, then the length 3.
  EXPECT_EQ(written, (Bytes{0x00, 0x10, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(FileBytes(4096, 3), (Bytes{'R', 'E', 'C'}));

  // Other streams: the length, then the bytes (no mark).
  VorValueTestStream other;
  record->writeObject(&object, &other);
  // A mark means nothing outside the database file, so the bytes themselves have to travel in this
  // stream.
  ASSERT_EQ(other.chunks.size(), 2u);
  EXPECT_EQ(other.chunks[0].tag, EVorBlob::kLengthTag);
  EXPECT_EQ(other.chunks[1].bytes, (Bytes{'R', 'E', 'C'}));
  EXPECT_EQ(other.chunks[1].tag, kVorNullTag);
}

TEST_F(VorBlobRecordMemberTest, BytesWithoutAnExtentAreNeverWrittenAtMarkZero) {
  // The start of the file, kept to compare at the end: a blob with mark 0 would overwrite it if
  // its bytes were written.
  const Bytes header = FileBytes(0, 8);
  // In a database the blob takes an extent first.
  TVorSwizzler<VorBlobOwner> holder;
  // This owner has no mark yet, so createBlob takes no extent and the write has to get one.
  Holder placed(NewOwner(holder));
  placed.blob.createBlob("abc", 3);
  Bytes written = file.written(100, [&](CVorStream* s) { record->writeObject(&placed, s); });
  EXPECT_EQ(written, (Bytes{0x00, 0x10, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(FileBytes(4096, 3), (Bytes{'a', 'b', 'c'}));
  // Without one nothing is written and the blob stays dirty.
  Holder nowhere;
  nowhere.blob.createBlob("xyz", 3);
  written = file.written(100, [&](CVorStream* s) { record->writeObject(&nowhere, s); });
  // The record still states the length 3 beside the mark 0. The dirty flag, checked below, is what
  // tells that the bytes have yet to be stored.
  EXPECT_EQ(written, (Bytes{0, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(FileBytes(0, 8), header);
  EXPECT_TRUE(nowhere.blob.isDirty());
}

TEST_F(VorBlobRecordMemberTest, ReadingTakesThePlaceAndRefusesADamagedOne) {
  PutBytes(4000, "abcd");
  TVorSwizzler<VorBlobOwner> holder;
  Holder object(NewOwner(holder, 2048));
  file.read(100, {0xA0, 0x0F, 0, 0, 4, 0, 0, 0}, [&](CVorStream* s) { record->readObject(&object, s, nullptr); });
  EXPECT_EQ(object.blob.getMark(), 4000u);
  EXPECT_EQ(object.blob.getBuffer(), nullptr);
  const char* bytes = nullptr;
  static_cast<CVorBlobRecordMember*>(record)->getBlobData(&object, &bytes);
  EXPECT_EQ(std::string(bytes, 4), "abcd");
  // Another place drops the loaded bytes; a negative length is damage.
  file.read(100, {0, 0, 0, 0, 4, 0, 0, 0}, [&](CVorStream* s) { record->readObject(&object, s, nullptr); });
  // The length is 4 as before but the mark went from 4000 to 0, so a change of mark alone is
  // enough to drop the buffer.
  EXPECT_EQ(object.blob.getBuffer(), nullptr);
  EXPECT_EQ(VorFailureMessage([&] {
              file.read(100, {0xA0, 0x0F, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                        [&](CVorStream* s) { record->readObject(&object, s, nullptr); });
            }),
            "Bad blob record!");
  // The four 0xFF bytes are the length -1. The refused read leaves the blob empty and does not
  // keep that length.
  EXPECT_EQ(object.blob.getLength(), 0);
}

TEST_F(VorBlobRecordMemberTest, JoinMembersPutsTheChainInFrontOrMakesABlobRecord) {
  CVorMember* extra = new TVorTypeMember<PVorLongType>(0, 0x5AC00042u, "Extra");
  CVorRecordMember* made = CVorBlobRecordMember::JoinMembers(extra, nullptr);
  EXPECT_NE(dynamic_cast<CVorBlobRecordMember*>(made), nullptr);
  EXPECT_EQ(made->getTag(), kVorNullTag);
  CVorRecordMember* joined =
      EVorBlob::CreateMetadata(0, 0xE0C00006u, "Joined", made);
  // The record passed in as the tail is also the result, with the blob's members put in front of
  // Extra. It must therefore be deleted once, through either pointer.
  EXPECT_EQ(joined, made);
  EXPECT_EQ(Names(joined), (std::vector<std::string>{"Blob Mark", "Blob Length", "Blob Data", "Extra"}));
  delete joined;
}

}  // namespace
