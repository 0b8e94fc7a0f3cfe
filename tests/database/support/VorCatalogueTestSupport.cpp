// VorCatalogueTestSupport.cpp: the catalogue fixture and its helpers.
#include "database/support/VorCatalogueTestSupport.h"

#include "database/catalogue/VorSubclass.h"
#include "objects/VorPersistGate.h"
#include "query/VorIDKey.h"
#include "text/VorString.h"

void VorCatalogueTest::SetUp() {
  VorFileTest::SetUp();
  db = new CVorDatabase();
  CVorString file(path("catalogue.db").c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
}

// The null test covers a SetUp that ended before it made the database. The database is closed
// before the base fixture's own teardown runs.
void VorCatalogueTest::TearDown() {
  if (db != nullptr) {
    db->close(false);
    db = nullptr;
  }
  VorFileTest::TearDown();
}

// Without create, a catalogue that has no root gives an empty result, which classIDs and leafCount
// test for before they walk.
TVorSwizzler<CVorCollection> VorCatalogueTest::root(bool create) {
  TVorSwizzler<CVorCollection> result;
  db->catalogueHead().getRoot(result, CVorClass::kClassID, db, create, CVorClass::kHeadTag, nullptr);
  return result;
}

// Searches for the place of the ID, inserts there, then looks the class up again: the insertion
// may split the leaf, so the leaf and index used for it need not be where the entry ends up.
EVorClassEntry& VorCatalogueTest::enter(VorClassID classID, VorULong objectCount) {
  TVorSwizzler<CVorCollection> top = root(true);
  CVorIDKey key{VorObjectID(classID)};
  // The key lives on the stack. The count taken here keeps references that the search takes and
  // drops from bringing it down to zero.
  key.incRefCount();
  CVorPersistGate gate(kVorGateChange);
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0, side = 0;
  top->findEntry(leaf, &key, index, &side, nullptr, &gate);
  // When the search gives no leaf, the root itself serves as the leaf and the entry goes in at
  // index 0. The gate then has to take the root here.
  if (leaf == nullptr) {
    leaf = top;
    gate.take(top);
    index = 0;
  }
  EVorClassEntry entry;
  entry.fID = classID;
  entry.fObjectCount = objectCount;
  CVorOrder order;
  order.addTag(kVorNullTag);
  CVorDoDBVerb verb(db, &db->catalogueHead(), db, &order);
  verb.fObjClassID = 0;
  verb.fTreeClassID = CVorClass::kClassID;
  leaf->insertEntry(verb, index, &entry, nullptr);
  // The change gate is let go before find looks the class up through a gate of its own.
  gate.release();
  VorLong at = 0;
  TVorSwizzler<CVorClass> holder = find(classID, at);
  return holder->entry(at);
}

TVorSwizzler<CVorClass> VorCatalogueTest::find(VorClassID classID, VorLong& index) {
  TVorSwizzler<CVorClass> node;
  CVorPersistGate gate(kVorGateFind);
  CVorClass::GetEntry(node, db, classID, index, false, nullptr, &gate);
  return node;
}

void VorCatalogueTest::commit() {
  // The laundry writes the changed nodes; then the catalogue, the header
  // and the length follow.
  ASSERT_NE(db->commit(0, false, nullptr), 0);
}

// Commit first: what has not been written is not in the file for the next lookup to find. The
// parent link is cut before the head drops the root, so that a root still held elsewhere no longer
// names a parent.
void VorCatalogueTest::reload() {
  EVorHead& head = db->catalogueHead();
  CVorCollection* loaded = head.getLoadedRoot();
  if (loaded != nullptr) loaded->setParent(nullptr);
  head.fRoot = nullptr;
}

std::vector<VorClassID> VorCatalogueTest::classIDs() {
  std::vector<VorClassID> ids;
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) return ids;
  TVorSwizzler<CVorCollection> leaf;
  top->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    auto* node = dynamic_cast<CVorClass*>(leaf.get());
    if (node == nullptr) return {};
    for (VorLong i = 0; i < node->getCount(); ++i) ids.push_back(node->entry(i).fID);
    // A second slot receives the next leaf, so the current one stays held while its getNext runs.
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return ids;
}

int VorCatalogueTest::leafCount() {
  int count = 0;
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) return 0;
  TVorSwizzler<CVorCollection> leaf;
  top->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    ++count;
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return count;
}

// The verb points at the list head inside the entry itself, so use it before an insertion or split
// moves the entries of the node.
CVorDoDBVerb VorCatalogueTest::SubclassVerb(CVorClass* node, VorLong index) {
  CVorDoDBVerb verb(node->getDatabase(), &node->entry(index).fSubclasses, node);
  verb.fObjClassID = kVorPersistID;
  verb.fTreeClassID = CVorSubclass::kClassID;
  return verb;
}
