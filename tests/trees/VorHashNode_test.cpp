// The hash node: the bucket digits, the search of an empty bucket, the
// full-root step spreading a root's entries, nesting at the 33rd entry of a
// bucket and its bound, gathering when few objects are left, the walks
// through nested nodes, the stored form (every bucket stored and read back,
// as a hash node) and the refusal of bad stored nodes, and model tests of
// inserts and deletes against std::multiset on ID leaves and on a leaf class
// whose keys agree in most or all hash digits.
#include "trees/VorHashNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorHashNodeFuzz.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDLeaf.h"
#include "trees/VorInode.h"
#include "trees/VorIterator.h"

namespace {

constexpr VorULong kDigit7 = 887503681u;  // 31^6: one step of the 7th base-31 digit

// How many values the 7th hash digit of the shared-hash keys takes (1: every
// key has the same hash value; 0: the keys' hash values are spread).
VorULong gHashSpread = 1;

// An ID key whose hash agrees for all IDs in digits 1 to 6; the 7th digit
// is the ID modulo gHashSpread.
class CSharedHashKey : public CVorIDKey {
 public:
  explicit CSharedHashKey(VorObjectID id) : CVorIDKey(id) {}
  CVorKey* clone() const override { return new CSharedHashKey(getObjectID()); }
  VorULong getHashValue() override {
    const VorULong id = VorULong(getObjectID());
    if (gHashSpread == 0) return id * 2654435761u;
    return 1000u + id % gHashSpread * kDigit7;
  }
};

constexpr VorClassID kSharedHashLeafClassID = 0x81C100C3u;

// A leaf of 32 ID entries; its key manager (SharedHashKeys) makes
// shared-hash keys.
using CSharedHashLeaf = TVorTestIDLeaf<kSharedHashLeafClassID, 32>;

void SharedHashKeys(void* result, VorULong selector, const void* a, const void* b, const void* c) {
  auto* key = static_cast<TVorSwizzler<CVorKey>*>(result);
  if (selector == kVorGetKeySelector) {
    *key = new CSharedHashKey(static_cast<const CVorPersistBase*>(a)->getID());
  } else if (selector == kVorGetEntryKeySelector) {
    *key = new CSharedHashKey(static_cast<const EVorEntryIndirect*>(a)->fID);
  } else {
    VorIDLeafKeyManager(result, selector, a, b, c);
  }
}

// The hash value the tree's key manager gives an entry.
VorULong EntryHash(const CVorDoDBVerb& verb, const EVorEntry* entry) {
  TVorSwizzler<CVorKey> key;
  CVorHnode::GetIndexKey(key, verb, entry);
  return key->getHashValue();
}

// The Level-th base-31 digit of a hash.
VorLong Digit(VorULong hash, VorLong level) {
  for (VorLong i = 1; i < level; ++i) hash /= 31;
  return VorLong(hash % 31);
}

VorULong IDHash(VorObjectID id) {
  CVorIDKey key(id);
  return key.getHashValue();
}

class VorHashNodeTest : public VorTreesTest {
 protected:
  void SetUp() override {
    VorTreesTest::SetUp();
    gHashSpread = 1;
    fSharedLeaf = CSharedHashLeaf::Register("CSharedHashLeaf", &SharedHashKeys);
    // Room for every node a run stores (the free-list double never reuses
    // an extent).
    file.stream.setFile(std::vector<uint8_t>(size_t(16) << 20, 0xEE));
    file.stream.setLengths(freeList.end, freeList.end);
  }
  void TearDown() override {
    harness.reset();
    delete fSharedLeaf;
    fSharedLeaf = nullptr;
    VorTreesTest::TearDown();
  }

  VorTreeHarness& tree(VorClassID leafClass) {
    treeClass = leafClass;
    harness = std::make_unique<VorTreeHarness>(&database, database.handle(), leafClass);
    return *harness;
  }
  CVorDoDBVerb verb() { return harness->verb(); }
  TVorSwizzler<CVorCollection> root() { return harness->root(); }
  CVorHnode* hashRoot() { return dynamic_cast<CVorHnode*>(harness->root().get()); }

  // What the full-root step does for a tree that hashes: a new hash node
  // is given the full root leaf and takes its place at the head.
  void hashFullRoot() {
    TVorSwizzler<CVorCollection> full = root();
    ASSERT_TRUE(full != nullptr && full->isLeaf() && full->getCount() == full->getMaxCount());
    TVorSwizzler<CVorHnode> hash;
    CVorHnode::GetOne(hash, full->isPermanent() ? database.handle() : nullptr);
    full->setID(0);
    full->setFlags(VorUShort(full->getFlags() & ~CVorPersistBase::kRootFlag));
    CVorDoDBVerb context = verb();
    hash->insertObject(context, 0, full);
  }
  // A hash tree of `ids` (32 of them at least): the first 32 fill the root
  // leaf, which is hashed, then the others go in. The IDs it holds back.
  std::multiset<VorObjectID> hashTree(const std::vector<VorObjectID>& ids) {
    for (size_t i = 0; i < 32 && i < ids.size(); ++i) harness->insert(ids[i]);
    hashFullRoot();
    for (size_t i = 32; i < ids.size(); ++i) insert(ids[i]);
    return std::multiset<VorObjectID>(ids.begin(), ids.end());
  }
  // The same for the IDs first .. last.
  std::multiset<VorObjectID> hashTree(VorObjectID first, VorObjectID last) {
    std::vector<VorObjectID> ids;
    for (VorObjectID id = first; id <= last; ++id) ids.push_back(id);
    return hashTree(ids);
  }
  // An object with the ID inserted; a full root leaf is hashed first.
  void insert(VorObjectID id) {
    TVorSwizzler<CVorCollection> top = root();
    if (top != nullptr && top->isLeaf() && top->getCount() == top->getMaxCount()) hashFullRoot();
    harness->insert(id);
  }
  // One entry of the ID deleted; false when there is none. The search key
  // is the one the tree's key manager makes, so that its hash is the tree's.
  bool remove(VorObjectID id) {
    if (root() == nullptr) return false;
    TVorSwizzler<CVorPersist> probe(new CVorPersist);
    probe->setID(id);
    TVorSwizzler<CVorKey> key;
    CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(CVorIndexID::NodeClass(treeClass));
    meta->getKeyManager()(&key, kVorGetKeySelector, probe.get(), nullptr, nullptr);
    return harness->remove(key.get());
  }
  // The shape of the tree checked against the IDs it must hold; an empty
  // string when it holds, else what is wrong.
  std::string check(const std::multiset<VorObjectID>& expected);
  // Every ID of the tree by the leaf walk (getFirstLeaf, then getNext).
  std::vector<VorObjectID> walk() { return harness->ids(); }
  // Every changed node written. (The free-list double hands out marks past
  // the end; the file grows to hold them as a real free list makes it.)
  void commit() {
    ASSERT_LT(freeList.end, VorMark(16) << 20);
    file.stream.setLengths(freeList.end, freeList.end);
    harness->commit(&file.stream);
  }
  // Stored and read back: the nodes come from the file from now on.
  void reload() {
    commit();
    harness->drop();
  }

  std::unique_ptr<VorTreeHarness> harness;
  VorClassID treeClass = 0;
  VorLong deepest = 0;  // the deepest hash level check() has met

 private:
  CVorMetaSwizzler* fSharedLeaf = nullptr;
};

std::string VorHashNodeTest::check(const std::multiset<VorObjectID>& expected) {
  std::ostringstream problems;
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) {
    if (!expected.empty()) problems << "no root for " << expected.size() << " entries; ";
    return problems.str();
  }
  if (!top->isRoot()) problems << "the root lacks the root flag; ";
  if (VorClassID(top->getID()) != treeClass) problems << "the root's ID is not the tree class; ";
  if (top->getParent() != &database) problems << "the root's parent is not the owner; ";
  if (top->getMark() != harness->head.getMark()) problems << "the head's mark is not the root's; ";
  if (!top->isLeaf() && dynamic_cast<CVorHnode*>(top.get()) == nullptr) problems << "an inner root; ";
  CVorDoDBVerb context = verb();
  std::multiset<VorObjectID> found;
  std::vector<std::pair<VorLong, VorLong>> path;  // (level, bucket) of the hash nodes above
  std::function<VorLong(CVorCollection*, VorLong)> visit = [&](CVorCollection* node, VorLong level) -> VorLong {
    if (node->isBusy()) problems << "a busy node; ";
    if (node->isLeaf()) {
      std::vector<VorObjectID> ids = VorLeafIDs(node);
      if (node != top.get() && ids.empty()) problems << "an empty leaf in a bucket; ";
      if (!std::is_sorted(ids.begin(), ids.end())) problems << "a leaf out of key order; ";
      for (VorLong i = 0; i < node->getCount(); ++i) {
        const VorULong hash = EntryHash(context, node->getEntry(i));
        for (auto [at, bucket] : path) {
          if (Digit(hash, at) != bucket) problems << "entry " << ids[size_t(i)] << " in another bucket; ";
        }
      }
      found.insert(ids.begin(), ids.end());
      return node->getCount();
    }
    auto* hash = dynamic_cast<CVorHnode*>(node);
    if (hash == nullptr) {
      problems << "an inner node in a hash tree; ";
      return 0;
    }
    if (hash->getLevel() != level) problems << "a hash node at level " << hash->getLevel() << " not " << level << "; ";
    if (hash->getLevel() > CVorHnode::kMaxLevel) problems << "a level past the bound; ";
    deepest = std::max(deepest, hash->getLevel());
    VorLong fruit = 0;
    int used = 0;
    for (VorLong b = 0; b < CVorHnode::kBuckets; ++b) {
      const EVorHnodeEntry& entry = hash->bucket(b);
      TVorSwizzler<CVorPersistBase> object;
      hash->getObject(object, b);
      auto* child = dynamic_cast<CVorCollection*>(object.get());
      if (!entry.inUse()) {
        if (child != nullptr) problems << "an empty bucket with a node; ";
        continue;
      }
      ++used;
      if (child == nullptr) {
        problems << "a bucket in use without a node; ";
        continue;
      }
      if (child->getParent() != node) problems << "a child whose parent is not its hash node; ";
      if (child->getID() != b) problems << "a child whose ID is not its bucket; ";
      if (child->isRoot()) problems << "a child with the root flag; ";
      if (child->getMark() != entry.fMark) problems << "a bucket's mark is not its child's; ";
      if (hash->getMark() != 0 && child->getMark() == 0) problems << "an unstored child of a stored node; ";
      const bool nested = dynamic_cast<CVorHnode*>(child) != nullptr;
      if (entry.fClassID != (nested ? CVorHnode::kClassID : treeClass)) problems << "a bucket of the wrong class; ";
      path.push_back({hash->getLevel(), b});
      fruit += visit(child, level + 1);
      path.pop_back();
    }
    if (used == 0) problems << "a hash node without buckets in use; ";
    if (fruit != hash->getFruitCount()) problems << "a fruit count off by " << hash->getFruitCount() - fruit << "; ";
    return fruit;
  };
  const VorLong total = visit(top, 1);
  if (total != VorLong(expected.size())) problems << "the tree holds " << total << " objects; ";
  if (found != expected) problems << "the entries are not the model's; ";
  std::vector<VorObjectID> walked = walk();
  if (std::multiset<VorObjectID>(walked.begin(), walked.end()) != found) problems << "the leaf walk differs; ";
  return problems.str();
}

// IDs whose ID keys fall in one bucket at Level 1.
std::vector<VorObjectID> IDsInBucket(VorLong bucket, size_t count, VorObjectID from = 1) {
  std::vector<VorObjectID> ids;
  for (VorObjectID id = from; ids.size() < count; ++id) {
    if (Digit(IDHash(id), 1) == bucket) ids.push_back(id);
  }
  return ids;
}

// --- the digits and the search --------------------------------------------------------

TEST_F(VorHashNodeTest, TheBucketIsTheLevelthBase31DigitOfTheHash) {
  struct Case {
    VorULong hash;
    VorLong level, bucket;
  };
  const Case cases[] = {
      {1000, 1, 8},        {1000, 2, 1},        {1000, 3, 1},        {1000, 4, 0},
      {0xFFFFFFFFu, 1, 3}, {0xFFFFFFFFu, 2, 24}, {0xFFFFFFFFu, 3, 29},
      {0xFFFFFFFFu, 7, 4}, {0xFFFFFFFFu, 8, 0}, {0x9E3779B9u, 8, 0},  {kDigit7 * 4, 7, 4},
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorHnode> node(new CVorHnode);
    VorLong level = c.level;
    ASSERT_TRUE(node->setValue(CVorHnode::kLevelTag, kVorLongType, &level));
    EXPECT_EQ(node->getHashOffset(c.hash), c.bucket) << std::hex << c.hash << " level " << std::dec << c.level;
  }
}

TEST_F(VorHashNodeTest, ASearchOfAnEmptyBucketYieldsTheHashNodeAndTheBucket) {
  tree(CVorIDIndex::kClassID);
  TVorSwizzler<CVorHnode> node(new CVorHnode);
  node->setParent(&database);
  node->setID(VorLong(CVorIDIndex::kClassID));
  EXPECT_EQ(node->getCount(), 31);
  EXPECT_EQ(node->getMaxCount(), 31);
  TVorSwizzler<CVorKey> key(new CVorIDKey(77));
  TVorSwizzler<CVorCollection> found;
  VorLong index = -5, side = 9, match = 9;
  {
    CVorPersistGate gate(kVorGateChange);
    node->findEntry(found, key, index, &side, &match, &gate);
    EXPECT_EQ(found.get(), node.get());
    EXPECT_EQ(index, Digit(IDHash(77), 1));
    EXPECT_EQ(side, 0);
    EXPECT_EQ(match, 0);
    EXPECT_TRUE(node->isBusy()) << "the change gate holds the hash node";
  }
  EXPECT_FALSE(node->isBusy());
}

// --- the full-root step, nesting and its bound --------------------------------------------

TEST_F(VorHashNodeTest, AFullRootIsSpreadOverTheBucketsAndTheHashNodeBecomesTheRoot) {
  tree(CVorIDIndex::kClassID);
  std::multiset<VorObjectID> model;
  for (VorObjectID id = 10; id < 42; ++id) {
    harness->insert(id);
    model.insert(id);
  }
  TVorSwizzler<CVorCollection> full = root();
  const VorMark fullMark = full->getMark();
  ASSERT_NE(fullMark, 0u);
  hashFullRoot();
  CVorHnode* hash = hashRoot();
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(hash->getFruitCount(), 32);
  EXPECT_EQ(hash->getLevel(), 1);
  EXPECT_EQ(full->getCount(), 0);
  EXPECT_EQ(full->getMark(), 0u) << "the old root left the file";
  EXPECT_EQ(full->getParent(), nullptr);
  EXPECT_EQ(check(model), "");
  // The next object goes into its own bucket, a new leaf there when the
  // bucket was empty.
  VorObjectID next = 42;
  while (hash->bucket(Digit(IDHash(next), 1)).inUse()) ++next;
  insert(next);
  model.insert(next);
  const EVorHnodeEntry& bucket = hash->bucket(Digit(IDHash(next), 1));
  ASSERT_TRUE(bucket.inUse());
  EXPECT_EQ(VorLeafIDs(bucket.fNode.get()), std::vector<VorObjectID>{next});
  EXPECT_NE(bucket.fMark, 0u) << "a stored hash node stores its new leaf";
  EXPECT_EQ(bucket.fClassID, CVorIDIndex::kClassID);
  EXPECT_EQ(check(model), "");
}

TEST_F(VorHashNodeTest, The33rdEntryOfABucketNestsAHashLevelThatSpreadsByTheNextDigit) {
  tree(CVorIDIndex::kClassID);
  // 32 objects of one bucket, then the tree hashes with that bucket full.
  const std::vector<VorObjectID> ids = IDsInBucket(12, 33);
  std::multiset<VorObjectID> model = hashTree(std::vector<VorObjectID>(ids.begin(), ids.begin() + 32));
  CVorHnode* hash = hashRoot();
  ASSERT_NE(hash, nullptr);
  TVorSwizzler<CVorCollection> fullLeaf = hash->bucket(12).fNode;
  ASSERT_EQ(fullLeaf->getCount(), 32);
  EXPECT_EQ(check(model), "");
  insert(ids[32]);
  model.insert(ids[32]);
  const EVorHnodeEntry& bucket = hash->bucket(12);
  EXPECT_EQ(bucket.fClassID, CVorHnode::kClassID);
  auto* nested = dynamic_cast<CVorHnode*>(bucket.fNode.get());
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->getLevel(), 2);
  EXPECT_EQ(nested->getFruitCount(), 33);
  EXPECT_EQ(hash->getFruitCount(), 33);
  EXPECT_NE(nested->getMark(), 0u);
  EXPECT_EQ(fullLeaf->getMark(), 0u) << "the full leaf left the file";
  EXPECT_EQ(fullLeaf->getParent(), nullptr);
  EXPECT_EQ(check(model), "");
}

TEST_F(VorHashNodeTest, NestingStopsWhereTheDigitsLeftCannotSeparateTheEntries) {
  struct Case {
    VorULong spread;
    size_t room;       // how many objects the tree can take
    VorLong deepest;   // the level of the deepest hash node then
  };
  // One hash value: the bucket's leaf is all there is. Hash values that
  // differ only in the 7th digit: nested down to Level 7, which separates
  // them.
  for (const Case& c : {Case{1, 32, 1}, Case{2, 64, 7}}) {
    SCOPED_TRACE(c.spread);
    tree(kSharedHashLeafClassID);
    gHashSpread = c.spread;
    std::multiset<VorObjectID> model;
    VorObjectID id = 1;
    for (; model.size() < c.room; ++id) {
      insert(id);
      model.insert(id);
    }
    ASSERT_EQ(check(model), "");
    // One more fails with the code, before anything changes.
    testing::internal::CaptureStdout();
    VorCode code = 0;
    try {
      insert(id);
    } catch (VorCode thrown) {
      code = thrown;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hash nodes nested too deeply!\n");
    EXPECT_EQ(code, kVorHashTooDeep);
    EXPECT_EQ(check(model), "");
    VorLong deepest = 0;
    for (CVorCollection* node = root(); node != nullptr && !node->isLeaf();) {
      auto* hash = static_cast<CVorHnode*>(node);
      deepest = hash->getLevel();
      TVorSwizzler<CVorCollection> first;
      for (VorLong b = 0; b < 31 && first == nullptr; ++b) first = hash->bucket(b).fNode;
      node = first.get();
    }
    EXPECT_EQ(deepest, c.deepest);
    // The tree still takes deletions and empties.
    for (VorObjectID gone : std::vector<VorObjectID>(model.begin(), model.end())) {
      ASSERT_TRUE(remove(gone));
      model.erase(model.find(gone));
      ASSERT_EQ(check(model), "") << "after deleting " << gone;
    }
    EXPECT_EQ(root(), nullptr);
    EXPECT_EQ(harness->head.getMark(), 0u);
  }
}

TEST_F(VorHashNodeTest, PopulateMakesRoomInsideALeafInsteadOfOverwritingAnEntry) {
  tree(CVorIDIndex::kClassID);
  // A full node whose entries are not in key order: each entry's place in
  // its bucket's leaf may lie inside the leaf.
  const std::vector<VorObjectID> ids = IDsInBucket(5, 32);
  TVorSwizzler<CVorIDIndex> full(new CVorIDIndex);
  for (size_t i = 0; i < 32; ++i) static_cast<EVorEntryDirect*>(full->getEntry(VorLong(i)))->fID = ids[31 - i];
  full->loadCount(32);
  full->setFlags(VorUShort(full->getFlags() & ~CVorPersistBase::kRootFlag));
  TVorSwizzler<CVorHnode> hash(new CVorHnode);
  CVorDoDBVerb context = verb();
  hash->populate(context, full);
  EXPECT_EQ(full->getCount(), 0);
  EXPECT_EQ(hash->getFruitCount(), 32);
  ASSERT_TRUE(hash->bucket(5).inUse());
  EXPECT_EQ(VorLeafIDs(hash->bucket(5).fNode.get()), ids) << "every entry kept, in key order";
}

// --- deletion and gathering ---------------------------------------------------------------------

TEST_F(VorHashNodeTest, WithTwentyNineObjectsLeftAnEmptiedBucketGathersAllIntoOneRootLeaf) {
  tree(CVorIDIndex::kClassID);
  std::multiset<VorObjectID> model = hashTree(100, 131);
  // The buckets' sizes tell when a deletion empties a leaf.
  std::vector<int> sizes(31, 0);
  for (VorObjectID id : model) ++sizes[size_t(Digit(IDHash(id), 1))];
  bool gathered = false;
  for (VorObjectID id = 100; id < 132 && !gathered; ++id) {
    const bool empties = --sizes[size_t(Digit(IDHash(id), 1))] == 0;
    ASSERT_TRUE(remove(id));
    model.erase(model.find(id));
    gathered = empties && model.size() <= 29;
    TVorSwizzler<CVorCollection> top = root();
    ASSERT_EQ(top->isLeaf(), gathered) << "after deleting " << id << ", " << model.size() << " left";
    ASSERT_EQ(check(model), "");
  }
  ASSERT_TRUE(gathered);
  TVorSwizzler<CVorCollection> top = root();
  EXPECT_EQ(VorLeafIDs(top), std::vector<VorObjectID>(model.begin(), model.end()));
  EXPECT_NE(top->getMark(), 0u);
}

TEST_F(VorHashNodeTest, ANestedNodeGivesWayWhenItsObjectsFitOneLeafAndTheRootFollows) {
  tree(CVorIDIndex::kClassID);
  const std::vector<VorObjectID> ids = IDsInBucket(3, 40);
  std::multiset<VorObjectID> model = hashTree(ids);
  ASSERT_EQ(hashRoot()->bucket(3).fClassID, CVorHnode::kClassID);
  // Deleting empties the nested node's leaves one by one; once its objects
  // fit one leaf, it gives way to it, and then the root to that leaf.
  // Every object is in bucket 3 of the root, so the root follows at once.
  size_t leafWith = 0;
  for (VorObjectID id : ids) {
    ASSERT_TRUE(remove(id));
    model.erase(model.find(id));
    ASSERT_EQ(check(model), "") << model.size() << " left";
    TVorSwizzler<CVorCollection> top = root();
    if (leafWith == 0 && top != nullptr && top->isLeaf()) leafWith = model.size();
    if (leafWith == 0) {
      ASSERT_EQ(hashRoot()->bucket(3).fClassID, CVorHnode::kClassID) << "the nested node stays while it must";
    }
  }
  EXPECT_GT(leafWith, 0u) << "the objects were gathered into one leaf before the last went";
  EXPECT_LE(leafWith, 32u);
  EXPECT_EQ(root(), nullptr);
  EXPECT_EQ(harness->head.getMark(), 0u);
}

// --- walks --------------------------------------------------------------------------------------

TEST_F(VorHashNodeTest, LeafWalksGoThroughNestedNodesAndOnToTheParentsNextBucket) {
  tree(CVorIDIndex::kClassID);
  // Root: bucket 17 a nested hash node with only bucket 3 in use, bucket
  // 20 a leaf. Built by hand through updateEntry.
  auto leafOf = [](std::vector<VorObjectID> ids) {
    TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
    for (size_t i = 0; i < ids.size(); ++i) static_cast<EVorEntryDirect*>(leaf->getEntry(VorLong(i)))->fID = ids[i];
    leaf->loadCount(VorShort(ids.size()));
    leaf->setFlags(VorUShort(leaf->getFlags() & ~CVorPersistBase::kRootFlag));
    return leaf;
  };
  auto put = [](CVorHnode* node, VorLong b, CVorCollection* child, VorClassID classID) {
    EVorHnodeEntry entry;
    entry.fNode = child;
    entry.fClassID = classID;
    node->updateEntry(b, &entry);
    node->setFruitCount(node->getFruitCount() + child->getFruitCount());
  };
  TVorSwizzler<CVorHnode> top(new CVorHnode);
  TVorSwizzler<CVorHnode> nested(new CVorHnode);
  nested->setFlags(VorUShort(nested->getFlags() & ~CVorPersistBase::kRootFlag));
  TVorSwizzler<CVorIDIndex> inner = leafOf({1, 2});
  TVorSwizzler<CVorIDIndex> outer = leafOf({7});
  // Without a bucket in use there is no first leaf.
  TVorSwizzler<CVorCollection> leaf;
  top->getFirstLeaf(leaf);
  EXPECT_EQ(leaf, nullptr);
  put(nested, 3, inner, CVorIDIndex::kClassID);
  put(top, 17, nested, CVorHnode::kClassID);
  put(top, 20, outer, CVorIDIndex::kClassID);
  EXPECT_EQ(inner->getParent(), nested.get());
  EXPECT_EQ(inner->getID(), 3);
  EXPECT_EQ(nested->getID(), 17);
  top->getFirstLeaf(leaf);
  EXPECT_EQ(leaf.get(), inner.get());
  top->getLastLeaf(leaf);
  EXPECT_EQ(leaf.get(), outer.get());
  // From the nested node's last leaf to the root's next bucket, and back.
  TVorSwizzler<CVorCollection> next;
  inner->getNext(next);
  EXPECT_EQ(next.get(), outer.get());
  outer->getPrevious(next);
  EXPECT_EQ(next.get(), inner.get());
  outer->getNext(next);
  EXPECT_EQ(next, nullptr);
  // Positions: the objects ahead of a bucket in the walk's direction.
  EXPECT_EQ(top->getEntryPosition(20, true), 2);
  EXPECT_EQ(top->getEntryPosition(17, false), 1);
  EXPECT_EQ(inner->getEntryPosition(1, true), 1);
  EXPECT_EQ(outer->getEntryPosition(0, true), 2);
  EXPECT_EQ(inner->getEntryPosition(0, false), 2);
  top->forgetChildren(17);
  top->forgetChildren(20);
  nested->forgetChildren(3);
}

TEST_F(VorHashNodeTest, SetCountMovesThePurgeCursorButTheStoredBucketCountStays) {
  struct Case {
    VorUShort cursor;
    VorLong count;
    VorUShort after;
  };
  for (const Case& c : {Case{7, 3, 0}, Case{2, 3, 2}, Case{30, 31, 30}}) {
    TVorSwizzler<CVorHnode> node(new CVorHnode);
    node->setPurgeCursor(c.cursor);
    node->setCount(c.count);
    EXPECT_EQ(node->getPurgeCursor(), c.after);
    EXPECT_EQ(node->getCount(), 31);
    EXPECT_EQ(node->CVorNode::getCount(), 31);
  }
}

// --- stored form ---------------------------------------------------------------------------------

TEST_F(VorHashNodeTest, AStoredHashTreeIsReadBackWithEveryBucketAndAsHashNodes) {
  tree(CVorIDIndex::kClassID);
  // Enough objects to use every bucket and nest at least one.
  std::multiset<VorObjectID> model = hashTree(1, 1500);
  ASSERT_EQ(check(model), "");
  bool nestedSeen = false;
  for (VorLong b = 0; b < 31; ++b) {
    ASSERT_TRUE(hashRoot()->bucket(b).inUse()) << b;
    nestedSeen = nestedSeen || hashRoot()->bucket(b).fClassID == CVorHnode::kClassID;
  }
  ASSERT_TRUE(nestedSeen);
  reload();
  ASSERT_EQ(root()->getClassID(), CVorHnode::kClassID) << "the root is read back as a hash node";
  EXPECT_EQ(check(model), "") << "every bucket and every nested node read back";
  // And it goes on working after the reload.
  for (VorObjectID id = 1; id <= 1500; id += 3) {
    ASSERT_TRUE(remove(id));
    model.erase(model.find(id));
  }
  EXPECT_EQ(check(model), "");
  reload();
  EXPECT_EQ(check(model), "");
}

TEST_F(VorHashNodeTest, RemovingAStoredHashTreeReadsEveryBucketAndFreesEachPlaceOnce) {
  // Leaves of IDs only, so that the places freed are the nodes'.
  tree(kSharedHashLeafClassID);
  gHashSpread = 0;
  hashTree(1, 1500);
  // The places of the nodes, root first.
  std::vector<VorMark> nodes;
  std::function<void(CVorCollection*)> collect = [&](CVorCollection* node) {
    nodes.push_back(node->getMark());
    if (node->isLeaf()) return;
    for (VorLong b = 0; b < 31; ++b) {
      TVorSwizzler<CVorPersistBase> child;
      node->getObject(child, b);
      if (child != nullptr) collect(static_cast<CVorCollection*>(child.get()));
    }
  };
  collect(root());
  ASSERT_GT(nodes.size(), 32u) << "a nested node among them";
  reload();
  // A busy or detached hash node writes nothing.
  TVorSwizzler<CVorCollection> top = root();
  top->setBusy(true);
  EXPECT_FALSE(top->commit(&file.stream, true, false, true));
  top->setBusy(false);
  freeList.freed.clear();
  harness->head.remove(database.handle(), treeClass, &database, 0);
  EXPECT_EQ(harness->head.getMark(), 0u);
  EXPECT_EQ(top->getMark(), 0u);
  std::multiset<VorMark> freed;
  for (const auto& extent : freeList.freed) freed.insert(extent.first);
  for (VorMark mark : nodes) EXPECT_EQ(freed.count(mark), 1u) << "node at " << mark;
  EXPECT_EQ(std::set<VorMark>(freed.begin(), freed.end()).size(), freed.size()) << "a place freed twice";
  EXPECT_EQ(freed.size(), nodes.size());
  const VorLong detachedID = -1;
  top->setID(detachedID);
  EXPECT_FALSE(top->commit(&file.stream, true, false, true));
}

// A compacting commit moves the bucket nodes into free space below their
// places, records each new place in its bucket, gives the old places back
// and writes the hash node; the tree reads back from the new places.
TEST_F(VorHashNodeTest, ACompactingCommitMovesTheBucketsDownAndRecordsTheirNewPlaces) {
  tree(kSharedHashLeafClassID);
  gHashSpread = 0;
  std::multiset<VorObjectID> model = hashTree(1, 400);
  reload();
  TVorSwizzler<CVorCollection> top = root();
  CVorHnode* hash = hashRoot();
  ASSERT_NE(hash, nullptr);
  // Room for four nodes below every place the run used.
  std::vector<VorMark> room;
  for (VorMark at = 512; at < 512 + 4 * 1024; at += 1024) {
    freeList.free.push_back({at, 1024});
    room.push_back(at);
  }
  freeList.freed.clear();
  freeList.taken.clear();
  EXPECT_TRUE(top->commit(&file.stream, true, true, true));
  std::map<VorLong, VorMark> moved;
  for (VorLong b = 0; b < 31; ++b) {
    if (!hash->bucket(b).inUse()) continue;
    TVorSwizzler<CVorPersistBase> child;
    hash->getObject(child, b);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(hash->bucket(b).fMark, child->getMark()) << "bucket " << b;
    if (std::find(room.begin(), room.end(), child->getMark()) != room.end()) moved[b] = child->getMark();
  }
  // The first nodes met took the room (the hash node itself may take one).
  EXPECT_GE(moved.size(), 3u);
  EXPECT_EQ(freeList.taken.size(), room.size());
  EXPECT_EQ(freeList.freed.size(), room.size()) << "each old place given back once";
  reload();
  hash = hashRoot();
  ASSERT_NE(hash, nullptr);
  for (const auto& [b, mark] : moved) EXPECT_EQ(hash->bucket(b).fMark, mark) << "bucket " << b;
  EXPECT_EQ(check(model), "");
}

TEST_F(VorHashNodeTest, APurgeReleasesTheLoadedBucketsThenWithSomeDesperationTheNodeItself) {
  tree(kSharedHashLeafClassID);
  gHashSpread = 0;
  const std::multiset<VorObjectID> model = hashTree(1, 300);
  commit();
  const VorDesperation saved = CVorRecyclable::GetDesperation();
  CVorHnode* hash = hashRoot();
  std::vector<bool> used;
  for (VorLong b = 0; b < 31; ++b) used.push_back(hash->bucket(b).inUse());
  const VorLong first = VorLong(std::find(used.begin(), used.end(), true) - used.begin());
  VorLong budget = 1 << 20;
  // Busy: nothing.
  hash->setBusy(true);
  EXPECT_FALSE(harness->head.purge(&budget));
  hash->setBusy(false);
  EXPECT_NE(hash->bucket(first).fNode, nullptr);
  // Without desperation the children go and the node stays, its cursor
  // where the round started.
  CVorRecyclable::SetDesperation(kVorDesperationNone);
  hash->setPurgeCursor(5);
  EXPECT_FALSE(harness->head.purge(&budget));
  for (VorLong b = 0; b < 31; ++b) {
    EXPECT_EQ(hash->bucket(b).fNode, nullptr) << b;
    EXPECT_EQ(hash->bucket(b).inUse(), used[size_t(b)]) << b;
  }
  EXPECT_EQ(hash->getPurgeCursor(), 5);
  EXPECT_EQ(harness->head.getLoadedRoot(), hash);
  // With some, the node gives itself up too.
  CVorRecyclable::SetDesperation(kVorDesperationSome);
  EXPECT_TRUE(harness->head.purge(&budget));
  CVorRecyclable::SetDesperation(saved);
  EXPECT_EQ(harness->head.getLoadedRoot(), nullptr);
  // Everything is read again from the file on demand.
  EXPECT_EQ(check(model), "");
}

TEST_F(VorHashNodeTest, AnIteratorWalksAHashTreeBothWaysAndStandsOnAKeyFoundThroughItsBucket) {
  tree(kSharedHashLeafClassID);
  gHashSpread = 0;
  const std::multiset<VorObjectID> model = hashTree(1, 700);
  ASSERT_EQ(check(model), "");
  ASSERT_GE(deepest, 2) << "a nested node to walk through";
  auto idOf = [](EVorEntry* entry) { return static_cast<EVorEntryIndirect*>(entry)->fID; };
  for (bool forward : {true, false}) {
    TVorSwizzler<CVorIterator> it =
        new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, forward, 0, false);
    it->setNode(root(), 0);
    it->reset();
    std::vector<VorObjectID> seen;
    VorLong position = 0;
    for (EVorEntry* entry = it->currentEntry(); entry != nullptr; entry = it->nextEntry()) {
      EXPECT_EQ(it->getEntryPosition(), position++) << "the position counts the objects ahead";
      seen.push_back(idOf(entry));
    }
    std::vector<VorObjectID> expected = walk();
    if (!forward) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << (forward ? "forward" : "backward");
  }
  // A key leads the iterator through the key's bucket to its entry.
  TVorSwizzler<CVorKey> key(new CSharedHashKey(345));
  TVorSwizzler<CVorIterator> it =
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, key.get(), true, 0, false);
  it->setNode(root(), 0);
  it->reset();
  ASSERT_NE(it->currentEntry(), nullptr);
  EXPECT_EQ(idOf(it->currentEntry()), 345);
  EXPECT_EQ(it->nextEntry(), nullptr) << "one object has the ID";
}

// A hash node's record at mark 4096 of the test file, written with its
// buckets then changed by `edit` (offsets into the record).
class VorHashNodeStoredTest : public VorHashNodeTest {
 protected:
  void SetUp() override {
    VorHashNodeTest::SetUp();
    file.stream.setFile(std::vector<uint8_t>(8192, 0xEE));
  }
  std::vector<uint8_t> record() {
    TVorSwizzler<CVorHnode> node(new CVorHnode);
    for (VorLong b : {0L, 13L, 30L}) {
      auto* entry = static_cast<EVorHnodeEntry*>(node->getEntry(b));
      entry->fMark = VorMark(64 * (b + 1));
      entry->fClassID = b == 13 ? CVorHnode::kClassID : CVorIDIndex::kClassID;
    }
    node->setFruitCount(40);
    return file.written(4096, [&](CVorStream* stream) { node->writeObject(stream, kVorObjectStreamTag); });
  }
  TVorSwizzler<CVorHnode> read(const std::vector<uint8_t>& bytes, CVorParent* parent, bool root) {
    TVorSwizzler<CVorHnode> node(new CVorHnode);
    if (!root) node->setFlags(VorUShort(node->getFlags() & ~CVorPersistBase::kRootFlag));
    node->setParent(parent);
    file.read(4096, bytes, [&](CVorStream* stream) { node->readObject(stream, kVorObjectStreamTag); });
    return node;
  }
};

TEST_F(VorHashNodeStoredTest, TheRecordHoldsAll31BucketsWithMarkAndClassID) {
  const std::vector<uint8_t> bytes = record();
  // Flags, Entry Count, Fruit Count, 31 x (Mark, Class ID).
  ASSERT_EQ(bytes.size(), size_t(2 + 2 + 4 + 31 * 8));

  EXPECT_EQ(bytes[0] & CVorHnode::kHashFlag, CVorHnode::kHashFlag);
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 31);
  TVorSwizzler<CVorHnode> node = read(bytes, nullptr, true);
  EXPECT_EQ(node->getFruitCount(), 40);
  for (VorLong b = 0; b < 31; ++b) {
    const bool used = b == 0 || b == 13 || b == 30;
    EXPECT_EQ(node->bucket(b).inUse(), used) << b;
    EXPECT_EQ(node->bucket(b).fMark, used ? VorMark(64 * (b + 1)) : 0u) << b;
  }
  EXPECT_EQ(node->bucket(13).fClassID, CVorHnode::kClassID);
  EXPECT_EQ(node->bucket(30).fClassID, CVorIDIndex::kClassID);
  EXPECT_EQ(node->bucket(0).fNode, nullptr);
  // Below a hash node of Level 3, a node is of Level 4.
  TVorSwizzler<CVorHnode> parent(new CVorHnode);
  VorLong three = 3;
  parent->setValue(CVorHnode::kLevelTag, kVorLongType, &three);
  std::vector<uint8_t> nested = bytes;
  nested[1] &= 0xBF;  // no root flag
  EXPECT_EQ(read(nested, parent, false)->getLevel(), 4);
  EXPECT_EQ(read(bytes, parent, true)->getLevel(), 1) << "a root is of Level 1 whatever is above";
}

TEST_F(VorHashNodeStoredTest, ABadStoredHashNodeIsRefused) {
  const std::vector<uint8_t> good = record();
  TVorSwizzler<CVorHnode> deep(new CVorHnode);
  VorLong seven = CVorHnode::kMaxLevel;
  deep->setValue(CVorHnode::kLevelTag, kVorLongType, &seven);
  TVorSwizzler<CVorInode> inner(new CVorInode);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    CVorParent* parent;
    const char* message;
  };
  const size_t bucket13 = 8 + 13 * 8;
  const Case cases[] = {
      {"a bucket count of 30", [](std::vector<uint8_t>& b) { b[2] = 30; }, nullptr, "Bad hash node bucket count!"},
      {"a bucket count of 32", [](std::vector<uint8_t>& b) { b[2] = 32; }, nullptr, "OS Error!"},
      {"a bucket in use without a mark",
       [=](std::vector<uint8_t>& b) { std::fill(b.begin() + long(bucket13), b.begin() + long(bucket13) + 4, 0); },
       nullptr, "Bad hash bucket mark!"},
      {"a negative fruit count", [](std::vector<uint8_t>& b) { b[7] = 0x80; }, nullptr, "Bad hash node!"},
      {"a leaf flag", [](std::vector<uint8_t>& b) { b[1] |= 0x80; }, nullptr, "Bad hash node!"},
      {"a nested node below the deepest level", [](std::vector<uint8_t>& b) { b[1] &= 0xBF; }, deep, "Bad hash node level!"},
      {"a nested node below an inner node", [](std::vector<uint8_t>& b) { b[1] &= 0xBF; }, inner, "Bad hash node level!"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.edit(bytes);
    EXPECT_EQ(VorFailureMessage([&] { read(bytes, c.parent, (bytes[1] & 0x40) != 0); }), c.message) << c.what;
  }
}

TEST_F(VorHashNodeTest, ABucketWhoseStoredNodeDoesNotFitIsRefusedWhenItIsRead) {
  tree(CVorIDIndex::kClassID);
  hashTree(1, 32);
  CVorHnode* hash = hashRoot();
  VorLong used = 0;
  while (!hash->bucket(used).inUse()) ++used;
  const VorMark leafMark = hash->bucket(used).fMark;
  const VorMark rootMark = hash->getMark();
  commit();
  struct Case {
    const char* what;
    VorClassID classID;
    VorMark mark;
    const char* message;
  };
  const Case cases[] = {
      {"a leaf named a hash node", CVorHnode::kClassID, leafMark, "Hash bucket holds another node!"},
      {"a bucket of a foreign class", 0x81C1EEE1u, leafMark, "Hash bucket of a foreign class!"},
      {"the hash node itself as a leaf", CVorIDIndex::kClassID, rootMark, "Stored tree node inside itself!"},
  };
  for (const Case& c : cases) {
    EVorHnodeEntry& entry = const_cast<EVorHnodeEntry&>(hash->bucket(used));
    hash->forgetChildren(used);
    entry.fClassID = c.classID;
    entry.fMark = c.mark;
    TVorSwizzler<CVorPersistBase> child;
    EXPECT_EQ(VorFailureMessage([&] { hash->getObject(child, used); }), c.message) << c.what;
  }
}

// --- records from outside (the body of the VorHashNodeRead fuzz target) -----------------------

TEST(VorHashNodeRecords, RecordsReadBackInEveryFormatAndPlaceAndDamagedOnesFailOnlyClearly) {
  std::mt19937 random(31);
  for (int byte = 0; byte < 32; ++byte) {
    for (int used : {0, 1, 6, 11}) {
      const std::vector<uint8_t> record = VorFuzzHashNodeRecord(uint8_t(byte), used);
      // Below a parent of the deepest level no hash node can stand.
      const int expected = (byte & 7) == CVorHnode::kMaxLevel ? 0 : 1;
      EXPECT_EQ(VorFuzzHashNodeRead(record.data(), record.size()), expected) << byte << " " << used;
    }
    // The bucket count is the second word after the flags (and the
    // version when the format keeps one).
    std::vector<uint8_t> record = VorFuzzHashNodeRecord(uint8_t(byte), 6);
    const size_t at = 1 + 2 + ((byte & 0x10) != 0 ? 4 : 0);
    for (int count : {0, 30, 32, -1}) {
      std::vector<uint8_t> damaged = record;
      damaged[at] = uint8_t(count & 0xFF);
      damaged[at + 1] = uint8_t((count >> 8) & 0xFF);
      EXPECT_EQ(VorFuzzHashNodeRead(damaged.data(), damaged.size()), 0) << byte << " " << count;
    }
    for (size_t length = 1; length < record.size(); length += 5) VorFuzzHashNodeRead(record.data(), length);
    for (int run = 0; run < 20; ++run) {
      std::vector<uint8_t> damaged = record;
      for (int flips = 0; flips < 4; ++flips) damaged[1 + random() % (damaged.size() - 1)] = uint8_t(random());
      VorFuzzHashNodeRead(damaged.data(), damaged.size());
    }
  }
}

// --- model tests ---------------------------------------------------------------------------------

struct ModelCase {
  VorClassID leafClass;
  VorULong spread;   // of the shared-hash keys
  VorObjectID ids;   // IDs drawn from 1 .. ids
  size_t top;        // the size the tree drifts up to
  long steps;
  VorLong deepest;   // the deepest hash level the run makes
};

void PrintTo(const ModelCase& c, std::ostream* out) {
  *out << (c.leafClass == kSharedHashLeafClassID ? "shared-hash leaves, spread " : "ID index leaves, spread ")
       << c.spread << ", IDs 1.." << c.ids << ", up to " << c.top << " objects, " << c.steps << " steps";
}

class VorHashTreeModel : public VorHashNodeTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(VorHashTreeModel, RandomInsertsAndDeletesMatchAMultiset) {
  const ModelCase& c = GetParam();
  tree(c.leafClass);
  gHashSpread = c.spread;
  std::multiset<VorObjectID> model;
  std::mt19937 random(20261226u);
  bool growing = true;
  long refused = 0;
  for (long step = 0; step < c.steps; ++step) {
    if (model.size() > c.top) growing = false;
    if (model.empty()) growing = true;
    const bool inserting = model.empty() || random() % 100 < (growing ? 70u : 30u);
    if (inserting) {
      const VorObjectID id = VorObjectID(1 + random() % VorULong(c.ids));
      testing::internal::CaptureStdout();
      try {
        insert(id);
        model.insert(id);
      } catch (VorCode code) {
        // Only the bound may refuse an insertion.
        ASSERT_EQ(code, kVorHashTooDeep) << "step " << step;
        ++refused;
        growing = false;
      }
      testing::internal::GetCapturedStdout();
    } else {
      auto victim = model.begin();
      std::advance(victim, random() % model.size());
      const VorObjectID id = *victim;
      ASSERT_TRUE(remove(id)) << "step " << step;
      model.erase(victim);
    }
    ASSERT_EQ(check(model), "") << "step " << step << (inserting ? " insert" : " delete");
    if (step % 500 == 499) {
      reload();
      ASSERT_EQ(check(model), "") << "after reloading at step " << step;
    }
  }
  EXPECT_EQ(deepest, c.deepest);
  if (c.leafClass == kSharedHashLeafClassID) {
    EXPECT_GT(refused, 0) << "the run reached the bound";
  } else {
    EXPECT_EQ(refused, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LeafClasses, VorHashTreeModel,
    ::testing::Values(ModelCase{CVorIDIndex::kClassID, 1, 3000, 1400, 3000, 2},
                      ModelCase{kSharedHashLeafClassID, 1, 200, 40, 1500, 1},
                      ModelCase{kSharedHashLeafClassID, 2, 200, 80, 1500, 7}));

}  // namespace
