// The version member across formats, and its copy under a change gate.
#include "objects/VorVersionMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Checks how the version member stores, reads and copies an object's version. The first test
// drives the member directly against a file in memory and switches the stream's formats between
// steps; the second runs update on two real objects and looks at what the database double
// recorded. The fixture supplies that database and restores the seams after each test.
class VorVersionMemberTest : public VorObjectsTest {};

TEST_F(VorVersionMemberTest, StoredOnlyInFormatsWhoseObjectsHaveVersion) {
  // With offset 0 the address of a plain VorULong can be passed as the object.
  CVorVersionMember member(0, kVorVersionTag, "Version");
  EXPECT_EQ(member.getDataType(), 0x58C2);
  VorTestFormat without(0x600, false), with(0x600, true), old(0x501, true);
  EXPECT_EQ(member.getFileLength(nullptr, &without), 0);
  EXPECT_EQ(member.getFileLength(nullptr, &with), 4);
  EXPECT_EQ(member.getFileLength(nullptr, nullptr), 0);

  VorULong version = 9;
  VorTestFile file;
  file.stream.setOutputFormat(&without);
  EXPECT_TRUE(file.written(0, [&](CVorStream* s) { member.writeObject(&version, s); }).empty());
  // The flag decides, not the format's version number: 0x501 still stores four bytes, lowest byte
  // first.
  file.stream.setOutputFormat(&old);
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&version, s); }),
            (VorTestFile::Bytes{9, 0, 0, 0}));

  file.stream.setInputFormat(&without);
  // The bytes are there but must not be consumed, and the 9 left in the variable must be
  // overwritten.
  EXPECT_EQ(file.read(40, {7, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&version, s, nullptr); }), 0u);
  EXPECT_EQ(version, 1u);  // reads as 1
  file.stream.setInputFormat(&with);
  EXPECT_EQ(file.read(40, {7, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&version, s, nullptr); }), 4u);
  EXPECT_EQ(version, 7u);
  file.stream.setInputFormat(nullptr);
  file.stream.setOutputFormat(nullptr);
}

TEST_F(VorVersionMemberTest, UpdateCopiesTheVersionAndReportsTheParentChanged) {
  CVorVersionMember member(CVorPersistBase::VersionOffset(), kVorVersionTag, "Version");
  TVorSwizzler<CVorPersist> target(new CVorPersist), source(new CVorPersist);
  target->setParent(&database);
  target->setMark(64);
  source->setVersion(4);
  member.update(target.get(), target.get(), source.get());
  EXPECT_EQ(target->getVersion(), 4u);
  EXPECT_FALSE(target->isBusy());
  // This has to be an ASSERT, since the next line would index an empty vector.
  ASSERT_EQ(database.changes.size(), 1u);
  EXPECT_EQ(database.changes[0].second, kVorChanged);
}

}  // namespace
