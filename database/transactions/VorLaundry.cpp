// VorLaundry.cpp: the laundry node, its entry and the state table.
#include "database/transactions/VorLaundry.h"

#include <cstdint>
#include <new>
#include <unordered_map>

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

// Where a laundry's objects entered it. A laundry only ever grows at its
// end, so the entry numbers an object got when it was appended rise along
// the laundry's order, and an object is found by bisecting the tree on
// them instead of by comparing it with every entry before its own.
//
//   entered   the number of each object appended and not yet taken out
//   doubled   an object was appended while the table still held it: the
//             numbers no longer tell one entry of it from another, so this
//             laundry is searched entry by entry from then on
//
// The table only ever shortens a search: whatever it misses (an object it
// has no number for, a number that leads to no entry of the object, as
// when the commit walk took the entry out) ends in the search through
// every entry, which decides. A laundry gets its
// table only once such a search has walked far (kFarSearch entries), by
// numbering its entries in order; from then on appends are numbered as
// they come. A laundry that is only appended to and committed, the common
// case, never pays for one.
constexpr uint64_t kFarSearch = 256;

struct LaundryOrder {
  std::unordered_map<const CVorPersistBase*, uint64_t> entered;
  bool doubled = false;
};

uint64_t gLastEntered = 0;

// The table of every laundry head that has one (made on first use: no
// static initialiser); null when there was no memory for it. The tables
// live outside the memory budget, and running out of memory for them
// only drops a table: a laundry's own work never fails for one.
using LaundryOrderMap = std::unordered_map<const EVorHead*, LaundryOrder>;

LaundryOrderMap* LaundryOrders() {
  static auto* orders = new (std::nothrow) LaundryOrderMap;
  return orders;
}

LaundryOrder* OrderOf(const EVorHead* head) {
  LaundryOrderMap* orders = LaundryOrders();
  if (orders == nullptr) return nullptr;
  auto found = orders->find(head);
  return found == orders->end() ? nullptr : &found->second;
}

void Enter(LaundryOrder& order, const CVorPersistBase* object) {
  if (!order.entered.emplace(object, ++gLastEntered).second) order.doubled = true;
}

void DropOrder(const EVorHead* head) {
  if (LaundryOrderMap* orders = LaundryOrders(); orders != nullptr) orders->erase(head);
}

void NoteAppended(const EVorHead* head, const CVorPersistBase* object) {
  LaundryOrder* order = OrderOf(head);
  if (order == nullptr) return;
  try {
    Enter(*order, object);
  } catch (const std::bad_alloc&) {
    DropOrder(head);
  }
}

// Numbers every entry of the laundry under `head` in order, as if each had
// just been appended.
void BuildOrder(EVorHead* head, CVorCollection* root) {
  LaundryOrderMap* orders = LaundryOrders();
  if (orders == nullptr) return;
  try {
    LaundryOrder& order = (*orders)[head];
    order.entered.clear();
    order.doubled = false;
    TVorSwizzler<CVorCollection> leaf;
    for (root->getFirstLeaf(leaf); leaf != nullptr; CVorCollection::StepLeaf(leaf, true)) {
      for (VorLong i = 0; i < leaf->getCount(); ++i) {
        TVorSwizzler<CVorPersistBase> object;
        leaf->getObject(object, i);
        if (object != nullptr) Enter(order, object.get());
      }
    }
  } catch (const std::bad_alloc&) {
    DropOrder(head);
  }
}

bool Locate(const LaundryOrder& order, CVorCollection* root, const CVorPersistBase* object,
            TVorSwizzler<CVorCollection>& leaf, VorLong& index);

// Before `object` is appended: a number the table still has for it is one
// of an entry that went without the table hearing of it, unless that entry
// is still there, which makes the object's second entry.
void NoteAppending(const EVorHead* head, CVorCollection* root, const CVorPersistBase* object) {
  LaundryOrder* order = OrderOf(head);
  if (order == nullptr || order->entered.count(object) == 0) return;
  TVorSwizzler<CVorCollection> leaf;
  VorLong index = 0;
  if (Locate(*order, root, object, leaf, index))
    order->doubled = true;
  else
    order->entered.erase(object);
}

void NoteTakenOut(const EVorHead* head, const CVorPersistBase* object) {
  if (LaundryOrder* order = OrderOf(head); order != nullptr) order->entered.erase(object);
}

// The number `object` entered with; false when the table cannot tell.
bool EnteredAs(const LaundryOrder& order, const CVorPersistBase* object, uint64_t& number) {
  auto found = order.entered.find(object);
  if (found == order.entered.end()) return false;
  number = found->second;
  return true;
}

// The number of the first object under `node`; false when the table cannot
// tell (no such object, or one it has no number for).
bool FirstEntered(const LaundryOrder& order, CVorCollection* node, uint64_t& number) {
  TVorSwizzler<CVorCollection> leaf;
  node->getFirstLeaf(leaf);
  if (leaf == nullptr || leaf->getCount() == 0) return false;
  TVorSwizzler<CVorPersistBase> first;
  leaf->getObject(first, 0);
  return first != nullptr && EnteredAs(order, first.get(), number);
}

// The leaf and index of the entry of `object`, found by bisecting each
// inner node on the numbers of its children's first objects; false when
// the table cannot lead there.
bool Locate(const LaundryOrder& order, CVorCollection* root, const CVorPersistBase* object,
            TVorSwizzler<CVorCollection>& leaf, VorLong& index) {
  uint64_t wanted = 0;
  if (order.doubled || !EnteredAs(order, object, wanted)) return false;
  TVorSwizzler<CVorCollection> node(root);
  while (!node->isLeaf()) {
    // The last child whose first object entered no later than `object`.
    VorLong low = 0;
    VorLong high = node->getCount() - 1;
    if (high < 0) return false;
    while (low < high) {
      const VorLong middle = low + (high - low + 1) / 2;
      TVorSwizzler<CVorCollection> child;
      node->getNextChild(child, middle - 1);
      uint64_t first = 0;
      if (child == nullptr || !FirstEntered(order, child.get(), first)) return false;
      if (first <= wanted)
        low = middle;
      else
        high = middle - 1;
    }
    TVorSwizzler<CVorCollection> child;
    node->getNextChild(child, low - 1);
    if (child == nullptr) return false;
    node = child;
  }
  for (VorLong i = 0; i < node->getCount(); ++i) {
    TVorSwizzler<CVorPersistBase> held;
    node->getObject(held, i);
    if (held.get() == object) {
      leaf = node;
      index = i;
      return true;
    }
  }
  return false;
}

// A forward iterator over the laundry standing on the entry of `object`,
// or on none: placed through the table when it can, else by a search
// through every entry with a key on the object. A placed iterator has no
// key, so that moving off an entry it removes is one step.
void FindEntry(TVorSwizzler<CVorIterator>& iterator, EVorHead* head, CVorParent* owner,
               CVorCollection* root, const CVorPersistBase* object) {
  if (const LaundryOrder* order = OrderOf(head); order != nullptr) {
    TVorSwizzler<CVorCollection> leaf;
    VorLong index = 0;
    if (Locate(*order, root, object, leaf, index)) {
      iterator = new CVorIterator(head, VorLong(CVorLaundry::kClassID), owner, nullptr, CVorLaundry::kHeadTag,
                                  nullptr, true, 0, false);
      iterator->setNode(leaf, index);
      iterator->setState(0);
      iterator->setValid(true);
      return;
    }
  }
  const uint64_t before = CVorIteratorBase::FStepCount;
  TVorSwizzler<CVorKey> key(new CVorObjectKey(const_cast<CVorPersistBase*>(object)));
  iterator = new CVorIterator(head, VorLong(CVorLaundry::kClassID), owner, nullptr, CVorLaundry::kHeadTag,
                              key.get(), true, 0, true);
  if (CVorIteratorBase::FStepCount - before > kFarSearch && OrderOf(head) == nullptr) BuildOrder(head, root);
  // The finder is dropped once the entry is gone. Without its key a
  // removal moves it by one entry; with the key it would look through the
  // rest of the laundry for another match, making every removal (a
  // revert's, one per object) cost the laundry's length.
  iterator->setKey(nullptr);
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
      FindEntry(iterator, head, owner, root.get(), object);
      if (iterator->more()) {
        iterator->removeCurrent();
        NoteTakenOut(head, object);
      }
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
  NoteAppending(head, root.get(), object);
  leaf->insertEntry(verb, leaf->getCount(), &fresh, nullptr);
  NoteAppended(head, object);
  database->raiseDirtyCount();
}

bool CVorLaundry::Holds(EVorHead* head, CVorParent* owner, const CVorPersistBase* object) {
  TVorSwizzler<CVorCollection> root;
  Root(root, head, owner, false);
  if (root == nullptr || root->getCount() == 0) return false;
  TVorSwizzler<CVorIterator> iterator;
  FindEntry(iterator, head, owner, root.get(), object);
  return iterator->more();
}

void CVorLaundry::Dropped(EVorHead* head) { DropOrder(head); }

void VorLaundryStaticInit(int initialise, int priority) {
  if (priority != 0xFFFF) return;
  if (initialise == 1) {
    if (CVorLaundry::FMembers == nullptr)
      CVorLaundry::FMembers = CVorLaundry::CreateMetadata(nullptr, CVorLaundry::kClassID);
  } else if (initialise == 0) {
    CVorLaundry::FMembers = nullptr;
  }
}
