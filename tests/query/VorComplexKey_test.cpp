// The term chain of complex keys: positions of addTerm, swapTerms and the
// removals as one table, a randomized model of the chain against a vector,
// counted references of the links, deep copies, first leaf terms and the
// release of a long chain.
#include "query/VorComplexKey.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "query/VorAndKey.h"
#include "query/VorOrKey.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

// Drives the linked chain of terms in AND and OR keys and compares it with the tags expected. Each
// term is a Long key told apart by its tag; Tags() reads the chain back along its links, and ABC()
// gives a fresh three-term key. One table checks single changes, and a random run checks long
// sequences of them against a vector. The other tests look at references, copies, the term limit
// and the stored length.
typedef TVorTypeKey<PVorLongType> CLongKey;

// A term named by its tag.
CVorKey* Term(VorTag tag) { return new CLongKey(tag, 0); }

// Follows the links themselves instead of asking for each offset, so a broken or misplaced link
// shows up in the result. An empty chain gives null at offset 0 and so an empty vector.
std::vector<VorTag> Tags(const CVorComplexKeyBase& key) {
  std::vector<VorTag> tags;
  for (CVorKey* term = key.getTermAtOffset(0); term != nullptr; term = term->getNextTerm())
    tags.push_back(term->getTag());
  return tags;
}

// A (1), B (2), C (3) in a new AND key.
TVorSwizzler<CVorAndKey> ABC() {
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  // Position -1 appends, so the chain keeps the order 1, 2, 3.
  for (VorTag tag : {1u, 2u, 3u}) key->addTerm(Term(tag), -1);
  return key;
}

// Each case runs on a fresh A, B, C chain. An add outside 0 to 3 appends, while a swap or removal
// that names no term leaves the chain as it was: adding 9 at 7 gives 1, 2, 3, 9, but removing at 3
// still gives 1, 2, 3.
TEST(VorComplexKey, ChainPositionsOfAddSwapAndRemove) {
  struct Case {
    const char* what;
    void (*change)(CVorComplexKeyBase& key);
    std::vector<VorTag> after;
  };
  const Case cases[] = {
      {"add at 0", [](CVorComplexKeyBase& k) { k.addTerm(Term(9), 0); }, {9, 1, 2, 3}},
      {"add at 1", [](CVorComplexKeyBase& k) { k.addTerm(Term(9), 1); }, {1, 9, 2, 3}},
      {"add at 3 (the end)", [](CVorComplexKeyBase& k) { k.addTerm(Term(9), 3); }, {1, 2, 3, 9}},
      {"add at -1", [](CVorComplexKeyBase& k) { k.addTerm(Term(9), -1); }, {1, 2, 3, 9}},
      {"add at 7", [](CVorComplexKeyBase& k) { k.addTerm(Term(9), 7); }, {1, 2, 3, 9}},
      {"add null", [](CVorComplexKeyBase& k) { k.addTerm(nullptr, 0); }, {1, 2, 3}},
      {"swap 0 2", [](CVorComplexKeyBase& k) { k.swapTerms(0, 2); }, {3, 2, 1}},
      {"swap 2 0", [](CVorComplexKeyBase& k) { k.swapTerms(2, 0); }, {3, 2, 1}},
      {"swap 0 1", [](CVorComplexKeyBase& k) { k.swapTerms(0, 1); }, {2, 1, 3}},
      {"swap 1 1", [](CVorComplexKeyBase& k) { k.swapTerms(1, 1); }, {1, 2, 3}},
      {"swap 1 3 (no term)", [](CVorComplexKeyBase& k) { k.swapTerms(1, 3); }, {1, 2, 3}},
      {"swap A C", [](CVorComplexKeyBase& k) { k.swapTerms(k.getTerm(1), k.getTerm(3)); }, {3, 2, 1}},
      {"swap A and a stranger",
       [](CVorComplexKeyBase& k) {
         // Held here because the chain does not take the stranger over; it is released when the
         // lambda ends.
         TVorSwizzler<CVorKey> stranger(Term(8));
         k.swapTerms(k.getTerm(1), stranger);
       },
       {1, 2, 3}},
      {"remove tag 2", [](CVorComplexKeyBase& k) { k.removeTerm(2); }, {1, 3}},
      {"remove tag 7", [](CVorComplexKeyBase& k) { k.removeTerm(7); }, {1, 2, 3}},
      {"remove at 0", [](CVorComplexKeyBase& k) { k.removeTermAtOffset(0); }, {2, 3}},
      {"remove at 2", [](CVorComplexKeyBase& k) { k.removeTermAtOffset(2); }, {1, 2}},
      {"remove at 3", [](CVorComplexKeyBase& k) { k.removeTermAtOffset(3); }, {1, 2, 3}},
      {"remove at -1", [](CVorComplexKeyBase& k) { k.removeTermAtOffset(-1); }, {1, 2, 3}},
      {"remove all", [](CVorComplexKeyBase& k) { k.removeAllTerms(); }, {}},
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorAndKey> key = ABC();
    c.change(*key.get());
    EXPECT_EQ(Tags(*key.get()), c.after) << c.what;
    // The count is checked apart from the links, since a change could update one and not the
    // other.
    EXPECT_EQ(key->getTermCount(), VorShort(c.after.size())) << c.what;
  }
}

TEST(VorComplexKey, LookupsByTagAndPosition) {
  TVorSwizzler<CVorAndKey> key = ABC();
  EXPECT_EQ(key->getTerm(2)->getTag(), 2u);
  EXPECT_EQ(key->getTerm(5), nullptr);
  EXPECT_EQ(key->getTermAtOffset(-4)->getTag(), 1u);  // 0 or negative: the first
  EXPECT_EQ(key->getTermAtOffset(2)->getTag(), 3u);
  EXPECT_EQ(key->getTermAtOffset(3), nullptr);
  EXPECT_EQ(key->getTermOffset(key->getTerm(3)), 2);
  // It carries tag 3 as C does, yet its offset is -1: getTermOffset looks for the very object, not
  // for an equal tag.
  TVorSwizzler<CVorKey> stranger(Term(3));
  EXPECT_EQ(key->getTermOffset(stranger), -1);
  TVorSwizzler<CVorAndKey> empty(new CVorAndKey());
  EXPECT_EQ(empty->getTermAtOffset(0), nullptr);
}

TEST(VorComplexKey, EachLinkHoldsOneReferenceAndRemovedTermsLeaveTheChain) {
  TVorSwizzler<CVorKey> mine(Term(5));
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  key->addTerm(mine, -1);
  // This term goes in front, so the chain is 6, 5 and the swap below turns it into 5, 6; mine then
  // leads and has a next term.
  key->addTerm(Term(6), 0);
  // One reference is the local holder's and one the chain's; the swap moves links without changing
  // that.
  EXPECT_EQ(mine->getRefCount(), 2);
  key->swapTerms(0, 1);
  EXPECT_EQ(mine->getRefCount(), 2);
  EXPECT_EQ(key->getTermAtOffset(0), mine.get());
  EXPECT_NE(mine->getNextTerm(), nullptr);
  key->removeTerm(5);
  EXPECT_EQ(mine->getRefCount(), 1);
  EXPECT_EQ(mine->getNextTerm(), nullptr);  // its link is cleared
  key->addTerm(mine, -1);
  key = nullptr;  // the chain goes; the term stays with its other holder
  EXPECT_EQ(mine->getRefCount(), 1);
  EXPECT_EQ(mine->getNextTerm(), nullptr);
}

TEST(VorComplexKey, ARandomChainFollowsAVectorModel) {
  // The fixed seed makes a failing step come back on every run.
  std::mt19937 random(11);
  TVorSwizzler<CVorOrKey> key(new CVorOrKey());
  std::vector<VorTag> model;
  // Tags are not reused, so removing by tag can hit only one term, the same one that find() hits
  // in the model.
  VorTag next = 100;
  for (int step = 0; step < 4000; ++step) {
    VorShort size = VorShort(model.size());
    VorShort a = VorShort(int(random() % (size + 3)) - 1);  // -1 .. size + 1
    VorShort b = VorShort(int(random() % (size + 3)) - 1);
    // Two draws in five add and two remove, but a position outside the chain removes nothing, so
    // the chain tends to grow.
    switch (random() % 5) {
      case 0:
      case 1: {  // add
        key->addTerm(Term(next), a);
        // Mirrors addTerm: with 4 terms, positions 0 to 4 insert there, and -1 or 5 append.
        size_t at = a < 0 || a > size ? model.size() : size_t(a);
        model.insert(model.begin() + long(at), next++);
        break;
      }
      case 2:  // remove at a position
        key->removeTermAtOffset(a);
        if (a >= 0 && a < size) model.erase(model.begin() + a);
        break;
      case 3:  // remove by tag
        if (size > 0) {
          VorTag tag = model[random() % model.size()];
          key->removeTerm(tag);
          model.erase(std::find(model.begin(), model.end(), tag));
        }
        break;
      case 4:  // swap
        key->swapTerms(a, b);
        if (a >= 0 && b >= 0 && a < size && b < size) std::swap(model[size_t(a)], model[size_t(b)]);
        break;
    }
    ASSERT_EQ(Tags(*key.get()), model) << "step " << step;
    ASSERT_EQ(key->getTermCount(), VorShort(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      CVorKey* term = key->getTermAtOffset(VorShort(i));
      ASSERT_EQ(key->getTermOffset(term), VorLong(i));
      // Only the chain holds the term; the raw pointer from the lookup adds no reference.
      ASSERT_EQ(term->getRefCount(), 1);
    }
    // Keeps the checks above short, and tries removeAllTerms on a filled chain each time more than
    // 40 terms have gathered.
    if (model.size() > 40) key->removeAllTerms(), model.clear();
  }
}

TEST(VorComplexKey, ClonesCopyTermsDeeplyAndFirstLeafTermsDescend) {
  TVorSwizzler<CVorAndKey> inner = ABC();
  inner->setLeadingCount(2);
  TVorSwizzler<CVorOrKey> outer(new CVorOrKey());
  outer->addTerm(inner, -1);
  outer->addTerm(Term(4), -1);
  // The first term of the OR key is itself complex, so the search goes on into it and ends at A.
  EXPECT_EQ(outer->getFirstLeafTerm(), inner->getTermAtOffset(0));

  TVorSwizzler<CVorKey> copy(outer->clone());
  auto* orCopy = dynamic_cast<CVorOrKey*>(copy.get());
  ASSERT_NE(orCopy, nullptr);
  EXPECT_EQ(orCopy->getTermCount(), 2);
  auto* andCopy = dynamic_cast<CVorAndKey*>(orCopy->getTermAtOffset(0));
  ASSERT_NE(andCopy, nullptr);
  EXPECT_NE(andCopy, inner.get());
  EXPECT_EQ(Tags(*andCopy), (std::vector<VorTag>{1, 2, 3}));
  // The tags are equal but the objects differ, so changing a term of the copy cannot reach the
  // original's term.
  EXPECT_NE(andCopy->getTermAtOffset(0), inner->getTermAtOffset(0));
  EXPECT_EQ(andCopy->getLeadingCount(), 2);
  EXPECT_TRUE(andCopy->hasFlag(kVorKeyReorderable));

  // A copy without cloning has no terms and says so.
  struct Bare : CVorAndKeyBase {
    // Passing false leaves the terms behind, but the leading count still comes over, as checked
    // below.
    explicit Bare(const CVorAndKeyBase& other) : CVorAndKeyBase(other, false) {}
    CVorKey* clone() const override { return nullptr; }
  };
  TVorSwizzler<Bare> bare(new Bare(*inner.get()));
  EXPECT_EQ(bare->getTermCount(), 0);
  EXPECT_EQ(bare->getFirstLeafTerm(), bare.get());
  EXPECT_EQ(bare->getLeadingCount(), 2);

  // An emptied key is its own first leaf and has no value to point to.
  inner->removeAllTerms();
  EXPECT_EQ(inner->getFirstLeafTerm(), inner.get());
  EXPECT_EQ(inner->getValuePtr(kVorLongType), nullptr);
}

TEST(VorComplexKey, TheLongestChainIsReleasedWithoutRecursion) {
  TVorSwizzler<CVorAndKey> key(new CVorAndKey());
  // The counter stops at 32767, the largest signed 16-bit value, before another step could
  // overflow it.
  for (VorShort i = 0; i < CVorComplexKeyBase::kMaxTerms; ++i) key->addTerm(Term(VorTag(i)), 0);
  EXPECT_EQ(key->getTermCount(), 32767);
  // The 16-bit count cannot go further; the chain stays as it was.
  TVorSwizzler<CVorKey> extra(Term(1));
  VorExpectFails([&] { key->addTerm(extra, 0); }, "Too many terms in a key!");
  EXPECT_EQ(key->getTermCount(), 32767);
  // The refused add must not keep a reference; only the local holder is left.
  EXPECT_EQ(extra->getRefCount(), 1);
  key = nullptr;  // each term releasing the next would nest 32767 deep
}

TEST(VorComplexKey, StoredLengthCountsTheTerms) {
  TVorSwizzler<CVorAndKey> key = ABC();
  // An empty key has length 19 and each Long term adds 20, so three terms give 79.
  EXPECT_EQ(key->getFileLength(nullptr), 19 + 3 * 20);
  TVorSwizzler<CVorOrKey> empty(new CVorOrKey());
  EXPECT_EQ(empty->getFileLength(nullptr), 19);
}

}  // namespace
