// VorHashNode.cpp: the hash node: record, search, insertion and nesting,
// deletion and gathering, walks, storage and purge.
#include "trees/VorHashNode.h"

#include <cstdio>
#include <vector>

#include "objects/VorBusyGuard.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTransientMember.h"
#include "objects/VorTypeMember.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "trees/VorChildCommit.h"
#include "trees/VorHead.h"
#include "trees/VorPlaceWalk.h"
#include "trees/VorTreeRecords.h"

// Spreads a tree's entries over 31 buckets by their keys' hash values; a bucket is empty, or holds
// a leaf or a nested hash node that divides by the next base-31 digit. Searches go down through
// findEntry and child, which loads a bucket's node from its mark when needed. Insertions use that
// search, then addIndex fills an empty bucket or addEntry puts a nested level in a full leaf's
// place. Deletion runs the other way: reallyDeleteEntry and nodeCollapsed gather the remaining
// entries into one leaf, which giveWay puts in this node's place.
CVorRecordMember* CVorHnode::FMembers = nullptr;

namespace {

// Accepts 0 to 30. The methods that take a bucket number from outside call this before they index
// fBuckets.
void CheckBucket(VorLong index) {
  if (index < 0 || index >= CVorHnode::kBuckets) VorFail("OS Error!");
}

// The byte offsets of the hash node's own fields, counted from the
// persistent-object base as members count them.
struct HashOffsets {
  VorLong level;
  VorLong buckets;
  VorLong entryClassID;  // within a bucket entry
};

}  // namespace

// --- the bucket entry ----------------------------------------------------------------------

void EVorHnodeEntry::clear() {
  fClassID = 0;
  fNode = nullptr;
  fMark = 0;
}

// Measures the class ID's offset on a local probe entry, joins that member with the caller's extra
// ones and leaves the rest of the entry's description to EVorInodeEntry.
CVorRecordMember* EVorHnodeEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                 CVorRecordMember* more) {
  EVorHnodeEntry probe;
  const VorLong classOffset =
      VorLong(reinterpret_cast<const char*>(&probe.fClassID) - reinterpret_cast<const char*>(&probe));
  CVorMember* classID = new CVorClassIDMember(classOffset, kClassIDTag, "Class ID");
  return EVorInodeEntry::CreateMetadata(offset, tag, name, CVorRecordMember::JoinMembers(classID, more));
}

// --- making and describing ----------------------------------------------------------------

CVorHnode::CVorHnode() : fLevel(1) {
  // Uses loadCount because this class's setCount leaves the stored number alone; readObject later
  // insists on exactly this count.
  loadCount(kBuckets);
  setFlags(VorUShort(getFlags() | kHashFlag));
}

CVorHnode::~CVorHnode() noexcept(false) {}

void CVorHnode::New(CVorSwizzler& result) { result = new CVorHnode; }

// With a database the new node is added to it at once; with null it stays in memory only. addEntry
// passes null while its own node has no mark.
void CVorHnode::GetOne(TVorSwizzler<CVorHnode>& node, const CVorDatabase* database) {
  node = new CVorHnode;
  if (database != nullptr) node->add(const_cast<CVorDatabase*>(database));
}

CVorRecordMember* CVorHnode::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  // The offsets are measured once, on a probe node, and kept for later calls.
  static const HashOffsets offsets = [] {
    CVorHnode probe;
    return HashOffsets{VorFieldOffset(probe, &probe.fLevel), VorFieldOffset(probe, &probe.fBuckets[0]), 0};
  }();
  // The level is described as transient, so it is not stored; readObject works it out again from
  // the parent.
  CVorMember* level =
      new CVorTransientMember(new TVorTypeMember<PVorLongType>(offsets.level, kLevelTag, "Level"));
  CVorRecordMember* entry = EVorHnodeEntry::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorListMember<EVorHnodeEntry>(offsets.buckets, kBuckets, kVorEntryListTag, "Entry",
                                                  entry);
  level->setNext(list);
  record = CVorRecordMember::JoinMembers(level, record);
  record = CVorTnode::CreateMetadata(record, classID);
  if (classID == kClassID) record->setName("CVorHnode");
  // The bucket list takes its length from the entry count member. That member is looked up in the
  // finished record, so this has to follow CVorTnode::CreateMetadata.
  list->setCountMember(record->getEmbeddedMemberByTag(kEntryCountTag));
  return record;
}

const EVorHnodeEntry& CVorHnode::bucket(VorLong index) const {
  CheckBucket(index);
  return fBuckets[index];
}

EVorEntry* CVorHnode::getEntry(VorLong index) {
  CheckBucket(index);
  return &fBuckets[index];
}

// A child's ID is its bucket number. addIndex, updateEntry, addEntry and giveWay set it whenever
// they place a node in a bucket.
VorLong CVorHnode::getChildOffset(const CVorPersistBase* child) const { return child->getID(); }

void CVorHnode::setCount(VorLong count) {
  // The entry count sizes the stored bucket list: it stays at 31.
  if (getPurgeCursor() >= count) setPurgeCursor(0);
  setDirty(kVorChanged, nullptr);
}

void CVorHnode::removeTemps(bool) {}

// Does nothing, like combine below: a hash node shrinks through depopulate and giveWay instead.
void CVorHnode::collapse(CVorDoDBVerb&) {}

void CVorHnode::combine(CVorDoDBVerb&, VorLong) {}

// Picks the base-31 digit of the hash value that belongs to this node's level, lowest digit first.
// Hash 1000 gives bucket 8 at Level 1 (1000 % 31) and bucket 1 at Level 2 (1000 / 31 = 32, 32 % 31
// = 1).
VorLong CVorHnode::getHashOffset(VorULong hash) const {
  for (VorLong level = 1; level < fLevel; ++level) hash /= VorULong(kBuckets);
  return VorLong(hash % VorULong(kBuckets));
}

// Asks the key manager of the tree's node class for the entry's key. Without a manager the key
// stays null: addObject, canSeparate and populate fail on that, while depopulate just appends the
// entry.
void CVorHnode::GetIndexKey(TVorSwizzler<CVorKey>& key, const CVorDoDBVerb& verb,
                            const EVorEntry* entry) {
  key = nullptr;
  CVorMetaClassBase* meta = VorTreeMetaClass(verb.fDatabase, CVorIndexID::NodeClass(verb.fTreeClassID));
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  if (manager != nullptr) manager(&key, kVorGetEntryKeySelector, entry, nullptr, nullptr);
}

// --- children -------------------------------------------------------------------------------

void CVorHnode::child(TVorSwizzler<CVorCollection>& node, VorLong index) const {
  CheckBucket(index);
  node = nullptr;
  EVorHnodeEntry& entry = fBuckets[index];
  if (!entry.inUse()) return;
  CVorPersistGate gate(kVorGateSearch);
  if (gate.test(this, index, entry.fNode)) {
    node = entry.fNode;
    return;
  }
  if (entry.fMark == 0) VorFail("Hash bucket without a stored node!");
  TVorSwizzler<CVorCollection> root;
  getRoot(root);
  // The root's ID is the tree's class ID, not a bucket number. It is what a bucket's class ID is
  // compared with, unless the bucket holds a nested hash node.
  const VorClassID treeClassID = VorClassID(root->getID());
  const bool nested = entry.fClassID == kClassID;
  if (!nested && entry.fClassID != treeClassID) VorFail("Hash bucket of a foreign class!");
  TVorSwizzler<CVorCollection> read;
  // This node and the bucket number go along as parent and ID; a nested node's readObject needs
  // the parent to find its level.
  CVorCollection::ReadCollection(read, VorDatabaseFileStream(root->getDatabase()), treeClassID,
                                 entry.fMark, this, index);
  // A bucket holds a leaf of the tree or a nested hash node, never a root.
  const bool fits = nested ? dynamic_cast<CVorHnode*>(read.get()) != nullptr : read->isLeaf();
  if (!fits || read->isRoot()) VorFail("Hash bucket holds another node!");
  gate.read(entry.fNode, read);
  node = entry.fNode;
}

EVorInodeEntry* CVorHnode::childEntry(VorLong index) const {
  CheckBucket(index);
  return fBuckets[index].inUse() ? &fBuckets[index] : nullptr;
}

// One bucket holds one child, so the answer is 1. reallyDeleteEntry and depopulate also zero the
// bucket's class ID after this call.
VorLong CVorHnode::forgetChildren(VorLong index) const {
  CheckBucket(index);
  fBuckets[index].forget();
  return 1;
}

// The entry must be an EVorHnodeEntry, as the cast is not checked. A child that is in memory gets
// this node as parent and the bucket as ID, so that getChildOffset and the walks find it in its
// new place.
void CVorHnode::updateEntry(VorLong index, const EVorEntry* entry) {
  CheckBucket(index);
  const auto* source = static_cast<const EVorHnodeEntry*>(entry);
  EVorHnodeEntry& slot = fBuckets[index];
  slot.fClassID = source->fClassID;
  slot.take(*source);
  CVorCollection* node = slot.fNode.get();
  if (node == nullptr) return;
  node->setParent(this);
  CVorPersistGate gate(node, kVorGateChange);
  node->setID(index);
  node->setDirty(kVorChanged, nullptr);
}

// --- searching --------------------------------------------------------------------------------

void CVorHnode::findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                          VorLong* side, VorLong* match, CVorPersistGate* gate) const {
  index = 0;
  TVorSwizzler<CVorCollection> found;
  if (key == nullptr) {
    // No key, no hash value: the search starts at the first leaf.
    TVorSwizzler<CVorCollection> first;
    getFirstLeaf(first);
    if (first != nullptr) {
      first->findEntry(found, key, index, side, match, gate);
      node = found;
      return;
    }
    found = const_cast<CVorHnode*>(this);
    if (side != nullptr) *side = 0;
    if (match != nullptr) *match = 0;
    if (gate != nullptr) gate->take(found);
    node = found;
    return;
  }
  const VorLong b = getHashOffset(const_cast<CVorKey*>(key)->getHashValue());
  if (!fBuckets[b].inUse()) {
    // The insertion asks this node's insertObject for bucket b.
    index = b;
    found = const_cast<CVorHnode*>(this);
    if (side != nullptr) *side = 0;
    if (match != nullptr) *match = 0;
    if (gate != nullptr) gate->take(found);
  } else {
    TVorSwizzler<CVorCollection> below;
    child(below, b);
    // The same side, match and gate go down, so the node that ends the search fills them in,
    // however many levels lie between.
    below->findEntry(found, key, index, side, match, gate);
  }
  node = found;
}

// --- insertion --------------------------------------------------------------------------------

void CVorHnode::addIndex(TVorSwizzler<CVorCollection>& leaf, CVorDoDBVerb& verb, VorLong index) {
  CheckBucket(index);
  if (fBuckets[index].inUse()) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> hold(this);
  CVorBusyGuard busy(this);
  TVorSwizzler<CVorCollection> made;
  VorNewNode(made, CVorIndexID::NodeClass(verb.fTreeClassID), verb.fDatabase);
  if (!made->isLeaf()) VorFail("OS Error!");
  made->setParent(this);
  made->setID(index);
  made->setFlags(VorUShort(made->getFlags() & ~kRootFlag));
  // A stored node gets a stored child. The add comes before the bucket copies the leaf's mark
  // below, so the bucket records the mark the leaf has afterwards.
  if (getMark() != 0 && verb.fDatabase != nullptr) made->add(verb.fDatabase);
  made->setDirty(kVorChanged, nullptr);
  EVorHnodeEntry& entry = fBuckets[index];
  entry.fClassID = verb.fTreeClassID;
  entry.fNode = made;
  entry.fMark = made->getMark();
  setDirty(kVorChanged, nullptr);
  leaf = made;
}

// Serves two cases, told apart by the fruit count. A node that already has objects opens a leaf in
// the empty bucket given by index; a node with none is new and takes over the entries of a full
// node, passed as object, then becomes the root.
void CVorHnode::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorBusyGuard busy(this);
  if (getFruitCount() != 0) {
    TVorSwizzler<CVorCollection> leaf;
    addIndex(leaf, verb, index);
    leaf->insertObject(verb, 0, object);
    return;
  }
  // A new hash node takes the place of the full node it is given.
  auto* full = dynamic_cast<CVorCollection*>(object);
  if (full == nullptr || verb.fHead == nullptr) VorFail("OS Error!");
  // Keeps the full node alive after setRoot has put this node in its place, since it is still
  // removed from the database and detached below.
  TVorSwizzler<CVorCollection> holdFull(full);
  CVorPersistGate fullGate(full, kVorGateChange);
  {
    CVorBusyGuard fullBusy(full);
    populate(verb, full);
  }
  verb.fHead->setRoot(this, verb.fTreeClassID, verb.fOwner, index);
  full->setBusy(false);
  if (full->getMark() != 0) full->remove(full->getDatabase());
  full->setParent(nullptr);
}

// Places an entry by its own key rather than by a position from the caller, so addEntry can use it
// on a nested node that has just been filled.
void CVorHnode::addObject(CVorDoDBVerb& verb, const EVorEntry* entry) {
  if (entry == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> node;
  VorLong index = 0;
  {
    TVorSwizzler<CVorKey> key;
    GetIndexKey(key, verb, entry);
    if (key == nullptr) VorFail("OS Error!");
    findEntry(node, key, index, nullptr, nullptr, nullptr);
  }
  // An answer of this node itself means an empty bucket, and index is then its number. For another
  // node, index is whatever that node's findEntry gave and is passed on to it unchanged.
  if (node == nullptr || node.get() == this) {
    TVorSwizzler<CVorCollection> leaf;
    addIndex(leaf, verb, index);
    leaf->insertEntry(verb, 0, entry, nullptr);
    return;
  }
  CVorPersistGate gate(node, kVorGateChange);
  node->insertEntry(verb, index, entry, nullptr);
}

// Tells whether a deeper level could spread the full leaf's entries and the new one. At Level 1,
// hashes 8 and 39 share bucket 8, but 8 / 31 = 0 and 39 / 31 = 1 differ, so the answer is true;
// equal hash values never differ.
bool CVorHnode::canSeparate(const CVorDoDBVerb& verb, CVorCollection* full, const EVorEntry* entry) const {
  // The entries of one bucket agree in the digits of this level and those
  // above; the levels below use the digits left, hash / 31^Level (from
  // Level 7 on that is 0 for every 32-bit hash).
  VorULong scale = 1;
  for (VorLong level = 0; level < fLevel && scale != 0; ++level) {
    scale = scale > 0xFFFFFFFFu / VorULong(kBuckets) ? 0 : scale * VorULong(kBuckets);
  }
  if (fLevel >= kMaxLevel || scale == 0) return false;
  bool first = true;
  VorULong digits = 0;
  bool differ = false;
  auto look = [&](const EVorEntry* e) {
    TVorSwizzler<CVorKey> key;
    GetIndexKey(key, verb, e);
    if (key == nullptr) VorFail("OS Error!");
    // Compares the whole remaining quotient, not just the next digit. Hashes 8 and 969 leave 0 and
    // 31 at Level 1: they differ here, though both take bucket 0 at Level 2 and part only at Level
    // 3.
    const VorULong rest = key->getHashValue() / scale;
    if (first) {
      digits = rest;
      first = false;
    } else if (rest != digits) {
      differ = true;
    }
  };
  for (VorLong i = 0; i < full->getCount(); ++i) look(full->getEntry(i));
  look(entry);
  return differ;
}

// Adds an entry for a bucket whose leaf may be full. If the bucket is empty, nested or has room,
// the entry goes the normal way through addObject; only a full leaf is replaced by a nested hash
// node.
void CVorHnode::addEntry(CVorDoDBVerb& verb, VorLong index, VorLong, const EVorEntry* entry,
                         const CVorPersistBase* object) {
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorPersistBase> holdObject(const_cast<CVorPersistBase*>(object));
  TVorSwizzler<CVorCollection> full;
  CheckBucket(index);
  child(full, index);
  if (full == nullptr || !full->isLeaf() || full->getCount() != full->getMaxCount()) {
    addObject(verb, entry);
    return;
  }
  if (entry == nullptr) VorFail("OS Error!");
  // Decided before an entry is moved, so the throw leaves the full leaf in its bucket with its
  // contents.
  if (!canSeparate(verb, full, entry)) {
    std::printf("%s\n", "Hash nodes nested too deeply!");
    std::fflush(stdout);
    throw kVorHashTooDeep;
  }
  // A nested hash level takes the full leaf's place. It is stored when
  // this node is, as the nodes a split makes are.
  TVorSwizzler<CVorHnode> nested;
  GetOne(nested, getMark() != 0 ? verb.fDatabase : nullptr);
  {
    CVorPersistGate fullGate(full, kVorGateChange);
    CVorPersistGate nestedGate(nested, kVorGateChange);
    CVorBusyGuard fullBusy(full);
    CVorBusyGuard nestedBusy(nested);
    nested->setParent(this);
    nested->setID(index);
    nested->setFlags(VorUShort(nested->getFlags() & ~kRootFlag));
    // Must be set before populate, because getHashOffset chooses the digit by the level; with this
    // node's level the entries would fall into one bucket again.
    nested->fLevel = fLevel + 1;
    nested->setDirty(kVorChanged, nullptr);
    nested->populate(verb, full);
  }
  {
    CVorBusyGuard busy(this);
    EVorHnodeEntry& slot = fBuckets[index];
    slot.fClassID = kClassID;
    // The bucket lets go of the full leaf here; the local full still holds it until it is removed
    // from the database at the end.
    slot.fNode = nested.get();
    slot.fMark = nested->getMark();
    setDirty(kVorChanged, nullptr);
    nested->addObject(verb, entry);
  }
  if (full->getMark() != 0) full->remove(full->getDatabase());
  full->setParent(nullptr);
}

// Moves the entries of a full node into this node's buckets, making leaves as needed, and leaves
// the full node empty. The fruit count is set to the number moved, so this is meant for a node
// without objects.
void CVorHnode::populate(CVorDoDBVerb& verb, CVorCollection* full) {
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> holdFull(full);
  CVorBusyGuard busy(this);
  const VorLong count = full->getCount();
  // Every key first: an entry that could not be placed would be lost with
  // the full node.
  std::vector<TVorSwizzler<CVorKey>> keys(static_cast<size_t>(count));
  for (VorLong i = 0; i < count; ++i) {
    GetIndexKey(keys[size_t(i)], verb, full->getEntry(i));
    if (keys[size_t(i)] == nullptr) VorFail("OS Error!");
  }
  for (VorLong i = 0; i < count; ++i) {
    TVorSwizzler<CVorCollection> leaf;  // outlives the gate on it
    CVorPersistGate gate(kVorGateChange);
    VorLong index = 0;
    findEntry(leaf, keys[size_t(i)], index, nullptr, nullptr, &gate);
    keys[size_t(i)] = nullptr;
    if (leaf == nullptr || leaf.get() == this) {
      // The search ended at this node, so index is a bucket number; it becomes position 0 in the
      // new, empty leaf, and the gate moves on to that leaf.
      addIndex(leaf, verb, index);
      gate.take(leaf);
      index = 0;
    }
    const VorLong held = leaf->getCount();
    if (held >= leaf->getMaxCount() || index < 0 || index > held) VorFail("OS Error!");
    // Entries in key order arrive at the leaf's end; one that belongs
    // inside makes room there, so that no entry is overwritten.
    leaf->setCount(held + 1);
    if (index < held) leaf->moveEntries(index, leaf, index + 1, held - index, -1);
    full->moveEntries(i, leaf, index, 1, 1);
  }
  setFruitCount(count);
  full->setCount(0);
}

// --- deletion and gathering ------------------------------------------------------------------

void CVorHnode::reallyDeleteEntry(CVorDoDBVerb& verb, VorLong index) {
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> gone;
  child(gone, index);
  if (gone == nullptr) VorFail("OS Error!");
  VorLong capacity = 0;
  {
    CVorPersistGate gate(gone, kVorGateChange);
    // Read while the node is still at hand; the check below needs it after the bucket has let go.
    capacity = gone->getMaxCount();
    if (gone->getMark() != 0) gone->remove(verb.fDatabase);
    forgetChildren(index);
    fBuckets[index].fClassID = 0;
  }
  // Keeps a margin of 2 below a full leaf: with a capacity of 10, 8 or more objects stay hashed,
  // and 7 or fewer are gathered, which leaves the new leaf some room.
  if (getFruitCount() >= capacity - 2) {
    setDirty(kVorChanged, nullptr);
    return;
  }
  TVorSwizzler<CVorCollection> replacement;
  // With no objects left depopulate is skipped and the replacement stays null, which tells giveWay
  // to empty this node's place.
  if (getFruitCount() != 0 && depopulate(replacement, verb) == 0) {
    setDirty(kVorChanged, nullptr);
    return;
  }
  CVorPersistGate gate(replacement, kVorGateChange);
  giveWay(verb, replacement);
}

// Gathers the entries of the used buckets into the first used one's leaf. Answers 0, with nothing
// moved, if a bucket holds a nested node, no bucket is used or the total exceeds one leaf;
// otherwise 1, with the leaf handed out.
VorLong CVorHnode::depopulate(TVorSwizzler<CVorCollection>& leaf, CVorDoDBVerb& verb) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorBusyGuard busy(this);
  leaf = nullptr;
  VorLong first = -1;
  VorLong total = 0;
  for (VorLong b = 0; b < kBuckets; ++b) {
    if (!fBuckets[b].inUse()) continue;
    if (fBuckets[b].fClassID != verb.fTreeClassID) return 0;
    TVorSwizzler<CVorCollection> node;
    child(node, b);
    if (first < 0) first = b;
    total += node->getCount();
  }
  if (first < 0) return 0;
  TVorSwizzler<CVorCollection> target;
  child(target, first);
  // The counts said the objects fit: the buckets must agree.
  if (total > target->getMaxCount()) return 0;
  // Takes the target out of its bucket, so that this node no longer holds the leaf that is about
  // to replace it.
  fBuckets[first].fNode = nullptr;
  fBuckets[first].fClassID = 0;
  CVorPersistGate targetGate(target, kVorGateChange);
  CVorBusyGuard targetBusy(target);
  for (VorLong b = first + 1; b < kBuckets; ++b) {
    if (!fBuckets[b].inUse()) continue;
    TVorSwizzler<CVorCollection> source;
    child(source, b);
    {
      CVorPersistGate sourceGate(source, kVorGateChange);
      CVorBusyGuard sourceBusy(source);
      for (VorLong j = 0; j < source->getCount(); ++j) {
        // The end of the target is the default position, used when the entry has no key; otherwise
        // findEntry gives the place that keeps the leaf's order.
        VorLong at = target->getCount();
        TVorSwizzler<CVorKey> key;
        GetIndexKey(key, verb, source->getEntry(j));
        if (key != nullptr) {
          TVorSwizzler<CVorCollection> place;
          target->findEntry(place, key, at, nullptr, nullptr, nullptr);
        }
        const VorLong held = target->getCount();
        if (at < 0 || at > held) at = held;
        if (at < held) target->moveEntries(at, target, at + 1, held - at, -1);
        source->moveEntries(j, target, at, 1, 1);
        target->setCount(held + 1);
      }
      source->setCount(0);
      if (source->getMark() != 0) source->remove(verb.fDatabase);
    }
    forgetChildren(b);
    fBuckets[b].fClassID = 0;
  }
  leaf = target;
  return 1;
}

// Puts the replacement, or nothing when it is null, where this node stands: through the head for a
// root, otherwise in the parent's bucket.
void CVorHnode::giveWay(CVorDoDBVerb& verb, CVorCollection* replacement) {
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> holdReplacement(replacement);
  if (isRoot()) {
    if (verb.fHead == nullptr) VorFail("OS Error!");
    if (replacement != nullptr) {
      replacement->setFlags(VorUShort(replacement->getFlags() | kRootFlag));
      // Hands on the root's ID, which child reads as the tree's class ID, so it has to be copied
      // before this node's own ID becomes -1.
      replacement->setID(getID());
      replacement->setParent(getParent());
      replacement->setDirty(kVorChanged, nullptr);
    }
    setID(-1);
    // This node keeps its root flag: the head takes it down as a former
    // root.
    verb.fHead->setRoot(replacement, verb.fTreeClassID, verb.fOwner, -1);
    return;
  }
  auto* parent = dynamic_cast<CVorHnode*>(getParent());
  if (parent == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> holdParent(parent);
  CVorPersistGate parentGate(parent, kVorGateChange);
  const VorLong id = getID();
  CheckBucket(id);
  {
    CVorBusyGuard parentBusy(parent);
    CVorBusyGuard replacementBusy(replacement);
    EVorHnodeEntry& slot = parent->fBuckets[id];
    if (replacement != nullptr) {
      slot.fNode = replacement;
      slot.fMark = replacement->getMark();
      slot.fClassID = verb.fTreeClassID;
      replacement->setID(id);
      replacement->setParent(parent);
      replacement->setDirty(kVorChanged, nullptr);
    } else {
      slot.clear();
    }
    parent->setDirty(kVorChanged, nullptr);
  }
  // An ID of -1 marks a node that has left the tree; commit returns at once for it.
  CVorRefCntID::setID(-1);
  setParent(nullptr);
  if (getMark() != 0) remove(verb.fDatabase);
  // Lets the parent try the same step now that its bucket is up to date, so a collapse can climb
  // level by level until a node cannot be gathered or the root is reached.
  parent->nodeCollapsed(verb, id);
}

void CVorHnode::nodeCollapsed(CVorDoDBVerb& verb, VorLong index) {
  TVorSwizzler<CVorCollection> hold(this);
  if (getFruitCount() == 0) {
    giveWay(verb, nullptr);
    return;
  }
  TVorSwizzler<CVorCollection> node;
  CheckBucket(index);
  if (fBuckets[index].inUse()) {
    child(node, index);
  } else {
    getFirstLeaf(node);
  }
  // The node only supplies a leaf's capacity here. Unlike in reallyDeleteEntry there is no margin:
  // a fruit count equal to the capacity is still gathered.
  if (node == nullptr || getFruitCount() > node->getMaxCount()) return;
  TVorSwizzler<CVorCollection> replacement;
  if (depopulate(replacement, verb) == 0) return;
  CVorPersistGate gate(replacement, kVorGateChange);
  giveWay(verb, replacement);
}

// --- walking ------------------------------------------------------------------------------------

void CVorHnode::getNextChild(TVorSwizzler<CVorCollection>& next, VorLong index) const {
  next = nullptr;
  for (VorLong b = index < 0 ? 0 : index + 1; b < kBuckets; ++b) {
    if (!fBuckets[b].inUse()) continue;
    child(next, b);
    return;
  }
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> uncle;
  parent->getNextChild(uncle, getID());
  if (uncle != nullptr && uncle->getCount() != 0 && !uncle->isLeaf()) {
    // The neighbour is an inner node, so its first child is the next one; -1 starts it at bucket
    // 0.
    uncle->getNextChild(next, -1);
  } else {
    next = uncle;
  }
}

void CVorHnode::getPrevChild(TVorSwizzler<CVorCollection>& previous, VorLong index) const {
  previous = nullptr;
  // An index beyond the buckets starts at bucket 30, which is how a neighbour is entered from its
  // end; index 0 finds nothing here and goes on to the parent.
  for (VorLong b = index > kBuckets ? kBuckets - 1 : index - 1; b >= 0; --b) {
    if (!fBuckets[b].inUse()) continue;
    child(previous, b);
    return;
  }
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> uncle;
  parent->getPrevChild(uncle, getID());
  if (uncle != nullptr && uncle->getCount() != 0 && !uncle->isLeaf()) {
    uncle->getPrevChild(previous, uncle->getMaxCount());
  } else {
    previous = uncle;
  }
}

// --- life in a database --------------------------------------------------------------------------

void CVorHnode::readObject(CVorStream* stream, VorTag tag) {
  CVorTnode::readObject(stream, tag);
  if (CVorNode::getCount() != kBuckets) VorFail("Bad hash node bucket count!");
  if (isLeaf() || getFruitCount() < 0) VorFail("Bad hash node!");
  setFlags(VorUShort(getFlags() | kHashFlag));
  fLevel = 1;
  if (!isRoot() && getParent() != nullptr) {
    auto* parent = dynamic_cast<const CVorHnode*>(getParent());
    if (parent == nullptr || parent->fLevel >= kMaxLevel) VorFail("Bad hash node level!");
    fLevel = parent->fLevel + 1;
  }
  for (const EVorHnodeEntry& entry : fBuckets) {
    // A bucket in use needs a mark, since child has nothing else to load its node from.
    if (entry.inUse() && entry.fMark == 0) VorFail("Bad hash bucket mark!");
  }
}

bool CVorHnode::commit(CVorContainerStream* stream, bool force, bool move, bool deep) {
  // A node in the middle of a change, or out of the tree, is not written.
  if (isBusy() || getID() == -1) return false;
  TVorSwizzler<CVorCollection> hold(this);
  bool result = false;
  if (deep) {
    // Only used buckets with a Mark hold a child. One that left its bucket
    // may leave another child standing there; a moved child's mark goes
    // into its bucket.
    struct Slots {
      CVorHnode& node;
      VorLong count() const { return kBuckets; }
      bool skip(VorLong b) const { return node.fBuckets[b].fMark == 0 || !node.fBuckets[b].inUse(); }
      TVorSwizzler<CVorCollection> loaded(VorLong b) const { return node.fBuckets[b].fNode; }
      void load(TVorSwizzler<CVorCollection>& child, VorLong b) const { node.child(child, b); }
      bool refilled(VorLong b, const CVorCollection* left) const {
        return node.fBuckets[b].fNode != left && node.fBuckets[b].fMark != 0;
      }
      void moved(CVorCollection* child, VorLong b) const {
        CVorPersistGate gate(&node, kVorGateChange);
        node.fBuckets[b].fMark = child->getMark();
      }
    } slots{*this};
    // Children go first: a child that moves writes its new mark into its bucket, and this node's
    // own commit below then stores the buckets with that mark.
    result = VorCommitChildren(*this, slots, stream, force, move, deep);
  }
  if (CVorPersistBase::commit(stream, force, move, deep)) result = true;
  return result;
}

// Removes the stored nodes below this one before its own record. Each used bucket's child is
// loaded for this, since a nested node has children of its own to remove.
void CVorHnode::remove(CVorDatabase* database) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorPlaceWalk walk(CVorPlaceWalk::Remove());
  for (VorLong b = 0; b < kBuckets; ++b) {
    if (!fBuckets[b].inUse()) continue;
    TVorSwizzler<CVorCollection> node;
    child(node, b);
    walk.meet(node);
    if (node != nullptr && node->getMark() != 0) {
      CVorPersistGate gate(node, kVorGateChange);
      node->remove(database);
    }
    // Cleared only now, because child needed the mark to load the node.
    fBuckets[b].fMark = 0;
  }
  CVorPersistBase::remove(database);
}

// Visits the buckets in a circle from the saved cursor, so that small budgets do not always favour
// the first ones: a start at 29 goes 29, 30, 0, 1 and on. The budget must not be null.
bool CVorHnode::purge(CVorSwizzler& holder, VorLong* budget) const {
  if (isBusy()) return false;
  const VorLong start = getPurgeCursor() < kBuckets ? getPurgeCursor() : 0;
  VorLong needing = 0;
  VorLong purged = 0;
  for (VorLong visited = 0; visited < kBuckets; ++visited) {
    const VorLong b = (start + visited) % kBuckets;
    const EVorHnodeEntry& entry = fBuckets[b];
    CVorPersistGate gate(kVorGateSearch);
    if (!entry.inUse() || !gate.needsPurging(this, b, entry.fNode)) continue;
    ++needing;
    if (entry.purge(budget)) ++purged;
    if (*budget <= 0) {
      // The budget is spent: the next purge resumes at this bucket.
      setPurgeCursor(VorUShort(b));
      return false;
    }
  }
  setPurgeCursor(VorUShort(start));
  // This node itself may go only if each child that needed purging was purged and memory is short
  // enough for a desperation above 0.
  if (needing == purged && CVorRecyclable::GetDesperation() > 0) {
    setPurgeCursor(0);
    return CVorPersistBase::purge(holder, budget);
  }
  return false;
}
