// Transient fields: never stored, still valued; transient-init ones start
// from their default each time their object is read.
#include "objects/VorTransientMember.h"

#include <gtest/gtest.h>

#include "objects/VorTypeMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

TEST(VorTransientMember, NeverStoredButStillValued) {
  // The wrapped member has offset 0, so the address of a plain VorLong can be passed as the whole
  // object.
  CVorTransientMember member(new TVorTypeMember<PVorLongType>(0, 0x5AC00001u, "Scratch"));
  VorLong field = 42;
  EXPECT_EQ(member.getFileLength(&field, nullptr), 0);
  EXPECT_FALSE(member.commit(&field, nullptr, true, false, false));
  VorTestFile file;
  EXPECT_TRUE(file.written(0, [&](CVorStream* s) { member.writeObject(&field, s); }).empty());
  // Four bytes are offered and none is consumed, so a transient field takes no room in a record;
  // the field also keeps its 42.
  EXPECT_EQ(file.read(0, {1, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&field, s, nullptr); }), 0u);
  VorLong source = 7;
  // Update does not copy into a transient field: the 7 is ignored and 42 stays.
  member.update(&field, nullptr, &source);
  EXPECT_EQ(field, 42);
  VorLong value = 0;
  EXPECT_TRUE(member.getValue(&field, kVorLongType, &value));
  EXPECT_EQ(value, 42);
  // Reset does reach the field, unlike update, and sets the wrapped type's default, 0.
  member.resetValue(&field, nullptr);
  EXPECT_EQ(field, 0);
}

TEST(VorTransientMember, ATransientInitFieldStartsAfreshWhenRead) {
  CVorTransientInitMember member(new TVorTypeMember<PVorLongType>(0, 0x5AC00001u, "Scratch"));
  VorLong field = 42;
  VorTestFile file;
  // The field becomes 0, the default, and not the 1 in the stream, which is left unread. The 42
  // from before the read is lost.
  EXPECT_EQ(file.read(0, {1, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&field, s, nullptr); }), 0u);
  EXPECT_EQ(field, 0);
}

}  // namespace
