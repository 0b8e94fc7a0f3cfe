// VorClassUseTestSupport.cpp: test classes and their objects in a catalogue.
#include "database/support/VorClassUseTestSupport.h"

#include "database/catalogue/VorDoFindVerb.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorIndex.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "tests/trees/support/VorTestTree.h"

namespace {

// Makes a plain CVorPersist that is not told which class it was made for. Insert makes a
// CVorCatalogueThing instead, which answers the class ID it was given.
void NewTestObject(CVorSwizzler& result) { result = new CVorPersist; }

}  // namespace

// The classes made here share one name and the members of CVorPersistBase, so tests can tell them
// apart only by their IDs.
CVorMetaClass* VorClassUseTest::Define(VorClassID classID, VorClassID superID) {
  return new CVorMetaClass(classID, superID, "TestClass", CVorPersistBase::FMembers, &NewTestObject,
                           nullptr, db.get(), false);
}

// Define must have run for the class, since the metaclass is looked up by ID and used at once.
void VorClassUseTest::AddSecondIndex(VorClassID classID, VorClassID ownerID) {
  CVorOrder order;
  order.addTag(kVorTestXTag);
  db->getMetaClass(classID)->addIndex(new CVorIndex(kVorTestLeafClassID, ownerID, order));
}

bool VorClassUseTest::Enter(VorClassID classID) { return db->addClass(db->getMetaClass(classID)); }

EVorClassEntry* VorClassUseTest::Entry(VorClassID classID, TVorSwizzler<CVorClass>* leafOut,
                                        VorLong* indexOut) {
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  CVorClass::GetEntry(leaf, db, classID, index, false, nullptr, &gate);
  // Both results are written even when the class is missing; the leaf is then empty and the index
  // names no entry.
  if (leafOut != nullptr) *leafOut = leaf;
  if (indexOut != nullptr) *indexOut = index;
  // The catalogue holds its leaves: the entry outlives the reference.
  return leaf == nullptr ? nullptr : &leaf->entry(index);
}

CVorCatalogueThing* VorClassUseTest::Insert(VorClassID classID, VorObjectID id) {
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  EVorClassEntry* entry = Entry(classID, &leaf, &index);
  if (entry == nullptr) {
    ADD_FAILURE() << "class " << classID << " is not entered";
    return nullptr;
  }
  // A reference, not a copy: the verb gets the address of the catalogue's own slot, and the slot's
  // order and class ID decide how the tree sorts and which class its nodes have.
  EVorClassIndex& slot = entry->fIndices[0];
  TVorSwizzler<CVorCollection> root;
  entry->getIndexRoot(root, 0, index, true, nullptr);
  TVorSwizzler<CVorCatalogueThing> thing(new CVorCatalogueThing(classID));
  thing->setID(id);
  CVorDoDBVerb verb(db, &slot, leaf, &slot.fOrder);
  verb.fObjClassID = classID;
  verb.fTreeClassID = slot.fClassID;
  CVorCollection::AddObject(verb, root, thing);
  // AddObject is given the slot and not the entry, so the count is raised here: two inserts into a
  // new entry take it from 0 to 2.
  ++entry->fObjectCount;
  return thing;
}

void VorClassUseTest::AppendToList(VorClassID ownerID, VorClassID subclassID) {
  TVorSwizzler<CVorClass> leaf;
  VorLong index = 0;
  // A failed assertion leaves only this function; the calling test runs on with the failure
  // recorded.
  ASSERT_NE(Entry(ownerID, &leaf, &index), nullptr);
  leaf->addSubclass(index, subclassID);
}

void VorClassUseTest::ExpectPathTooDeep(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  // A body that returns without throwing leaves the code at 0, and the comparison at the end shows
  // it.
  VorCode code = 0;
  try {
    body();
  } catch (VorCode thrown) {
    code = thrown;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Class tree deeper than 32 levels!\n");
  EXPECT_EQ(code, kVorClassPathTooDeep);
}

std::vector<VorClassID> VorClassUseTest::Subclasses(VorClassID classID) {
  std::vector<VorClassID> ids;
  VorLong index = 0;
  TVorSwizzler<CVorClass> leaf;
  EVorClassEntry* entry = Entry(classID, &leaf, &index);
  if (entry == nullptr) return ids;
  TVorSwizzler<CVorCollection> root;
  // The list root is asked for without creation, so reading never adds a list to the catalogue. A
  // missing class and a class without a list both give an empty result.
  entry->getSubclassRoot(root, index, false, nullptr);
  if (root == nullptr) return ids;
  TVorSwizzler<CVorCollection> node;
  root->getFirstLeaf(node);
  while (node != nullptr) {
    auto* list = dynamic_cast<CVorSubclass*>(node.get());
    // The IDs gathered so far are still returned, but the recorded failure keeps a short list from
    // passing unnoticed.
    if (list == nullptr) {
      ADD_FAILURE() << "a subclass list leaf of another class";
      break;
    }
    for (VorLong i = 0; i < list->getCount(); ++i) ids.push_back(VorClassID(list->entry(i).fID));
    TVorSwizzler<CVorCollection> next;
    node->getNext(next);
    node = next;
  }
  return ids;
}
