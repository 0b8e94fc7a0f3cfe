// Queries: collecting a selection into result lists in their own orders,
// resumably; choosing a list by key; the lists' upkeep; the stored query
// read back; and the database's sorted walk through a temporary query,
// compared with a sorted model, leaving no query behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "database/support/VorItemOwnerSupport.h"
#include "database/support/VorIteratorTestSupport.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "storage/VorContainerStream.h"
#include "runtime/VorFormat.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorRecyclable.h"
#include "tests/database/support/VorDatabaseTestSupport.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/storage/support/VorFileTestSupport.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/fuzz/support/VorQueryFuzz.h"
#include "tests/support/VorFailure.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"
#include "values/blobs/VorBlobObject.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetObject.h"

namespace {

class VorQueryTest : public VorSetTest {
 protected:
  // Elements of the values added to db; answers them in adding order.
  std::vector<TVorSwizzler<VorSetElement>> Elements(const std::vector<VorLong>& values) {
    std::vector<TVorSwizzler<VorSetElement>> made;
    for (VorLong v : values) made.push_back(Element(v));
    return made;
  }
  static CVorOrder ValueOrder() {
    CVorOrder order;
    order.addTag(kVorSetValueTag);
    return order;
  }
  // A query over every element, no key.
  static TVorSwizzler<CVorQuery> Query(bool useCounts = false) {
    const CVorSelect select(kVorSetElementID, false, nullptr, static_cast<const CVorOrder*>(nullptr));
    return TVorSwizzler<CVorQuery>(new CVorQuery(&select, useCounts));
  }
  // The IDs of list `position` through the query's iterator.
  static std::vector<VorObjectID> ListIDs(CVorQuery* query, VorShort position, bool forward = true) {
    TVorSwizzler<CVorIterator> it;
    query->getIterator(it, position, nullptr, forward, 0);
    if (it == nullptr) return {};
    return VorRestIDs(it);
  }
  // The element IDs sorted by (value, ID), as a multimap keeps them.
  static std::vector<VorObjectID> ByValue(const std::vector<TVorSwizzler<VorSetElement>>& elements) {
    std::multimap<std::pair<VorLong, VorObjectID>, VorObjectID> model;
    for (const auto& e : elements) model.emplace(std::make_pair(e->fValue, e->getID()), e->getID());
    std::vector<VorObjectID> ids;
    for (const auto& entry : model) ids.push_back(entry.second);
    return ids;
  }
  static std::vector<VorObjectID> ByID(const std::vector<TVorSwizzler<VorSetElement>>& elements) {
    std::vector<VorObjectID> ids;
    for (const auto& e : elements) ids.push_back(e->getID());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  VorLong StoredQueries() { return db->getObjectCount(CVorQuery::kClassID, false); }
  // Commits db, closes it and opens its file again with the set classes.
  void ReopenSets() {
    commit();
    db->close(false);
    db = new CVorDatabase();
    CVorString file(path("catalogue.db").c_str());
    ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
    DefineSetClasses(db.get());
  }
};

// --- collecting ---------------------------------------------------------------------

TEST_F(VorQueryTest, WithoutListsExecuteChangesNothingAndNoIteratorIsHandedOut) {
  auto elements = Elements({3, 1, 2});
  auto query = Query();
  TVorSwizzler<CVorIterator> walk;
  db->createIterator(walk, kVorSetElementID, false, nullptr, nullptr, true, 0);
  CVorIterator* before = walk.get();
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  EXPECT_EQ(walk.get(), before) << "the caller's iterator is left as it was";
  TVorSwizzler<CVorIterator> it;
  query->getIterator(it, nullptr, true, 0);
  EXPECT_EQ(it, nullptr);
  query->getIterator(it, VorShort(0), nullptr, true, 0);
  EXPECT_EQ(it, nullptr);
}

TEST_F(VorQueryTest, TwoListsHoldTheMatchesEachInItsOrderBothWays) {
  std::mt19937 random(29);
  std::vector<VorLong> values;
  for (int i = 0; i < 40; ++i) values.push_back(VorLong(random() % 10));  // many ties
  auto elements = Elements(values);
  auto query = Query();
  const CVorOrder byValue = ValueOrder();
  query->addList(&byValue, db.get());
  query->addList(static_cast<const CVorOrder*>(nullptr), db.get());
  ASSERT_EQ(query->getListCount(), 2);
  EXPECT_EQ(query->list(1).getLeafClassID(), EVorSet::kIDListClassID);
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  EXPECT_EQ(walk, nullptr) << "an exhausted walk is dropped";
  const auto wantValue = ByValue(elements);
  auto backValue = wantValue;
  std::reverse(backValue.begin(), backValue.end());
  EXPECT_EQ(ListIDs(query, 0), wantValue);
  EXPECT_EQ(ListIDs(query, 0, false), backValue);
  EXPECT_EQ(ListIDs(query, 1), ByID(elements));
  EXPECT_EQ(query->list(0).getCount(), 40);
  // addObject of a held object changes no list.
  query->addObject(elements[5]);
  EXPECT_EQ(ListIDs(query, 0), wantValue);
  EXPECT_EQ(query->list(1).getCount(), 40);
}

// A maximum count fills the lists in slices: 0 inserts nothing and hands
// back the walk on the first match; n of more than n inserts n and the walk
// handed back continues with match n + 1; the last slice hands back null.
TEST_F(VorQueryTest, ExecuteResumesWhereTheMaximumCountStopped) {
  auto elements = Elements({50, 40, 30, 20, 10, 60, 70});
  const auto all = ByValue(elements);
  auto query = Query();
  const CVorOrder byValue = ValueOrder();
  query->addList(&byValue, db.get());
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(query->list(0).getCount(), 0);
  EXPECT_EQ(VorRestIDs(walk, 1).size(), 1u) << "the walk stands on the first match";
  walk = nullptr;
  query->execute(db.get(), walk, 3);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(query->list(0).getCount(), 3);
  query->execute(db.get(), walk, 3);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(query->list(0).getCount(), 6);
  query->execute(db.get(), walk, 3);
  EXPECT_EQ(walk, nullptr) << "fewer than the maximum left: the walk ends";
  EXPECT_EQ(ListIDs(query, 0), all);
  // An empty walk starts over: the lists are emptied first.
  query->execute(db.get(), walk, 2);
  EXPECT_EQ(query->list(0).getCount(), 2);
}

TEST_F(VorQueryTest, AFifthListIsRefusedWithACodeAndChangesNothing) {
  auto query = Query();
  for (int i = 0; i < 4; ++i) query->addList(static_cast<const CVorOrder*>(nullptr), db.get());
  const CVorOrder byValue = ValueOrder();
  try {
    query->addList(&byValue, db.get());
    ADD_FAILURE() << "a fifth list went in";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorQueryFull);
  }
  EXPECT_THROW(query->addList(kVorSetValueTag, EVorSet::kIDListClassID), VorCode);
  EXPECT_EQ(query->getListCount(), 4);
  for (VorShort i = 0; i < 4; ++i) EXPECT_EQ(query->list(i).getOrder().getCount(), 0);
}

TEST_F(VorQueryTest, ListsAreFoundByLeafClassAndOrderAndTheMiddleOneDeleted) {
  auto elements = Elements({2, 1, 3});
  auto query = Query();
  const CVorOrder byValue = ValueOrder();
  query->addList(static_cast<const CVorOrder*>(nullptr), db.get());  // ID list
  query->addList(&byValue, db.get());                                // Long list
  query->addList(kVorIDTag, EVorSet::kIDListClassID);               // by ID, leaf derived
  const VorClassID longLeaf = query->list(1).getLeafClassID();
  const VorClassID idLeaf = query->list(2).getLeafClassID();
  ASSERT_NE(longLeaf, EVorSet::kIDListClassID);
  EXPECT_EQ(query->getListOffset(longLeaf, &byValue), 1);
  EXPECT_EQ(query->getListOffset(longLeaf, kVorSetValueTag), 1);
  EXPECT_EQ(query->getListOffset(EVorSet::kIDListClassID, kVorNullTag), 0) << "any order";
  EXPECT_EQ(query->getListOffset(idLeaf, kVorIDTag), 2);
  EXPECT_EQ(query->getListOffset(EVorSet::kIDListClassID, kVorSetValueTag), -1);
  EXPECT_FALSE(query->deleteList(EVorSet::kIDListClassID, kVorSetValueTag));
  EXPECT_EQ(query->getListCount(), 3);

  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  // An iterator over a list that would move (or a clone of one) keeps the
  // lists where they are; one over a list in front does not.
  TVorSwizzler<CVorIterator> front;
  query->getIterator(front, VorShort(0), nullptr, true, 0);
  {
    TVorSwizzler<CVorIterator> behind;
    query->getIterator(behind, VorShort(2), nullptr, true, 0);
    TVorSwizzler<CVorIterator> copy(behind->clone());
    behind = nullptr;
    try {
      query->deleteList(longLeaf, &byValue);
      ADD_FAILURE() << "a list moved from under its iterator";
    } catch (VorCode code) {
      EXPECT_EQ(code, kVorQueryListBusy);
    }
    EXPECT_EQ(query->getListCount(), 3);
    EXPECT_EQ(query->list(1).getCount(), 3);
    EXPECT_EQ(VorRestIDs(copy), ByID(elements));
  }
  EXPECT_TRUE(query->deleteList(longLeaf, &byValue));
  EXPECT_EQ(VorRestIDs(front), ByID(elements)) << "the list in front stayed";
  front = nullptr;
  ASSERT_EQ(query->getListCount(), 2);
  EXPECT_EQ(query->getListOffset(idLeaf, kVorIDTag), 1) << "moved up one place";
  EXPECT_EQ(ListIDs(query, 1), ByID(elements)) << "the moved list keeps its entries";
  const EVorSet& freed = query->list(2);
  EXPECT_EQ(freed.getCount(), 0);
  EXPECT_EQ(freed.getOwner(), query.get());
  EXPECT_EQ(freed.getObjClassID(), kVorSetElementID);
  EXPECT_EQ(freed.getLoadedRoot(), nullptr);
  // The freed place takes the next list.
  query->addList(&byValue, db.get());
  EXPECT_EQ(query->getListOffset(longLeaf, &byValue), 2);
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  EXPECT_EQ(ListIDs(query, 2), ByValue(elements));
}

// getIterator picks the first list whose node class can position on the
// key, else list 0; no list at a position answers null; an empty list's
// iterator carries the target database.
TEST_F(VorQueryTest, GetIteratorChoosesTheListThatServesTheKey) {
  auto elements = Elements({5, 9, 1, 7});
  auto query = Query();
  const CVorOrder byValue = ValueOrder();
  query->addList(kVorIDTag, EVorSet::kIDListClassID);
  query->addList(&byValue, db.get());
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  struct Case {
    const char* name;
    TVorSwizzler<CVorKey> key;
    std::vector<VorObjectID> want;
  };
  const auto byID = ByID(elements);
  const Case cases[] = {
      {"no key", nullptr, byID},
      {"a value key: the Long list",
       TVorSwizzler<CVorKey>(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 7)),
       {elements[3]->getID()}},
      {"an ID key: the ID list", TVorSwizzler<CVorKey>(new CVorIDKey(elements[2]->getID())),
       {elements[2]->getID()}},
  };
  const CVorOrder saved = CVorMetaClassBase::FSysOrder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<CVorIterator> it;
    query->getIterator(it, c.key.get(), true, 0);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(VorRestIDs(it), c.want);
    EXPECT_EQ(CVorMetaClassBase::FSysOrder, saved);
  }
  TVorSwizzler<CVorIterator> it;
  query->getIterator(it, VorShort(2), nullptr, true, 0);
  EXPECT_EQ(it, nullptr) << "no list at position 2";
  query->getIterator(it, VorShort(-1), nullptr, true, 0);
  EXPECT_EQ(it, nullptr);
  // An empty list's iterator names the database its objects would be in.
  auto empty = Query();
  db->addObject(empty, true, nullptr);
  empty->addList(&byValue, db.get());
  empty->getIterator(it, VorShort(0), nullptr, true, 0);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->getTargetDatabase(), db.get());
  db->removeObject(empty, true);
}

// A list's node class without a metaclass fails the choice clearly, and
// the process-wide order is restored first.
TEST_F(VorQueryTest, AListNodeClassWithoutMetaclassFailsAfterTheOrderIsRestored) {
  auto query = Query();
  query->addList(kVorIDTag, EVorSet::kIDListClassID);
  query->list(0).fClassID = 0x81FE00F0u;  // an index node class nobody registered
  CVorOrder saved;
  saved.addTag(0x5AC0ABCDu);
  CVorMetaClassBase::FSysOrder = saved;
  TVorSwizzler<CVorKey> key(new CVorIDKey(1));
  TVorSwizzler<CVorIterator> it;
  const std::string message = VorFailureMessage([&] { query->getIterator(it, key.get(), true, 0); });
  EXPECT_EQ(message, "OS Error!");
  EXPECT_EQ(CVorMetaClassBase::FSysOrder, saved);
  CVorMetaClassBase::FSysOrder = CVorOrder();
}

TEST_F(VorQueryTest, SetKeyEmptiesTheListsAndTheSameKeyChangesNothingElse) {
  auto elements = Elements({1, 2, 3});
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 2));
  auto query = Query();
  query->setKey(key.get());
  query->addList(static_cast<const CVorOrder*>(nullptr), db.get());
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  EXPECT_EQ(ListIDs(query, 0), std::vector<VorObjectID>{elements[1]->getID()});
  db->addObject(query, true, nullptr);
  const VorObjectID id = query->getID();
  query->setKey(key.get());
  EXPECT_EQ(query->list(0).getCount(), 0);
  EXPECT_EQ(query->getSelect().getKey().get(), key.get());
  EXPECT_EQ(query->getID(), id);
  EXPECT_FALSE(query->isLocked());
  // A new key on a stored query: it leaves and re-enters its database.
  TVorSwizzler<CVorKey> other(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 3));
  query->setKey(other.get());
  EXPECT_EQ(query->getSelect().getKey().get(), other.get());
  EXPECT_NE(query->getMark(), 0u);
  EXPECT_FALSE(query->isLocked());
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  EXPECT_EQ(ListIDs(query, 0), std::vector<VorObjectID>{elements[2]->getID()});
  db->removeObject(query, true);
}

// A re-entry that throws puts the query back under its former key, with
// its locked flag, before the exception passes.
TEST_F(VorQueryTest, SetKeyWhoseReentryThrowsRestoresTheFormerKey) {
  TVorSwizzler<CVorKey> former(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 1));
  TVorSwizzler<CVorKey> wanted(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 2));
  auto query = Query();
  query->setKey(former.get());
  db->addObject(query, true, nullptr);
  static auto real = VorGetDatabaseSeams().addObject;
  static int failures = 0;
  failures = 1;
  real = VorGetDatabaseSeams().addObject;
  VorGetDatabaseSeams().addObject = [](CVorDatabase* database, CVorPersistBase* object, bool flag,
                                       CVorDatabase* other) {
    if (failures > 0) {
      --failures;
      throw VorCode(VorFourCC('t', 'e', 's', 't'));
    }
    real(database, object, flag, other);
  };
  VorCode thrown = 0;
  try {
    query->setKey(wanted.get());
  } catch (VorCode code) {
    thrown = code;
  }
  VorGetDatabaseSeams().addObject = real;
  EXPECT_EQ(thrown, VorCode(VorFourCC('t', 'e', 's', 't')));
  EXPECT_EQ(query->getSelect().getKey().get(), former.get());
  EXPECT_FALSE(query->isLocked());
  EXPECT_NE(query->getMark(), 0u) << "back in its database";
  EXPECT_EQ(StoredQueries(), 1);
  db->removeObject(query, true);
}

// A target location naming the query's own database is never kept; one
// naming another database makes that database the lists' and survives a
// reopen.
TEST_F(VorQueryTest, TheTargetLocationNamesAnotherDatabaseOnly) {
  auto query = Query();
  db->addObject(query, true, nullptr);
  query->setTargetDatabase(db.get());
  EXPECT_FALSE(query->getTargetLocation().getStoredID() != 0 || query->getTargetLocation().getLoaded());
  EXPECT_EQ(query->getTargetDatabase(), db.get());
  TVorSwizzler<CVorContainerLocation> own;
  db->getLocation(own);
  query->setTargetLocation(own.get());
  EXPECT_EQ(query->getTargetLocation().getLoaded(), nullptr);
  EXPECT_EQ(query->getTargetDatabase(), db.get());

  // Elements of the second database, collected by a query of the first.
  std::vector<TVorSwizzler<VorSetElement>> there;
  for (VorLong v : {30, 10, 20}) there.push_back(Element(v, true, second.get()));
  query->setTargetLocation(secondLocation.get());
  EXPECT_EQ(query->getTargetDatabase(), second.get());
  const CVorOrder byValue = ValueOrder();
  query->addList(&byValue, second.get());
  TVorSwizzler<CVorIterator> it;
  query->getIterator(it, VorShort(0), nullptr, true, 0);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->getTargetDatabase(), second.get()) << "an empty list's iterator carries the target";
  TVorSwizzler<CVorIterator> walk;
  query->execute(nullptr, walk, 0xFFFFFFFFu);
  EXPECT_EQ(ListIDs(query, 0), ByValue(there));
  // Reverting forgets the location.
  query->revert(db.get());
  EXPECT_EQ(query->getTargetLocation().getStoredID(), 0);
  EXPECT_EQ(query->getTargetLocation().getLoaded(), nullptr);
  db->removeObject(query, true);
}

// --- the stored query ---------------------------------------------------------------

TEST_F(VorQueryTest, AStoredQueryKeepsItsSelectionAndSortedListsInTheFile) {
  std::vector<VorLong> values;
  for (int i = 0; i < 100; ++i) values.push_back(VorLong((i * 37) % 23));
  auto elements = Elements(values);
  const auto wantValue = ByValue(elements);
  const auto wantID = ByID(elements);
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 0));
  VorObjectID queryID = 0;
  {
    auto query = Query(true);
    const CVorOrder byValue = ValueOrder();
    query->addList(&byValue, db.get());
    query->addList(kVorIDTag, EVorSet::kIDListClassID);
    TVorSwizzler<CVorIterator> walk;
    query->execute(db.get(), walk, 0xFFFFFFFFu);
    db->addObject(query, true, nullptr);
    queryID = query->getID();
  }
  elements.clear();
  ReopenSets();
  EXPECT_EQ(StoredQueries(), 1);
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, db.get(), CVorQuery::kClassID, queryID, false, -1);
  auto* query = dynamic_cast<CVorQuery*>(found.get());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->getListCount(), 2);
  EXPECT_EQ(query->getSelect().getClassID(), kVorSetElementID);
  EXPECT_FALSE(query->getSelect().isDeep());
  EXPECT_EQ(query->list(0).getOrder(), ValueOrder());
  EXPECT_EQ(query->list(0).getCount(), 100);
  EXPECT_EQ(ListIDs(query, 0), wantValue);
  EXPECT_EQ(ListIDs(query, 1), wantID);
}

// Converting the file to another format rewrites the stored query with its
// lists, and a clone of the file copies it: both read back in order.
TEST_F(VorQueryTest, ConvertAndCloneCarryStoredQueriesWithTheirLists) {
  std::vector<VorLong> values;
  for (int i = 0; i < 30; ++i) values.push_back(VorLong((i * 7) % 11));
  auto elements = Elements(values);
  const auto wantValue = ByValue(elements);
  VorObjectID queryID = 0;
  {
    auto query = Query();
    const CVorOrder byValue = ValueOrder();
    query->addList(&byValue, db.get());
    query->addList(static_cast<const CVorOrder*>(nullptr), db.get());
    TVorSwizzler<CVorIterator> walk;
    query->execute(db.get(), walk, 0xFFFFFFFFu);
    db->addObject(query, true, nullptr);
    queryID = query->getID();
  }
  auto stored = [&](CVorDatabase* database) {
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, database, CVorQuery::kClassID, queryID, false, -1);
    return TVorSwizzler<CVorQuery>(dynamic_cast<CVorQuery*>(found.get()));
  };
  commit();
  // The clone into the second database: the elements (a class of no
  // parent, outside the persistent root's tree), then the query.
  TVorSwizzler<CVorIterator> it;
  db->createIterator(it, kVorSetElementID, false, nullptr, nullptr, true, -1);
  db->clone(second.get(), it, 0xFFFFFFFFu);
  EXPECT_EQ(second->getObjectCount(kVorSetElementID, false), 30);
  db->clone(second.get(), it, 0xFFFFFFFFu);
  EXPECT_EQ(it, nullptr);
  auto copy = stored(second.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getDatabase(), second.get());
  EXPECT_EQ(copy->getListCount(), 2);
  EXPECT_EQ(copy->list(0).getCount(), 30);
  EXPECT_EQ(copy->list(0).getOrder(), ValueOrder());
  EXPECT_EQ(ListIDs(copy, 0), wantValue);
  EXPECT_EQ(ListIDs(copy, 1), ByID(elements));
  copy = nullptr;
  // The conversion of the file itself.
  VorConvertToUnversionedObjects(db.get());
  elements.clear();
  // Read back in the converted format (read only: no conversion on open).
  commit();
  db->close(false);
  db = new CVorDatabase();
  ASSERT_EQ(db->open(CVorString(path("catalogue.db").c_str()), CVorDatabaseBase::kReadOnly, false), 0);
  DefineSetClasses(db.get());
  EXPECT_FALSE(db->getInputFormat()->fObjectsHaveVersion);
  auto query = stored(db.get());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->getListCount(), 2);
  EXPECT_EQ(ListIDs(query, 0), wantValue);
  EXPECT_EQ(query->list(1).getCount(), 30);
}

// A count outside 0..4 never reaches past the four lists.
TEST_F(VorQueryTest, ACountOutsideTheFourListsIsRefused) {
  auto query = Query();
  db->addObject(query, true, nullptr);
  for (VorShort bad : {VorShort(5), VorShort(-1)}) {
    query->fCount = bad;
    EXPECT_EQ(VorFailureMessage([&] { commit(); }), "OS Error!") << bad;
  }
  query->fCount = 0;
  db->removeObject(query, true);
}

// The very list an iterator stands on cannot be deleted either, also when
// no list stands behind it; once the iterator is gone it can.
TEST_F(VorQueryTest, TheListAnIteratorStandsOnIsNotDeleted) {
  auto elements = Elements({3, 1, 2});
  auto query = Query();
  const CVorOrder byValue = ValueOrder();
  query->addList(static_cast<const CVorOrder*>(nullptr), db.get());
  query->addList(&byValue, db.get());
  const VorClassID longLeaf = query->list(1).getLeafClassID();
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  {
    TVorSwizzler<CVorIterator> on;
    query->getIterator(on, VorShort(1), nullptr, true, 0);
    try {
      query->deleteList(longLeaf, &byValue);
      ADD_FAILURE() << "the list was deleted from under its iterator";
    } catch (VorCode code) {
      EXPECT_EQ(code, kVorQueryListBusy);
    }
    EXPECT_EQ(query->getListCount(), 2);
    EXPECT_EQ(VorRestIDs(on), ByValue(elements));
  }
  EXPECT_TRUE(query->deleteList(longLeaf, kVorSetValueTag));
  EXPECT_EQ(query->getListCount(), 1);
}

// The five-argument constructor drops the order and keeps class, depth and
// key; an empty order keeps the leaf class given, a real one derives its
// own; setObjClassID moves the selection and all four lists to the class.
TEST_F(VorQueryTest, TheFiveArgumentFormAndTheListsLeafClasses) {
  auto elements = Elements({5, 3, 5, 1});
  for (auto& e : elements) e->fInverted = {e->fValue};
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 5));
  const CVorOrder byValue = ValueOrder();
  TVorSwizzler<CVorQuery> query(new CVorQuery(kVorSetElementID, true, key, &byValue, false));
  EXPECT_EQ(query->getSelect().getClassID(), kVorSetElementID);
  EXPECT_TRUE(query->getSelect().isDeep());
  EXPECT_EQ(query->getSelect().getKey(), key.get());
  EXPECT_EQ(query->getSelect().getOrder().getCount(), 0) << "the order is dropped";
  for (VorShort i = 0; i < CVorQuery::kMaxLists; ++i) EXPECT_EQ(query->list(i).getObjClassID(), kVorSetElementID);
  const CVorOrder none;
  query->addList(&none, kVorTestInvertedLeafID);
  query->addList(&byValue, EVorSet::kIDListClassID);
  EXPECT_EQ(query->list(0).getLeafClassID(), kVorTestInvertedLeafID) << "an empty order keeps the leaf";
  EXPECT_NE(query->list(1).getLeafClassID(), EVorSet::kIDListClassID) << "a real order derives it";
  EXPECT_EQ(query->list(1).getOrder(), byValue);
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  std::vector<VorObjectID> fives;
  for (const auto& e : elements)
    if (e->fValue == 5) fives.push_back(e->getID());
  EXPECT_EQ(ListIDs(query, 1), fives) << "only what the key accepts";
  EXPECT_EQ(EntryValues(query->list(0)), (std::vector<VorLong>{5, 5}));
  query->setObjClassID(kVorSetHolderID);
  EXPECT_EQ(query->getSelect().getClassID(), kVorSetHolderID);
  for (VorShort i = 0; i < CVorQuery::kMaxLists; ++i) EXPECT_EQ(query->list(i).getObjClassID(), kVorSetHolderID);
}

namespace {

struct EntryWalk {
  std::vector<VorObjectID> ids;
  VorObjectID stopAt = 0;
};

VorULong SeeListEntry(CVorSwizzler& result, const CVorCollection* node, VorLong index, VorLong, void* data) {
  auto* walk = static_cast<EntryWalk*>(data);
  VorLong id = 0;
  node->getEntryValue(index, kVorIDTag, 0x5A, &id);
  walk->ids.push_back(id);
  if (id != walk->stopAt) return 0;
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  result = object.get();
  return 7;
}

VorULong SeeObject(CVorSwizzler&, CVorPersistBase* object, void* data, VorLong, VorLong) {
  static_cast<std::vector<VorClassID>*>(data)->push_back(object->getClassID());
  return 0;
}

}  // namespace

// doUntilList runs over the first list that matches (by order or by its
// first tag), stops where the callback answers and hands its object back;
// no match answers 0. The object walk visits the lists' nodes before the
// query itself, and a commit writes the lists with the query.
TEST_F(VorQueryTest, TheListWalksTheObjectWalkAndTheCommitReachEveryList) {
  auto elements = Elements({30, 10, 20});
  auto query = Query();
  const CVorOrder byValue = ValueOrder();
  query->addList(&byValue, db.get());
  query->addList(static_cast<const CVorOrder*>(nullptr), db.get());
  const VorClassID longLeaf = query->list(0).getLeafClassID();
  TVorSwizzler<CVorIterator> walk;
  query->execute(db.get(), walk, 0xFFFFFFFFu);
  const auto byValueIDs = ByValue(elements);
  EntryWalk all;
  CVorSwizzler result(elements[0].get());
  EXPECT_EQ(query->doUntilList(result, longLeaf, &byValue, &SeeListEntry, &all), 0u);
  EXPECT_EQ(result, nullptr) << "emptied first";
  EXPECT_EQ(all.ids, byValueIDs);
  EntryWalk stop;
  stop.stopAt = byValueIDs[1];
  EXPECT_EQ(query->doUntilList(result, longLeaf, kVorSetValueTag, &SeeListEntry, &stop), 7u);
  EXPECT_EQ(stop.ids, (std::vector<VorObjectID>{byValueIDs[0], byValueIDs[1]}));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(static_cast<CVorPersistBase*>(result.get())->getID(), byValueIDs[1]);
  EntryWalk byID;
  EXPECT_EQ(query->doUntilList(result, EVorSet::kIDListClassID, kVorNullTag, &SeeListEntry, &byID), 0u);
  EXPECT_EQ(byID.ids, ByID(elements));
  EntryWalk none;
  EXPECT_EQ(query->doUntilList(result, EVorSet::kIDListClassID, kVorSetValueTag, &SeeListEntry, &none), 0u);
  EXPECT_TRUE(none.ids.empty());

  db->addObject(query, false, nullptr);
  std::vector<VorClassID> visited;
  CVorSwizzler slot;
  EXPECT_EQ(query->doUntil(slot, &SeeObject, &visited, false, 0), 0u);
  ASSERT_EQ(visited.size(), 3u) << "one node per list, then the query";
  EXPECT_EQ(CVorIndexID::NodeClass(visited[0]), CVorIndexID::NodeClass(longLeaf));
  EXPECT_EQ(CVorIndexID::NodeClass(visited[1]), CVorIndexID::NodeClass(EVorSet::kIDListClassID));
  EXPECT_EQ(visited[2], CVorQuery::kClassID);
  // The query's commit writes its lists' trees with it.
  query->commit(db->getFileStream(), false, false, false);
  EXPECT_NE(query->getMark(), 0u);
  EXPECT_EQ(query->getDirtyState(), 0);
  for (VorShort i = 0; i < 2; ++i) {
    ASSERT_NE(query->list(i).getLoadedRoot(), nullptr);
    EXPECT_NE(query->list(i).getMark(), 0u) << i;
    EXPECT_EQ(query->list(i).getLoadedRoot()->getDirtyState(), 0) << i;
  }
  const VorObjectID queryID = query->getID();
  query = nullptr;
  elements.clear();
  ReopenSets();
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, db.get(), CVorQuery::kClassID, queryID, false, -1);
  auto* back = dynamic_cast<CVorQuery*>(found.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ListIDs(back, 0), byValueIDs);
}

// A stored query given a new ID keeps its lists (it is locked while it
// leaves and re-enters its database) and is found under the new ID only,
// also after a reopen; a query of one database whose target is another
// collects that database's objects and keeps the target in the file.
TEST_F(VorQueryTest, AStoredQueryKeepsItsListsAcrossANewIDAndItsOtherTargetAcrossAReopen) {
  std::vector<TVorSwizzler<VorSetElement>> there;
  for (VorLong v : {30, 10, 20}) there.push_back(Element(v, true, second.get()));
  const auto want = ByValue(there);
  auto query = Query();
  db->addObject(query, false, nullptr);
  query->setTargetDatabase(second.get());
  EXPECT_NE(query->getTargetLocation().getEffectiveID(), 0);
  EXPECT_EQ(query->getTargetDatabase(), second.get());
  const CVorOrder byValue = ValueOrder();
  query->addList(&byValue, second.get());
  TVorSwizzler<CVorIterator> walk;
  query->execute(nullptr, walk, 0xFFFFFFFFu);
  EXPECT_EQ(ListIDs(query, 0), want);
  commit();
  second->commit(0, true, nullptr);
  const VorObjectID oldID = query->getID();
  const VorObjectID newID = db->getUniqueID(2) | 1;
  query->setID(newID);
  EXPECT_FALSE(query->isLocked()) << "the lock is put back";
  EXPECT_EQ(query->getID(), newID);
  EXPECT_EQ(ListIDs(query, 0), want);
  EXPECT_EQ(StoredQueries(), 1);
  query = nullptr;
  there.clear();
  ReopenSets();
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, db.get(), CVorQuery::kClassID, oldID, false, -1);
  EXPECT_EQ(found, nullptr);
  CVorPersistBase::FindByID(found, db.get(), CVorQuery::kClassID, newID, false, -1);
  auto* back = dynamic_cast<CVorQuery*>(found.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getTargetDatabase(), second.get());
  EXPECT_EQ(ListIDs(back, 0), want);
  back->setTargetDatabase(db.get());
  EXPECT_EQ(back->getTargetLocation().getEffectiveID(), 0) << "its own database empties it";
}

// --- running under the memory budget ------------------------------------------------

// An element that records its database's recycle-commit mode each time a
// list inverts it (an inverted list asks every object it takes in).
class ModeProbe : public VorSetElement {
 public:
  using VorSetElement::VorSetElement;
  void invert(VorInvertFunc function, const CVorOrder* order, void* data) override {
    modes.push_back(static_cast<const CVorDatabaseBase*>(getDatabase())->getMode());
    VorSetElement::invert(function, order, data);
  }
  std::vector<VorUShort> modes;
};

// While a stored query runs, its database's mode is 1 (recycling may
// commit it), unless the database has changes of its own open, which keep
// the mode as it is; the mode comes back on every way out, an exception
// thrown midway included.
TEST_F(VorQueryTest, ExecuteLetsRecyclingCommitOnlyACleanDatabaseAndRestoresItsMode) {
  auto elements = Elements({1, 2, 3});
  TVorSwizzler<ModeProbe> probe(new ModeProbe(4));
  probe->fInverted = {4};
  db->addObject(probe, false, nullptr);
  auto after = Elements({5, 6});
  auto query = Query();
  query->addList(static_cast<const CVorOrder*>(nullptr), kVorTestInvertedLeafID);
  db->addObject(query, false, nullptr);
  commit();
  struct Case {
    const char* name;
    VorUShort before;
    bool changesOpen;
    bool throws;
    VorUShort during;
  };
  const Case cases[] = {
      {"clean", 0, false, false, 1},
      {"clean, an exception midway", 0, false, true, 1},
      {"clean, another mode before", 3, false, false, 1},
      {"changes open", 0, true, false, 0},
      {"changes open, another mode, an exception midway", 2, true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.changesOpen) {
      elements[0]->fValue += 10;
      elements[0]->setDirty(kVorChanged, nullptr);
      ASSERT_GT(db->getDirtyCount(), 0);
    }
    db->setMode(c.before);
    probe->modes.clear();
    probe->fThrowOnInsert = c.throws ? VorCode(0x626F6F6D) : 0;
    TVorSwizzler<CVorIterator> walk;
    if (c.throws) {
      try {
        query->execute(db.get(), walk, 0xFFFFFFFFu);
        ADD_FAILURE() << "the insertion's error did not pass";
      } catch (VorCode code) {
        EXPECT_EQ(code, VorCode(0x626F6F6D));
      }
    } else {
      query->execute(db.get(), walk, 0xFFFFFFFFu);
      EXPECT_EQ(query->list(0).getCount(), 6);
    }
    EXPECT_EQ(probe->modes, std::vector<VorUShort>{c.during});
    EXPECT_EQ(db->getMode(), c.before) << "the mode comes back";
    db->setMode(0);
    probe->fThrowOnInsert = 0;
    commit();
  }
}

// A stored query whose list outgrows a small budget fills it: recycling
// commits the database while the list fills (without that, the nodes of
// the growing list could not be given back and the run would end in "Out
// of memory!"). The list read back after a reopen holds every element in
// order.
TEST_F(VorQueryTest, AStoredQueryWhoseListOutgrowsTheBudgetIsFilledThroughRecyclingCommits) {
  std::vector<VorLong> values;
  for (int i = 0; i < 3000; ++i) values.push_back(VorLong((i * 7919) % 1009));
  std::vector<VorObjectID> want;
  VorObjectID queryID = 0;
  {
    auto elements = Elements(values);
    want = ByValue(elements);
    auto query = Query();
    const CVorOrder byValue = ValueOrder();
    query->addList(&byValue, db.get());
    db->addObject(query, false, nullptr);
    queryID = query->getID();
    commit();
  }
  ReopenSets();
  const VorLong cacheSize = CVorRecyclable::FCacheSize;
  const VorLong reserve = CVorRecyclable::FReserveSize;
  struct PutBack {
    VorLong size, reserve;
    ~PutBack() { CVorRecyclable::SetCacheSize(size, reserve); }
  } putBack{cacheSize, reserve};
  CVorRecyclable::SetCacheSize(CVorRecyclable::FCacheUsed + (48 << 10), 8 << 10);
  {
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, db.get(), CVorQuery::kClassID, queryID, false, -1);
    TVorSwizzler<CVorQuery> query(dynamic_cast<CVorQuery*>(found.get()));
    found = nullptr;
    ASSERT_NE(query, nullptr);
    TVorSwizzler<CVorIterator> walk;
    EXPECT_EQ(VorFailureMessage([&] { query->execute(db.get(), walk, 0xFFFFFFFFu); }), "<no failure>");
    EXPECT_EQ(db->getMode(), 0);
    EXPECT_EQ(query->list(0).getCount(), VorLong(values.size()));
  }
  CVorRecyclable::SetCacheSize(cacheSize, reserve);
  ReopenSets();
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, db.get(), CVorQuery::kClassID, queryID, false, -1);
  auto* query = dynamic_cast<CVorQuery*>(found.get());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(ListIDs(query, 0), want);
}

// --- the database's sorted walk -------------------------------------------------------

// An order that no index serves is sorted through a temporary query: the
// same objects as a multimap model gives, both ways, and no query is left
// in the database once the iterator is released.
TEST_F(VorQueryTest, AnUnservedOrderIsSortedThroughATemporaryQueryThatLeavesNothingBehind) {
  std::mt19937 random(7);
  std::vector<VorLong> values;
  for (int i = 0; i < 120; ++i) values.push_back(VorLong(random() % 40) - 20);
  auto elements = Elements(values);
  const auto want = ByValue(elements);
  auto back = want;
  std::reverse(back.begin(), back.end());
  const CVorOrder byValue = ValueOrder();
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    TVorSwizzler<CVorIterator> it;
    db->getIterator(it, kVorSetElementID, false, nullptr, &byValue, forward, 0, true);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(StoredQueries(), 1) << "the temporary query lives with its iterator";
    EXPECT_EQ(VorRestIDs(it), forward ? want : back);
    it = nullptr;
    EXPECT_EQ(StoredQueries(), 0);
  }
  // A key narrows what the query collects.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 3));
  TVorSwizzler<CVorIterator> it;
  db->getIterator(it, kVorSetElementID, false, key.get(), &byValue, true, 0, true);
  std::vector<VorObjectID> threes;
  for (const auto& e : elements)
    if (e->fValue == 3) threes.push_back(e->getID());
  std::sort(threes.begin(), threes.end());
  EXPECT_EQ(VorRestIDs(it), threes);
  // A clone holds the query too: it stays until both are gone.
  TVorSwizzler<CVorIterator> copy(it->clone());
  it = nullptr;
  EXPECT_EQ(StoredQueries(), 1);
  copy = nullptr;
  EXPECT_EQ(StoredQueries(), 0);
}

// A temporary query committed while its iterator lived is not left in the
// file: the release removes it, and reopening for writing removes any that
// a closed database kept; a release after the close does nothing.
TEST_F(VorQueryTest, TemporaryQueriesDoNotOutliveTheirIteratorsAcrossCommitsAndReopens) {
  auto elements = Elements({4, 2, 8, 6});
  const CVorOrder byValue = ValueOrder();
  {
    TVorSwizzler<CVorIterator> it;
    db->getIterator(it, kVorSetElementID, false, nullptr, &byValue, true, 0, true);
    commit();
    EXPECT_EQ(StoredQueries(), 1);
    EXPECT_EQ(VorRestIDs(it), ByValue(elements));
  }
  EXPECT_EQ(StoredQueries(), 0);
  elements.clear();
  ReopenSets();
  EXPECT_EQ(StoredQueries(), 0);
  // Still held when the database closes: the release must not throw.
  TVorSwizzler<CVorIterator> held;
  db->getIterator(held, kVorSetElementID, false, nullptr, &byValue, true, 0, true);
  commit();
  ReopenSets();
  EXPECT_NO_THROW(held = nullptr);
  EXPECT_EQ(StoredQueries(), 0) << "opening for writing removed the temporary query";
}

}  // namespace

namespace {

// The body of the query-record fuzz target over seeded inputs: both
// formats read the records they write, and damaged, cut and random bytes
// fail only clearly. With VOR_QUERY_SEEDS=<folder> the records are written
// there as the target's seeds.
TEST(VorQueryRecords, ReadTheirOwnBytesAndFailOnlyClearly) {
  const char* seeds = std::getenv("VOR_QUERY_SEEDS");
  std::mt19937 random(2901);
  for (int byte : {0x00, 0x01, 0x08, 0x09, 0x10, 0x11, 0x18, 0x19}) {
    for (int lists = 0; lists <= 4; ++lists) {
      std::vector<uint8_t> record = VorFuzzQueryRecord(uint8_t(byte), lists);
      EXPECT_EQ(VorFuzzQueryRead(record.data(), record.size()), 1) << byte << " " << lists;
      if (seeds != nullptr && (lists == 2 || lists == 4)) {
        std::ofstream out(std::string(seeds) + "/seed-" + std::to_string(byte) + "-" + std::to_string(lists),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
      }
      for (size_t length = 1; length < record.size(); length += 3) VorFuzzQueryRead(record.data(), length);
      for (int flip = 0; flip < 16; ++flip) {
        std::vector<uint8_t> damaged = record;
        damaged[1 + random() % (damaged.size() - 1)] = uint8_t(random());
        VorFuzzQueryRead(damaged.data(), damaged.size());
      }
    }
  }
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> bytes(1 + random() % 200);
    for (uint8_t& b : bytes) b = uint8_t(random());
    VorFuzzQueryRead(bytes.data(), bytes.size());
  }
}

// A stored "Count" of 5 or of -1 is refused before any list is read.
TEST(VorQueryRecords, AStoredCountOutsideTheFourListsIsRefused) {
  for (int byte : {0x00, 0x01, 0x18}) {
    const std::vector<uint8_t> four = VorFuzzQueryRecord(uint8_t(byte), 4);
    const std::vector<uint8_t> three = VorFuzzQueryRecord(uint8_t(byte), 3);
    ASSERT_EQ(VorFuzzQueryRead(four.data(), four.size()), 1);
    // The count is the first item the two records differ in (a Short, low
    // byte first).
    size_t at = 1;
    while (at < three.size() && three[at] == four[at]) ++at;
    ASSERT_EQ(four[at], 4);
    ASSERT_EQ(four[at + 1], 0);
    for (VorShort bad : {VorShort(5), VorShort(-1), VorShort(0x7FFF)}) {
      std::vector<uint8_t> damaged = four;
      damaged[at] = uint8_t(VorUShort(bad) & 0xFF);
      damaged[at + 1] = uint8_t(VorUShort(bad) >> 8);
      EXPECT_EQ(VorFuzzQueryRead(damaged.data(), damaged.size()), 0) << byte << " " << bad;
    }
  }
}

}  // namespace

namespace {

// Written in version 0x501 a query keeps its key alone (the selection's
// class reads back as any class); in 0x600 the whole selection.
TEST(VorQueryRecords, OldFilesKeepTheKeyAndCurrentFilesTheWholeSelection) {
  CVorScopedBlockQueue queue(4);
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 12));
  const CVorSelect select(kVorSetElementID, false, key, static_cast<const CVorOrder*>(nullptr));
  TVorSwizzler<CVorQuery> query(new CVorQuery(&select, true));
  query->addList(kVorIDTag, EVorSet::kIDListClassID);
  for (VorULong version : {VorULong(0x501), VorULong(0x600)}) {
    SCOPED_TRACE(version);
    CVorFormat format(0, version, true, true, true, true, 16, 8, 4, 4, 4);
    const std::vector<uint8_t> record = VorFuzzWrittenRecord(query, format);
    TVorSwizzler<CVorQuery> back(new CVorQuery(nullptr, true));
    ASSERT_TRUE(VorFuzzReadRecord(back, format, record.data(), record.size()));
    ASSERT_TRUE(back->getSelect().hasKey());
    auto* read = dynamic_cast<TVorTypeKey<PVorLongType>*>(back->getSelect().getKey().get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getTag(), kVorSetValueTag);
    EXPECT_EQ(back->getSelect().getClassID(), version == 0x501 ? kVorPersistID : kVorSetElementID);
    EXPECT_EQ(back->getSelect().isDeep(), false) << "the deep flag is stored in both";
    EXPECT_EQ(back->getListCount(), 1);
    EXPECT_EQ(back->list(0).getOrder().getTag(0), kVorIDTag);
  }
}

}  // namespace

// --- re-keying a stored query among other objects -------------------------------------

namespace {

// A database of items (N 0..19), an owner whose sorted set holds some of
// them, a set object and a blob object, and one stored query over the items
// with two lists (by N and by ID) and no key: committed, and the model of it.
class VorStoredQueryRekey : public VorFileTest {
 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    db.emplace(path("rekey.db"), true);
    const CVorSelect select(kVorItemID, false, nullptr, static_cast<const CVorOrder*>(nullptr));
    TVorSwizzler<CVorQuery> query(new CVorQuery(&select, true));
    CVorOrder byN;
    byN.addTag(kVorItemNTag);
    query->addList(&byN, db->get());
    query->addList(kVorIDTag, EVorSet::kIDListClassID);
    (*db)->addObject(query, true, nullptr);
    model.query = query->getID();
    TVorSwizzler<VorOwner> owner(new VorOwner);
    (*db)->addObject(owner, false, nullptr);
    owner->setText("the owner");
    model.owners[owner->getID()].text = "the owner";
    TVorSwizzler<CVorSet> set(new CVorSet(kVorItemID, 0, static_cast<const CVorOrder*>(nullptr)));
    (*db)->addObject(set, false, nullptr);
    for (VorLong n = 0; n < 20; ++n) {
      TVorSwizzler<VorItem> item(new VorItem(n, 100 + n));
      (*db)->addObject(item, false, nullptr);
      model.items[item->getID()] = {n, 100 + n};
      if (n % 3 == 0) {
        owner->fSorted.addToSet(item);
        model.owners[owner->getID()].sorted.insert({n, item->getID()});
      }
      if (n % 4 == 0) {
        set->set().addToSet(item);
        model.setObjects[set->getID()].insert(item->getID());
      }
    }
    model.setObjects[set->getID()];
    ownerID = owner->getID();
    Commit();
  }
  void TearDown() override {
    db.reset();
    VorFileTest::TearDown();
  }
  void Commit() {
    ASSERT_NE((*db)->commit(0, false, nullptr), 0);
    committed = model;
  }
  TVorSwizzler<CVorQuery> Query() {
    return TVorSwizzler<CVorQuery>(
        dynamic_cast<CVorQuery*>(VorFindItemOwnerObject(db->get(), CVorQuery::kClassID, model.query).get()));
  }
  // A range key low <= N <= high, taken by the query and run.
  void Rekey(CVorQuery* query, VorLong low, VorLong high) {
    TVorSwizzler<CVorKey> key(new CVorRangeKey(new TVorTypeKey<PVorLongType>(kVorItemNTag, low),
                                               new TVorTypeKey<PVorLongType>(kVorItemNTag, high)));
    query->setKey(key.get());
    TVorSwizzler<CVorIterator> walk;
    query->execute(db->get(), walk, 0xFFFFFFFFu);
    model.hasKey = true;
    model.low = low;
    model.high = high;
  }
  // The IDs the query's list holds, and those the model's key selects in
  // the list's order.
  static std::vector<VorObjectID> ListIDs(CVorQuery* query, VorShort position) {
    TVorSwizzler<CVorIterator> it;
    query->getIterator(it, position, nullptr, true, 0);
    return it == nullptr ? std::vector<VorObjectID>() : VorRestIDs(it);
  }
  std::vector<VorObjectID> Selected(bool byN) const {
    std::vector<std::pair<VorLong, VorObjectID>> chosen;
    for (const auto& e : model.items)
      if (model.hasKey && e.second.n >= model.low && e.second.n <= model.high)
        chosen.emplace_back(byN ? e.second.n : 0, e.first);
    std::sort(chosen.begin(), chosen.end());
    std::vector<VorObjectID> ids;
    for (const auto& c : chosen) ids.push_back(c.second);
    return ids;
  }
  // A neighbour of the kind the case names, added after the commit.
  void AddNeighbour(int kind) {
    if (kind == 3) {
      TVorSwizzler<CVorSet> set(new CVorSet(kVorItemID, 0, static_cast<const CVorOrder*>(nullptr)));
      (*db)->addObject(set, false, nullptr);
      model.setObjects[set->getID()];
      return;
    }
    const VorLong sizes[] = {0, 100, 5000};
    std::vector<uint8_t> bytes(size_t(sizes[kind]));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    TVorSwizzler<CVorBlob> blob(new CVorBlob);
    (*db)->addObject(blob, false, nullptr);
    if (!bytes.empty()) blob->blob().createBlob(reinterpret_cast<const char*>(bytes.data()), VorLong(bytes.size()));
    model.blobs[blob->getID()] = bytes;
  }

  std::optional<VorItemOwnerDatabase> db;
  VorItemOwnerModel model;
  VorItemOwnerModel committed;
  VorObjectID ownerID = 0;
};

// Three key changes between two states of the file, a neighbour of each
// kind added before them: a revert gives back the committed state (the
// query without key), a commit the new one, a close without commit the
// committed one; every other object is as it was.
TEST_F(VorStoredQueryRekey, ReKeyedThriceThenRevertCommitOrCloseLeavesEveryObjectRight) {
  const char* const endings[] = {"revert", "commit", "close"};
  for (int kind = 0; kind < 4; ++kind) {
    for (const char* ending : endings) {
      SCOPED_TRACE(std::string(ending) + " after neighbour kind " + std::to_string(kind));
      AddNeighbour(kind);
      {
        auto query = Query();
        ASSERT_NE(query, nullptr);
        for (VorLong low : {2, 5, 9}) Rekey(query, low, low + 6);
        EXPECT_EQ(ListIDs(query, 0), Selected(true));
        EXPECT_EQ(ListIDs(query, 1), Selected(false));
        if (std::string(ending) == "revert") {
          ASSERT_EQ(VorFailureMessage([&] { (*db)->revert(false, nullptr); }), "<no failure>");
          EXPECT_EQ(query->getSelect().hasKey(), committed.hasKey) << "the query held reads its committed key";
          model = committed;
        } else if (std::string(ending) == "commit") {
          // An item put into the owner's sorted set after the key changes.
          TVorSwizzler<VorItem> item(new VorItem(7, 77));
          (*db)->addObject(item, false, nullptr);
          auto owner = VorFindItemOwnerObject(db->get(), kVorOwnerID, ownerID);
          static_cast<VorOwner*>(owner.get())->fSorted.addToSet(item);
          model.items[item->getID()] = {7, 77};
          model.owners[ownerID].sorted.insert({7, item->getID()});
          Commit();
        } else {
          model = committed;
        }
      }
      if (std::string(ending) != "close") {
        EXPECT_EQ(VorCheckItemOwnerModel(db->get(), model), "");
      }
      db->Reopen();
      EXPECT_EQ(VorCheckItemOwnerModel(db->get(), model), "") << "after reopening";
      if (std::string(ending) == "commit") {
        auto query = Query();
        EXPECT_EQ(ListIDs(query, 0), Selected(true)) << "the lists as the last run left them";
      }
      Commit();
    }
  }
}

// A re-keyed query that the application then removes, or removes and adds
// again, before a revert or a commit: the file and the catalogue end as
// the model says, whichever extent the query stood on.
TEST_F(VorStoredQueryRekey, AReKeyedQueryRemovedAndAddedAgainEndsRight) {
  for (bool revert : {true, false}) {
    SCOPED_TRACE(revert ? "revert" : "commit");
    AddNeighbour(2);
    Commit();
    auto query = Query();
    Rekey(query, 1, 9);
    (*db)->removeObject(query, true);
    if (!revert) {
      (*db)->addObject(query, true, nullptr);
      model.query = query->getID();
      for (VorLong n = 0; n < 5; ++n) {
        TVorSwizzler<VorItem> item(new VorItem(60 + n, n));
        (*db)->addObject(item, false, nullptr);
        model.items[item->getID()] = {60 + n, n};
      }
      Commit();
    } else {
      (*db)->revert(false, nullptr);
      model = committed;
    }
    query = nullptr;
    EXPECT_EQ(VorCheckItemOwnerModel(db->get(), model), "");
    db->Reopen();
    EXPECT_EQ(VorCheckItemOwnerModel(db->get(), model), "") << "after reopening";
  }
}

// A stored query without key and an item stored right behind it: taking a
// key, and dropping it again, moves the record to an extent of its new
// length, so that no commit writes the longer record over the item.
TEST_F(VorStoredQueryRekey, EveryChangeOfKeyMovesTheRecordToAnExtentOfItsLength) {
  // The query of the fixture goes; a new one without key goes at the end of
  // the file (fast allocation appends), and an item right behind it.
  {
    auto old = Query();
    (*db)->removeObject(old, true);
  }
  Commit();
  (*db)->setFastAllocation(true);
  const CVorSelect select(kVorItemID, false, nullptr, static_cast<const CVorOrder*>(nullptr));
  TVorSwizzler<CVorQuery> query(new CVorQuery(&select, true));
  query->addList(kVorIDTag, EVorSet::kIDListClassID);
  (*db)->addObject(query, true, nullptr);
  model.query = query->getID();
  const VorLong noKey = query->getFileLength((*db)->getOutputFormat());
  const VorMark end = query->getMark() + VorMark((noKey + 7) & ~7);
  TVorSwizzler<VorItem> behind;
  for (VorLong n = 0; n < 200 && behind == nullptr; ++n) {
    TVorSwizzler<VorItem> item(new VorItem(n, n));
    (*db)->addObject(item, false, nullptr);
    model.items[item->getID()] = {n, n};
    if (item->getMark() == end) behind = item;
  }
  (*db)->setFastAllocation(false);
  ASSERT_NE(behind, nullptr) << "an item lies right behind the query";
  Commit();
  Rekey(query, 1, 4);
  EXPECT_GT(query->getFileLength((*db)->getOutputFormat()), noKey);
  Commit();

  EXPECT_EQ(VorCheckItemOwnerModel(db->get(), model), "");
  query->setKey(nullptr);
  model.hasKey = false;
  EXPECT_EQ(query->getFileLength((*db)->getOutputFormat()), noKey);
  Commit();
  Rekey(query, 2, 8);
  Commit();
  // The query goes and new items take the space it gives back: none may
  // take the item's behind it.
  (*db)->removeObject(query, true);
  model.query = 0;
  model.hasKey = false;
  for (VorLong n = 0; n < 40; ++n) {
    TVorSwizzler<VorItem> item(new VorItem(50 + n, -n));
    (*db)->addObject(item, false, nullptr);
    model.items[item->getID()] = {50 + n, -n};
  }
  Commit();
  query = nullptr;
  behind = nullptr;
  db->Reopen();
  EXPECT_EQ(VorCheckItemOwnerModel(db->get(), model), "");
}

}  // namespace
