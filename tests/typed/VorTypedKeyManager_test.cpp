// The typed key managers: whether an index order can position a key
// ('vcsp', which reorders AND keys), the entry key of an object ('vgky')
// and of an entry ('vgek'), and what they leave in the pools.
#include "typed/VorTypedKeyManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "query/VorOrKey.h"
#include "runtime/VorSavedValue.h"
#include "typed/support/VorTypedTestSupport.h"

namespace {

constexpr VorTag kX = VorTypedTag(0x5A);      // the Long member
constexpr VorTag kY = 0x5AC07402u;            // another Long member
constexpr VorTag kThird = 0x68C07403u;        // a Double member
// The selector passed to this function decides what its first argument points to: a bool for
// kVorCanServeSelector, a key swizzler for the two selectors that make keys.
constexpr VorKeyManagerFunc kLong = &PVorLongIndirectIndexClassTraits::KeyManager;

// An empty list gives an order without tags, which is what the "no order" cases below run under.
CVorOrder OrderOn(std::vector<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) order.addTag(tag);
  return order;
}

// The key comes back with no holder, so the caller has to put it in a swizzler or add it as a term
// of another key.
CVorKey* LongKey(VorTag tag, VorLong value) { return new TVorTypeKey<PVorLongType>(tag, value); }

// Position -1 appends, so the terms start in the order of the list, and any other order seen later
// is the manager's work.
TVorSwizzler<CVorAndKey> And(std::vector<CVorKey*> terms) {
  TVorSwizzler<CVorAndKey> key(new CVorAndKey);
  for (CVorKey* term : terms) key->addTerm(term, -1);
  return key;
}

std::vector<VorTag> TermTags(const CVorAndKey* key) {
  std::vector<VorTag> tags;
  for (VorShort i = 0; i < key->getTermCount(); ++i) tags.push_back(key->getTermAtOffset(i)->getTag());
  return tags;
}

// The key is const here, yet the manager may reorder the terms of an AND key through it. The
// answer starts as false, so a manager that wrote nothing would fail the cases that expect true.
bool CanPosition(VorKeyManagerFunc manager, const CVorKey* key) {
  bool answer = false;
  manager(&answer, kVorCanServeSelector, key, nullptr, nullptr);
  return answer;
}

TEST(VorTypedKeyManager, CanPositionJudgesKeysAgainstTheCurrentOrder) {
  TVorSwizzler<CVorKey> onX(LongKey(kX, 3));
  TVorSwizzler<CVorKey> wild(LongKey(kX, 3));
  // Apart from this flag the key equals onX, so the flag alone turns the answer to false.
  wild->setFlag(kVorKeyCannotPosition, true);
  TVorSwizzler<CVorKey> onY(LongKey(kY, 3));
  TVorSwizzler<CVorKey> onNull(LongKey(kVorNullTag, 3));
  // Both terms lie on the order tag, so the refusal comes from the key being an OR and not from
  // its tags.
  TVorSwizzler<CVorOrKey> either(new CVorOrKey);
  either->addTerm(LongKey(kX, 1), -1);
  either->addTerm(LongKey(kX, 2), -1);
  struct Case {
    const char* what;
    std::vector<VorTag> order;
    const CVorKey* key;
    bool answer;
  };
  const Case cases[] = {
      {"no key", {kX}, nullptr, true},
      {"a key on the order tag", {kX}, onX.get(), true},
      {"one that cannot position (flag 24)", {kX}, wild.get(), false},
      {"a key on another tag", {kX}, onY.get(), false},
      {"an OR key", {kX}, either.get(), false},
      {"no order, no key", {}, nullptr, true},
      {"no order, a key on the null tag", {}, onNull.get(), true},
      {"no order, a key on a member", {}, onX.get(), false},
  };
  for (const Case& c : cases) {
    // The manager reads the order from this static and not from an argument, so it must be set
    // before the call. The saved value puts the old order back at the end of each round.
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(c.order));
    EXPECT_EQ(CanPosition(kLong, c.key), c.answer) << c.what;
  }
}

TEST(VorTypedKeyManager, CanPositionReordersAnAndKeyToTheIndexOrder) {
  struct Case {
    const char* what;
    std::vector<VorTag> order;
    std::vector<VorTag> terms;
    bool answer;
    std::vector<VorTag> after;
    // The expected leading count after the call. With the order on kX, the terms ID, kThird, kX
    // become kX, ID, kThird and the count is 2: the order term and the ID behind it. With the
    // order on the ID itself only that term leads, giving 1. A refused key keeps its terms as they
    // were and counts 0.
    VorShort leading;
  };
  const Case cases[] = {
      {"ID, third, order term", {kX}, {kVorObjectIDTag, kThird, kX}, true, {kX, kVorObjectIDTag, kThird}, 2},
      {"an ID term but none on the order", {kX}, {kVorObjectIDTag, kThird}, false,
       {kVorObjectIDTag, kThird}, 0},
      {"an order on the object ID", {kVorObjectIDTag}, {kThird, kVorObjectIDTag, kX}, true,
       {kVorObjectIDTag, kThird, kX}, 1},
      {"no order", {}, {kX, kVorObjectIDTag}, false, {kX, kVorObjectIDTag}, 0},
      // Two Long indexes on different members, asked in turn.
      {"the index on x", {kX}, {kY, kX}, true, {kX, kY}, 1},
      {"the index on y", {kY}, {kX, kY}, true, {kY, kX}, 1},
  };
  for (const Case& c : cases) {
    std::vector<CVorKey*> terms;
    // Even kThird, a Double member's tag, gets a Long key here, as the checks below compare only
    // tags, their order and the leading count.
    for (VorTag tag : c.terms) terms.push_back(tag == kVorObjectIDTag ? new CVorIDKey(9) : LongKey(tag, 1));
    TVorSwizzler<CVorAndKey> key = And(terms);
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(c.order));
    EXPECT_EQ(CanPosition(kLong, key.get()), c.answer) << c.what;
    EXPECT_EQ(TermTags(key.get()), c.after) << c.what;
    EXPECT_EQ(key->getLeadingCount(), c.leading) << c.what;
  }
  // The same key judged by the two indexes one after the other.
  TVorSwizzler<CVorAndKey> both = And({LongKey(kY, 1), LongKey(kX, 2)});
  {
    // This order lasts only for the block, but the reordering stays in the key. The second call
    // therefore starts from kX, kY and has to move kY to the front again.
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn({kX}));
    EXPECT_TRUE(CanPosition(kLong, both.get()));
    EXPECT_EQ(TermTags(both.get()), (std::vector<VorTag>{kX, kY}));
  }
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn({kY}));
  EXPECT_TRUE(CanPosition(kLong, both.get()));
  EXPECT_EQ(TermTags(both.get()), (std::vector<VorTag>{kY, kX}));
}

class VorTypedEntryKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    // The member record is static and outlives a single test, so only the first test to find it
    // missing builds it.
    if (VorTypedThing::FMembers == nullptr)
      VorTypedThing::FMembers = VorTypedThing::CreateMetadata(nullptr, kVorTypedThingID);
  }
};

// The value term on the order tag, then the ID term, both leading.
void ExpectEntryKey(const TVorSwizzler<CVorKey>& key, VorTag tag, VorLong value, VorObjectID id) {
  auto* both = dynamic_cast<CVorAndKey*>(key.get());
  // A failed ASSERT returns from this helper only; the calling test carries on with its next
  // statement.
  ASSERT_NE(both, nullptr);
  ASSERT_EQ(both->getTermCount(), 2);
  EXPECT_EQ(both->getLeadingCount(), 2);
  auto* first = dynamic_cast<TVorTypeKey<PVorLongType>*>(both->getTermAtOffset(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getTag(), tag);
  EXPECT_EQ(first->value(), value);
  EXPECT_EQ(first->getOperation(), 2);
  EXPECT_FALSE(first->hasFlag(kVorKeyNoValue));
  auto* second = dynamic_cast<CVorIDKey*>(both->getTermAtOffset(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getObjectID(), id);
}

TEST_F(VorTypedEntryKeyTest, TheKeyOfAnObjectAndOfItsEntryAreTheSame) {
  // The value term takes its tag from this order, which is why the keys below are expected on kX.
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn({kX}));
  TVorSwizzler<VorTypedThing> thing(new VorTypedThing);
  thing->setID(41);
  thing->fLong = -8;
  // Tag and value both differ from the expected -8 on kX, so a key left in place would be noticed.
  TVorSwizzler<CVorKey> key(LongKey(kY, 5));  // replaced
  kLong(&key, kVorGetKeySelector, thing.get(), nullptr, nullptr);
  ExpectEntryKey(key, kX, -8, 41);
  TVorTypeEntry<PVorIndirectEntry, PVorLongType> entry;
  // The entry takes the value -8 and the ID 41 from the object; the second key is then made from
  // the entry alone.
  entry.fill(thing.get());
  TVorSwizzler<CVorKey> entryKey;
  kLong(&entryKey, kVorGetEntryKeySelector, &entry, nullptr, nullptr);
  ExpectEntryKey(entryKey, kX, -8, 41);
  // The key matches the entry it was made for, and hashes as its value.
  EXPECT_EQ(key->getHashValue(), TVorSwizzler<CVorKey>(LongKey(kX, -8))->getHashValue());
  // Any other selector empties the result.
  kLong(&key, VorFourCC('x', 'x', 'x', 'x'), thing.get(), nullptr, nullptr);
  // The holder still had the AND key made from the object, so null shows that the manager cleared
  // it.
  EXPECT_EQ(key, nullptr);
}

// An object whose class lacks the member is keyed with the starting value
// (it is indexed so), and the keys go back to their pools when released.
TEST_F(VorTypedEntryKeyTest, AnObjectWithoutTheMemberIsKeyedWithTheStartingValueAndLeavesNoBlockInUse) {
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn({VorTypedTag(0x68)}));
  CVorKeyPool& doubles = TVorTypeKey<PVorDoubleType>::FPool;
  // No Long value key is made in this test; the block expected back in this pool is that of the ID
  // term.
  CVorKeyPool& longs = TVorTypeKey<PVorLongType>::FPool;
  CVorKeyPool& ands = CVorAndKey::FPool;
  // Emptying the pools first makes the counts below depend on this test's keys alone, whatever
  // earlier tests left behind.
  doubles.clear();
  longs.clear();
  ands.clear();
  TVorSwizzler<VorBareThing> bare(new VorBareThing);
  bare->setID(12);
  {
    TVorSwizzler<CVorKey> key;
    PVorDoubleIndirectIndexClassTraits::KeyManager(&key, kVorGetKeySelector, bare.get(), nullptr, nullptr);
    auto* both = dynamic_cast<CVorAndKey*>(key.get());
    ASSERT_NE(both, nullptr);
    auto* value = dynamic_cast<TVorTypeKey<PVorDoubleType>*>(both->getTermAtOffset(0));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value(), 0.0);
    EXPECT_EQ(dynamic_cast<CVorIDKey*>(both->getTermAtOffset(1))->getObjectID(), 12);
    // The pools count free blocks, so they stay at 0 for as long as the AND key holds its two
    // terms.
    EXPECT_EQ(doubles.getCount() + longs.getCount() + ands.getCount(), 0);  // all three in use
  }
  // The end of the block released the AND key and with it both terms, so each pool has gained one
  // block.
  EXPECT_EQ(doubles.getCount(), 1);
  EXPECT_EQ(longs.getCount(), 1);
  EXPECT_EQ(ands.getCount(), 1);
}

}  // namespace
