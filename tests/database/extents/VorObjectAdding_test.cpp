// Adding objects to a database: IDs, file places, the indexes of a class
// hierarchy, object counts, what a failing add leaves, and the requests
// made while an add runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorTypeMember.h"
#include "support/VorFailure.h"
#include "runtime/VorError.h"
#include "text/VorString.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIndexID.h"

namespace {

// The three classes form the fixture's hierarchy. A count of kA with its second argument true
// takes in the objects of kB and kC as well.
constexpr VorClassID kA = kVorObjA;
constexpr VorClassID kB = kVorObjB;
constexpr VorClassID kC = kVorObjC;
// No class is defined under this ID until a test calls Define(kUnknown), so an add of such an
// object fails up to that moment and can succeed after it.
constexpr VorClassID kUnknown = 0x7E5A00F0u;
constexpr VorTag kIDTag = kVorObjIDTag;

}  // namespace

using VorObjectAddingTest = VorObjectTest;

TEST_F(VorObjectAddingTest, AddedObjectsGetIDsAndPlacesAndAreFoundAgainAfterAReopen) {
  std::vector<TVorSwizzler<VorNestingThing>> things;
  const VorClassID classes[] = {kA, kB, kA, kC, kB, kA};
  for (VorClassID c : classes) things.push_back(Add(c));
  std::vector<VorObjectID> ids;
  for (auto& t : things) {
    EXPECT_NE(t->getID(), 0);
    EXPECT_NE(t->getMark(), 0u) << "the ID leaf gives the object its file place";
    ids.push_back(t->getID());
  }
  // Distinct IDs, in the order of the adds.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
  // The adds ran A, B, A, C, B, A, so positions 0, 2 and 5 belong to A, 1 and 4 to B, and 3 to C.
  // Each extent must list just its own class's objects.
  const std::vector<VorObjectID> inA{ids[0], ids[2], ids[5]}, inB{ids[1], ids[4]}, inC{ids[3]};
  EXPECT_EQ(IDs(kA), inA);
  EXPECT_EQ(IDs(kB), inB);
  EXPECT_EQ(IDs(kC), inC);
  EXPECT_EQ(db->getObjectCount(kA, false), 3);
  // With subclasses included the count is 3 + 2 + 1 = 6; the call before it leaves B and C out.
  EXPECT_EQ(db->getObjectCount(kA, true), 6);
  EXPECT_TRUE(db->getHeaderDirty());
  // The references are dropped before the reopen so that the checks below rest on what the file
  // holds and not on objects still kept here.
  things.clear();
  Reopen();
  EXPECT_EQ(IDs(kA), inA);
  EXPECT_EQ(IDs(kB), inB);
  EXPECT_EQ(IDs(kC), inC);
  EXPECT_EQ(db->getObjectCount(kB, false), 2);
  EXPECT_EQ(db->getObjectCount(kC, false), 1);
  EXPECT_EQ(db->getObjectCount(kA, true), 6);
  // The ID counter was stored with them: a new object follows the others.
  EXPECT_GT(Add(kC)->getID(), ids.back());
}

// The first add files an object that brings its own ID; the second meets an object that has a file
// place already and must change nothing, whatever its second argument.
TEST_F(VorObjectAddingTest, AStoredObjectIsLeftAloneAndAnIDGivenBeforeIsKept) {
  TVorSwizzler<VorNestingThing> preset(new VorNestingThing(kA));
  preset->setID(500);
  db->addObject(preset, false, nullptr);
  EXPECT_EQ(preset->getID(), 500);
  commit();
  // The commit has to leave the header clean first, otherwise a dirty header after the second add
  // would prove nothing.
  ASSERT_FALSE(db->getHeaderDirty());
  const VorObjectID next = db->getNextObjectID();
  db->addObject(preset, true, nullptr);
  EXPECT_FALSE(db->getHeaderDirty());
  EXPECT_EQ(db->getNextObjectID(), next);
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{500});
  EXPECT_EQ(db->getObjectCount(kA, false), 1);
}

// An object the application gives an ID moves the counter past it; one
// with an ID below the counter that an object has already is refused
// before anything changes. Once, an added 3 left the counter at 1 and the
// engine handed out 3 again: two objects with one ID, one of them lost to
// a search by ID.
TEST_F(VorObjectAddingTest, GivenIDsMoveTheCounterAndAnIDInUseIsRefused) {
  // Returns the object so that a caller can look at its ID or mark after the add; callers
  // interested only in the counter drop it.
  auto withID = [&](VorClassID classID, VorObjectID id) {
    TVorSwizzler<VorNestingThing> thing(new VorNestingThing(classID));
    thing->setID(id);
    db->addObject(thing, false, nullptr);
    return thing;
  };
  // Adding 3 moves the counter to 4, so the engine's next three are 4, 5 and 6, with 5 going to B.
  // Adding 10 then moves it from 7 to 11, which the next engine add takes, leaving 12.
  withID(kA, 3);
  std::vector<VorObjectID> engine;
  for (int i = 0; i < 3; ++i) engine.push_back(Add(i == 1 ? kB : kA)->getID());
  EXPECT_EQ(engine, (std::vector<VorObjectID>{4, 5, 6}));
  withID(kC, 10);
  EXPECT_EQ(Add(kA)->getID(), 11);
  // A given ID below the counter must not pull it back: after 8 is stored the next ID is still 12.
  withID(kB, 8);  // below the counter, free
  EXPECT_EQ(db->getNextObjectID(), 12);
  // Taken, in the class itself or in another class of the file.
  const struct {
    VorClassID classID;
    // IDs 3 and 11 clash within A itself. The others clash across classes: 5 and 8 are held by B
    // and asked for in A and C, and 10 is held by C and asked for in B.
    VorObjectID id;
  } taken[] = {{kA, 3}, {kA, 5}, {kC, 8}, {kB, 10}, {kA, 11}};
  for (const auto& t : taken) {
    SCOPED_TRACE("ID " + std::to_string(t.id));
    TVorSwizzler<VorNestingThing> refused(new VorNestingThing(t.classID));
    refused->setID(t.id);
    VorExpectFails([&] { db->addObject(refused, false, nullptr); }, "An added object has an ID in use already!");
    EXPECT_EQ(refused->getMark(), 0u);
    // The seven are 3, 4, 6 and 11 in A, 5 and 8 in B, and 10 in C; a refusal that came after the
    // object was counted would show here.
    EXPECT_EQ(db->getObjectCount(kA, true), 7);
  }
  EXPECT_EQ(db->getNextObjectID(), 12);
  const std::vector<VorObjectID> inA{3, 4, 6, 11};
  EXPECT_EQ(IDs(kA), inA);
  Reopen();
  EXPECT_EQ(IDs(kA), inA);
  EXPECT_EQ(IDs(kB), (std::vector<VorObjectID>{5, 8}));
  EXPECT_EQ(IDs(kC), std::vector<VorObjectID>{10});
  // The loop does not track which class holds an ID, so it asks each class in turn and is content
  // with one hit.
  for (VorObjectID id : {3, 4, 5, 6, 8, 10, 11}) EXPECT_NE(Load(kA, id) != nullptr || Load(kB, id) != nullptr ||
                                                             Load(kC, id) != nullptr, false) << id;
  EXPECT_EQ(Add(kA)->getID(), 12);
  // A removed object's ID may be given again.
  TVorSwizzler<CVorPersistBase> four = Load(kA, 4);
  ASSERT_NE(four, nullptr);
  db->removeObject(four, false);
  // ID 4 left A just before, so C may take it although it lies far below the counter. The extent
  // then reads 4, 10: it is ordered by ID, not by time of adding.
  EXPECT_EQ(withID(kC, 4)->getMark() != 0u, true);
  EXPECT_EQ(IDs(kC), (std::vector<VorObjectID>{4, 10}));
}

// A header whose next ID (offset 16) lies at or below the IDs in use, as
// this engine wrote through that fault, still opens; the first ID handed
// out afterwards lies past every stored one.
TEST_F(VorObjectAddingTest, AStoredNextIDAtOrBelowTheStoredIDsIsRaisedPastThem) {
  // With IDs 1 to 6 in use, 1 is the lowest of them, 4 lies in their midst, 6 is the largest, and
  // 0 is below them all.
  for (VorObjectID stored : {VorObjectID(1), VorObjectID(4), VorObjectID(6), VorObjectID(0)}) {
    SCOPED_TRACE("stored next ID " + std::to_string(stored));
    // Each pass deletes the file and builds it anew, so that the header bytes patched in one pass
    // cannot carry over into the next.
    db->close(false);
    db = nullptr;
    std::remove(path("catalogue.db").c_str());
    db = new CVorDatabase();
    ASSERT_EQ(db->open(CVorString(path("catalogue.db").c_str()), CVorDatabaseBase::kReadWrite, true), 0);
    DefineAll();
    for (VorClassID c : {kA, kB, kA, kC, kB, kA}) Add(c);  // 1 .. 6, the largest in A
    commit();
    // The database is closed and released before the bytes are patched, so the new value is first
    // met by the open that follows.
    db->close(false);
    db = nullptr;
    {
      std::FILE* file = std::fopen(path("catalogue.db").c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      unsigned char bytes[4];
      ASSERT_EQ(std::fseek(file, 16, SEEK_SET), 0);
      ASSERT_EQ(std::fread(bytes, 1, 4, file), 4u);
      // The value 7 has a single byte that is not zero, so its position gives the byte order of
      // the file: last for big-endian, first for little-endian.
      const bool big = bytes[3] == 7;
      ASSERT_TRUE(big || bytes[0] == 7) << "the stored next ID is 7";
      // i counts from the least significant byte, which goes to index 3 in a big-endian file and
      // to index 0 otherwise. A stored 4 thus becomes 00 00 00 04 or 04 00 00 00.
      for (int i = 0; i < 4; ++i) bytes[big ? 3 - i : i] = uint8_t(VorULong(stored) >> (8 * i));
      // The seek goes back over the four bytes just read, and C also requires a reposition between
      // reading and writing on a stream opened for update.
      ASSERT_EQ(std::fseek(file, 16, SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(bytes, 1, 4, file), 4u);
      std::fclose(file);
    }
    db = new CVorDatabase();
    ASSERT_EQ(db->open(CVorString(path("catalogue.db").c_str()), CVorDatabaseBase::kReadWrite, false), 0);
    DefineAll();
    // The largest stored ID, 6, belongs to A while this add is for B, so raising the counter must
    // look beyond the class being added to.
    EXPECT_EQ(Add(kB)->getID(), 7);
    EXPECT_EQ(Add(kC)->getID(), 8);
    Reopen();
    EXPECT_EQ(IDs(kA), (std::vector<VorObjectID>{1, 3, 6}));
    EXPECT_EQ(IDs(kB), (std::vector<VorObjectID>{2, 5, 7}));
    EXPECT_EQ(IDs(kC), (std::vector<VorObjectID>{4, 8}));
    EXPECT_EQ(db->getNextObjectID(), 9);
  }
}

TEST_F(VorObjectAddingTest, AnInheritedIndexIsFilledInItsOwnersTree) {
  // The second argument names the class whose tree the index fills. Every class has its ID index
  // at position 0, so these become index 1.
  AddIDListIndex(kA, kA);
  AddIDListIndex(kB, kA);
  // C's second index is switched off (Owner ID 0).
  AddIDListIndex(kC, 0);
  const VorObjectID a = Add(kA)->getID();
  const VorObjectID b1 = Add(kB)->getID();
  const VorObjectID b2 = Add(kB)->getID();
  const VorObjectID c = Add(kC)->getID();
  // B's objects are filed in A's tree beside A's own, while C's object is missing because its
  // index is switched off.
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{a, b1, b2}));
  EXPECT_TRUE(IDs(kB, 1).empty()) << "B's copy of the index keeps no tree of its own";
  EXPECT_TRUE(IDs(kC, 1).empty());
  EXPECT_EQ(Entry(kC)->fIndices[1].fMark, 0u);
  EXPECT_EQ(db->getObjectCount(kC, false), 1) << "the skipped index does not count twice";
  EXPECT_EQ(IDs(kC), std::vector<VorObjectID>{c});
  Reopen();
  // The extra indexes are declared again after the reopen, before index 1 is read. C's is left out
  // because nothing below looks at it.
  AddIDListIndex(kA, kA);
  AddIDListIndex(kB, kA);
  EXPECT_EQ(IDs(kA, 1), (std::vector<VorObjectID>{a, b1, b2}));
  EXPECT_EQ(IDs(kB), (std::vector<VorObjectID>{b1, b2}));
  EXPECT_EQ(db->getObjectCount(kB, false), 2);
}

TEST_F(VorObjectAddingTest, AnAddThatCannotBeDoneFailsBeforeAnyIndexIsTouched) {
  // kOrphan is defined with a superclass that is never defined itself, so the add has to fail on
  // the way up the hierarchy and not at the object's own class.
  constexpr VorClassID kOrphan = 0x7E5A0010u, kMissingSuper = 0x7E5A0011u;
  constexpr VorClassID kOddIndex = 0x7E5A0012u;
  Define(kOrphan, kMissingSuper);
  Define(kOddIndex);
  CVorOrder order;
  order.addTag(kIDTag);
  // An index whose node class nobody registered.
  db->getMetaClass(kOddIndex)->addIndex(new CVorIndex(0x81C1F0F1u, kOddIndex, order));
  // This database gets no classes at all, so even kA, which the source database knows, is unknown
  // at the destination.
  TVorSwizzler<CVorDatabase> other(new CVorDatabase());
  struct Case {
    VorClassID classID;
    CVorDatabase* destination;
    const char* message;
  };
  const Case cases[] = {
      {kUnknown, nullptr, "Class not registered!"},
      {kOrphan, nullptr, "Class not registered!"},
      // The error names the class and the index class.
      {kOddIndex, nullptr, "Index class not registered! (class 0x7E5A0012, index class 0x81C1F0F1)"},
      // The destination does not know the class: nothing is stored there nor here.
      {kA, other.get(), "Class not registered!"},
  };
  for (const Case& c : cases) {
    TVorSwizzler<VorNestingThing> thing(new VorNestingThing(c.classID));
    VorExpectFails([&] { db->addObject(thing, false, c.destination); }, c.message);
    EXPECT_EQ(thing->getMark(), 0u) << std::hex << c.classID;
    EXPECT_EQ(thing->getParent(), nullptr);
    EXPECT_TRUE(IDs(c.classID).empty());
    // A negative count is accepted besides 0, since not all of these classes have an entry to
    // count in.
    EXPECT_LE(db->getObjectCount(c.classID, false), 0);
    // A failed add must also end the busy state. Requests made while an add runs are queued, so a
    // state left behind would make the next case wait instead of fail.
    EXPECT_FALSE(db->isAddRemoveBusy());
    EXPECT_EQ(CVorDatabaseBase::FAddRemoveState, 1);
  }
  // Neither the orphan nor its missing superclass was entered.
  EXPECT_EQ(Entry(kOrphan), nullptr);
  EXPECT_EQ(Entry(kMissingSuper), nullptr);
  // The database itself as destination is no other database.
  TVorSwizzler<VorNestingThing> here(new VorNestingThing(kA));
  db->addObject(here, false, db);
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{here->getID()});
}

TEST_F(VorObjectAddingTest, ANestedAddWaitsAndIsDoneBeforeTheOutermostAddReturns) {
  TVorSwizzler<VorNestingThing> inner(new VorNestingThing(kB));
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  VorObjectID idWhileQueued = 0;
  // Starts at 1 so that the 0 expected later can only come from the hook having run.
  VorMark markWhileQueued = 1;
  VorLong queuedWhileQueued = 0;
  // The hook runs inside addObject(outer), while the database is busy. Its captures are by
  // reference, so the values seen in mid-add can be checked after the call returns.
  outer->fDuringAdd = [&] {
    db->addObject(inner, false, nullptr);
    idWhileQueued = inner->getID();
    markWhileQueued = inner->getMark();
    queuedWhileQueued = *db->queuedAddsField();
  };
  db->addObject(outer, false, nullptr);
  EXPECT_NE(idWhileQueued, 0) << "a queued object has its ID at once";
  EXPECT_EQ(markWhileQueued, 0u) << "but it waits for the outer add to end";
  EXPECT_EQ(queuedWhileQueued, 1);
  EXPECT_EQ(*db->queuedAddsField(), 0);
  EXPECT_NE(inner->getMark(), 0u);
  EXPECT_EQ(IDs(kB), std::vector<VorObjectID>{idWhileQueued});
  EXPECT_EQ(db->getObjectCount(kA, true), 2);
}

TEST_F(VorObjectAddingTest, AnAddOnASecondDatabaseDuringAnAddRunsAtOnceWithItsOwnNestedAdds) {
  TVorSwizzler<CVorDatabase> second(new CVorDatabase());
  CVorString file(path("second.db").c_str());
  ASSERT_EQ(second->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  // The constructor is handed the second database, so the pointer is not kept here. Without this
  // definition the adds of kA there would fail as not registered.
  new CVorMetaClass(kA, 0, "TestClass", CVorPersistBase::FMembers, nullptr, nullptr, second.get(),
                    false);
  TVorSwizzler<VorNestingThing> there(new VorNestingThing(kA));
  TVorSwizzler<VorNestingThing> thereToo(new VorNestingThing(kA));
  // The second database's own nested add waits for its own outermost add.
  there->fDuringAdd = [&] { second->addObject(thereToo, false, nullptr); };
  VorMark markDuringOuter = 0;
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  outer->fDuringAdd = [&] {
    // This call finds its own database idle though db is busy, so it stores `there`, queues
    // thereToo from the inner hook, and drains that queue before it returns to this hook.
    second->addObject(there, false, nullptr);
    markDuringOuter = there->getMark();
    EXPECT_NE(thereToo->getMark(), 0u) << "drained by the second database's own request";
  };
  db->addObject(outer, false, nullptr);
  EXPECT_NE(markDuringOuter, 0u);
  EXPECT_EQ(*second->queuedAddsField(), 0);
  EXPECT_EQ(second->getObjectCount(kA, false), 2);
  EXPECT_EQ(db->getObjectCount(kA, false), 1);
  second->close(false);
}

TEST_F(VorObjectAddingTest, AQueuedAddThatKeepsFailingDoesNotHangTheDrain) {
  TVorSwizzler<VorNestingThing> doomed(new VorNestingThing(kUnknown));
  TVorSwizzler<VorNestingThing> fine(new VorNestingThing(kC));
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  outer->fDuringAdd = [&] {
    // The failing object is queued ahead of the good one, so `fine` is stored only if the drain
    // goes on past a failure.
    db->addObject(doomed, false, nullptr);
    db->addObject(fine, false, nullptr);
  };
  // The failure of a queued add does not reach the caller of the outer add, which returns
  // normally; the message is printed, so the output is captured to see it.
  testing::internal::CaptureStdout();
  db->addObject(outer, false, nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Class not registered!"), std::string::npos);
  EXPECT_NE(fine->getMark(), 0u) << "the chore after the failing one is done";
  EXPECT_EQ(doomed->getMark(), 0u);
  EXPECT_EQ(*db->queuedAddsField(), 1) << "the failing chore stays queued";
  // A reset performs what is queued before it drops the queue: with its
  // class known now, the waiting add goes through.
  Define(kUnknown);
  db->reset();
  EXPECT_EQ(*db->queuedAddsField(), 0);
  EXPECT_NE(doomed->getMark(), 0u) << "its ID leaf gave it a file place";
}

TEST_F(VorObjectAddingTest, AResetDropsAQueuedAddThatStillFails) {
  TVorSwizzler<VorNestingThing> doomed(new VorNestingThing(kUnknown));
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  outer->fDuringAdd = [&] { db->addObject(doomed, false, nullptr); };
  const std::string printed = VorFailureMessage([&] {
    db->addObject(outer, false, nullptr);
    db->reset();
    VorFail("done");
  });
  // The first message comes from the drain at the end of the outer add, the second from the last
  // try inside reset. The final "done" shows that both calls returned and that neither failure cut
  // the run short.
  EXPECT_EQ(printed, "Class not registered!\nClass not registered!\ndone");
  EXPECT_EQ(*db->queuedAddsField(), 0);
  EXPECT_EQ(doomed->getMark(), 0u);
}

TEST_F(VorObjectAddingTest, AQueuedAddChoreDeclinesWhileItsDatabaseIsBusy) {
  TVorSwizzler<VorNestingThing> inner(new VorNestingThing(kB));
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  bool declined = false;
  outer->fDuringAdd = [&] {
    db->addObject(inner, false, nullptr);
    // Still inside the outer add: trying the queue now changes nothing.
    db->doChores(-13);
    // The result is saved inside the hook because the drain at the end of the outer add empties
    // the queue and gives inner its mark. The check after that shows that a declined chore is
    // kept, not lost.
    declined = *db->queuedAddsField() == 1 && inner->getMark() == 0;
  };
  db->addObject(outer, false, nullptr);
  EXPECT_TRUE(declined);
  EXPECT_NE(inner->getMark(), 0u);
}

TEST_F(VorObjectAddingTest, ACloseThatCommitsPerformsTheQueuedAddsFirst) {
  TVorSwizzler<VorNestingThing> waiting(new VorNestingThing(kUnknown));
  TVorSwizzler<VorNestingThing> outer(new VorNestingThing(kA));
  outer->fDuringAdd = [&] { db->addObject(waiting, false, nullptr); };
  // The drain fails here because the class is still undefined; the wrapper takes up the printed
  // message, and the add stays queued for the close.
  VorFailureMessage([&] { db->addObject(outer, false, nullptr); });
  ASSERT_EQ(*db->queuedAddsField(), 1);
  // The class must be defined between the failed drain and the close, or the queued add would fail
  // once more and nothing of it would reach the file.
  Define(kUnknown);
  db->setCloseAction(6, nullptr);  // commit at the last close
  db->close(false);
  db = new CVorDatabase();
  CVorString file(path("catalogue.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
  DefineAll();
  EXPECT_EQ(IDs(kUnknown), std::vector<VorObjectID>{waiting->getID()});
  EXPECT_EQ(IDs(kA), std::vector<VorObjectID>{outer->getID()});
}

// --- inverted indexes ---------------------------------------------------------------

namespace {

class VorInvertedIndexTest : public VorSetTest {
 protected:
  // The (value, ID) pairs of the element class's index 1, in tree order.
  std::vector<std::pair<VorLong, VorObjectID>> Entries() {
    std::vector<std::pair<VorLong, VorObjectID>> entries;
    CVorSwizzler slot;
    // Collect is called for the entries of index 1 in turn and receives the vector through the
    // untyped last argument.
    db->doUntilObject(slot, nullptr, kVorSetElementID, 1, false, &Collect, &entries);
    return entries;
  }
  // Static, so that it can be passed as a plain function pointer. Returning 0 lets the walk go on
  // to the next entry.
  static VorULong Collect(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
    VorLong value = 0;
    VorLong id = 0;
    node->getEntryValue(index, kVorSetValueTag, PVorLongType::FTypeCode, &value);
    node->getEntryValue(index, kVorObjIDTag, 0x5A, &id);
    // The cast must name the exact type of the vector in Entries(), since the compiler cannot
    // check a void pointer.
    static_cast<std::vector<std::pair<VorLong, VorObjectID>>*>(data)->push_back({value, id});
    return 0;
  }
};

}  // namespace

TEST_F(VorInvertedIndexTest, EachValueGetsOneEntryAndRemovingTakesThemOut) {
  CVorOrder order;
  order.addTag(kVorSetValueTag);
  db->getMetaClass(kVorSetElementID)
      ->addIndex(new CVorIndex(kVorTestInvertedNodeID | CVorIndexID::kInvertedFlag, kVorSetElementID, order));
  db->updateIndices(kVorSetElementID, false);
  std::vector<TVorSwizzler<VorSetElement>> elements;
  std::vector<std::pair<VorLong, VorObjectID>> model;
  // The lists cover values out of order, an object with no value, a value given twice, and a
  // single one. The value 1 also occurs in two objects, which must yield two entries that differ
  // by ID.
  const std::vector<std::vector<VorLong>> values = {{5, 1, 9}, {}, {1, 1, 7}, {40}};
  for (const auto& list : values) {
    TVorSwizzler<VorSetElement> e = Element(0, false);
    // The values are set before the add because the add is what files them in the index.
    e->fInverted = list;
    db->addObject(e, false, nullptr);
    elements.push_back(e);
    // A value the object gives twice has one entry.
    for (VorLong v : list) model.push_back({v, e->getID()});
  }
  // Pairs sort by value and then by ID, which is the tree's order, and equal pairs become
  // neighbours as std::unique needs.
  std::sort(model.begin(), model.end());
  // The lists hold 3 + 0 + 3 + 1 = 7 values, but the repeated 1 is inserted once, which makes 6.
  EXPECT_EQ(CVorTestInvertedLeaf::Insertions(), 6);
  model.erase(std::unique(model.begin(), model.end()), model.end());
  EXPECT_EQ(Entries(), model);
  // This takes out the third object's entries for 1 and 7. The first object's entry for 1 has to
  // stay, so removal must match the ID as well as the value.
  db->removeObject(elements[2], false);
  model.erase(std::remove_if(model.begin(), model.end(),
                             [&](const auto& entry) { return entry.second == elements[2]->getID(); }),
              model.end());
  EXPECT_EQ(Entries(), model);
  // Four elements less one leaves 3: the count goes by objects, so the element without values is
  // included and several entries do not count one object twice.
  EXPECT_EQ(db->getObjectCount(kVorSetElementID, false), 3);
}
