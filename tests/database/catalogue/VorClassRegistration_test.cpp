// Entering classes: missing ancestors entered and linked, the class count
// and the header, a class entered twice, metaclasses the database lacks,
// inherited indexes, subclass lists, and the Temporary flag.
#include <gtest/gtest.h>

#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/catalogue/VorSubclass.h"
#include "database/support/VorClassUseTestSupport.h"
#include "objects/VorIndex.h"
#include "support/VorFailure.h"
#include "tests/trees/support/VorTestTree.h"

namespace {

using Ids = std::vector<VorClassID>;

constexpr VorClassID kA = 0x1001, kB = 0x1002, kC = 0x1003;

class VorClassRegistrationTest : public VorClassUseTest {};

TEST_F(VorClassRegistrationTest, AClassWithTwoMissingAncestorsEntersAllThreeLinked) {
  Define(kA);
  Define(kB, kA);
  Define(kC, kB);
  const VorULong before = db->getClassCount();
  db->setDirty(0, db);
  ASSERT_EQ(db->catalogueHead().getLoadedRoot(), nullptr);
  ASSERT_EQ(db->catalogueHead().getMark(), 0u);
  ASSERT_TRUE(Enter(kC));
  EXPECT_EQ(db->getClassCount(), before + 3);
  // The first class made the catalogue's root, a stored leaf, in order.
  ASSERT_NE(db->catalogueHead().getLoadedRoot(), nullptr);
  EXPECT_TRUE(db->catalogueHead().getLoadedRoot()->isLeaf());
  EXPECT_NE(db->catalogueHead().getMark(), 0u);
  EXPECT_EQ(classIDs(), (Ids{kA, kB, kC}));
  EXPECT_TRUE(db->getHeaderDirty());
  EXPECT_EQ(Subclasses(kA), Ids{kB});
  EXPECT_EQ(Subclasses(kB), Ids{kC});
  EXPECT_EQ(Subclasses(kC), Ids{});
  EXPECT_EQ(Entry(kA)->fSubclasses.fCount, 1);
  EXPECT_EQ(Entry(kB)->fSubclasses.fCount, 1);
  EXPECT_EQ(Entry(kC)->fSubclasses.fCount, 0);
  // A stored list gets its mark when its root is installed.
  EXPECT_TRUE(Entry(kA)->hasSubclassList());
  EXPECT_FALSE(Entry(kC)->hasSubclassList());
  // The new entry, from its metaclass: the built-in ID index of its own.
  const EVorClassEntry* c = Entry(kC);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->fID, kC);
  EXPECT_EQ(c->fTemporary, 0);
  EXPECT_EQ(c->fObjectCount, 0u);
  ASSERT_EQ(c->fIndexCount, 1);
  EXPECT_EQ(c->fIndices[0].fClassID, CVorIndex::kIDIndexClassID);
  EXPECT_EQ(c->fIndices[0].fOwnerID, kC);
  EXPECT_EQ(c->fIndices[0].fOrder.getCount(), 1);
  EXPECT_EQ(c->fIndices[0].fOrder.getTag(0), 0x5AC10000u);
  EXPECT_EQ(c->fIndices[0].fUseCount, -1);
  EXPECT_EQ(c->fIndices[0].fMark, 0u);

  // Again: nothing changes, neither the count nor the header nor a list.
  db->setDirty(0, db);
  EXPECT_FALSE(Enter(kC));
  EXPECT_FALSE(Enter(kA));
  EXPECT_EQ(db->getClassCount(), before + 3);
  EXPECT_FALSE(db->getHeaderDirty());
  EXPECT_EQ(Subclasses(kA), Ids{kB});
  EXPECT_EQ(Subclasses(kB), Ids{kC});
}

TEST_F(VorClassRegistrationTest, EnteredClassesAndTheirListsAreReadBackFromTheFile) {
  Define(kA);
  Define(kB, kA);
  Define(kC, kB);
  ASSERT_TRUE(Enter(kC));
  commit();
  reload();
  EXPECT_EQ(classIDs(), (Ids{kA, kB, kC}));
  EXPECT_EQ(Subclasses(kA), Ids{kB});
  EXPECT_EQ(Subclasses(kB), Ids{kC});
  EXPECT_EQ(Entry(kB)->fSubclasses.fCount, 1);
  // Entering again after the reload finds the stored entries.
  const VorULong count = db->getClassCount();
  EXPECT_FALSE(Enter(kB));
  EXPECT_EQ(db->getClassCount(), count);
}

TEST_F(VorClassRegistrationTest, ASecondSubclassJoinsTheListOfItsEnteredSuperclass) {
  Define(kA);
  Define(kB, kA);
  Define(kC, kA);
  ASSERT_TRUE(Enter(kB));
  const VorULong before = db->getClassCount();
  ASSERT_TRUE(Enter(kC));
  EXPECT_EQ(db->getClassCount(), before + 1);
  EXPECT_EQ(Subclasses(kA), (Ids{kB, kC}));
  EXPECT_EQ(Entry(kA)->fSubclasses.fCount, 2);
}

TEST_F(VorClassRegistrationTest, ALongChainSplitsTheCatalogueWhileItsAncestorsAreEntered) {
  // 24 classes, each the superclass of the next: entering the last enters
  // all of them from the inside out, the catalogue root splitting on the
  // way.
  constexpr int kCount = 24;
  for (int i = 0; i < kCount; ++i) Define(0x3000 + i, i == 0 ? 0 : 0x3000 + i - 1);
  const VorULong before = db->getClassCount();
  ASSERT_TRUE(Enter(0x3000 + kCount - 1));
  EXPECT_EQ(db->getClassCount(), before + kCount);
  TVorSwizzler<CVorCollection> root;
  db->catalogueHead().getRoot(root, CVorClass::kClassID, db, false, CVorClass::kHeadTag, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->isLeaf()) << "24 entries need more than one leaf of 16";
  for (int i = 0; i < kCount; ++i) {
    const VorClassID id = 0x3000 + i;
    ASSERT_NE(Entry(id), nullptr) << std::hex << id;
    EXPECT_EQ(Subclasses(id), i + 1 < kCount ? Ids{id + 1} : Ids{}) << std::hex << id;
  }
}

TEST_F(VorClassRegistrationTest, AMissingMetaclassAnywhereUpTheChainEntersNothing) {
  struct Case {
    const char* what;
    VorClassID classID;
    Ids defined;  // (class, superclass) pairs, flattened
  };
  // 0x5002's superclass 0x5001 is never defined; 0x6003 has a defined
  // parent 0x6002 whose superclass 0x6001 is not.
  const Case cases[] = {
      {"the superclass", 0x5002, {0x5002, 0x5001}},
      {"the grandparent", 0x6003, {0x6003, 0x6002, 0x6002, 0x6001}},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.defined.size(); i += 2) Define(c.defined[i], c.defined[i + 1]);
    const VorULong before = db->getClassCount();
    VorExpectFails([&] { Enter(c.classID); }, "Class not registered!");
    EXPECT_EQ(db->getClassCount(), before) << c.what;
    for (size_t i = 0; i < c.defined.size(); i += 2)
      EXPECT_EQ(Entry(c.defined[i]), nullptr) << c.what << ": " << std::hex << c.defined[i];
  }
  VorExpectFails([&] { db->addClass(nullptr); }, "Class not registered!");
}

TEST_F(VorClassRegistrationTest, AnInheritedIndexRaisesItsOwnersUseCountOnlyWhenKnown) {
  Define(kA);
  Define(kB, kA);
  Define(kC, kA);
  AddSecondIndex(kA, kA);
  AddSecondIndex(kB, kA);
  AddSecondIndex(kC, kA);
  ASSERT_TRUE(Enter(kA));
  EXPECT_EQ(Entry(kA)->fIndices[1].fUseCount, -1);
  ASSERT_TRUE(Enter(kB));
  EXPECT_EQ(Entry(kA)->fIndices[1].fUseCount, -1) << "an unknown count stays unknown";
  const EVorClassEntry* b = Entry(kB);
  ASSERT_EQ(b->fIndexCount, 2);
  EXPECT_EQ(b->fIndices[1].fClassID, kVorTestLeafClassID);
  EXPECT_EQ(b->fIndices[1].fOwnerID, kA);
  EXPECT_EQ(b->fIndices[1].fUseCount, -1);
  Entry(kA)->fIndices[1].fUseCount = 2;  // as a recount of A and B leaves it
  ASSERT_TRUE(Enter(kC));
  EXPECT_EQ(Entry(kA)->fIndices[1].fUseCount, 3);
}

TEST_F(VorClassRegistrationTest, RemovingASubclassCountsOnlyWhatItRemoved) {
  Define(kA);
  Define(kB, kA);
  ASSERT_TRUE(Enter(kB));
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kA, &leaf, &index), nullptr);
  leaf->setDirty(0, nullptr);
  leaf->removeSubclass(index, 0x7777);
  EXPECT_EQ(leaf->entry(index).fSubclasses.fCount, 1);
  EXPECT_EQ(leaf->getFlags() & 3, 2) << "marked changed all the same";
  leaf->removeSubclass(index, kB);
  EXPECT_EQ(leaf->entry(index).fSubclasses.fCount, 0);
  EXPECT_EQ(Subclasses(kA), Ids{});
}

TEST_F(VorClassRegistrationTest, TheOwnerOfASubclassListIsFoundByItsRoot) {
  Define(kA);
  Define(kB, kA);
  Define(kC, kB);
  ASSERT_TRUE(Enter(kC));
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  ASSERT_NE(Entry(kB, &leaf, &index), nullptr);
  TVorSwizzler<CVorCollection> list;
  leaf->entry(index).getSubclassRoot(list, index, false, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(leaf->getIDOfSubclass(list), kB);
  TVorSwizzler<CVorCollection> stranger;
  CVorSubclass::New(stranger);
  EXPECT_EQ(leaf->getIDOfSubclass(stranger), 0u);
}

TEST_F(VorClassRegistrationTest, ATemporaryClassStaysTemporary) {
  Define(kA);
  Define(kB)->setTemporary(true);
  ASSERT_TRUE(Enter(kA));
  ASSERT_TRUE(Enter(kB));
  EXPECT_EQ(Entry(kB)->fTemporary, 1) << "from the metaclass";
  EXPECT_EQ(Entry(kA)->fTemporary, 0);
  db->markClassTemporary(kA, true);
  EXPECT_EQ(Entry(kA)->fTemporary, 1);
  db->markClassTemporary(kA, false);
  EXPECT_EQ(Entry(kA)->fTemporary, 1);
  db->markClassTemporary(kB, false);
  EXPECT_EQ(Entry(kB)->fTemporary, 1);
  // A class not in the catalogue: nothing happens.
  db->markClassTemporary(0x7777, true);
  EXPECT_EQ(Entry(0x7777), nullptr);
}

}  // namespace
