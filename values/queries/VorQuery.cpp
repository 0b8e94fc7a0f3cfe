// VorQuery.cpp: the query: its lists, running its selection into them, its
// settings and its life as a stored object.
#include "values/queries/VorQuery.h"

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFormatMember.h"
#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorListMember.h"
#include "objects/VorMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorParent.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelectMember.h"
#include "query/VorKeyMember.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"
#include "storage/VorContainerStream.h"
#include "trees/VorIndexID.h"
#include "trees/VorIterator.h"
#include "trees/VorTreeRecords.h"
#include "values/sets/VorSetIterator.h"
#include "values/sets/VorSetMember.h"
#include "values/sets/VorSetSeams.h"

namespace {

constexpr VorULong kAnyUserFormat = 0xFFFFFFFFu;
constexpr VorULong kLastVersion = 0xFFFFFFFFu;

// The member's field offset from the start of a query.
template <class F>
VorLong OffsetIn(const CVorQuery& probe, const F& field) {
  return VorLong(reinterpret_cast<const char*>(&field) -
                 reinterpret_cast<const char*>(static_cast<const CVorPersistBase*>(&probe)));
}

// A set iterator over one of the query's lists, counted by the query while
// it lives, so that deleteList never moves a list from under it.
class CQueryListIterator : public CVorSetIterator {
 public:
  CQueryListIterator(CVorQuery* query, VorShort position, CVorKey* key, bool forward, VorLong value)
      : CVorSetIterator(&query->list(position), key, forward, value, true), fQuery(query), fPosition(position) {
    ++query->fListIterators[position];
  }
  CQueryListIterator(const CQueryListIterator& source)
      : CVorSetIterator(source), fQuery(source.fQuery), fPosition(source.fPosition) {
    ++fQuery->fListIterators[fPosition];
  }
  ~CQueryListIterator() noexcept(false) override { --fQuery->fListIterators[fPosition]; }
  CQueryListIterator* clone() const override { return new CQueryListIterator(*this); }

 private:
  TVorSwizzler<CVorQuery> fQuery;
  VorShort fPosition;
};

// The first tag of an order, kVorNullTag for an empty one.
VorTag FirstTag(const CVorOrder& order) { return order.getCount() > 0 ? order.getTag(0) : kVorNullTag; }

}  // namespace

CVorRecordMember* CVorQuery::FMembers = nullptr;

// --- construction ---------------------------------------------------------------------------

CVorQuery::CVorQuery(const CVorSelect* select, bool useCounts)
    : fLocked(false),
      fCount(0),
      fLists{{nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true},
             {nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true},
             {nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true},
             {nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true}} {
  IVorQuery(select, useCounts);
}

CVorQuery::CVorQuery(VorClassID classID, bool deep, CVorKey* key, const CVorOrder* order, bool useCounts)
    : CVorQuery(nullptr, useCounts) {
  const CVorSelect select(classID, deep, key, order);
  IVorQuery(&select, useCounts);
}

CVorQuery::~CVorQuery() noexcept(false) {}

void CVorQuery::IVorQuery(const CVorSelect* select, bool useCounts) {
  VorClassID element = kVorPersistID;
  if (select != nullptr) {
    fSelect.setDeep(select->isDeep());
    fSelect.setClassID(select->getClassID());
    fSelect.setOrder(select->getOrder());
    if (fSelect.getKey() != select->getKey().get()) fSelect.key() = select->getKey();
    element = select->getClassID();
  }
  for (EVorSet& list : fLists) {
    list.fFlags = useCounts ? list.fFlags | EVorSet::kUseCountFlag : list.fFlags & ~EVorSet::kUseCountFlag;
    list.fOwner = this;
    list.fTarget.setOwner(this);
    list.fObjClassID = element;
  }
  fCount = 0;
  // Running the selection must never ask for a sorted walk (that would
  // build a further query): a real tag in its order goes.
  if (select != nullptr && FirstTag(fSelect.getOrder()) != kVorNullTag) fSelect.setOrder(CVorOrder());
  setFlags(VorUShort((getFlags() & ~0x1000u) | 0x0800u));
}

void CVorQuery::New(CVorSwizzler& result) { result = new CVorQuery(nullptr, true); }

CVorRecordMember* CVorQuery::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  const CVorQuery probe(nullptr, true);
  auto* count = CVorMember::GetByDataType(0x56C0, OffsetIn(probe, probe.fCount), kCountTag, "Count");
  // The selection's deep flag is its first field.
  auto* deeply = CVorMember::GetByDataType(0x50C0, OffsetIn(probe, probe.fSelect), kDeeplyTag, "Deeply");
  auto* location = new CVorIDSwizzlerMember(OffsetIn(probe, probe.fTarget), kTargetTag, "Target Location",
                                            EVorSet::kLocationClassID);
  auto* target = new CVorFormatMember(location, 0, kAnyUserFormat, 0x501, kLastVersion);
  auto* entry = new CVorSetMember(0, kListTag, "Query List");
  auto* lists = new CVorListMember(OffsetIn(probe, probe.fLists[0]), VorLong(sizeof(EVorSet)), kMaxLists,
                                   kListTag, "Results List", entry);
  auto* select = new CVorFormatMember(new CVorSelectMember(OffsetIn(probe, probe.fSelect), kSelectTag,
                                                           "Query Select"),
                                      0, kAnyUserFormat, 0x600, kLastVersion);
  select->addAlternative(new CVorFormatMember(
      new CVorKeyMember(OffsetIn(probe, probe.fSelect.getKey()), kKeyTag, "Selection Key"), 0,
      kAnyUserFormat, 0, 0x501));
  count->setNext(deeply);
  deeply->setNext(target);
  target->CVorMember::setNext(lists);
  lists->setNext(select);
  CVorRecordMember* made =
      CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(count, record), classID);
  if (classID == kClassID) made->setName("CVorQuery");
  auto* list = dynamic_cast<CVorListMember*>(made->getEmbeddedMemberByTag(kListTag));
  if (list == nullptr) VorFail("OS Error!");
  list->setCountMember(made->getEmbeddedMemberByTag(kCountTag));
  return made;
}

// --- lists --------------------------------------------------------------------------------

EVorSet& CVorQuery::list(VorLong position) {
  if (position < 0 || position >= kMaxLists) VorFail("OS Error!");
  return fLists[position];
}

const EVorSet& CVorQuery::list(VorLong position) const {
  if (position < 0 || position >= kMaxLists) VorFail("OS Error!");
  return fLists[position];
}

void CVorQuery::addList(const CVorOrder* order, CVorDatabase*) {
  if (fCount >= kMaxLists) throw kVorQueryFull;
  EVorSet& next = fLists[fCount];
  const CVorOrder empty;
  const CVorOrder& wanted = order != nullptr ? *order : empty;
  // An empty order keeps object IDs in ID order.
  if (wanted.getCount() == 0) next.installLeafClassID(EVorSet::kIDListClassID);
  next.setOrder(&wanted);
  ++fCount;
}

void CVorQuery::addList(const CVorOrder* order, VorClassID leafClassID) {
  if (fCount >= kMaxLists) throw kVorQueryFull;
  EVorSet& next = fLists[fCount];
  const CVorOrder empty;
  const CVorOrder& wanted = order != nullptr ? *order : empty;
  next.installLeafClassID(leafClassID);
  next.setOrder(&wanted);
  if (wanted.getCount() == 0) next.installLeafClassID(leafClassID);
  ++fCount;
}

void CVorQuery::addList(VorTag sortTag, VorClassID leafClassID) {
  if (fCount >= kMaxLists) throw kVorQueryFull;
  EVorSet& next = fLists[fCount];
  next.installLeafClassID(leafClassID);
  next.setSortTag(sortTag);
  ++fCount;
}

namespace {

bool Matches(const EVorSet& list, VorClassID leafClassID, const CVorOrder* order) {
  const CVorOrder empty;
  return list.getLeafClassID() == leafClassID && list.getOrder() == (order != nullptr ? *order : empty);
}

bool Matches(const EVorSet& list, VorClassID leafClassID, VorTag sortTag) {
  return list.getLeafClassID() == leafClassID && FirstTag(list.getOrder()) == sortTag;
}

}  // namespace

VorLong CVorQuery::getListOffset(VorClassID leafClassID, const CVorOrder* order) const {
  for (VorShort i = 0; i < fCount; ++i)
    if (Matches(fLists[i], leafClassID, order)) return i;
  return -1;
}

VorLong CVorQuery::getListOffset(VorClassID leafClassID, VorTag sortTag) const {
  for (VorShort i = 0; i < fCount; ++i) {
    if (sortTag == kVorNullTag ? fLists[i].getLeafClassID() == leafClassID
                               : Matches(fLists[i], leafClassID, sortTag))
      return i;
  }
  return -1;
}

namespace {

template <class Match>
VorLong FindList(const CVorQuery& query, Match match) {
  for (VorShort i = 0; i < query.getListCount(); ++i)
    if (match(query.list(i))) return i;
  return -1;
}

}  // namespace

VorULong CVorQuery::doUntilList(CVorSwizzler& result, VorClassID leafClassID, const CVorOrder* order,
                                VorQueryEntryFunc callback, void* data) {
  result = nullptr;
  const VorLong at = FindList(*this, [&](const EVorSet& l) { return Matches(l, leafClassID, order); });
  return at < 0 ? 0 : fLists[at].doUntilSet(result, callback, data);
}

VorULong CVorQuery::doUntilList(CVorSwizzler& result, VorClassID leafClassID, VorTag sortTag,
                                VorQueryEntryFunc callback, void* data) {
  result = nullptr;
  const VorLong at = FindList(*this, [&](const EVorSet& l) { return Matches(l, leafClassID, sortTag); });
  return at < 0 ? 0 : fLists[at].doUntilSet(result, callback, data);
}

namespace {

// Makes `slot` the empty list a fresh query holds, keeping the owner, the
// element class and the use-count flag.
void ClearSlot(EVorSet& slot, CVorQuery* owner) {
  const VorClassID element = slot.fObjClassID;
  const bool counts = slot.countsUses();
  slot.fRoot = nullptr;
  slot.setMark(0);
  slot.fClassID = EVorSet::kIDListClassID;
  slot.fCount = 0;
  slot.fOrder = CVorOrder();
  slot.fOrder.addTag(kVorNullTag);
  slot.fTarget = CVorIDSwizzler();
  slot.fTarget.setOwner(owner);
  slot.fFlags = counts ? EVorSet::kUseCountFlag : 0;
  slot.fOwner = owner;
  slot.fObjClassID = element;
}

// Moves the list record `from` into `to` (the tree changes hands).
void MoveSlot(EVorSet& to, EVorSet& from, CVorQuery* owner) {
  to.fRoot = from.fRoot;
  from.fRoot = nullptr;
  to.setMark(from.getMark());
  to.fClassID = from.fClassID;
  to.fCount = from.fCount;
  to.fOrder = from.fOrder;
  to.fTarget = from.fTarget;
  to.fTarget.setOwner(owner);
  to.fFlags = from.fFlags;
  to.fTag = from.fTag;
  to.fObjClassID = from.fObjClassID;
}

}  // namespace

bool CVorQuery::deleteList(VorClassID leafClassID, const CVorOrder* order) {
  const VorLong at = FindList(*this, [&](const EVorSet& l) { return Matches(l, leafClassID, order); });
  if (at < 0) return false;
  for (VorShort i = VorShort(at); i < fCount; ++i)
    if (fListIterators[i] != 0) throw kVorQueryListBusy;
  fLists[at].removeSet(nullptr, true, false);
  for (VorShort i = VorShort(at); i + 1 < fCount; ++i) MoveSlot(fLists[i], fLists[i + 1], this);
  --fCount;
  ClearSlot(fLists[fCount], this);
  setDirty(2, nullptr);
  return true;
}

bool CVorQuery::deleteList(VorClassID leafClassID, VorTag sortTag) {
  const VorLong at = FindList(*this, [&](const EVorSet& l) { return Matches(l, leafClassID, sortTag); });
  if (at < 0) return false;
  const CVorOrder order = fLists[at].getOrder();
  return deleteList(leafClassID, &order);
}

void CVorQuery::addObject(CVorPersistBase* object) {
  for (VorShort i = 0; i < fCount; ++i) fLists[i].addToSet(object);
}

void CVorQuery::reset() {
  for (VorShort i = fCount; i-- > 0;) fLists[i].removeSet(nullptr, true, false);
}

// --- running ----------------------------------------------------------------------------

namespace {

// The recycle-commit mode of a query's database for the query's run: 1
// when the database has nothing uncommitted, put back on every way out.
class CRecycleModeDuringRun {
 public:
  explicit CRecycleModeDuringRun(CVorDatabase* database)
      : fDatabase(database),
        fHold(database != nullptr ? VorDatabaseOwner(database) : nullptr),
        fSaved(database != nullptr ? VorDatabaseExchangeRecycleMode(database, 1, true) : 0) {}
  ~CRecycleModeDuringRun() {
    if (fDatabase != nullptr) VorDatabaseExchangeRecycleMode(fDatabase, fSaved, false);
  }
  CRecycleModeDuringRun(const CRecycleModeDuringRun&) = delete;
  CRecycleModeDuringRun& operator=(const CRecycleModeDuringRun&) = delete;

 private:
  CVorDatabase* fDatabase;
  TVorSwizzler<CVorParent> fHold;
  VorUShort fSaved;
};

}  // namespace

void CVorQuery::execute(CVorDatabase* fallback, TVorSwizzler<CVorIterator>& walk, VorULong maximum) {
  // Without lists in use there is nothing to empty or fill.
  if (fCount == 0) return;
  TVorSwizzler<CVorPersistBase> self(this);
  // Whether the database has changes of its own open is asked before the
  // lists are emptied: emptying them is this run's own change.
  CRecycleModeDuringRun mode(getDatabase());
  if (walk == nullptr) reset();
  CVorDatabase* target = getTargetDatabase();
  if (target == nullptr) target = fallback;
  TVorSwizzler<CVorIterator> running(walk);
  if (running == nullptr) {
    if (target == nullptr) VorFail("OS Error!");
    VorDatabaseGetIterator(target, running, &fSelect, true, -1, true);
    if (running == nullptr) VorFail("OS Error!");
  }
  CVorSwizzler current;
  running->currentObject(current);
  VorULong remaining = maximum;
  while (current != nullptr && remaining != 0) {
    auto* object = dynamic_cast<CVorPersistBase*>(current.get());
    if (object == nullptr) VorFail("OS Error!");
    for (VorShort i = 0; i < fCount; ++i) fLists[i].addToSet(object);
    running->nextObject(current);
    --remaining;
  }
  if (current == nullptr) running = nullptr;
  walk = running;
}

void CVorQuery::getIterator(TVorSwizzler<CVorIterator>& iterator, CVorKey* key, bool forward,
                            VorLong value) {
  iterator = nullptr;
  if (fCount == 0) return;
  VorShort chosen = 0;
  if (key != nullptr) {
    TVorSavedValue<CVorOrder> saved(CVorMetaClassBase::FSysOrder, CVorMetaClassBase::FSysOrder);
    for (VorShort i = 0; i < fCount; ++i) {
      CVorMetaClassBase* meta =
          VorTreeMetaClass(getDatabase(), CVorIndexID::NodeClass(fLists[i].getLeafClassID()));
      CVorMetaClassBase::FSysOrder = fLists[i].getOrder();
      VorKeyManagerFunc manager = meta->getKeyManager();
      if (manager == nullptr) manager = meta->calcKeyManager();
      bool served = false;
      if (manager != nullptr) manager(&served, kVorCanServeSelector, key, nullptr, nullptr);
      if (served) {
        chosen = i;
        break;
      }
    }
  }
  getIterator(iterator, chosen, key, forward, value);
}

void CVorQuery::getIterator(TVorSwizzler<CVorIterator>& iterator, VorShort position, CVorKey* key,
                            bool forward, VorLong value) {
  iterator = nullptr;
  if (position < 0 || position >= fCount) return;
  EVorSet& chosen = fLists[position];
  iterator = new CQueryListIterator(this, position, key, forward, value);
  if (chosen.getCount() == 0) {
    CVorDatabase* target = getTargetDatabase();
    iterator->setTargetDatabase(target, target != nullptr ? VorDatabaseOwner(target) : nullptr);
  }
}

// --- settings -------------------------------------------------------------------------

bool CVorQuery::setLocked(bool locked) {
  const bool was = fLocked;
  fLocked = locked;
  return was;
}

// The key is part of the stored record ("Query Select" writes it whole), so
// a stored query's record changes its length with every change of key,
// also from no key to one and back: the query leaves and re-enters its
// database around each change, and so always owns an extent of its
// record's length. Taking a key without that once let the record outgrow
// its extent: the next commit wrote over the neighbour's bytes and the next
// remove gave the neighbour's bytes back to the free list.
void CVorQuery::setKey(CVorKey* key) {
  reset();
  CVorDatabase* database = getDatabase();
  if (fSelect.getKey() == key) return;
  if (getMark() == 0 || database == nullptr) {
    fSelect.key().assign(key);
    return;
  }
  const bool was = setLocked(true);
  // The re-entry may give the record another extent; the committed record
  // stays where it was until the query is written, and a revert reads it
  // from there.
  const VorMark stored = getMark();
  const bool committed = getDirtyState() != kVorAdded;
  const VorMark committedMark = fCommittedMark;  // the remove forgets it
  VorDatabaseRemoveObject(database, this, true);
  TVorSwizzler<CVorKey> former = fSelect.getKey();
  fSelect.key().assign(key);
  try {
    VorDatabaseAddObject(database, this, true);
  } catch (...) {
    // The query goes back as it was, under its former key.
    fSelect.key() = former;
    VorDatabaseAddObject(database, this, true);
    noteMove(stored, committed, committedMark);
    setLocked(was);
    throw;
  }
  noteMove(stored, committed, committedMark);
  setLocked(was);
}

void CVorQuery::noteMove(VorMark from, bool committed, VorMark before) {
  fCommittedMark = before;
  if (committed && fCommittedMark == 0 && getMark() != from) fCommittedMark = from;
  if (getMark() == fCommittedMark) fCommittedMark = 0;
}

void CVorQuery::setObjClassID(VorClassID classID) {
  fSelect.setClassID(classID);
  for (EVorSet& l : fLists) l.fObjClassID = classID;
}

CVorDatabase* CVorQuery::getTargetDatabase() const {
  if (fTarget.getStoredID() != 0 || fTarget.getLoaded() != nullptr) {
    TVorSwizzler<CVorPersistBase> location(fTarget.getLoaded() != nullptr ? fTarget.getLoaded() : fTarget.get());
    if (location == nullptr) VorFail("OS Error!");
    return VorSetLocations().openTarget(location.get());
  }
  return getDatabase();
}

void CVorQuery::setTargetDatabase(CVorDatabase* database) {
  CVorDatabase* own = getDatabase();
  if (database == nullptr || database == own) {
    fTarget = CVorIDSwizzler();
    fTarget.setOwner(this);
    return;
  }
  TVorSwizzler<CVorPersistBase> location;
  VorSetLocations().getLocation(database, location);
  TVorSwizzler<CVorPersistBase> local(location);
  if (own != nullptr && location != nullptr) VorSetLocations().getLocalEquivalent(location.get(), own, local);
  fTarget.assignIDSwizzler(EVorSet::kLocationClassID, local.get());
}

void CVorQuery::setTargetLocation(CVorPersistBase* location) {
  CVorPersistBase* held = location;
  CVorDatabase* own = getDatabase();
  if (held == nullptr || (own != nullptr && VorSetLocations().getTarget(held) == own)) {
    setTargetDatabase(nullptr);
    return;
  }
  TVorSwizzler<CVorPersistBase> local(held);
  if (own != nullptr) VorSetLocations().getLocalEquivalent(held, own, local);
  fTarget.assignIDSwizzler(EVorSet::kLocationClassID, local.get());
}

// --- the life of a stored query -----------------------------------------------------------

namespace {

// Re-expresses the target location from the query's database (emptied when
// it names that database).
void RestateTarget(CVorQuery& query) {
  if (query.getTargetLocation().getStoredID() != 0 || query.getTargetLocation().getLoaded() != nullptr)
    query.setTargetDatabase(query.getTargetDatabase());
}

}  // namespace

VorClassID CVorQuery::getClassID() const { return kClassID; }

bool CVorQuery::add(CVorDatabase* database) {
  const bool answer = CVorPersist::add(database);
  RestateTarget(*this);
  for (VorShort i = 0; i < fCount; ++i) fLists[i].add(database);
  return answer;
}

void CVorQuery::remove(CVorDatabase* database) {
  // Out of its database the query has no committed record to read back.
  fCommittedMark = 0;
  RestateTarget(*this);
  for (VorShort i = 0; i < fCount; ++i) fLists[i].remove(database);
  CVorPersist::remove(database);
}

bool CVorQuery::revert(CVorDatabase* database) {
  // A query that setKey moved reads its committed record back from the
  // extent that holds it (the one it moved to was never written).
  const VorMark committed = fCommittedMark;
  fCommittedMark = 0;
  if (committed != 0 && getMark() != 0) setMark(committed);
  fTarget = CVorIDSwizzler();
  for (VorShort i = 0; i < fCount; ++i)
    if (!fLists[i].revert()) return false;
  // A record read back over a selection whose stored key is none leaves the
  // held key in place: a query that is read again takes its committed
  // selection whole, without the key a setKey since gave it.
  CVorDatabase* home = database != nullptr ? database : getDatabase();
  if (getMark() != 0 && getDirtyState() != kVorAdded && getRefCount() > 1 && home != nullptr)
    fSelect.key() = nullptr;
  return CVorPersist::revert(database);
}

void CVorQuery::update(const CVorPersistBase* source) {
  CVorPersist::update(source);
  const auto* other = dynamic_cast<const CVorQuery*>(source);
  if (other == nullptr) return;
  const VorShort before = fCount;
  fCount = other->fCount;
  fSelect.setDeep(other->fSelect.isDeep());
  fSelect.setClassID(other->fSelect.getClassID());
  fSelect.setOrder(other->fSelect.getOrder());
  fSelect.key() = other->fSelect.getKey();
  if (fTarget.getLoaded() == nullptr) fTarget.setStoredID(other->fTarget.getEffectiveID());
  CVorDatabase* database = getMark() != 0 ? getDatabase() : nullptr;
  for (VorShort i = 0; i < fCount; ++i) {
    fLists[i].update(&other->fLists[i]);
    // A list newly in use in a stored query was not there when the query
    // entered its database (a clone is added before it is filled): its
    // tree enters now, or it would never reach the file.
    if (i >= before && database != nullptr) fLists[i].add(database);
  }
}

void CVorQuery::writeObject(CVorStream* stream, VorTag tag) {
  CVorPersist::writeObject(stream, tag);
  // Written into its database's file: the record there is the committed one.
  CVorDatabase* database = getDatabase();
  if (database != nullptr && stream == VorDatabaseFileStream(database))
    fCommittedMark = 0;
}

bool CVorQuery::commit(CVorContainerStream* stream, bool force, bool compact, bool flag) {
  bool changed = false;
  for (VorShort i = 0; i < fCount; ++i) changed = fLists[i].commit(stream, force, compact, flag) || changed;
  return CVorPersist::commit(stream, force, compact, flag) || changed;
}

bool CVorQuery::purge(CVorSwizzler& holder, VorLong* goal) const {
  for (VorShort i = 0; i < fCount; ++i)
    if (!fLists[i].purge(goal)) return false;
  if (goal != nullptr && *goal != 0) fTarget.purge();
  return CVorPersist::purge(holder, goal);
}

VorMark CVorQuery::convert(CVorFormat* from, CVorFormat* to) {
  // The record's list member converts each list in use (its set member's
  // convert): converting them here as well would convert them twice.
  return CVorPersist::convert(from, to);
}

VorULong CVorQuery::doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool flag,
                            VorLong value) {
  for (VorShort i = 0; i < fCount; ++i) {
    const VorULong answer = fLists[i].doUntil(result, visit, data, flag, value);
    if (answer != 0) return answer;
  }
  return CVorPersist::doUntil(result, visit, data, flag, value);
}

void CVorQuery::setID(VorLong id) {
  if (getMark() == 0) {
    CVorPersist::setID(id);
    return;
  }
  const bool was = setLocked(true);
  try {
    CVorPersist::setID(id);
  } catch (...) {
    setLocked(was);
    throw;
  }
  setLocked(was);
}

CVorRecordMember** CVorQuery::getMembers() const { return &FMembers; }

void VorQueryStaticInit(int start, int) {
  if (start != 0) {
    if (CVorQuery::FMembers == nullptr)
      CVorQuery::FMembers = CVorQuery::CreateMetadata(nullptr, CVorQuery::kClassID);
  }
}
