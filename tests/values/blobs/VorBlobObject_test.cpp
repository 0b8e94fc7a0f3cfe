// Blob objects: the class, its record and start-up row, and a blob object
// stored in a database, reopened, changed and removed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "tests/database/support/VorObjectTestSupport.h"
#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobObject.h"

namespace {

// The class tests look at what is registered for blob objects: the meta class, the member record
// and a factory whose objects own their blob. The database test then takes two objects through
// storing, reopening, changing and removing, and lets go of its references before reopening so
// that the next load has to come from the file. Fill and Bytes are its two ends: one replaces the
// bytes of a blob, the other asks getBlob for them and turns a null answer into an empty string.
std::string Bytes(const EVorBlob& blob) {
  const char* bytes = blob.getBlob();
  return bytes == nullptr ? std::string() : std::string(bytes, size_t(blob.getLength()));
}

// The length is the text's size without a terminator, so zero bytes inside the text are kept and
// Bytes gives back exactly what went in.
void Fill(CVorBlob* object, const std::string& text) {
  object->blob().createBlob(text.data(), VorLong(text.size()));
}

TEST(VorBlobObjectClass, ClassRecordAndFactoryRow) {
  CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(CVorBlob::kClassID);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->getName(), "CVorBlob");
  EXPECT_EQ(meta->getMemberList(), CVorBlob::FMembers);
  EXPECT_EQ(meta->getFactory(), &CVorBlob::New);
  EXPECT_GT(meta->getIndexCount(), 0) << "the object-ID index";

  ASSERT_NE(CVorBlob::FMembers, nullptr);
  EXPECT_STREQ(CVorBlob::FMembers->getName(), "CVorBlob");
  CVorMember* blob = CVorBlob::FMembers->getEmbeddedMemberByTag(CVorBlob::kBlobTag);
  ASSERT_NE(dynamic_cast<CVorBlobMember*>(blob), nullptr);
  EXPECT_STREQ(blob->getName(), "Blob");
  EXPECT_NE(CVorBlob::FMembers->getEmbeddedMemberByTag(kVorObjIDTag), nullptr) << "the persistent base's members";

  CVorSwizzler fresh;
  CVorBlob::New(fresh);
  auto* object = dynamic_cast<CVorBlob*>(fresh.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getClassID(), CVorBlob::kClassID);
  EXPECT_EQ(object->getMembers(), &CVorBlob::FMembers);
  // The blob reaches the database through its owner, so it must point at the object that contains
  // it.
  EXPECT_EQ(object->blob().getOwner(), object);
  EXPECT_FALSE(object->blob().getStreamFlag());
  EXPECT_EQ(object->blob().getLength(), 0);
  // The member answers the object's own blob.
  EVorBlob* answered = nullptr;
  // 0xE2 is the upper byte of the blob data type 0xE2C0; asking for it yields the field's address,
  // not a copy of its bytes.
  ASSERT_TRUE(blob->getValue(object, 0xE2, &answered));
  EXPECT_EQ(answered, &object->blob());
}

// A derived class's members follow the blob; its record is not renamed.
TEST(VorBlobObjectClass, DerivedRecordKeepsItsMembersAfterTheBlob) {
  // The offset 200 is not applied to an object here: the test only looks the members up by tag.
  auto* extra = new CVorRecordMember(CVorMember::GetByDataType(0x5AC0, 200, 0x5AC0DE01u, "Extra"), 0, "");
  CVorRecordMember* record = CVorBlob::CreateMetadata(extra, 0x7E5B0001u);
  ASSERT_NE(record, nullptr);
  EXPECT_STRNE(record->getName(), "CVorBlob");
  EXPECT_NE(record->getEmbeddedMemberByTag(CVorBlob::kBlobTag), nullptr);
  EXPECT_NE(record->getEmbeddedMemberByTag(0x5AC0DE01u), nullptr);
  EXPECT_NE(record->getEmbeddedMemberByTag(kVorObjIDTag), nullptr);
}

class VorBlobObjectTest : public VorObjectTest {};

TEST_F(VorBlobObjectTest, StoredReopenedChangedAndRemoved) {
  std::string big(5000, '\0');
  // The pattern repeats after 251 bytes, a prime, so a block of a power-of-two size read from the
  // wrong place would not match. It starts 7, 38, 69 and contains zero bytes too.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 31 + 7) % 251);
  TVorSwizzler<CVorBlob> one(new CVorBlob);
  TVorSwizzler<CVorBlob> empty(new CVorBlob);
  Fill(one.get(), big);
  db->addObject(one, false, nullptr);
  db->addObject(empty, false, nullptr);
  // The IDs are copied out now because the objects are released before the database is reopened.
  const VorObjectID oneID = one->getID();
  const VorObjectID emptyID = empty->getID();
  ASSERT_NE(oneID, emptyID);
  one = nullptr;
  empty = nullptr;

  Reopen();
  TVorSwizzler<CVorPersistBase> found = Load(CVorBlob::kClassID, oneID);
  auto* back = dynamic_cast<CVorBlob*>(found.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->blob().getLength(), VorLong(big.size()));
  EXPECT_NE(back->blob().getMark(), 0u) << "the bytes live in an extent of their own";
  EXPECT_EQ(Bytes(back->blob()), big);
  TVorSwizzler<CVorPersistBase> foundEmpty = Load(CVorBlob::kClassID, emptyID);
  auto* backEmpty = dynamic_cast<CVorBlob*>(foundEmpty.get());
  ASSERT_NE(backEmpty, nullptr);
  EXPECT_EQ(backEmpty->blob().getLength(), 0);
  EXPECT_EQ(backEmpty->blob().getBlob(), nullptr);

  // Changed to a shorter run, the new bytes come back.
  Fill(back, "short");
  // The test makes no commit of its own, so the change has to reach the file through the release
  // and Reopen. back is a plain pointer to what found holds and is no good once found is cleared.
  found = nullptr;
  foundEmpty = nullptr;
  back = nullptr;
  Reopen();
  found = Load(CVorBlob::kClassID, oneID);
  back = dynamic_cast<CVorBlob*>(found.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Bytes(back->blob()), "short");

  // found still holds the object during this call, since back does not keep it alive.
  db->removeObject(back, false);
  found = nullptr;
  ASSERT_NE(db->commit(0, false, nullptr), 0);
  EXPECT_EQ(Load(CVorBlob::kClassID, oneID), nullptr);
  EXPECT_NE(Load(CVorBlob::kClassID, emptyID), nullptr);
}

}  // namespace
