// Stored index lookups and use counts: the owner's count of the classes
// that carry its index, an inherited copy's 0, index class IDs with flag
// bits, and positions outside the entry.
#include <gtest/gtest.h>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/support/VorClassUseTestSupport.h"
#include "objects/VorIndex.h"
#include "tests/trees/support/VorTestTree.h"
#include "trees/VorDoDBVerb.h"

namespace {

// A owns the second index; B and C below it carry copies, D does not.
constexpr VorClassID kA = 0x1001, kB = 0x1002, kC = 0x1003, kD = 0x1004;

// The second index's order as the metaclass keeps it: a value index is
// ordered by its tag, then by object ID.
CVorOrder XOrder() {
  CVorOrder order;
  order.addTag(kVorTestXTag);
  order.addTag(0x5AC10000u);
  return order;
}

class VorIndexUseCountsTest : public VorClassUseTest {
 protected:
  void Build() {
    Define(kA);
    Define(kB, kA);
    Define(kC, kB);
    Define(kD, kA);
    AddSecondIndex(kA, kA);
    AddSecondIndex(kB, kA);
    AddSecondIndex(kC, kA);
    ASSERT_TRUE(Enter(kC));
    ASSERT_TRUE(Enter(kD));
  }
  VorLong UseCount(VorClassID classID, VorLong position) {
    TVorSwizzler<CVorClass> leaf;
    VorLong index = 0;
    if (Entry(classID, &leaf, &index) == nullptr) return -2;
    return leaf->getIndexUseCnt(index, position);
  }
};

TEST_F(VorIndexUseCountsTest, AnOwnersIndexCountsItselfAndEveryCarryingDescendant) {
  Build();
  EXPECT_EQ(Entry(kA)->fIndices[1].fUseCount, -1);
  EXPECT_EQ(UseCount(kA, 1), 3);  // A, B and C; D carries no copy
  EXPECT_EQ(UseCount(kB, 1), 0);  // an inherited copy
  EXPECT_EQ(UseCount(kC, 1), 0);
  // The ID index is its class's own: 1 without a walk.
  EXPECT_EQ(UseCount(kA, 0), 1);
  EXPECT_EQ(UseCount(kD, 0), 1);
  // Past the slots in use: no index.
  EXPECT_EQ(UseCount(kD, 1), -1);
}

TEST_F(VorIndexUseCountsTest, ARecountStartsAgainFromTheEntrysOwnSlots) {
  Build();
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &leaf, &index), nullptr);
  leaf->entry(index).fIndices[1].fUseCount = 40;
  leaf->entry(index).fIndices[0].fUseCount = 7;
  leaf->recalcIndexUseCounts(index);
  EXPECT_EQ(leaf->entry(index).fIndices[1].fUseCount, 3);
  EXPECT_EQ(leaf->entry(index).fIndices[0].fUseCount, 7) << "slot 0 is left alone";
}

TEST_F(VorIndexUseCountsTest, TheCountOfATreeContextNamesClassIndexAndOrder) {
  Build();
  CVorOrder order = XOrder();
  CVorDoDBVerb verb(db, nullptr, nullptr, &order);
  verb.fObjClassID = kA;
  verb.fTreeClassID = kVorTestLeafClassID;
  EXPECT_EQ(CVorClass::GetIndexUseCnt(verb), 3);
  verb.fObjClassID = kB;
  EXPECT_EQ(CVorClass::GetIndexUseCnt(verb), 0);
  verb.fObjClassID = kD;
  EXPECT_EQ(CVorClass::GetIndexUseCnt(verb), -1) << "no such index";
  verb.fObjClassID = 0x7777;
  EXPECT_EQ(CVorClass::GetIndexUseCnt(verb), -1) << "no such class";
}

TEST_F(VorIndexUseCountsTest, AnIndexClassWithFlagBitsMatchesOnlyItself) {
  Define(kA);
  AddSecondIndex(kA, kA);
  ASSERT_TRUE(Enter(kA));
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &leaf, &index), nullptr);
  const CVorOrder x = XOrder();
  const VorClassID plain = kVorTestLeafClassID;
  const VorClassID inverted = plain | 0x2000;
  const VorClassID caseSensitive = plain | 0x4000;
  struct Case {
    VorClassID stored, asked;
    VorLong position;
  };
  const Case cases[] = {
      {plain, plain, 1},
      {inverted, plain, 1},          // the stored flag bits are cleared to compare
      {inverted, inverted, 1},
      {inverted, caseSensitive, -1},  // asked with bits: only an equal ID
      {plain, inverted, -1},
      {plain, plain | 0x0020, -1},
  };
  for (const Case& c : cases) {
    leaf->entry(index).fIndices[1].fClassID = c.stored;
    EXPECT_EQ(leaf->getIndexNum(index, c.asked, x), c.position)
        << std::hex << "stored " << c.stored << " asked " << c.asked;
  }
  leaf->entry(index).fIndices[1].fClassID = plain;
  CVorOrder other;
  other.addTag(kVorTestYTag);
  EXPECT_EQ(leaf->getIndexNum(index, plain, other), -1) << "orders must be equal";
  EXPECT_EQ(leaf->getIndexNum(index, CVorIndex::kIDIndexClassID, leaf->entry(index).fIndices[0].fOrder), 0);
}

TEST_F(VorIndexUseCountsTest, TheIndexIDOfAPositionOutsideTheEntryIsZero) {
  EXPECT_EQ(CVorClass::GetIndexID(db, kA, 0), 0u) << "no catalogue yet";
  Define(kA);
  AddSecondIndex(kA, kA);
  ASSERT_TRUE(Enter(kA));
  EXPECT_EQ(CVorClass::GetIndexID(db, kA, 0), CVorIndex::kIDIndexClassID);
  EXPECT_EQ(CVorClass::GetIndexID(db, kA, 1), kVorTestLeafClassID);
  // Slot 2 holds what a removed index may have left: not in use.
  Entry(kA)->fIndices[2].fClassID = 0x81C10099u;
  for (VorLong position : {2, 8, 100, -1}) EXPECT_EQ(CVorClass::GetIndexID(db, kA, position), 0u) << position;
  EXPECT_EQ(CVorClass::GetIndexID(db, 0x7777, 0), 0u);
}

}  // namespace
