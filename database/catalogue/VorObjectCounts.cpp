// VorObjectCounts.cpp: how many objects a database holds of a class, with
// or without the objects of its subclasses.
//
// Each class entry counts the objects of exactly its class; a deep count
// adds the counts of every class in the class's subclass tree, walked in
// pre-order, each once. Only catalogue nodes and subclass lists are read,
// never an object; nothing is marked changed or kept busy.
#include "database/catalogue/VorClassCallbacks.h"

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorPersistGate.h"

namespace {

// The per-class callback of a deep count: adds the shallow count of the
// visited class to the running total `data` points to.
VorULong SubclassCountObjects(CVorClass* node, VorLong index, VorLong, void* data) {
  *static_cast<VorLong*>(data) +=
      CVorClass::GetObjectCount(node->getDatabase(), node->entry(index).fID, false);
  return 0;
}

}  // namespace

VorLong CVorClass::GetObjectCount(CVorDatabase* database, VorClassID classID, bool deep) {
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate rootGate(kVorGateFind);
  CVorPersistGate entryGate(kVorGateFind);
  GetEntry(node, database, classID, index, false, &rootGate, &entryGate);
  if (node == nullptr) return -1;
  const EVorClassEntry& entry = node->entry(index);
  VorLong total = VorLong(entry.fObjectCount);
  if (!deep || !entry.hasSubclassList()) return total;
  CVorDoFindVerb verb(database, classID, Callback(SubclassCountObjectsPtr, "SubclassCountObjects"),
                      &total, CVorSelectVerb(classID, true, nullptr, -1));
  TVorSwizzler<CVorCollection> list;
  CVorPersistGate listGate(kVorGateFind);
  entry.getSubclassRoot(list, index, false, &listGate);
  CVorSubclass::DoUntilClass(verb, list, 0);
  return total;
}

VorLong CVorDatabaseBase::getObjectCount(VorClassID classID, bool deep) const {
  if (classID == 0) classID = kVorPersistID;
  auto* database = static_cast<CVorDatabase*>(const_cast<CVorDatabaseBase*>(this));
  const VorLong count = CVorClass::GetObjectCount(database, classID, deep);
  return count == -1 ? 0 : count;
}

void VorObjectCountsStaticInit() { CVorClass::SubclassCountObjectsPtr = &SubclassCountObjects; }
