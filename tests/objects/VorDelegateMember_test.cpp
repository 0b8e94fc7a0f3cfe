// Delegates take the wrapped member's description and forward to it.
#include "objects/VorDelegateMember.h"

#include <gtest/gtest.h>

#include "objects/VorListMember.h"
#include "objects/VorTypeMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

TEST(VorDelegateMember, CopiesTheWrappedDescriptionAndForwards) {
  auto* wrapped = new TVorTypeMember<PVorLongType>(4, 0x5AC00001u, "Wrapped");
  wrapped->setRelativeInfo(0x5AC00002u, 0x1234, false);
  wrapped->setInverseTag(0x5AC00003u);
  wrapped->setOwning(true);
  CVorDelegateMember delegate(wrapped);
  EXPECT_EQ(delegate.getWrapped(), wrapped);
  EXPECT_EQ(delegate.getOffset(), 4);
  EXPECT_EQ(delegate.getTag(), 0x5AC00001u);
  EXPECT_STREQ(delegate.getName(), "Wrapped");
  EXPECT_EQ(delegate.getRelativeTag(), 0x5AC00002u);
  EXPECT_EQ(delegate.getRelativeClassID(), 0x1234u);
  EXPECT_FALSE(delegate.getRelativeSubclasses());
  EXPECT_EQ(delegate.getInverseTag(), 0x5AC00003u);
  EXPECT_TRUE(delegate.isOwning());

  VorLong object[2] = {0, 5};
  VorLong value = 0;
  EXPECT_TRUE(delegate.getValue(object, kVorLongType, &value));
  EXPECT_EQ(value, 5);
  VorLong six = 6;
  EXPECT_TRUE(delegate.setDifferentValue(object, kVorLongType, &six));
  EXPECT_EQ(object[1], 6);
  EXPECT_EQ(delegate.getDataType(), 0x5AC0);
  EXPECT_EQ(delegate.getFileLength(object, nullptr), 4);

  // Its relation settings are its own copies.
  delegate.setRelativeInfo(kVorNullTag, kVorPersistID, true);
  EXPECT_EQ(wrapped->getRelativeTag(), 0x5AC00002u);

  // setNext links both; the wrapped member's link is cleared when the
  // delegate deletes it.
  TVorTypeMember<PVorLongType> next(0, 9, "Next");
  delegate.setNext(&next);
  EXPECT_EQ(delegate.getNext(), &next);
  EXPECT_EQ(wrapped->getNext(), &next);
  delegate.CVorMember::setNext(nullptr);
}

TEST(VorDelegateMember, ComplexWorkGoesToTheMemberInItsComplexLink) {
  // Wrapping a member without a complex link: the delegate is no complex
  // member of its record.
  CVorDelegateMember plain(new TVorTypeMember<PVorLongType>(0, 1, "L"));
  EXPECT_EQ(plain.getComplex(), nullptr);
  EXPECT_EQ(plain.getComplexMembers(), nullptr);

  auto* list = new CVorListMember(0, 4, 2, 2, "List", new TVorTypeMember<PVorLongType>(0, 3, "E"));
  auto* after = new CVorListMember(0, 4, 2, 4, "After", new TVorTypeMember<PVorLongType>(0, 5, "E"));
  list->setComplexNext(after);
  CVorDelegateMember delegate(list);  // its complex link: the list's, `after`
  EXPECT_EQ(delegate.getComplex(), after);
  EXPECT_EQ(delegate.getComplexMembers(), nullptr);  // after's link
  list->setComplexNext(nullptr);
  delete after;
}

}  // namespace
