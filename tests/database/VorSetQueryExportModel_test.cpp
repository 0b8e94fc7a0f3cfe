// The model test of sets, set objects, a stored query, blob objects and
// export and import, driven through the public API against a plain model
// (database/support/VorItemOwnerSupport.h), with a full check after every
// commit, revert and reopen, and of the second database after every import.
// Fixed seeds, 2000 operations each, with no memory budget and at 64 and 128
// KiB; VOR_SET_MODEL_OPS sets another count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorExportTestSupport.h"
#include "database/support/VorItemOwnerSupport.h"
#include "objects/VorSelect.h"
#include "query/VorAndKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorRecyclable.h"
#include "tests/storage/support/VorFileTestSupport.h"
#include "trees/VorIterator.h"
#include "values/blobs/VorBlobObject.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetObject.h"

namespace {

// The count goes through atoi, so text that isn't a number gives 0. The loop then runs no step,
// and only the first commit and the closing commit, reopen and check remain.
int Operations() {
  const char* text = std::getenv("VOR_SET_MODEL_OPS");
  return text != nullptr ? std::atoi(text) : 2000;
}

// Each operation changes the database and the plain model in the same way, so a new operation must
// update both or the next check fails. `model` is the state as it stands now, `committed` the
// state of the last commit, to which a revert or a close without commit returns. Objects are
// loaded by ID for each operation; no pointer is kept across a reopen. The parameter is the seed
// and the memory budget, where 0 means none.
class VorSetQueryExportModel : public VorFileTest, public testing::WithParamInterface<std::pair<unsigned, VorLong>> {
 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    // The limits are static and outlive the test, so they are saved here before the test body sets
    // its own.
    fSize = CVorRecyclable::FCacheSize;
    fReserve = CVorRecyclable::FReserveSize;
  }
  void TearDown() override {
    // The database closes first, while the run's limits still hold and before the base fixture
    // tears down.
    db.reset();
    // Put back as they were, without a recycling pass.
    CVorRecyclable::FCacheSize = fSize;
    CVorRecyclable::FReserveSize = fReserve;
    VorFileTest::TearDown();
  }

  // --- choosing --------------------------------------------------------------------
  int Below(int n) { return n <= 1 ? 0 : int(fRandom() % unsigned(n)); }
  // Gives 0 for an empty map, which the callers take as nothing to do. Otherwise it steps to a
  // random position; with a single entry, no random number is drawn.
  template <class M>
  VorObjectID Pick(const M& map) {
    if (map.empty()) return 0;
    auto it = map.begin();
    std::advance(it, Below(int(map.size())));
    return it->first;
  }
  // The length runs from 0 to `most` inclusive, so an empty result is possible and the blob
  // operations must cope with it.
  std::vector<uint8_t> Bytes(int most) {
    std::vector<uint8_t> bytes(size_t(Below(most + 1)));
    for (uint8_t& b : bytes) b = uint8_t(fRandom());
    return bytes;
  }
  std::string Text(int most) {
    std::string text(size_t(Below(most + 1)), 'a');
    for (char& c : text) c = char('a' + Below(26));
    return text;
  }
  // The ID must belong to a live object of class T, as the cast gives null for another class and
  // the callers use the result at once. The found temporary lives to the end of the return
  // statement, so the new swizzler is built while it still exists.
  template <class T>
  TVorSwizzler<T> Load(VorClassID classID, VorObjectID id) {
    return TVorSwizzler<T>(dynamic_cast<T*>(VorFindItemOwnerObject(db->get(), classID, id).get()));
  }

  // --- the operations ----------------------------------------------------------------
  void AddItem() {
    TVorSwizzler<VorItem> item(new VorItem(Below(100), VorLong(fRandom())));
    (*db)->addObject(item, false, nullptr);
    model.items[item->getID()] = {item->fN, item->fM};
  }
  // Only fM changes. fN must stay, because the model files sorted entries under the pair of n and
  // ID, and a changed n would leave those pairs stale.
  void ChangeM() {
    const VorObjectID id = Pick(model.items);
    if (id == 0) return;
    auto item = Load<VorItem>(kVorItemID, id);
    item->fM = VorLong(fRandom());
    item->setDirty(kVorChanged, nullptr);
    model.items[id].m = item->fM;
  }
  // Removed from the database only: the sets holding it keep its entry.
  void RemoveItem() {
    const VorObjectID id = Pick(model.items);
    if (id == 0) return;
    auto item = Load<VorItem>(kVorItemID, id);
    (*db)->removeObject(item, false);
    // Only `items` loses the ID. Owners and set objects in the model keep it, so code that loads a
    // set's member must first look it up in `items`.
    model.items.erase(id);
  }
  void AddOwner() {
    TVorSwizzler<VorOwner> owner(new VorOwner);
    (*db)->addObject(owner, false, nullptr);
    const std::string text = Text(6000);
    owner->setText(text);
    model.owners[owner->getID()].text = text;
  }
  void ChangeText() {
    const VorObjectID id = Pick(model.owners);
    if (id == 0) return;
    const std::string text = Text(6000);
    Load<VorOwner>(kVorOwnerID, id)->setText(text);
    model.owners[id].text = text;
  }
  void IntoOwner(bool sorted) {
    const VorObjectID ownerID = Pick(model.owners), itemID = Pick(model.items);
    if (ownerID == 0 || itemID == 0) return;
    auto& kept = model.owners[ownerID];
    const VorLong n = model.items[itemID].n;
    // An item already in the set is skipped, since the add below is expected to answer 1. Sorted
    // entries are pairs of n and ID, so two items with the same n stay distinct; the other set is
    // kept as a list in order of adding.
    if (sorted ? kept.sorted.count({n, itemID}) != 0
               : std::find(kept.random.begin(), kept.random.end(), itemID) != kept.random.end())
      return;
    auto owner = Load<VorOwner>(kVorOwnerID, ownerID);
    auto item = Load<VorItem>(kVorItemID, itemID);
    ASSERT_EQ((sorted ? owner->fSorted : owner->fRandom).addToSet(item), 1);
    if (sorted)
      kept.sorted.insert({n, itemID});
    else
      kept.random.push_back(itemID);
  }
  void OutOfOwner() {
    const VorObjectID ownerID = Pick(model.owners);
    if (ownerID == 0) return;
    auto& kept = model.owners[ownerID];
    // A set may still name removed items, which can't be loaded, so the choice is made among those
    // still in `items`. The erase below also needs the item's n from there.
    std::vector<VorObjectID> live;
    for (const auto& e : kept.sorted)
      if (model.items.count(e.second) != 0) live.push_back(e.second);
    if (live.empty()) return;
    const VorObjectID itemID = live[size_t(Below(int(live.size())))];
    auto owner = Load<VorOwner>(kVorOwnerID, ownerID);
    auto item = Load<VorItem>(kVorItemID, itemID);
    ASSERT_EQ(owner->fSorted.deleteFromSet(item), 1);
    kept.sorted.erase({model.items[itemID].n, itemID});
  }
  void AddSetObject() {
    TVorSwizzler<CVorSet> set(new CVorSet(kVorItemID, 0, static_cast<const CVorOrder*>(nullptr)));
    (*db)->addObject(set, false, nullptr);
    // The subscript alone creates the entry, with no members yet.
    model.setObjects[set->getID()];
  }
  // Adding picks an item the set doesn't hold; taking out picks a member that still exists. When
  // there is none, the step does nothing.
  void IntoSetObject(bool add) {
    const VorObjectID setID = Pick(model.setObjects);
    if (setID == 0) return;
    auto& kept = model.setObjects[setID];
    VorObjectID itemID = 0;
    if (add) {
      itemID = Pick(model.items);
      if (itemID == 0 || kept.count(itemID) != 0) return;
    } else {
      std::vector<VorObjectID> live;
      for (VorObjectID id : kept)
        if (model.items.count(id) != 0) live.push_back(id);
      if (live.empty()) return;
      itemID = live[size_t(Below(int(live.size())))];
    }
    auto set = Load<CVorSet>(CVorSet::kClassID, setID);
    auto item = Load<VorItem>(kVorItemID, itemID);
    if (add) {
      ASSERT_EQ(set->set().addToSet(item), 1);
      kept.insert(itemID);
    } else {
      ASSERT_EQ(set->set().deleteFromSet(item), 1);
      kept.erase(itemID);
    }
  }
  void AddBlob() {
    TVorSwizzler<CVorBlob> blob(new CVorBlob);
    (*db)->addObject(blob, false, nullptr);
    const std::vector<uint8_t> bytes = Bytes(10000);
    // An empty draw leaves the new blob as constructed, and the model expects no bytes.
    if (!bytes.empty()) blob->blob().createBlob(reinterpret_cast<const char*>(bytes.data()), VorLong(bytes.size()));
    model.blobs[blob->getID()] = bytes;
  }
  void ChangeBlob() {
    const VorObjectID id = Pick(model.blobs);
    if (id == 0) return;
    const std::vector<uint8_t> bytes = Bytes(10000);
    auto blob = Load<CVorBlob>(CVorBlob::kClassID, id);
    // Unlike in AddBlob, an empty draw still makes the call, with null and length 0, so that the
    // earlier content is replaced.
    blob->blob().createBlob(bytes.empty() ? nullptr : reinterpret_cast<const char*>(bytes.data()),
                            VorLong(bytes.size()));
    model.blobs[id] = bytes;
  }
  void RemoveBlob() {
    const VorObjectID id = Pick(model.blobs);
    if (id == 0) return;
    (*db)->removeObject(Load<CVorBlob>(CVorBlob::kClassID, id), false);
    model.blobs.erase(id);
  }
  // The stored query is made the first time; then its key changes and it
  // runs.
  void Rekey() {
    // A revert to a commit made before the query existed sets this back to 0, and the next call
    // makes a new query.
    if (model.query == 0) {
      const CVorSelect select(kVorItemID, false, nullptr, static_cast<const CVorOrder*>(nullptr));
      TVorSwizzler<CVorQuery> query(new CVorQuery(&select, true));
      // The query gets two lists: one ordered by the N tag, one an ID list by object ID.
      CVorOrder byN;
      byN.addTag(kVorItemNTag);
      query->addList(&byN, db->get());
      query->addList(kVorObjectIDTag, EVorSet::kIDListClassID);
      (*db)->addObject(query, true, nullptr);
      model.query = query->getID();
      return;
    }
    auto query = Load<CVorQuery>(CVorQuery::kClassID, model.query);
    // low is 0 to 89 and high lies 0 to 20 above it, while items have n from 0 to 99. So low 85
    // with high 105 reaches past the largest n, and equal bounds select a single value.
    const VorLong low = Below(90), high = low + Below(21);
    TVorSwizzler<CVorKey> key(new CVorRangeKey(new TVorTypeKey<PVorLongType>(kVorItemNTag, low),
                                               new TVorTypeKey<PVorLongType>(kVorItemNTag, high)));
    query->setKey(key.get());
    TVorSwizzler<CVorIterator> walk;
    // The iterator isn't read here; the key's range goes into the model instead.
    query->execute(db->get(), walk, 0xFFFFFFFFu);
    model.hasKey = true;
    model.low = low;
    model.high = high;
  }
  // An owner or a set object with what its sets reach, exported (tracked or
  // not) and imported into a new second database, which then holds those
  // objects as the model says.
  void ExportImport() {
    const bool fromOwner = Below(2) == 0;
    const VorObjectID id = fromOwner ? Pick(model.owners) : Pick(model.setObjects);
    if (id == 0) return;
    VorItemOwnerModel wanted;
    // Only items that still exist are expected in the second database, while the copied owner or
    // set object keeps its full list of IDs. With sorted items 5 and 12, random item 5, and 12
    // removed, `wanted.items` holds just 5.
    auto take = [&](VorObjectID item) {
      if (model.items.count(item) != 0) wanted.items[item] = model.items[item];
    };
    if (fromOwner) {
      wanted.owners[id] = model.owners[id];
      for (const auto& e : model.owners[id].sorted) take(e.second);
      for (VorObjectID item : model.owners[id].random) take(item);
    } else {
      wanted.setObjects[id] = model.setObjects[id];
      for (VorObjectID item : model.setObjects[id]) take(item);
    }
    VorTextRecordFilter filter;
    auto object = VorFindItemOwnerObject(db->get(), fromOwner ? kVorOwnerID : CVorSet::kClassID, id);
    // Without tracking an object goes once for every path that reaches it:
    // an item in both sets of an owner would go twice.
    bool shared = false;
    // A set object needs no such test, as it holds an ID only once.
    if (fromOwner)
      for (const auto& e : model.owners[id].sorted)
        shared = shared || std::find(model.owners[id].random.begin(), model.owners[id].random.end(), e.second) !=
                               model.owners[id].random.end();
    const bool untracked = !shared && Below(2) == 0;
    (*db)->exportSubtree(&filter, static_cast<CVorPersist*>(object.get()), 0, untracked);
    object = nullptr;
    // The counter gives each import within a test its own file name.
    VorItemOwnerDatabase other(path("other" + std::to_string(++fImports) + ".db"), true);
    ASSERT_NE(other->commit(0, false, nullptr), 0);
    other->importObjects(&filter, 0);
    // Checked before the commit as well as after the reopen, which tells a failed import from a
    // failed store.
    ASSERT_EQ(VorCheckItemOwnerModel(other.get(), wanted), "") << "the imported objects";
    ASSERT_NE(other->commit(0, false, nullptr), 0);
    other.Reopen();
    ASSERT_EQ(VorCheckItemOwnerModel(other.get(), wanted), "") << "the imported objects after a reopen";
  }
  void Commit() {
    ASSERT_NE((*db)->commit(0, false, nullptr), 0);
    // Reached only if the commit succeeded, so the snapshot never runs ahead of the file.
    committed = model;
  }
  void Check(const char* when) { ASSERT_EQ(VorCheckItemOwnerModel(db->get(), model), "") << when; }

  std::optional<VorItemOwnerDatabase> db;
  VorItemOwnerModel model;
  VorItemOwnerModel committed;
  std::mt19937 fRandom;
  VorLong fSize = 0, fReserve = 0;
  int fImports = 0;
};

TEST_P(VorSetQueryExportModel, MatchesTheModelAfterEveryCommitRevertAndReopen) {
  const unsigned seed = GetParam().first;
  const VorLong budget = GetParam().second;
  fRandom.seed(seed);
  db.emplace(path("model.db"), true);
  // Commits the empty database, so a revert or a close before the first chosen commit has a state
  // to return to.
  Commit();
  // No budget: one far above what the run ever holds.
  CVorRecyclable::SetCacheSize(budget != 0 ? budget : VorLong(1) << 30, 0);
  const int operations = Operations();
  for (int step = 0; step < operations; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", budget " + std::to_string(budget) + ", step " +
                 std::to_string(step));
    // An application under a budget commits before its changes fill it,
    // and makes room for the next operation.
    if (budget != 0 && CVorRecyclable::FCacheUsed > budget / 2) {
      // At 64 KiB this starts above 32 KiB in use. It also moves the snapshot, so a later revert
      // goes back no further than here.
      Commit();
      Check("after a commit for room");
      CVorRecyclable::MakeRoomFor(budget / 2);
    }
    // Each branch's share is the gap to the bound before it: 12 in 100 add an item, 10 change one.
    // From 94 up, nothing is done.
    const int choice = Below(100);
    // A fatal failure prints its message before it throws.
    std::string failure;
    try {
      if (choice < 12) AddItem();
      else if (choice < 22) ChangeM();
      else if (choice < 26) RemoveItem();
      else if (choice < 29) AddOwner();
      else if (choice < 32) ChangeText();
      else if (choice < 40) IntoOwner(true);
      else if (choice < 46) IntoOwner(false);
      else if (choice < 49) OutOfOwner();
      else if (choice < 51) AddSetObject();
      else if (choice < 57) IntoSetObject(true);
      else if (choice < 59) IntoSetObject(false);
      else if (choice < 63) AddBlob();
      else if (choice < 66) ChangeBlob();
      else if (choice < 67) RemoveBlob();
      else if (choice < 72) Rekey();
      else if (choice < 75) ExportImport();
      else if (choice < 83) {
        Commit();
        Check("after a commit");
      } else if (choice < 89) {
        (*db)->revert(false, nullptr);
        model = committed;
        Check("after a revert");
      } else if (choice < 92) {
        db->Reopen();
        model = committed;
        Check("after a close without commit and a reopen");
      } else if (choice < 94) {
        Commit();
        db->Reopen();
        Check("after a commit and a reopen");
      }
    } catch (int code) {
      // Kept as text and asserted outside the handler, so the report names the operation that
      // threw.
      failure = "code " + std::to_string(code);
    }
    ASSERT_EQ(failure, "") << "operation " << choice;
    // A failed ASSERT inside an operation returns only from that method, so the loop has to stop
    // here itself.
    if (HasFatalFailure()) return;
  }
  // Saves whatever followed the last commit, so the final check reads all of it back from the
  // file.
  Commit();
  db->Reopen();
  Check("at the end");
}

// Three seeds at three budgets make nine runs. Runs with the same seed can still part ways,
// because commits made for room change what a later revert restores.
INSTANTIATE_TEST_SUITE_P(Seeds, VorSetQueryExportModel,
                         testing::Values(std::make_pair(1u, VorLong(0)), std::make_pair(2u, VorLong(0)),
                                         std::make_pair(3u, VorLong(0)), std::make_pair(1u, VorLong(64 << 10)),
                                         std::make_pair(2u, VorLong(64 << 10)), std::make_pair(3u, VorLong(64 << 10)),
                                         std::make_pair(1u, VorLong(128 << 10)), std::make_pair(2u, VorLong(128 << 10)),
                                         std::make_pair(3u, VorLong(128 << 10))));

}  // namespace
