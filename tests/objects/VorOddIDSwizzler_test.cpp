// The one-word reference: what the word holds, loading, the counts and uses
// as the referent changes, copies, purge and the stored form.
#include "objects/VorOddIDSwizzler.h"

#include <gtest/gtest.h>

#include "query/VorIDKey.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"
#include "tests/support/VorFailure.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef TVorOddIDSwizzler<VorTestReferent> Odd;

class VorOddIDSwizzlerTest : public VorObjectsTest {
 public:
  ~VorOddIDSwizzlerTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectsTest::SetUp();
    installKeys();
    VorNewReferent(a, database, 11);
    VorNewReferent(b, database, 13);
  }
  CVorDatabase* db() { return database.handle(); }
  TVorSwizzler<VorTestReferent> a, b;
};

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
