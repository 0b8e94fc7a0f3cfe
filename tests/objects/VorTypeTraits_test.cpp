// The per-type table of the value-type traits and the class IDs that
// follow from a type code.
#include "objects/VorTypeTraits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds the per-type constants of the traits classes against literal values. A TraitsRow flattens
// one traits class into plain numbers, and Row fills it from the class given as template argument,
// so that unrelated types can be compared in one loop. The first test pairs these rows with
// literals by position; the others check the default values and the class IDs and names of keys
// and index nodes. The tests share no state and may run in any order.
struct TraitsRow {
  VorDataType dataType;
  VorTypeCode code;
  VorULong fileLength;
  size_t memorySize;
};

// T needs a nested ValueType besides the three constants, because the memory size is measured on
// that type and not read from the traits.
template <class T>
TraitsRow Row() {
  return {T::FDataType, T::FTypeCode, T::FValueFileLength, sizeof(typename T::ValueType)};
}

TEST(VorTypeTraits, TheTableOfValueTypes) {
  const TraitsRow rows[] = {
      Row<PVorBooleanType>(),  Row<PVorShortType>(),      Row<PVorULongType>(),
      Row<PVorLongType>(),     Row<PVorLongLongType>(),   Row<PVorFloatType>(),
      Row<PVorDoubleType>(),   Row<PVorLongDoubleType>(), Row<PVorGuidType>(),
      Row<PVorStringType>(),   Row<PVorStringPtrType>(),  Row<PVorNativeStringType>(),
      Row<PVorUnicodeType>(),  Row<PVorUnicodePtrType>(),
  };
  // The rows are paired with those above by index, so a new type must be added at the same place
  // in both tables. In each row the code is the high byte of the data type: 0x5A stands in 0x5AC0.
  // File length and memory size are separate facts: the long double row takes 10 bytes in the file
  // and 8 in memory, and the pointer rows have the pointer size of the build.
  const TraitsRow expected[] = {
      {0x50C0, 0x50, 1, 1},    {0x56C0, 0x56, 2, 2},     {0x58C0, 0x58, 4, 4},
      {0x5AC0, 0x5A, 4, 4},    {0x5EC0, 0x5E, 8, 8},     {0x64C0, 0x64, 4, 4},
      {0x68C0, 0x68, 8, 8},    {0x6CC0, 0x6C, 10, 8},    {0xE0C1, 0xE0, 16, 16},
      {0x94C0, 0x94, 32, 32},  {0x95C0, 0x95, 256, sizeof(void*)},
      {0x9CC0, 0x9C, 255, 256}, {0xB4C0, 0xB4, 64, 64},  {0xB5C0, 0xB5, 512, sizeof(void*)},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].dataType, expected[i].dataType);
    EXPECT_EQ(rows[i].code, expected[i].code);
    EXPECT_EQ(rows[i].fileLength, expected[i].fileLength);
    EXPECT_EQ(rows[i].memorySize, expected[i].memorySize);
  }
}

TEST(VorTypeTraits, DefaultsAreZeroOrTheEmptyText) {
  EXPECT_EQ(PVorLongLongType::FValueDefault, EVorLongLong(0, 0));
  EXPECT_EQ(EVorGuid::dceGuidCompare(PVorGuidType::FValueDefault, EVorGuid()), 0);
  EXPECT_EQ(PVorStringType::FValueDefault.fText[0], 0);
  EXPECT_EQ(PVorUnicodeType::FValueDefault.fText[0], 0);
  EXPECT_STREQ(PVorStringPtrType::FValueDefault, "");
  // Reading the first element also requires that the default is a real empty text and not a null
  // pointer.
  EXPECT_EQ(PVorUnicodePtrType::FValueDefault[0], 0);
  EXPECT_EQ(PVorNativeStringType::ValueDefault().length(), 0);
  EXPECT_EQ(PVorDoubleType::FValueDefault, 0.0);
}

TEST(VorTypeTraits, ClassIDsFollowFromTheTypeCode) {
  EXPECT_EQ(VorTypedKeyClassID(0x5A), 0x825A0000u);
  // The code lands in bits 16 to 23 of both IDs. For 0x5A the key ID is 0x82000000 + 0x5A0000, and
  // the node ID is 0x81000000 + 0x5A0000 + 0x80.
  EXPECT_EQ(VorTypedNodeClassID(0x5A), 0x815A0080u);
  struct NodeRow {
    VorClassID id;
    const char* name;
    VorClassID expectedID;
    const char* expectedName;
  };
  const NodeRow rows[] = {
      {PVorBooleanIndirectNodeIndexClass::FIndexClassID, PVorBooleanIndirectNodeIndexClass::FIndexClassName,
       0x81500080u, "CVorBooleanIndirectNodeIndex"},
      {PVorLongDoubleIndirectNodeIndexClass::FIndexClassID,
       PVorLongDoubleIndirectNodeIndexClass::FIndexClassName, 0x816C0080u, "CVorLongDoubleIndirectNodeIndex"},
      {PVorGuidIndirectNodeIndexClass::FIndexClassID, PVorGuidIndirectNodeIndexClass::FIndexClassName,
       0x81E00080u, "CVorGuidIndirectNodeIndex"},
      {PVorNatStringIndirectNodeIndexClass::FIndexClassID, PVorNatStringIndirectNodeIndexClass::FIndexClassName,
       0x819C0080u, "CVorNativeStringIndirectNodeIndexClass"},
      {PVorUnicodeIndirectNodeIndexClass::FIndexClassID, PVorUnicodeIndirectNodeIndexClass::FIndexClassName,
       0x81B40080u, "CVorUnicodeIndirectNodeIndex"},
  };
  for (const NodeRow& row : rows) {
    EXPECT_EQ(row.id, row.expectedID);
    EXPECT_STREQ(row.name, row.expectedName);
  }
}

}  // namespace
