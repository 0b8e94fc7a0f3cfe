// VorInode.cpp: the inner node: record, storage and upkeep, descent,
// splitting, merging and collapse.
#include "trees/VorInode.h"

#include <algorithm>
#include <cstddef>

#include "objects/VorBusyGuard.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorListMember.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "trees/VorChildCommit.h"
#include "trees/VorHead.h"
#include "trees/VorNodeOffsets.h"
#include "trees/VorPlaceWalk.h"
#include "trees/VorTreeRecords.h"

// Keeps the children of an inner tree node in entries made of a mark, a loaded node and a first-ID
// hint, and reads a child in when it is asked for. A child's ID is its slot here and its parent
// pointer leads back, so a walk can climb and step sideways without a search. findEntry descends
// through the children to a leaf. addEntry splits a full child, combine merges one with its
// neighbours, and collapse removes or refills a node left with fewer than two children. commit
// handles the children before the node, so their new marks are written with it.
CVorRecordMember* CVorInode::FMembers = nullptr;

namespace {

// Callers pass the capacity as the limit, not the count, so slots past the last used one can be
// reached too. Entries being moved into newly opened slots rely on this.
void CheckIndex(VorLong index, VorLong limit) {
  if (index < 0 || index >= limit) VorFail("OS Error!");
}

}  // namespace

// --- the entry --------------------------------------------------------------------------

EVorInodeEntry::~EVorInodeEntry() noexcept(false) {
  // The child may outlive this entry through other holders, so its parent pointer must not keep
  // naming a node that is going away.
  if (fNode != nullptr) fNode->setParent(nullptr);
}

// Answers true when nothing is left loaded here, which includes an entry that was empty already.
// The child receives fNode as its holder and decides for itself.
bool EVorInodeEntry::purge(VorLong* budget) const {
  CVorCollection* child = fNode.get();
  if (child == nullptr) return true;
  // A child never stored could not be read back: it stays.
  if (fMark == 0) return false;
  return child->purge(fNode, budget);
}

// Unlike take, this leaves fMark in place, so child() can read the node back from the file later.
void EVorInodeEntry::forget() const {
  if (fNode == nullptr) return;
  fNode->setParent(nullptr);
  fNode = nullptr;
}

void EVorInodeEntry::take(const EVorInodeEntry& source) {
  TVorSwizzler<CVorCollection> node = source.fNode;
  const VorMark mark = source.fMark;
  const VorObjectID hint = source.getFirstIDHint();
  // The source has to give up its node: the destructor of a temporary entry, such as the one in
  // insertObject, would otherwise clear the parent of the child that has just moved. When an entry
  // is taken onto itself there is nothing to empty.
  if (&source != this) {
    source.fNode = nullptr;
    source.setFirstIDHint(0);
  }
  fNode = node;
  fMark = mark;
  // The subtree moves with its entry, so what was known of it holds.
  setFirstIDHint(hint);
}

CVorRecordMember* EVorInodeEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                 CVorRecordMember* more) {
  // The record describes the mark and the node. The first-ID hint is not among its members.
  CVorMember* mark = new CVorMarkMember(VorLong(offsetof(EVorInodeEntry, fMark)), kMarkTag, "Mark");
  mark->setNext(VorPointerMember(VorLong(offsetof(EVorInodeEntry, fNode)), kNodeTag, "Node"));
  return VorFinishRecord(mark, more, offset, tag, name);
}

// --- making and describing --------------------------------------------------------------

CVorInode::CVorInode() = default;

CVorInode::~CVorInode() noexcept(false) {}

void CVorInode::New(CVorSwizzler& result) { result = new CVorInode; }

void CVorInode::GetOne(TVorSwizzler<CVorInode>& node, const CVorDatabase* database) {
  node = new CVorInode;
  if (database != nullptr) node->add(const_cast<CVorDatabase*>(database));
}

CVorRecordMember* CVorInode::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorRecordMember* entry = EVorInodeEntry::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorListMember<EVorInodeEntry>(CVorNodeOffsets::Get().innerEntries, kCapacity,
                                                  kVorEntryListTag, "Entry", entry);
  record = CVorRecordMember::JoinMembers(list, record);
  record = CVorTnode::CreateMetadata(record, classID);
  // A derived class that calls this with its own class ID does not get this name.
  if (classID == kInodeClassID) record->setName("CVorInode");
  // Looked up last, in the record that the base class has completed, so that the list can be tied
  // to its count.
  list->setCountMember(record->getEmbeddedMemberByTag(kEntryCountTag));
  return record;
}

EVorEntry* CVorInode::getEntry(VorLong index) {
  CheckIndex(index, kCapacity);
  return &fEntries[index];
}

CVorCollection* CVorInode::loadedChild(VorLong index) const {
  CheckIndex(index, kCapacity);
  return fEntries[index].fNode.get();
}

// No search is needed, because updateEntry keeps a child's ID equal to its slot.
VorLong CVorInode::getChildOffset(const CVorPersistBase* child) const { return child->getID(); }

// --- children ----------------------------------------------------------------------------

void CVorInode::child(TVorSwizzler<CVorCollection>& node, VorLong index) const {
  CheckIndex(index, kCapacity);
  node = nullptr;
  EVorInodeEntry& entry = fEntries[index];
  CVorPersistGate gate(kVorGateSearch);
  if (gate.test(this, index, entry.fNode)) {
    node = entry.fNode;
    return;
  }
  // A child that was never stored and is not loaded does not exist.
  if (entry.fMark == 0) return;
  // The root is fetched because its ID is the class ID of the tree, where a lower node's ID is its
  // slot. The root also supplies the database whose stream is read.
  TVorSwizzler<CVorCollection> root;
  getRoot(root);
  CVorDatabase* database = root->getDatabase();
  TVorSwizzler<CVorCollection> read;
  CVorCollection::ReadCollection(read, VorDatabaseFileStream(database), VorClassID(root->getID()),
                                 entry.fMark, this, index);
  // The answer is taken from the entry and not from the local `read`, so the caller gets the very
  // node the slot now holds.
  gate.read(entry.fNode, read);
  node = entry.fNode;
}

EVorInodeEntry* CVorInode::childEntry(VorLong index) const {
  CheckIndex(index, kCapacity);
  return &fEntries[index];
}

VorLong CVorInode::forgetChildren(VorLong index) const {
  CheckIndex(index, kCapacity);
  fEntries[index].forget();
  return 1;
}

void CVorInode::updateEntry(VorLong index, const EVorEntry* entry) {
  CheckIndex(index, kCapacity);
  EVorInodeEntry& slot = fEntries[index];
  slot.take(*static_cast<const EVorInodeEntry*>(entry));
  CVorCollection* node = slot.fNode.get();
  if (node == nullptr) return;
  node->setParent(this);
  // Entries shift when a neighbour is inserted or deleted, and the ID must follow: a child moved
  // from slot 3 to slot 4 gets ID 4 and is marked changed. A child already carrying the right ID
  // is not dirtied.
  if (node->getID() != index) {
    CVorPersistGate gate(node, kVorGateChange);
    node->setID(index);
    node->setDirty(kVorChanged, nullptr);
  }
}

void CVorInode::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  auto* node = dynamic_cast<CVorCollection*>(object);
  if (node == nullptr) VorFail("OS Error!");
  EVorInodeEntry entry;
  // A node that was stored before keeps its mark and can be purged and read back. A new one enters
  // with mark 0 and so has to stay loaded.
  entry.fMark = node->getMark();
  entry.fNode = node;
  // Below this node it is no longer a root, whatever it was before.
  node->setFlags(VorUShort(node->getFlags() & ~kRootFlag));
  insertEntry(verb, index, &entry, nullptr);
}

// --- searching and walking --------------------------------------------------------------

void CVorInode::getEntryByIndex(TVorSwizzler<CVorCollection>& node, const CVorKey* key,
                                VorLong& index, VorLong* side, VorLong* match,
                                CVorPersistGate* gate) const {
  TVorSwizzler<CVorCollection> probe;
  child(probe, index);
  if (probe == nullptr) VorFail("OS Error!");
  // `index` goes in as a child slot and comes back as the position the child's own search found.
  // Callers must therefore set it again before every probe.
  probe->findEntry(node, key, index, side, match, gate);
}

void CVorInode::findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                          VorLong* sideOut, VorLong* matchOut, CVorPersistGate* gate) const {
  VorLong side = 0, match = 0;
  node = nullptr;
  index = 0;
  const VorLong n = getCount();
  if (n == 0) {
    // An empty node answers a null node, index 0, and side and match 1.
    side = match = 1;
  } else {
    // As the branches below use it, side 1 means the key lies past the probed child and 4 that it
    // lies before it; any other value ends the search there. The first and last children are tried
    // before the ones between. With a single child its answer is passed on unchanged.
    getEntryByIndex(node, key, index, &side, &match, nullptr);
    if (side == 1 && n > 1) {
      index = n - 1;
      getEntryByIndex(node, key, index, &side, &match, nullptr);
      if (side == 1) {
        // The key is past everything in the tree, so the index becomes one past the last entry of
        // the last leaf, which is where it would be appended.
        if (node != nullptr) index = node->getCount();
      } else if (side == 4) {
        side = match = 0;
        if (n > 2) {
          // Both ends are already ruled out, so the search covers slots 1 to n - 2. With n = 6,
          // the first midpoint is (1 + 5) / 2 = 3; side 1 there sets lo to 4 and slot 4 is tried
          // next. If the loop runs out, node and index keep the last probe's answer, with side and
          // match 0.
          VorLong lo = 1, hi = n - 1;
          while (lo < hi) {
            const VorLong mid = (lo + hi) / 2;
            VorLong probeSide = 0, probeMatch = 0;
            index = mid;
            getEntryByIndex(node, key, index, &probeSide, &probeMatch, nullptr);
            if (probeSide == 1) {
              lo = mid + 1;
            } else if (probeSide == 4) {
              hi = mid;
            } else {
              // An equal entry answers as the leaf search does: side and
              // match 2.
              if (probeSide == 2) side = match = 2;
              break;
            }
          }
        }
      }
    }
  }
  if (sideOut != nullptr) *sideOut = side;
  if (matchOut != nullptr) *matchOut = match;
  // The probes run without a gate; the caller's gate takes just the node finally answered.
  if (gate != nullptr && node != nullptr) gate->take(node);
}

void CVorInode::getNextChild(TVorSwizzler<CVorCollection>& next, VorLong index) const {
  next = nullptr;
  if (getCount() > 0 && index + 1 < getCount()) {
    child(next, index + 1);
    return;
  }
  // The last child's neighbour hangs under the next node on this node's own level. The parent
  // finds that node from this node's ID, climbing further itself if need be. Without a parent the
  // walk ends with null.
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> uncle;
  parent->getNextChild(uncle, getID());
  // Index -1 makes the uncle answer its child 0. A leaf has no children to give, so the result
  // stays null.
  if (uncle != nullptr && uncle->getCount() > 0 && !uncle->isLeaf()) uncle->getNextChild(next, -1);
}

void CVorInode::getPrevChild(TVorSwizzler<CVorCollection>& previous, VorLong index) const {
  previous = nullptr;
  if (getCount() > 0 && index - 1 >= 0 && index - 1 < getCount()) {
    child(previous, index - 1);
    return;
  }
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> uncle;
  parent->getPrevChild(uncle, getID());
  // Asking for the child before index getCount() yields the uncle's last child.
  if (uncle != nullptr && uncle->getCount() > 0 && !uncle->isLeaf())
    uncle->getPrevChild(previous, uncle->getCount());
}

// --- life in a database ------------------------------------------------------------------

bool CVorInode::commit(CVorContainerStream* stream, bool force, bool move, bool deep) {
  // ID -1 is what collapse gives a node it has taken out of the tree; such a node must not be
  // written again.
  if (isBusy() || getID() == -1) return false;
  TVorSwizzler<CVorCollection> hold(this);
  bool result = false;
  if (deep) {
    // Every entry holds a child. One that left the tree takes its entry
    // with it, so the entry now at i is another; a moved child's mark goes
    // into its entry unless it became a root.
    struct Slots {
      // Adapts this node to VorCommitChildren. The count is read afresh on each call, since
      // children can leave during the walk.
      CVorInode& node;
      VorLong count() const { return node.getCount(); }
      bool skip(VorLong) const { return false; }
      TVorSwizzler<CVorCollection> loaded(VorLong i) const { return node.fEntries[i].fNode; }
      void load(TVorSwizzler<CVorCollection>& child, VorLong i) const { node.child(child, i); }
      bool refilled(VorLong i, const CVorCollection* left) const { return node.fEntries[i].fNode != left; }
      void moved(CVorCollection* child, VorLong) const {
        if (child->isRoot()) return;
        CVorPersistGate gate(&node, kVorGateChange);
        // The slot comes from the child's own ID, not from the index passed in.
        node.fEntries[child->getID()].fMark = child->getMark();
      }
    } slots{*this};
    result = VorCommitChildren(*this, slots, stream, force, move, deep);
  }
  // Runs after the children so that the marks set by moved() are in the entries when the node
  // itself is handled. Either part having done something makes the answer true.
  if (CVorPersistBase::commit(stream, force, move, deep)) result = true;
  return result;
}

void CVorInode::remove(CVorDatabase* database) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorPlaceWalk walk(CVorPlaceWalk::Remove());
  for (VorLong i = 0; i < getCount(); ++i) {
    TVorSwizzler<CVorCollection> node;
    // Unloaded children are read in as well, since their subtrees have to be removed too. This
    // must come before the node's own removal, because the marks in its entries are the way to
    // them.
    child(node, i);
    walk.meet(node);
    if (node != nullptr) {
      CVorPersistGate gate(node, kVorGateChange);
      node->remove(database);
    }
    // With mark 0, child() will not try to read the removed node again.
    fEntries[i].fMark = 0;
  }
  CVorPersistBase::remove(database);
}

void CVorInode::removeTemps(bool flag) {
  CVorPlaceWalk walk(CVorPlaceWalk::RemoveTemps());
  for (VorLong i = 0; i < getCount(); ++i) {
    TVorSwizzler<CVorCollection> node;
    child(node, i);
    walk.meet(node);
    if (node != nullptr) node->removeTemps(flag);
  }
}

VorMark CVorInode::convert(CVorFormat* from, CVorFormat* to) {
  TVorSwizzler<CVorCollection> hold(this);
  bool changed = false;
  VorLong fruit = 0;
  CVorPlaceWalk walk(CVorPlaceWalk::Convert());
  for (VorLong i = 0; i < getCount(); ++i) {
    TVorSwizzler<CVorCollection> node;
    child(node, i);
    if (node == nullptr) continue;
    walk.meet(node);
    const VorMark mark = node->convert(from, to);
    // A nonzero mark is the child's new one and replaces the old mark here; on 0 the entry is left
    // alone.
    if (mark != 0) {
      CVorPersistGate gate(this, kVorGateChange);
      fEntries[i].fMark = mark;
      changed = true;
    }
    fruit += node->getFruitCount();
  }
  // Files without fruit counts read them as 0: the children say what they
  // are.
  if (fruit != getFruitCount()) {
    setFruitCount(fruit);
    changed = true;
  }
  const VorMark mark = CVorPersistBase::convert(from, to);
  if (changed) setDirty(kVorChanged, nullptr);
  return mark;
}

bool CVorInode::purge(CVorSwizzler& holder, VorLong* budget) const {
  if (isBusy() || getID() == -1) return false;
  const VorDesperation level = CVorRecyclable::GetDesperation();
  // The callback answers kPurgeDone for a child that is gone or needs no purging, and otherwise
  // the desperation level through which the child is expected to stay. The round can remember that
  // answer.
  const bool allPurged = purgeRememberedRound(budget, [this, budget, level](VorLong i) {
    CVorPersistGate gate(kVorGateSearch);
    const EVorInodeEntry& entry = fEntries[i];
    if (!gate.needsPurging(this, i, entry.fNode)) return kPurgeDone;
    if (entry.purge(budget)) return kPurgeDone;
    // A child never stored stays until its first commit.
    if (entry.fMark == 0) return VorLong(kVorDesperationHigh);
    return entry.fNode->staysThrough(level);
  });
  // The node goes after its children, and not at level 1 or below: there the children may be
  // dropped while the node stays.
  if (allPurged && level > 1) return CVorPersistBase::purge(holder, budget);
  return false;
}

// Tells the parent's purge round through which desperation level this node will stay; -1 promises
// nothing, as for a busy node or one outside the tree.
VorLong CVorInode::staysThrough(VorDesperation level) const {
  if (isBusy() || getID() == -1 || !roundStays(level)) return -1;
  // With every child gone the node itself goes from desperation 2 on,
  // unless it is dirty.
  if (!rememberedAnswer() || (getDirtyState() != 0 && membersPurgeNothing())) return rememberedThrough();
  // Every child is gone, so the promise is capped at kVorDesperationSome. Beyond that level the
  // node itself may be purged and has to be asked again.
  return level <= kVorDesperationSome ? std::min<VorLong>(rememberedThrough(), kVorDesperationSome) : -1;
}

// --- splitting, merging, collapse --------------------------------------------------------

void CVorInode::addEntry(CVorDoDBVerb& verb, VorLong childIndex, VorLong position,
                         const EVorEntry* entry, const CVorPersistBase* object) {
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> full;
  child(full, childIndex);
  auto* c = dynamic_cast<CVorNode*>(full.get());
  if (c == nullptr) VorFail("OS Error!");
  const VorLong count = c->getCount();
  if (position < 0 || position > count) VorFail("OS Error!");
  // An append moves nothing: the full child stays full and the new sibling starts with the new
  // entry alone, which keeps nodes packed when keys arrive in order. Otherwise the upper half
  // moves: of 32 entries 16 stay, of 5 entries 3 stay and 2 move.
  const VorLong split = position == count ? count : (count + 1) / 2;
  TVorSwizzler<CVorCollection> made;
  CVorPersistGate siblingGate(kVorGateChange);
  {
    // The free list's sibling takes its file space from this very tree.
    CVorBusyGuard freeList(verb.fTreeClassID == kVorFreeListTreeID ? c : nullptr);
    VorNewNode(made, c->getClassID(), verb.fDatabase);
    if (c->isPermanent() && verb.fDatabase != nullptr) made->add(verb.fDatabase);
    siblingGate.take(made);
    CVorBusyGuard busy(made);
    made->setID(c->getID() + 1);
    insertObject(verb, c->getID() + 1, made);
    // The sibling's count is raised before the move and the child's is cut after it, so both
    // counts cover the entries while they are being moved.
    made->setCount(count - split);
    if (split < count) {
      CVorPersistGate childGate(c, kVorGateChange);
      CVorBusyGuard childBusy(c);
      c->moveEntries(split, made, 0, count - split, +1);
      c->setCount(split);
    }
  }
  auto* s = dynamic_cast<CVorNode*>(made.get());
  if (s == nullptr) VorFail("OS Error!");
  CVorNode* target = c;
  // The child's count is now the split point. After a 16/16 split, position 10 stays in the child,
  // 16 becomes 0 in the sibling and 20 becomes 4. The half that does not get the entry is dirtied
  // here, the target after the insertion.
  if (position < c->getCount()) {
    s->setDirty(kVorChanged, verb.fDatabase);
  } else {
    c->setDirty(kVorChanged, verb.fDatabase);
    position -= c->getCount();
    target = s;
  }
  {
    CVorPersistGate targetGate(target, kVorGateChange);
    CVorBusyGuard busy(target);
    target->insertWithRoom(verb, position, entry, object);
  }
  target->setDirty(kVorChanged, verb.fDatabase);
}

void CVorInode::combine(CVorDoDBVerb& verb, VorLong childIndex) {
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> c;
  child(c, childIndex);
  if (c == nullptr) return;
  const VorLong max = c->getMaxCount();
  VorLong i = c->getID();
  VorLong direction = -1;
  // The left neighbour is tried first. A failed try turns to the other side and counts; a
  // successful merge does not count, so the child goes on absorbing neighbours until both sides
  // have failed or a stop below applies.
  for (int tries = 0; tries < 2;) {
    const bool possible = (direction == -1 && i > 0) || (direction == 1 && i <= getCount() - 2);
    TVorSwizzler<CVorCollection> s;
    if (possible) child(s, i + direction);
    if (s == nullptr || s->getClassID() != c->getClassID() || s->isBusy() ||
        s->getCount() + c->getCount() > max) {
      direction = -direction;
      ++tries;
      continue;
    }
    CVorPersistGate siblingGate(s, kVorGateChange);
    bool small = false;
    bool stop = false;
    {
      CVorBusyGuard siblingBusy(s);
      {
        CVorPersistGate childGate(c, kVorGateChange);
        CVorBusyGuard childBusy(c);
        const VorLong n = s->getCount();
        const VorLong own = c->getCount();
        // The count is raised first to make room. With 7 own entries and 5 from the left sibling
        // it becomes 12: the own ones shift to slots 5 to 11, then the sibling's fill 0 to 4. From
        // the right sibling the entries simply go behind the own ones. Throughout this code the
        // last argument is -1 where entries shift up within one node.
        c->setCount(own + n);
        if (direction == -1) {
          if (own > 0) c->moveEntries(0, c, n, own, -1);
          s->moveEntries(0, c, 0, n, +1);
        } else {
          s->moveEntries(0, c, own, n, +1);
        }
        s->setCount(0);
        s->setDirty(kVorChanged, verb.fDatabase);
        c->setDirty(kVorChanged, verb.fDatabase);
      }
      // Taken before the deletion changes the count. From two children at most one is left, so no
      // neighbour remains to merge with.
      small = getCount() <= 2;
      {
        CVorPersistGate gate(this, kVorGateChange);
        deleteEntry(verb, c->getID() + direction);
      }
      // The deletion can collapse this node and lift the child to be the root, which has no
      // siblings.
      if (c->isRoot()) {
        stop = true;
      } else {
        // When the left sibling goes, the child's slot drops by one, so the ID is read again.
        i = c->getID();
      }
      if (s->getMark() != 0) s->remove(verb.fDatabase);
    }
    if (stop || small) return;
  }
}

// A node left with one child that could not merge with a sibling (the
// siblings are full) takes a child from one: putting its only child in its
// place would lift that subtree a level above its cousins, and leaves at
// different depths make the leaf walk miss what a descent finds.
bool CVorInode::borrowFromSibling(CVorDoDBVerb& verb) {
  CVorCollection* parent = parentNode();
  if (parent == nullptr || getCount() != 1) return false;
  const VorLong id = getID();
  for (VorLong direction : {-1, 1}) {
    const VorLong at = id + direction;
    if (at < 0 || at >= parent->getCount()) continue;
    TVorSwizzler<CVorPersistBase> object;
    parent->getObject(object, at);
    TVorSwizzler<CVorCollection> sibling(dynamic_cast<CVorCollection*>(object.get()));
    // Three children are the minimum for a lender, so that it keeps two and does not need
    // collapsing itself.
    if (sibling == nullptr || sibling->getClassID() != getClassID() || sibling->isBusy() ||
        sibling->getCount() < 3)
      continue;
    CVorPersistGate siblingGate(sibling, kVorGateChange);
    CVorBusyGuard siblingBusy(sibling);
    CVorBusyGuard busy(this);
    const VorLong count = sibling->getCount();
    // Opens slot 1 before anything moves into it.
    setCount(2);
    if (direction == -1) {
      // The left sibling's last child goes in front of the own one.
      moveEntries(0, this, 1, 1, -1);
      sibling->moveEntries(count - 1, this, 0, 1, +1);
    } else {
      // The right sibling's first child goes behind the own one, and the rest of the sibling
      // slides down by one slot.
      sibling->moveEntries(0, this, 1, 1, +1);
      sibling->moveEntries(1, sibling, 0, count - 1, +1);
    }
    sibling->setCount(count - 1);
    sibling->setDirty(kVorChanged, verb.fDatabase);
    setDirty(kVorChanged, verb.fDatabase);
    return true;
  }
  return false;
}

void CVorInode::collapse(CVorDoDBVerb& verb) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorPersistGate gate(this, kVorGateChange);
  const VorLong n = getCount();
  if (n > 1) return;
  if (!isRoot()) {
    CVorCollection* parent = parentNode();
    if (parent == nullptr) VorFail("OS Error!");
    TVorSwizzler<CVorCollection> holdParent(parent);
    // Kept because the node's own ID becomes -1 before the parent is told which slot to delete.
    const VorLong id = getID();
    if (n == 0) {
      CVorRefCntID::setID(-1);
      CVorPersistGate parentGate(parent, kVorGateChange);
      parent->deleteEntry(verb, id);
    } else if (borrowFromSibling(verb)) {
      // Two children again, at the depth of their cousins.
      return;
    } else {
      // The only child takes over this node's slot in the parent, with its ID and parent set
      // before updateEntry, which then finds the ID already right.
      TVorSwizzler<CVorCollection> only;
      child(only, 0);
      if (only == nullptr) VorFail("OS Error!");
      CVorPersistGate childGate(only, kVorGateChange);
      only->setParent(parent);
      only->setID(id);
      only->setDirty(kVorChanged, verb.fDatabase);
      EVorInodeEntry moved;
      moved.fMark = only->getMark();
      moved.fNode = only;
      parent->updateEntry(id, &moved);
      parent->setDirty(kVorChanged, verb.fDatabase);
      // The entry has to be emptied and the count set to 0 before the removal at the end, which
      // would otherwise descend into the lifted subtree. The entry's destructor would likewise
      // clear the child's new parent.
      fEntries[0].fNode = nullptr;
      fEntries[0].fMark = 0;
      fEntries[0].setFirstIDHint(0);
      setCount(0);
      setParent(nullptr);
      setFruitCount(0);
      CVorRefCntID::setID(-1);
    }
    auto* inner = dynamic_cast<CVorTnode*>(parent);
    // The parent may now be down to one child itself, so the collapse carries on upwards.
    if (inner != nullptr && !inner->isLeaf() && parent->getCount() == 1) inner->collapse(verb);
  } else if (n == 0) {
    // An empty root leaves an empty tree: the head is given a null root.
    if (getParent() != nullptr) {
      if (verb.fHead == nullptr) VorFail("OS Error!");
      verb.fHead->setRoot(nullptr, verb.fTreeClassID, verb.fOwner, -1);
    }
  } else {
    // A root with one child hands its parent, ID and root flag to that child, and the tree becomes
    // one level lower. The head is told once the child is complete.
    if (verb.fHead == nullptr) VorFail("OS Error!");
    TVorSwizzler<CVorCollection> only;
    child(only, 0);
    if (only == nullptr) VorFail("OS Error!");
    CVorPersistGate childGate(only, kVorGateChange);
    only->setParent(getParent());
    only->setID(getID());
    only->setFlags(VorUShort(only->getFlags() | kRootFlag));
    only->setDirty(kVorChanged, verb.fDatabase);
    fEntries[0].fNode = nullptr;
    fEntries[0].fMark = 0;
    fEntries[0].setFirstIDHint(0);
    setFruitCount(0);
    CVorRefCntID::setID(-1);
    setCount(0);
    verb.fHead->setRoot(only, verb.fTreeClassID, verb.fOwner, -1);
    setParent(nullptr);
  }
  // By now the count is 0 on every path that gets here, so just this node's own storage is
  // removed, and nothing if it was never stored.
  if (getMark() != 0) remove(verb.fDatabase);
}
