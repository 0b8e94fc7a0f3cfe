// OR keys: the first term's side code, the last term's answer, empty keys.
#include "query/VorOrKey.h"

#include <gtest/gtest.h>

#include "objects/VorOrder.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

// Checks what an OR key returns as its answer and what it writes as side code, two results that
// can differ. Long keys are added as terms, and the whole key is compared with objects directly
// and through node entries. A key without terms is tried separately.
typedef TVorTypeKey<PVorLongType> CLongKey;

class VorOrKeyTest : public VorKeysTest {};

TEST_F(VorOrKeyTest, TheFirstTermGivesTheSideAndTheLastTheAnswer) {
  // (x = 1, x = 9)
  TVorSwizzler<CVorOrKey> key(new CVorOrKey());
  key->addTerm(new CLongKey(kVorTestXTag, 1), -1);
  key->addTerm(new CLongKey(kVorTestXTag, 9), -1);
  CVorKeyTestNode node(0x815A0080u);
  struct Case {
    VorLong x, answer, side;
  };
  // For x = 5 the first term finds the object above 1 and sets side 4, while the last finds it
  // below 9 and answers 1.
  for (const Case& c : {Case{9, 2, 4}, Case{1, 2, 2}, Case{5, 1, 4}, Case{0, 1, 1}, Case{12, 4, 4}}) {
    TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(c.x);
    VorLong side = -1;
    EXPECT_EQ(key->compare(object, -1, &side), c.answer) << "x " << c.x;
    EXPECT_EQ(side, c.side) << "x " << c.x;
    VorLong index = node.addEntry(object);
    side = -1;
    EXPECT_EQ(key->compare(&node, index, &side), c.answer);
    EXPECT_EQ(side, c.side);
  }
}

TEST_F(VorOrKeyTest, AnOrKeyWithoutTermsHasNoOrder) {
  TVorSwizzler<CVorOrKey> key(new CVorOrKey());
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  // 77 is no side code, so finding it afterwards shows that compare wrote nothing.
  VorLong side = 77;
  EXPECT_EQ(key->compare(object, -1, &side), 0);
  EXPECT_EQ(side, 77);
  // Its mask maps the unordered 0 as every mask does.
  key->setOperation(kVorGreaterThan);
  EXPECT_EQ(key->compare(object, -1, &side), 1);
  EXPECT_EQ(key->getTag(), CVorOrKeyBase::kClassID);
  CVorOrder order;
  // With a term present, the zero count cannot come from the key being empty.
  key->addTerm(new CLongKey(kVorTestXTag, 1), -1);
  EXPECT_EQ(key->getOrder(&order), 0);
  EXPECT_EQ(order.getCount(), 0);  // an OR key orders by nothing
}

}  // namespace
