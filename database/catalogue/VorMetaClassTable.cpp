// VorMetaClassTable.cpp: metaclass tables.
#include "database/catalogue/VorMetaClassTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "database/catalogue/VorClassIterator.h"
#include "objects/VorBusyGuard.h"
#include "objects/VorMetaClassSeams.h"
#include "objects/VorPersistGate.h"
#include "query/VorMetaTableKey.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorError.h"
#include "trees/VorDoDBVerb.h"

namespace {

// The context of the table's own insertions: nothing but the object class
// of every persistent class and an empty order.
CVorDoDBVerb TableVerb() { return CVorDoDBVerb(nullptr, nullptr, nullptr); }

// The order findEntry bisects by: ascending class ID. Two metaclasses with equal IDs compare as
// neither before the other, so std::sort may leave them in either order.
bool MetaClassCompare(const TVorSwizzler<CVorMetaClass>& a, const TVorSwizzler<CVorMetaClass>& b) {
  return a->classID() < b->classID();
}

// Restores the blob's lock state at the end of a scope.
class CVorLockFocus {
 public:
  explicit CVorLockFocus(EVorBlob& blob) : fBlob(blob), fWasLocked(blob.setLocked(true)) {}
  ~CVorLockFocus() { fBlob.setLocked(fWasLocked); }
  CVorLockFocus(const CVorLockFocus&) = delete;
  CVorLockFocus& operator=(const CVorLockFocus&) = delete;

 private:
  EVorBlob& fBlob;
  bool fWasLocked;
};

// Whether two index lists hold equal descriptions in the same order.
bool SameIndexes(const CVorMetaClassBase* a, const CVorMetaClassBase* b) {
  // Walks both lists in step and stops at the first differing pair. The same descriptions in
  // another order count as different.
  const CVorIndex* x = a->getIndexList();
  const CVorIndex* y = b->getIndexList();
  for (; x != nullptr && y != nullptr; x = x->fNext, y = y->fNext)
    if (!x->sameDescription(*y)) return false;
  // Both pointers are null here only if the lists ended together; a longer list leaves one of them
  // set.
  return x == nullptr && y == nullptr && a->getIndexCount() == b->getIndexCount();
}

}  // namespace

// --- EVorMetaEntry -----------------------------------------------------------------------------

bool EVorMetaEntry::getValue(VorTag tag, VorTypeCode type, void* value) const {
  // The entry answers its own tag as a pointer and refuses it in another type; other tags go to
  // the base entry.
  if (tag != kVorMetaEntryTag) return EVorEntryIndirect::getValue(tag, type, value);
  if (type != kVorPointerType) return false;
  CVorMetaClass* meta = fMeta.get();
  // Copies out the bare pointer without taking a reference, so the entry must keep the metaclass
  // while the caller uses it. `value` needs room for one pointer.
  std::memcpy(value, &meta, sizeof meta);
  return true;
}

// --- construction --------------------------------------------------------------------------------

CVorMetaClassTable::CVorMetaClassTable()
    : fPending(false),
      fLowestPending(0),
      fHighestPending(0),
      fPendingCount(0),
      fTearingDown(false),
      fRemovedSinceSort(false),
      fEntries(this, kArrayDelta) {}

CVorMetaClassTable::CVorMetaClassTable(const CVorMetaClassTable& other)
    : CVorCollection(other),
      fPending(other.fPending),
      fLowestPending(other.fLowestPending),
      fHighestPending(other.fHighestPending),
      fPendingCount(other.fPendingCount),
      fTearingDown(false),
      fRemovedSinceSort(other.fRemovedSinceSort),
      fEntries(this, kArrayDelta) {
  // The iterators stand on the source only.
  setFirstIterator(nullptr);
  VorLong count = other.getCount();
  try {
    // Rounds up to a multiple of 128 with at least one slot to spare: 0 entries give 128 slots,
    // 127 give 128, 128 give 256, 300 give 384. The insertions below then need no growth.
    fEntries.expand(VorUShort((count / kArrayDelta) * kArrayDelta + kArrayDelta));
    // Appends in the source's order, which keeps the copied pending state true: the source's
    // unsorted tail is the copy's unsorted tail. Each entry takes its own reference to the shared
    // metaclass.
    for (VorLong i = 0; i < count; ++i) insertMeta(i, other.entry(i).fMeta.get());
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the references taken
    // so far are released here.
    fTearingDown = true;
    for (VorLong i = getCount() - 1; i >= 0; --i) entry(i).fMeta = nullptr;
    setCount(0);
    throw;
  }
}

CVorMetaClassTable::~CVorMetaClassTable() noexcept(false) {
  fTearingDown = true;
  CVorFirstError first;
  first.run([&] { fCache.clear(); });
  if (fEntries.getBuffer() != nullptr) {
    // Goes over the slots, not the count, so that a reference standing beyond the last entry is
    // released too. Each release is a separate step of `first`, and the rethrow waits until the
    // count is 0.
    for (VorLong i = 0; i < fEntries.getSlots(); ++i) first.run([&] { entry(i).fMeta = nullptr; });
  }
  fEntries.setCount(0);
  first.rethrowUnlessUnwinding();
}

// --- the persistent object --------------------------------------------------------------------------

bool CVorMetaClassTable::purge(CVorSwizzler&, VorLong*) const { return false; }

bool CVorMetaClassTable::commit(CVorContainerStream*, bool, bool, bool) { return false; }

VorLong CVorMetaClassTable::forgetChildren(VorLong) const { return 0; }

bool CVorMetaClassTable::add(CVorDatabase*) { return false; }

void CVorMetaClassTable::remove(CVorDatabase*) {}

bool CVorMetaClassTable::revert(CVorDatabase*) { return false; }

// --- the collection ------------------------------------------------------------------------------

bool CVorMetaClassTable::getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const {
  if (index < 0 || index >= getCount()) return false;
  const EVorMetaEntry& slot = entry(index);
  if (slot.getValue(tag, type, value)) return true;
  // The entry's object is its metaclass, which answers its attributes (the
  // collection's fallback would ask a persistent object).
  return slot.fMeta != nullptr && slot.fMeta->getValue(tag, type, value);
}

void CVorMetaClassTable::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  CVorSwizzler& untyped = object;
  CVorMetaClass* meta = entry(index).fMeta.get();
  // The assignment goes through the untyped base because a metaclass is not a CVorPersistBase. It
  // is skipped when the holder already has this metaclass. The index is not checked here.
  if (untyped.get() != meta) untyped = static_cast<CVorRefCnt*>(meta);
}

void CVorMetaClassTable::cloneEntry(VorLong index, const EVorEntry* source, const CVorPersistBase*) {
  // The object is ignored and the reference moves as in updateEntry: the source entry is left
  // without its metaclass.
  updateEntry(index, source);
}

VorLong CVorMetaClassTable::getCount() const { return fEntries.getCount(); }

VorLong CVorMetaClassTable::getEntryPosition(VorLong index, bool forward) const {
  // Backward positions count from the end: with 10 entries, index 7 is at position 2 and index 9
  // at position 0.
  return forward ? index : getCount() - index - 1;
}

EVorEntry* CVorMetaClassTable::getEntry(VorLong index) { return &entry(index); }

VorLong CVorMetaClassTable::getMaxCount() const { return kMaxCount; }

void CVorMetaClassTable::getNext(TVorSwizzler<CVorCollection>& leaf) const { leaf = nullptr; }

void CVorMetaClassTable::getPrevious(TVorSwizzler<CVorCollection>& leaf) const { leaf = nullptr; }

void CVorMetaClassTable::insertEntry(CVorDoDBVerb&, VorLong index, const EVorEntry* source,
                                     const CVorPersistBase* owner) {
  VorLong count = getCount();
  // An index equal to the count is valid and appends.
  if (index < 0 || index > count) VorFail("Entry outside its table!");
  CVorLockFocus lock(fEntries);
  while (count >= fEntries.getSlots()) fEntries.expand(0);
  // Opens a gap before the slot is written. With 5 entries and index 2, the 3 entries from 2 on
  // move to 3, and slot 2 is then overwritten.
  if (index != count) moveEntries(index, this, index + 1, count - index, -1);
  if (owner != nullptr) {
    cloneEntry(index, source, owner);
  } else {
    updateEntry(index, source);
  }
  // The count rises last, after the gap is made and the new entry is in place.
  setCount(count + 1);
}

void CVorMetaClassTable::insertObject(CVorDoDBVerb&, VorLong, CVorPersistBase*) {
  VorFail("A metaclass table holds only metaclasses!");
}

void CVorMetaClassTable::reallyDeleteEntry(CVorDoDBVerb&, VorLong index) {
  VorLong count = getCount();
  if (index < 0 || index >= count) VorFail("Entry outside its table!");
  CVorBusyGuard busy(this);
  entry(index).fMeta = nullptr;
  // Closes the gap: with 10 entries and index 3 removed, the 6 entries from 4 on move to 3.
  // Removing the last entry moves nothing.
  if (index != count - 1) moveEntries(index + 1, this, index, count - index - 1, +1);
  setCount(count - 1);
  // fPendingCount is not lowered here, so the sort can no longer tell where the pending part
  // begins. With 10 entries, 3 of them pending, removing a pending one leaves 9, and 9 - 3 = 6
  // would be taken for a sorted part that really has 7. The flag makes the next sort take the
  // whole table.
  fRemovedSinceSort = true;
  // The shrinking below starts when two deltas are free and leaves one: 384 slots shrink once the
  // count is down to 128 (128 + 256 <= 384). Inserting and removing around one boundary therefore
  // does not resize the array each time.
  if (fTearingDown) return;
  while (getCount() + 2 * fEntries.getDelta() <= fEntries.getSlots()) fEntries.shrink(0);
}

void CVorMetaClassTable::setCount(VorLong count) { fEntries.setCount(count); }

void CVorMetaClassTable::updateEntry(VorLong index, const EVorEntry* source) {
  // The const is cast away because the source gives up its reference below.
  auto* from = static_cast<EVorMetaEntry*>(const_cast<EVorEntry*>(source));
  EVorMetaEntry& to = entry(index);
  // Without this test an entry updated from itself would lose its metaclass at the last line.
  if (from == &to) return;
  to.fID = from->fID;
  to.fMeta = from->fMeta;
  from->fMeta = nullptr;
}

// --- registry operations -----------------------------------------------------------------------------

void CVorMetaClassTable::registerMeta(const CVorMetaClass* metaClass) {
  VorClassID id = metaClass->classID();
  if (!fPending) {
    // The first registration since a sort starts a new range, replacing what the last one left.
    // Registering 0x500 and then 0x300 gives the range 0x300 to 0x500 and a count of 2.
    fLowestPending = fHighestPending = id;
    fPendingCount = 1;
  } else {
    fLowestPending = std::min(fLowestPending, id);
    fHighestPending = std::max(fHighestPending, id);
    ++fPendingCount;
  }
  fPending = true;
  // Appended without a search for an entry of the same class ID. The bisection may miss the entry
  // until sortMetaClasses has run.
  insertMeta(getCount(), metaClass);
}

void CVorMetaClassTable::insertMeta(VorLong index, const CVorMetaClass* metaClass) {
  // This local entry takes a reference, which insertEntry moves into the table by updateEntry. The
  // local is empty when it goes out of scope, so the metaclass gains exactly one reference.
  EVorMetaEntry made;
  made.fID = metaClass->getID();
  made.fMeta = const_cast<CVorMetaClass*>(metaClass);
  CVorDoDBVerb verb = TableVerb();
  insertEntry(verb, index, &made, nullptr);
}

void CVorMetaClassTable::unregisterMeta(const CVorMetaClass* metaClass) {
  CVorPersistGate gate(this, 3);
  VorLong position = 0;
  // The bisection goes by class ID, the fallback by the metaclass object itself. If both miss, the
  // table and the cache stay as they are.
  if (!locateMetaEntry(metaClass->classID(), position) && !findPendingEntry(metaClass, position)) return;
  CVorDoDBVerb verb = TableVerb();
  deleteEntry(verb, position);
  // getByID asks the cache before the entries, so a metaclass left there would still be found
  // after leaving the table. The metaclass is read again here, after its entry is gone: the caller
  // must keep it alive through the call.
  if (CVorRefCntID* cached = fCache.findObjectByID(metaClass->getID())) fCache.forgetObject(cached);
}

bool CVorMetaClassTable::locateMetaEntry(VorClassID classID, VorLong& position) const {
  CVorMetaTableKey key(classID);
  key.setRefCount(1);  // on the stack: no release may delete it
  TVorSwizzler<CVorCollection> node;
  VorLong index = 0, side = 0;
  findEntry(node, &key, index, &side, nullptr, nullptr);
  // Only side 2 is taken as an exact hit; any other result is a miss and leaves `position`
  // unchanged.
  if (node == nullptr || side != 2) return false;
  position = index;
  return true;
}

// Registrations since the last sort were appended unsorted, where the
// search by class ID can miss them: a class that leaves again before the
// next sort is looked for among all entries, by its metaclass.
bool CVorMetaClassTable::findPendingEntry(const CVorMetaClass* metaClass, VorLong& position) const {
  // With nothing pending the entries are in order, and the bisection has already given the answer.
  if (!fPending) return false;
  // Runs from the end, where registrations are appended, but goes down to 0.
  for (VorLong i = getCount() - 1; i >= 0; --i) {
    if (entry(i).fMeta.get() != metaClass) continue;
    position = i;
    return true;
  }
  return false;
}

CVorMetaClass* CVorMetaClassTable::getByID(VorClassID classID) const {
  // A cached metaclass is returned without looking at the entries, so code that removes or
  // replaces an entry has to bring the cache in line, as unregisterMeta and replaceMeta do.
  if (CVorRefCntID* cached = fCache.findObjectByID(VorLong(classID))) return static_cast<CVorMetaClass*>(cached);
  VorLong position = 0;
  if (!locateMetaEntry(classID, position)) return nullptr;
  CVorMetaClass* meta = entry(position).fMeta.get();
  // The cache takes its own reference. addIndex and removeIndex count on it when they compare the
  // reference count with 2.
  fCache.useObject(meta);
  return meta;
}

CVorMetaClass* CVorMetaClassTable::getByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (VorLong i = 0; i < getCount(); ++i) {
    CVorMetaClass* meta = entry(i).fMeta.get();
    // Compares case-sensitively and passes over metaclasses without a name. Among equal names the
    // first in table order wins.
    if (meta != nullptr && meta->getName() != nullptr && std::strcmp(meta->getName(), name) == 0) return meta;
  }
  return nullptr;
}

bool CVorMetaClassTable::Notify(VorULong code, void* data) {
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  // Without an environment the answer is false, which ends the lookups after their second attempt.
  return environment != nullptr && environment->notify(code, nullptr, data);
}

CVorMetaClass* CVorMetaClassTable::findByID(VorClassID classID) const {
  // The lookup is const to its callers but may sort, so an entry position taken before the call
  // may name another metaclass after it.
  auto* self = const_cast<CVorMetaClassTable*>(this);
  for (int attempts = 1;; ++attempts) {
    // Registered classes are found: a table with pending registrations is
    // sorted before each attempt.
    if (fPending) self->sortMetaClasses();
    if (CVorMetaClass* meta = getByID(classID)) return meta;
    // The receiver may register the class during this call; that sets fPending, and the next round
    // sorts and finds it.
    bool again = Notify(kVorNotifyClassNotFound, reinterpret_cast<void*>(std::uintptr_t(classID)));
    // If the answer stays false, the loop ends after attempt 2 with two notifications sent; if it
    // stays true, after attempt 8 with eight. The second attempt is made even after a false
    // answer, so a class registered by a receiver that answers false is still found.
    if (attempts >= kMaxAttempts || (!again && attempts >= 2)) return nullptr;
  }
}

CVorMetaClass* CVorMetaClassTable::findByName(const char* name) const {
  for (int attempts = 1;; ++attempts) {
    // Needs no sort, since getByName walks the entries in whatever order they stand. A null name
    // finds nothing but is still notified.
    if (CVorMetaClass* meta = getByName(name)) return meta;
    bool again = Notify(kVorNotifyNameNotFound, const_cast<char*>(name));
    if (attempts >= kMaxAttempts || (!again && attempts >= 2)) return nullptr;
  }
}

void CVorMetaClassTable::replaceMeta(const CVorMetaClass* oldMeta, const CVorMetaClass* newMeta) {
  VorLong position = 0;
  // Uses the bisection alone: on a miss nothing is replaced, in the table or in the cache.
  if (!locateMetaEntry(oldMeta->classID(), position)) return;
  // store releases the entry's reference to the old metaclass; this one keeps it alive for the
  // cache steps below.
  TVorSwizzler<CVorMetaClass> keep(const_cast<CVorMetaClass*>(oldMeta));
  // The slot is overwritten where it stands, so the new metaclass must have the old one's class ID
  // or the order breaks.
  store(position, const_cast<CVorMetaClass*>(newMeta));
  if (fCache.findObjectByID(oldMeta->getID()) == oldMeta) {
    fCache.forgetObject(keep.get());
    fCache.useObject(const_cast<CVorMetaClass*>(newMeta));
  }
}

void CVorMetaClassTable::store(VorLong index, CVorMetaClass* meta) {
  EVorMetaEntry& slot = entry(index);
  slot.fMeta = meta;
  slot.fID = meta == nullptr ? 0 : meta->getID();
}

void CVorMetaClassTable::sortMetaClasses() {
  if (!fPending) return;
  const VorLong n = getCount();
  const VorLong r = fPendingCount;
  const VorLong m = n - r;
  // Counted references, because storing into a slot releases the metaclass it held, which may not
  // have been placed again yet.
  std::vector<TVorSwizzler<CVorMetaClass>> metas;
  if (fRemovedSinceSort || m < 0 || r > kMergeMaxPending ||
      fHighestPending - fLowestPending > kMergeMaxSpread) {
    metas.reserve(std::size_t(n));
    for (VorLong i = 0; i < n; ++i) metas.push_back(entry(i).fMeta);
    std::sort(metas.begin(), metas.end(), MetaClassCompare);
    for (VorLong i = 0; i < n; ++i) store(i, metas[std::size_t(i)]);
  } else {
    // Merge: the sorted part keeps its entries up to the lowest pending ID
    // (k of them) and those above the highest (from b on, which move up by
    // r); the ones between and the pending ones are sorted into the window.
    VorLong k = 0;
    while (k < m && entry(k).fMeta->classID() <= fLowestPending) ++k;
    // Example: sorted 10 20 30 40 50, pending 35 25, so n = 7, r = 2, m = 5. k stops at 2 (10 and
    // 20 are at most 25) and b at 3 (30 is at most 35, 40 is not).
    VorLong b = k;
    while (b < m && entry(b).fMeta->classID() <= fHighestPending) ++b;
    // The window takes 30 from the sorted part, then 35 and 25 from the tail. This must come
    // before the upper part moves, as that overwrites the tail.
    for (VorLong i = k; i < b; ++i) metas.push_back(entry(i).fMeta);
    for (VorLong i = m; i < n; ++i) metas.push_back(entry(i).fMeta);
    // The upper part is copied out first because its old and new places can overlap. In the
    // example 40 and 50 go from 3 and 4 to 5 and 6.
    std::vector<TVorSwizzler<CVorMetaClass>> above;
    for (VorLong i = b; i < m; ++i) above.push_back(entry(i).fMeta);
    for (VorLong i = 0; i < VorLong(above.size()); ++i) store(b + r + i, above[std::size_t(i)]);
    std::sort(metas.begin(), metas.end(), MetaClassCompare);
    // The window has (b - k) + r entries and exactly fills the slots from k up to b + r. In the
    // example 25 30 35 land in 2 to 4, giving 10 20 25 30 35 40 50.
    for (VorLong i = 0; i < VorLong(metas.size()); ++i) store(k + i, metas[std::size_t(i)]);
  }
  // The range and the count keep their old values; they mean something only while fPending is set.
  fPending = false;
  fRemovedSinceSort = false;
}

void CVorMetaClassTable::getIterator(TVorSwizzler<CVorIterator>& result, const CVorKey* key,
                                     bool forward) const {
  auto* self = const_cast<CVorMetaClassTable*>(this);
  result = new CVorMetaIterator(nullptr, 0, nullptr, getMultiSemaphore(), VorTag(-1), const_cast<CVorKey*>(key),
                                forward, -1, true);
  // The node is this table itself. A backward walk starts at the last entry, which is -1 in an
  // empty table.
  result->setNode(self, forward ? 0 : getCount() - 1);
  // The entries are ordered by class ID, not by what a key selects: every
  // entry is tested.
  result->setScanMode(true);
  result->reset();
}

bool CVorMetaClassTable::isA(const CVorMetaClass* metaClass, VorClassID classID) const {
  // The class IDs already passed. For a chain A, B, A asked for C, the second A is found here and
  // ends the walk.
  std::vector<VorClassID> seen;
  for (const CVorMetaClass* meta = metaClass; meta != nullptr;) {
    if (meta->classID() == classID) return true;
    if (std::find(seen.begin(), seen.end(), meta->classID()) != seen.end()) return false;
    seen.push_back(meta->classID());
    if (meta->getSuperCount() == 0) return false;
    // Follows the first superclass only. findByID may sort the table and send notifications on the
    // way; a superclass that stays unknown ends the walk with false.
    meta = findByID(meta->getSuperID(0));
  }
  return false;
}

bool CVorMetaClassTable::isGlobal() const { return this == CVorMetaClassBase::FGlobalMetaClassTable; }

// --- index operations -----------------------------------------------------------------------------

void CVorMetaClassTable::addIndex(VorClassID classID, CVorIndex* index, bool deep) {
  // Found metaclasses are also held by the cache: a private copy counts 2
  // references (entry and cache), a shared one more.
  CVorMetaClass* meta = findByID(classID);
  // The table owns `index` from the call on: it is deleted when the class is unknown or already
  // has an equal index, so the caller must not use the pointer afterwards.
  if (meta == nullptr) {
    delete index;
    return;
  }
  if (index->fClassID == 0) index->fClassID = classID;
  CVorIndex* standing = meta->getIndex(index);
  if (standing != nullptr) {
    delete index;
  } else {
    // The entry and the cache make 2 references; a metaclass that another table's entry also holds
    // has at least 3 and is copied before it is changed. The global table changes its metaclasses
    // in place.
    if (!isGlobal() && meta->getRefCount() > 2) {
      CVorMetaClass* copy = meta->clone();
      replaceMeta(meta, copy);  // the table and its cache hold the copy now
      meta = copy;
    }
    meta->addIndex(index);
    standing = index;
  }
  if (!deep) return;
  VorShort subclasses = 0;
  for (VorLong i = 0; i < getCount(); ++i) {
    CVorMetaClass* other = entry(i).fMeta.get();
    if (other == nullptr || other->classID() == meta->classID()) continue;
    // Subclasses that already have the index are neither changed nor counted. The loop reaches
    // indirect subclasses too, through isA, so the inner call need not be deep.
    if (!isA(other, classID) || other->getIndex(standing) != nullptr) continue;
    // The copy keeps the class ID of the standing index, so the inner addIndex does not fill in
    // the subclass's own.
    CVorIndex* copy = new CVorIndex(*standing);
    copy->fClassCount = 1;
    // Read before the call, which may put a private copy in this entry in place of `other`.
    VorClassID subclassID = other->classID();
    addIndex(subclassID, copy, false);
    ++subclasses;
  }
  // Counts the subclasses that were newly given the index: a count of 1 and three new subclasses
  // make 4.
  standing->fClassCount = VorShort(standing->fClassCount + subclasses);
}

void CVorMetaClassTable::removeIndex(VorClassID classID, const CVorIndex* pattern, bool deep) {
  CVorMetaClass* meta = findByID(classID);
  if (meta == nullptr) return;
  CVorIndex* found = meta->getIndex(pattern);
  if (found == nullptr) return;
  if (deep) {
    VorShort subclasses = 0;
    for (VorLong i = 0; i < getCount(); ++i) {
      CVorMetaClass* other = entry(i).fMeta.get();
      if (other == nullptr || other->classID() == meta->classID() || !isA(other, classID)) continue;
      CVorIndex* theirs = other->getIndex(found);
      if (theirs == nullptr) continue;
      // The inner call removes the subclass's index, so the pattern must be a copy that outlives
      // it.
      CVorIndex copy(*theirs);
      removeIndex(other->classID(), &copy, false);
      ++subclasses;
    }
    // Lowered before the test below, so that a deep removal that clears the last subclasses also
    // removes the index here: 4 less 3 leaves 1.
    found->fClassCount = VorShort(found->fClassCount - subclasses);
  }
  if (found->fClassCount <= 1) {
    CVorIndex copy(*found);
    meta->removeIndex(&copy);
  } else {
    // Other classes are still counted, so the description stays, with its class ID set to 0. A
    // count of 4 without deep ends here.
    found->fClassID = 0;
  }
  // A database's private copy (held by its entry and the cache) shares the
  // global metaclass again once their descriptions are the same; equal
  // counts alone could hand the database indexes it does not have.
  if (isGlobal() || meta->getRefCount() != 2) return;
  CVorMetaClassTable* global = CVorMetaClassBase::FGlobalMetaClassTable;
  // getByID rather than findByID: a class the global table does not know sends no notification.
  CVorMetaClass* shared = global == nullptr ? nullptr : global->getByID(classID);
  if (shared != nullptr && shared != meta && SameIndexes(shared, meta)) replaceMeta(meta, shared);
}

void CVorMetaClassTable::removeIndexByID(VorClassID classID, VorTag tag, bool deep, VorClassID indexClassID) {
  // An index class ID of 0 means the caller has none; it is worked out from the class and the tag
  // without a database.
  if (indexClassID == 0) indexClassID = CVorMetaClassBase::MemberIndexID(nullptr, classID, tag, 0);
  CVorMetaClass* meta = findByID(classID);
  if (meta == nullptr) return;
  CVorIndex* index = meta->getIndex(tag, indexClassID);
  if (index == nullptr) return;
  // removeIndex may delete the index found here, so it is given a copy to match against.
  CVorIndex pattern(*index);
  removeIndex(classID, &pattern, deep);
}

void CVorMetaClassTable::removeIndexByDBNClassIDNTag(const CVorDatabase* database, VorClassID classID,
                                                     VorTag tag, bool deep) {
  // The ID is worked out for this database. Should it come out as 0, removeIndexByID falls back to
  // the one without a database.
  removeIndexByID(classID, tag, deep, CVorMetaClassBase::MemberIndexID(database, classID, tag, 0));
}

// --- start-up ----------------------------------------------------------------------------------

namespace {

CVorMetaClassTable* Table(const CVorMetaClassTable* table) { return const_cast<CVorMetaClassTable*>(table); }

CVorMetaClassTable* NewTable() {
  auto* table = new CVorMetaClassTable;
  // The new table starts with one reference, owned by the caller and given back through
  // ReleaseTable.
  table->incRefCount();
  return table;
}

void ReleaseTable(CVorMetaClassTable* table) {
  // The table is destroyed when its last reference goes; while others hold it, this lowers the
  // count and no more.
  if (table->decRefCount() <= 0) table->destruct();
}

}  // namespace

// Fills the function pointers through which the metaclass code and the environment reach the
// tables. They must be set before a table is asked for through them.
void VorMetaClassTableStaticInit() {
  VorMetaClassSeams& seams = VorGetMetaClassSeams();
  seams.newTable = &NewTable;
  seams.releaseTable = &ReleaseTable;
  seams.registerMeta = [](CVorMetaClassTable* table, const CVorMetaClass* meta) { table->registerMeta(meta); };
  seams.unregisterMeta = [](CVorMetaClassTable* table, const CVorMetaClass* meta) {
    table->unregisterMeta(meta);
  };
  seams.tableFindByID = [](const CVorMetaClassTable* table, VorClassID classID) {
    return table->findByID(classID);
  };
  seams.tableFindByName = [](const CVorMetaClassTable* table, const char* name) {
    return table->findByName(name);
  };
  seams.sortTable = [](CVorMetaClassTable* table) { table->sortMetaClasses(); };
  seams.tableAddIndex = [](CVorMetaClassTable* table, VorClassID classID, CVorIndex* index, bool deep) {
    table->addIndex(classID, index, deep);
  };
  seams.tableRemoveIndexByID = [](CVorMetaClassTable* table, VorClassID classID, VorTag tag, bool deep,
                                  VorClassID indexClassID) {
    table->removeIndexByID(classID, tag, deep, indexClassID);
  };
  seams.tableIterator = [](const CVorMetaClassTable* table, TVorSwizzler<CVorIterator>& result,
                           const CVorKey* key, bool forward) { Table(table)->getIterator(result, key, forward); };
  VorGetEnvironmentSeams().unregisterAllMetaClasses = &CVorMetaClassBase::UnregisterAll;
}

// Clears the pointers in the reverse order of the start-up, the environment's first. Tables to be
// released through releaseTable must be gone by then.
void VorMetaClassTableStaticExit() {
  VorGetEnvironmentSeams().unregisterAllMetaClasses = nullptr;
  VorMetaClassSeams& seams = VorGetMetaClassSeams();
  seams.tableIterator = nullptr;
  seams.tableRemoveIndexByID = nullptr;
  seams.tableAddIndex = nullptr;
  seams.sortTable = nullptr;
  seams.tableFindByName = nullptr;
  seams.tableFindByID = nullptr;
  seams.unregisterMeta = nullptr;
  seams.registerMeta = nullptr;
  seams.releaseTable = nullptr;
  seams.newTable = nullptr;
}
