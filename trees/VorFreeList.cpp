// VorFreeList.cpp: the free-space list: its leaf, its searches and the
// file-space operations.
#include "trees/VorFreeList.h"

#include <cstddef>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorFreeListSeams.h"
#include "objects/VorListMember.h"
#include "objects/VorMarkMember.h"
#include "objects/VorOrder.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorLaborer.h"
#include "trees/VorFreeSpaceChore.h"
#include "trees/VorFreeListState.h"
#include "trees/VorFreeSpaceKey.h"
#include "trees/VorHead.h"
#include "trees/VorTreeRecords.h"

CVorRecordMember* CVorFreeList::FMembers = nullptr;

namespace {

typedef CVorFreeSpaceKey::Outcome Outcome;

// The context of every change to a database's free-space tree.
CVorDoDBVerb FreeListVerb(CVorDatabase* database) {
  CVorOrder order;
  order.addTag(kVorNullTag);
  CVorDoDBVerb verb(database, &VorDatabaseFreeList(database)->fHead, VorDatabaseOwner(database), &order);
  verb.fObjClassID = 0;
  verb.fTreeClassID = CVorFreeList::kClassID;
  return verb;
}

// The lock hook is asked; it locks nothing.
void AskSemaphore(CVorDatabase* database) { (void)VorDatabaseOwner(database)->getMultiSemaphore(); }

// The database's free-list busy flag set for a scope and put back as it
// was, also when an exception passes.
class ListBusy {
 public:
  explicit ListBusy(CVorDatabase* database)
      : fFlag(&VorDatabaseFreeList(database)->fBusy), fWasBusy(*fFlag) {
    *fFlag = true;
  }
  ~ListBusy() { restore(); }
  ListBusy(const ListBusy&) = delete;
  ListBusy& operator=(const ListBusy&) = delete;

  void restore() { *fFlag = fWasBusy; }

 private:
  bool* fFlag;
  bool fWasBusy;
};

// The root of the free-space tree, read when needed, never created.
void Root(TVorSwizzler<CVorCollection>& root, CVorDatabase* database) {
  CVorPersistGate gate(kVorGateSearch);
  VorDatabaseFreeList(database)->fHead.getRoot(root, CVorFreeList::kClassID, VorDatabaseOwner(database),
                                             false, CVorFreeList::kHeadTag, &gate);
}

// A leaf of the free-space tree; anything else there is a damaged file.
CVorFreeList* AsFreeList(CVorCollection* node) {
  auto* leaf = dynamic_cast<CVorFreeList*>(node);
  if (leaf == nullptr) VorFail("OS Error!");
  return leaf;
}

// The header length of the database's format: nothing is ever listed or
// cut below it.
VorMark HeaderLength(CVorDatabase* database) {
  const CVorFormat* format = VorDatabaseOutputFormat(database);
  return format != nullptr && format->fHeaderLength > 0 ? VorMark(format->fHeaderLength) : 0;
}

// An extent the list hands out lies inside the file, past its header. One
// outside is a damaged list: a record placed past the end would never be
// written back (the flush keeps no block past the file's length), one in
// the header would overwrite it.
void CheckListed(CVorDatabase* database, const EVorFreeListEntry& e) {
  if (e.fMark < HeaderLength(database) || uint64_t(e.fMark) + e.fLength > VorDatabaseGetLength(database))
    VorFail("Free space listed outside the file!");
}

// An extent given back overlaps one the list holds: the same space would be
// handed out twice, and the second record written there would overwrite the
// first while the commit answered 1. Only a damaged file frees so: a blob
// whose stored mark lies inside its own record or another one, two entries
// or trees leading to one record.
void CheckApart(uint64_t mark, uint64_t length, const EVorFreeListEntry& e) {
  if (mark < e.end() && e.fMark < mark + length) VorFail("Freed space overlaps listed free space!");
}

// A free that cannot be done now: queued when it may be, else refused.
Outcome Wait(CVorDatabase* database, VorMark mark, VorLong length, bool mayQueue) {
  if (!mayQueue) return CVorFreeSpaceKey::kRefused;
  CVorFreeList::DeferFreeSpace(database, mark, length);
  return CVorFreeSpaceKey::kDeferred;
}

// A change gate on `leaf` unless it is `except` (pinned already).
CVorPersistBase* PinUnless(CVorFreeList* leaf, const CVorFreeList* except) {
  return leaf == except ? nullptr : leaf;
}

// The extent reaches the end of the file: the file is cut at its mark, or
// at the mark of the last listed extent when that one ends there.
Outcome CutAtEnd(CVorDatabase* database, CVorCollection* root, VorMark mark, VorLong length,
                 bool mayQueue) {
  // The file is never cut into its header: an extent there is damage.
  const VorMark header = HeaderLength(database);
  if (mark < header) VorFail("OS Error!");
  VorMark end = mark;
  if (root != nullptr) {
    TVorSwizzler<CVorCollection> last;
    root->getLastLeaf(last);
    CVorFreeList* leaf = last == nullptr ? nullptr : AsFreeList(last);
    const VorLong n = leaf == nullptr ? 0 : leaf->getCount();
    if (n != 0) CheckApart(mark, uint64_t(VorDatabaseGetLength(database)) - mark, leaf->entry(n - 1));
    if (n != 0 && leaf->entry(n - 1).end() == mark) {
      if (leaf->entry(n - 1).fMark < header) VorFail("OS Error!");
      // A pinned leaf keeps its entry: the whole free waits.
      if (leaf->isBusy()) return Wait(database, mark, length, mayQueue);
      CVorPersistGate pin(leaf, kVorGateChange);
      end = leaf->entry(n - 1).fMark;
      CVorDoDBVerb verb = FreeListVerb(database);
      leaf->deleteEntry(verb, n - 1);
    }
  }
  VorDatabaseSetLength(database, end);
  return CVorFreeSpaceKey::kSettled;
}

// The first extent of the list: a new leaf root holding it.
void MakeRoot(CVorDatabase* database, VorMark mark, VorULong length) {
  CVorParent* owner = VorDatabaseOwner(database);
  TVorSwizzler<CVorFreeList> root = new CVorFreeList;
  root->setFlags(VorUShort(root->getFlags() | CVorPersistBase::kRootFlag));
  root->setParent(owner);
  CVorPersistGate pin(root, kVorGateChange);
  root->setDirty(kVorAdded, database);
  root->setMark(CVorFreeList::GetSpace(database, root->getFileLength(VorDatabaseOutputFormat(database))));
  VorDatabaseFreeList(database)->fHead.setRoot(root, CVorFreeList::kClassID, owner, CVorFreeList::kHeadTag);
  EVorFreeListEntry entry;
  entry.fMark = mark;
  entry.fLength = length;
  CVorDoDBVerb verb = FreeListVerb(database);
  root->insertEntry(verb, 0, &entry, nullptr);
}

// The extent goes down the tree; the leaf that meets it settles it, or the
// descent answers where it belongs.
Outcome Descend(CVorDatabase* database, CVorCollection* root, VorMark mark, VorULong length,
                bool mayQueue) {
  CVorFreeSpaceKey key(mark, VorLong(length), mayQueue);
  key.incRefCount();  // its own: no release during the search deletes it
  TVorSwizzler<CVorCollection> node;
  VorLong index = 0, side = 0;
  root->findEntry(node, &key, index, &side, nullptr, nullptr);
  if (side == 2) {
    return key.getOutcome() == CVorFreeSpaceKey::kPending ? CVorFreeSpaceKey::kSettled
                                                          : key.getOutcome();
  }
  if (node == nullptr) VorFail("OS Error!");
  CVorFreeList* leaf = AsFreeList(node);
  const VorLong at = side == 4 ? 0 : side == 1 ? leaf->getCount() : index;
  if (at < 0 || at > leaf->getCount()) VorFail("OS Error!");
  if (leaf->isBusy()) return Wait(database, mark, VorLong(length), mayQueue);
  CVorPersistGate pin(leaf, kVorGateChange);
  EVorFreeListEntry entry;
  entry.fMark = mark;
  entry.fLength = length;
  CVorDoDBVerb verb = FreeListVerb(database);
  leaf->insertEntry(verb, at, &entry, nullptr);
  return CVorFreeSpaceKey::kSettled;
}

// Gives the extent back, or defers it (queued when `mayQueue`, else
// refused); answers what happened.
Outcome Free(CVorDatabase* database, VorMark mark, VorLong length, bool mayQueue) {
  AskSemaphore(database);
  if (VorDatabaseFreeList(database)->fBusy) return Wait(database, mark, length, mayQueue);
  ListBusy busy(database);
  TVorSwizzler<CVorCollection> root;
  Root(root, database);
  const VorULong rounded = CVorFreeList::RoundLength(length);
  const VorMark fileLength = VorDatabaseGetLength(database);
  // Nothing stored starts past the end of the file: such a mark is damage
  // (cutting the file at it would grow the file instead).
  if (mark > fileLength) VorFail("OS Error!");
  // The rounded extent decides, with a root as without one: what reaches
  // the end only once rounded is cut off, never listed at the end.
  if (uint64_t(mark) + rounded >= fileLength)
    return CutAtEnd(database, root, mark, length, mayQueue);
  if (root == nullptr) {
    // The new root's own space may come from the list.
    busy.restore();
    MakeRoot(database, mark, rounded);
    return CVorFreeSpaceKey::kSettled;
  }
  return Descend(database, root, mark, rounded, mayQueue);
}

// Byte offset of the extent array, from a leaf on the stack.
VorLong EntriesOffset() {
  static const VorLong offset = [] {
    CVorFreeList probe;
    return VorFieldOffset(probe, &probe.entry(0));
  }();
  return offset;
}

}  // namespace

// --- the entry ----------------------------------------------------------------------------

CVorRecordMember* EVorFreeListEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                    CVorRecordMember* more) {
  CVorMember* mark = new CVorMarkMember(VorLong(offsetof(EVorFreeListEntry, fMark)), kMarkTag, "Mark");
  mark->setNext(new CVorMarkMember(VorLong(offsetof(EVorFreeListEntry, fLength)), kLengthTag, "Length"));
  return VorFinishRecord(mark, more, offset, tag, name);
}

// --- making and describing ----------------------------------------------------------------

CVorFreeList::CVorFreeList() = default;

CVorFreeList::~CVorFreeList() noexcept(false) {}

VorLong CVorFreeList::staysThrough(VorDesperation) const {
  return !isBusy() && getDirtyState() != 0 && membersPurgeNothing() ? VorLong(kVorDesperationHigh) : -1;
}

void CVorFreeList::New(CVorSwizzler& result) { result = new CVorFreeList; }

CVorRecordMember* CVorFreeList::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorRecordMember* entry = EVorFreeListEntry::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorListMember<EVorFreeListEntry>(EntriesOffset(), kCapacity, kVorEntryListTag,
                                                     "Entry", entry);
  record = CVorRecordMember::JoinMembers(list, record);
  record = CVorNode::CreateMetadata(record, classID);
  if (classID == kClassID) record->setName("CVorFreeList");
  list->setCountMember(record->getEmbeddedMemberByTag(kEntryCountTag));
  return record;
}

void VorFreeListStaticInit() {
  if (CVorFreeList::FMembers == nullptr)
    CVorFreeList::FMembers = CVorFreeList::CreateMetadata(nullptr, CVorFreeList::kClassID);
  VorFreeListSeams& seams = VorGetFreeListSeams();
  seams.getSpace = &CVorFreeList::GetSpace;
  seams.getSpaceBefore = &CVorFreeList::GetSpaceBefore;
  seams.freeSpace = &CVorFreeList::FreeSpace;
}

void VorFreeListStaticExit() {
  VorGetFreeListSeams() = VorFreeListSeams{};
  CVorFreeSpaceKey::FPool.clear();
  CVorFreeList::FMembers = nullptr;
}

// --- entries ------------------------------------------------------------------------------

EVorFreeListEntry& CVorFreeList::entry(VorLong index) {
  if (index < 0 || index >= kCapacity) VorFail("OS Error!");
  return fEntries[index];
}

const EVorFreeListEntry& CVorFreeList::entry(VorLong index) const {
  return const_cast<CVorFreeList*>(this)->entry(index);
}

EVorEntry* CVorFreeList::getEntry(VorLong index) { return &entry(index); }

void CVorFreeList::updateEntry(VorLong index, const EVorEntry* source) {
  const auto* extent = static_cast<const EVorFreeListEntry*>(source);
  EVorFreeListEntry& slot = entry(index);
  slot.fMark = extent->fMark;
  slot.fLength = extent->fLength;
}

// --- the merging search ---------------------------------------------------------------------

void CVorFreeList::findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                             VorLong* side, VorLong*, CVorPersistGate* gate) const {
  const auto* extent = dynamic_cast<const CVorFreeSpaceKey*>(key);
  if (extent == nullptr) VorFail("OS Error!");
  CVorFreeList* self = const_cast<CVorFreeList*>(this);
  node = self;
  index = 0;
  VorLong relation = 1;
  const VorLong n = getCount();
  if (n != 0) {
    const uint64_t m = extent->getMark();
    const uint64_t l = VorULong(extent->getLength());
    if (m + l < fEntries[0].fMark) {
      relation = 4;
    } else if (m > fEntries[n - 1].end()) {
      index = n;
    } else {
      relation = 2;
      self->settle(*extent);
    }
  }
  if (side != nullptr) *side = relation;
  if (relation != 2 && gate != nullptr) gate->take(self);
}

void CVorFreeList::settle(const CVorFreeSpaceKey& key) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorDatabase* database = getDatabase();
  const uint64_t m = key.getMark();
  const uint64_t l = VorULong(key.getLength());
  VorLong low = 0, high = getCount() - 1, probe = 0;
  while (low <= high) {
    const VorLong middle = low + (high - low + 1) / 2;
    probe = middle;
    const EVorFreeListEntry& e = fEntries[middle];
    if (m + l == e.fMark) {
      mergeBelow(key, middle);
      return;
    }
    if (m == e.end()) {
      mergeAbove(key, middle);
      return;
    }
    if (e.fMark < m) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // It touches nothing.
  if (m + l >= VorDatabaseGetLength(database)) {
    VorDatabaseSetLength(database, key.getMark());
    key.setOutcome(CVorFreeSpaceKey::kSettled);
    return;
  }
  if (isBusy()) {
    key.setOutcome(Wait(database, key.getMark(), key.getLength(), key.mayQueue()));
    return;
  }
  const VorLong at = fEntries[probe].fMark < m ? probe + 1 : probe;
  if (at > 0) CheckApart(m, l, fEntries[at - 1]);
  if (at < getCount()) CheckApart(m, l, fEntries[at]);
  CVorPersistGate pin(this, kVorGateChange);
  EVorFreeListEntry extent;
  extent.fMark = key.getMark();
  extent.fLength = VorULong(key.getLength());
  CVorDoDBVerb verb = FreeListVerb(database);
  insertEntry(verb, at, &extent, nullptr);
  key.setOutcome(CVorFreeSpaceKey::kSettled);
}

void CVorFreeList::mergeBelow(const CVorFreeSpaceKey& key, VorLong index) {
  CVorDatabase* database = getDatabase();
  // The neighbour below: the previous entry here, or the last one of the
  // previous leaf.
  TVorSwizzler<CVorCollection> other;
  CVorFreeList* below = nullptr;
  VorLong at = index - 1;
  if (index > 0) {
    below = this;
  } else {
    getPrevious(other);
    if (other != nullptr && other->getCount() > 0) {
      below = AsFreeList(other);
      at = below->getCount() - 1;
    }
  }
  if (below != nullptr) CheckApart(key.getMark(), VorULong(key.getLength()), below->entry(at));
  if (mustWait(key, below)) return;
  CVorPersistGate pin(this, kVorGateChange);
  EVorFreeListEntry& e = fEntries[index];
  e.fMark = key.getMark();
  e.fLength += VorULong(key.getLength());
  if (below != nullptr && below->entry(at).end() == e.fMark) {
    CVorPersistGate pinBelow(PinUnless(below, this), kVorGateChange);
    e.fMark = below->entry(at).fMark;
    e.fLength += below->entry(at).fLength;
    CVorDoDBVerb verb = FreeListVerb(database);
    below->deleteEntry(verb, at);
    if (below == this) --index;
  }
  finishMerge(database, index);
  key.setOutcome(CVorFreeSpaceKey::kSettled);
}

void CVorFreeList::mergeAbove(const CVorFreeSpaceKey& key, VorLong index) {
  CVorDatabase* database = getDatabase();
  // The neighbour above: the next entry here, or the first one of the next
  // leaf.
  TVorSwizzler<CVorCollection> other;
  CVorFreeList* above = nullptr;
  VorLong at = index + 1;
  if (index + 1 < getCount()) {
    above = this;
  } else {
    getNext(other);
    if (other != nullptr && other->getCount() > 0) {
      above = AsFreeList(other);
      at = 0;
    }
  }
  if (above != nullptr) CheckApart(key.getMark(), VorULong(key.getLength()), above->entry(at));
  if (mustWait(key, above)) return;
  CVorPersistGate pin(this, kVorGateChange);
  EVorFreeListEntry& e = fEntries[index];
  e.fLength += VorULong(key.getLength());
  if (above != nullptr && above->entry(at).fMark == e.end()) {
    CVorPersistGate pinAbove(PinUnless(above, this), kVorGateChange);
    e.fLength += above->entry(at).fLength;
    CVorDoDBVerb verb = FreeListVerb(database);
    above->deleteEntry(verb, at);
  }
  finishMerge(database, index);
  key.setOutcome(CVorFreeSpaceKey::kSettled);
}

bool CVorFreeList::mustWait(const CVorFreeSpaceKey& key, const CVorFreeList* neighbour) {
  if (!isBusy() && (neighbour == nullptr || !neighbour->isBusy())) return false;
  CVorDatabase* database = getDatabase();
  key.setOutcome(Wait(database, key.getMark(), key.getLength(), key.mayQueue()));
  setDirty(kVorChanged, database);
  return true;
}

void CVorFreeList::finishMerge(CVorDatabase* database, VorLong index) {
  const EVorFreeListEntry& e = fEntries[index];
  if (e.end() < VorDatabaseGetLength(database)) {
    setDirty(kVorChanged, database);
    return;
  }
  VorDatabaseSetLength(database, e.fMark);
  CVorDoDBVerb verb = FreeListVerb(database);
  deleteEntry(verb, index);
}

// --- the free-space operations ----------------------------------------------------------------

VorULong CVorFreeList::RoundLength(VorLong n) {
  const int64_t wide = n;
  return VorULong(wide + 7 - (wide - 1) % 8);
}

VorMark CVorFreeList::GetSpace(CVorDatabase* database, VorLong size) {
  if (size < 1) return 0;
  if (VorDatabaseFreeList(database)->fFastAllocation <= 0) {
    VorMark mark = GetSpaceBefore(database, size, 0, true);
    if (mark == 0) mark = GetSpaceBefore(database, size, 0, false);
    if (mark != 0) return mark;
  }
  const VorMark mark = VorDatabaseGetLength(database);
  const uint64_t end = uint64_t(mark) + RoundLength(size);
  // A file past 2^32 - 1 bytes cannot be marked: never wrap (that would cut
  // the file).
  if (end > 0xFFFFFFFFu) VorFail("OS Error!");
  VorDatabaseSetLength(database, VorMark(end));
  return mark;
}

VorMark CVorFreeList::GetSpaceBefore(CVorDatabase* database, VorLong size, VorMark limit,
                                     bool exactOnly) {
  AskSemaphore(database);
  if (size < 1 || VorDatabaseFreeList(database)->fBusy) return 0;
  ListBusy busy(database);
  TVorSwizzler<CVorCollection> leaf;
  {
    TVorSwizzler<CVorCollection> root;
    Root(root, database);
    if (root == nullptr) return 0;
    root->getFirstLeaf(leaf);
  }
  const VorULong need = RoundLength(size);
  while (leaf != nullptr) {
    if (!leaf->isBusy() && leaf->getCount() > 0) {
      CVorFreeList* list = AsFreeList(leaf);
      for (VorLong i = 0; i < list->getCount(); ++i) {
        EVorFreeListEntry& e = list->entry(i);
        // The marks only rise from here.
        if (limit != 0 && e.fMark > limit) return 0;
        if (e.fLength < need || (exactOnly && e.fLength != need)) continue;
        CheckListed(database, e);
        const VorMark mark = e.fMark;
        CVorPersistGate pin(list, kVorGateChange);
        if (e.fLength == need) {
          CVorDoDBVerb verb = FreeListVerb(database);
          list->deleteEntry(verb, i);
        } else {
          e.fMark += need;
          e.fLength -= need;
          list->setDirty(kVorChanged, database);
        }
        return mark;
      }
    }
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return 0;
}

void CVorFreeList::FreeSpace(CVorDatabase* database, VorMark mark, VorLong length) {
  if (length <= 0) return;
  if (Free(database, mark, length, true) != CVorFreeSpaceKey::kSettled) return;
  if (VorDatabaseFreeList(database)->fDeferredFrees > 0)
    VorDatabaseLaborer(database)->doChores(CVorFreeSpace::kClassID);
}

bool CVorFreeList::PerformDeferredFree(CVorDatabase* database, VorMark mark, VorLong length) {
  if (length <= 0) return true;
  return Free(database, mark, length, false) == CVorFreeSpaceKey::kSettled;
}

void CVorFreeList::DeferFreeSpace(CVorDatabase* database, VorMark mark, VorLong length) {
  VorDatabaseLaborer(database)->addChore(new CVorFreeSpace(database, mark, length));
}
