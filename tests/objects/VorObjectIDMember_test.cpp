// The object-ID member: never stored, and setting it re-files the object
// under its new ID only when the ID really changes.
#include "objects/VorObjectIDMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Drives the ID member directly against small objects. One test passes it through a test file to
// show that no bytes are written or consumed; the other sets values through it and reads the
// database's log to see whether the object was re-filed.
class VorObjectIDMemberTest : public VorObjectsTest {};

TEST_F(VorObjectIDMemberTest, TheIDIsNotPartOfTheRecord) {
  CVorObjectIDMember member(CVorPersistBase::IDOffset(), kVorObjectIDTag, "Identity");
  EXPECT_EQ(member.getDataType(), 0x5AC3);
  EXPECT_EQ(member.getFileLength(nullptr, &format), 0);
  CVorPersist object;
  object.setID(12);
  VorTestFile file;
  EXPECT_TRUE(file.written(0, [&](CVorStream* s) { member.writeObject(&object, s); }).empty());
  // Four bytes are on offer, yet none is consumed and the ID stays 12.
  EXPECT_EQ(file.read(0, {1, 2, 3, 4}, [&](CVorStream* s) { member.readObject(&object, s, nullptr); }), 0u);
  EXPECT_EQ(object.getID(), 12);
}

TEST_F(VorObjectIDMemberTest, SettingTheIDItHasDoesNotReFileTheObject) {
  CVorObjectIDMember member(CVorPersistBase::IDOffset(), kVorObjectIDTag, "Identity");
  TVorSwizzler<CVorPersist> holder(new CVorPersist);
  holder->setParent(&database);
  holder->setID(5);
  holder->setMark(64);
  VorLong five = 5;
  EXPECT_TRUE(member.setValue(holder.get(), kVorLongType, &five));
  // False here means "nothing changed", whereas setValue above returns true for the same 5.
  EXPECT_FALSE(member.setDifferentValue(holder.get(), kVorLongType, &five));
  // Also shows that the plain setID(5), made after setParent, logged nothing.
  EXPECT_TRUE(database.log.empty());
  VorShort six = 6;  // converted to Long
  EXPECT_TRUE(member.setDifferentValue(holder.get(), kVorShortType, &six));
  EXPECT_EQ(holder->getID(), 6);
  // Order matters: removal goes by the old ID, 5, before the add under 6.
  EXPECT_EQ(database.log, (std::vector<std::string>{"remove 5", "add 6"}));
  VorMark mark = 7;
  EXPECT_FALSE(member.setValue(holder.get(), kVorMarkType, &mark));  // no conversion
  EXPECT_EQ(holder->getID(), 6);
  VorLong id = 0;
  EXPECT_TRUE(member.getValue(holder.get(), kVorLongType, &id));
  EXPECT_EQ(id, 6);
}

}  // namespace
