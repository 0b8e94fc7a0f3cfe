// ID indexes: the ID index's own stored form (current and older layouts,
// container and filter streams, counts refused), its entries' objects
// (insert into a stored leaf, moves, forgetChildren, getChildOffset, revert,
// commit of a busy leaf, purge under a budget), and the ID leaves' key
// manager.
#include "trees/VorIDIndex.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "objects/VorMetaClass.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorFilter.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "trees/VorIDList.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& bytes, uint16_t value) {
  bytes.push_back(uint8_t(value));
  bytes.push_back(uint8_t(value >> 8));
}
void Put32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// A filter with nothing to import.
class NoImportFilter : public CVorFilter {
 public:
  using CVorFilter::CVorFilter;
  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong, VorULong) override {}
};

class VorIDIndexTest : public VorTreesTest {
 protected:
  // A leaf of entries (ID, Mark) without objects.
  TVorSwizzler<CVorIDIndex> Leaf(const std::vector<std::pair<VorObjectID, VorMark>>& entries) {
    TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
    for (size_t i = 0; i < entries.size(); ++i) {
      auto* entry = static_cast<EVorEntryDirect*>(leaf->getEntry(VorLong(i)));
      entry->fID = entries[i].first;
      entry->fMark = entries[i].second;
    }
    leaf->loadCount(VorShort(entries.size()));
    return leaf;
  }
};

TEST_F(VorIDIndexTest, TheStoredFormHoldsTheIDThenTheMarkOfEachEntry) {
  TVorSwizzler<CVorIDIndex> leaf = Leaf({{7, 0x100}, {9, 0x208}});
  leaf->setFlags(0xC020);
  Bytes expected;
  Put16(expected, 0xC020);
  Put16(expected, 2);
  Put32(expected, 7);
  Put32(expected, 0x100);
  Put32(expected, 9);
  Put32(expected, 0x208);
  EXPECT_EQ(file.written(4096, [&](CVorStream* s) { leaf->writeObject(s, kVorObjectStreamTag); }), expected);
  // With 8-byte marks each Mark takes 8 bytes, the upper half 0.
  file.stream.setOutputFormat(&format8);
  Bytes wide;
  Put16(wide, 0xC020);
  Put16(wide, 2);
  Put32(wide, 7);
  Put32(wide, 0x100);
  Put32(wide, 0);
  Put32(wide, 9);
  Put32(wide, 0x208);
  Put32(wide, 0);
  EXPECT_EQ(file.written(4096, [&](CVorStream* s) { leaf->writeObject(s, kVorObjectStreamTag); }), wide);
}

TEST_F(VorIDIndexTest, AnOldFileStoresEachMarkBeforeItsID) {
  VorTestFormat old{0x500, false};
  file.stream.setInputFormat(&old);
  Bytes record;
  Put16(record, 0xC233);  // busy and dirty bits are cleared on reading
  Put16(record, 2);
  Put32(record, 0x300);
  Put32(record, 11);
  Put32(record, 0x340);
  Put32(record, 12);
  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  EXPECT_EQ(file.read(4096, record, [&](CVorStream* s) { leaf->readObject(s, kVorObjectStreamTag); }),
            record.size());
  ASSERT_EQ(leaf->getCount(), 2);
  auto* first = static_cast<EVorEntryDirect*>(leaf->getEntry(0));
  auto* second = static_cast<EVorEntryDirect*>(leaf->getEntry(1));
  EXPECT_EQ(first->fID, 11);
  EXPECT_EQ(first->fMark, 0x300u);
  EXPECT_EQ(second->fID, 12);
  EXPECT_EQ(second->fMark, 0x340u);
  EXPECT_EQ(leaf->getFlags(), 0xC020);
}

TEST_F(VorIDIndexTest, ACountOutsideTheEntriesIsRefused) {
  for (uint16_t count : {33, 0xFFFF, 0x8000}) {
    Bytes record;
    Put16(record, 0xC020);
    Put16(record, count);
    for (int i = 0; i < 40; ++i) Put32(record, uint32_t(i));
    TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
    VorExpectFails([&] { file.read(4096, record, [&](CVorStream* s) { leaf->readObject(s, kVorObjectStreamTag); }); },
                   "OS Error!");
    EXPECT_EQ(leaf->getCount(), 0) << count;
  }
}

// Lookups search a leaf by ID, while an add of a new ID (the highest yet)
// goes after its last entry: one changed byte that made an ID fall once
// hid every object added to the leaf from every later lookup, while the
// commit answered 1. Such a leaf, and an ID of 0 or below, is refused when
// read; IDs that rise, or repeat, read back (in both layouts).
TEST_F(VorIDIndexTest, IDsThatFallOrAreNotPositiveAreRefused) {
  struct Case {
    std::vector<int32_t> ids;
    bool refused;
  };
  const Case cases[] = {
      {{11, 12, 40}, false},
      {{11, 11, 40}, false},
      {{11, 0x433, 40}, true},  // the byte that made an ID fall
      {{11, 12, 5}, true},
      {{0, 12, 40}, true},
      {{11, 12, 0}, true},
      {{-3, 12, 40}, true},
  };
  VorTestFormat old{0x500, false};
  for (bool markFirst : {false, true}) {
    if (markFirst) file.stream.setInputFormat(&old);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << markFirst << " " << c.ids[0] << " " << c.ids[1] << " " << c.ids[2]);
      Bytes record;
      Put16(record, 0xC020);
      Put16(record, uint16_t(c.ids.size()));
      for (size_t i = 0; i < c.ids.size(); ++i) {
        if (markFirst) Put32(record, 0x300 + 8 * uint32_t(i));
        Put32(record, uint32_t(c.ids[i]));
        if (!markFirst) Put32(record, 0x300 + 8 * uint32_t(i));
      }
      TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
      auto read = [&] { file.read(4096, record, [&](CVorStream* s) { leaf->readObject(s, kVorObjectStreamTag); }); };
      if (c.refused) {
        VorExpectFails(read, "OS Error!");
        continue;
      }
      read();
      ASSERT_EQ(leaf->getCount(), VorLong(c.ids.size()));
      for (size_t i = 0; i < c.ids.size(); ++i)
        EXPECT_EQ(static_cast<EVorEntryDirect*>(leaf->getEntry(VorLong(i)))->fID, c.ids[i]);
    }
  }
}

TEST_F(VorIDIndexTest, AFilterStreamCarriesNeitherFlagsNorMarks) {
  TVorSwizzler<CVorIDIndex> leaf = Leaf({{7, 0x100}, {9, 0x208}});
  auto* inner = new CVorMemoryContainerStream;
  inner->setFile(Bytes(8192, 0xEE));
  inner->setOutputFormat(&format);
  inner->setInputFormat(&format);
  NoImportFilter filter(inner);
  filter.setOutputFormat(&format);
  filter.setInputFormat(&format);
  VorMark end;
  {
    CVorIOFocus focus(inner, 4096, kVorIOWrite);
    leaf->writeObject(&filter, kVorObjectStreamTag);
    end = inner->getMark();
  }
  inner->flush(false);
  Bytes expected;
  Put16(expected, 2);
  Put32(expected, 7);
  Put32(expected, 9);
  EXPECT_EQ(VorFileBytes(*inner, 4096, end - 4096), expected);
  TVorSwizzler<CVorIDIndex> read(new CVorIDIndex);
  {
    CVorIOFocus focus(inner, 4096, kVorIORead);
    read->readObject(&filter, kVorObjectStreamTag);
  }
  ASSERT_EQ(read->getCount(), 2);
  EXPECT_EQ(static_cast<EVorEntryDirect*>(read->getEntry(1))->fID, 9);
  EXPECT_EQ(static_cast<EVorEntryDirect*>(read->getEntry(0))->fMark, 0u);
  EXPECT_EQ(static_cast<EVorEntryDirect*>(read->getEntry(1))->fMark, 0u);
}

TEST_F(VorIDIndexTest, ForgetChildrenClearsTheMarkOnlyWhenEntryAndNodeAgree) {
  struct Case {
    VorMark node, entry;
    bool answer;
    VorMark markAfter;
  };
  const Case cases[] = {{0, 0, true, 0}, {0x80, 0x100, true, 0}, {0, 0x100, false, 0x100}, {0x80, 0, false, 0}};
  for (const Case& c : cases) {
    TVorSwizzler<CVorIDIndex> leaf = Leaf({{5, c.entry}});
    leaf->setMark(c.node);
    TVorSwizzler<CVorPersist> object(new CVorPersist);
    auto* entry = static_cast<EVorEntryDirect*>(leaf->getEntry(0));
    entry->fPointer = object.get();
    EXPECT_EQ(leaf->forgetChildren(0) != 0, c.answer) << c.node << " " << c.entry;
    EXPECT_EQ(entry->fMark, c.markAfter);
    EXPECT_EQ(entry->fPointer, nullptr);
    EXPECT_EQ(object->getRefCount(), 1);
    leaf->setMark(0);
  }
}

TEST_F(VorIDIndexTest, ObjectsOfAStoredLeafAreAddedAndOwnedByIt) {
  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  leaf->setParent(&database);
  leaf->add(database.handle());
  ASSERT_NE(leaf->getMark(), 0u);
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(31);
  EVorHead head;
  CVorDoDBVerb verb(database.handle(), &head, &database);
  leaf->insertObject(verb, 0, object);
  ASSERT_EQ(leaf->getCount(), 1);
  auto* entry = static_cast<EVorEntryDirect*>(leaf->getEntry(0));
  EXPECT_NE(object->getMark(), 0u);  // added to the database
  EXPECT_EQ(entry->fMark, object->getMark());
  EXPECT_EQ(entry->fID, 31);
  EXPECT_EQ(entry->fPointer, object.get());
  EXPECT_EQ(object->getParent(), leaf.get());
  EXPECT_EQ(leaf->getChildOffset(object), 0);
  TVorSwizzler<CVorPersist> stranger(new CVorPersist);
  EXPECT_EQ(leaf->getChildOffset(stranger), -1);
  // Moving the entry to another (unstored) leaf moves the object with it.
  TVorSwizzler<CVorIDIndex> other(new CVorIDIndex);
  other->updateEntry(0, entry);
  EXPECT_EQ(entry->fPointer, nullptr);
  EXPECT_EQ(static_cast<EVorEntryDirect*>(other->getEntry(0))->fPointer, object.get());
  EXPECT_EQ(object->getParent(), other.get());
  // A move onto itself keeps the object.
  other->updateEntry(0, other->getEntry(0));
  EXPECT_EQ(static_cast<EVorEntryDirect*>(other->getEntry(0))->fPointer, object.get());
}

TEST_F(VorIDIndexTest, AnObjectOfAnotherDatabaseIsOnlyLinkedAndItsLinkTakenOutLeavesIt) {
  // Held counted like any parent: the leaves hold their parent.
  TVorSwizzler<VorTestDatabase> home(new VorTestDatabase);
  EVorHead head;
  TVorSwizzler<CVorIDIndex> homeLeaf(new CVorIDIndex);
  homeLeaf->setParent(home.get());
  homeLeaf->add(home->handle());
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(31);
  CVorDoDBVerb homeVerb(home->handle(), &head, home.get());
  homeLeaf->insertObject(homeVerb, 0, object);
  const VorMark mark = object->getMark();
  ASSERT_NE(mark, 0u);
  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  leaf->setParent(&database);
  leaf->add(database.handle());
  CVorDoDBVerb verb(database.handle(), &head, &database);
  leaf->insertObject(verb, 0, object);
  auto* entry = static_cast<EVorEntryDirect*>(leaf->getEntry(0));
  EXPECT_EQ(entry->fID, 31);
  EXPECT_EQ(entry->fMark, 0u) << "no place of this file: a commit never writes it here";
  EXPECT_EQ(entry->fPointer, object.get());
  EXPECT_EQ(object->getMark(), mark);
  EXPECT_EQ(object->getParent(), homeLeaf.get());
  const size_t freed = freeList.freed.size();
  leaf->removeObject(verb, 0, object);
  EXPECT_EQ(leaf->getCount(), 0);
  EXPECT_EQ(object->getMark(), mark) << "still stored at home";
  EXPECT_EQ(object->getParent(), homeLeaf.get());
  // Only the emptied leaf's own place may be given back, never the object's.
  for (size_t i = freed; i < freeList.freed.size(); ++i) EXPECT_NE(freeList.freed[i].first, mark);
  // At home the same removal gives the object's place back.
  homeLeaf->removeObject(homeVerb, 0, object);
  EXPECT_EQ(object->getMark(), 0u);
  bool given = false;
  for (const auto& extent : freeList.freed) given = given || extent.first == mark;
  EXPECT_TRUE(given);
}

TEST_F(VorIDIndexTest, RevertDropsTheObjectsAndABusyLeafCommitsNothing) {
  TVorSwizzler<CVorIDIndex> leaf = Leaf({{4, 0x500}, {6, 0}});
  TVorSwizzler<CVorPersist> stored(new CVorPersist), loose(new CVorPersist);
  stored->setParent(leaf);
  loose->setParent(leaf);
  static_cast<EVorEntryDirect*>(leaf->getEntry(0))->fPointer = stored.get();
  static_cast<EVorEntryDirect*>(leaf->getEntry(1))->fPointer = loose.get();
  leaf->setBusy(true);
  EXPECT_FALSE(leaf->commit(&file.stream, true, false, true));
  EXPECT_TRUE(file.stream.fLog.empty());
  leaf->setBusy(false);
  leaf->revert(nullptr);
  EXPECT_EQ(stored->getParent(), nullptr);  // an entry with a Mark lets go
  EXPECT_EQ(loose->getParent(), leaf.get());
  EXPECT_EQ(static_cast<EVorEntryDirect*>(leaf->getEntry(0))->fPointer, nullptr);
  EXPECT_EQ(static_cast<EVorEntryDirect*>(leaf->getEntry(1))->fPointer, nullptr);
  loose->setParent(nullptr);
}

TEST_F(VorIDIndexTest, APurgeWhoseBudgetRunsOutStopsAtThatEntry) {
  TVorSwizzler<CVorIDIndex> leaf = Leaf({{1, 0x100}, {2, 0x108}, {3, 0x110}, {4, 0x118}});
  // Entries 0 and 1 hold objects someone else holds too: they stay.
  TVorSwizzler<CVorPersist> a(new CVorPersist), b(new CVorPersist);
  static_cast<EVorEntryDirect*>(leaf->getEntry(0))->fPointer = a.get();
  static_cast<EVorEntryDirect*>(leaf->getEntry(1))->fPointer = b.get();
  CVorSwizzler holder(leaf.get());
  VorLong budget = 0;
  EXPECT_FALSE(leaf->purge(holder, &budget));
  EXPECT_EQ(leaf->getPurgeCursor(), 2);  // the third entry: done, budget used up
  EXPECT_EQ(static_cast<EVorEntryDirect*>(leaf->getEntry(0))->fPointer, a.get());
  // The next purge starts there.
  EXPECT_FALSE(leaf->purge(holder, &budget));
  EXPECT_EQ(leaf->getPurgeCursor(), 2);
  leaf->setBusy(true);
  leaf->setPurgeCursor(0);
  EXPECT_FALSE(leaf->purge(holder, &budget));
  EXPECT_EQ(leaf->getPurgeCursor(), 0);
  leaf->setBusy(false);
}

// What a loaded leaf of a class extent costs the memory budget: beside a
// leaf of an ID list, whose entries hold the ID alone, each entry adds its
// mark and its object pointer and nothing more (the mark shares the ID's
// word), up to one word of alignment for the whole array. Leaves of large
// extents are held by the budget by the thousand, so padding there decides
// how much of a tree fits.
TEST_F(VorIDIndexTest, ALoadedExtentLeafCostsTheBudgetItsIDsMarksAndPointersOnly) {
  auto charge = [](auto make) {
    const VorLong before = CVorRecyclable::FCacheUsed;
    TVorSwizzler<CVorCollection> node(make());
    return CVorRecyclable::FCacheUsed - before;
  };
  const VorLong extentLeaf = charge([] { return new CVorIDIndex; });
  const VorLong listLeaf = charge([] { return new CVorIDList; });
  const VorLong perEntry = VorLong(sizeof(VorMark) + sizeof(void*));
  EXPECT_GE(extentLeaf - listLeaf, CVorIDIndex::kCapacity * perEntry);
  EXPECT_LE(extentLeaf - listLeaf, CVorIDIndex::kCapacity * perEntry + VorLong(sizeof(void*)));
}

// An object that logs its ID each time recycling offers it a purge.
class LoggedThing : public CVorPersist {
 public:
  LoggedThing(VorObjectID id, std::vector<VorObjectID>* log) : fLog(log) { CVorRefCntID::setID(id); }
  bool purge(CVorSwizzler& holder, VorLong* goal) const override {
    fLog->push_back(getID());  // before: a purge that drops it destroys it
    return CVorPersist::purge(holder, goal);
  }
  void setDirtyBits(VorUShort state) {
    setFlags(VorUShort((getFlags() & ~CVorPersistBase::kDirtyMask) | state));
  }

 private:
  std::vector<VorObjectID>* fLog;
};

// The recycling state a test sets, put back afterwards.
struct SavedRecycling {
  VorLong goal = CVorRecyclable::GetRecycleGoal();
  VorDesperation level = CVorRecyclable::GetDesperation();
  ~SavedRecycling() {
    CVorRecyclable::SetRecycleGoal(goal);
    CVorRecyclable::SetDesperation(level);
  }
};

// A leaf whose four objects are all changed, held by the leaf alone: a
// round offers each its purge and drops none; the same round again is not
// walked until something changes what could go: an object turning clean
// (a commit or revert), one coming under the leaf (a load), or one that
// was held elsewhere (which keeps being asked until it is released).
TEST_F(VorIDIndexTest, ARoundOverDirtyObjectsIsNotWalkedAgainUntilSomethingCouldGo) {
  SavedRecycling saved;
  CVorRecyclable::SetRecycleGoal(std::numeric_limits<VorLong>::min());  // never reached
  std::vector<VorObjectID> log;
  TVorSwizzler<CVorIDIndex> leaf = Leaf({{1, 0x100}, {2, 0x108}, {3, 0x110}, {4, 0x118}});
  LoggedThing* things[4];
  auto entry = [&](VorLong i) { return static_cast<EVorEntryDirect*>(leaf->getEntry(i)); };
  for (VorLong i = 0; i < 4; ++i) {
    TVorSwizzler<LoggedThing> thing(new LoggedThing(VorObjectID(i + 1), &log));
    thing->setDirtyBits(kVorChanged);
    entry(i)->fPointer = thing.get();
    thing->setParent(leaf.get());
    things[i] = thing.get();
  }
  CVorSwizzler holder(leaf.get());
  VorLong budget = 1 << 20;
  auto round = [&](VorDesperation level) {
    log.clear();
    CVorRecyclable::SetDesperation(level);
    return leaf->purge(holder, &budget);
  };
  leaf->setPurgeCursor(2);
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{3, 4, 1, 2}));  // the round from the cursor
  EXPECT_EQ(leaf->getPurgeCursor(), 2);                    // a whole round ends where it began
  // Dirty objects stay at every level: no level walks them again.
  for (VorDesperation level : {kVorDesperationNone, kVorDesperationSome, kVorDesperationHigh}) {
    EXPECT_FALSE(round(level));
    EXPECT_TRUE(log.empty()) << "level " << level;
    EXPECT_EQ(leaf->getPurgeCursor(), 2);
  }
  EXPECT_EQ(budget, 1 << 20);

  // Object 2 is written: the next round offers it again, and it goes.
  things[1]->setDirtyBits(0);
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{3, 4, 1, 2}));
  EXPECT_EQ(entry(1)->fPointer, nullptr);
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_TRUE(log.empty());

  // Object 3 turns clean while someone else holds it: it cannot go, and is
  // asked again in every round (alone) until it is let go.
  TVorSwizzler<CVorPersistBase> elsewhere(things[2]);
  things[2]->setDirtyBits(0);
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{3, 4, 1}));
  for (int again = 0; again < 2; ++again) {
    EXPECT_FALSE(round(kVorDesperationNone));
    EXPECT_EQ(log, (std::vector<VorObjectID>{3}));
  }
  elsewhere = nullptr;
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{3}));
  EXPECT_EQ(entry(2)->fPointer, nullptr);
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_TRUE(log.empty());

  // A clean object read into entry 1 comes under the leaf: offered, gone.
  TVorSwizzler<LoggedThing> loaded(new LoggedThing(2, &log));
  entry(1)->fPointer = loaded.get();
  loaded->setParent(leaf.get());
  loaded = nullptr;
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{4, 1, 2}));
  EXPECT_EQ(entry(1)->fPointer, nullptr);

  // A budget used up by a purge ends the round there, as ever, and the
  // next round starts at that entry.
  things[3]->setDirtyBits(0);
  CVorRecyclable::SetRecycleGoal(std::numeric_limits<VorLong>::max());  // reached by any purge
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{4}));
  EXPECT_EQ(budget, 0);
  EXPECT_EQ(leaf->getPurgeCursor(), 3);
  budget = 1 << 20;
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{1}));  // from entry 3 on: only object 1 is left
  EXPECT_EQ(leaf->getPurgeCursor(), 3);
  // The last object reverted: the leaf, emptied, goes from desperation 1 on
  // (a round remembered at desperation 0 does not hold at 1).
  CVorRecyclable::SetRecycleGoal(std::numeric_limits<VorLong>::min());
  things[0]->setDirtyBits(0);
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_EQ(log, (std::vector<VorObjectID>{1}));
  EXPECT_FALSE(round(kVorDesperationNone));
  EXPECT_TRUE(log.empty());
  CVorIDIndex* raw = leaf.get();
  leaf = nullptr;  // the holder alone keeps the leaf now
  CVorRecyclable::SetDesperation(kVorDesperationSome);
  EXPECT_TRUE(raw->purge(holder, &budget));
  EXPECT_EQ(holder, nullptr);
}

TEST_F(VorIDIndexTest, TheKeyManagerServesKeysOnTheOrdersFirstTag) {
  const CVorOrder saved = CVorMetaClassBase::FSysOrder;
  constexpr VorTag kX = 0x5AC00078u;
  CVorOrder order;
  order.addTag(kX);
  CVorMetaClassBase::FSysOrder = order;
  bool served = false;
  CVorIDIndex::KeyManager(&served, kVorCanServeSelector, nullptr, nullptr, nullptr);
  EXPECT_TRUE(served);
  TVorSwizzler<CVorKey> onOrder(new TVorTypeKey<PVorLongType>(kX, 3));
  served = false;
  CVorIDList::KeyManager(&served, kVorCanServeSelector, onOrder.get(), nullptr, nullptr);
  EXPECT_TRUE(served);
  onOrder->setFlag(kVorKeyCannotPosition, true);
  CVorIDList::KeyManager(&served, kVorCanServeSelector, onOrder.get(), nullptr, nullptr);
  EXPECT_FALSE(served);
  // Another single key goes to the collection manager, which serves only
  // AND keys.
  TVorSwizzler<CVorKey> other(new CVorIDKey(5));
  served = true;
  CVorIDIndex::KeyManager(&served, kVorCanServeSelector, other.get(), nullptr, nullptr);
  EXPECT_FALSE(served);
  CVorMetaClassBase::FSysOrder = saved;
  // The ID index makes an ID key for an entry ('vgek': the ID is the
  // entry's first field).
  EVorEntryDirect entry;
  entry.fID = 77;
  TVorSwizzler<CVorKey> key;
  CVorIDIndex::KeyManager(&key, kVorGetEntryKeySelector, &entry, nullptr, nullptr);
  ASSERT_NE(dynamic_cast<CVorIDKey*>(key.get()), nullptr);
  EXPECT_EQ(static_cast<CVorIDKey*>(key.get())->getObjectID(), 77);
}

}  // namespace
