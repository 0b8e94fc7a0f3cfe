// VorIndexUseCounts.cpp: finding a class's stored indexes, and how many
// classes' objects each index tree holds.
//
// A subclass that inherits an index carries a copy of it in its own entry,
// naming the owner; the objects of every class carrying it live in the
// owner's tree. The owner's Use Count is 1 (itself) plus the classes below
// it that carry a copy; a copy counts 0. Use Counts are kept in memory
// only and worked out when first asked for, a whole entry at a time.
//
// Index class IDs carry flag bits (0xFC20: inverted, case sensitivity;
// trees/VorIndexID.h). A stored index matches a plain index class ID also
// when its own ID differs only in those bits; an ID asked for with flag
// bits matches only a stored ID equal to it.
#include "database/catalogue/VorClassCallbacks.h"

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorPersistGate.h"

namespace {

constexpr VorClassID kIndexFlagBits = 0xFC20u;

bool IndexClassMatches(VorClassID stored, VorClassID asked) {
  return stored == asked || (stored & ~kIndexFlagBits) == asked;
}

VorLong SlotsInUse(const EVorClassEntry& entry) {
  return entry.fIndexCount < EVorClassEntry::kMaxIndexes ? VorLong(entry.fIndexCount)
                                                         : EVorClassEntry::kMaxIndexes;
}

// The class whose Use Counts a subclass walk recounts.
struct CCountedClass {
  CVorClass* fNode;
  VorLong fIndex;
};

// The per-class callback of a recount: every index of the visited class
// (past the ID index at 0) that the counted class owns adds one to the
// counted class's matching index.
VorULong SubclassRecalcIndexUseCounts(CVorClass* node, VorLong index, VorLong, void* data) {
  const auto* counted = static_cast<const CCountedClass*>(data);
  const EVorClassEntry& visited = node->entry(index);
  EVorClassEntry& owner = counted->fNode->entry(counted->fIndex);
  for (VorLong j = 1; j < SlotsInUse(visited); ++j) {
    const EVorClassIndex& copy = visited.fIndices[j];
    if (copy.fOwnerID != owner.fID) continue;
    const VorLong position = counted->fNode->getIndexNum(counted->fIndex, copy.fClassID, copy.fOrder);
    if (position >= 0) ++owner.fIndices[position].fUseCount;
  }
  return 0;
}

}  // namespace

VorLong CVorClass::getIndexNum(VorLong index, VorClassID indexClassID, const CVorOrder& order) const {
  const EVorClassEntry& found = entry(index);
  for (VorLong j = 0; j < SlotsInUse(found); ++j) {
    const EVorClassIndex& slot = found.fIndices[j];
    if (IndexClassMatches(slot.fClassID, indexClassID) && slot.fOrder == order) return j;
  }
  return -1;
}

VorClassID CVorClass::GetIndexID(CVorDatabase* database, VorClassID classID, VorLong position) {
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  GetEntry(node, database, classID, index, false, nullptr, &gate);
  if (node == nullptr) return 0;
  const EVorClassEntry& found = node->entry(index);
  if (position < 0 || position >= SlotsInUse(found)) return 0;
  return found.fIndices[position].fClassID;
}

VorLong CVorClass::getIndexUseCnt(VorLong index, VorLong position) {
  EVorClassEntry& found = entry(index);
  if (position < 0 || position >= SlotsInUse(found)) return -1;
  if (found.fIndices[position].fUseCount == -1) {
    if (position == 0) {
      found.fIndices[0].fUseCount = 1;
    } else {
      recalcIndexUseCounts(index);
    }
  }
  return found.fIndices[position].fUseCount;
}

void CVorClass::recalcIndexUseCounts(VorLong index) {
  TVorSwizzler<CVorClass> hold(this);
  EVorClassEntry& found = entry(index);
  for (VorLong j = 1; j < SlotsInUse(found); ++j) {
    EVorClassIndex& slot = found.fIndices[j];
    slot.fUseCount = slot.fOwnerID == found.fID ? 1 : 0;
  }
  if (!found.hasSubclassList()) return;
  CCountedClass counted{this, index};
  CVorDoFindVerb verb(getDatabase(), found.fID,
                      Callback(SubclassRecalcIndexUseCountsPtr, "SubclassRecalcIndexUseCounts"), &counted,
                      CVorSelectVerb(found.fID, true, nullptr, -1));
  TVorSwizzler<CVorCollection> list;
  found.getSubclassRoot(list, index, false, nullptr);
  CVorSubclass::DoUntilClass(verb, list, 0);
}

VorLong CVorClass::GetIndexUseCnt(CVorDoDBVerb& verb) {
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  CVorPersistGate gate(kVorGateFind);
  GetEntry(node, verb.fDatabase, verb.fObjClassID, index, false, nullptr, &gate);
  if (node == nullptr) return -1;
  const VorLong position = node->getIndexNum(index, verb.fTreeClassID, verb.fOrder);
  if (position < 0) return -1;
  return node->getIndexUseCnt(index, position);
}

void VorIndexUseCountsStaticInit() {
  CVorClass::SubclassRecalcIndexUseCountsPtr = &SubclassRecalcIndexUseCounts;
}
