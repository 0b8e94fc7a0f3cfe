// VorTreeTestSupport.cpp: real trees for the tree tests.
#include "tests/trees/support/VorTreeTestSupport.h"

#include <functional>
#include <sstream>

#include "objects/VorMetaClass.h"
#include "objects/VorListMember.h"
#include "objects/VorRecordMember.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"
#include "trees/VorHashNode.h"
#include "trees/VorIDLeaf.h"
#include "trees/VorInode.h"

// The ID is written through a void pointer as a Long, so VorObjectID must have that width. An
// entry that gives no ID is listed as 0.
std::vector<VorObjectID> VorLeafIDs(CVorCollection* leaf) {
  std::vector<VorObjectID> ids;
  for (VorLong i = 0; i < leaf->getCount(); ++i) {
    VorObjectID id = 0;
    leaf->getEntryValue(i, kVorObjectIDTag, kVorLongType, &id);
    ids.push_back(id);
  }
  return ids;
}

// --- the harness --------------------------------------------------------------------------

CVorDoDBVerb VorTreeHarness::verb() {
  // Each operation gets a context of its own, so nothing carries over from one insertion or
  // deletion to the next.
  CVorDoDBVerb verb(fDatabase, &head, fOwner);
  verb.fTreeClassID = fTreeClassID;
  return verb;
}

// Without `create` an empty head may give null, and the callers here test for that before they use
// the root.
TVorSwizzler<CVorCollection> VorTreeHarness::root(bool create) {
  TVorSwizzler<CVorCollection> root;
  head.getRoot(root, fTreeClassID, fOwner, create, 0, nullptr);
  return root;
}

// The first insertion creates the root. The object carries nothing but its ID, and AddObject finds
// the place for it.
void VorTreeHarness::insert(VorObjectID id) {
  TVorSwizzler<CVorPersist> object(new CVorPersist);
  object->setID(id);
  CVorDoDBVerb context = verb();
  CVorCollection::AddObject(context, root(true), object);
}

bool VorTreeHarness::remove(VorObjectID id) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(id));
  return remove(key.get());
}

// Answers false, with the tree unchanged, when there is no root or no exact match. `leaf` holds
// its own reference during the deletion, which may rearrange the tree.
bool VorTreeHarness::remove(const CVorKey* key) {
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) return false;
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  top->getExactEntry(leaf, key, index, nullptr);
  if (leaf == nullptr) return false;
  CVorDoDBVerb context = verb();
  leaf->deleteEntry(context, index);
  return true;
}

// 0 stands for not found, so tests should not use it as an object's ID. The leaf's entries must be
// of the indirect kind, since the cast does not check.
VorObjectID VorTreeHarness::found(const CVorKey* key) {
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) return 0;
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  top->getExactEntry(leaf, key, index, nullptr);
  if (leaf == nullptr) return 0;
  return static_cast<EVorEntryIndirect*>(leaf->getEntry(index))->fID;
}

// Puts a hash node above a root leaf that is exactly full; in any other state it answers false and
// changes nothing.
bool VorTreeHarness::hashFullRoot() {
  TVorSwizzler<CVorCollection> full = root();
  if (full == nullptr || !full->isLeaf() || full->getCount() != full->getMaxCount()) return false;
  TVorSwizzler<CVorHnode> hash;
  CVorHnode::GetOne(hash, fDatabase);
  // A root's ID is the tree class and a child's is its index, so the leaf gives up both the ID and
  // the root flag before it goes below the hash node.
  full->setID(0);
  full->setFlags(VorUShort(full->getFlags() & ~CVorPersistBase::kRootFlag));
  CVorDoDBVerb context = verb();
  hash->insertObject(context, 0, full);
  return true;
}

// Answers 0 when there is no root or the root is not a hash node, as the loop then never starts.
int VorTreeHarness::bucketsInUse() {
  auto* hash = dynamic_cast<CVorHnode*>(root().get());
  int used = 0;
  for (VorLong b = 0; hash != nullptr && b < CVorHnode::kBuckets; ++b) used += hash->bucket(b).inUse() ? 1 : 0;
  return used;
}

std::vector<VorObjectID> VorTreeHarness::ids() {
  std::vector<VorObjectID> all;
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) return all;
  TVorSwizzler<CVorCollection> leaf;
  top->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    for (VorObjectID id : VorLeafIDs(leaf)) all.push_back(id);
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return all;
}

// Follows the first child at each level, which gives the depth of the whole tree only if all
// leaves lie equally deep; check() tests that. No root gives 0, a root leaf 1.
int VorTreeHarness::depth() {
  int levels = 0;
  TVorSwizzler<CVorCollection> node = root();
  while (node != nullptr) {
    ++levels;
    if (node->isLeaf()) break;
    TVorSwizzler<CVorPersistBase> child;
    node->getObject(child, 0);
    node = dynamic_cast<CVorCollection*>(child.get());
  }
  return levels;
}

// Collects every problem instead of stopping at the first, and an empty string means the tree is
// sound. `expected` must be in leaf order, because the entries are compared as a sequence.
std::string VorTreeHarness::check(const std::vector<VorObjectID>& expected) {
  std::ostringstream problems;
  TVorSwizzler<CVorCollection> top = root();
  if (top == nullptr) {
    if (!expected.empty()) problems << "no root for " << expected.size() << " entries; ";
    if (head.getMark() != 0) problems << "an empty head keeps a mark; ";
    return problems.str();
  }
  if (!top->isRoot()) problems << "the root lacks the root flag; ";
  if (VorClassID(top->getID()) != fTreeClassID) problems << "the root's ID is not the tree class; ";
  if (top->getParent() != fOwner) problems << "the root's parent is not the owner; ";
  if (top->getMark() != head.getMark()) problems << "the head's mark is not the root's; ";
  if (!top->isLeaf() && top->getCount() < 2) problems << "an inner root with fewer than 2 children; ";
  std::vector<VorObjectID> found;
  // -1 until the descent reaches its first leaf, whose depth all the others must then match.
  int leafDepth = -1;
  // Answers the node's fruit (objects below it).
  std::function<VorLong(CVorCollection*, int)> visit = [&](CVorCollection* node, int depth) -> VorLong {
    const VorLong count = node->getCount();
    if (count < 0 || count > node->getMaxCount()) problems << "a count outside the capacity; ";
    // The root is exempt, so a tree emptied down to a bare root leaf passes here.
    if (node != top.get() && count < 1) problems << "an empty node below the root; ";
    if (node->isBusy()) problems << "a busy node; ";
    if (node->isLeaf()) {
      if (leafDepth < 0) leafDepth = depth;
      if (leafDepth != depth) problems << "leaves at different depths; ";
      for (VorObjectID id : VorLeafIDs(node)) found.push_back(id);
      return count;
    }
    VorLong fruit = 0;
    for (VorLong i = 0; i < count; ++i) {
      TVorSwizzler<CVorPersistBase> object;
      node->getObject(object, i);
      auto* child = dynamic_cast<CVorCollection*>(object.get());
      if (child == nullptr) {
        problems << "a missing child; ";
        // The missing child adds no fruit, so the same fault can also show up below as a wrong
        // fruit count.
        continue;
      }
      if (child->getParent() != node) problems << "a child whose parent is not its node; ";
      if (child->getID() != i) problems << "a child whose ID is not its index; ";
      if (child->isRoot()) problems << "a child with the root flag; ";
      // Reading an entry's mark needs a CVorInode, so every node above the leaves must be one.
      auto* inner = static_cast<CVorInode*>(node);
      if (child->getMark() != inner->getChildMark(i)) problems << "an entry's mark is not its child's; ";
      fruit += visit(child, depth + 1);
    }
    // The sign tells the direction: a node that says 7 over 5 objects is off by 2, one that says 4
    // is off by -1.
    if (fruit != node->getFruitCount()) problems << "a fruit count off by " << node->getFruitCount() - fruit << "; ";
    return fruit;
  };
  const VorLong total = visit(top, 0);
  if (total != VorLong(expected.size())) problems << "the tree holds " << total << " objects; ";
  if (found != expected) problems << "the entries are not the model's; ";
  // The descent went through child entries, while ids() follows each leaf's getNext. A difference
  // points to the steps between neighbouring leaves.
  if (ids() != found) problems << "the leaf walk differs from the descent; ";
  return problems.str();
}

void VorTreeHarness::commit(CVorContainerStream* stream) {
  head.commit(stream, fTreeClassID, fOwner, 0, false, false, true);
}

void VorTreeHarness::drop() {
  // The root loses its parent before the head lets go of it, so a root kept alive by another
  // reference no longer points to the owner. The head's mark stays as it was.
  if (head.fRoot != nullptr) head.fRoot->setParent(nullptr);
  head.fRoot = nullptr;
}

// --- the fixture ----------------------------------------------------------------------------

void VorTreesTest::SetUp() {
  VorObjectsTest::SetUp();
  // Tree contexts hold their owner by a counted reference: the database
  // double lives in the fixture and must never be destroyed through it.
  database.incRefCount();
  // Saved after the base fixture's SetUp, so what comes back later is the state that fixture left.
  fSavedTables = VorGetDatabaseSeams();
  // The database's own metaclass table is the global one.
  VorGetDatabaseSeams().metaClassTable = [](const CVorDatabase*) {
    // Read at each call, so metaclasses registered after this point are found too.
    return CVorMetaClassBase::FGlobalMetaClassTable;
  };
  database.format = &format;
  database.stream = &file.stream;
  // Input and output share one format, so what a test writes is read back by the same rules.
  file.stream.setInputFormat(&format);
  file.stream.setOutputFormat(&format);
  fSmallLeaf = CVorSmallLeaf::Register("CVorSmallLeaf", &CVorCollection::KeyManager);
}

void VorTreesTest::TearDown() {
  // The metaclass made in SetUp belongs to the fixture. It goes while the seam still answers with
  // the global table, before the base fixture is taken down.
  delete fSmallLeaf;
  fSmallLeaf = nullptr;
  VorGetDatabaseSeams().metaClassTable = fSavedTables.metaClassTable;
  // Pairs with the count taken in SetUp. Until here that count kept the contexts' references from
  // being the last ones.
  database.decRefCount();
  VorObjectsTest::TearDown();
}
