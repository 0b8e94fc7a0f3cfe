// Class keys: exact and deep matches through the registry, classes without
// a metaclass, entries, and the class ID as value.
#include "query/VorClassKey.h"

#include <gtest/gtest.h>

#include "query/VorAndKey.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

// Checks class keys against objects, against node entries and as the leading term of an AND key.
// The answers are 2 for a match and 0 otherwise; unlike a Long key, a class key gives no higher or
// lower. A deep key also accepts a subclass of its class. The last test treats the class ID as the
// key's value: setting it with conversion, reading it back and copying it.
class VorClassKeyTest : public VorKeysTest {};

TEST_F(VorClassKeyTest, MatchesItsClassAndDeepItsSubclasses) {
  TVorSwizzler<CVorKeyTestObject> base = VorKeyTestObject(0, 0, kVorKeyTestClassID);
  TVorSwizzler<CVorKeyTestObject> sub = VorKeyTestObject(0, 0, kVorKeyTestSubclassID);
  TVorSwizzler<CVorKeyTestObject> other = VorKeyTestObject(0, 0, kVorKeyTestOtherClassID);
  TVorSwizzler<CVorKeyTestObject> unknown = VorKeyTestObject(0, 0, 0x00C1FFFFu);  // no metaclass
  TVorSwizzler<CVorClassKey> exact(new CVorClassKey(kVorKeyTestClassID, false));
  TVorSwizzler<CVorClassKey> deep(new CVorClassKey(kVorKeyTestClassID, true));
  struct Case {
    CVorKeyTestObject* object;
    VorLong exact, deep;
  };
  CVorKeyTestNode node(0x815A0080u);
  // The subclass row tells the two keys apart: exact answers 0 and deep answers 2. A class without
  // a metaclass gets 0 from both, not a failure.
  for (const Case& c : {Case{base, 2, 2}, Case{sub, 0, 2}, Case{other, 0, 0}, Case{unknown, 0, 0}}) {
    VorLong side = -1;
    EXPECT_EQ(exact->compare(c.object, -1, &side), c.exact) << std::hex << c.object->getClassID();
    EXPECT_EQ(side, c.exact);
    EXPECT_EQ(deep->compare(c.object, -1, &side), c.deep) << std::hex << c.object->getClassID();
    EXPECT_EQ(side, c.deep);
    VorLong index = node.addEntry(c.object);
    // Asked through its node entry, an object must get the same answer as when asked directly.
    EXPECT_EQ(deep->compare(&node, index, &side), c.deep);
  }
  // An entry without an object is of no class; the mask never applies.
  VorLong empty = node.addEntry(nullptr);
  EXPECT_EQ(deep->compare(&node, empty, nullptr), 0);
  exact->setOperation(kVorNotEqual);
  EXPECT_EQ(exact->compare(base, -1, nullptr), 2);
  EXPECT_EQ(exact->compare(other, -1, nullptr), 0);
  // Without a value the key accepts any class: the other class goes from 0 to 2, and an entry
  // without an object matches too.
  exact->setFlag(kVorKeyNoValue, true);
  EXPECT_EQ(exact->compare(other, -1, nullptr), 2);
  EXPECT_EQ(exact->compare(&node, empty, nullptr), 2);
}

TEST_F(VorClassKeyTest, AnAndKeyLedByAClassKeyEndsAtTheFirstOtherClass) {
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  key->addTerm(new CVorClassKey(kVorKeyTestClassID, false), -1);
  key->addTerm(new TVorTypeKey<PVorLongType>(kVorTestXTag, 1), -1);
  VorLong side = -1;
  EXPECT_EQ(key->compare(VorKeyTestObject(5, 0, kVorKeyTestOtherClassID), -1, &side), 0);
  EXPECT_EQ(side, 0);  // not 2: a key-bounded walk ends here
  // Here the class term matches, so the Long term decides: 5 is above 1, giving 4. The side code
  // stays 2, taken from the class term.
  EXPECT_EQ(key->compare(VorKeyTestObject(5), -1, &side), 4);
  EXPECT_EQ(side, 2);
}

TEST_F(VorClassKeyTest, TheClassIDIsTheKeysValue) {
  TVorSwizzler<CVorClassKey> key(new CVorClassKey(7, true));
  EXPECT_EQ(key->getClassID(), 7u);
  EXPECT_EQ(key->getTag(), CVorClassKey::kClassID);
  const VorShort shortID = 0x1234;
  EXPECT_TRUE(key->setValue(kVorShortType, &shortID));
  EXPECT_EQ(key->getClassID(), 0x1234u);
  const VorLong longID = VorLong(kVorKeyTestClassID);
  EXPECT_TRUE(key->setValue(kVorLongType, &longID));
  // The type asked for makes no difference here: a request for a double still gets a pointer to
  // the class ID, so it must be read as a VorClassID.
  EXPECT_EQ(*static_cast<VorClassID*>(key->getValuePtr(kVorDoubleType)), kVorKeyTestClassID);
  const EVorGuid guid;
  EXPECT_FALSE(key->setValue(0xE0, &guid));  // no conversion
  // The refused value leaves the ID that was set before it.
  EXPECT_EQ(key->getClassID(), kVorKeyTestClassID);
  TVorSwizzler<CVorKey> copy(key->clone());
  EXPECT_EQ(copy->getClassID(), kVorKeyTestClassID);
  EXPECT_TRUE(static_cast<CVorClassKey*>(copy.get())->isDeep());
  // clone() keeps the ID and the deep setting, while getAnother() gives a class key with ID 0 that
  // is not deep.
  TVorSwizzler<CVorKey> another(key->getAnother());
  EXPECT_EQ(another->getClassID(), 0u);
  EXPECT_FALSE(static_cast<CVorClassKey*>(another.get())->isDeep());
}

}  // namespace
