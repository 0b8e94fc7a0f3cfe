// VorFreeListTestSupport.cpp: the database double of the free-list tests.
#include "tests/trees/support/VorFreeListTestSupport.h"

#include <sstream>

#include "trees/VorFreeSpaceChore.h"
#include "trees/VorInode.h"
#include "trees/VorTrees.h"

namespace {

VorFreeListDatabase* Double(CVorDatabase* database) { return VorFreeListDatabase::From(database); }

void InstallDatabase() {
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  // The two low flag bits hold the dirty state. A removal clears them, and other kinds replace
  // them with their own low two bits while the upper bits stay. With flags 0x0103 and kind 1 the
  // result is 0x0101.
  seams.objectChanged = [](CVorDatabase*, CVorPersistBase* object, unsigned char kind) {
    const VorUShort dirty = kind == kVorRemoved ? 0 : VorUShort(kind & 3);
    object->setFlags(VorUShort((object->getFlags() & 0xFFFC) | dirty));
  };
  seams.getOutputFormat = [](CVorDatabase* db) -> CVorFormat* { return &Double(db)->format; };
  seams.getFileStream = [](CVorDatabase* db) -> CVorContainerStream* { return &Double(db)->stream; };
  seams.owner = [](CVorDatabase* db) -> CVorParent* { return Double(db); };
  seams.freeList = [](CVorDatabase* db) { return &Double(db)->state; };
  seams.laborer = [](CVorDatabase* db) { return &Double(db)->laborer; };
  seams.getLength = [](CVorDatabase* db) { return Double(db)->length; };
  seams.setLength = [](CVorDatabase* db, VorMark length) {
    Double(db)->length = length;
    ++Double(db)->lengthChanges;
  };
}

}  // namespace

// Both seam tables are copied before the body overwrites them, so that the destructor can put them
// back.
VorFreeListScope::VorFreeListScope(VorFreeListDatabase& database)
    : fDatabase(database), fSavedDatabase(VorGetDatabaseSeams()), fSavedFreeList(VorGetFreeListSeams()) {
  fTables = std::make_unique<CVorMetaTablesDouble>();
  InstallDatabase();
  // The member record is static and outlives a scope, so it is built only when none exists yet. It
  // has to be there before the metaclass below takes it.
  if (CVorInode::FMembers == nullptr)
    CVorInode::FMembers = CVorInode::CreateMetadata(nullptr, CVorTnode::kInodeClassID);
  // Builds the member record when none is left, and fills the file-space
  // seams with the real list.
  VorFreeListStaticInit();
  CVorDatabase* db = database.handle();
  fMetaClasses.push_back(new CVorMetaClass(CVorFreeList::kClassID, kVorPersistID, "CVorFreeList",
                                           CVorFreeList::FMembers, &CVorFreeList::New,
                                           &CVorCollection::KeyManager, db, false));
  fMetaClasses.push_back(new CVorMetaClass(CVorTnode::kInodeClassID, kVorPersistID, "CVorInode",
                                           CVorInode::FMembers, &CVorInode::New,
                                           &CVorCollection::KeyManager, db, false));
}

// Chores and the root are dropped while the metaclasses and tables still exist. The seams go back
// last, so that whatever these releases report still reaches the double.
VorFreeListScope::~VorFreeListScope() {
  fDatabase.laborer.removeAllChores();
  fDatabase.head.fRoot = nullptr;
  fDatabase.head.fMark = 0;
  fMetaClasses.clear();
  fTables.reset();
  VorGetDatabaseSeams() = fSavedDatabase;
  VorGetFreeListSeams() = fSavedFreeList;
}

void VorFreeListTest::SetUp() {
  fScope = std::make_unique<VorFreeListScope>(database);
  database.stream.setFile(std::vector<uint8_t>(256, 0));
}

// Ends the scope here, while the database it refers to is still alive, because its destructor
// writes to that database.
void VorFreeListTest::TearDown() { fScope.reset(); }

// Measures a fresh, empty node in the double's format and rounds the result as the list rounds its
// extents, so it can be compared with them.
VorULong VorFreeListTest::nodeLength() const {
  CVorFreeList probe;
  return CVorFreeList::RoundLength(probe.getFileLength(&database.format));
}

// The pointers returned hold no reference and are good only as long as the tree keeps its leaves.
// An empty tree gives an empty vector.
std::vector<CVorFreeList*> VorFreeListTest::leaves() const {
  std::vector<CVorFreeList*> out;
  TVorSwizzler<CVorCollection> root = database.head.fRoot;
  if (root == nullptr) return out;
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    auto* list = dynamic_cast<CVorFreeList*>(leaf.get());
    if (list == nullptr) {
      ADD_FAILURE() << "a leaf of the free list is not a CVorFreeList";
      break;
    }
    out.push_back(list);
    // A second handle keeps the current leaf referenced while it looks up its successor.
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return out;
}

std::vector<VorExtent> VorFreeListTest::extents() const {
  std::vector<VorExtent> out;
  for (CVorFreeList* leaf : leaves())
    for (VorLong i = 0; i < leaf->getCount(); ++i) out.push_back({leaf->entry(i).fMark, leaf->entry(i).fLength});
  return out;
}

// Lists each node before its children. Inner nodes are entered with length 0 and get their real
// length after the walk, which relies on a leaf's length never being 0.
std::vector<VorExtent> VorFreeListTest::nodeExtents() const {
  std::vector<VorExtent> out;
  const VorULong length = nodeLength();
  struct Walk {
    static void Node(CVorCollection* node, VorULong leafLength, std::vector<VorExtent>& out) {
      auto* inner = dynamic_cast<CVorInode*>(node);
      if (inner == nullptr) {
        out.push_back({node->getMark(), leafLength});
        return;
      }
      out.push_back({node->getMark(), 0});  // the caller fills the inner length
      for (VorLong i = 0; i < inner->getCount(); ++i) {
        TVorSwizzler<CVorPersistBase> child;
        inner->getObject(child, i);
        Node(static_cast<CVorCollection*>(child.get()), leafLength, out);
      }
    }
  };
  if (database.head.fRoot != nullptr) Walk::Node(database.head.fRoot, length, out);
  CVorInode probe;
  const VorULong innerLength = CVorFreeList::RoundLength(probe.getFileLength(&database.format));
  for (VorExtent& extent : out)
    if (extent.second == 0) extent.second = innerLength;
  return out;
}

std::vector<VorExtent> VorFreeListTest::waitingFrees() const {
  std::vector<VorExtent> out;
  CVorChore* first = database.laborer.getFirstChore();
  // The chores may form a ring, so the walk ends on coming back to the first one as well as on
  // null.
  for (CVorChore* chore = first; chore != nullptr;) {
    if (auto* free = dynamic_cast<CVorFreeSpace*>(chore))
      out.push_back({free->getMark(), CVorFreeList::RoundLength(free->getLength())});
    chore = chore->getNextChore();
    if (chore == first) break;
  }
  return out;
}

void VorFreeListTest::expectInvariants(const std::string& where) const {
  const std::vector<VorExtent> list = extents();
  for (size_t i = 0; i < list.size(); ++i) {
    const VorExtent& e = list[i];
    EXPECT_GT(e.second, 0u) << where << ": extent " << i;
    EXPECT_EQ(e.second % 8, 0u) << where << ": extent " << e.first;
    // The comparison is strict: in a file of length 2000 an extent of 8 at 1992 fails, since free
    // space at the end should not stay listed. The sum is taken in 64 bits so that it cannot wrap.
    EXPECT_LT(uint64_t(e.first) + e.second, uint64_t(database.length))
        << where << ": extent " << e.first << " reaches the end of the file";
    if (i > 0) {
      const VorExtent& p = list[i - 1];
      // Extents come in leaf order, so this also compares the last entry of one leaf with the
      // first of the next. After 8 bytes at 1000 the next extent must start above 1008; one at
      // 1008 should have been joined.
      EXPECT_GT(e.first, uint64_t(p.first) + p.second)
          << where << ": extents " << p.first << " and " << e.first << " touch or overlap";
    }
  }
  EXPECT_EQ(database.deferredFrees, VorLong(waitingFrees().size())) << where;
  EXPECT_FALSE(database.busy) << where;
  for (CVorFreeList* leaf : leaves()) EXPECT_FALSE(leaf->isBusy()) << where;
}

// Goes through the real FreeSpace in the order given, so the list's own joining and splitting
// apply.
void VorFreeListTest::listExtents(const std::vector<VorExtent>& list) {
  for (const VorExtent& e : list) CVorFreeList::FreeSpace(db(), e.first, VorLong(e.second));
}

VorMark VorFreeListTest::listedBelowTheLastItem() {
  // An extent of 8 bytes is too short for either request below.
  listExtents({{1000, 8}});
  database.fastAllocation = 1;
  const VorMark first = CVorFreeList::GetSpace(db(), 32);
  const VorMark last = CVorFreeList::GetSpace(db(), 16);
  database.fastAllocation = 0;
  EXPECT_EQ(last, first + 32);
  // Only the first item is freed. If it lies at 2000, bytes 2000 to 2031 are given back while the
  // 16 bytes from 2032 stay in use above them.
  CVorFreeList::FreeSpace(db(), first, 32);
  return first;
}
