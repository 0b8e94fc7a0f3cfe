// VorFindByID.cpp: finding an object by its ID without making a selection.
#include "database/extents/VorFindByID.h"

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/extents/VorSearchLevel.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMember.h"
#include "objects/VorMetaClass.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"
#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorIDDescent.h"
#include "trees/VorIDIndex.h"

namespace {

// Key-manager classes share one manager for all their variants (as the
// index choice looks them up).
constexpr VorClassID kVariantBits = 0xFFFF03DFu;

// The search of one walk.
struct DirectFind {
  VorObjectID id;
  CVorSwizzler* result;
  bool declined;
};

// Whether the index choice takes `entry`'s own ID index for an ID key and
// its tree is the class's own: its first index is of the ID-index leaf
// class, owned by the class and ordered by the ID (or by nothing, which the
// ID index's key manager reads as the ID), and that leaf class's manager in
// `database` is the ID index's. Such an index is never rebuilt, and the
// index choice stops at the first index that can serve the key.
bool OwnIDIndex(const CVorDatabase* database, const EVorClassEntry& entry) {
  const EVorClassIndex& slot = entry.fIndices[0];
  if (slot.fOwnerID != entry.fID || slot.fOwnerID == 0) return false;
  if ((slot.fClassID & kVariantBits) != CVorIDIndex::kClassID) return false;
  const VorTag first = slot.fOrder.getCount() > 0 ? slot.fOrder.getTag(0) : kVorNullTag;
  if (first != kVorObjectIDTag && first != kVorNullTag) return false;
  CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(database, CVorIDIndex::kClassID);
  if (meta == nullptr) return false;
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  return manager == &CVorIDIndex::KeyManager;
}

// The entry of `id` in the tree under `root` found as the selection's
// search of the tree finds it, by the ID key's compares with the tree's
// order installed.
bool SearchLikeTheSelection(CVorCollection* root, const CVorOrder& order, VorObjectID id,
                            TVorSwizzler<CVorCollection>& leaf, VorLong& at) {
  TVorSavedValue<CVorOrder> installed(CVorMetaClassBase::FSysOrder, order);
  const TVorSwizzler<CVorKey> key(new CVorIDKey(id));
  leaf = nullptr;
  root->getExactEntry(leaf, key.get(), at, nullptr);
  return leaf != nullptr;
}

// The object of the ID in the class's own tree, as the selection's search
// of that tree loads it; 0 to go on with the next class.
VorULong SearchOwnTree(DirectFind& find, CVorClass* node, VorLong index) {
  const EVorClassEntry& entry = node->entry(index);
  TVorSwizzler<CVorCollection> root;
  entry.getIndexRoot(root, 0, index, false, nullptr);
  if (root == nullptr) return 0;
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, entry.fID);
  TVorSavedValue<CVorDatabase*> target(VorTargetDatabase(), entry.targetDatabase());
  TVorSwizzler<CVorCollection> leaf;
  VorLong at = 0;
  switch (VorDescendToID(root, find.id, leaf, at)) {
    case kVorIDDescentAbsent:
      // Absent by the first IDs is absent for the search too while the
      // leaves' ranges stand in order. A damaged file can break that order
      // (one leaf's last ID above the next leaf's first) and the search's
      // descent, which adds also take, then reaches a leaf this one does
      // not: an object added there would be lost to every find. The
      // search's own descent of this tree has the last word.
      if (!SearchLikeTheSelection(root, entry.fIndices[0].fOrder, find.id, leaf, at)) return 0;
      // A leaf of another kind there is the selection's to read.
      if (!leaf->isLeaf() || leaf->getClassID() != CVorIDIndex::kClassID) {
        find.declined = true;
        return 1;
      }
      break;
    case kVorIDDescentUnknown: find.declined = true; return 1;
    case kVorIDDescentFound: break;
  }
  TVorSwizzler<CVorPersistBase> object;
  if (static_cast<const EVorEntryDirect*>(leaf->getEntry(at))->fPointer != nullptr) {
    // In memory: the leaf hands it out as it is.
    leaf->getObject(object, at);
  } else {
    // Read (or followed into another database) with the tree's order
    // installed, as the search of the tree reads it.
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, entry.fIndices[0].fOrder);
    leaf->getObject(object, at);
  }
  // An entry whose object cannot be had (a link without a database to
  // follow it into) is passed over, as the search passes over it.
  if (object == nullptr) return 0;
  *find.result = object.get();
  return 1;
}

// The per-class step of the walk (a VorClassFunc).
VorULong FindInClass(CVorClass* node, VorLong index, VorLong, void* data) {
  auto& find = *static_cast<DirectFind*>(data);
  TVorSwizzler<CVorClass> hold(node);
  const EVorClassEntry& entry = node->entry(index);
  const CVorDatabase* database = node->getDatabase();
  // A class without a registered metaclass is passed over.
  if (CVorMetaClassBase::GetMetaClass(database, entry.fID) == nullptr &&
      CVorMetaClassBase::FindByID(entry.fID) == nullptr)
    return 0;
  // A class without index slots (entered only as a superclass) holds none.
  if (entry.fIndexCount == 0) return 0;
  if (!OwnIDIndex(database, entry)) {
    find.declined = true;
    return 1;
  }
  try {
    return SearchOwnTree(find, node, index);
  } catch (VorCode code) {
    if (code == kVorNotFound) return 0;
    throw;
  }
}

}  // namespace

bool VorFindObjectByID(CVorDatabase* database, CVorSwizzler& result, VorClassID classID, VorObjectID id,
                       bool deep) {
  if (database == nullptr || id == 0) return false;
  CVorSwizzler found;
  DirectFind find{id, &found, false};
  CVorDoFindVerb verb(database, classID, &FindInClass, &find, CVorSelectVerb(classID, deep, nullptr, -1));
  try {
    CVorSearchLevel level;
    CVorClass::DoUntilClass(verb);
  } catch (VorCode code) {
    if (code != kVorNotFound) throw;
    found = nullptr;
  }
  if (find.declined) return false;
  result = found.get();
  return true;
}
