// The collection base: the leaf search, exact lookups with gates, deletion
// under standing iterators, moves that carry iterators, the search around
// a position, the walk over a tree, the base key manager's 'vcsp', the
// index ID's case bits, and the refusal of classes the database does not
// know.
#include "trees/VorCollection.h"

#include <gtest/gtest.h>

#include <vector>

#include "objects/VorMember.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorKeyNodeSeams.h"
#include "query/VorTypedKey.h"
#include "runtime/VorEnvironment.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIndexID.h"
#include "trees/VorInode.h"
#include "trees/VorIterator.h"

namespace {

class VorCollectionTest : public VorTreesTest {
 protected:
  // A root leaf (ID list, not stored) holding the IDs.
  TVorSwizzler<CVorIDList> Leaf(const std::vector<VorObjectID>& ids) {
    TVorSwizzler<CVorIDList> leaf(new CVorIDList);
    CVorDoDBVerb verb(nullptr, nullptr, nullptr);
    EVorEntryIndirect entry;
    for (VorObjectID id : ids) {
      entry.fID = id;
      leaf->insertEntry(verb, leaf->getCount(), &entry, nullptr);
    }
    return leaf;
  }
  static std::vector<VorObjectID> Evens() {
    std::vector<VorObjectID> ids;
    for (VorObjectID id = 2; id <= 64; id += 2) ids.push_back(id);
    return ids;
  }
};

TEST_F(VorCollectionTest, TheLeafSearchAnswersIndexSideAndMatch) {
  struct Case {
    std::vector<VorObjectID> ids;
    VorObjectID key;  // 0: no key
    VorLong index, side, match;
  };
  const std::vector<Case> cases = {
      {{5}, 7, 1, 1, 1},            // one entry, the key after it
      {{5}, 3, 0, 4, 4},            // one entry, the key before it
      {{5, 9}, 7, 1, 0, 0},         // two entries, the key between them
      {Evens(), 30, 14, 2, 2},      // equal to an entry in the middle of a full leaf
      {Evens(), 31, 15, 0, 0},      // between two entries of a full leaf
      {Evens(), 1, 0, 4, 4},        // before the first: one comparison
      {Evens(), 64, 31, 2, 2},      // equal to the last
      {Evens(), 99, 32, 1, 1},      // after the last
      {Evens(), 0, 0, 2, 2},        // no key
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorIDList> leaf = Leaf(c.ids);
    TVorSwizzler<CVorKey> key(c.key == 0 ? nullptr : new CVorIDKey(c.key));
    TVorSwizzler<CVorCollection> found;
    VorLong index = -1, side = -1, match = -1;
    leaf->findEntry(found, key, index, &side, &match, nullptr);
    EXPECT_EQ(found, leaf.get()) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
    EXPECT_EQ(side, c.side) << c.key;
    EXPECT_EQ(match, c.match) << c.key;
  }
}

// Keys reach a node's entries through the seam the trees install: a node
// answers each entry's ID and object; an object that is no node has no
// entries, whatever index is asked.
TEST_F(VorCollectionTest, TheKeysReachANodesEntriesAndNothingOfAnObjectThatIsNoNode) {
  TVorSwizzler<CVorIDList> leaf = Leaf({2, 4, 6});
  const CVorPersistBase* node = leaf.get();
  for (VorLong index = 0; index < 3; ++index) {
    VorLong id = 0;
    EXPECT_TRUE(VorKeyTargetValue(node, index, kVorObjectIDTag, kVorLongType, &id));
    EXPECT_EQ(id, 2 * (index + 1));
  }
  TVorSwizzler<CVorPersist> plain(new CVorPersist);
  VorLong untouched = -7;
  EXPECT_FALSE(VorKeyTargetValue(plain.get(), 0, kVorObjectIDTag, kVorLongType, &untouched));
  EXPECT_EQ(untouched, -7);
  TVorSwizzler<CVorPersistBase> holder(new CVorPersist);
  EXPECT_EQ(VorKeyTargetObject(plain.get(), 0, holder), nullptr);
  EXPECT_EQ(holder, nullptr);
  // Below 0 the target is the object itself, node or not.
  EXPECT_EQ(VorKeyTargetObject(plain.get(), -1, holder), plain.get());
}

// A node reaches the node above it without a type test: a tree node is a
// node, a persistent object that is no node is none, and the climb to the
// root stops below a parent that is no node.
TEST_F(VorCollectionTest, ANodeClimbsToItsRootThroughNodesOnly) {
  TVorSwizzler<CVorInode> inner(new CVorInode);
  TVorSwizzler<CVorPersist> plain(new CVorPersist);
  EXPECT_EQ(CVorCollection::AsNode(inner.get()), inner.get());
  EXPECT_EQ(CVorCollection::AsNode(plain.get()), nullptr);
  EXPECT_EQ(CVorCollection::AsNode(nullptr), nullptr);
  EXPECT_TRUE(inner->isTreeNode());
  EXPECT_FALSE(plain->isTreeNode());
  TVorSwizzler<CVorIDList> leaf = Leaf({2, 4});
  leaf->setFlags(VorUShort(leaf->getFlags() & ~CVorPersistBase::kRootFlag));
  inner->setFlags(VorUShort(inner->getFlags() | CVorPersistBase::kRootFlag));
  TVorSwizzler<CVorCollection> root;
  leaf->setParent(inner.get());
  leaf->getRoot(root);
  EXPECT_EQ(root, inner.get()) << "the root node above";
  leaf->setParent(plain.get());
  leaf->getRoot(root);
  EXPECT_EQ(root, leaf.get()) << "an object that is no node is no root";
  leaf->setParent(nullptr);
}

TEST_F(VorCollectionTest, AnEmptyLeafYieldsNoNodeAndLeavesTheGateAlone) {
  TVorSwizzler<CVorIDList> leaf = Leaf({});
  TVorSwizzler<CVorKey> key(new CVorIDKey(3));
  TVorSwizzler<CVorCollection> found(leaf.get());
  VorLong index = -1, side = -1, match = -1;
  CVorPersistGate gate(kVorGateChange);
  leaf->findEntry(found, key, index, &side, &match, &gate);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(gate.getObject(), nullptr);
  EXPECT_FALSE(leaf->isBusy());
}

TEST_F(VorCollectionTest, AnExactLookupThatMissesReleasesItsGateAtOnce) {
  TVorSwizzler<CVorIDList> leaf = Leaf({2, 4, 6});
  TVorSwizzler<CVorKey> hit(new CVorIDKey(4)), miss(new CVorIDKey(5));
  TVorSwizzler<CVorCollection> node;
  VorLong index = -1;
  {
    CVorPersistGate gate(kVorGateChange);
    leaf->getExactEntry(node, hit, index, &gate);
    EXPECT_EQ(node, leaf.get());
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(leaf->isBusy());  // the gate holds it
  }
  EXPECT_FALSE(leaf->isBusy());
  CVorPersistGate gate(kVorGateChange);
  leaf->getExactEntry(node, miss, index, &gate);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(gate.getObject(), nullptr);
  EXPECT_FALSE(leaf->isBusy());
}

TEST_F(VorCollectionTest, DeletingTheEntryTwoIteratorsStandOnMovesBoth) {
  TVorSwizzler<CVorIDList> leaf = Leaf({1, 2, 3, 4, 5});
  TVorSwizzler<CVorIterator> a(new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false));
  TVorSwizzler<CVorIterator> b(new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false));
  TVorSwizzler<CVorIterator> other(
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false));
  a->setNode(leaf, 2);
  b->setNode(leaf, 2);
  other->setNode(leaf, 4);
  CVorDoDBVerb verb(nullptr, nullptr, nullptr);
  leaf->deleteEntry(verb, 2);
  EXPECT_EQ(VorLeafIDs(leaf), (std::vector<VorObjectID>{1, 2, 4, 5}));
  for (CVorIterator* it : {a.get(), b.get()}) {
    EXPECT_EQ(it->getNode(), leaf.get());
    EXPECT_EQ(it->getIndex(), 2);  // on 4, the entry after the deleted one
  }
  EXPECT_EQ(other->getIndex(), 3);  // still on 5
  EXPECT_FALSE(leaf->isBusy());
}

TEST_F(VorCollectionTest, WhenAnIteratorFindsNowhereToGoEveryIteratorIsDetached) {
  TVorSwizzler<CVorIDList> leaf = Leaf({7});
  TVorSwizzler<CVorIterator> a(new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false));
  TVorSwizzler<CVorIterator> b(new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, false, 0, false));
  a->setNode(leaf, 0);
  b->setNode(leaf, 0);
  EVorHead head;
  CVorDoDBVerb verb(nullptr, &head, nullptr);
  leaf->deleteEntry(verb, 0);
  EXPECT_EQ(leaf->getCount(), 0);
  for (CVorIterator* it : {a.get(), b.get()}) {
    EXPECT_EQ(it->getNode(), nullptr);
    EXPECT_EQ(it->getIndex(), 0);
    EXPECT_EQ(it->getState(), kVorNoNode);
  }
  EXPECT_EQ(leaf->getFirstIterator(), nullptr);
}

TEST_F(VorCollectionTest, MovingEntriesUpwardsCarriesTheirIterators) {
  TVorSwizzler<CVorIDList> leaf = Leaf({0 + 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  std::vector<TVorSwizzler<CVorIterator>> iterators;
  for (VorLong i = 0; i < 12; ++i) {
    iterators.emplace_back(new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false));
    iterators.back()->setNode(leaf, i);
  }
  // Entries 3 .. 9 to 4 .. 10, from the last backwards.
  leaf->moveEntries(3, leaf, 4, 7, -1);
  EXPECT_EQ(VorLeafIDs(leaf), (std::vector<VorObjectID>{10, 11, 12, 13, 13, 14, 15, 16, 17, 18, 19, 21}));
  for (VorLong i = 0; i < 12; ++i) {
    const VorLong expected = i >= 3 && i <= 9 ? i + 1 : i;
    EXPECT_EQ(iterators[size_t(i)]->getIndex(), expected) << i;
    EXPECT_EQ(iterators[size_t(i)]->getNode(), leaf.get());
  }
}

TEST_F(VorCollectionTest, TheSearchAroundAPositionVisitsTheRunBackwardsThenForwards) {
  TVorSwizzler<CVorIDList> leaf = Leaf({1, 5, 5, 5, 5, 9});
  TVorSwizzler<CVorKey> key(new CVorIDKey(5));
  std::vector<VorLong> visited;
  auto record = [](CVorSwizzler&, const CVorCollection*, VorLong index, VorLong value, void* data) -> VorULong {
    static_cast<std::vector<VorLong>*>(data)->push_back(index);
    return value == index ? 7 : 0;
  };
  CVorSwizzler object;
  EXPECT_EQ(leaf->findObject(object, 3, key, record, &visited, -1), 0u);
  EXPECT_EQ(visited, (std::vector<VorLong>{3, 2, 1, 4}));
  visited.clear();
  // A non-zero answer ends the search and is handed back.
  EXPECT_EQ(leaf->findObject(object, 3, key, record, &visited, 2), 7u);
  EXPECT_EQ(visited, (std::vector<VorLong>{3, 2}));
}

TEST_F(VorCollectionTest, TheWalkVisitsEveryEntryInKeyOrderAcrossLeaves) {
  VorTreeHarness tree(&database, database.handle(), kVorSmallLeafClassID);
  std::vector<VorObjectID> ids;
  for (VorObjectID id = 200; id >= 1; --id) {
    tree.insert(id);
    ids.insert(ids.begin(), id);
  }
  ASSERT_GE(tree.depth(), 3);
  struct Walk {
    std::vector<VorObjectID> seen;
    VorLong stopAt;
  } walk{{}, 25};
  auto visit = [](CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) -> VorULong {
    auto* w = static_cast<Walk*>(data);
    VorObjectID id = 0;
    node->getEntryValue(index, kVorObjectIDTag, kVorLongType, &id);
    w->seen.push_back(id);
    return id == w->stopAt ? 99 : 0;
  };
  CVorSwizzler object;
  EXPECT_EQ(CVorCollection::DoUntil(object, tree.root(), nullptr, visit, &walk), 99u);
  EXPECT_EQ(walk.seen, std::vector<VorObjectID>(ids.begin(), ids.begin() + 25));
  walk = {{}, 0};
  EXPECT_EQ(CVorCollection::DoUntil(object, tree.root(), nullptr, visit, &walk), 0u);
  EXPECT_EQ(walk.seen, ids);
}

TEST_F(VorCollectionTest, AClassTheDatabaseDoesNotKnowIsRefused) {
  VorTreeHarness tree(&database, database.handle(), 0x81C1EEE1u);  // no such node class
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(5);
  TVorSwizzler<CVorIDList> root = Leaf({});
  CVorDoDBVerb verb = tree.verb();
  VorExpectFails([&] { CVorCollection::AddObject(verb, root, object); }, "OS Error!");
  // A stored node of an unknown leaf class.
  TVorSwizzler<CVorIDList> stored = Leaf({3, 4});
  stored->setMark(4096);
  file.written(4096, [&](CVorStream* s) { stored->writeObject(s, kVorObjectStreamTag); });
  TVorSwizzler<CVorCollection> read;
  VorExpectFails([&] { CVorCollection::ReadCollection(read, &file.stream, 0x81C1EEE1u, 4096, &database, 1); },
                 "OS Error!");
  EXPECT_EQ(read, nullptr);
  // The same record read as the list it is.
  CVorCollection::ReadCollection(read, &file.stream, CVorIDList::kClassID, 4096, &database, 1);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(VorLeafIDs(read), (std::vector<VorObjectID>{3, 4}));
  EXPECT_EQ(read->getMark(), 4096u);
  EXPECT_EQ(read->getID(), 1);
  EXPECT_EQ(read->getParent(), &database);
}

TEST_F(VorCollectionTest, ANodeStoredAtAnAncestorsPlaceIsRefused) {
  // A damaged file whose inner entries point back up the tree: the nodes
  // at 4096 (the outer one) and 8192 (its child) stand for a loaded path.
  TVorSwizzler<CVorIDList> stored = Leaf({3, 4});
  stored->setMark(4096);
  file.written(4096, [&](CVorStream* s) { stored->writeObject(s, kVorObjectStreamTag); });
  TVorSwizzler<CVorIDList> outer = Leaf({1});
  outer->setMark(4096);
  outer->setParent(&database);
  TVorSwizzler<CVorIDList> inner = Leaf({2});
  inner->setMark(8192);
  inner->setParent(outer.get());
  struct Case {
    const CVorParent* parent;
    VorMark mark;
    bool refused;
  } cases[] = {
      {outer.get(), 4096, true},  // the parent's own place
      {inner.get(), 4096, true},  // the grandparent's place
      {inner.get(), 8192, true},  // the parent's own place, one level down
      {&database, 4096, false},   // no ancestor there: read as stored
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorCollection> read;
    if (c.refused) {
      VorExpectFails([&] { CVorCollection::ReadCollection(read, &file.stream, CVorIDList::kClassID, c.mark,
                                                          c.parent, 1); },
                     "Stored tree node inside itself!");
      EXPECT_EQ(read, nullptr);
    } else {
      CVorCollection::ReadCollection(read, &file.stream, CVorIDList::kClassID, c.mark, c.parent, 1);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(VorLeafIDs(read), (std::vector<VorObjectID>{3, 4}));
    }
  }
  inner->setParent(nullptr);
  outer->setParent(nullptr);
}

// Past the stream's end the cache answers zeros, and zeros read as an
// inner node without children: a walk through it once answered nothing
// where a whole subtree should stand. Both are refused.
TEST_F(VorCollectionTest, AMarkPastTheEndAndAnInnerNodeWithoutEntriesAreRefused) {
  TVorSwizzler<CVorInode> empty(new CVorInode);
  empty->setMark(2048);
  file.written(2048, [&](CVorStream* s) { empty->writeObject(s, kVorObjectStreamTag); });
  file.written(3072, [&](CVorStream* s) { s->writeChunk(std::vector<uint8_t>(64, 0).data(), 64, 0); });
  struct Case {
    VorMark mark;
    const char* message;
  } cases[] = {
      {8192, "Stored record past the end of the file!"},  // the stream's length
      {8200, "Stored record past the end of the file!"},
      {0xFFFFFFF8u, "Stored record past the end of the file!"},
      {2048, "Stored inner node without entries!"},  // as the engine would write it
      {3072, "Stored inner node without entries!"},  // zeros inside the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    TVorSwizzler<CVorCollection> read;
    VorExpectFails([&] { CVorCollection::ReadCollection(read, &file.stream, CVorIDList::kClassID, c.mark,
                                                        &database, 1); },
                   c.message);
    EXPECT_EQ(read, nullptr);
  }
}

// A file cut inside a node: the node starts inside the file and its tail
// reads as zeros. Read on, it was taken for a node with fewer or zeroed
// entries, and written back in place its end lay where no flush writes.
// The room its class reserves counts too: past the end it overlaps the
// space handed out there next, which the node's growth writes over.
TEST_F(VorCollectionTest, ANodeThatRunsPastTheEndIsRefused) {
  constexpr VorMark kAt = 4096;
  TVorSwizzler<CVorIDList> leaf = Leaf({3, 4, 5, 6});
  leaf->setMark(kAt);
  const VorULong size =
      VorULong(file.written(kAt, [&](CVorStream* s) { leaf->writeObject(s, kVorObjectStreamTag); }).size());
  const VorULong room = VorULong(leaf->getFileLength(file.stream.getInputFormat()));
  ASSERT_GT(size, 8u);
  ASSERT_GT(room, size);  // room for a full leaf
  for (VorULong length : {kAt + room + 8, kAt + room, kAt + room - 1, kAt + size, kAt + 8, kAt + 1}) {
    SCOPED_TRACE(length - kAt);
    file.stream.setLength(length, true);
    TVorSwizzler<CVorCollection> read;
    if (length >= kAt + room) {
      CVorCollection::ReadCollection(read, &file.stream, CVorIDList::kClassID, kAt, &database, 1);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(VorLeafIDs(read), (std::vector<VorObjectID>{3, 4, 5, 6}));
    } else {
      VorExpectFails([&] { CVorCollection::ReadCollection(read, &file.stream, CVorIDList::kClassID, kAt,
                                                          &database, 1); },
                     "Stored record past the end of the file!");
      EXPECT_EQ(read, nullptr);
    }
  }
}

TEST_F(VorCollectionTest, TheBaseKeyManagerBringsTermsOnTheIndexOrderToTheFront) {
  constexpr VorTag kA = 0x5AC00041u, kB = 0x5AC00042u;
  for (bool reorder : {true, false}) {
    TVorSwizzler<CVorAndKey> key(new CVorAndKey);
    key->addTerm(new TVorTypeKey<PVorLongType>(kA, 1), -1);
    key->addTerm(new TVorTypeKey<PVorLongType>(kB, 2), -1);
    key->setFlag(kVorKeyReorderable, reorder);
    const VorTag tags[] = {kB, kVorNullTag};
    bool served = !reorder;
    CVorCollection::KeyManager(&served, kVorCanServeSelector, key.get(), tags, nullptr);
    EXPECT_EQ(served, reorder);
    EXPECT_EQ(key->getTermAtOffset(0)->getTag(), reorder ? kB : kA);
    EXPECT_EQ(key->getLeadingCount(), reorder ? 1 : 0);
  }
  // A key that is not an AND key is never served by the base manager.
  TVorSwizzler<CVorKey> single(new CVorIDKey(4));
  const VorTag tags[] = {kVorObjectIDTag, kVorNullTag};
  bool served = true;
  CVorCollection::KeyManager(&served, kVorCanServeSelector, single.get(), tags, nullptr);
  EXPECT_FALSE(served);
  // 'vgky': an ID key on the object's ID.
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(42);
  TVorSwizzler<CVorKey> made;
  CVorCollection::KeyManager(&made, kVorGetKeySelector, object.get(), nullptr, nullptr);
  auto* idKey = dynamic_cast<CVorIDKey*>(made.get());
  ASSERT_NE(idKey, nullptr);
  EXPECT_EQ(idKey->getObjectID(), 42);
}

TEST(VorIndexID, CaseBitsAreKeptOnlyForStringIndexes) {
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  ASSERT_NE(environment, nullptr);
  const VorCaseSensitivity saved = environment->getDefaultCaseSensitivity();
  environment->setDefaultCaseSensitivity(VorCaseSensitivity(2));
  struct Case {
    VorClassID id;
    VorLong value;
    VorClassID expected;
  };
  const Case cases[] = {
      {0x81940080u, 3, 0x8194C080u},  // String index: kept
      {0x81940080u, 1, 0x81948080u},  // 1: the environment's default (2)
      {0x81B4C0A0u, 0, 0x81B400A0u},  // Unicode index: cleared
      {0x815A0080u, 3, 0x815A0080u},  // Long index: never set
      {0x815AC080u, 2, 0x815A0080u},  // Long index: cleared whatever is asked
  };
  for (const Case& c : cases) {
    CVorIndexID id(c.id);
    id.setCaseSensitivity(VorCaseSensitivity(c.value));
    EXPECT_EQ(id.get(), c.expected) << std::hex << c.id;
  }
  environment->setDefaultCaseSensitivity(saved);
  EXPECT_EQ(CVorIndexID::NodeClass(0x8194E0A0u), 0x81940080u);
}

}  // namespace
