// References by ID: use counts as the referent changes, identity tests,
// purge, loading through the owner's database (with the old-format retry),
// keys, and the typed form's operators.
#include "objects/VorIDSwizzler.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "objects/VorClassIDMap.h"
#include "query/VorIDKey.h"
#include "tests/objects/support/VorSwizzlerTestClasses.h"
#include "tests/support/VorFailure.h"

namespace {

typedef VorReferencesTest VorIDSwizzlerTest;

constexpr VorClassID kReferent = VorTestReferent::kClassID;

TEST_F(VorIDSwizzlerTest, AStoredOwnerGivesOneUseToEachNewReferentAndTakesItBack) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  CVorIDSwizzler& field = owner->fRef;

  field.assignIDSwizzler(kReferent, a);
  EXPECT_EQ(a->adds, 1);
  EXPECT_EQ(field.getStoredID(), 11);
  EXPECT_EQ(a->getRefCount(), 2);

  field.assignIDSwizzler(kReferent, b);  // A -> B: A loses one use, B gains one
  EXPECT_EQ(a->removes, 1);
  EXPECT_EQ(b->adds, 1);
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(b->getRefCount(), 2);
  EXPECT_EQ(field.getStoredID(), 13);

  field.assignIDSwizzler(kReferent, b);  // the same referent: nothing
  EXPECT_EQ(b->adds, 1);
  EXPECT_EQ(b->removes, 0);
  EXPECT_EQ(b->getRefCount(), 2);

  // Dropped and loaded again by ID: still the same referent, no uses move.
  field.purge();
  field.assignIDSwizzler(kReferent, b);
  EXPECT_EQ(b->adds, 1);
  EXPECT_EQ(b->removes, 0);

  field.assignIDSwizzler(kReferent, nullptr);
  EXPECT_EQ(b->removes, 1);
  EXPECT_EQ(field.getStoredID(), 0);
  EXPECT_EQ(field.getLoaded(), nullptr);
  EXPECT_EQ(b->getRefCount(), 1);
}

TEST_F(VorIDSwizzlerTest, AnUnstoredReferentCountsAsChangedOnEveryAssignment) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  TVorSwizzler<VorTestReferent> fresh;
  VorNewReferent(fresh, database, 0);
  owner->fRef.assignIDSwizzler(kReferent, fresh);
  owner->fRef.assignIDSwizzler(kReferent, fresh);
  EXPECT_EQ(fresh->adds, 2);
  EXPECT_EQ(fresh->removes, 1);
  EXPECT_EQ(fresh->getRefCount(), 2);
  // Each time it was left without uses, its next use added it again.
  EXPECT_EQ(database.log, (std::vector<std::string>{"add 0", "add 0"}));
  EXPECT_EQ(owner->fRef.getStoredID(), 0);
}

TEST_F(VorIDSwizzlerTest, AnUnstoredOwnerMovesNoUses) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  owner->fRef.assignIDSwizzler(kReferent, a);
  owner->fRef.assignIDSwizzler(kReferent, b);
  EXPECT_EQ(a->adds + a->removes + b->adds + b->removes, 0);
  EXPECT_EQ(owner->fRef.getStoredID(), 13);
  EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(VorIDSwizzlerTest, AssigningByIDLoadsBothReferentsToMoveTheirUses) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  CVorIDSwizzler& field = owner->fRef;
  field.assignIDSwizzlerByID(kReferent, 11);
  EXPECT_EQ(a->adds, 1);
  EXPECT_EQ(field.getLoaded(), a.get());
  field.purge();
  field.assignIDSwizzlerByID(kReferent, 11);  // the same ID: nothing
  EXPECT_EQ(a->adds, 1);
  EXPECT_EQ(field.getLoaded(), nullptr);
  field.assignIDSwizzlerByID(kReferent, 13);
  EXPECT_EQ(a->removes, 1);
  EXPECT_EQ(b->adds, 1);
  EXPECT_EQ(field.getStoredID(), 13);
  // An ID that names nothing is kept, and no use is given.
  field.assignIDSwizzlerByID(kReferent, 99);
  EXPECT_EQ(b->removes, 1);
  EXPECT_EQ(field.getStoredID(), 99);
  EXPECT_EQ(field.get(), nullptr);
  EXPECT_EQ(field.getStoredID(), 99);
}

TEST_F(VorIDSwizzlerTest, CompareIDSwizzlersByObjectAndByID) {
  TVorSwizzler<VorTestReferent> twin, fresh, other;
  twin = new VorTestReferent;
  twin->setID(11);  // another object with the same ID
  VorNewReferent(fresh, database, 0);
  other = new VorTestReferent;  // another unstored object
  auto holding = [](CVorPersistBase* object) {
    CVorIDSwizzler s;
    s.setLoaded(object);
    return s;
  };
  auto byID = [](VorObjectID id) {
    CVorIDSwizzler s;
    s.setStoredID(id);
    return s;
  };
  struct Case {
    const char* what;
    CVorIDSwizzler left, right;
    bool equal;
  };
  const Case cases[] = {
      {"same object", holding(a), holding(a), true},
      {"same unstored object", holding(fresh), holding(fresh), true},
      {"two objects, one ID", holding(a), holding(twin), true},
      {"two unstored objects", holding(fresh), holding(other), false},
      {"loaded against its ID", holding(a), byID(11), true},
      {"ID against the loaded object", byID(11), holding(a), true},
      {"two empty swizzlers", CVorIDSwizzler(), CVorIDSwizzler(), true},
      {"empty against an unstored object", CVorIDSwizzler(), holding(fresh), false},
      {"different IDs", byID(11), byID(12), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left.compareIDSwizzlers(c.right), c.equal) << c.what;

  EXPECT_TRUE(CVorIDSwizzler().compareIDSwizzlerByID(nullptr));
  EXPECT_FALSE(byID(11).compareIDSwizzlerByID(nullptr));
  EXPECT_TRUE(byID(11).compareIDSwizzlerByID(a));
  EXPECT_FALSE(byID(0).compareIDSwizzlerByID(fresh));  // ID 0 never names an object
  EXPECT_FALSE(byID(12).compareIDSwizzlerByID(a));
}

TEST_F(VorIDSwizzlerTest, PurgeKeepsTheIDAReferentGotAfterItWasAssigned) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  TVorSwizzler<VorTestReferent> fresh;
  VorNewReferent(fresh, database, 0);
  owner->fRef.assignIDSwizzler(kReferent, fresh);
  EXPECT_EQ(owner->fRef.getStoredID(), 0);
  fresh->setID(21);  // the database gave it an ID
  database.changes.clear();
  EXPECT_TRUE(owner->fRef.purge());
  EXPECT_EQ(owner->fRef.getStoredID(), 21);
  EXPECT_EQ(owner->fRef.getLoaded(), nullptr);
  EXPECT_EQ(fresh->getRefCount(), 1);
  ASSERT_EQ(database.changes.size(), 1u);  // so that the fresh ID is written
  EXPECT_EQ(database.changes[0].first, owner.get());
  EXPECT_EQ(database.changes[0].second, kVorChanged);
  // Purging again with nothing loaded changes nothing.
  database.changes.clear();
  EXPECT_TRUE(owner->fRef.purge());
  EXPECT_TRUE(database.changes.empty());
}

TEST_F(VorIDSwizzlerTest, GetLoadsThroughTheOwnersDatabaseWithTheMembersClass) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  owner->fRef.setStoredID(11);
  EXPECT_EQ(owner->fRef.getMember(), VorTestOwner::Member(kVorTestRefTag));
  EXPECT_EQ(owner->fRef.get(), a.get());
  EXPECT_EQ(database.searches, (std::vector<VorClassID>{kReferent}));
  EXPECT_EQ(a->getRefCount(), 2);
  // A reference to nothing finds nothing and keeps its ID.
  owner->fRef.setStoredID(77);
  owner->fRef.setLoaded(nullptr);
  EXPECT_EQ(owner->fRef.get(), nullptr);
  EXPECT_EQ(owner->fRef.getStoredID(), 77);
}

TEST_F(VorIDSwizzlerTest, WithoutADatabaseNothingIsLoadedAndNothingLoadedIsLost) {
  CVorIDSwizzler free;
  free.setStoredID(11);
  EXPECT_EQ(free.get(), nullptr);  // no owner, no database
  EXPECT_EQ(free.getMember(), nullptr);
  EXPECT_TRUE(database.searches.empty());

  free.setLoaded(a);
  EXPECT_EQ(free.get(), a.get());
}

TEST_F(VorIDSwizzlerTest, AnOldFormatFileIsSearchedAgainWithTheOldClassID) {
  constexpr VorClassID kFileLocation = 0xC6000028u;
  const VorClassID old = VorClassID(CVorClassIDMap::New2Old(VorLong(kFileLocation)));
  ASSERT_NE(old, kFileLocation);
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  database.file(a, old);
  owner->fRef.setStoredID(11);

  owner->fRef.getIDSwizzlerObject(kFileLocation);  // a current file: one search
  EXPECT_EQ(owner->fRef.getLoaded(), nullptr);
  EXPECT_EQ(database.searches, (std::vector<VorClassID>{kFileLocation}));

  database.searches.clear();
  database.fileVersion = 0x501;
  owner->fRef.getIDSwizzlerObject(kFileLocation);
  EXPECT_EQ(owner->fRef.getLoaded(), a.get());
  EXPECT_EQ(database.searches, (std::vector<VorClassID>{kFileLocation, old}));
}

TEST_F(VorIDSwizzlerTest, AddAndRemoveFollowTheOwnerIntoAndOutOfTheDatabase) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  TVorSwizzler<VorTestReferent> fresh;
  VorNewReferent(fresh, database, 0);
  CVorIDSwizzler field;
  field.setLoaded(fresh);
  fresh->setID(31);
  field.add(database.handle(), owner);
  EXPECT_EQ(field.getOwner(), owner.get());
  EXPECT_EQ(fresh->adds, 1);
  EXPECT_EQ(field.getStoredID(), 31);
  field.remove(database.handle());
  EXPECT_EQ(fresh->removes, 1);
  EXPECT_EQ(field.getOwner(), nullptr);
}

TEST_F(VorIDSwizzlerTest, TheKeyNamesTheEffectiveID) {
  CVorIDSwizzler field;
  EXPECT_EQ(field.getKey(), nullptr);
  field.setStoredID(42);
  TVorSwizzler<CVorKey> key(field.getKey());
  auto* idKey = dynamic_cast<CVorIDKey*>(key.get());
  ASSERT_NE(idKey, nullptr);
  EXPECT_EQ(idKey->getObjectID(), 42);
  field.setLoaded(a);  // the loaded object's ID wins
  key = field.getKey();
  EXPECT_EQ(static_cast<CVorIDKey*>(key.get())->getObjectID(), 11);
}

TEST_F(VorIDSwizzlerTest, TheTypedFormLoadsWithItsClassAndSwallowsNotFound) {
  TVorIDSwizzler<VorTestReferent> typed(a.get());
  EXPECT_FALSE(!typed);
  EXPECT_TRUE(typed == a.get());
  EXPECT_TRUE(typed == 11);
  EXPECT_TRUE(typed != 12);
  TVorIDSwizzler<VorTestReferent> copy(typed);  // takes the object; ID 0, no owner
  EXPECT_EQ(copy.getLoaded(), a.get());
  EXPECT_EQ(copy.getStoredID(), 0);
  EXPECT_TRUE(copy == typed);
  EXPECT_FALSE(copy != typed);
  EXPECT_EQ(copy->getID(), 11);
  EXPECT_TRUE(!TVorIDSwizzler<VorTestReferent>());

  // A search that throws "notf" counts as not found; other codes pass.
  VorDatabaseSeams saved = VorGetDatabaseSeams();
  VorGetDatabaseSeams().findObject = [](CVorDatabase*, CVorSwizzler&, const CVorSelect*, VorLong) {
    throw kVorNotFound;
  };
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database);
  TVorIDSwizzler<VorTestReferent> field;  // no member: the owner has no such field
  field.setOwner(owner);
  field.setStoredID(11);
  EXPECT_EQ(field.get(), nullptr);
  VorGetDatabaseSeams().findObject = [](CVorDatabase*, CVorSwizzler&, const CVorSelect*, VorLong) {
    throw VorCode(-84);
  };
  VorCode thrown = 0;
  try {
    field.get();
  } catch (VorCode code) {
    thrown = code;
  }
  EXPECT_EQ(thrown, -84);
  VorGetDatabaseSeams() = saved;
}

TEST_F(VorIDSwizzlerTest, TheTypedFormAssignsThroughItsMembersRelations) {
  TVorSwizzler<VorTestOwner> owner;
  VorNewOwner(owner, database, 64, 3);
  a->setMark(88);
  // "Linked" has the inverse "Back": assigning through the typed form
  // adopts, so the referent points back at the owner.
  TVorIDSwizzler<VorTestReferent>& linked = owner->fLinked;
  linked = a.get();
  EXPECT_EQ(owner->fLinked.getLoaded(), a.get());
  EXPECT_EQ(a->fBack.getLoaded(), owner.get());
  linked = static_cast<VorTestReferent*>(nullptr);
  EXPECT_EQ(owner->fLinked.getStoredID(), 0);
  EXPECT_EQ(a->fBack.getStoredID(), 0);
  EXPECT_EQ(a->fBack.getLoaded(), nullptr);
  // By ID: found in the owner's database.
  linked = VorObjectID(11);
  EXPECT_EQ(owner->fLinked.getLoaded(), a.get());
  EXPECT_EQ(a->fBack.getLoaded(), owner.get());
  // The two loaded references hold each other: dropped, they keep the IDs.
  owner->fLinked.purge();
  a->fBack.purge();
  EXPECT_EQ(a->fBack.getStoredID(), 3);
}

}  // namespace

namespace {

// A random walk over the references of three stored owners to four stored
// referents, by object, by ID, through the member's value and with purges,
// against a model of what each owner refers to. After every step each
// referent has one use per owner that refers to it and one count per field
// that holds it loaded (besides its holder's).
TEST_F(VorIDSwizzlerTest, RandomReassignmentsKeepUsesAndCountsInStep) {
  TVorSwizzler<VorTestReferent> referents[4];
  for (int j = 0; j < 4; ++j) VorNewReferent(referents[j], database, 11 + 2 * j);
  TVorSwizzler<VorTestOwner> owners[3];
  for (int i = 0; i < 3; ++i) VorNewOwner(owners[i], database, VorMark(512 + 64 * i), 3 + i);
  CVorMember* ref = VorTestOwner::Member(kVorTestRefTag);
  int model[3] = {-1, -1, -1};
  std::srand(2026);
  for (int step = 0; step < 3000; ++step) {
    const int i = std::rand() % 3;
    const int r = std::rand() % 5 - 1;
    CVorIDSwizzler& field = owners[i]->fRef;
    VorTestReferent* object = r < 0 ? nullptr : referents[r].get();
    switch (std::rand() % 4) {
      case 0:
        field.assignIDSwizzler(kReferent, object);
        model[i] = r;
        break;
      case 1:
        field.assignIDSwizzlerByID(kReferent, object == nullptr ? 0 : object->getID());
        model[i] = r;
        break;
      case 2: {
        CVorIDSwizzler given;
        given.setLoaded(object);
        ASSERT_TRUE(ref->setValue(owners[i], kVorIDSwizzlerType, &given));
        model[i] = r;
        break;
      }
      default:
        field.purge();
        break;
    }
    for (int o = 0; o < 3; ++o) {
      VorObjectID expected = model[o] < 0 ? 0 : referents[model[o]]->getID();
      ASSERT_EQ(owners[o]->fRef.getEffectiveID(), expected) << "step " << step;
    }
    for (int j = 0; j < 4; ++j) {
      VorLong refers = 0;
      VorLong loaded = 0;
      for (int o = 0; o < 3; ++o) {
        if (model[o] == j) ++refers;
        if (owners[o]->fRef.getLoaded() == referents[j].get()) ++loaded;
      }
      ASSERT_EQ(referents[j]->uses, refers) << "step " << step;
      ASSERT_EQ(referents[j]->getRefCount(), 1 + loaded) << "step " << step;
    }
  }
}

}  // namespace
