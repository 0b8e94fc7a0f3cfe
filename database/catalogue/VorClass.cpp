// VorClass.cpp: the class-catalogue node: making and describing it, finding
// an entry by class ID, and the node operations it passes on to the trees
// of its entries.
#include "database/catalogue/VorClass.h"

#include <string>

#include "database/VorDatabase.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"

CVorRecordMember* CVorClass::FMembers = nullptr;
VorInvertFunc CVorClass::AddInvertedObjectPtr = nullptr;
VorInvertFunc CVorClass::RemoveInvertedObjectPtr = nullptr;
VorEntryFunc CVorClass::LinearSearchPtr = nullptr;
VorClassFunc CVorClass::ClassUpdateIndicesPtr = nullptr;
VorClassFunc CVorClass::SubclassUpdateIndicesPtr = nullptr;
VorClassFunc CVorClass::SubclassSetAddDestinationPtr = nullptr;
VorClassFunc CVorClass::SubclassCountObjectsPtr = nullptr;
VorClassFunc CVorClass::ClassFindObjectPtr = nullptr;
VorClassFunc CVorClass::ClassGetDenominatorPtr = nullptr;
VorClassFunc CVorClass::SubclassRecalcIndexUseCountsPtr = nullptr;
VorClassFunc CVorClass::FindIndexFuncPtr = nullptr;

namespace {

// The byte offset of the entry array, counted from the persistent base as
// members count offsets.
VorLong EntriesOffset() {
  static const VorLong offset = [] {
    CVorClass probe;
    return VorFieldOffset(probe, &probe.entry(0));
  }();
  return offset;
}

// A catalogue leaf; anything else where one must stand is a damaged file.
CVorClass* AsClassNode(CVorCollection* node) {
  auto* leaf = dynamic_cast<CVorClass*>(node);
  if (leaf == nullptr) VorFail("OS Error!");
  return leaf;
}

}  // namespace

// --- making and describing -----------------------------------------------------------------

CVorClass::CVorClass() {
  CVorCollection::setID(VorLong(kClassID));
  for (EVorClassEntry& slot : fEntries) slot.setContainer(this);
}

// The entries release their trees and locations, last to first, as the
// array is destroyed.
CVorClass::~CVorClass() noexcept(false) {}

void CVorClass::New(CVorSwizzler& result) {
  CVorClass* node = new CVorClass;
  if (result.get() != node) result = node;
}

void CVorClass::GetOne(TVorSwizzler<CVorClass>& result, CVorDatabase* database) {
  CVorSwizzler made;
  New(made);
  result = static_cast<CVorClass*>(made.get());
  result->add(database);
}

CVorRecordMember* CVorClass::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  auto* list = new CVorClassEntryMember(EntriesOffset(), kCapacity, kVorEntryListTag, "Entry",
                                        EVorClassEntry::CreateMetadata(0, 0, "", nullptr));
  record = CVorRecordMember::JoinMembers(list, record);
  record = CVorNode::CreateMetadata(record, classID);
  if (classID == kClassID) record->setName("CVorClass");
  list->setCountMember(record->getEmbeddedMemberByTag(kEntryCountTag));
  return record;
}

void CVorClass::GetEntry(TVorSwizzler<CVorClass>& node, CVorDatabase* database, VorClassID classID,
                         VorLong& index, bool create, CVorPersistGate*, CVorPersistGate* entryGate) {
  if (database == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> root;
  database->catalogueHead().getRoot(root, kClassID, database, create, kHeadTag, nullptr);
  if (root == nullptr) return;
  // An ID key on 0 would match every entry: no class has ID 0.
  if (classID == 0) {
    node = nullptr;
    return;
  }
  CVorIDKey key{VorObjectID(classID)};
  key.incRefCount();  // its own: no release during the search deletes it
  TVorSwizzler<CVorCollection> found;
  root->getExactEntry(found, &key, index, entryGate);
  node = found == nullptr ? nullptr : AsClassNode(found);
}

void CVorClass::MissingCallback(const char* name) {
  const std::string message = std::string("The class catalogue's ") + name + " is not installed!";
  VorFail(message.c_str());
}

// --- entries -----------------------------------------------------------------------------

EVorClassEntry& CVorClass::entry(VorLong index) {
  if (index < 0 || index >= kCapacity) VorFail("OS Error!");
  return fEntries[index];
}

const EVorClassEntry& CVorClass::entry(VorLong index) const {
  return const_cast<CVorClass*>(this)->entry(index);
}

EVorEntry* CVorClass::getEntry(VorLong index) { return &entry(index); }

void CVorClass::updateEntry(VorLong index, const EVorEntry* source) {
  entry(index).update(this, static_cast<const EVorClassEntry*>(source));
}

bool CVorClass::getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const {
  if (tag != kVorObjectIDTag) return CVorNode::getEntryValue(index, tag, type, value);
  // The entry's class ID answers as an object ID does: as a signed Long,
  // so that the catalogue stands in signed order.
  EVorEntryIndirect id;
  id.fID = VorObjectID(entry(index).fID);
  id.getValue(tag, type, value);
  return true;
}

// --- the node's operations on its entries' trees -------------------------------------------

VorLong CVorClass::getChildOffset(const CVorPersistBase* child) const {
  for (VorLong i = 0; i < getCount(); ++i) {
    const EVorClassEntry& slot = entry(i);
    for (VorLong j = 0; j < slot.fIndexCount && j < EVorClassEntry::kMaxIndexes; ++j) {
      if (static_cast<const CVorPersistBase*>(slot.fIndices[j].getLoadedRoot()) == child) return i;
    }
    if (static_cast<const CVorPersistBase*>(slot.fSubclasses.getLoadedRoot()) == child) return i;
    if (static_cast<const CVorPersistBase*>(slot.fLocks.getLoadedRoot()) == child) return i;
  }
  return -1;
}

bool CVorClass::commit(CVorContainerStream* stream, bool force, bool move, bool deep) {
  if (isBusy()) return false;
  bool changed = false;
  if (deep) {
    for (VorLong i = 0; i < getCount(); ++i) {
      if (entry(i).commit(stream, i, force, move, deep)) changed = true;
    }
  }
  if (CVorNode::commit(stream, force, move, deep)) changed = true;
  return changed;
}

VorLong CVorClass::forgetChildren(VorLong index) const {
  const_cast<CVorClass*>(this)->entry(index).forgetChildren();
  return 1;
}

bool CVorClass::revert(CVorDatabase* database) {
  for (VorLong i = 0; i < getCount(); ++i) entry(i).revert(this, i);
  return CVorNode::revert(database);
}

VorMark CVorClass::convert(CVorFormat* from, CVorFormat* to) {
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder);
  for (VorLong i = 0; i < getCount(); ++i) entry(i).convert(from, to, i);
  return CVorNode::convert(from, to);
}

bool CVorClass::purge(CVorSwizzler& holder, VorLong* budget) const {
  if (isBusy()) return false;
  const bool all = purgeEntriesFromCursor(budget, [&](VorLong i) { return entry(i).purge(budget); });
  return all && CVorNode::purge(holder, budget);
}

// --- start-up ------------------------------------------------------------------------------

void VorClassStaticInit() {
  CVorClass::AddInvertedObjectPtr = &VorAddInvertedObject;
  CVorClass::RemoveInvertedObjectPtr = &VorRemoveInvertedObject;
  if (CVorClass::FMembers == nullptr) CVorClass::FMembers = CVorClass::CreateMetadata(nullptr, CVorClass::kClassID);
  if (CVorSubclass::FMembers == nullptr)
    CVorSubclass::FMembers = CVorSubclass::CreateMetadata(nullptr, CVorSubclass::kClassID);
}

void VorClassStaticExit() {
  CVorClass::AddInvertedObjectPtr = nullptr;
  CVorClass::RemoveInvertedObjectPtr = nullptr;
  CVorClass::LinearSearchPtr = nullptr;
  CVorClass::ClassUpdateIndicesPtr = nullptr;
  CVorClass::SubclassUpdateIndicesPtr = nullptr;
  CVorClass::SubclassSetAddDestinationPtr = nullptr;
  CVorClass::SubclassCountObjectsPtr = nullptr;
  CVorClass::ClassFindObjectPtr = nullptr;
  CVorClass::ClassGetDenominatorPtr = nullptr;
  CVorClass::SubclassRecalcIndexUseCountsPtr = nullptr;
  CVorClass::FindIndexFuncPtr = nullptr;
  // The records may be deleted by the environment's clean-up from now on:
  // the next start-up builds new ones.
  CVorClass::FMembers = nullptr;
  CVorSubclass::FMembers = nullptr;
}
