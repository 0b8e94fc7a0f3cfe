// Typed entries over the nine scalar types: a new entry holds nothing
// stale, the value answers under the current order tag, the ID under its
// own tag, and filling takes the object's value or the starting value.
#include "typed/VorTypedEntry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/VorSavedValue.h"
#include "typed/support/VorTypedTestSupport.h"
#include "typed/support/VorTypedTypes.h"

namespace {

template <class C>
class VorTypedEntryTest : public testing::Test {};
TYPED_TEST_SUITE(VorTypedEntryTest, VorTypedFamilyTypes);

CVorOrder OrderOn(VorTag tag) {
  CVorOrder order;
  order.addTag(tag);
  return order;
}

template <class T>
bool SameBytes(const typename T::ValueType& a, const typename T::ValueType& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TYPED_TEST(VorTypedEntryTest, AnEntryAnswersItsValueOnlyUnderTheCurrentOrderTag) {
  typedef typename TypeParam::Type T;
  typedef TVorTypeEntry<PVorIndirectEntry, T> Entry;
  const VorTag tag = VorTypedTag(T::FTypeCode);
  Entry entry;
  EXPECT_EQ(entry.fID, 0);
  EXPECT_TRUE(SameBytes<T>(entry.fValue, T::FValueDefault));
  entry.fID = 77;
  entry.fValue = VorTypedPattern<T>(0x21);
  typename T::ValueType out = VorTypedPattern<T>(0);
  {
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(tag));
    ASSERT_TRUE(entry.getValue(tag, T::FTypeCode, &out));
    EXPECT_TRUE(SameBytes<T>(out, entry.fValue));
    EXPECT_FALSE(entry.getValue(kVorNullTag, T::FTypeCode, &out));
    EXPECT_FALSE(entry.getValue(tag + 1, T::FTypeCode, &out));
  }
  // With no order the entry holds the value of the null tag.
  EXPECT_EQ(CVorMetaClassBase::FSysOrder.getCount(), 0);
  out = VorTypedPattern<T>(0);
  EXPECT_TRUE(entry.getValue(kVorNullTag, T::FTypeCode, &out));
  EXPECT_TRUE(SameBytes<T>(out, entry.fValue));
  EXPECT_FALSE(entry.getValue(tag, T::FTypeCode, &out));
  // The ID answers as Long and ULong, and converted otherwise.
  VorLong id = 0;
  EXPECT_TRUE(entry.getValue(kVorObjectIDTag, 0x5A, &id));
  EXPECT_EQ(id, 77);
  VorULong uid = 0;
  EXPECT_TRUE(entry.getValue(kVorObjectIDTag, 0x58, &uid));
  EXPECT_EQ(uid, 77u);
  double converted = 0;
  EXPECT_TRUE(entry.getValue(kVorObjectIDTag, 0x68, &converted));
  EXPECT_EQ(converted, 77.0);
}

TYPED_TEST(VorTypedEntryTest, FillingTakesTheObjectsValueOrTheStartingValue) {
  typedef typename TypeParam::Type T;
  typedef TVorTypeEntry<PVorIndirectEntry, T> Entry;
  if (VorTypedThing::FMembers == nullptr)
    VorTypedThing::FMembers = VorTypedThing::CreateMetadata(nullptr, kVorTypedThingID);
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(VorTypedTag(T::FTypeCode)));
  TVorSwizzler<VorTypedThing> thing(new VorTypedThing);
  thing->setID(31);
  const auto pattern = VorTypedPattern<T>(0x11);
  // Put the pattern into the thing's field of this type.
  void* field = thing->field(T::FTypeCode);
  ASSERT_NE(field, nullptr);
  std::memcpy(field, &pattern, sizeof pattern);
  Entry entry;
  entry.fValue = VorTypedPattern<T>(0x55);
  EXPECT_TRUE(entry.fill(thing.get()));
  EXPECT_EQ(entry.fID, 31);
  EXPECT_TRUE(SameBytes<T>(entry.fValue, pattern));
  // A class without the member: the starting value.
  TVorSwizzler<VorBareThing> bare(new VorBareThing);
  bare->setID(32);
  EXPECT_FALSE(entry.fill(bare.get()));
  EXPECT_EQ(entry.fID, 32);
  EXPECT_TRUE(SameBytes<T>(entry.fValue, T::FValueDefault));
  // update copies ID and value.
  Entry copy;
  entry.fValue = pattern;
  copy.update(nullptr, &entry);
  EXPECT_EQ(copy.fID, 32);
  EXPECT_TRUE(SameBytes<T>(copy.fValue, pattern));
}

// A Long entry asked for a Double converts; a type the conversion cannot
// produce answers false.
TEST(VorTypedEntry, ALongEntryConvertsWhereTheConversionCan) {
  TVorTypeEntry<PVorIndirectEntry, PVorLongType> entry;
  entry.fValue = -12;
  double asDouble = 0;
  EXPECT_TRUE(entry.getValue(kVorNullTag, 0x68, &asDouble));
  EXPECT_EQ(asDouble, -12.0);
  EVorGuid guid{};
  EXPECT_FALSE(entry.getValue(kVorNullTag, 0xE0, &guid));
}

}  // namespace
