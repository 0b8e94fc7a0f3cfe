// VorTypedFamily.cpp: the start and exit steps shared by the typed families.
#include "typed/VorTypedFamily.h"

namespace {

constexpr int kStartPriority = 0xFFFF;

// The row is constant; its pointers reach the node class's statics, where a non-null holder marks
// the family as started.
void Start(const VorTypedFamilyRow& row) {
  if (*row.holder != nullptr) return;  // started already: never registered twice
  TVorTypeKey<PVorLongType>::FPool.raiseUse();
  if (*row.members == nullptr) *row.members = row.createMetadata(nullptr, row.nodeClassID);
  auto* holder = new CVorMetaSwizzler;
  *row.holder = holder;
  holder->setObject2(new CVorMetaClass(row.nodeClassID, kVorPersistID, *row.nodeName, *row.members,
                                       row.factory, row.keyManager, nullptr, false));
  if (row.sharedPool != nullptr) row.sharedPool->raiseUse();
  // Null when value keys come from the Long pool, whose use was already raised above, so it counts
  // once per family.
  if (row.ownPool != nullptr) row.ownPool->raiseUse();
}

void Exit(const VorTypedFamilyRow& row) {
  if (*row.holder == nullptr) return;  // not started
  if (row.ownPool != nullptr) row.ownPool->lowerUse();
  if (row.sharedPool != nullptr) row.sharedPool->lowerUse();
  CVorMetaSwizzler* holder = *row.holder;
  *row.holder = nullptr;
  // The metaclass goes before its record is forgotten; the null left below makes a later Start
  // build a new record.
  delete holder;
  *row.members = nullptr;
  TVorTypeKey<PVorLongType>::FPool.lowerUse();
}

}  // namespace

void VorTypedFamilyStaticInit(const VorTypedFamilyRow& row, int start, int priority) {
  // For example, (1, 0) stops here, while (2, 0xFFFF) passes but matches neither branch.
  if (priority != kStartPriority) return;
  if (start == 1) {
    Start(row);
  } else if (start == 0) {
    Exit(row);
  }
}
