// VorObjectTestSupport.cpp: the object fixture and its test class.
#include "database/support/VorObjectTestSupport.h"

#include <utility>

#include "database/locations/VorLocation.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "text/VorString.h"
#include "trees/VorIDList.h"

namespace {

// Gives tests a database with three related classes and objects that can call back into the test
// while they are being added or removed. Stored objects are reached through doUntilObject with one
// of two callbacks: one returns 0 throughout and so gathers every ID, the other returns 1 to stop
// at the ID it was sent for. Which member record the classes use hangs on a static flag that
// DefineAll sets from the fixture and TearDown clears. The classes are defined per database, so a
// newly opened one needs DefineAll again.
VorULong CollectID(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  VorLong id = 0;
  node->getEntryValue(index, kVorObjIDTag, 0x5A, &id);
  static_cast<std::vector<VorObjectID>*>(data)->push_back(id);
  return 0;
}

}  // namespace

bool VorNestingThing::add(CVorDatabase* database) {
  const bool added = CVorCatalogueThing::add(database);
  // The exchange empties the member before the call, so a request that adds this same object again
  // does not run itself a second time.
  if (fDuringAdd) std::exchange(fDuringAdd, nullptr)();
  return added;
}

void VorNestingThing::remove(CVorDatabase* database) {
  // Runs ahead of the base's remove, so the request still finds the object in its place.
  if (fDuringRemove) std::exchange(fDuringRemove, nullptr)();
  CVorCatalogueThing::remove(database);
}

void VorObjectTest::SetUp() {
  VorClassUseTest::SetUp();
  DefineAll();
}

void VorObjectTest::TearDown() {
  VorClassUseTest::TearDown();
  // The flag is static and would carry over into the next test. It is cleared last, so objects
  // asked for their members during the base's teardown still answer with the record they were
  // defined with.
  VorNestingThing::FWithLongX = false;
}

namespace {

// A factory receives nothing but the slot, so the class ID is baked in as a template argument,
// giving one function per class.
template <VorClassID kClass>
void NewThing(CVorSwizzler& result) {
  result = new VorNestingThing(kClass);
}

struct Wanted {
  VorObjectID id;
};

// Puts the object of the wanted ID into the walk's slot (read from the file
// when it is not in memory) and ends the walk.
VorULong FetchID(CVorSwizzler& slot, const CVorCollection* node, VorLong index, VorLong, void* data) {
  VorLong id = 0;
  node->getEntryValue(index, kVorObjIDTag, 0x5A, &id);
  // The ID is compared before the object is fetched, so entries passed over on the way are not
  // loaded.
  if (id != static_cast<Wanted*>(data)->id) return 0;
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  slot = object.get();
  return 1;
}

}  // namespace

TVorSwizzler<CVorPersistBase> VorObjectTest::Load(VorClassID classID, VorObjectID id) {
  return Load(db, classID, id);
}

TVorSwizzler<CVorPersistBase> VorObjectTest::Load(CVorDatabase* database, VorClassID classID, VorObjectID id) {
  Wanted wanted{id};
  CVorSwizzler slot;
  database->doUntilObject(slot, nullptr, classID, 0, false, &FetchID, &wanted);
  // If no entry matched, the slot is still empty and the cast yields null.
  return TVorSwizzler<CVorPersistBase>(dynamic_cast<CVorPersistBase*>(slot.get()));
}

bool VorNestingThing::FWithLongX = false;

// The record of the classes with the Long member "X": built once, shared.
CVorRecordMember** VorNestingThing::LongXMembers() {
  static CVorRecordMember* record = [] {
    // The probe serves only to measure where fX lies. The record keeps the offset, so the probe
    // may go when the lambda ends.
    VorNestingThing probe(kVorObjA);
    const VorLong offset = VorFieldOffset(probe, &probe.fX);
    return CVorPersistBase::CreateMetadata(
        CVorRecordMember::JoinMembers(new TVorTypeMember<PVorLongType>(offset, kVorObjXTag, "X"), nullptr),
        kVorObjA);
  }();
  return &record;
}

CVorRecordMember** VorNestingThing::getMembers() const {
  // Decided anew on each call, so changing the flag switches all living things at once.
  return FWithLongX ? LongXMembers() : CVorCatalogueThing::getMembers();
}

void VorObjectTest::DefineAll(CVorDatabase* database) {
  if (database == nullptr) database = db.get();
  // Set before the classes are defined, so that the things their factories make report the same
  // record as the classes hold.
  VorNestingThing::FWithLongX = fWithLongX;
  CVorRecordMember*& members = fWithLongX ? *VorNestingThing::LongXMembers() : CVorPersistBase::FMembers;
  // Objects read back from the file are made by their own class's factory.
  new CVorMetaClass(kVorObjA, 0, "TestA", members, &NewThing<kVorObjA>, nullptr, database, false);
  new CVorMetaClass(kVorObjB, kVorObjA, "TestB", members, &NewThing<kVorObjB>, nullptr, database, false);
  new CVorMetaClass(kVorObjC, kVorObjA, "TestC", members, &NewThing<kVorObjC>, nullptr, database, false);
}

void VorObjectTest::AddLongIndex(VorClassID classID, VorClassID ownerID, VorTag tag) {
  CVorOrder order;
  order.addTag(tag);
  db->getMetaClass(classID)->addIndex(new CVorIndex(0x815A00A0u, ownerID, order));
}

void VorObjectTest::AddIDListIndex(VorClassID classID, VorClassID ownerID, std::vector<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) order.addTag(tag);
  db->getMetaClass(classID)->addIndex(new CVorIndex(CVorIDList::kClassID, ownerID, order));
}

// The object is already added when the caller gets it. A test that wants fDuringAdd to run has to
// make the object and add it itself.
TVorSwizzler<VorNestingThing> VorObjectTest::Add(VorClassID classID) {
  TVorSwizzler<VorNestingThing> thing(new VorNestingThing(classID));
  db->addObject(thing, false, nullptr);
  return thing;
}

std::vector<VorObjectID> VorObjectTest::IDs(VorClassID classID, VorShort number) {
  std::vector<VorObjectID> ids;
  CVorSwizzler slot;
  // CollectID leaves the slot alone and never ends the walk, so the IDs arrive in the order of the
  // chosen index.
  db->doUntilObject(slot, nullptr, classID, number, false, &CollectID, &ids);
  return ids;
}

void VorObjectTest::Reopen() {
  // Needed because the close below does not commit by itself.
  commit();
  db->close(false);
  db = new CVorDatabase();
  CVorString file(path("catalogue.db").c_str());
  // A failed assertion leaves only this function, so the classes stay undefined and the caller
  // carries on.
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
  DefineAll();
}

void VorTwoDatabaseTest::SetUp() {
  VorObjectTest::SetUp();
  // The second database starts without the classes A, B and C. A test that needs them there passes
  // it to DefineAll.
  second = new CVorDatabase();
  CVorString file(path("second.db").c_str());
  ASSERT_EQ(second->open(file, CVorDatabaseBase::kReadWrite, true), 0);
  second->getLocation(secondLocation);
  ASSERT_NE(secondLocation, nullptr);
}

void VorTwoDatabaseTest::TearDown() {
  // The second database and its location are released before the base's teardown, the reverse of
  // the set-up. The null test below allows for a test that has already let the database go.
  secondLocation = nullptr;
  if (second != nullptr) second->close(false);
  second = nullptr;
  VorObjectTest::TearDown();
}
