// Format members: a field present only in the formats its ranges name, and
// the no-op member everywhere else.
#include "objects/VorFormatMember.h"

#include <gtest/gtest.h>

#include "objects/VorTypeMember.h"
#include "objects/VorVoidMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Checks which wrapped member answers for a pair of user format and file version. Each form
// carries an inclusive range for both numbers, and the no-op member steps in when no form fits
// both. getMember shows the choice itself, while lengths, reads, writes and updates show its
// effect through a format set on the stream or on the fixture's database.
class VorFormatMemberTest : public VorObjectsTest {};

TEST_F(VorFormatMemberTest, AFieldOfLaterFormatsIsAbsentFromOlderFiles) {
  auto* wrapped = new TVorTypeMember<PVorLongType>(0, 0x5AC00001u, "Target");
  // The user range takes in every value, so the version alone decides: 0x500 lies one below the
  // lower bound 0x501 and gets the no-op member, while 0x600 gets the wrapped one.
  CVorFormatMember member(wrapped, 0, 0xFFFFFFFFu, 0x501, 0xFFFFFFFFu);
  VorTestFormat v500(0x500, false), v600(0x600, false);
  EXPECT_EQ(member.getFileLength(nullptr, &v500), 0);
  EXPECT_EQ(member.getFileLength(nullptr, &v600), 4);
  EXPECT_EQ(member.getMember(0, 0x500), CVorFormatMember::NoOp());
  EXPECT_EQ(member.getMember(0, 0x600), wrapped);

  VorTestFile file;
  VorLong field = -1;
  file.stream.setInputFormat(&v500);
  // An absent field consumes none of the four bytes on offer, and the variable keeps its -1
  // instead of being reset to zero.
  EXPECT_EQ(file.read(0, {9, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&field, s, nullptr); }), 0u);
  EXPECT_EQ(field, -1);
  file.stream.setInputFormat(&v600);
  EXPECT_EQ(file.read(0, {9, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&field, s, nullptr); }), 4u);
  EXPECT_EQ(field, 9);
  file.stream.setOutputFormat(&v500);
  EXPECT_TRUE(file.written(0, [&](CVorStream* s) { member.writeObject(&field, s); }).empty());
  file.stream.setInputFormat(nullptr);
  file.stream.setOutputFormat(nullptr);
  // A stream without a format counts as the current version.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&field, s); }).size(), 4u);
}

TEST_F(VorFormatMemberTest, AlternativesAndUserFormatsChooseTheForm) {
  auto* shortForm = new TVorTypeMember<PVorShortType>(0, 1, "Short");
  auto* longForm = new TVorTypeMember<PVorLongType>(0, 1, "Long");
  CVorFormatMember member(shortForm, 1, 1, 0, 0x5FF);
  member.addAlternative(new CVorFormatMember(longForm, 1, 3, 0x600, 0x600));
  // Widens the first form from user format 1 to 1 through 2. User format 3 at 0x501 still fits
  // nothing, because the alternative takes 3 but only at version 0x600.
  member.setUserFormats(1, 2);
  EXPECT_EQ(member.getMember(2, 0x501), shortForm);
  EXPECT_EQ(member.getMember(3, 0x501), CVorFormatMember::NoOp());
  EXPECT_EQ(member.getMember(3, 0x600), longForm);
  member.setVorFormats(0x200, 0x200);
  EXPECT_EQ(member.getMember(2, 0x501), CVorFormatMember::NoOp());

  // add, remove and update choose by the database's output format, and do
  // nothing without a database.
  member.setVorFormats(0, 0x5FF);
  VorTestFormat userTwo(0x501, false);
  userTwo.fUserFormat = 2;
  database.format = &userTwo;
  VorShort field = 3, source = 8;
  member.update(&field, &database, &source);
  EXPECT_EQ(field, 8);
  source = 9;
  member.update(&field, nullptr, &source);
  EXPECT_EQ(field, 8);
}

TEST(VorFormatMember, TheNoOpMemberHasNothing) {
  CVorVoidMember* noOp = CVorFormatMember::NoOp();
  ASSERT_NE(noOp, nullptr);
  EXPECT_STREQ(noOp->getName(), "NoOp");
  EXPECT_EQ(noOp->getTag(), kVorNullTag);
  VorLong field = 5, out = 0;
  EXPECT_FALSE(noOp->getValue(&field, kVorLongType, &out));
  EXPECT_FALSE(noOp->setValue(&field, kVorLongType, &out));
  EXPECT_FALSE(noOp->getDefaultValue(kVorLongType, &out));
  EXPECT_EQ(noOp->getValuePtr(&field, kVorLongType), nullptr);
  EXPECT_EQ(noOp->getDefaultValuePtr(), nullptr);
  // Even a field compared with itself is not equal here, so false from the no-op member does not
  // mean that two values differ.
  EXPECT_FALSE(noOp->isEqual(&field, &field));
  EXPECT_EQ(noOp->getFileLength(&field, nullptr), 0);
  noOp->update(&field, nullptr, &out);
  EXPECT_EQ(field, 5);
}

}  // namespace
