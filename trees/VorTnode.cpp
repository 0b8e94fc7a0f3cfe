// VorTnode.cpp: the inner-node base and its fruit counts.
#include "trees/VorTnode.h"

#include "objects/VorFruitCountMember.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "trees/VorInode.h"
#include "trees/VorNodeOffsets.h"

CVorTnode::CVorTnode() : fFruitCount(0) { setFlags(VorUShort(getFlags() & ~kLeafFlag)); }

void CVorTnode::incrementFruitCount(VorLong delta) {
  fFruitCount += delta;
  setDirty(kVorChanged, nullptr);
  if (isRoot()) return;
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> hold(parent);
  CVorPersistGate gate(parent, kVorGateChange);
  parent->incrementFruitCount(delta);
}

void CVorTnode::addEntry(CVorDoDBVerb&, VorLong, VorLong, const EVorEntry*, const CVorPersistBase*) {}

void CVorTnode::GetByClassID(TVorSwizzler<CVorTnode>& node, VorClassID, const CVorDatabase* database) {
  TVorSwizzler<CVorInode> inner;
  CVorInode::GetOne(inner, database);
  node = inner.get();
}

VorClassID CVorTnode::GetTreeClassID(VorClassID) { return kInodeClassID; }

CVorRecordMember* CVorTnode::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorMember* fruit =
      new CVorFruitCountMember(CVorNodeOffsets::Get().fruit, kFruitCountTag, "Fruit Count");
  record = CVorRecordMember::JoinMembers(fruit, record);
  return CVorNode::CreateMetadata(record, classID);
}

const CVorNodeOffsets& CVorNodeOffsets::Get() {
  static const CVorNodeOffsets offsets = [] {
    CVorInode probe;
    const char* base = reinterpret_cast<const char*>(static_cast<CVorPersistBase*>(&probe));
    auto at = [base](const void* field) {
      return VorLong(reinterpret_cast<const char*>(field) - base);
    };
    return CVorNodeOffsets{at(&probe.fCount), at(&probe.fFruitCount), at(&probe.fEntries[0])};
  }();
  return offsets;
}
