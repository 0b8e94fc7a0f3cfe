// The typed members: stored bytes of every type, values by type code,
// equality, members without a field, and the key they hand out.
#include "objects/VorTypeMember.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "tests/objects/support/VorObjectTestSupport.h"
#include "types/VorTypeCodes.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Serves as the object that the members work on: one field for each stored type, which a member
// finds by its offsetof value.
struct Fields {
  uint8_t boolean;
  VorShort shortValue;
  VorULong ulong;
  VorLong longValue;
  EVorLongLong longLong;
  float floatValue;
  double doubleValue;
  VorLongDouble longDouble;
  EVorGuid guid;
};

// All the cases share this tag, although its upper half is 0x5AC0. The data types they report
// still differ, so a typed member takes its data type from the type parameter and not from the
// tag.
constexpr VorTag kTag = 0x5AC07465u;

struct TypeCase {
  const char* name;
  // The offset is left open so that the same case can be built with a real field and, with -1,
  // without one.
  std::function<CVorMember*(VorLong offset)> make;
  size_t offset;
  std::function<void(Fields&)> set;  // puts the case's value into the field
  // The upper byte is the type code that the value methods take, so 0x5AC0 >> 8 gives 0x5A for
  // Long.
  VorDataType dataType;
  VorLong fileLength;
  Bytes bytes;  // what a container stream stores for that value
};

// Each call of the returned function creates a new member that belongs to the caller; the tests
// put it in a unique_ptr at once.
template <class T>
std::function<CVorMember*(VorLong)> Maker() {
  return [](VorLong offset) { return new TVorTypeMember<T>(offset, kTag, "Field"); };
}

// Numbers are stored low byte first: -2 as a Short is FE FF, and 1.5f, or 0x3FC00000, is 00 00 C0
// 3F. Three types need more care. A Boolean of 1 is stored as FF, a LongLong writes its low word
// before its high one, so (1, 2) begins with 02, and a LongDouble is the eight bytes of a double
// followed by two zero bytes.
std::vector<TypeCase> Cases() {
  return {
      {"Boolean", Maker<PVorBooleanType>(), offsetof(Fields, boolean),
       [](Fields& f) { f.boolean = 1; }, 0x50C0, 1, {0xFF}},
      {"Short", Maker<PVorShortType>(), offsetof(Fields, shortValue),
       [](Fields& f) { f.shortValue = -2; }, 0x56C0, 2, {0xFE, 0xFF}},
      {"ULong", Maker<PVorULongType>(), offsetof(Fields, ulong),
       [](Fields& f) { f.ulong = 0x01020304u; }, 0x58C0, 4, {0x04, 0x03, 0x02, 0x01}},
      {"Long", Maker<PVorLongType>(), offsetof(Fields, longValue),
       [](Fields& f) { f.longValue = -3; }, 0x5AC0, 4, {0xFD, 0xFF, 0xFF, 0xFF}},
      {"LongLong", Maker<PVorLongLongType>(), offsetof(Fields, longLong),
       [](Fields& f) { f.longLong = EVorLongLong(1, 2); }, 0x5EC0, 8,
       {0x02, 0, 0, 0, 0x01, 0, 0, 0}},
      {"Float", Maker<PVorFloatType>(), offsetof(Fields, floatValue),
       [](Fields& f) { f.floatValue = 1.5f; }, 0x64C0, 4, {0, 0, 0xC0, 0x3F}},
      {"Double", Maker<PVorDoubleType>(), offsetof(Fields, doubleValue),
       [](Fields& f) { f.doubleValue = 2.5; }, 0x68C0, 8, {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
      {"LongDouble", Maker<PVorLongDoubleType>(), offsetof(Fields, longDouble),
       [](Fields& f) { f.longDouble = 2.5; }, 0x6CC0, 10, {0, 0, 0, 0, 0, 0, 0x04, 0x40, 0, 0}},
      {"Guid", Maker<PVorGuidType>(), offsetof(Fields, guid),
       [](Fields& f) {
         // The first three parts are numbers and are stored low byte first, so 0x11223344 becomes
         // 44 33 22 11; the eight bytes of Data4 keep their order.
         f.guid.Data1 = 0x11223344u;
         f.guid.Data2 = 0x5566;
         f.guid.Data3 = 0x7788;
         const uint8_t tail[8] = {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};
         std::memcpy(f.guid.Data4, tail, 8);
       },
       0xE0C1, 16, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                    0xEE, 0xFF, 0x00}},
  };
}

TEST(VorTypeMember, EveryTypeStoresItsExactBytesAndReadsThemBack) {
  VorTestFile file;
  for (const TypeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CVorMember> member(c.make(VorLong(c.offset)));
    EXPECT_EQ(member->getDataType(), c.dataType);
    // The length depends on the type alone, so neither an object nor a format is needed.
    EXPECT_EQ(member->getFileLength(nullptr, nullptr), c.fileLength);
    Fields source{};
    c.set(source);
    Bytes bytes = file.written(100, [&](CVorStream* s) { member->writeObject(&source, s); });
    EXPECT_EQ(bytes, c.bytes);

    Fields target{};
    // The reader is given what the writer has just produced, so the two have to agree with each
    // other as well as with the table.
    VorULong consumed = file.read(300, bytes, [&](CVorStream* s) { member->readObject(&target, s, nullptr); });
    EXPECT_EQ(consumed, c.bytes.size());
    // The comparison covers only the member's own field, through its own equality, so the other
    // fields play no part.
    EXPECT_TRUE(member->isEqual(&source, &target));
  }
}

TEST(VorTypeMember, AMemberWithoutAFieldKeepsTheRecordLayoutAndNeverTouchesTheObject) {
  VorTestFile file;
  for (const TypeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CVorMember> member(c.make(-1));
    // Any access through the offset would reach the byte before the object
    // (the sanitizer run catches that); the object's own bytes must stay.
    Fields object;
    // A nonzero pattern makes a stray write visible even if it writes zeros, as a reset to the
    // default would.
    std::memset(static_cast<void*>(&object), 0x5A, sizeof object);
    const Fields before = object;
    // A member without a field writes as many zeros as its type takes, 16 for a Guid, so the
    // fields after it in the record stay in place.
    Bytes zeros(c.bytes.size(), 0);
    EXPECT_EQ(file.written(100, [&](CVorStream* s) { member->writeObject(&object, s); }), zeros);
    // Real bytes are offered, and they have to be consumed in full and then dropped.
    EXPECT_EQ(file.read(300, c.bytes, [&](CVorStream* s) { member->readObject(&object, s, nullptr); }),
              c.bytes.size());

    // The Guid case needs all sixteen bytes of this buffer.
    uint8_t out[16];
    std::memset(out, 0x77, sizeof out);
    EXPECT_FALSE(member->getValue(&object, VorTypeCode(c.dataType >> 8), out));
    EXPECT_EQ(member->getValuePtr(&object, VorTypeCode(c.dataType >> 8)), nullptr);
    // Without a field even an object compared with itself is not equal. The next check also
    // answers false, so neither answer can be taken as the opposite of the other.
    EXPECT_FALSE(member->isEqual(&object, &object));
    EXPECT_FALSE(member->isDifferentValue(&object, VorTypeCode(c.dataType >> 8), out));
    EXPECT_FALSE(member->setValue(&object, VorTypeCode(c.dataType >> 8), out));
    EXPECT_FALSE(member->setDifferentValue(&object, VorTypeCode(c.dataType >> 8), out));
    member->resetValue(&object, nullptr);
    Fields other{};
    member->update(&object, nullptr, &other);
    EXPECT_EQ(std::memcmp(&object, &before, sizeof object), 0);
    // The default is still there to give.
    EXPECT_TRUE(member->getDefaultValue(VorTypeCode(c.dataType >> 8), out));
  }
}

TEST(VorTypeMember, ValuesOfTheOwnTypeAreCopiedAndOthersConverted) {
  TVorTypeMember<PVorLongType> member(offsetof(Fields, longValue), kTag, "Long");
  Fields f{};
  VorLong seven = 7;
  EXPECT_TRUE(member.setValue(&f, kVorLongType, &seven));
  EXPECT_EQ(f.longValue, 7);
  CVorString text("-42");
  // The text is not of the member's own type, so it goes through the converter, which parses it to
  // -42.
  EXPECT_TRUE(member.setValue(&f, kVorNativeStringType, &text));
  EXPECT_EQ(f.longValue, -42);
  double d = 0;
  EXPECT_TRUE(member.getValue(&f, kVorDoubleType, &d));
  EXPECT_EQ(d, -42.0);
  VorShort s = 0;
  // The default is converted as well: the Long default 0 arrives as a Short.
  EXPECT_TRUE(member.getDefaultValue(kVorShortType, &s));
  EXPECT_EQ(s, 0);
  // A pair the converter does not handle answers false and changes nothing.
  uint8_t mark[4] = {1, 2, 3, 4};
  // The field still has to hold -42 afterwards, so a failed conversion must not leave a partial
  // value behind.
  EXPECT_FALSE(member.setValue(&f, kVorMarkType, mark));
  EXPECT_EQ(f.longValue, -42);
  EXPECT_FALSE(member.setDifferentValue(&f, kVorMarkType, mark));
  // The type asked for is ignored, so the result has to be read as the member's own type: a
  // request for a string still gives a pointer to a VorLong.
  EXPECT_EQ(member.getValuePtr(&f, kVorStringType), &f.longValue);  // whatever the type
}

TEST(VorTypeMember, SetDifferentValueAnswersWhetherTheFieldChanged) {
  TVorTypeMember<PVorULongType> member(offsetof(Fields, ulong), kTag, "ULong");
  Fields f{};
  VorULong value = 5;
  // The field goes from 0 to 5 and the answer is true; the same call again finds 5 already there
  // and answers false.
  EXPECT_TRUE(member.setDifferentValue(&f, kVorULongType, &value));
  EXPECT_FALSE(member.setDifferentValue(&f, kVorULongType, &value));
  EXPECT_EQ(f.ulong, 5u);
  // isDifferentValue reads the value in the member's own type.
  VorULong six = 6;
  // The type code says string, but the pointer is read as a VorULong: 6 differs from the stored 5.
  // A caller must therefore pass a value of the member's own type, since nothing is converted
  // here.
  EXPECT_TRUE(member.isDifferentValue(&f, kVorStringType, &six));
  EXPECT_FALSE(member.isDifferentValue(&f, kVorStringType, &value));
  member.resetValue(&f, nullptr);
  EXPECT_EQ(f.ulong, 0u);
}

TEST(VorTypeMember, FloatingEqualityIsTheProcessorsAndLongLongsCompareByValue) {
  TVorTypeMember<PVorFloatType> floats(offsetof(Fields, floatValue), kTag, "Float");
  Fields a{}, b{};
  // A NaN is unequal to every number and to itself, so even comparing a field with itself answers
  // false. A comparison of the bytes would find these two equal.
  a.floatValue = std::numeric_limits<float>::quiet_NaN();
  b.floatValue = a.floatValue;
  EXPECT_FALSE(floats.isEqual(&a, &b));
  EXPECT_FALSE(floats.isEqual(&a, &a));
  EXPECT_TRUE(floats.isDifferentValue(&a, kVorFloatType, &a.floatValue));
  // A NaN field is always changed by setDifferentValue, even to NaN.
  EXPECT_TRUE(floats.setDifferentValue(&a, kVorFloatType, &b.floatValue));
  a.floatValue = 0.0f;
  b.floatValue = -0.0f;
  // The two zeros differ in their sign bit but compare equal, which again rules out comparing
  // bytes.
  EXPECT_TRUE(floats.isEqual(&a, &b));

  TVorTypeMember<PVorLongLongType> longs(offsetof(Fields, longLong), kTag, "LongLong");
  // The first argument is the high word. These values differ only in the low one, 5 against 6, so
  // a comparison that stopped at the high word would call them equal.
  a.longLong = EVorLongLong(3, 5);
  b.longLong = EVorLongLong(3, 6);
  EXPECT_FALSE(longs.isEqual(&a, &b));
  b.longLong = a.longLong;
  EXPECT_TRUE(longs.isEqual(&a, &b));
  // Both words differ from the target's (3, 5), so the update has to copy the two of them.
  b.longLong = EVorLongLong(0, 9);
  longs.update(&a, nullptr, &b);
  EXPECT_EQ(a.longLong, EVorLongLong(0, 9));
}

TEST(VorTypeMember, GuidsCompareByTheirBytes) {
  TVorTypeMember<PVorGuidType> member(offsetof(Fields, guid), kTag, "Guid");
  Fields a{}, b{};
  EXPECT_TRUE(member.isEqual(&a, &b));
  // This is the last of the sixteen bytes, so the comparison has to run to the end to see the
  // difference.
  b.guid.Data4[7] = 1;
  EXPECT_FALSE(member.isEqual(&a, &b));
  // The shift drops the low byte of the data type and leaves the type code that the method
  // expects.
  EXPECT_TRUE(member.setDifferentValue(&a, kVorIteratorDataType >> 8, &b.guid));
  EXPECT_TRUE(member.isEqual(&a, &b));
}

// What the typed-key seam was asked.
struct KeyRequest {
  uint8_t code;
  VorTag tag;
  // Holds a copy of the value's bytes, so the checks need not rely on the pointer after the call.
  std::vector<uint8_t> value;
};
// At namespace scope the list can be reached by the lambda below without a capture.
std::vector<KeyRequest> gKeyRequests;

class VorTypeMemberKeys : public VorObjectsTest {};

TEST_F(VorTypeMemberKeys, GetKeyAsksForATypedKeyOnTheNullTagWithAZeroValue) {
  TVorTypeMember<PVorDoubleType> member(offsetof(Fields, doubleValue), kTag, "Double");
  // With no function set in the seam, the member answers null instead of failing.
  EXPECT_EQ(member.getKey(), nullptr);  // no keys layer: no key

  gKeyRequests.clear();
  // Only the address is used, cast to a key pointer and compared; nothing reads it as a key. Being
  // static, it needs no capture either.
  static int keyStandIn = 0;
  VorGetTypedKeySeams().makeTypedKey = [](uint8_t code, VorTag tag, const void* value) {
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    // The eight bytes are the size of a double, so this function suits only a member of that type.
    gKeyRequests.push_back({code, tag, std::vector<uint8_t>(bytes, bytes + 8)});
    return reinterpret_cast<CVorKey*>(&keyStandIn);
  };
  EXPECT_EQ(member.getKey(), reinterpret_cast<CVorKey*>(&keyStandIn));
  ASSERT_EQ(gKeyRequests.size(), 1u);
  EXPECT_EQ(gKeyRequests[0].code, kVorDoubleType);
  // The request carries the null tag and not the member's own kTag, so the key is not tied to this
  // field.
  EXPECT_EQ(gKeyRequests[0].tag, kVorNullTag);
  EXPECT_EQ(gKeyRequests[0].value, std::vector<uint8_t>(8, 0));
}

}  // namespace
