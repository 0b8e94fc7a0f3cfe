// VorObjectTestSupport.cpp: the object fixture and its test class.
#include "database/support/VorObjectTestSupport.h"

#include <utility>

#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "text/VorString.h"
#include "trees/VorIDList.h"

namespace {

VorULong CollectID(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  VorLong id = 0;
  node->getEntryValue(index, kVorObjIDTag, 0x5A, &id);
  static_cast<std::vector<VorObjectID>*>(data)->push_back(id);
  return 0;
}

}  // namespace

bool VorNestingThing::add(CVorDatabase* database) {
  const bool added = CVorCatalogueThing::add(database);
  if (fDuringAdd) std::exchange(fDuringAdd, nullptr)();
  return added;
}

void VorNestingThing::remove(CVorDatabase* database) {
  if (fDuringRemove) std::exchange(fDuringRemove, nullptr)();
  CVorCatalogueThing::remove(database);
}

void VorObjectTest::SetUp() {
  VorClassUseTest::SetUp();
  DefineAll();
}

void VorObjectTest::DefineAll() {
  Define(kVorObjA);
  Define(kVorObjB, kVorObjA);
  Define(kVorObjC, kVorObjA);
}

void VorObjectTest::AddIDListIndex(VorClassID classID, VorClassID ownerID, std::vector<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) order.addTag(tag);
  db->getMetaClass(classID)->addIndex(new CVorIndex(CVorIDList::kClassID, ownerID, order));
}

TVorSwizzler<VorNestingThing> VorObjectTest::Add(VorClassID classID) {
  TVorSwizzler<VorNestingThing> thing(new VorNestingThing(classID));
  db->addObject(thing, false, nullptr);
  return thing;
}

std::vector<VorObjectID> VorObjectTest::IDs(VorClassID classID, VorShort number) {
  std::vector<VorObjectID> ids;
  CVorSwizzler slot;
  db->doUntilObject(slot, nullptr, classID, number, false, &CollectID, &ids);
  return ids;
}

void VorObjectTest::Reopen() {
  commit();
  db->close(false);
  db = new CVorDatabase();
  CVorString file(path("catalogue.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, false), 0);
  DefineAll();
}
