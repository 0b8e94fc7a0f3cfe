// VorFieldOffset: the offsets members are built with are counted from the
// persistent base, also in a class whose persistent base is not at its
// start, so that a member reads and writes the field it describes.
#include "objects/VorFieldOffset.h"

#include <gtest/gtest.h>

#include "objects/VorPersist.h"
#include "objects/VorTypeMember.h"

namespace {

constexpr VorTag kValueTag = 0x5AC00001u;

// A class of the usual shape: the persistent base first.
class Plain : public CVorPersist {
 public:
  VorClassID getClassID() const override { return 0x00F1E1D0u; }
  VorLong fValue = 0;
  char fName[8] = {};
};

// A first base with fields of its own in front of the persistent base
// (polymorphic, else the persistent base would be laid out first).
struct Header {
  virtual ~Header() noexcept(false) = default;
  double fStamps[4] = {};
};

class Behind : public Header, public CVorPersist {
 public:
  VorClassID getClassID() const override { return 0x00F1E1D1u; }
  VorLong fValue = 0;
  char fName[8] = {};
};

const char* BaseOf(const CVorPersistBase& object) { return reinterpret_cast<const char*>(&object); }

template <class C>
void ExpectOffsetsFromThePersistentBase() {
  C object;
  const VorLong byPointer = VorFieldOffset(&C::fValue);
  EXPECT_EQ(byPointer, VorFieldOffset(object, &object.fValue));
  EXPECT_EQ(BaseOf(object) + byPointer, reinterpret_cast<const char*>(&object.fValue));
  // An element of an array field lies that many characters past the field.
  EXPECT_EQ(VorFieldOffset(object, &object.fName[3]), VorFieldOffset(&C::fName) + 3);
  EXPECT_EQ(BaseOf(object) + VorFieldOffset(&C::fName), object.fName);

  // A member made with the offset works on the field through the base.
  TVorTypeMember<PVorLongType> member(byPointer, kValueTag, "Value");
  void* base = static_cast<CVorPersistBase*>(&object);
  const VorLong written = 0x12345678;
  ASSERT_TRUE(member.setValue(base, kVorLongType, &written));
  EXPECT_EQ(object.fValue, written);
  object.fValue = -7;
  VorLong read = 0;
  ASSERT_TRUE(member.getValue(base, kVorLongType, &read));
  EXPECT_EQ(read, -7);
}

TEST(VorFieldOffset, ClassWithThePersistentBaseFirst) { ExpectOffsetsFromThePersistentBase<Plain>(); }

TEST(VorFieldOffset, ClassWithAnotherBaseInFront) {
  // The case that needs the persistent base: it does not start the object,
  // so an offset from the object's start would miss the field.
  Behind object;
  ASSERT_NE(BaseOf(object), reinterpret_cast<const char*>(&object));
  ExpectOffsetsFromThePersistentBase<Behind>();
  // The first base's fields are left alone by the member's writes.
  Behind probe;
  TVorTypeMember<PVorLongType> member(VorFieldOffset(&Behind::fValue), kValueTag, "Value");
  const VorLong value = -1;
  ASSERT_TRUE(member.setValue(static_cast<CVorPersistBase*>(&probe), kVorLongType, &value));
  for (double stamp : probe.fStamps) EXPECT_EQ(stamp, 0.0);
}

}  // namespace
