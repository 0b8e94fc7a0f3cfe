// Object keys: identity, the address order of other objects, entries
// without objects, and the no-value bit.
#include "query/VorObjectKey.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/query/support/VorKeyTestSupport.h"

namespace {

class VorObjectKeyTest : public VorKeysTest {};

TEST_F(VorObjectKeyTest, MatchesItsObjectAndOrdersOthersByAddress) {
  TVorSwizzler<CVorKeyTestObject> mine = VorKeyTestObject(1);
  TVorSwizzler<CVorKeyTestObject> other = VorKeyTestObject(1);  // equal values do not count
  TVorSwizzler<CVorObjectKey> key(new CVorObjectKey(mine));
  EXPECT_EQ(mine->getRefCount(), 2);  // the key keeps it in memory
  VorLong above = reinterpret_cast<uintptr_t>(other.get()) > reinterpret_cast<uintptr_t>(mine.get()) ? 4 : 1;
  VorLong side = -1;
  EXPECT_EQ(key->compare(mine, -1, &side), 2);
  EXPECT_EQ(side, 2);
  EXPECT_EQ(key->compare(other, -1, &side), above);
  EXPECT_EQ(side, above);

  // Entries of a node: through their objects, held for the call only.
  CVorKeyTestNode node(0x815A0080u);
  node.addEntry(other);
  node.addEntry(mine);
  node.addEntry(nullptr);
  EXPECT_EQ(key->compare(&node, 1, &side), 2);
  EXPECT_EQ(key->compare(&node, 0, &side), above);
  EXPECT_EQ(key->compare(&node, 2, &side), 1);  // no object lies below
  EXPECT_EQ(mine->getRefCount(), 3);

  key->setOperation(kVorNotEqual);
  EXPECT_EQ(key->compare(mine, -1, &side), 4);
  EXPECT_EQ(key->compare(other, -1, &side), 2);
  key->setFlag(kVorKeyNoValue, true);
  EXPECT_EQ(key->compare(other, -1, &side), 4);  // raw 2 under "not equal"
}

TEST_F(VorObjectKeyTest, AKeyWithoutObjectMatchesEntriesWithoutOne) {
  TVorSwizzler<CVorObjectKey> key(new CVorObjectKey());
  CVorKeyTestNode node(0x815A0080u);
  node.addEntry(nullptr);
  node.addEntry(VorKeyTestObject());
  EXPECT_EQ(key->compare(&node, 0, nullptr), 2);
  EXPECT_EQ(key->compare(&node, 1, nullptr), 4);
  EXPECT_EQ(key->getTag(), CVorObjectKey::kClassID);

  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  TVorSwizzler<CVorObjectKey> held(new CVorObjectKey(object));
  TVorSwizzler<CVorKey> copy(held->clone());
  EXPECT_EQ(static_cast<CVorObjectKey*>(copy.get())->getObject(), object.get());
  EXPECT_EQ(*static_cast<TVorSwizzler<CVorRefCntID>*>(copy->getValuePtr(kVorLongType)), object.get());
  TVorSwizzler<CVorKey> another(held->getAnother());
  EXPECT_EQ(static_cast<CVorObjectKey*>(another.get())->getObject(), nullptr);
  // Object keys are never stored.
  EXPECT_TRUE(VorKeyWriteBytes(false, [&](CVorStream* s) { held->writeObject(s, 0); }).empty());
}

}  // namespace
