// Tests of transactions: their IDs, the tree of children, what destroying
// one leaves, the busy flag, and the commit and revert walk over a
// laundry.
#include "database/transactions/VorTransaction.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/VorDatabase.h"
#include "database/transactions/VorLaundry.h"
#include "database/support/VorCommitTestSupport.h"

namespace {

class VorTransactionTest : public ::testing::Test {
 public:
  ~VorTransactionTest() noexcept override {}

 protected:
  void TearDown() override { db = nullptr; }
  TVorSwizzler<CVorDatabase> db{new CVorDatabase()};
};

std::vector<CVorTransaction*> Children(CVorTransaction* parent) {
  std::vector<CVorTransaction*> children;
  for (CVorTransaction* child = parent->getFirstChild(); child != nullptr; child = child->getNextSibling())
    children.push_back(child);
  return children;
}

TEST_F(VorTransactionTest, IDsComeFromTheCounterOnlyWhenNoneIsGiven) {
  const VorLong before = CVorTransaction::FID;
  TVorSwizzler<CVorTransaction> a(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  TVorSwizzler<CVorTransaction> b(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  TVorSwizzler<CVorTransaction> c(new CVorTransaction(db.get(), nullptr, nullptr, 7));
  EXPECT_EQ(a->getID(), before + 1);
  EXPECT_EQ(b->getID(), before + 2);
  EXPECT_EQ(c->getID(), 7);
  EXPECT_EQ(CVorTransaction::FID, before + 2);
  EXPECT_EQ(a->getClassID(), 0u);
  EXPECT_FALSE(a->isPermanent());
  EXPECT_EQ(a->getDatabase(), db.get());
  EXPECT_EQ(a->findTransaction(1, 2), nullptr);
  EXPECT_FALSE(db->endTransaction(a.get(), true));
}

TEST_F(VorTransactionTest, ChildrenJoinAtTheEndOfTheSiblingChain) {
  TVorSwizzler<CVorTransaction> root(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  auto* first = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  auto* second = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  auto* third = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  EXPECT_EQ(Children(root.get()), (std::vector<CVorTransaction*>{first, second, third}));
  EXPECT_EQ(third->getParentTransaction(), root.get());
  EXPECT_EQ(first->getRefCount(), 1);  // held by the parent only
  EXPECT_EQ(third->getRefCount(), 1);  // held by its earlier sibling only
}

TEST_F(VorTransactionTest, DestroyingAParentReleasesItsChildrenAndDetachesTheHeldOnes) {
  TVorSwizzler<CVorTransaction> root(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  new CVorTransaction(db.get(), nullptr, root.get(), 0);
  TVorSwizzler<CVorTransaction> kept(new CVorTransaction(db.get(), nullptr, root.get(), 0));
  new CVorTransaction(db.get(), nullptr, root.get(), 0);
  EXPECT_EQ(kept->getRefCount(), 2);
  root = nullptr;
  EXPECT_EQ(kept->getRefCount(), 1);
  EXPECT_EQ(kept->getParent(), nullptr);
  EXPECT_EQ(kept->getNextSibling(), nullptr);
}

TEST_F(VorTransactionTest, ABusyTransactionRefusesToCommit) {
  TVorSwizzler<CVorTransaction> t(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  TVorSwizzler<VorCommitThing> thing(new VorCommitThing);
  thing->setMark(0x1000);
  t->objectChanged(thing.get(), kVorChanged);
  EXPECT_FALSE(t->isBusy()) << "the busy flag is put back";
  t->setBusy(true);
  EXPECT_FALSE(t->commit(nullptr, false, false, false, false));
  EXPECT_EQ(thing->getDirtyState(), kVorChanged);
  t->setBusy(false);
}

TEST_F(VorTransactionTest, AChildThatKeepsAnObjectKeepsItsParentsLaundryUntouched) {
  TVorSwizzler<CVorTransaction> root(new CVorTransaction(db.get(), nullptr, nullptr, 0));
  auto* child = new CVorTransaction(db.get(), nullptr, root.get(), 0);
  TVorSwizzler<VorCommitThing> busy(new VorCommitThing), plain(new VorCommitThing);
  busy->setMark(0x1000);
  plain->setMark(0x2000);
  child->objectChanged(busy.get(), kVorRemoved);
  root->objectChanged(plain.get(), kVorChanged);
  // A removed object has no mark by now: the walk only cleans it, no
  // stream is needed. A busy one stays.
  busy->setMark(0);
  busy->setBusy(true);
  EXPECT_FALSE(root->commit(nullptr, false, false, false, false));
  EXPECT_EQ(busy->getDirtyState(), kVorRemoved);
  EXPECT_EQ(plain->getDirtyState(), kVorChanged) << "the parent waits for its children";
  busy->setBusy(false);
  plain->setMark(0);  // nothing to write
  EXPECT_TRUE(root->commit(nullptr, false, false, false, false));
  EXPECT_EQ(busy->getDirtyState(), 0);
  EXPECT_EQ(plain->getDirtyState(), 0);
  EXPECT_EQ(root->laundryHead().getLoadedRoot(), nullptr) << "a finished laundry is dropped";
  EXPECT_EQ(child->laundryHead().getLoadedRoot(), nullptr);
}

}  // namespace
