// Typed index nodes over the nine scalar types: what a new node holds, the
// stored form of its entries, a stored count it refuses, and its own rules
// for committing, purging and loading an entry's object.
#include "typed/VorTypedNode.h"
#include "typed/VorTypedFamily.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "runtime/VorRecyclable.h"
#include "runtime/VorSavedValue.h"
#include "support/VorFailure.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorHashNode.h"
#include "typed/VorTypedKeyManager.h"
#include "typed/support/VorTypedTestSupport.h"
#include "typed/support/VorTypedTreeTestSupport.h"
#include "typed/support/VorTypedTypes.h"

namespace {

template <class C>
class VorTypedNodeTest : public testing::Test {};
TYPED_TEST_SUITE(VorTypedNodeTest, VorTypedFamilyTypes);

// A node made over memory full of 0xA5 holds ID 0 and the starting value
// in all 32 entries: nothing stale reaches a comparison or a file.
TYPED_TEST(VorTypedNodeTest, ANewNodeHoldsNoStaleEntries) {
  typedef typename TypeParam::Type T;
  typedef TVorTypedNodeOf<TypeParam> Node;
  void* block = CVorPersistBase::operator new(sizeof(Node));
  std::memset(block, 0xA5, sizeof(Node));
  TVorSwizzler<Node> node(::new (block) Node);
  EXPECT_EQ(node->getCount(), 0);
  for (VorLong i = 0; i < 32; ++i) {
    const auto* entry = static_cast<const typename Node::Entry*>(node->getEntry(i));
    EXPECT_EQ(entry->fID, 0) << i;
    EXPECT_EQ(std::memcmp(&entry->fValue, &T::FValueDefault, sizeof entry->fValue), 0) << i;
  }
  VorExpectFails([&] { node->getEntry(32); }, "OS Error!");
  VorExpectFails([&] { node->getEntry(-1); }, "OS Error!");
}

// Three entries are stored as "Entry Count" 3, then per entry the ID (4
// bytes) and the value in its stored length, and read back the same; a
// stored count outside 0 .. 32 is refused before any entry is read.
TYPED_TEST(VorTypedNodeTest, EntriesAreStoredAfterTheirCountAndABadCountIsRefused) {
  typedef typename TypeParam::Type T;
  typedef TVorTypedNodeOf<TypeParam> Node;
  const VorTypedExpected* expected = VorTypedExpectedOf(T::FTypeCode);
  ASSERT_NE(expected, nullptr);
  VorTestFile file;
  VorTestFormat format{0x600, false};
  file.stream.setOutputFormat(&format);
  file.stream.setInputFormat(&format);
  TVorSwizzler<Node> node(new Node);
  const VorObjectID ids[3] = {5, 300, 70000};
  const uint8_t bytes[3] = {0x11, 0x22, 0x33};
  for (int i = 0; i < 3; ++i) {
    typename Node::Entry entry;
    entry.fID = ids[i];
    entry.fValue = VorTypedPattern<T>(bytes[i]);
    node->updateEntry(i, &entry);
  }
  node->loadCount(3);
  const VorTestFile::Bytes stored = file.written(64, [&](CVorStream* s) { node->writeObject(s, 0); });
  VorTestFile::Bytes tail = {3, 0};
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 4; ++b) tail.push_back(uint8_t(VorULong(ids[i]) >> (8 * b)));
    const VorLong valueBytes = T::FTypeCode == 0x6C ? 8 : expected->storedLength;  // LongDouble: 8 and 2 zero
    // A Boolean is stored as 0xFF for any value but 0.
    for (VorLong b = 0; b < valueBytes; ++b) tail.push_back(T::FTypeCode == 0x50 ? 0xFF : bytes[i]);
    for (VorLong b = valueBytes; b < expected->storedLength; ++b) tail.push_back(0);
  }
  ASSERT_GE(stored.size(), tail.size());
  EXPECT_EQ(VorTestFile::Bytes(stored.end() - VorLong(tail.size()), stored.end()), tail);

  TVorSwizzler<Node> back(new Node);
  EXPECT_EQ(file.read(64, stored, [&](CVorStream* s) { back->readObject(s, 0); }), stored.size());
  ASSERT_EQ(back->getCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const auto* entry = static_cast<const typename Node::Entry*>(back->getEntry(i));
    EXPECT_EQ(entry->fID, ids[i]);
    const auto value = VorTypedPattern<T>(T::FTypeCode == 0x50 ? 1 : bytes[i]);  // read back as true
    EXPECT_EQ(std::memcmp(&entry->fValue, &value, sizeof value), 0) << i;
  }
  // The count lies in the two bytes before the entries.
  const std::size_t countAt = stored.size() - tail.size();
  for (VorShort bad : {VorShort(33), VorShort(-1), VorShort(0x7FFF)}) {
    VorTestFile::Bytes patched = stored;
    patched[countAt] = uint8_t(bad & 0xFF);
    patched[countAt + 1] = uint8_t(VorUShort(bad) >> 8);
    TVorSwizzler<Node> refused(new Node);
    VorExpectFails([&] { file.read(64, patched, [&](CVorStream* s) { refused->readObject(s, 0); }); },
                   "OS Error!");
  }
}

typedef TVorTypedNodeOf<PVorLongIndirectIndexClassTraits> CLongNode;

// The recycling desperation for a scope.
class CVorDesperationScope {
 public:
  explicit CVorDesperationScope(VorDesperation level) : fSaved(CVorRecyclable::GetDesperation()) {
    CVorRecyclable::SetDesperation(level);
  }
  ~CVorDesperationScope() { CVorRecyclable::SetDesperation(fSaved); }

 private:
  VorDesperation fSaved;
};

TEST(VorTypedNode, ABusyNodeIsNeitherCommittedNorPurged) {
  TVorSwizzler<CLongNode> node(new CLongNode);
  node->setBusy(true);
  EXPECT_FALSE(node->commit(nullptr, true, false, false));
  CVorDesperationScope level(kVorDesperationHigh);
  CVorSwizzler holder(node.get());
  VorLong budget = 1 << 20;
  node->setPurgeCursor(5);
  EXPECT_FALSE(node->purge(holder, &budget));
  EXPECT_EQ(node->getPurgeCursor(), 5);
}

// Pass 0 keeps every typed node; from pass 1 on a clean node that only
// the walking reference holds is dropped, its purge cursor set to 0.
TEST(VorTypedNode, PurgeKeepsNodesInTheFirstPassAndDropsThemLater) {
  for (VorDesperation pass : {kVorDesperationNone, kVorDesperationSome, kVorDesperationHigh}) {
    CVorDesperationScope level(pass);
    CLongNode* node = new CLongNode;
    CVorSwizzler holder(node);
    node->setPurgeCursor(7);
    VorLong budget = 1 << 20;
    const bool purged = node->purge(holder, &budget);
    EXPECT_EQ(purged, pass != kVorDesperationNone) << pass;
    EXPECT_EQ(holder.get() == nullptr, purged) << pass;
    if (!purged) {
      EXPECT_EQ(node->getPurgeCursor(), pass == kVorDesperationNone ? 7 : 0) << pass;
    }
  }
}

// A Long node that reports its destruction.
class CWatchedLongNode : public CLongNode {
 public:
  explicit CWatchedLongNode(bool* gone) : fGone(gone) {}
  ~CWatchedLongNode() noexcept(false) override { *fGone = true; }

 private:
  bool* fGone;
};

// What the database's lookup does before it answers, for the test below.
std::function<void()> gDuringFind;
void (*gFindObject)(CVorDatabase*, CVorSwizzler&, const CVorSelect*, VorLong) = nullptr;
void FindWithHook(CVorDatabase* database, CVorSwizzler& result, const CVorSelect* select, VorLong limit) {
  if (gDuringFind) gDuringFind();
  gFindObject(database, result, select, limit);
}

// Trees of real Long leaves under the real tree code: objects go in
// through the tree's key manager and out by the key it makes for them.
class VorTypedTreeTest : public VorTypedTreeFixture {
 public:
  ~VorTypedTreeTest() noexcept override {}

 protected:
  static constexpr VorClassID kTree = 0x815A00A0u;  // a Long member index
  static constexpr VorTag kX = VorTypedTag(0x5A);

  void SetUp() override { SetUpTree(kTree, kX); }

  VorObjectID add(VorLong value) {
    TVorSwizzler<VorTypedThing> thing(new VorTypedThing);
    thing->setID(fNextID++);
    thing->fLong = value;
    things[thing->getID()] = thing;
    model.insert({value, thing->getID()});
    CVorDoDBVerb context = harness->verb();
    CVorCollection::AddObject(context, harness->root(true), thing.get());
    return thing->getID();
  }
  TVorSwizzler<CVorKey> keyOf(VorObjectID id) {
    TVorSwizzler<CVorKey> key;
    PVorLongIndirectIndexClassTraits::KeyManager(&key, kVorGetKeySelector, things.at(id).get(), nullptr,
                                                 nullptr);
    return key;
  }
  bool remove(VorObjectID id) {
    model.erase({things.at(id)->fLong, id});
    const bool removed = harness->remove(keyOf(id).get());
    things.erase(id);
    return removed;
  }
  std::vector<VorObjectID> expected() const {
    std::vector<VorObjectID> ids;
    for (const auto& entry : model) ids.push_back(entry.second);
    return ids;
  }
  std::set<std::pair<VorLong, VorObjectID>> model;  // the index order: value, then ID

 private:
  VorObjectID fNextID = 1;
};

// The last other holder lets go of a node while it loads an entry's
// object: the node lives until the load is done, and goes then.
TEST_F(VorTypedTreeTest, ANodeReleasedWhileItLoadsAnObjectLivesUntilTheLoadEnds) {
  TVorSwizzler<VorTypedThing> thing(new VorTypedThing);
  thing->setID(61);
  thing->fLong = 4;
  database.file(thing.get());
  bool gone = false;
  TVorSwizzler<CLongNode> holder(new CWatchedLongNode(&gone));
  CLongNode* node = holder.get();
  node->setParent(&database);
  typename CLongNode::Entry entry;
  entry.fill(thing.get());
  node->updateEntry(0, &entry);
  node->loadCount(1);
  TVorSavedValue<VorClassID> walked(CVorMetaClassBase::FObjClassID, kVorTypedThingID);
  gFindObject = VorGetDatabaseSeams().findObject;
  VorGetDatabaseSeams().findObject = &FindWithHook;
  bool aliveDuringFind = false;
  gDuringFind = [&] {
    holder = nullptr;
    aliveDuringFind = !gone;
  };
  TVorSwizzler<CVorPersistBase> found;
  node->getObject(found, 0);
  gDuringFind = nullptr;
  VorGetDatabaseSeams().findObject = gFindObject;
  EXPECT_TRUE(aliveDuringFind);
  EXPECT_TRUE(gone);
  EXPECT_EQ(found.get(), thing.get());
}

// Random adds and removes (many equal values, so the ID decides among
// them) checked against the model after every step; the tree grows
// through splits to three levels and shrinks through merges to empty, and
// is stored and read back at intervals.
TEST_F(VorTypedTreeTest, ALongTreeSplitsAndMergesInValueThenIDOrder) {
  std::mt19937 random(2025);
  int deepest = 0;
  for (int step = 0; step < 3000; ++step) {
    const bool growing = step < 2000;
    if (!model.empty() && random() % 100 < (growing ? 30u : 85u)) {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      ASSERT_TRUE(remove(it->second)) << step;
    } else {
      add(VorLong(random() % 21) - 10);
    }
    const std::string problems = harness->check(expected());
    ASSERT_EQ(problems, "") << "step " << step;
    deepest = std::max(deepest, harness->depth());
    if (step % 250 == 249) reload();
  }
  EXPECT_GE(deepest, 3);
  while (!model.empty()) ASSERT_TRUE(remove(model.begin()->second));
  EXPECT_EQ(harness->check({}), "");
  EXPECT_EQ(harness->root(), nullptr);
}

// Under a hash node the entries spread over the buckets by their value
// terms' hash, and the key manager's AND key of each object, whose hash is
// its value term's, finds that object's entry.
TEST_F(VorTypedTreeTest, AHashTreeOverLongLeavesFindsEveryEntryByItsKey) {
  for (VorLong i = 0; i < 32; ++i) add(i * 7 - 100);
  ASSERT_TRUE(harness->hashFullRoot());
  for (VorLong i = 32; i < 400; ++i) add(i * 7 - 100);
  EXPECT_GT(harness->bucketsInUse(), 10);
  for (int round = 0; round < 2; ++round) {
    for (const auto& entry : model) ASSERT_EQ(harness->found(keyOf(entry.second).get()), entry.second) << entry.first;
    reload();
  }
  for (VorObjectID id = 1; id <= 400; id += 3) ASSERT_TRUE(remove(id)) << id;
  std::multiset<VorObjectID> left, walked;
  for (const auto& entry : model) left.insert(entry.second);
  for (VorObjectID id : harness->ids()) walked.insert(id);
  EXPECT_EQ(walked, left);
}

}  // namespace
