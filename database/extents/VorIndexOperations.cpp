// VorIndexOperations.cpp: adding, removing and looking up the index
// descriptions of a class in a database's own metaclass table.
//
// The table (database/catalogue/VorMetaClassTable.h) holds the descriptions; every
// change made through the database is followed at once by updateIndices
// (database/extents/VorIndexUpkeep.cpp), so that the index trees stored in the file
// match the descriptions again. A change the table accepted stays made
// when the update that follows it fails.
//
// Index class IDs of 0 are computed as the member index of the order's
// first tag (CVorMetaClassBase::MemberIndexID: 0x810000A0 with the member's
// type code in bits 16-23), the member looked up in this database's table.
#include "database/VorDatabase.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "runtime/VorError.h"

namespace {

// The order of a description on one member: empty for the null tag.
CVorOrder OrderOn(VorTag tag) {
  CVorOrder order;
  if (tag != kVorNullTag) order.addTag(tag);
  return order;
}

// The whole subtree of the root persistent class: every class.
constexpr VorClassID kEveryClass = 0x80000000u;

}  // namespace

// --- adding ----------------------------------------------------------------------------

void CVorDatabaseBase::addIndex(VorClassID classID, CVorIndex* index, bool deep) {
  if (index == nullptr) return;
  if (!fMetaClassTable) {
    delete index;
    VorFail("OS Error!");
  }
  if (index->fIndexClassID == 0)
    index->fIndexClassID = CVorMetaClassBase::MemberIndexID(getDatabase(), classID, index->firstTag(), 0);
  fMetaClassTable->addIndex(classID, index, deep);
  updateIndices(classID, deep);
}

void CVorDatabaseBase::addIndex(VorClassID classID, VorTag tag, VorClassID ownerID, bool deep,
                                VorClassID indexClassID) {
  auto* index = new CVorIndex(indexClassID, ownerID, OrderOn(tag));
  addIndex(classID, index, deep);
}

// --- removing --------------------------------------------------------------------------

void CVorDatabaseBase::removeIndex(VorClassID classID, VorTag tag, bool deep) {
  if (!fMetaClassTable) return;
  CVorIndex pattern(CVorMetaClassBase::MemberIndexID(getDatabase(), classID, tag, classID), 0, OrderOn(tag));
  fMetaClassTable->removeIndex(classID, &pattern, deep);
  // A tree shared with classes outside the subtree may have lost its
  // owner's description: every class follows.
  updateIndices(kEveryClass, true);
}

void CVorDatabaseBase::removeIndex(VorClassID classID, const CVorOrder* order, bool deep) {
  if (!fMetaClassTable || order == nullptr) return;
  CVorIndex pattern(CVorMetaClassBase::MemberIndexID(getDatabase(), classID, order->getTag(0), classID), 0,
                    *order);
  fMetaClassTable->removeIndex(classID, &pattern, deep);
  updateIndices(classID, deep);
}

void CVorDatabaseBase::removeIndex(VorClassID classID, const CVorIndex* index, bool deep) {
  if (!fMetaClassTable || index == nullptr) return;
  fMetaClassTable->removeIndex(classID, index, deep);
  updateIndices(classID, deep);
}

void CVorDatabaseBase::removeIndexByID(VorClassID classID, VorTag tag, bool deep, VorClassID indexClassID) {
  if (!fMetaClassTable) return;
  if (indexClassID == 0)
    fMetaClassTable->removeIndexByDBNClassIDNTag(getDatabase(), classID, tag, deep);
  else
    fMetaClassTable->removeIndexByID(classID, tag, deep, indexClassID);
  updateIndices(classID, deep);
}

// --- lookups ---------------------------------------------------------------------------

CVorIndex* CVorDatabaseBase::getIndex(VorClassID classID, const CVorOrder* order) const {
  CVorMetaClass* meta = findByID(classID);
  return meta == nullptr || order == nullptr ? nullptr : meta->getIndex(order, 0);
}

CVorIndex* CVorDatabaseBase::getIndex(VorClassID classID, VorTag tag) const {
  CVorMetaClass* meta = findByID(classID);
  return meta == nullptr ? nullptr : meta->getIndex(tag, 0);
}

CVorIndex* CVorDatabaseBase::getIndexByOffset(VorClassID classID, VorShort position) const {
  CVorMetaClass* meta = findByID(classID);
  if (meta == nullptr || position < 0) return nullptr;
  CVorIndex* index = meta->getIndexList();
  for (VorShort step = 0; index != nullptr && step < position; ++step) index = index->fNext;
  return index;
}
