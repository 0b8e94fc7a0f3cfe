// VorIDList.cpp: the ID list and the ID-swizzled index.
#include "trees/VorIDList.h"

#include "objects/VorFieldOffset.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "trees/VorIDLeaf.h"
#include "trees/VorIDLeafEntries.h"
#include "trees/VorIDSwizzledIndex.h"

// Implements two leaf classes over the shared ID-leaf template: one whose entries carry an object
// ID alone, and one whose entries also keep the object loaded. The work done here is describing
// the entry list for storage, filling entries from an object or from another entry, and answering
// the object at an index. An insertion starts in insertObject, which builds a local entry and
// passes it to the inherited insertEntry. In the swizzled leaf, forgetChildren and purge drop the
// loaded pointer but leave the ID, from which the object can be looked up again.
CVorRecordMember* CVorIDList::FMembers = nullptr;
CVorRecordMember* CVorIDSwizzledIndex::FMembers = nullptr;

namespace {

template <class Leaf>
VorLong EntriesOffset() {
  // Measured on a probe leaf as the distance from the leaf to its entry 0. The static does this on
  // the first call for each leaf class, and later calls reuse the value.
  static const VorLong offset = [] {
    Leaf probe;
    return VorFieldOffset(probe, probe.getEntry(0));
  }();
  return offset;
}

}  // namespace

// --- CVorIDList ----------------------------------------------------------------------------

CVorIDList::CVorIDList() = default;

void CVorIDList::New(CVorSwizzler& result) { result = new CVorIDList; }

CVorRecordMember* CVorIDList::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorRecordMember* entry = EVorEntryIndirect::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorIDLeafListMember<EVorIDListEntry>(EntriesOffset<CVorIDList>(), kCapacity,
                                                         kVorEntryListTag, "Entry", entry);
  return VorIDLeafRecord(record, classID, kClassID, "CVorIDList", list);
}

void CVorIDList::KeyManager(void* result, VorULong selector, const void* a, const void* b,
                            const void* c) {
  VorIDLeafKeyManager(result, selector, a, b, c);
}

VorObjectID CVorIDList::getEntryID(VorLong index) { return entry(index).fID; }

void CVorIDList::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  entry(index).getObject(object, const_cast<CVorIDList*>(this), index, nullptr);
}

// The cast is unchecked, so the source must be an EVorEntryIndirect or a class derived from it.
void CVorIDList::updateEntry(VorLong index, const EVorEntry* source) {
  entry(index).fID = static_cast<const EVorEntryIndirect*>(source)->fID;
}

void CVorIDList::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  EVorEntryIndirect fresh;
  fresh.fID = object->getID();
  insertEntry(verb, index, &fresh, nullptr);
}

// --- CVorIDSwizzledIndex -------------------------------------------------------------------

CVorIDSwizzledIndex::CVorIDSwizzledIndex() = default;

CVorIDSwizzledIndex::~CVorIDSwizzledIndex() noexcept(false) {
  for (VorLong i = kCapacity - 1; i >= 0; --i) fEntries[i].fPointer = nullptr;
}

void CVorIDSwizzledIndex::New(CVorSwizzler& result) { result = new CVorIDSwizzledIndex; }

CVorRecordMember* CVorIDSwizzledIndex::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorRecordMember* entry = EVorEntrySwizzled::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorIDLeafListMember<EVorIDSwizzledEntry>(
      EntriesOffset<CVorIDSwizzledIndex>(), kCapacity, kVorEntryListTag, "Entry", entry);
  return VorIDLeafRecord(record, classID, kClassID, "CVorIDSwizzledIndex", list);
}

void CVorIDSwizzledIndex::KeyManager(void* result, VorULong selector, const void* a, const void* b,
                                     const void* c) {
  VorIDLeafKeyManager(result, selector, a, b, c);
}

VorObjectID CVorIDSwizzledIndex::getEntryID(VorLong index) { return entry(index).fID; }

void CVorIDSwizzledIndex::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  CVorPersistGate gate(kVorGateSearch);
  entry(index).getObject(object, const_cast<CVorIDSwizzledIndex*>(this), index, &gate);
}

void CVorIDSwizzledIndex::updateEntry(VorLong index, const EVorEntry* source) {
  const auto* from = static_cast<const EVorEntrySwizzled*>(source);
  EVorEntrySwizzled& slot = entry(index);
  // The local swizzler holds the object while the source is emptied and the slot refilled. A
  // source that is the slot itself is not emptied.
  TVorSwizzler<CVorPersistBase> object = from->fPointer;
  slot.fID = from->fID;
  if (from != &slot) from->fPointer = nullptr;
  slot.fPointer = object;
}

void CVorIDSwizzledIndex::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  EVorEntrySwizzled fresh;
  fresh.fID = object->getID();
  fresh.fPointer = object;
  insertEntry(verb, index, &fresh, nullptr);
}

// The ID stays in the entry, so getObject can still answer for this index afterwards.
VorLong CVorIDSwizzledIndex::forgetChildren(VorLong index) const {
  entry(index).fPointer = nullptr;
  return 0;
}

bool CVorIDSwizzledIndex::purge(CVorSwizzler& holder, VorLong* budget) const {
  if (isBusy()) return false;
  // Slots from getCount() on are not visited. The gate is made anew for each entry and decides
  // whether its pointer may go; the node itself is offered after the whole scan.
  for (VorLong i = 0; i < getCount(); ++i) {
    CVorPersistGate gate(kVorGateSearch);
    if (gate.needsPurging(this, i, fEntries[i].fPointer)) fEntries[i].fPointer = nullptr;
  }
  return CVorPersistBase::purge(holder, budget);
}
