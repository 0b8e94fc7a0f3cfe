// VorSetUpkeep.cpp: the set's life with its owner (add, remove, empty,
// revert, update, commit, purge), its walks and iterators, and its
// settings.
//
// Rules kept beyond the plain tree operations:
//   - the member walks that count or drop uses visit an inverted set's
//     object once, however many value entries it has, as membership counts
//     one use per object;
//   - copying into a sorted set that holds entries keeps it sorted: with
//     the same order and leaf class the copies go in by key (an entry held
//     already stays out unless duplicates are allowed); otherwise the set
//     is emptied first and the copies, in the order both sets then share,
//     make up the tree;
//   - a copied target ID drops a loaded location of another ID, which the
//     next write would otherwise put back in its place;
//   - the setters of the leaf class, element class, order, sort tag and
//     random flag refuse (kVorSetNotEmpty) to change a set that holds
//     entries, whose tree would not follow; the null sort tag sorts by
//     object ID and derives the leaf class from that tag;
//   - an owner in no database never takes a location for its own.
#include "values/sets/VorSet.h"

#include <set>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "query/VorKey.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSavedValue.h"
#include "trees/VorCollection.h"
#include "trees/VorIndexID.h"
#include "values/sets/VorSetIterator.h"
#include "values/sets/VorSetSeams.h"

namespace {

// The leaf class of the old files whose copies go in by key (the class the
// old class-ID numbering pairs with -21).
constexpr VorClassID kOldKeyedLeafClassID = 0x8100009Cu;

// The target location, loaded when only its ID is held; null when it
// cannot be found.
CVorPersistBase* LoadTarget(const CVorIDSwizzler& target) {
  if (target.getLoaded() == nullptr) {
    try {
      target.getIDSwizzlerObject(EVorSet::kLocationClassID);
    } catch (VorCode code) {
      if (code != kVorNotFound) throw;
    }
  }
  return target.getLoaded();
}

// Whether the member walks of the set run: an element class, and a tree
// whose leaves do not own their objects (those keep no uses).
bool WalksMembers(const EVorSet& set, CVorCollection* root) {
  if (set.getObjClassID() == 0 || root == nullptr) return false;
  TVorSwizzler<CVorCollection> first;
  root->getFirstLeaf(first);
  return first != nullptr && !CVorIndexID::OwnsObjects(first->getClassID());
}

// Calls `visit` with each member object of the set, in the set's order.
// An inverted set holds an object once per value: it is visited once, so
// that its uses follow the object, not its entries. With `deferred` an
// object is visited only once the walk has moved on past it (the visit may
// take it out of its database). Entries whose object cannot be found are
// passed over.
template <class Visit>
void EachMember(EVorSet& set, bool deferred, Visit visit) {
  TVorSwizzler<CVorIterator> walk(new CVorSetIterator(&set, nullptr, true, -1, true));
  std::set<VorObjectID> seen;
  auto fresh = [&](CVorPersistBase* object) {
    return object != nullptr && (!set.isInverted() || seen.insert(object->getID()).second);
  };
  TVorSwizzler<CVorPersistBase> pending;
  for (bool on = walk->more(); on; on = walk->nextEntry() != nullptr) {
    TVorSwizzler<CVorPersistBase> object;
    walk->currentObject(object);
    if (!fresh(object)) continue;
    if (!deferred) {
      visit(object.get());
      continue;
    }
    if (pending != nullptr) visit(pending.get());
    pending = object;
  }
  if (pending != nullptr) visit(pending.get());
}

}  // namespace

// --- the owner's life ---------------------------------------------------------------------

void EVorSet::add(CVorDatabase* database) {
  if (!isLocked() && fRoot != nullptr) {
    EVorHead::add(database);
    TVorSwizzler<CVorCollection> root;
    {
      CVorPersistGate gate(kVorGateFind);
      getSetRoot(root, false, &gate);
    }
    if (hasTargetLocation()) setTargetLocation(LoadTarget(fTarget));
    if (countsUses() && WalksMembers(*this, root))
      EachMember(*this, false, [&](CVorPersistBase* object) { object->addUse(database); });
  }
  fTarget.add(database, fOwner);
}

void EVorSet::remove(CVorDatabase* database) {
  if (isLocked()) return;
  if (hasTargetLocation()) {
    setTargetLocation(LoadTarget(fTarget));
  } else if (fCount != 0) {
    // The members stay where they are: the set names the database it
    // leaves, unless that is the owner's own.
    TVorSwizzler<CVorPersistBase> location;
    VorSetLocations().getLocation(database, location);
    setTargetLocation(location);
  }
  EVorHead::remove(database, fClassID, fOwner, VorLong(fTag));
  if (!countsUses()) return;
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate gate(kVorGateFind);
    getSetRoot(root, false, &gate);
  }
  if (WalksMembers(*this, root))
    EachMember(*this, false, [&](CVorPersistBase* object) { object->removeUse(database); });
}

void EVorSet::removeSet(CVorDatabase* database, bool freeTree, bool removeMembers) {
  CVorPersistGate owner(fOwner, kVorGateChange);
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate rootGate(freeTree ? kVorGateChange : kVorGateFind);
    getSetRoot(root, false, &rootGate);
    if (root != nullptr && root->getMark() != 0) {
      TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, fOrder);
      CVorDatabase* used = database != nullptr ? database : getOwnerDatabase();
      if (countsUses() && WalksMembers(*this, root)) {
        CVorDatabase* members = getTargetDatabase();
        EachMember(*this, true, [&](CVorPersistBase* object) {
          if (removeMembers)
            VorDatabaseRemoveObject(members, object, true);
          else
            object->removeUse(members);
        });
      }
      if (freeTree) {
        root->remove(used);
        fMark = 0;
      }
    }
  }
  if (root != nullptr && freeTree) setRoot(nullptr, fClassID, fOwner, VorLong(fTag));
  fCount = 0;
  setTargetLocation(nullptr);
}

bool EVorSet::revert() {
  // The owner's next read of the record sets the target again.
  fTarget.clear();
  if (fRoot != nullptr) {
    fRoot->setParent(nullptr);
    fRoot = nullptr;
  }
  return true;
}

bool EVorSet::commit(CVorContainerStream* stream, bool force, bool move, bool deep) {
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, fOrder);
  return EVorHeadHeavy::commit(stream, fOwner, VorLong(fTag), force, move, deep);
}

bool EVorSet::purge(VorLong* budget) const {
  const bool purged = EVorHead::purge(budget);
  if (budget != nullptr && *budget != 0 &&
      (fRoot == nullptr || CVorRecyclable::GetDesperation() > 3))
    fTarget.purge();
  return purged;
}

// --- copying another set ------------------------------------------------------------------

void EVorSet::update(const EVorSet* other) { reallyUpdate(other, false); }

void EVorSet::reallyUpdate(const EVorSet* other, bool alwaysCopy) {
  if (other == nullptr || other == this) return;
  // A sorted set that already holds entries keeps its order: the copies
  // go in by key when the orders agree; otherwise its own entries go
  // first, so that the copies alone make up the tree, in the order both
  // sets now share.
  const bool sortedWithEntries = !isRandom() && fCount != 0;
  const bool byOwnKey = sortedWithEntries && !isInverted() && fOrder == other->fOrder &&
                        fClassID == other->fClassID;
  if (sortedWithEntries && !byOwnKey) removeSet(nullptr, true, false);

  installLeafClassID(other->fClassID);
  fObjClassID = other->fObjClassID;
  fOrder = other->fOrder;
  // The target's ID word; a loaded location of another ID would overwrite
  // it on the next write, so it goes.
  const VorObjectID targetID = other->fTarget.getEffectiveID();
  if (fTarget.getLoaded() != nullptr && fTarget.getLoaded()->getID() != targetID) fTarget.setLoaded(nullptr);
  fTarget.setStoredID(targetID);

  TVorSwizzler<CVorCollection> source;
  {
    CVorPersistGate gate(kVorGateFind);
    other->getSetRoot(source, false, &gate);
  }
  if (source == nullptr) {
    // Mark 0 first: the head then lets go of a former root without
    // dismantling it.
    fMark = 0;
    setRoot(nullptr, fClassID, fOwner, VorLong(fTag));
    fCount = 0;
    return;
  }
  if (source->getMark() == 0 && !alwaysCopy && !byOwnKey) {
    // A tree never stored changes hands.
    auto* giver = const_cast<EVorSet*>(other);
    giver->setRoot(nullptr, giver->fClassID, giver->fOwner, VorLong(giver->fTag));
    setRoot(source, fClassID, fOwner, VorLong(fTag));
    fCount = other->fCount;
    return;
  }
  CVorDatabase* giverDatabase = other->getOwnerDatabase();
  const bool oldForm = giverDatabase != nullptr && VorDatabaseFileVersion(giverDatabase) < 0x600 &&
                       fClassID == kOldKeyedLeafClassID;
  const bool byKey = oldForm || byOwnKey;

  TVorSwizzler<CVorSetIterator> walk(new CVorSetIterator(const_cast<EVorSet*>(other), nullptr, true, -1, true));
  CVorDoDBVerb context = makeContext(getOwnerDatabase());
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, fOrder);
  TVorSwizzler<CVorCollection> root;
  getSetRoot(root, true, nullptr);
  TVorSwizzler<CVorCollection> last;
  root->getLastLeaf(last);
  const bool handObject = CVorIndexID::OwnsObjects(last->getClassID());
  for (EVorEntry* entry = walk->currentEntry(); entry != nullptr; entry = walk->nextEntry()) {
    TVorSwizzler<CVorPersistBase> object;
    if (handObject || byKey) walk->currentObject(object);
    TVorSwizzler<CVorCollection> leaf = last;
    VorLong position = last->getCount();
    if (byKey && object != nullptr) {
      TVorSwizzler<CVorKey> key;
      getKey(key, object);
      VorLong relation = 0;
      VorLong match = 0;
      leaf = nullptr;
      position = 0;
      if (key != nullptr) root->findEntry(leaf, key, position, &relation, &match, nullptr);
      if (leaf == nullptr) {
        leaf = root;
        position = 0;
      }
      // A copy of an entry this set holds already stays out.
      if (byOwnKey && relation == kVorEqual && !allowsDuplicates()) continue;
    } else if (byOwnKey) {
      // Neither key nor place for an entry whose object is gone.
      continue;
    }
    {
      CVorPersistGate busy(leaf.get(), kVorGateChange);
      leaf->insertEntry(context, position, entry, handObject ? object.get() : nullptr);
    }
    ++fCount;
    if (root->getParent() != fOwner || !root->isRoot()) getSetRoot(root, false, nullptr);
    root->getLastLeaf(last);
  }
}

// --- walks and iterators --------------------------------------------------------------------

VorULong EVorSet::doUntilSet(CVorSwizzler& object,
                             VorULong (*callback)(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void*),
                             void* data) {
  TVorSwizzler<CVorIterator> walk;
  getIterator(walk, nullptr, true, -1);
  return walk->doUntil(object, callback, data);
}

VorULong EVorSet::doUntil(CVorSwizzler& object,
                          VorULong (*callback)(CVorSwizzler&, CVorPersistBase*, void*, VorLong, VorLong),
                          void* data, bool load, VorLong userValue) {
  TVorSavedValue<CVorDatabase*> target(VorTargetDatabase(), getTargetDatabase());
  object = nullptr;
  TVorSwizzler<CVorCollection> root;
  if (load) {
    CVorPersistGate gate(kVorGateFind);
    getSetRoot(root, false, &gate);
  } else {
    CVorPersistGate gate(kVorGateFind);
    if (gate.test(fOwner, VorLong(fTag), fRoot)) root = fRoot;
  }
  if (root == nullptr) return 0;
  return root->doUntil(object, callback, data, load, userValue);
}

void EVorSet::getIterator(TVorSwizzler<CVorIterator>& iterator, CVorKey* key, bool forward, VorLong userValue) {
  iterator = new CVorSetIterator(this, key, forward, userValue, true);
}

// --- settings ---------------------------------------------------------------------------------

void EVorSet::setTargetLocation(CVorPersistBase* location) {
  CVorDatabase* ownerDatabase = getOwnerDatabase();
  // An owner in no database has no database of its own to compare with.
  if (location == nullptr ||
      (ownerDatabase != nullptr && VorSetLocations().getTarget(location) == ownerDatabase)) {
    fTarget.setLoaded(nullptr);
    fTarget.setStoredID(0);
    return;
  }
  TVorSwizzler<CVorPersistBase> local;
  VorSetLocations().getLocalEquivalent(location, ownerDatabase, local);
  fTarget.setLoaded(local);
  fTarget.setStoredID(local != nullptr ? local->getID() : 0);
}

namespace {

// A change of the kind, order or element class of a set that holds
// entries would leave the tree in another order than the set says (or of
// another node class): refused with kVorSetNotEmpty.
void RefuseWhileFilled(const EVorSet& set) {
  const CVorCollection* root = set.getLoadedRoot();
  if (set.getCount() != 0 || (root != nullptr && root->getFruitCount() != 0)) throw kVorSetNotEmpty;
}

// The leaf class of an order's first tag (no database: the global table),
// kept as it is without a tag.
VorClassID LeafClassOf(const EVorSet& set, VorTag first) {
  return CVorIndexID::GetIDByDBNClassIDNTag(nullptr, set.getObjClassID(), first, 0);
}

}  // namespace

void EVorSet::setLeafClassID(VorClassID leafClassID) {
  if (leafClassID == fClassID) return;
  RefuseWhileFilled(*this);
  installLeafClassID(leafClassID);
}

void EVorSet::setObjClassID(VorClassID elementClassID) {
  CVorPersistGate hold(fOwner, kVorGateChange);
  if (elementClassID == fObjClassID) return;
  RefuseWhileFilled(*this);
  fObjClassID = elementClassID;
}

void EVorSet::setOrder(const CVorOrder* order) {
  CVorPersistGate hold(fOwner, kVorGateChange);
  const CVorOrder wanted = order != nullptr ? *order : CVorOrder();
  if (wanted == fOrder) return;
  VorClassID leaf = fClassID;
  if (wanted.getCount() > 0) leaf = LeafClassOf(*this, wanted.getTag(0));
  RefuseWhileFilled(*this);
  fOrder = wanted;
  installLeafClassID(leaf);
}

void EVorSet::setSortTag(VorTag tag) {
  CVorPersistGate hold(fOwner, kVorGateChange);
  // The null tag sorts by object ID, and the leaf class follows the tag
  // installed.
  const VorTag installed = tag == kVorNullTag ? kVorIDTag : tag;
  CVorOrder wanted;
  wanted.addTag(installed);
  const VorClassID leaf = LeafClassOf(*this, installed);
  if (wanted == fOrder && leaf == fClassID) return;
  RefuseWhileFilled(*this);
  fOrder = wanted;
  installLeafClassID(leaf);
}

void EVorSet::setRandom(bool random) {
  CVorPersistGate hold(fOwner, kVorGateChange);
  if (random == isRandom()) return;
  RefuseWhileFilled(*this);
  fFlags = random ? fFlags | kRandomFlag : fFlags & ~kRandomFlag;
}

bool EVorSet::setLocked(bool locked) {
  const bool previous = isLocked();
  fFlags = locked ? fFlags | kLockedFlag : fFlags & ~kLockedFlag;
  return previous;
}
