// Queries: collecting a selection into result lists in their own orders,
// resumably; choosing a list by key; the lists' upkeep; the stored query
// read back; and the database's sorted walk through a temporary query,
// compared with a sorted model, leaving no query behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorIteratorTestSupport.h"
#include "objects/VorMetaClass.h"
#include "objects/VorSelect.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "tests/support/VorFailure.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "values/VorQuery.h"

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
  EXPECT_TRUE(query->deleteList(longLeaf, &byValue));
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
