// VorLaundry.cpp: the laundry node, its entry and the state table.
#include "database/transactions/VorLaundry.h"

#include "database/VorDatabase.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "query/VorObjectKey.h"
#include "runtime/VorError.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorHead.h"
#include "trees/VorIDLeaf.h"
#include "trees/VorIterator.h"
#include "trees/VorTreeRecords.h"

// clang-format off
const unsigned char kVorLaundryTransition[128] = {
    0x04, 0x50, 0x64, 0x74, 0x04, 0x50, 0x64, 0x74,
    0x04, 0x10, 0x24, 0x34, 0x84, 0xD4, 0x14, 0x84,
    0x04, 0xC4, 0x24, 0x34, 0x84, 0xE4, 0x24, 0x34,
    0x04, 0xC4, 0x24, 0x34, 0x84, 0x24, 0x34, 0xF4,
    0x84, 0xD4, 0x14, 0x84, 0x04, 0x10, 0x24, 0x34,
    0x04, 0xD4, 0x14, 0x04, 0x04, 0xD4, 0x14, 0x04,
    0x04, 0xD4, 0x14, 0x04, 0x04, 0xE4, 0x24, 0x34,
    0x04, 0xD4, 0x14, 0x04, 0x04, 0x24, 0x34, 0xF4,
    0x84, 0xE4, 0x24, 0x34, 0x04, 0x14, 0x24, 0x34,
    0x04, 0xE4, 0x24, 0x34, 0x04, 0xE4, 0x14, 0x04,
    0x04, 0xE4, 0x24, 0x34, 0x04, 0xE4, 0x24, 0x34,
    0x04, 0xE4, 0x24, 0x34, 0x04, 0x20, 0x34, 0xF4,
    0x80, 0x20, 0x30, 0xF0, 0x00, 0x10, 0x20, 0x34,
    0x00, 0x20, 0x30, 0xF0, 0x00, 0xD0, 0x10, 0x00,
    0x00, 0x20, 0x30, 0x34, 0x00, 0xE0, 0x20, 0x34,
    0x00, 0x20, 0x30, 0xF0, 0x00, 0x20, 0x30, 0xF0,
};
// clang-format on

CVorRecordMember* CVorLaundry::FMembers = nullptr;

namespace {

enum : unsigned char { kInsert = 1, kRemove = 2 };

VorLong EntriesOffset() {
  static const VorLong offset = [] {
    CVorLaundry probe;
    return VorFieldOffset(probe, probe.getEntry(0));
  }();
  return offset;
}

// The laundry root, made when missing and `create` is set.
void Root(TVorSwizzler<CVorCollection>& root, EVorHead* head, CVorParent* owner, bool create) {
  CVorPersistGate gate(kVorGateSearch);
  head->getRoot(root, CVorLaundry::kClassID, owner, create, CVorLaundry::kHeadTag, &gate);
}

// A forward iterator over the laundry standing on the entry of `object`,
// or on none.
void FindEntry(TVorSwizzler<CVorIterator>& iterator, EVorHead* head, CVorParent* owner,
               const CVorPersistBase* object) {
  TVorSwizzler<CVorKey> key(new CVorObjectKey(const_cast<CVorPersistBase*>(object)));
  iterator = new CVorIterator(head, VorLong(CVorLaundry::kClassID), owner, nullptr, CVorLaundry::kHeadTag,
                              key.get(), true, 0, true);
}

}  // namespace

CVorRecordMember* EVorLaundryEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                   CVorRecordMember* more) {
  CVorMember* object = VorPointerMember(0, kObjectTag, "Dirty Object");
  return VorFinishRecord(object, more, offset, tag, name);
}

CVorLaundry::CVorLaundry() { CVorRefCntID::setID(VorLong(kClassID)); }

CVorLaundry::~CVorLaundry() noexcept(false) {
  for (VorLong i = kCapacity - 1; i >= 0; --i) {
    CVorPersistBase* object = fEntries[i].fObject.get();
    if (object == nullptr) continue;
    object->setFlags(VorUShort(object->getFlags() & ~(CVorPersistBase::kDirtyMask |
                                                      CVorPersistBase::kLaundryMask)));
    fEntries[i].fObject = nullptr;
  }
}

void CVorLaundry::New(CVorSwizzler& result) { result = new CVorLaundry; }

CVorRecordMember* CVorLaundry::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorRecordMember* entryRecord = EVorLaundryEntry::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorListMember<EVorLaundryEntry>(EntriesOffset(), kCapacity, kVorEntryListTag, "Entry",
                                                    entryRecord);
  return VorIDLeafRecord(record, classID, kClassID, "CVorLaundry", list);
}

EVorLaundryEntry& CVorLaundry::entry(VorLong index) const {
  if (index < 0 || index >= kCapacity) VorFail("OS Error!");
  return fEntries[index];
}

VorLong CVorLaundry::forgetChildren(VorLong index) const {
  entry(index).fObject = nullptr;
  return 0;
}

void CVorLaundry::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  object = entry(index).fObject;
}

EVorEntry* CVorLaundry::getEntry(VorLong index) { return &entry(index); }

void CVorLaundry::updateEntry(VorLong index, const EVorEntry* source) {
  const auto* from = static_cast<const EVorLaundryEntry*>(source);
  EVorLaundryEntry& slot = entry(index);
  if (from == &slot) return;
  TVorSwizzler<CVorPersistBase> object = from->fObject;
  from->fObject = nullptr;
  slot.fObject = object;
}

void CVorLaundry::AddObject(CVorDatabase* database, EVorHead* head, CVorParent* owner,
                            CVorPersistBase* object, unsigned char kind) {
  if (kind > 7) return;
  if (object->getMark() == 0 && kind != 1 && kind != 5) return;
  const VorUShort flags = object->getFlags();
  const unsigned row = unsigned((flags & 3) << 2) | unsigned((flags >> 2) & 3);
  const unsigned char cell = kVorLaundryTransition[row * 8 + kind];
  object->setFlags(VorUShort((flags & ~CVorPersistBase::kDirtyMask) | ((cell >> 4) & 3)));
  const unsigned char action = cell >> 6;
  if (action == kInsert) {
    Append(database, head, owner, object);
  } else if (action == kRemove) {
    TVorSwizzler<CVorCollection> root;
    Root(root, head, owner, false);
    if (root != nullptr && root->getCount() > 0) {
      TVorSwizzler<CVorIterator> iterator;
      FindEntry(iterator, head, owner, object);
      if (iterator->more()) iterator->removeCurrent();
    }
    database->lowerDirtyCount();
  }
}

void CVorLaundry::Append(CVorDatabase* database, EVorHead* head, CVorParent* owner,
                         CVorPersistBase* object) {
  EVorLaundryEntry fresh;
  fresh.fObject = object;
  TVorSwizzler<CVorCollection> root;
  Root(root, head, owner, true);
  TVorSwizzler<CVorCollection> leaf;
  root->getLastLeaf(leaf);
  CVorPersistGate pin(leaf, kVorGateChange);
  CVorOrder order;
  order.addTag(kVorNullTag);
  CVorDoDBVerb verb(database, head, owner, &order);
  verb.fObjClassID = 0;
  verb.fTreeClassID = kClassID;
  leaf->insertEntry(verb, leaf->getCount(), &fresh, nullptr);
  database->raiseDirtyCount();
}

bool CVorLaundry::Holds(EVorHead* head, CVorParent* owner, const CVorPersistBase* object) {
  TVorSwizzler<CVorCollection> root;
  Root(root, head, owner, false);
  if (root == nullptr || root->getCount() == 0) return false;
  TVorSwizzler<CVorIterator> iterator;
  FindEntry(iterator, head, owner, object);
  return iterator->more();
}

void VorLaundryStaticInit(int initialise, int priority) {
  if (priority != 0xFFFF) return;
  if (initialise == 1) {
    if (CVorLaundry::FMembers == nullptr)
      CVorLaundry::FMembers = CVorLaundry::CreateMetadata(nullptr, CVorLaundry::kClassID);
  } else if (initialise == 0) {
    CVorLaundry::FMembers = nullptr;
  }
}
