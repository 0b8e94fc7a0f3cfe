/*
 * Gives commit tests a real database file and objects that record their own writing. Things are
 * added to the open database, and each one that gets written logs its value in a static list
 * shared by all things, which SetUp clears before every test. Values can then be read back from
 * the file by mark, and the free list and the root transaction's laundry can be listed for
 * comparison. A test may also place an ID index in the catalogue head, which is why databases are
 * opened here with the removal of temporaries off.
 */
#include "database/support/VorCommitTestSupport.h"

#include "database/transactions/VorLaundry.h"
#include "database/transactions/VorTransaction.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "storage/VorContainerStream.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "text/VorString.h"
#include "trees/VorFreeList.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIterator.h"

// The record is built once, on the first call, and shared by all things. Callers get the address
// of the static pointer, so it stays valid after the return.
CVorRecordMember** VorCommitThing::getMembers() const {
  static CVorRecordMember* record = [] {
    CVorMember* chain = VorChain(
        {new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorCommitThing::fValue), kValueTag, "Value"),
         new TVorTypeMember<PVorULongType>(VorFieldOffset(&VorCommitThing::fExtent), kExtentTag,
                                           "Extent")});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kClassID);
  }();
  return &record;
}

void VorCommitThing::writeObject(CVorStream* stream, VorTag tag) {
  // The code is cleared before the throw, so only one write fails: with 5 set, the first call
  // throws 5 and the next one writes. The throw comes before the count and the log, which
  // therefore show completed attempts only.
  if (fThrowOnWrite != 0) {
    VorCode code = fThrowOnWrite;
    fThrowOnWrite = 0;
    throw code;
  }
  if (fOnWrite) fOnWrite();
  // Space is taken in the middle of a write, and only once, as a later write finds the extent set.
  // It must come before the base class writes the members, because the extent is one of them.
  if (fTakeSpace != 0 && fExtent == 0) fExtent = getDatabase()->getSpace(fTakeSpace);
  ++fWrites;
  Written().push_back(fValue);
  CVorPersist::writeObject(stream, tag);
}

std::vector<VorLong>& VorCommitThing::Written() {
  static std::vector<VorLong> written;
  return written;
}

void VorCommitTest::SetUp() {
  VorFileTest::SetUp();
  VorCommitThing::Written().clear();
  openDatabase();
}

void VorCommitTest::TearDown() {
  if (db != nullptr) {
    db->setCloseAction(2, nullptr);
    if (db->isOpen()) db->close(false);
    db = nullptr;
  }
  // The fixture's own reference is gone by now, so a database still on the list is held by
  // something the test left behind.
  EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << "a database outlived its test";
  VorFileTest::TearDown();
}

void VorCommitTest::openDatabase(const std::string& name) {
  fName = name;
  db = new CVorDatabase();
  // The catalogue head may hold a stand-in tree (catalogueIndex), which
  // clearing temporaries at open would read as catalogue nodes.
  db->setRemoveTemps(false);
  CVorString file(path(name).c_str());
  ASSERT_EQ(db->open(file, CVorDatabaseBase::kReadWrite, true), 0);
}

void VorCommitTest::reopen() {
  db->setCloseAction(2, nullptr);
  db->close(false);
  db = nullptr;
  // The name passed is the field itself; openDatabase assigns it to itself, which leaves it
  // unchanged.
  openDatabase(fName);
}

TVorSwizzler<VorCommitThing> VorCommitTest::add(VorLong value) {
  TVorSwizzler<VorCommitThing> thing(new VorCommitThing(value));
  thing->setParent(db.get());
  thing->add(db.get());
  return thing;
}

// Reads into a fresh object that is never added to the database, so the answer comes from the file
// and not from a thing in memory. The probe starts at -1, a value tests should not store if they
// want to notice a read that set nothing.
VorLong VorCommitTest::storedValue(VorMark mark) {
  TVorSwizzler<VorCommitThing> probe(new VorCommitThing(-1));
  probe->setParent(db.get());
  probe->setMark(mark);
  db->getFileStream()->readObject(probe.get(), kVorObjectStreamTag);
  return probe->fValue;
}

std::vector<std::pair<VorMark, VorULong>> VorCommitTest::freeExtents() { return VorFreeExtents(db); }

std::vector<std::pair<VorMark, VorULong>> VorFreeExtents(CVorDatabase* database) {
  std::vector<std::pair<VorMark, VorULong>> extents;
  TVorSwizzler<CVorCollection> root;
  database->freeListHead().getRoot(root, CVorFreeList::kClassID, database, false,
                                   CVorFreeList::kHeadTag, nullptr);
  if (root == nullptr) return extents;
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    auto* list = dynamic_cast<CVorFreeList*>(leaf.get());
    if (list == nullptr) break;
    for (VorLong i = 0; i < list->getCount(); ++i)
      extents.emplace_back(list->entry(i).fMark, list->entry(i).fLength);
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return extents;
}

// The pointers are not counted. They hold good only while the laundry or the test keeps the
// objects alive.
std::vector<CVorPersistBase*> VorLaundryObjects(CVorTransaction* transaction) {
  std::vector<CVorPersistBase*> objects;
  if (transaction == nullptr) return objects;
  TVorSwizzler<CVorIterator> walk(new CVorIterator(&transaction->laundryHead(), VorLong(CVorLaundry::kClassID),
                                                   transaction, nullptr, CVorLaundry::kHeadTag, nullptr,
                                                   true, 0, true));
  CVorSwizzler object;
  walk->currentObject(object);
  while (object != nullptr) {
    objects.push_back(static_cast<CVorPersistBase*>(object.get()));
    walk->nextObject(object);
  }
  return objects;
}

std::vector<CVorPersistBase*> VorCommitTest::laundry() { return VorLaundryObjects(db->getRootTransaction()); }

CVorCollection* VorCommitTest::catalogueIndex(const std::vector<VorCommitThing*>& things) {
  TVorSwizzler<CVorCollection> root = db->catalogueHead().getLoadedRoot();
  if (root == nullptr) {
    CVorSwizzler made;
    CVorIDIndex::New(made);
    root = dynamic_cast<CVorCollection*>(made.get());
    db->setClassRoot(root.get(), true);
  }
  for (VorCommitThing* thing : things) {
    TVorSwizzler<CVorCollection> leaf;
    // The last leaf is fetched anew for each thing, since an insertion may split it. Inserting at
    // its count appends without a key search: a leaf of 3 entries takes the next at index 3. The
    // things must therefore come in the order the index is to have.
    root->getLastLeaf(leaf);
    db->catalogueHead().insertEntry(db.get(), thing, leaf.get(), leaf->getCount(),
                                    CVorDatabaseBase::kCatalogueClassID);
  }
  return root.get();
}
