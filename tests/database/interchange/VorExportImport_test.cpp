// Tests of exporting objects through a filter stream and importing them:
// what travels and in which order, the handling of write and read errors,
// and what an import checks and changes in the database.
#include "database/interchange/VorExportImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorExportTestSupport.h"
#include "database/support/VorItemOwnerSupport.h"
#include "database/support/VorNotifyTestSupport.h"
#include "database/support/VorObjectTestSupport.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorFileStream.h"
#include "text/VorString.h"
#include "storage/VorFilter.h"
#include "storage/VorIOState.h"
#include "trees/VorIterator.h"
#include "values/sets/VorSetObject.h"
#include "tests/fuzz/support/VorImportFuzz.h"
#include "tests/storage/support/VorFileTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

// A filter whose per-object write is the base one.
class VorSilentFilter : public CVorFilter {
 public:
  VorSilentFilter() : CVorFilter(new VorBytesStream) {}
  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong, VorULong) override {}
  VorBytesStream& inner() const { return *static_cast<VorBytesStream*>(fInner); }
};

// A record filter whose write of one object fails with the fatal error.
class VorFailingFilter : public VorRecordFilter {
 public:
  void writeObjectSafely(CVorPersist* object, VorULong a, VorULong b) override {
    if (object->getID() == fatalID) VorFail("File write failed!");
    VorRecordFilter::writeObjectSafely(object, a, b);
  }
  VorObjectID fatalID = 0;
};

// Unstored objects with IDs and set members, for the walk of a subtree:
// no database is needed to export one.
class VorSubtreeWalk : public testing::Test {
 public:
  ~VorSubtreeWalk() noexcept override {}

 protected:
  VorExportThing* Make(VorObjectID id) {
    TVorSwizzler<VorExportThing> thing(new VorExportThing);
    thing->setID(id);
    fThings.push_back(thing);
    return thing.get();
  }
  std::vector<TVorSwizzler<VorExportThing>> fThings;
  // A database without a file: the exports of unstored objects need no
  // more.
  TVorSwizzler<CVorDatabase> fDatabase{new CVorDatabase()};
};

// The object fixture with the export class defined in both databases and
// the classes A, B and C in the second too.
class VorExportImportTest : public VorTwoDatabaseTest {
 public:
  ~VorExportImportTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTwoDatabaseTest::SetUp();
    VorExportThing::Define(db.get());
    VorExportThing::Define(second.get());
    DefineAll(second.get());
    DefineRooted(db.get());
    DefineRooted(second.get());
  }

  // Classes below the root persistent class, as an application's are: an
  // export of every object walks from there.
  static constexpr VorClassID kRooted = 0x7E5A0021u;
  static constexpr VorClassID kRootedBelow = 0x7E5A0022u;  // below kRooted
  static void DefineRooted(CVorDatabase* database) {
    new CVorMetaClass(kRooted, kVorPersistID, "Rooted", CVorPersistBase::FMembers, &NewThing<kRooted>,
                      nullptr, database, false);
    new CVorMetaClass(kRootedBelow, kRooted, "RootedBelow", CVorPersistBase::FMembers,
                      &NewThing<kRootedBelow>, nullptr, database, false);
  }

  template <VorClassID kClass>
  static void NewThing(CVorSwizzler& result) {
    result = new VorNestingThing(kClass);
  }

  // A thing with `value` and `count` items (value + 1, value + 2, ...),
  // added to `database`.
  TVorSwizzler<VorExportThing> AddThing(CVorDatabase* database, VorLong value, VorLong count) {
    TVorSwizzler<VorExportThing> thing(new VorExportThing);
    thing->fValue = value;
    thing->fCount = count;
    for (VorLong i = 0; i < count; ++i) thing->fItems[i] = value + 1 + i;
    database->addObject(thing, false, nullptr);
    return thing;
  }

  // Records of unstored things with the IDs given (value 10 * ID), as an
  // export writes them.
  std::vector<uint8_t> RecordsOf(const std::vector<VorObjectID>& ids) {
    std::vector<TVorSwizzler<VorExportThing>> things;
    std::vector<CVorPersistBase*> objects;
    for (VorObjectID id : ids) {
      things.emplace_back(new VorExportThing);
      things.back()->setID(id);
      things.back()->fValue = 10 * id;
      objects.push_back(things.back().get());
    }
    VorRecordFilter filter;
    TVorSwizzler<CVorIterator> iterator = VorIteratorOver(objects);
    db->exportObjects(&filter, iterator.get());
    return filter.inner().bytes;
  }

  // The object of `database` with the ID, of any class.
  static TVorSwizzler<CVorPersist> Find(CVorDatabase* database, VorObjectID id) {
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, database, 0, id, false, -1);
    return TVorSwizzler<CVorPersist>(dynamic_cast<CVorPersist*>(found.get()));
  }
};


}  // namespace

// --- the walk of a subtree ----------------------------------------------------------

TEST_F(VorSubtreeWalk, ElementsComeBeforeTheirOwnerOncePerPathAndCyclesEnd) {
  struct Case {
    const char* name;
    // The set of each object, by ID; object 1 is exported.
    std::map<VorObjectID, std::vector<VorObjectID>> sets;
    std::vector<VorObjectID> written;
  };
  const std::vector<Case> cases = {
      {"no elements", {{1, {}}}, {1}},
      {"elements in set order", {{1, {2, 3}}, {2, {}}, {3, {}}}, {2, 3, 1}},
      {"depth first", {{1, {2, 4}}, {2, {3}}, {3, {}}, {4, {}}}, {3, 2, 4, 1}},
      {"a shared element once per path", {{1, {2, 3}}, {2, {3}}, {3, {}}}, {3, 2, 3, 1}},
      // O = 1, A = 2, B = 3: O -> {A, B}, A -> {B}, B -> {A}.
      {"a cycle of two", {{1, {2, 3}}, {2, {3}}, {3, {2}}}, {3, 2, 2, 3, 1}},
      {"an object in its own set", {{1, {1}}}, {1}},
      {"a cycle back to the top", {{1, {2}}, {2, {3}}, {3, {1}}}, {3, 2, 1}},
      {"an element twice in one set", {{1, {2, 2}}, {2, {}}}, {2, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fThings.clear();
    std::map<VorObjectID, VorExportThing*> byID;
    for (const auto& entry : c.sets) byID[entry.first] = Make(entry.first);
    for (const auto& entry : c.sets)
      for (VorObjectID element : entry.second) byID[entry.first]->fElements.push_back(byID[element]);
    VorRecordFilter filter;
    // A walk that kept following a cycle would need ever more iterators.
    VorExportThing::FIteratorLimit = VorExportThing::FIteratorsMade + 100;
    EXPECT_NO_THROW(CVorDatabaseBase::DoExportSubtree(&filter, byID[1], 0, nullptr));
    VorExportThing::FIteratorLimit = 0;
    EXPECT_EQ(filter.written, c.written);
    for (const auto& numbers : filter.numbers) {
      EXPECT_EQ(numbers.first, kVorExportSelection);
      EXPECT_EQ(numbers.second, kVorExportParts);
    }
  }
}

TEST_F(VorSubtreeWalk, AChainDeeperThanAnyStackEndsDeepestFirst) {
  // Each object holds the next in its set: a walk that recursed once per
  // level would run out of stack long before the end. So many objects
  // need a larger memory budget.
  const VorLong cacheSize = CVorRecyclable::FCacheSize;
  CVorRecyclable::SetCacheSize(256 << 20, -1);
  struct PutBack {
    VorLong size;
    ~PutBack() { CVorRecyclable::SetCacheSize(size, -1); }
  } putBack{cacheSize};
  const VorObjectID depth = 200000;
  for (VorObjectID id = 1; id <= depth; ++id) Make(id);
  for (size_t i = 0; i + 1 < fThings.size(); ++i) fThings[i]->fElements.push_back(fThings[i + 1].get());
  VorRecordFilter filter;
  CVorDatabaseBase::DoExportSubtree(&filter, fThings[0].get(), 0, nullptr);
  ASSERT_EQ(filter.written.size(), size_t(depth));
  for (VorObjectID i = 0; i < depth; ++i) ASSERT_EQ(filter.written[size_t(i)], depth - i);
  fThings.clear();
}

TEST_F(VorSubtreeWalk, ExportSubtreeOpensWritesAndClosesTheFilter) {
  VorExportThing* top = Make(1);
  top->fElements = {Make(2), Make(3)};
  VorRecordFilter filter;
  fDatabase->exportSubtree(&filter, top, 0x1234, true);
  EXPECT_EQ(filter.written, (std::vector<VorObjectID>{2, 3, 1}));
  EXPECT_EQ(filter.inner().opens, (std::vector<VorLong>{CVorDatabaseBase::kWriteOnly}));
  EXPECT_EQ(filter.inner().closes, 1);

  // A filter that is open already is not opened again.
  VorRecordFilter open;
  open.open(CVorDatabaseBase::kWriteOnly);
  fDatabase->exportSubtree(&open, top, 0, true);
  EXPECT_EQ(open.inner().opens.size(), 1u);
  EXPECT_EQ(open.written.size(), 3u);
}

TEST_F(VorSubtreeWalk, ATrackedExportOfAnObjectInNoDatabaseIsRefusedBeforeTheFilterIsTouched) {
  VorExportThing* top = Make(1);
  VorRecordFilter filter;
  VorCode caught = 0;
  try {
    fDatabase->exportSubtree(&filter, top, 0, false);
  } catch (VorCode code) {
    caught = code;
  }
  EXPECT_EQ(caught, kVorExportNoDatabase);
  EXPECT_TRUE(filter.inner().opens.empty());
  EXPECT_TRUE(filter.written.empty());
}

TEST_F(VorSubtreeWalk, WriteErrorsEndTheExportUnlessTheFilterGoesOn) {
  // 1 -> {2, 3}, 2 -> {4}: written 4, 2, 3, 1; the write of 2 fails.
  VorExportThing* top = Make(1);
  VorExportThing* two = Make(2);
  top->fElements = {two, Make(3)};
  two->fElements = {Make(4)};

  VorRecordFilter stops;
  stops.failWrites = {2};
  try {
    fDatabase->exportSubtree(&stops, top, 0, true);
    ADD_FAILURE() << "the error did not pass";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorTestFilterError);
  }
  EXPECT_EQ(stops.written, (std::vector<VorObjectID>{4}));
  EXPECT_EQ(stops.inner().closes, 0) << "an export that failed leaves the filter open";

  VorRecordFilter goesOn;
  goesOn.failWrites = {2};
  goesOn.setContinueOnError(true);
  fDatabase->exportSubtree(&goesOn, top, 0, true);
  EXPECT_EQ(goesOn.written, (std::vector<VorObjectID>{4, 3, 1}));
  EXPECT_EQ(goesOn.inner().closes, 1);

  // The fatal error is no code to go on after.
  VorFailingFilter fatal;
  fatal.fatalID = 2;
  fatal.setContinueOnError(true);
  VorExpectFails([&] { fDatabase->exportSubtree(&fatal, top, 0, true); }, "File write failed!");
  EXPECT_EQ(fatal.written, (std::vector<VorObjectID>{4}));
}

TEST_F(VorSubtreeWalk, OnlyApplicationObjectsTravel) {
  // An engine object (derived from the persistent base directly, as tree
  // nodes and locations are) in a set or from an iterator is passed over.
  struct EngineObject : CVorPersistBase {};
  TVorSwizzler<CVorPersistBase> engine(new EngineObject);
  engine->setID(9);
  VorExportThing* top = Make(1);
  top->fElements = {engine.get(), Make(2)};
  VorRecordFilter filter;
  fDatabase->exportSubtree(&filter, top, 0, true);
  EXPECT_EQ(filter.written, (std::vector<VorObjectID>{2, 1}));

  VorRecordFilter all;
  fDatabase->exportObjects(&all, VorIteratorOver({engine.get(), top, engine.get()}).get());
  EXPECT_EQ(all.written, (std::vector<VorObjectID>{1}));
}

// --- exporting what an iterator yields ---------------------------------------------------

TEST_F(VorSubtreeWalk, ExportObjectsWritesFromTheIteratorsCurrentObjectOn) {
  std::vector<CVorPersistBase*> objects = {Make(5), Make(6), Make(7)};

  TVorSwizzler<CVorIterator> iterator = VorIteratorOver(objects);
  CVorSwizzler first;
  iterator->nextObject(first);  // now on 6
  VorRecordFilter filter;
  fDatabase->exportObjects(&filter, iterator.get());
  EXPECT_EQ(filter.written, (std::vector<VorObjectID>{6, 7}));
  EXPECT_EQ(filter.inner().opens, (std::vector<VorLong>{CVorDatabaseBase::kWriteOnly}));
  EXPECT_EQ(filter.inner().closes, 1);

  // Continue-on-error drops the failed object only.
  VorRecordFilter goesOn;
  goesOn.failWrites = {5};
  goesOn.setContinueOnError(true);
  fDatabase->exportObjects(&goesOn, VorIteratorOver(objects).get());
  EXPECT_EQ(goesOn.written, (std::vector<VorObjectID>{6, 7}));
  EXPECT_EQ(goesOn.inner().closes, 1);

  VorRecordFilter stops;
  stops.failWrites = {6};
  try {
    fDatabase->exportObjects(&stops, VorIteratorOver(objects).get());
    ADD_FAILURE() << "the error did not pass";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorTestFilterError);
  }
  EXPECT_EQ(stops.written, (std::vector<VorObjectID>{5}));
  EXPECT_EQ(stops.inner().closes, 0);

  // The base filter's write puts nothing into the inner stream.
  VorSilentFilter silent;
  fDatabase->exportObjects(&silent, VorIteratorOver(objects).get());
  EXPECT_TRUE(silent.inner().bytes.empty());
  EXPECT_EQ(silent.inner().closes, 1);
}

TEST_F(VorExportImportTest, EveryObjectRoundTripsIntoASecondDatabase) {
  std::map<VorObjectID, VorClassID> classes;
  std::map<VorObjectID, VorLong> values;
  for (VorClassID classID : {kRooted, kRootedBelow, kRootedBelow, kRooted}) {
    TVorSwizzler<VorNestingThing> thing = Add(classID);
    classes[thing->getID()] = classID;
  }
  for (VorLong value : {100, 200, 300}) {
    TVorSwizzler<VorExportThing> thing = AddThing(db.get(), value, value / 100);
    classes[thing->getID()] = kVorExportThingID;
    values[thing->getID()] = value;
  }
  Reopen();
  VorExportThing::Define(db.get());
  DefineRooted(db.get());

  VorRecordFilter filter;
  db->exportObjects(&filter, nullptr);
  std::map<VorObjectID, int> times;
  for (VorObjectID id : filter.written) ++times[id];
  EXPECT_EQ(times.size(), classes.size());
  for (const auto& entry : times) EXPECT_EQ(entry.second, 1) << "object " << entry.first;

  second->importObjects(&filter, 9);
  EXPECT_EQ(filter.inner().opens.back(), CVorDatabaseBase::kReadOnly);
  VorObjectID highest = 0;
  for (const auto& entry : classes) {
    SCOPED_TRACE(entry.first);
    TVorSwizzler<CVorPersist> copy = Find(second.get(), entry.first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getClassID(), entry.second);
    EXPECT_EQ(copy->getDatabase(), second.get());
    highest = std::max(highest, entry.first);
    if (entry.second != kVorExportThingID) continue;
    auto* thing = dynamic_cast<VorExportThing*>(copy.get());
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->fValue, values[entry.first]);
    ASSERT_EQ(thing->fCount, values[entry.first] / 100);
    for (VorLong i = 0; i < thing->fCount; ++i) EXPECT_EQ(thing->fItems[i], values[entry.first] + 1 + i);
  }
  for (VorClassID classID : {kRooted, kRootedBelow, kVorExportThingID})
    EXPECT_EQ(second->getObjectCount(classID, false), db->getObjectCount(classID, false)) << classID;
  EXPECT_GT(second->getNextObjectID(), highest);
}

// --- import ----------------------------------------------------------------------------------

TEST_F(VorExportImportTest, ImportKeepsIDsAndMovesTheNextIDPastThem) {
  VorRecordFilter filter;
  filter.inner().bytes = RecordsOf({500, 40, 0});
  // Nothing uncommitted: the import runs in bulk-copy mode.
  ASSERT_NE(db->commit(0, false, nullptr), 0);
  db->setMode(3);
  db->importObjects(&filter, -7);
  EXPECT_EQ(db->getMode(), 3);
  for (VorUShort mode : filter.modes) EXPECT_EQ(mode, 1) << "the import runs in bulk-copy mode";
  EXPECT_EQ(filter.importNumbers, (std::vector<VorLong>(4, -7)));
  for (const auto& numbers : filter.numbers) {
    EXPECT_EQ(numbers.first, kVorExportSelection);
    EXPECT_EQ(numbers.second, kVorExportParts);
  }
  EXPECT_EQ(filter.inner().opens, (std::vector<VorLong>{CVorDatabaseBase::kReadOnly}));
  EXPECT_EQ(filter.inner().closes, 1);

  for (VorObjectID id : {500, 40}) {
    TVorSwizzler<CVorPersist> copy = Find(db.get(), id);
    ASSERT_NE(copy, nullptr) << id;
    EXPECT_EQ(dynamic_cast<VorExportThing*>(copy.get())->fValue, 10 * id);
  }
  // The object without an ID got the next one, which already lay past 500;
  // what comes after lies past every imported ID too.
  EXPECT_EQ(db->getObjectCount(kVorExportThingID, false), 3);
  EXPECT_NE(Find(db.get(), 501), nullptr);
  EXPECT_EQ(db->getNextObjectID(), 502);
  // The file keeps the objects under their IDs and the counter past them.
  Reopen();
  VorExportThing::Define(db.get());
  EXPECT_EQ(db->getNextObjectID(), 502);
  for (VorObjectID id : {500, 40, 501}) EXPECT_NE(Find(db.get(), id), nullptr) << id;
  TVorSwizzler<VorExportThing> later = AddThing(db.get(), 1, 0);
  EXPECT_EQ(later->getID(), 502);
}

TEST_F(VorExportImportTest, AnIDInUseIsRefusedAndEndsTheImport) {
  // The ID belongs to an object of another class: IDs are the database's.
  const VorObjectID taken = Add(kVorObjB)->getID();
  VorRecordFilter filter;
  filter.inner().bytes = RecordsOf({700, taken, 800});
  testing::internal::CaptureStdout();
  try {
    db->importObjects(&filter, 0);
    ADD_FAILURE() << "the duplicate was taken";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorImportIDInUse);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "An imported object has an ID in use already!\n");
  EXPECT_NE(Find(db.get(), 700), nullptr) << "what came before stays";
  EXPECT_EQ(Find(db.get(), 800), nullptr);
  EXPECT_EQ(db->getObjectCount(kVorExportThingID, false), 1);
  EXPECT_EQ(db->getObjectCount(kVorObjB, false), 1);
  EXPECT_EQ(filter.inner().closes, 1);
  EXPECT_EQ(db->getNextObjectID(), 701);

  // An object added with an ID of its own, past the next-ID counter: the
  // counter moves past it, and the import still looks the ID up.
  TVorSwizzler<VorExportThing> own(new VorExportThing);
  own->setID(5000);
  db->addObject(own, false, nullptr);
  ASSERT_EQ(db->getNextObjectID(), 5001);
  VorRecordFilter past;
  past.inner().bytes = RecordsOf({5000});
  testing::internal::CaptureStdout();
  EXPECT_THROW(db->importObjects(&past, 0), VorCode);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "An imported object has an ID in use already!\n");
  EXPECT_EQ(db->getObjectCount(kVorExportThingID, false), 2);

  // Twice in one input: the second is refused.
  VorRecordFilter twice;
  twice.inner().bytes = RecordsOf({900, 900});
  testing::internal::CaptureStdout();
  EXPECT_THROW(db->importObjects(&twice, 0), VorCode);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(db->getObjectCount(kVorExportThingID, false), 3);
}

TEST_F(VorExportImportTest, ImportStopsAtTheFirstErrorOfTheFilter) {
  VorRecordFilter filter;
  filter.inner().bytes = RecordsOf({11, 12, 13});
  filter.failRead = 2;
  second->setMode(0);
  try {
    second->importObjects(&filter, 0);
    ADD_FAILURE() << "the error did not pass";
  } catch (VorCode code) {
    EXPECT_EQ(code, kVorTestFilterError);
  }
  EXPECT_NE(Find(second.get(), 11), nullptr);
  EXPECT_NE(Find(second.get(), 12), nullptr);
  EXPECT_EQ(Find(second.get(), 13), nullptr);
  EXPECT_EQ(filter.inner().closes, 1);
  EXPECT_EQ(second->getMode(), 0);

  // A filter with nothing to read: opened and closed, nothing added.
  VorRecordFilter empty;
  second->importObjects(&empty, 0);
  EXPECT_EQ(empty.inner().opens.size(), 1u);
  EXPECT_EQ(empty.inner().closes, 1);
  EXPECT_EQ(second->getObjectCount(kVorExportThingID, false), 2);
}

TEST_F(VorExportImportTest, BadInputFailsClearlyAndLeavesTheDatabaseWhole) {
  auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  const std::vector<uint8_t> good = RecordsOf({21});
  // The record: length, class ID, ID, Value, Count, the items.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a length past the end", [&](std::vector<uint8_t>& b) { put32(b, 0, 1000); },
       "An imported record runs past the end of its input!"},
      {"a length too short", [&](std::vector<uint8_t>& b) { put32(b, 0, 8); },
       "An imported record's length disagrees with its contents!"},
      {"a record cut off", [&](std::vector<uint8_t>& b) { b.resize(2); }, "File read failed!"},
      {"a class the database lacks", [&](std::vector<uint8_t>& b) { put32(b, 4, 0x7E5A0777u); },
       "An imported record names no class of the database!"},
      {"a count past the items", [&](std::vector<uint8_t>& b) { put32(b, 16, 5); }, "OS Error!"},
      {"a negative count", [&](std::vector<uint8_t>& b) { put32(b, 16, 0xFFFFFFFFu); }, "OS Error!"},
      {"a negative ID", [&](std::vector<uint8_t>& b) { put32(b, 8, 0xFFFFFFFEu); },
       "An imported object has an ID out of range!"},
      {"the last ID", [&](std::vector<uint8_t>& b) { put32(b, 8, 0x7FFFFFFFu); },
       "An imported object has an ID out of range!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VorRecordFilter filter;
    filter.inner().bytes = good;
    c.spoil(filter.inner().bytes);
    VorExpectFails([&] { second->importObjects(&filter, 0); }, c.message);
    EXPECT_EQ(second->getObjectCount(kVorExportThingID, false), 0);
    EXPECT_EQ(second->getNextObjectID(), 1);
    EXPECT_EQ(second->getMode(), 0);
  }
  VorRecordFilter filter;
  filter.inner().bytes = good;
  second->importObjects(&filter, 0);
  EXPECT_NE(Find(second.get(), 21), nullptr);
}

TEST_F(VorExportImportTest, AnExportFeedsTheImportFuzzBody) {
  // The fuzz target's seeds are such exports: with VOR_IMPORT_SEEDS set to
  // a folder, this test writes them there.
  std::vector<CVorPersistBase*> objects;
  std::vector<TVorSwizzler<VorExportThing>> things;
  for (VorLong value : {3, 1, 4, 1, 5}) {
    things.push_back(AddThing(db.get(), value, value % 5));
    objects.push_back(things.back().get());
  }
  VorRecordFilter filter;
  db->exportObjects(&filter, VorIteratorOver(objects).get());
  const char* folder = std::getenv("VOR_IMPORT_SEEDS");
  for (uint8_t how : {0, 1}) {
    std::vector<uint8_t> input = {how};
    input.insert(input.end(), filter.inner().bytes.begin(), filter.inner().bytes.end());
    testing::internal::CaptureStdout();
    VorFuzzImport(input.data(), input.size());
    const std::string printed = testing::internal::GetCapturedStdout();
    // Into an empty database everything goes; beside objects of its own
    // the first ID is refused.
    EXPECT_EQ(printed, how == 0 ? "" : "An imported object has an ID in use already!\n");
    if (folder == nullptr) continue;
    const std::string name = std::string(folder) + (how == 0 ? "/five-things" : "/five-things-ids-taken");
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
  }
}

TEST_F(VorExportImportTest, ASetObjectAndItsMembersFeedTheImportFuzzBody) {
  std::vector<CVorPersistBase*> objects;
  std::vector<TVorSwizzler<VorExportThing>> things;
  TVorSwizzler<CVorSet> set(new CVorSet(kVorPersistID, 0, static_cast<const CVorOrder*>(nullptr)));
  db->addObject(set, false, nullptr);
  for (VorLong value : {7, 2, 9}) {
    things.push_back(AddThing(db.get(), value, 1));
    objects.push_back(things.back().get());
    ASSERT_EQ(set->set().addToSet(things.back().get()), 1);
  }
  objects.push_back(set.get());
  VorRecordFilter filter;
  db->exportObjects(&filter, VorIteratorOver(objects).get());
  std::vector<uint8_t> input = {0};
  input.insert(input.end(), filter.inner().bytes.begin(), filter.inner().bytes.end());
  testing::internal::CaptureStdout();
  VorFuzzImport(input.data(), input.size());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Imported into the second database, the set holds the same members.
  VorRecordFilter in;
  in.inner().bytes = filter.inner().bytes;
  second->importObjects(&in, 0);
  TVorSwizzler<CVorPersist> back = Find(second.get(), set->getID());
  auto* copy = dynamic_cast<CVorSet*>(back.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->set().getCount(), 3);
  std::vector<VorObjectID> ids;
  TVorSwizzler<CVorIterator> it;
  copy->getIterator(it, EVorSet::kSetTag, true, 0);
  TVorSwizzler<CVorPersistBase> object;
  it->currentObject(object);
  while (object != nullptr) {
    ids.push_back(object->getID());
    it->nextObject(object);
  }
  std::vector<VorObjectID> want;
  for (auto& thing : things) want.push_back(thing->getID());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ids, want);
  const char* folder = std::getenv("VOR_IMPORT_SEEDS");
  if (folder == nullptr) return;
  std::ofstream out(std::string(folder) + "/a-set-and-its-members", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
}

// --- the tracked export of a subtree ------------------------------------------------

TEST_F(VorExportImportTest, ATrackedSubtreeExportWritesEachObjectOnceAndLeavesNoTrackingSet) {
  struct Case {
    const char* name;
    // The set of each thing, by its number; thing 0 is exported.
    std::vector<std::vector<int>> sets;
    std::vector<int> written;
  };
  const std::vector<Case> cases = {
      {"no elements", {{}}, {0}},
      {"depth first", {{1, 3}, {2}, {}, {}}, {2, 1, 3, 0}},
      {"a shared element once", {{1, 2}, {2}, {}}, {2, 1, 0}},
      // O = 0, A = 1, B = 2: O -> {A, B}, A -> {B}, B -> {A}.
      {"a cycle of two", {{1, 2}, {2}, {1}}, {2, 1, 0}},
      {"an object in its own set", {{0}}, {0}},
      {"a cycle back to the top", {{1}, {2}, {0}}, {2, 1, 0}},
      {"an element twice in one set", {{1, 1}, {}}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TVorSwizzler<VorExportThing>> things;
    for (size_t i = 0; i < c.sets.size(); ++i) things.push_back(AddThing(db.get(), VorLong(i), 0));
    for (size_t i = 0; i < c.sets.size(); ++i)
      for (int element : c.sets[i]) things[i]->fElements.push_back(things[size_t(element)].get());
    const VorLong sets = db->getObjectCount(CVorSet::kClassID, false);
    VorRecordFilter filter;
    VorExportThing::FIteratorLimit = VorExportThing::FIteratorsMade + 100;
    EXPECT_NO_THROW(db->exportSubtree(&filter, things[0].get(), 0, false));
    VorExportThing::FIteratorLimit = 0;
    std::vector<VorObjectID> want;
    for (int i : c.written) want.push_back(things[size_t(i)]->getID());
    EXPECT_EQ(filter.written, want);
    EXPECT_EQ(db->getObjectCount(CVorSet::kClassID, false), sets);
    EXPECT_EQ(db->getMode(), 0);
    EXPECT_EQ(filter.inner().closes, 1);
    for (auto& thing : things) thing->fElements.clear();
  }
}

TEST_F(VorExportImportTest, AnErrorOfATrackedExportStillRemovesTheTrackingSet) {
  TVorSwizzler<VorExportThing> top = AddThing(db.get(), 1, 0);
  TVorSwizzler<VorExportThing> a = AddThing(db.get(), 2, 0);
  TVorSwizzler<VorExportThing> b = AddThing(db.get(), 3, 0);
  top->fElements = {a.get(), b.get()};
  const VorLong sets = db->getObjectCount(CVorSet::kClassID, false);
  VorRecordFilter filter;
  filter.failWrites.insert(b->getID());
  VorCode caught = 0;
  try {
    db->exportSubtree(&filter, top.get(), 0, false);
  } catch (VorCode code) {
    caught = code;
  }
  EXPECT_EQ(caught, kVorTestFilterError);
  EXPECT_EQ(filter.written, std::vector<VorObjectID>{a->getID()});
  EXPECT_EQ(db->getObjectCount(CVorSet::kClassID, false), sets);
  EXPECT_EQ(db->getMode(), 0);
  EXPECT_TRUE(filter.isOpen()) << "left open after an error";
  // Going on after errors, everything else is written once.
  VorRecordFilter goingOn;
  goingOn.setContinueOnError(true);
  goingOn.failWrites.insert(b->getID());
  db->exportSubtree(&goingOn, top.get(), 0, false);
  EXPECT_EQ(goingOn.written, (std::vector<VorObjectID>{a->getID(), top->getID()}));
  top->fElements.clear();
}

// --- bulk mode and the application's open changes --------------------------------------

namespace {

// The memory budget set for a test and put back afterwards.
class VorBudget {
 public:
  explicit VorBudget(VorLong bytes) : fSize(CVorRecyclable::FCacheSize), fReserve(CVorRecyclable::FReserveSize) {
    CVorRecyclable::SetCacheSize(bytes, 0);
  }
  ~VorBudget() { CVorRecyclable::SetCacheSize(fSize, fReserve); }

 private:
  VorLong fSize, fReserve;
};

// A record filter that notes the mode of a database at each write.
class VorModeFilter : public VorTextRecordFilter {
 public:
  explicit VorModeFilter(CVorDatabase* database) : fDatabase(database) {}
  void writeObjectSafely(CVorPersist* object, VorULong a, VorULong b) override {
    writeModes.push_back(fDatabase->getMode());
    VorRecordFilter::writeObjectSafely(object, a, b);
  }
  std::vector<VorUShort> writeModes;

 private:
  CVorDatabase* fDatabase;
};

// 60 items in a set object, committed; the model of it.
class VorBulkModeTest : public VorFileTest {
 protected:
  VorObjectID Fill(VorItemOwnerDatabase& db, VorItemOwnerModel& model) {
    TVorSwizzler<CVorSet> set(new CVorSet(kVorItemID, 0, static_cast<const CVorOrder*>(nullptr)));
    db->addObject(set, false, nullptr);
    for (VorLong n = 0; n < 60; ++n) {
      TVorSwizzler<VorItem> item(new VorItem(n, n));
      db->addObject(item, false, nullptr);
      set->set().addToSet(item);
      model.items[item->getID()] = {n, n};
      model.setObjects[set->getID()].insert(item->getID());
    }
    EXPECT_NE(db->commit(0, false, nullptr), 0);
    return set->getID();
  }
  // Changes M of the first `count` items, holding none of them afterwards.
  static void ChangeM(VorItemOwnerDatabase& db, const VorItemOwnerModel& model, int count) {
    for (const auto& entry : model.items) {
      if (count-- == 0) break;
      auto found = VorFindItemOwnerObject(db.get(), kVorItemID, entry.first);
      auto* item = static_cast<VorItem*>(found.get());
      item->fM = 1000 + entry.second.m;
      item->setDirty(kVorChanged, nullptr);
    }
  }
};

// The changes open when a tracked export runs under a budget small enough
// for recycling to run at its highest desperation: the export commits none
// of them, so that a revert undoes them and a close without commit leaves
// the committed file (and no tracking set in it).
TEST_F(VorBulkModeTest, ATrackedExportUnderABudgetCommitsNoneOfTheOpenChanges) {
  for (bool revert : {true, false}) {
    SCOPED_TRACE(revert ? "revert" : "close without commit");
    VorItemOwnerModel model;
    VorItemOwnerDatabase db(path(revert ? "revert.db" : "close.db"), true);
    const VorObjectID setID = Fill(db, model);
    VorModeFilter filter(db.get());
    {
      ChangeM(db, model, 40);
      // Little room above what is in use: recycling reaches its highest
      // desperation during the export, as a small budget makes it.
      VorBudget budget(CVorRecyclable::FCacheUsed + (4 << 10));
      auto set = VorFindItemOwnerObject(db.get(), CVorSet::kClassID, setID);
      db->exportSubtree(&filter, static_cast<CVorPersist*>(set.get()), 0, false);
      EXPECT_EQ(db->getMode(), 0);
    }
    EXPECT_EQ(filter.written.size(), 61u);
    for (VorUShort mode : filter.writeModes) EXPECT_EQ(mode, 0) << "the mode stays with changes open";
    EXPECT_TRUE(db->hasUncommittedChanges()) << "the changes are still the application's";
    if (revert) {
      db->revert(false, nullptr);
      EXPECT_EQ(VorCheckItemOwnerModel(db.get(), model), "");
    }
    db.Reopen();
    EXPECT_EQ(VorCheckItemOwnerModel(db.get(), model), "") << "the file holds the committed state";
  }
}

// With nothing uncommitted, a tracked export, an import and the index
// upkeep run in bulk-copy mode; with a change open, in the mode the
// database had.
TEST_F(VorBulkModeTest, BulkModeOnlyWhileNothingWaitsForACommit) {
  VorItemOwnerModel model;
  VorItemOwnerDatabase db(path("modes.db"), true);
  const VorObjectID setID = Fill(db, model);
  struct Upkeep {
    std::vector<VorUShort> modes;
    static bool Note(VorULong code, const CVorDatabase* database, void*, void* cookie) {
      if (code == CVorDatabaseBase::kNotifyUpdateIndicesStart)
        static_cast<Upkeep*>(cookie)->modes.push_back(database->getMode());
      return false;
    }
  } upkeep;
  VorNotifyHook hook(&Upkeep::Note, &upkeep);
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "changes open" : "nothing uncommitted");
    if (open) ChangeM(db, model, 1);
    ASSERT_EQ(db->hasUncommittedChanges(), open);
    const VorUShort wanted = open ? 0 : 1;
    upkeep.modes.clear();
    db->updateIndices(kVorItemID, true);
    EXPECT_EQ(upkeep.modes, std::vector<VorUShort>{wanted});
    if (!open) {
      ASSERT_NE(db->commit(0, false, nullptr), 0);
    }
    VorModeFilter filter(db.get());
    auto set = VorFindItemOwnerObject(db.get(), CVorSet::kClassID, setID);
    db->exportSubtree(&filter, static_cast<CVorPersist*>(set.get()), 0, false);
    ASSERT_FALSE(filter.writeModes.empty());
    for (VorUShort mode : filter.writeModes) EXPECT_EQ(mode, wanted);
    EXPECT_EQ(db->getMode(), 0);
    // An import into a second database, clean or with a change open.
    VorItemOwnerDatabase other(path(open ? "other-open.db" : "other-clean.db"), true);
    ASSERT_NE(other->commit(0, false, nullptr), 0);
    if (open) {
      TVorSwizzler<VorItem> item(new VorItem(-1, -1));
      other->setNextObjectID(1000);
      other->addObject(item, false, nullptr);
    }
    ASSERT_EQ(other->hasUncommittedChanges(), open);
    other->importObjects(&filter, 0);
    ASSERT_FALSE(filter.modes.empty());
    for (VorUShort mode : filter.modes) EXPECT_EQ(mode, wanted);
    EXPECT_EQ(other->getObjectCount(kVorItemID, false), open ? 61 : 60);
  }
}

}  // namespace

// --- exports into files and blob strings ----------------------------------------------

namespace {

// A filter on a file path writing each object as its class ID, its ID and
// its stored form, blob strings as a length and their bytes; reading goes
// up to the end of what was written.
class VorFileRecords : public CVorFilter {
 public:
  explicit VorFileRecords(CVorString* path) : CVorFilter(path) {}
  void writeObjectSafely(CVorPersist* object, VorULong, VorULong) override {
    writeULong(object->getClassID(), kVorNullTag);
    writeLong(object->getID(), kVorNullTag);
    object->writeObject(this, kVorObjectStreamTag);
    end = getMark();
  }
  void readNextObject(TVorSwizzler<CVorPersist>& object, CVorDatabase* database, VorLong, VorULong,
                      VorULong) override {
    object = nullptr;
    if (getMark() >= end) return;
    const VorClassID classID = readULong(kVorNullTag);
    const VorObjectID id = readLong(kVorNullTag);
    CVorSwizzler made;
    CVorPersistBase::GetByClassID(made, classID, database);
    auto* persist = dynamic_cast<CVorPersist*>(made.get());
    if (persist == nullptr) VorFail("An imported record names no class of the database!");
    TVorSwizzler<CVorPersist> hold(persist);
    persist->setID(id);
    persist->readObject(this, kVorObjectStreamTag);
    object = persist;
  }
  void writeBlobString(const void* data, VorLong length, VorTag) override {
    writeLong(length, kVorNullTag);
    if (length > 0) writeChunk(data, length, kVorNullTag);
  }
  void* readBlobString(VorLong& length, bool, VorTag) override {
    length = readLong(kVorNullTag);
    if (length <= 0) return nullptr;
    void* bytes = std::malloc(size_t(length));
    readChunk(bytes, length, kVorNullTag);
    return bytes;
  }
  CVorFileStream* file() const { return static_cast<CVorFileStream*>(fInner); }
  VorMark end = 0;
};

class VorExportFiles : public VorFileTest {
 protected:
  // An owner with a text longer than a block and items in both its sets,
  // committed.
  VorObjectID Fill(VorItemOwnerDatabase& db, VorItemOwnerModel& model, size_t textLength) {
    TVorSwizzler<VorOwner> owner(new VorOwner);
    db->addObject(owner, false, nullptr);
    std::string text(textLength, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    owner->setText(text);
    auto& kept = model.owners[owner->getID()];
    kept.text = text;
    for (VorLong n = 0; n < 30; ++n) {
      TVorSwizzler<VorItem> item(new VorItem(n, -n));
      db->addObject(item, false, nullptr);
      model.items[item->getID()] = {n, -n};
      (n % 2 == 0 ? owner->fSorted : owner->fRandom).addToSet(item);
      if (n % 2 == 0)
        kept.sorted.insert({n, item->getID()});
      else
        kept.random.push_back(item->getID());
    }
    EXPECT_NE(db->commit(0, false, nullptr), 0);
    return owner->getID();
  }
};

// An owner whose record is larger than a block, with its items, exported
// into a file under a budget small enough for recycling to run during the
// export (tracked and not, from a database with changes open and from a
// clean one) and imported into a second database: everything arrives.
TEST_F(VorExportFiles, ObjectsLargerThanABlockArriveWholeUnderABudget) {
  int run = 0;
  for (bool tracked : {false, true}) {
    for (bool open : {false, true}) {
      SCOPED_TRACE(std::string(tracked ? "tracked" : "untracked") + (open ? ", changes open" : ", clean"));
      ++run;
      VorItemOwnerModel model;
      VorItemOwnerDatabase db(path("from" + std::to_string(run) + ".db"), true);
      const VorObjectID ownerID = Fill(db, model, 4100);
      if (open) {
        auto found = VorFindItemOwnerObject(db.get(), kVorItemID, model.items.begin()->first);
        static_cast<VorItem*>(found.get())->fM = 4242;
        found->setDirty(kVorChanged, nullptr);
        model.items.begin()->second.m = 4242;
      }
      CVorString file(path("export" + std::to_string(run)).c_str());
      VorFileRecords filter(&file);
      filter.create();
      filter.open(CVorDatabaseBase::kWriteOnly);
      filter.setLength(1 << 20, true);
      {
        VorBudget budget(CVorRecyclable::FCacheUsed + (16 << 10));
        CVorIOFocus focus(filter.file(), 0, kVorIOWrite);
        auto owner = VorFindItemOwnerObject(db.get(), kVorOwnerID, ownerID);
        db->exportSubtree(&filter, static_cast<CVorPersist*>(owner.get()), 0, !tracked);
      }
      EXPECT_FALSE(filter.isOpen());
      VorItemOwnerDatabase other(path("to" + std::to_string(run) + ".db"), true);
      filter.open(CVorDatabaseBase::kReadOnly);
      {
        CVorIOFocus focus(filter.file(), 0, kVorIORead);
        other->importObjects(&filter, 0);
      }
      EXPECT_EQ(VorCheckItemOwnerModel(other.get(), model), "");
    }
  }
}

// A file sized too short for what the export writes: the write fails with
// a clear error instead of leaving a file without the objects.
TEST_F(VorExportFiles, AWritePastTheFileLengthFailsClearly) {
  VorItemOwnerModel model;
  VorItemOwnerDatabase db(path("short.db"), true);
  const VorObjectID ownerID = Fill(db, model, 100);
  for (VorULong length : {VorULong(0), VorULong(64)}) {
    SCOPED_TRACE(length);
    CVorString file(path("short" + std::to_string(length)).c_str());
    VorFileRecords filter(&file);
    filter.create();
    filter.open(CVorDatabaseBase::kWriteOnly);
    if (length != 0) filter.setLength(length, true);
    auto owner = VorFindItemOwnerObject(db.get(), kVorOwnerID, ownerID);
    CVorIOFocus focus(filter.file(), 0, kVorIOWrite);
    VorExpectFails([&] { db->exportSubtree(&filter, static_cast<CVorPersist*>(owner.get()), 0, true); },
                   "The write runs past the length of its file!");
    EXPECT_LE(filter.getMark(), length) << "nothing was written past the length";
  }
}

// A filter that sizes its file only when it closes, exporting objects the
// database must read back from its file (it was reopened): reading them
// takes blocks of the shared cache, whose write-back of the export's
// blocks evicted meanwhile kept nothing past the file's length, so the
// file came out of the right length with zeros for the evicted blocks. The
// first write past the length now fails instead.
TEST_F(VorExportFiles, AFileSizedOnlyAtItsCloseFailsAtTheFirstWrite) {
  class SizedAtClose : public VorFileRecords {
   public:
    using VorFileRecords::VorFileRecords;
    void close() override {
      setLength(end, true);
      VorFileRecords::close();
    }
  };
  VorItemOwnerModel model;
  VorItemOwnerDatabase db(path("late.db"), true);
  const VorObjectID ownerID = Fill(db, model, 4100);
  db.Reopen();
  CVorString file(path("late").c_str());
  SizedAtClose filter(&file);
  filter.create();
  filter.open(CVorDatabaseBase::kWriteOnly);
  auto owner = VorFindItemOwnerObject(db.get(), kVorOwnerID, ownerID);
  CVorIOFocus focus(filter.file(), 0, kVorIOWrite);
  VorExpectFails([&] { db->exportSubtree(&filter, static_cast<CVorPersist*>(owner.get()), 0, true); },
                 "The write runs past the length of its file!");
  EXPECT_EQ(filter.getMark(), 0u);
}

// Blob strings travel through a filter that gives them a form, and arrive
// empty through one that gives them none.
TEST_F(VorExportFiles, BlobStringsTravelOnlyThroughAFilterThatGivesThemAForm) {
  for (bool form : {true, false}) {
    SCOPED_TRACE(form ? "both supplied" : "neither supplied");
    VorItemOwnerModel model;
    VorItemOwnerDatabase db(path(form ? "form.db" : "none.db"), true);
    const VorObjectID ownerID = Fill(db, model, 5000);
    std::unique_ptr<VorRecordFilter> filter(form ? new VorTextRecordFilter : new VorRecordFilter);
    auto owner = VorFindItemOwnerObject(db.get(), kVorOwnerID, ownerID);
    db->exportSubtree(filter.get(), static_cast<CVorPersist*>(owner.get()), 0, true);
    VorItemOwnerDatabase other(path(form ? "form2.db" : "none2.db"), true);
    other->importObjects(filter.get(), 0);
    if (!form) model.owners[ownerID].text.clear();
    EXPECT_EQ(VorCheckItemOwnerModel(other.get(), model), "");
  }
}

}  // namespace
