// The class-ID key of metaclass tables: unsigned order against entries.
#include "query/VorMetaTableKey.h"

#include <gtest/gtest.h>

#include "objects/VorMetaClass.h"
#include "tests/database/support/VorTestMetaTable.h"

namespace {

// Compares class-ID keys with entries of a small table by index, then copies such a key. A side
// code of 1 means the entry lies below the key, 2 that it matches and 4 that it lies above. Each
// test builds what it needs, so they share no state.
TEST(VorMetaTableKey, OrdersClassIDsAsUnsignedNumbers) {
  CVorTestMetaTable own;
  own.make(0x00001234u);
  own.make(0x80000000u);
  const CVorMetaClassTable* table = own.table.get();
  struct Case {
    VorClassID key;
    VorLong first, second;  // side codes against 0x1234 and 0x80000000
  };
  // Key 0x80000000 against entry 0x1234 must give 1; a signed comparison would take the key for
  // negative and give 4.
  const Case cases[] = {
      {0x00001234u, 2, 4}, {0x80000000u, 1, 2}, {0x00000001u, 4, 4}, {0xFFFFFFFFu, 1, 1}, {0x40000000u, 1, 4},
  };
  for (const Case& c : cases) {
    CVorMetaTableKey key(c.key);
    VorLong side = -1;
    key.compare(table, 0, &side);
    EXPECT_EQ(side, c.first) << std::hex << c.key;
    key.compare(table, 1, &side);
    EXPECT_EQ(side, c.second) << std::hex << c.key;
  }
  CVorMetaTableKey any(0);
  any.setFlag(kVorKeyNoValue, true);
  VorLong side = -1;
  EXPECT_EQ(any.compare(table, 1, &side), 2);
}

TEST(VorMetaTableKey, CopiesComeFromTheLongKeyPool) {
  CVorMetaTableKey key(0x825A0000u);
  EXPECT_EQ(key.getTag(), kVorMetaEntryTag);
  TVorSwizzler<CVorKey> copy(key.clone());
  auto* same = dynamic_cast<CVorMetaTableKey*>(copy.get());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->getClassID(), 0x825A0000u);
  // Unlike clone, getAnother gives the same type without the value, so the class ID falls back to
  // 0.
  TVorSwizzler<CVorKey> another(key.getAnother());
  auto* fresh = dynamic_cast<CVorMetaTableKey*>(another.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getClassID(), 0u);
}

}  // namespace
