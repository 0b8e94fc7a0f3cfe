// Tree iterators: resets in scan and key-bounded mode, walks both ways with
// their re-entries, key-bounded runs, empty leaves, fastAdvance and leap
// against a plain reference over trees of several levels, doUntil counts,
// objects that cannot be found, copies, IDs, and the search mask put back.
#include "trees/VorIterator.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "query/VorAndKey.h"
#include "query/VorTypedKey.h"
#include "tests/trees/support/VorTestTree.h"
#include "trees/VorHead.h"
#include "trees/VorTempIterator.h"

namespace {

typedef TVorTypeKey<PVorLongType> CLongKey;

// A key whose compare throws `code` from its `throwAt`-th call on.
class CThrowingKey : public CLongKey {
 public:
  // throwAt counts from 1: with 1 the very first compare throws, with 2 one compare goes through
  // and the second throws.
  CThrowingKey(VorLong value, int throwAt, VorCode code)
      : CLongKey(kVorTestXTag, value), fThrowAt(throwAt), fCode(code) {}
  // The class brings its own pair of new and delete on the global heap, so the "delete this" in
  // destruct gives the block back to the same heap it came from.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block) { ::operator delete(block); }
  void destruct() const override { delete this; }
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override {
    // The count goes up before the test and compare never sets it back, so once the limit is
    // reached each later compare on this key throws as well. A test that needs a fresh count makes
    // a new key.
    if (++fCalls >= fThrowAt) throw fCode;
    return CLongKey::compare(target, index, side);
  }
  int fThrowAt;
  VorCode fCode;
  // Mutable because compare is const and still has to count its calls.
  mutable int fCalls = 0;
};

class VorIteratorTest : public VorTreeIteratorTest {};

// --- construction -------------------------------------------------------------------------

TEST_F(VorIteratorTest, ConstructionOverAHeadStandsOnTheFirstOrLastEntryUntested) {
  // Two leaves under one inner node, so standing on the first or last entry means going down from
  // the root: 1 is in the left leaf, 4 in the right one.
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}, {3, 4}}, 2);
  EVorHead head;
  head.fRoot = root;
  TVorSwizzler<CVorKeyTestObject> owner = VorKeyTestObject();
  // The key asks for 3, which neither end of the tree holds. An iterator that stands on 1
  // therefore shows that the constructor did not go looking for a match.
  TVorSwizzler<CVorKey> key = LongKey(3);
  TVorSwizzler<CVorIterator> up =
      new CVorIterator(&head, kVorTestLeafClassID, owner, nullptr, 11, key, true, 5, false);
  EXPECT_EQ(Standing(up), 1);
  EXPECT_FALSE(up->isValid()) << "no key test is made";
  EXPECT_TRUE(up->isScanMode());
  EXPECT_EQ(up->getVerb().fHead, &head);
  EXPECT_EQ(up->getVerb().fOwner.get(), owner.get());
  EXPECT_EQ(up->getVerb().fTreeClassID, kVorTestLeafClassID);
  EXPECT_EQ(up->getVerb().fObjClassID, kVorPersistID);
  EXPECT_EQ(up->getTag(), 11u);
  TVorSwizzler<CVorIterator> down =
      new CVorIterator(&head, kVorTestLeafClassID, owner, nullptr, 11, nullptr, false, 5, false);
  EXPECT_EQ(Standing(down), 4);
  // With reset now it stands on the first match.
  TVorSwizzler<CVorIterator> reset =
      new CVorIterator(&head, kVorTestLeafClassID, owner, nullptr, 11, key, true, 5, true);
  // Same arguments as `up` apart from the last one: the reset passes over 1 and 2 and crosses into
  // the second leaf to reach 3.
  EXPECT_EQ(Current(reset), 3);
  EXPECT_EQ(reset->getRefCount(), 1) << "the reset's own hold was given back";
  // An empty head: no node.
  EVorHead empty;
  TVorSwizzler<CVorIterator> none =
      new CVorIterator(&empty, kVorTestLeafClassID, owner, nullptr, 11, nullptr, true, 5, true);
  EXPECT_EQ(none->getNode(), nullptr);
  EXPECT_EQ(none->getState(), kVorNoNode);
  // Compare `up` above, which is in scan mode. An iterator built with a reset but without a node
  // comes out in key-bounded mode, and a later test relies on that.
  EXPECT_FALSE(none->isScanMode());
}

TEST_F(VorIteratorTest, AConstructorWhoseResetThrowsLeavesNoIteratorInTheList) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3}});
  EVorHead head;
  head.fRoot = root;
  TVorSwizzler<CVorKeyTestObject> owner = VorKeyTestObject();
  // With throwAt 1 the first key test of the constructor's reset throws, at a point where the
  // iterator already has its owner, key and node and must let go of all three.
  TVorSwizzler<CVorKey> key = new CThrowingKey(2, 1, 42);
  // The counts are taken before the attempt, so a reference kept by the half-built iterator would
  // show as a difference of one afterwards.
  const VorLong ownerCount = owner->getRefCount();
  const VorLong keyCount = key->getRefCount();
  EXPECT_THROW(new CVorIterator(&head, kVorTestLeafClassID, owner, nullptr, 0, key, true, 0, true), VorCode);
  EXPECT_EQ(root->getFirstIterator(), nullptr);
  EXPECT_EQ(owner->getRefCount(), ownerCount);
  EXPECT_EQ(key->getRefCount(), keyCount);
  EXPECT_EQ(root->getRefCount(), 2) << "the test and the head";
}

// --- resets and walks ----------------------------------------------------------------------

TEST_F(VorIteratorTest, AnEmptyRootLeafIsNoEntryInEitherModeOrDirection) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{}});
  TVorSwizzler<CVorKey> any = LongKey(0, kVorAny);
  // The loops below run with no key and with this accept-anything key. With either, a key test
  // alone would not keep out a slot that holds no entry, so the count of the leaf has to.
  for (bool scan : {true, false}) {
    for (bool forward : {true, false}) {
      for (CVorKey* key : {static_cast<CVorKey*>(nullptr), any.get()}) {
        SCOPED_TRACE(testing::Message() << "scan " << scan << " forward " << forward << " key " << (key != nullptr));
        TVorSwizzler<CVorIterator> it = Over(root, key, forward, scan);
        EXPECT_FALSE(it->more());
        EXPECT_FALSE(it->isValid());
        EXPECT_EQ(it->currentEntry(), nullptr);
        // Next, previous and next again take the iterator off one end, back and off again, so the
        // re-entries out of both done states are tried on a leaf with nothing to re-enter.
        EXPECT_EQ(it->nextEntry(), nullptr);
        EXPECT_EQ(it->previousEntry(), nullptr);
        EXPECT_EQ(it->nextEntry(), nullptr);
        // One count serves both doUntil calls of this round, the one on `it` and the one on
        // `fresh`, and is checked once after the second.
        VorLong count = 0;
        CVorSwizzler object;
        EXPECT_EQ(it->doUntil(object, &CVorIteratorBase::CountObject, &count), 0u);
        EXPECT_FALSE(it->leap(1));
        EXPECT_FALSE(it->more());
        // Built without a reset, so its place has not been tested when doUntil begins. doUntil has
        // to find out by itself that there is no entry at index 0.
        TVorSwizzler<CVorIterator> fresh = Over(root, key, forward, scan, false);
        EXPECT_EQ(fresh->doUntil(object, &CVorIteratorBase::CountObject, &count), 0u);
        EXPECT_EQ(count, 0) << "the empty leaf's slot 0 was reported";
      }
    }
  }
}

TEST_F(VorIteratorTest, ScanModeWalksOverMismatchesAndStepsBackOverThem) {
  // [A, x, y] with only A matching (A = 5).
  TVorSwizzler<CVorCollection> root = VorTestTree({{5, 1, 2}});
  TVorSwizzler<CVorIterator> it = Over(root, LongKey(5));
  EXPECT_EQ(Current(it), 5);
  EXPECT_EQ(it->nextEntry(), nullptr);
  EXPECT_EQ(it->getState(), kVorNextDone);
  // The walk passed 1 and 2 without a match and stays on the last entry it looked at, not on the 5
  // it reported last.
  EXPECT_EQ(Standing(it), 2);
  EXPECT_FALSE(it->isValid());
  // Stepping back starts at the 2 where the iterator stands, finds no match there or on the 1, and
  // goes on to the 5. Had it re-entered on the standing entry untested, it would have given 2.
  EXPECT_EQ(Value(it->previousEntry()), 5);
  EXPECT_EQ(it->getState(), 0);
}

TEST_F(VorIteratorTest, OneMatchReentersWithoutMovingThenRunsOffTheStart) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 5, 9}});
  TVorSwizzler<CVorIterator> it = Over(root, LongKey(5));
  EXPECT_EQ(Current(it), 5);
  EXPECT_EQ(it->nextEntry(), nullptr);
  EXPECT_EQ(it->getState(), kVorNextDone);
  EXPECT_EQ(Value(it->previousEntry()), 5) << "re-entry gives the same entry again";
  EXPECT_EQ(it->getIndex(), 1);
  // Only this second step back really moves: it leaves the 5, finds the 1 no match and runs off
  // the start.
  EXPECT_EQ(it->previousEntry(), nullptr);
  EXPECT_EQ(it->getState(), kVorPreviousDone);
  // Out of kVorPreviousDone, nextEntry re-enters the other way.
  EXPECT_EQ(Value(it->nextEntry()), 5);
}

TEST_F(VorIteratorTest, ABackwardIteratorWalksDownAndItsOwnEndIsNextDone) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}, {3, 4}, {5}}, 2);
  TVorSwizzler<CVorIterator> it = Over(root, nullptr, false);
  EXPECT_EQ(Walk(it), (std::vector<VorLong>{5, 4, 3, 2, 1}));
  // The done states follow the iterator's own direction, not the order of the tree: running off
  // the low end is "next done" for a backward iterator.
  EXPECT_EQ(it->getState(), kVorNextDone);
  // The first step back out of the end gives the 1 again, as a re-entry; only the second moves up
  // to 2.
  EXPECT_EQ(Value(it->previousEntry()), 1);
  EXPECT_EQ(Value(it->previousEntry()), 2);
  // And in key-bounded mode a backward reset stands on the last match.
  TVorSwizzler<CVorIterator> bounded = Over(root, LongKey(3, kVorLessOrEqual), false, false);
  EXPECT_EQ(Walk(bounded), (std::vector<VorLong>{3, 2, 1}));
}

TEST_F(VorIteratorTest, KeyBoundedWalksStartAtTheRunAndEndAfterIt) {
  // `walk` lists the values in the order the iterator should meet them, so the backward cases hold
  // them descending. An empty list means the key has no match in the tree.
  struct Case {
    std::vector<std::vector<VorLong>> leaves;
    VorLong value;
    VorLong operation;
    bool forward;
    std::vector<VorLong> walk;
  } cases[] = {
      {{{1, 3, 7, 9}}, 5, kVorGreaterOrEqual, true, {7, 9}},
      {{{1, 3}, {7, 9}}, 5, kVorGreaterOrEqual, true, {7, 9}},
      {{{1, 3}, {7}, {9}}, 5, kVorGreaterThan, true, {7, 9}},
      {{{1, 3, 7, 9}}, 5, kVorLessOrEqual, true, {1, 3}},
      {{{1, 3, 7, 9}}, 5, kVorLessOrEqual, false, {3, 1}},
      {{{1, 3}, {7, 9}}, 5, kVorGreaterOrEqual, false, {9, 7}},
      {{{1, 5}, {5, 5}, {5, 8}}, 5, kVorEqual, true, {5, 5, 5, 5}},
      {{{1, 5}, {5, 5}, {5, 8}}, 5, kVorEqual, false, {5, 5, 5, 5}},
      {{{1, 3, 7, 9}}, 10, kVorEqual, true, {}},
      {{{1, 3, 7, 9}}, 0, kVorEqual, true, {}},
      {{{1, 3, 7, 9}}, 5, kVorEqual, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " op " << c.operation << " forward " << c.forward);
    // At most two children to an inner node, so the cases with three leaves have a second inner
    // level and their runs cross from one subtree to the other.
    TVorSwizzler<CVorCollection> root = VorTestTree(c.leaves, 2);
    TVorSwizzler<CVorKey> key = LongKey(c.value, c.operation);
    TVorSwizzler<CVorIterator> it = Over(root, key, c.forward, false);
    // Taking {1, 3}, {7, 9} with "at least 5": no entry equals 5, and forward the walk has to
    // start in the next leaf, at 7. Backward it starts at 9 and ends when it meets the 3.
    EXPECT_EQ(Walk(it), c.walk);
    // The state after an empty walk is not checked here; the next test looks at what a failed seek
    // leaves behind.
    if (!c.walk.empty()) {
      EXPECT_EQ(it->getState(), kVorNextDone);
    }
    EXPECT_EQ(key->getOperation(), c.operation) << "the search's equality was put back";
  }
}

TEST_F(VorIteratorTest, AFailedKeyBoundedSeekStandsBesideThePlaceOnNoMatch) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 3, 7, 9}});
  TVorSwizzler<CVorIterator> it = Over(root, LongKey(20), true, false);
  // State 0 although nothing was found: the seek leaves the iterator beside the place where 20
  // would be, not in a done state. A caller has to ask isValid or more, not the state.
  EXPECT_EQ(it->getState(), 0);
  EXPECT_FALSE(it->isValid());
  EXPECT_FALSE(it->more());
  EXPECT_EQ(it->nextEntry(), nullptr);
  EXPECT_EQ(it->getState(), kVorNextDone);
  VorLong count = 0;
  CVorSwizzler object;
  // A second iterator is needed because the first has run off its end by now. This one hands the
  // result of the failed seek straight to doUntil, which must not count the entry it stands on.
  TVorSwizzler<CVorIterator> again = Over(root, LongKey(20), true, false);
  again->doUntil(object, &CVorIteratorBase::CountObject, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(VorIteratorTest, AnAndKeyWhoseRunHoldsNoMatchTestsOnToTheEnd) {
  // Leading term x == 5 over a run of three fives whose objects' y are not
  // 7; the walk goes on to the end of the tree and finds nothing.
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 5}, {5, 5}, {8, 9}}, 3);
  // Each entry gets an object whose x is the entry's own value and whose y is 1, so the leading
  // term finds the same run as before and only the y term decides.
  for (VorLong leaf = 0; leaf < 3; ++leaf) {
    CVorTestLeaf* node = VorTestTreeLeaf(root, leaf);
    for (VorLong i = 0; i < node->getCount(); ++i)
      node->entry(i).fObject = VorKeyTestObject(node->entry(i).fValue, 1).get();
  }
  TVorSwizzler<CVorAndKey> both = new CVorAndKey();
  both->addTerm(LongKey(5), -1);
  TVorSwizzler<CVorKey> y = new CLongKey(kVorTestYTag, 7);
  both->addTerm(y, -1);
  // Only the first term bounds the run; the y term is left to be tested entry by entry.
  both->setLeadingCount(1);
  TVorSwizzler<CVorIterator> it = Over(root, both, true, false);
  // Unlike the failed seek for 20 above, which ends in state 0, this reset did find the run of
  // fives, tested past it and ran off the end, so it stands on the last entry, 9, in the done
  // state.
  EXPECT_EQ(it->getState(), kVorNextDone);
  EXPECT_FALSE(it->isValid());
  EXPECT_EQ(Standing(it), 9);
  // With y = 1 all three fives match.
  const VorLong one = 1;
  // The AND key holds this very key object and not a copy, so changing the value here changes what
  // `both` matches.
  y->setValue(kVorLongType, &one);
  TVorSwizzler<CVorIterator> found = Over(root, both, true, false);
  EXPECT_EQ(Walk(found), (std::vector<VorLong>{5, 5, 5}));
}

TEST_F(VorIteratorTest, AnIteratorResetWithoutANodeSeeksByTheTreeFromThenOn) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}, {3, 4}});
  TVorSwizzler<CVorIterator> it =
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, false, 0, true);
  EXPECT_EQ(it->getState(), kVorNoNode);
  // The reset in the constructor had no node to work on and turned scan mode off. Setting a node
  // later does not turn it on again, so the reset below takes the key-bounded way.
  EXPECT_FALSE(it->isScanMode());
  EXPECT_EQ(it->nextEntry(), nullptr);
  // The 0 does not fix the start of the walk: the reset that follows puts the backward iterator on
  // the last entry, 4.
  it->setNode(root, 0);
  it->reset();
  EXPECT_EQ(Walk(it), (std::vector<VorLong>{4, 3, 2, 1})) << "a backward iterator starts at the end";
}

TEST_F(VorIteratorTest, SetNodeWithAnInnerNodeStandsOnItsFirstOrLastEntry) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}, {3, 4}, {5, 6}, {7}}, 2);
  // The right child holds the leaves {5, 6} and {7}.
  CVorTestInner* right = static_cast<CVorTestInner*>(static_cast<CVorTestInner*>(root.get())->child(1));
  TVorSwizzler<CVorIterator> forward = Over(root, nullptr, true, true, false);
  // Given an inner node, setNode goes down to a leaf and picks the end that suits the direction;
  // the index passed is not used. 99 lies in no leaf here, and the 0 below still lands the
  // backward iterator on 7.
  forward->setNode(right, 99);
  EXPECT_EQ(Standing(forward), 5);
  EXPECT_EQ(forward->getIndex(), 0);
  TVorSwizzler<CVorIterator> backward = Over(root, nullptr, false, true, false);
  backward->setNode(right, 0);
  EXPECT_EQ(Standing(backward), 7);
  // The iterator is listed at the leaf it ended on, not at the inner node that was passed in.
  EXPECT_EQ(backward->getNode()->getFirstIterator(), backward.get());
}

// --- fastAdvance and leap --------------------------------------------------------------------

TEST_F(VorIteratorTest, FastAdvanceLandsExactlyOrReportsWhatIsLeftAgainstAReference) {
  // Leaves of 1 to 5 entries holding 0, 1, 2, ... in order, three children
  // to an inner node: four levels. Every start and a spread of counts.
  std::mt19937 random(15120);
  // The values count up from 0 without gaps, so a value is also its position in the tree and the
  // expected landing place is plain arithmetic.
  std::vector<std::vector<VorLong>> leaves;
  VorLong total = 0;
  for (int i = 0; i < 20; ++i) {
    std::vector<VorLong> values(size_t(1 + random() % 5));
    for (VorLong& v : values) v = total++;
    leaves.push_back(values);
  }
  TVorSwizzler<CVorCollection> root = VorTestTree(leaves, 3);
  // Where value p stands.
  std::vector<std::pair<CVorTestLeaf*, VorLong>> place;
  for (VorLong l = 0; l < VorLong(leaves.size()); ++l)
    for (VorLong i = 0; i < VorLong(leaves[size_t(l)].size()); ++i) place.push_back({VorTestTreeLeaf(root, l), i});
  for (bool forward : {true, false}) {
    for (VorLong p = 0; p < total; ++p) {
      for (int trial = 0; trial < 12; ++trial) {
        // n runs from -(total + 3) to total + 3. With 60 entries that is -63 to 63, enough to run
        // off either end from any start. The cast comes before the subtraction because random() is
        // unsigned.
        VorLong n = VorLong(random() % (2 * total + 7)) - total - 3;
        TVorSwizzler<CVorIterator> it = Over(root, nullptr, forward, true, false);
        // Sets the start directly through the node and index noted in `place`, so the start does
        // not depend on the walking that is under test.
        it->setNode(place[size_t(p)].first, place[size_t(p)].second);
        SCOPED_TRACE(testing::Message() << "from " << p << " by " << n << " forward " << forward);
        // n counts in tree order whatever the iterator's direction: a positive n goes towards
        // higher values for a backward iterator too.
        VorLong left = it->fastAdvance(n);
        if (p + n >= 0 && p + n < total) {
          EXPECT_EQ(left, 0);
          EXPECT_EQ(Standing(it), p + n);
          EXPECT_EQ(it->getState(), 0);
          // The position, unlike n, is counted in the iterator's own direction. Of 60 entries,
          // value 50 is at position 50 forward and at 9 backward.
          EXPECT_EQ(it->getEntryPosition(), forward ? p + n : total - 1 - (p + n));
        } else {
          // What is left keeps the sign of n. With 60 entries, going 10 on from 57 uses up two and
          // leaves 8; going 10 back from 4 uses up four and leaves -6.
          EXPECT_EQ(left, n > 0 ? n - (total - 1 - p) : n + p);
          EXPECT_EQ(Standing(it), p) << "running off leaves node and index";
          // n cannot be 0 here, since p itself is in range. Up for a forward and down for a
          // backward iterator are "next"; the two other pairs are "previous".
          EXPECT_EQ(it->getState(), forward == (n > 0) ? kVorNextDone : kVorPreviousDone);
        }
      }
    }
  }
}

TEST_F(VorIteratorTest, FastAdvanceInOneLeafOnlyMovesTheIndex) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
  TVorSwizzler<CVorIterator> it = Over(root, nullptr, true, true, false);
  it->setIndex(7);
  EXPECT_EQ(it->fastAdvance(0), 0);
  EXPECT_EQ(it->getIndex(), 7);
  // 7 + 3 is 10, one past the last index 9, so 1 is left and the index stays at 7.
  EXPECT_EQ(it->fastAdvance(3), 1);
  EXPECT_EQ(it->getState(), kVorNextDone);
  EXPECT_EQ(it->getIndex(), 7);
  // Counted from index 7 although the state is "next done": fastAdvance spends no step on a
  // re-entry. 7 - 8 is -1, one too far.
  EXPECT_EQ(it->fastAdvance(-8), -1);
  EXPECT_EQ(it->getState(), kVorPreviousDone);
  // Exactly seven down to index 0 succeeds, out of the done state the call before had left.
  EXPECT_EQ(it->fastAdvance(-7), 0);
  EXPECT_EQ(it->getIndex(), 0);
  TVorSwizzler<CVorIterator> detached =
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false);
  // Without a node nothing can be used up, so the whole count comes back.
  EXPECT_EQ(detached->fastAdvance(4), 4);
  EXPECT_EQ(detached->getState(), kVorNoNode);
}

TEST_F(VorIteratorTest, FastAdvanceRefusesFruitCountsThatPromiseMoreThanTheTreeHolds) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{0, 1}, {2, 3}, {4, 5}, {6, 7}}, 2);
  CVorTestInner* right = static_cast<CVorTestInner*>(static_cast<CVorTestInner*>(root.get())->child(1));
  right->fFruit += 10;  // as a damaged file might say
  // The root is raised by the same 10, so root and right child still agree (18 and 14) and the
  // difference only shows further down, at leaves that hold two entries each.
  static_cast<CVorTestInner*>(root.get())->fFruit += 10;
  TVorSwizzler<CVorIterator> it = Over(root, nullptr);
  // The capture must be running before the call, as the message is printed on the way to the
  // throw.
  testing::internal::CaptureStdout();
  // 10 entries on from 0 lies within the 18 the root claims but beyond the 8 there are, so the
  // descent is entered and must give up instead of landing on an index that does not exist.
  EXPECT_THROW(it->fastAdvance(10), int);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fruit counts of a tree disagree!\n");
}

TEST_F(VorIteratorTest, LeapCountsMatchesAndStopsAtTheEnd) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 5}, {2, 5}, {3, 5}}, 3);
  TVorSwizzler<CVorIterator> it = Over(root, LongKey(5));
  EXPECT_EQ(Standing(it), 5);
  // Two matches on from the first 5. The 2 and the 3 in between are passed but not counted.
  EXPECT_TRUE(it->leap(2));
  EXPECT_EQ(VorTestTreeLeaf(root, 2), it->getNode()) << "the third match";
  EXPECT_FALSE(it->leap(3));
  EXPECT_EQ(it->getState(), kVorNextDone);
  // The iterator comes back in on the third 5 without using up the step, then goes one match back
  // to the second leaf.
  EXPECT_TRUE(it->leap(-1)) << "re-entry is not counted";
  EXPECT_EQ(VorTestTreeLeaf(root, 1), it->getNode());
  EXPECT_TRUE(it->leap(0));
}

TEST_F(VorIteratorTest, LeapOfABackwardIteratorReentersInItsOwnDirection) {
  // A backward iterator over [1, 2, 3] that ran off its start (the top).
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3}});
  // All three entries are greater than 0, so the key is tested but turns nothing away and the
  // steps below are simply 3, 2, 1.
  TVorSwizzler<CVorIterator> it = Over(root, LongKey(0, kVorGreaterThan), false);
  EXPECT_EQ(Current(it), 3);
  EXPECT_EQ(it->previousEntry(), nullptr);
  EXPECT_EQ(it->getState(), kVorPreviousDone);
  // The re-entry gives 3 and is not counted; the one step then goes down to 2. Re-entering in tree
  // order instead would move the wrong way, off the top.
  EXPECT_TRUE(it->leap(1));
  EXPECT_EQ(Current(it), 2);
  EXPECT_TRUE(it->leap(1));
  EXPECT_EQ(Current(it), 1);
  EXPECT_FALSE(it->leap(1));
  EXPECT_EQ(it->getState(), kVorNextDone);
  // Re-enters on the 1, then two matches up: 2 and 3.
  EXPECT_TRUE(it->leap(-2)) << "back out of its own end";
  EXPECT_EQ(Current(it), 3);
}

TEST_F(VorIteratorTest, LeapSkipsKeyTestsOnlyForKeysThatMatchEverything) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}, {3, 4}}, 2);
  // Without a value and accepting equality: every entry, counted fast.
  TVorSwizzler<CVorKey> all = LongKey(0, kVorEqual);
  all->setFlag(kVorKeyNoValue, true);
  TVorSwizzler<CVorIterator> fast = Over(root, all);
  // Three entries on from 1 is 4, over the border between the leaves.
  EXPECT_TRUE(fast->leap(3));
  EXPECT_EQ(Standing(fast), 4);
  // Without a value but "less than": it matches nothing, so a leap cannot
  // move over entries by count.
  TVorSwizzler<CVorKey> none = LongKey(0, kVorLessThan);
  none->setFlag(kVorKeyNoValue, true);
  TVorSwizzler<CVorIterator> slow = Over(root, none, true, true, false);
  EXPECT_FALSE(slow->leap(1));
  EXPECT_FALSE(slow->more());
  // An AND key does not honour a no-value bit of its own.
  TVorSwizzler<CVorAndKey> both = new CVorAndKey();
  both->addTerm(LongKey(3), -1);
  both->setFlag(kVorKeyNoValue, true);
  TVorSwizzler<CVorIterator> anded = Over(root, both);
  EXPECT_EQ(Current(anded), 3);
  // If the bit were honoured, the leap would go by count from 3 to 4 and succeed. It fails because
  // the term is still tested and 4 is not 3.
  EXPECT_FALSE(anded->leap(1));
}

// --- doUntil, objects, copies ----------------------------------------------------------------

TEST_F(VorIteratorTest, DoUntilCountsTheMatchesFromWhereTheIteratorStands) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 5, 2}, {5, 5, 3}}, 2);
  CVorSwizzler object;
  VorLong count = 0;
  TVorSwizzler<CVorIterator> reset = Over(root, LongKey(5));
  EXPECT_EQ(reset->doUntil(object, &CVorIteratorBase::CountObject, &count), 0u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(reset->getState(), kVorNextDone);
  // Not reset: the first entry (1) is tested before it counts.
  count = 0;
  TVorSwizzler<CVorIterator> fresh = Over(root, LongKey(5), true, true, false);
  fresh->doUntil(object, &CVorIteratorBase::CountObject, &count);
  EXPECT_EQ(count, 3);
  count = 0;
  // The opposite case: here the untested first entry is a match, and it must be counted once,
  // neither skipped nor taken twice.
  TVorSwizzler<CVorIterator> first = Over(root, LongKey(1), true, true, false);
  first->doUntil(object, &CVorIteratorBase::CountObject, &count);
  EXPECT_EQ(count, 1);
  // A callback's answer stops the walk where it stands; the user value is
  // handed to it.
  struct Stop {
    // Stores the user value at each call, and answers something other than 0 only on the entry
    // with value 3, the last of the tree.
    static VorULong At3(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong user, void* data) {
      *static_cast<VorLong*>(data) = user;
      return static_cast<const CVorTestLeaf*>(node)->fEntries[size_t(index)].fValue == 3 ? 33 : 0;
    }
  };
  VorLong user = 0;
  TVorSwizzler<CVorIterator> all = Over(root, nullptr);
  EXPECT_EQ(all->doUntil(object, &Stop::At3, &user), 33u);
  // `user` began as 0, so the 7 can only have come through the callback; it is the iterator's user
  // value.
  EXPECT_EQ(user, 7);
  EXPECT_EQ(Current(all), 3);
  // After running off its start, doUntil re-enters first.
  count = 0;
  while (all->previousEntry() != nullptr) {
  }
  EXPECT_EQ(all->getState(), kVorPreviousDone);
  all->doUntil(object, &CVorIteratorBase::CountObject, &count);
  // All six entries: the re-entry gives the 1 again, and that one is counted too.
  EXPECT_EQ(count, 6);
}

TEST_F(VorIteratorTest, AnObjectThatCannotBeFoundLeavesTheSwizzlerEmpty) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2}});
  CVorTestLeaf* leaf = static_cast<CVorTestLeaf*>(root.get());
  TVorSwizzler<CVorKeyTestObject> one = VorKeyTestObject(1);
  leaf->entry(0).fObject = one.get();
  leaf->entry(1).fMissing = true;
  TVorSwizzler<CVorIterator> it = Over(root, nullptr);
  CVorSwizzler object;
  it->currentObject(object);
  EXPECT_EQ(object.get(), one.get());
  // The swizzler still held the first object from the call before. It has to be emptied, or the
  // caller would take that object for the second entry's.
  it->nextObject(object);
  EXPECT_EQ(object.get(), nullptr);
  EXPECT_EQ(Current(it), 2) << "it still stands on the entry";
  it->nextObject(object);
  EXPECT_EQ(object.get(), nullptr);
  // The step back out of the end re-enters on the second entry, whose object is still missing;
  // only the next one reaches the first entry and its object.
  it->previousObject(object);
  EXPECT_EQ(object.get(), nullptr);
  it->previousObject(object);
  EXPECT_EQ(object.get(), one.get());
}

TEST_F(VorIteratorTest, AScanResetAbsorbsAnEntryWhoseObjectIsMissingOtherCodesPass) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 2, 3}});
  TVorSwizzler<CVorKey> notFound = new CThrowingKey(2, 1, kVorNotFound);
  // The reset runs inside Over with a key that throws at each compare. That this line gets through
  // at all is half of the test.
  TVorSwizzler<CVorIterator> it = Over(root, notFound);
  EXPECT_FALSE(it->more());
  EXPECT_EQ(it->getState(), 0);
  TVorSwizzler<CVorKey> other = new CThrowingKey(2, 1, 42);
  // Built without a reset, so that the exception comes from the call inside EXPECT_THROW and not
  // from Over.
  TVorSwizzler<CVorIterator> passes = Over(root, other, true, true, false);
  EXPECT_THROW(passes->reset(), VorCode);
  TVorSwizzler<CVorKey> bounded = new CThrowingKey(2, 1, kVorNotFound);
  TVorSwizzler<CVorIterator> seek = Over(root, bounded, true, false, false);
  EXPECT_THROW(seek->reset(), VorCode) << "a key-bounded reset lets 'notf' pass";
}

TEST_F(VorIteratorTest, TheSearchMaskComesBackWhenTheSearchThrows) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 3, 7, 9}});
  TVorSwizzler<CVorKey> key = new CThrowingKey(5, 1, 42);
  // The search works with equality for its duration, so a key that asked for "at least" would be
  // left changed if the exception skipped the step that puts its operation back.
  key->setOperation(kVorGreaterOrEqual);
  TVorSwizzler<CVorIterator> it = Over(root, key, true, false, false);
  EXPECT_THROW(it->reset(), VorCode);
  EXPECT_EQ(key->getOperation(), kVorGreaterOrEqual);
  TVorSwizzler<CVorAndKey> anded = new CVorAndKey();
  // The first compare goes through and the second throws, so the exception comes with the search
  // already under way.
  anded->addTerm(new CThrowingKey(5, 2, 42), -1);
  // (A `>` walked forward is positioned by a search; a `<` would start at
  // the tree's first entry without one.)
  anded->getFirstLeafTerm()->setOperation(kVorGreaterThan);
  TVorSwizzler<CVorIterator> complex = Over(root, anded, true, false, false);
  EXPECT_THROW(complex->reset(), VorCode);
  EXPECT_EQ(anded->getFirstLeafTerm()->getOperation(), kVorGreaterThan) << "the first leaf term's";
}

TEST_F(VorIteratorTest, ACloneStandsOnTheSameEntryWithAKeyOfItsOwn) {
  TVorSwizzler<CVorCollection> root = VorTestTree({{1, 5}, {5, 9}}, 2);
  TVorSwizzler<CVorKey> key = LongKey(5);
  TVorSwizzler<CVorIterator> it = Over(root, key);
  // Moves on to the 5 in the second leaf, so a clone that started afresh at the first match would
  // be told apart by its node.
  it->nextEntry();
  TVorSwizzler<CVorIterator> copy = it->clone();
  EXPECT_EQ(copy->getRefCount(), 1);
  EXPECT_NE(copy->getID(), it->getID());
  EXPECT_EQ(copy->getNode(), it->getNode());
  EXPECT_EQ(copy->getIndex(), it->getIndex());
  EXPECT_EQ(copy->getNode()->getFirstIterator(), copy.get()) << "it joined the node's list at the head";
  EXPECT_EQ(copy->getNextIterator(), it.get());
  EXPECT_EQ(copy->getUserValue(), 7);
  ASSERT_NE(copy->getKey(), nullptr);
  EXPECT_NE(copy->getKey(), key.get());
  VorLong one = 1;
  // Changes the clone's key only; the original key must still hold 5 afterwards.
  copy->getKey()->setValue(kVorLongType, &one);
  VorLong held = 0;
  key->getValue(kVorLongType, &held);
  EXPECT_EQ(held, 5);
  // Only the 9 follows, which matches neither the clone's 1 nor the original's 5, so both run off
  // the end.
  EXPECT_EQ(Value(copy->nextEntry()), kNone);
  EXPECT_EQ(Value(it->nextEntry()), kNone);
  // A temporary iterator's clone is one too.
  CVorTempIterator temp(nullptr, 0, nullptr, nullptr, 3, nullptr, true, -1, false);
  temp.setNode(root, 0);
  // Called on a temporary iterator but returned as the base type; the cast below shows that the
  // copy kept the derived class.
  TVorSwizzler<CVorIterator> tempCopy = temp.clone();
  EXPECT_NE(dynamic_cast<CVorTempIterator*>(tempCopy.get()), nullptr);
  EXPECT_EQ(tempCopy->getTag(), 3u);
}

TEST_F(VorIteratorTest, IteratorIDsWrapRoundWithoutOverflow) {
  // The counter is shared by all iterators of the process, so it is saved here and put back at the
  // end for the tests that follow.
  const VorLong saved = CVorIteratorBase::FID;
  // The counter is raised before it is used: from one below the maximum, the three iterators get
  // the maximum, the minimum and the minimum plus one. Clones draw from the same counter.
  CVorIteratorBase::FID = std::numeric_limits<VorLong>::max() - 1;
  TVorSwizzler<CVorIterator> a = new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false);
  TVorSwizzler<CVorIterator> b = new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false);
  TVorSwizzler<CVorIterator> c = b->clone();
  EXPECT_EQ(a->getID(), std::numeric_limits<VorLong>::max());
  EXPECT_EQ(b->getID(), std::numeric_limits<VorLong>::min());
  EXPECT_EQ(c->getID(), std::numeric_limits<VorLong>::min() + 1);
  CVorIteratorBase::FID = saved;
}

TEST_F(VorIteratorTest, TheBaseAnswersOfTheSlotsThatSubclassesReplace) {
  // No head, node or key, so the answers below are those given when there is nothing to stand on:
  // a position of -1 rather than 0, and an advance that fails and reports the missing node.
  TVorSwizzler<CVorIterator> it = new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false);
  EXPECT_EQ(it->getClassID(), 0x69746572u);
  EXPECT_EQ(it->getObjClassID(), 0u);
  EXPECT_FALSE(it->isRemote());
  EXPECT_EQ(it->getCount(), 0);
  EXPECT_FALSE(it->cross(true));
  EXPECT_EQ(it->getEntryPosition(), -1);
  EXPECT_FALSE(it->advance(1));
  EXPECT_EQ(it->getState(), kVorNoNode);
  EXPECT_EQ(CVorIteratorBase::CountObjectPtr, &CVorIteratorBase::CountObject) << "set at start-up";
}

}  // namespace
