// Set objects: the class and its record, a set object standing alone in a
// database (stored, reopened, walked, removed) and the sets' start-up row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "objects/VorClassIDMap.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"
#include "tests/database/support/VorDatabaseTestSupport.h"
#include "tests/database/support/VorExportTestSupport.h"
#include "tests/support/VorFailure.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "query/VorTypedKey.h"
#include "tests/values/support/VorSetKinds.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIterator.h"
#include "values/sets/VorSetMember.h"
#include "values/sets/VorSetObject.h"

namespace {

// The walk helpers shared by the tests below. Both start at the iterator's current object and step
// until the swizzler comes back null, without a reset, so a walked iterator is left at its end.
class VorSetObjectTest : public VorSetTest {
 protected:
  // Takes a null iterator as an empty walk, so a missing iterator shows up as a mismatch in the
  // caller's comparison rather than as a crash. Values has no such guard and needs a real
  // iterator.
  static std::vector<VorObjectID> Walk(CVorIterator* it) {
    std::vector<VorObjectID> ids;
    if (it == nullptr) return ids;
    TVorSwizzler<CVorPersistBase> object;
    it->currentObject(object);
    while (object != nullptr) {
      ids.push_back(object->getID());
      it->nextObject(object);
    }
    return ids;
  }
  static std::vector<VorLong> Values(CVorIterator* it) {
    std::vector<VorLong> values;
    TVorSwizzler<CVorPersistBase> object;
    it->currentObject(object);
    while (object != nullptr) {
      // The cast is unchecked, so this helper is for sets whose members are VorSetElement objects.
      values.push_back(static_cast<VorSetElement*>(object.get())->fValue);
      it->nextObject(object);
    }
    return values;
  }
};

TEST(VorSetObjectClass, ClassRecordAndFactoryRow) {
  CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(CVorSet::kClassID);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->getName(), "CVorSet");
  // Compares the pointers: the meta class must hold the very list that the static FMembers names,
  // not an equal copy.
  EXPECT_EQ(meta->getMemberList(), CVorSet::FMembers);
  EXPECT_EQ(meta->getFactory(), &CVorSet::New);
  EXPECT_GT(meta->getIndexCount(), 0) << "the object-ID index";
  ASSERT_NE(CVorSet::FMembers, nullptr);
  CVorMember* set = CVorSet::FMembers->getEmbeddedMemberByTag(EVorSet::kSetTag);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getDataType(), kVorSetDataType);
  EXPECT_STREQ(set->getName(), "Set");
  EXPECT_NE(CVorSet::FMembers->getEmbeddedMemberByTag(kVorObjectIDTag), nullptr) << "the persistent base's members";

  // GetByDataType hands back a new member that the caller owns. The offset 12 and the tag are
  // arbitrary values that must come out of the member unchanged.
  std::unique_ptr<CVorMember> made(CVorMember::GetByDataType(kVorSetDataType, 12, 0xEEC00077u, "Made"));
  ASSERT_NE(dynamic_cast<CVorSetMember*>(made.get()), nullptr);
  EXPECT_EQ(made->getOffset(), 12);
  EXPECT_EQ(made->getTag(), 0xEEC00077u);

  CVorSwizzler fresh;
  CVorSet::New(fresh);
  auto* object = static_cast<CVorSet*>(fresh.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getClassID(), CVorSet::kClassID);
  // The embedded set must point back at the object that contains it, even when the object comes
  // from the factory without a database or an element class.
  EXPECT_EQ(object->set().getOwner(), object);
  EXPECT_EQ(object->set().getObjClassID(), kVorPersistID);
  EXPECT_TRUE(object->set().countsUses());
  EXPECT_EQ(object->getChildOffset(nullptr), 0);
  // Old files name the query class by -9.
  EXPECT_EQ(CVorClassIDMap::Old2New(-9), VorLong(0x88000009u));
}

TEST(VorSetObjectClass, TheStartUpStepInstallsAndTakesAwayTheSetCallbacks) {
  // Fatal checks, because the null checks further down mean something only if the callbacks were
  // installed beforehand.
  ASSERT_EQ(EVorSet::AddInvertedToSetPtr, &EVorSet::AddInvertedToSet);
  ASSERT_EQ(EVorSet::RemoveInvertedFromSetPtr, &EVorSet::RemoveInvertedFromSet);
  ASSERT_EQ(EVorSet::WriteSetEntriesPtr, &VorWriteSetEntries);
  VorSetStaticInit(0, 0x7FFF);  // another priority: nothing
  EXPECT_NE(CVorSet::FMembers, nullptr);
  // With 0 as its first argument and this priority the step undoes the installation; the call with
  // 1 below does it again.
  VorSetStaticInit(0, 0xFFFF);
  EXPECT_EQ(EVorSet::AddInvertedToSetPtr, nullptr);
  EXPECT_EQ(EVorSet::RemoveInvertedFromSetPtr, nullptr);
  EXPECT_EQ(EVorSet::WriteSetEntriesPtr, nullptr);
  EXPECT_EQ(CVorSet::FMembers, nullptr);
  // The factory rows for both data types go away with the callbacks, so asking for either kind of
  // member now fails instead of returning null.
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(kVorSetDataType, 0, 0, "Set"); }), "OS Error!");
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(kVorPseudoSetDataType, 0, 0, "Rel"); }),
            "OS Error!");
  // The callbacks and FMembers are static and shared with the other tests in the process, so they
  // must be put back. The checks since the removal are EXPECTs for that reason: a failed ASSERT
  // would leave the test before this line.
  VorSetStaticInit(1, 0xFFFF);
  EXPECT_EQ(EVorSet::AddInvertedToSetPtr, &EVorSet::AddInvertedToSet);
  EXPECT_EQ(EVorSet::RemoveInvertedFromSetPtr, &EVorSet::RemoveInvertedFromSet);
  EXPECT_EQ(EVorSet::WriteSetEntriesPtr, &VorWriteSetEntries);
  ASSERT_NE(CVorSet::FMembers, nullptr);
  EXPECT_NE(CVorSet::FMembers->getEmbeddedMemberByTag(EVorSet::kSetTag), nullptr);
}

TEST_F(VorSetObjectTest, AHundredMembersStoredReopenedAndWalked) {
  TVorSwizzler<CVorSet> set(new CVorSet(kVorSetElementID, 0, kVorSetValueTag));
  db->addObject(set, false, nullptr);
  std::vector<std::pair<VorLong, VorObjectID>> model;
  for (int i = 0; i < 100; ++i) {
    // 37 and 100 share no factor, so the values 0 to 99 turn up once each but out of order: 0, 37,
    // 74, 11 and so on. The sorted order therefore has to come from the set.
    TVorSwizzler<VorSetElement> e = Element(VorLong((i * 37) % 100));
    ASSERT_EQ(set->set().addToSet(e), 1);
    model.push_back({e->fValue, e->getID()});
  }
  // Pairs sort by value first and by ID second, which gives the order expected from a set sorted
  // on the value tag.
  std::sort(model.begin(), model.end());
  // The ID is what finds the set again after reopening, so it is taken while the object is still
  // held.
  const VorObjectID setID = set->getID();
  set = nullptr;
  Reopen();
  DefineSetClasses(db);
  TVorSwizzler<CVorPersistBase> found = Load(CVorSet::kClassID, setID);
  // A plain pointer into the object that found holds; it is valid through found and is not used
  // once found is cleared.
  auto* back = dynamic_cast<CVorSet*>(found.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->set().getCount(), 100);
  EXPECT_EQ(back->set().getObjClassID(), kVorSetElementID);
  std::vector<VorObjectID> want;
  for (auto& entry : model) want.push_back(entry.second);
  TVorSwizzler<CVorIterator> it;
  back->getIterator(it, EVorSet::kSetTag, true, 0);
  EXPECT_EQ(Walk(it), want);
  // The same iterator variable is filled again for the backward walk, which must give the exact
  // reverse.
  std::reverse(want.begin(), want.end());
  back->getIterator(it, EVorSet::kSetTag, false, 0);
  EXPECT_EQ(Walk(it), want);
  // With a key and the set's own order: the values from 90 up.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 90));
  // With the values 0 to 99 in the set, "90 or greater" leaves ten members, 90 to 99.
  key->setOperation(kVorGreaterOrEqual);
  CVorOrder byValue;
  byValue.addTag(kVorSetValueTag);
  back->getIterator(it, EVorSet::kSetTag, key.get(), &byValue, true, 0);
  EXPECT_EQ(Values(it), (std::vector<VorLong>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
  it = nullptr;

  // Removed, it takes its tree along; its members held no other use, so
  // they leave with their last one.
  db->removeObject(back, false);
  found = nullptr;
  ASSERT_NE(db->commit(0, false, nullptr), 0);
  // Checked after the commit, for the set itself and for the members with the lowest and the
  // highest value.
  EXPECT_EQ(Load(CVorSet::kClassID, setID), nullptr);
  EXPECT_EQ(Load(kVorSetElementID, model.front().second), nullptr);
  EXPECT_EQ(Load(kVorSetElementID, model.back().second), nullptr);
}

// A file holding set objects is cloned into another database and
// converted to a format without object versions; the sets come through
// both with their members in order.
TEST_F(VorSetObjectTest, CloneAndConvertKeepTheSets) {
  // Two sets over the same elements: the null tag leaves this one without a value to sort by,
  // while the other sorts by value.
  TVorSwizzler<CVorSet> byID(new CVorSet(kVorSetElementID, 0, kVorNullTag));
  TVorSwizzler<CVorSet> byValue(new CVorSet(kVorSetElementID, 0, kVorSetValueTag));
  db->addObject(byID, false, nullptr);
  db->addObject(byValue, false, nullptr);
  std::vector<std::pair<VorLong, VorObjectID>> model;
  for (int i = 0; i < 40; ++i) {
    // 40 elements share 13 values: 0 occurs four times (i = 0, 13, 26, 39) and the others three
    // times. Equal values must not push members out of the sorted set.
    TVorSwizzler<VorSetElement> e = Element(VorLong((i * 7) % 13));
    ASSERT_EQ(byID->set().addToSet(e), 1);
    ASSERT_EQ(byValue->set().addToSet(e), 1);
    model.push_back({e->fValue, e->getID()});
  }
  // Must run before the sort below. The model is still in creation order here, which matches ID
  // order as long as newer elements get higher IDs.
  std::vector<VorObjectID> inIDOrder;
  for (auto& m : model) inIDOrder.push_back(m.second);
  // Elements with equal values fall back to their IDs, so the expected order is fixed in spite of
  // the duplicates.
  std::sort(model.begin(), model.end());
  std::vector<VorObjectID> inValueOrder;
  for (auto& m : model) inValueOrder.push_back(m.second);
  const VorObjectID idSet = byID->getID(), valueSet = byValue->getID();
  byID = nullptr;
  byValue = nullptr;
  ASSERT_NE(db->commit(0, false, nullptr), 0);

  // A failed ASSERT in here leaves just the lambda; the test itself goes on with the next step.
  // The trace names the database that failed.
  auto check = [&](CVorDatabase* database, const char* where) {
    SCOPED_TRACE(where);
    for (auto [id, want] : {std::make_pair(idSet, inIDOrder), std::make_pair(valueSet, inValueOrder)}) {
      TVorSwizzler<CVorPersistBase> found = Load(database, CVorSet::kClassID, id);
      auto* set = dynamic_cast<CVorSet*>(found.get());
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->set().getCount(), 40);
      TVorSwizzler<CVorIterator> it;
      set->getIterator(it, EVorSet::kSetTag, true, 0);
      EXPECT_EQ(Walk(it), want);
      CVorSwizzler first;
      // Walk has run the iterator to its end, so it must be reset before it can give the first
      // member again.
      it->reset();
      it->currentObject(first);
      ASSERT_NE(first.get(), nullptr);
      // Matching IDs alone would not show this: a clone's members must belong to the clone and not
      // to the source database.
      EXPECT_EQ(static_cast<CVorPersistBase*>(first.get())->getDatabase(), database);
    }
  };
  TVorSwizzler<CVorIterator> walk;
  db->clone(second, walk, 0xFFFFFFFFu);
  ASSERT_EQ(walk, nullptr);
  // The source is checked as well, to show that cloning left its sets as they were.
  check(db, "the source");
  check(second, "the clone");

  VorConvertToUnversionedObjects(db.get());
  EXPECT_FALSE(db->getInputFormat()->fObjectsHaveVersion);
  // Read again from the file (the test classes live in the database's
  // table only until it is read again: they are defined again).
  db->revert(true, nullptr);
  DefineSetClasses(db);
  check(db, "converted and read again");
}

}  // namespace

// --- set entries through a filter stream ---------------------------------------------

class VorSetEntriesTest : public VorSetObjectTest {
 protected:
  // Writes the set's record through a fresh filter, which is then opened
  // for reading; the bytes stay in the filter's stream.
  static void Export(const EVorSet& set, VorRecordFilter& filter) {
    filter.open(CVorDatabaseBase::kWriteOnly);
    set.writeObject(&filter, 0);
    filter.close();
    filter.open(CVorDatabaseBase::kReadOnly);
  }
  // The 4-byte number at `at` of the filter's bytes, read and written.
  static uint32_t NumberAt(VorRecordFilter& filter, size_t at) {
    uint32_t number = 0;
    // Copied with memcpy because `at` may be unaligned. Nothing checks the range, so callers must
    // keep at + 4 within the bytes.
    std::memcpy(&number, filter.inner().bytes.data() + at, 4);
    return number;
  }
  static void SetNumberAt(VorRecordFilter& filter, size_t at, uint32_t number) {
    std::memcpy(filter.inner().bytes.data() + at, &number, 4);
  }
};

TEST_F(VorSetEntriesTest, SortedAndRandomSetsComeBackWithTheirMembersOrderAndCounts) {
  TVorSwizzler<CVorSet> sorted(new CVorSet(kVorSetElementID, 0, kVorSetValueTag));
  db->addObject(sorted, false, nullptr);
  TVorSwizzler<VorSetHolder> random = Holder(VorRandom(VorIDListSet()));
  // A fixed seed makes the draws the same on each run. Values may repeat among the 100 draws, and
  // each element must still be added.
  std::mt19937 rng(3001);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(sorted->set().addToSet(Element(VorLong(rng() % 1000))), 1);
  }
  for (int i = 0; i < 40; ++i) ASSERT_EQ(random->fSet.addToSet(Element(VorLong(i))), 1);
  struct Case {
    EVorSet* set;
    VorLong count;
  };
  for (const Case& c : {Case{&sorted->set(), 100}, Case{&random->fSet, 40}}) {
    SCOPED_TRACE(c.count);
    // The expected order is read from the source set itself, so the comparison also works for the
    // random set, whose order the test does not predict.
    const std::vector<VorObjectID> want = EntryIDs(*c.set);
    // Keeps two empty lists from passing as equal.
    ASSERT_EQ(want.size(), size_t(c.count));
    VorRecordFilter filter;
    Export(*c.set, filter);
    // A second owner of the same kind in the same database takes them.
    TVorSwizzler<VorSetHolder> other = Holder(c.set == &random->fSet ? VorRandom(VorIDListSet())
                                                                     : VorLongSortedSet());
    // The receiving set starts empty and gets its members through the filter alone; its kind was
    // chosen above to match the source.
    other->fSet.readObject(&filter, 0);
    EXPECT_EQ(other->fSet.getCount(), c.count);
    EXPECT_EQ(EntryIDs(other->fSet), want) << "more than three leaves, filled in stream order";
    EXPECT_EQ(filter.inner().getMark(), filter.inner().getLength()) << "the whole list read";
  }
}

TEST_F(VorSetEntriesTest, AnEmptyOrClasslessSetWritesNoList) {
  for (VorClassID element : {kVorSetElementID, VorClassID(0)}) {
    EVorSet set(nullptr, element, CVorIDList::kClassID, kVorNullTag, false, false, false);
    // Set by hand, since no members are added here. The 3 must come back from the record although
    // no list follows it.
    if (element == 0) set.fCount = 3;  // a count without a class travels alone
    VorRecordFilter filter;
    Export(set, filter);
    // Taken before reading, so the mark can be compared with exactly what the export wrote.
    const size_t length = filter.inner().bytes.size();
    EVorSet back(nullptr, 0, CVorIDList::kClassID, kVorNullTag, false, false, false);
    back.readObject(&filter, 0);
    EXPECT_EQ(back.getCount(), set.fCount);
    EXPECT_EQ(filter.inner().getMark(), length) << "no list written, none read";
  }
}

TEST_F(VorSetEntriesTest, ARecordCountThatDiffersFromItsListIsRefused) {
  TVorSwizzler<VorSetHolder> holder = Holder(VorIDListSet());
  for (int i = 0; i < 5; ++i) ASSERT_EQ(holder->fSet.addToSet(Element(VorLong(i))), 1);
  VorRecordFilter filter;
  Export(holder->fSet, filter);
  std::vector<uint8_t>& bytes = filter.inner().bytes;
  // The record's count is the first item (4 bytes) after the head's.
  size_t countAt = 0;
  bool found = false;
  // Steps byte by byte because the count need not be aligned, and takes the first match for 5. The
  // bound keeps NumberAt inside the bytes, also when there are fewer than four.
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    if (NumberAt(filter, at) == 5u) {
      countAt = at;
      found = true;
      break;
    }
  }
  // A separate flag is needed because 0 is itself a possible offset.
  ASSERT_TRUE(found);
  // The list keeps its five entries while the count claims one more, one fewer, or the largest
  // signed 32-bit number.
  for (uint32_t count : {6u, 4u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(count);
    SetNumberAt(filter, countAt, count);
    // The previous pass left the mark where its read failed, so each pass rewinds to the start of
    // the record.
    filter.inner().setMark(0);
    TVorSwizzler<VorSetHolder> other = Holder(VorIDListSet());
    VorExpectFails([&] { other->fSet.readObject(&filter, 0); }, "Bad set record!");
    // Even with the count at 4, where the list holds enough entries, the set must stay empty.
    EXPECT_TRUE(EntryIDs(other->fSet).empty()) << "nothing read past the record";
  }
}

TEST_F(VorSetEntriesTest, AnErrorOfAnEntryWriteClosesTheListAndReachesTheCaller) {
  TVorSwizzler<VorSetHolder> holder = Holder(VorIDListSet());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(holder->fSet.addToSet(Element(VorLong(i))), 1);
  // A stream whose writes fail once the list is open.
  struct Failing : VorBytesStream {
    void openList(VorTag tag) override {
      VorBytesStream::openList(tag);
      // Set after the base call, so the opening itself succeeds and the first write of an entry is
      // what fails.
      fail = true;
    }
    void closeList() override {
      // Counted before passing the call on, so the list is really closed as well as recorded.
      ++closed;
      VorBytesStream::closeList();
    }
    void writeChunk(const void* data, VorLong n, VorTag tag) override {
      if (fail) throw kVorTestFilterError;
      VorBytesStream::writeChunk(data, n, tag);
    }
    bool fail = false;
    int closed = 0;
  };
  Failing stream;
  stream.open(CVorDatabaseBase::kWriteOnly);
  // Stays 0 if nothing is thrown, which then fails the comparison below.
  VorCode caught = 0;
  try {
    VorWriteSetEntries(&holder->fSet, &stream);
  } catch (VorCode code) {
    caught = code;
  }
  EXPECT_EQ(caught, kVorTestFilterError);
  // Exactly one close: the list is neither left open by the error nor closed twice.
  EXPECT_EQ(stream.closed, 1);
  // Asks the stream's own state as well as the counter: counting items must fail because no list
  // is open any more.
  EXPECT_EQ(VorFailureMessage([&] { stream.countItems(); }), "No list is open!");
}
