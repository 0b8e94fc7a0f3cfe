// The one-word reference: what the word holds, loading, the counts and uses
// as the referent changes, copies, purge and the stored form.
#include "objects/VorOddIDSwizzler.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "query/VorIDKey.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"
#include "tests/support/VorFailure.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef TVorOddIDSwizzler<VorTestReferent> Odd;

typedef VorReferencesTest VorOddIDSwizzlerTest;

TEST_F(VorOddIDSwizzlerTest, TheWordIsEmptyAnIDOrACountedPointer) {
  Odd odd;
  EXPECT_TRUE(!odd);
  EXPECT_FALSE(odd.isAssigned());
  EXPECT_FALSE(odd.isBound());
  EXPECT_TRUE(odd.compareID(nullptr));
  static_assert(sizeof(Odd) == sizeof(void*), "one pointer-wide word");

  odd.setObject(VorObjectID(11), nullptr);  // no database: kept as an ID
  EXPECT_TRUE(odd.isAssigned());
  EXPECT_FALSE(odd.isBound());
  EXPECT_EQ(odd.getID(), 11);
  EXPECT_TRUE(odd == 11);
  EXPECT_TRUE(odd.compareID(a));
  EXPECT_EQ(odd.getObject(static_cast<const CVorDatabase*>(nullptr)), nullptr);
  EXPECT_EQ(odd.getID(), 11);  // no lookup was possible: the ID stays

  EXPECT_EQ(odd.getObject(db()), a.get());
  EXPECT_TRUE(odd.isBound());
  EXPECT_EQ(odd.getID(), 11);
  EXPECT_EQ(a->getRefCount(), 2);  // the word's own count
  EXPECT_EQ(odd.getObject(db()), a.get());
  EXPECT_EQ(a->getRefCount(), 2);

  // A negative ID keeps its sign: it is not "assigned".
  Odd negative;
  negative.setObject(VorObjectID(-5), nullptr);
  EXPECT_EQ(negative.getID(), -5);
  EXPECT_FALSE(negative.isAssigned());
}

TEST_F(VorOddIDSwizzlerTest, AnEvenIDIsNeverHeld) {
  TVorSwizzler<VorTestReferent> even;
  VorNewReferent(even, database, 12);
  Odd odd;
  EXPECT_EQ(VorFailureMessage([&] { odd.setObject(VorObjectID(12), nullptr); }),
            "A one-word reference cannot hold an even object ID!");
  EXPECT_TRUE(!odd);
  odd.setObject(even.get(), nullptr);  // held by pointer: allowed
  EXPECT_EQ(VorFailureMessage([&] { Odd copy(odd); }),
            "A one-word reference cannot hold an even object ID!");
  EXPECT_EQ(VorFailureMessage([&] { odd.purge(); }),
            "A one-word reference cannot hold an even object ID!");
  EXPECT_EQ(odd.getObject(static_cast<const CVorDatabase*>(nullptr)), even.get());  // still held
  EXPECT_EQ(even->getRefCount(), 2);
}

TEST_F(VorOddIDSwizzlerTest, AnIDThatNamesNothingEmptiesTheWordWhenLoaded) {
  Odd odd;
  odd.setObject(VorObjectID(77), nullptr);
  EXPECT_EQ(odd.getObject(db()), nullptr);
  EXPECT_TRUE(!odd);
}

TEST_F(VorOddIDSwizzlerTest, SettingByIDCountsTheNewReferentOnceAndMovesOneUseEach) {
  Odd odd;
  odd.setObject(VorObjectID(11), db());
  EXPECT_EQ(a->getRefCount(), 2);
  EXPECT_EQ(a->adds, 1);
  odd.setObject(VorObjectID(11), db());  // the same ID: nothing
  EXPECT_EQ(a->adds, 1);
  odd.setObject(VorObjectID(13), db());
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(a->removes, 1);
  EXPECT_EQ(b->getRefCount(), 2);
  EXPECT_EQ(b->adds, 1);
  odd.setObject(b.get(), db());  // the object it holds: nothing
  EXPECT_EQ(b->getRefCount(), 2);
  odd.setObject(a.get(), db());
  EXPECT_EQ(a->getRefCount(), 2);
  EXPECT_EQ(b->getRefCount(), 1);
  EXPECT_EQ(b->removes, 1);
  EXPECT_EQ(a->adds, 2);

  Odd other;
  other.setObject(VorObjectID(13), nullptr);
  odd.setObject(other, db());
  EXPECT_EQ(odd.getObject(db()), b.get());
  EXPECT_EQ(other.getObject(db()), b.get());
  EXPECT_EQ(b->getRefCount(), 3);
  EXPECT_EQ(a->getRefCount(), 1);

  // Without a database the counts follow but the uses do not.
  odd.setObject(a.get(), nullptr);
  EXPECT_EQ(a->adds, 2);
  EXPECT_EQ(b->removes, 1);
  EXPECT_TRUE(odd.revert());
  EXPECT_TRUE(!odd);
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(a->removes, 2);  // revert names no database: no use moved
}

TEST_F(VorOddIDSwizzlerTest, ACopyHoldsTheIDAndPurgeKeepsIt) {
  Odd odd;
  odd.setObject(a.get(), nullptr);
  Odd copy(odd);
  EXPECT_FALSE(copy.isBound());
  EXPECT_EQ(copy.getID(), 11);
  EXPECT_EQ(a->getRefCount(), 2);
  EXPECT_TRUE(copy == odd);
  EXPECT_TRUE(odd.purge());
  EXPECT_FALSE(odd.isBound());
  EXPECT_EQ(odd.getID(), 11);
  EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(VorOddIDSwizzlerTest, EqualityFollowsIDsAndUnstoredObjects) {
  TVorSwizzler<VorTestReferent> fresh, other;
  VorNewReferent(fresh, database, 0);
  VorNewReferent(other, database, 0);
  Odd byID, loaded, unstored, unstoredToo, empty;
  byID.setObject(VorObjectID(11), nullptr);
  loaded.setObject(a.get(), nullptr);
  unstored.setObject(fresh.get(), nullptr);
  unstoredToo.setObject(other.get(), nullptr);
  EXPECT_TRUE(loaded == byID);
  EXPECT_TRUE(byID == loaded);
  EXPECT_FALSE(unstored == unstoredToo);
  EXPECT_TRUE(unstored == unstored);
  EXPECT_FALSE(empty == unstored);
  EXPECT_TRUE(empty == Odd());
  EXPECT_TRUE(byID != empty);
}

TEST_F(VorOddIDSwizzlerTest, UpdateTakesAnUnstoredReferentAsItIs) {
  TVorSwizzler<VorTestReferent> fresh;
  VorNewReferent(fresh, database, 0);
  Odd source, target;
  source.setObject(fresh.get(), nullptr);
  target.update(&database, &source);
  EXPECT_TRUE(target.isBound());
  EXPECT_EQ(target.getObject(db()), fresh.get());
  source.setObject(a.get(), nullptr);
  target.update(&database, &source);  // stored: by ID, loaded in the parent's database
  EXPECT_EQ(target.getObject(db()), a.get());
  EXPECT_EQ(fresh->getRefCount(), 1);
}

TEST_F(VorOddIDSwizzlerTest, StoredFormAndKeys) {
  VorTestFile file;
  Odd odd;
  odd.setObject(a.get(), nullptr);
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { odd.writeObject(s, 0x30C00001u); }),
            (Bytes{11, 0, 0, 0}));
  EXPECT_EQ(odd.getFileLength(&format), 4);
  Odd read;
  EXPECT_EQ(file.read(0, Bytes{13, 0, 0, 0}, [&](CVorStream* s) { read.readObject(s, 0); }), 4u);
  EXPECT_EQ(read.getID(), 13);
  EXPECT_FALSE(read.isBound());
  // An even ID would pass for a pointer: refused.
  EXPECT_EQ(VorFailureMessage([&] {
              file.read(0, Bytes{0x10, 0, 0, 0}, [&](CVorStream* s) { read.readObject(s, 0); });
            }),
            "A one-word reference read an even object ID!");
  EXPECT_EQ(read.getID(), 13);

  TVorSwizzler<CVorKey> key(odd.getKey());
  ASSERT_NE(dynamic_cast<CVorIDKey*>(key.get()), nullptr);
  EXPECT_EQ(static_cast<CVorIDKey*>(key.get())->getObjectID(), 11);
  EXPECT_EQ(Odd().getKey(), nullptr);
}

TEST_F(VorOddIDSwizzlerTest, AddAndRemoveGiveAndTakeAUse) {
  Odd odd;
  odd.setObject(VorObjectID(11), nullptr);
  odd.add(&database, db());
  EXPECT_EQ(a->adds, 1);
  odd.remove(db());
  EXPECT_EQ(a->removes, 1);
}

}  // namespace

namespace {

// A random walk over four one-word references and three referents, against
// a model of what each refers to and of each referent's uses. After every
// step each referent's count is its holder's plus one per word bound to it,
// and its uses are what the model moved (uses move only when a database is
// given and the referent changes).
TEST_F(VorOddIDSwizzlerTest, RandomChangesKeepCountsAndUsesInStep) {
  TVorSwizzler<VorTestReferent> c;
  VorNewReferent(c, database, 15);
  VorTestReferent* referents[] = {a.get(), b.get(), c.get()};
  Odd words[4];
  int model[4] = {-1, -1, -1, -1};  // the referent each word names, -1 none
  int uses[3] = {0, 0, 0};
  auto idOf = [&](int r) { return r < 0 ? VorObjectID(0) : referents[r]->getID(); };
  auto refer = [&](int w, int r, bool withDatabase) {
    if (withDatabase && model[w] != r) {
      if (model[w] >= 0) --uses[model[w]];
      if (r >= 0) ++uses[r];
    }
    model[w] = r;
  };
  std::srand(1313);
  for (int step = 0; step < 3000; ++step) {
    const int w = std::rand() % 4;
    const int r = std::rand() % 4 - 1;
    const bool withDatabase = std::rand() % 2 == 0;
    const CVorDatabase* target = withDatabase ? db() : nullptr;
    switch (std::rand() % 6) {
      case 0:
        words[w].setObject(idOf(r), target);
        refer(w, r, withDatabase);
        break;
      case 1:
        words[w].setObject(r < 0 ? nullptr : referents[r], target);
        refer(w, r, withDatabase);
        break;
      case 2: {
        const int other = std::rand() % 4;
        words[w].setObject(words[other], target);
        refer(w, model[other], withDatabase);
        break;
      }
      case 3:
        words[w].purge();
        break;
      case 4:
        words[w].getObject(target);
        break;
      default:
        words[w].revert();
        refer(w, -1, false);
        break;
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(words[i].getID(), idOf(model[i])) << "step " << step;
    for (int j = 0; j < 3; ++j) {
      VorLong bound = 0;
      for (const Odd& word : words)
        if (word.isBound() && word.getObject(static_cast<const CVorDatabase*>(nullptr)) == referents[j])
          ++bound;
      ASSERT_EQ(referents[j]->getRefCount(), 1 + bound) << "step " << step;
      ASSERT_EQ(referents[j]->uses, uses[j]) << "step " << step;
    }
  }
}

}  // namespace
