// VorTestTree.cpp: the test leaves and inner nodes, the tree builder and
// the fixture of the iterator tests.
#include "tests/trees/support/VorTestTree.h"

#include <algorithm>

#include "query/VorTypedKey.h"
#include "runtime/VorError.h"
#include "trees/VorIterator.h"

namespace {

// Moves entries as the collection base does, the standing iterators
// following them.
void Move(CVorCollection* source, VorLong first, CVorCollection* destination, VorLong to, VorLong count,
          VorLong direction) {
  // The shown callers pass -1 to open a gap within a leaf, and +1 to close one or to fill a
  // sibling. The destination slots must exist already, so callers grow the destination before the
  // move and shrink the source after it.
  source->moveEntries(first, destination, to, count, direction);
}

// Changes the root bit alone and keeps the node's other flags. The bit operations work on int,
// hence the cast back to VorUShort.
void SetRoot(CVorCollection* node, bool root) {
  node->setFlags(VorUShort(root ? node->getFlags() | CVorPersistBase::kRootFlag
                                : node->getFlags() & ~CVorPersistBase::kRootFlag));
}

// Answers null for a root, so the upward walks built on this (fruit counts, positions, neighbours)
// end there. A root's own parent is never looked at, as it would not be a node of the tree.
CVorCollection* ParentOf(const CVorCollection* node) {
  return node->isRoot() ? nullptr : dynamic_cast<CVorCollection*>(node->getParent());
}

// Gives the change to the parent, whose incrementFruitCount calls this again on itself, so one
// call reaches every node up to the root. For a root leaf it does nothing.
void AddFruit(CVorCollection* node, VorLong delta) {
  if (CVorCollection* parent = ParentOf(node)) parent->incrementFruitCount(delta);
}

// Adapts the key-node seam to the node's own method. The cast is unchecked, so while VorTreeTest
// is set up, keys may be compared against collections only.
bool EntryValue(const CVorPersistBase* node, VorLong index, VorTag tag, VorTypeCode type, void* value) {
  return static_cast<const CVorCollection*>(node)->getEntryValue(index, tag, type, value);
}

void EntryObject(TVorSwizzler<CVorPersistBase>& object, const CVorPersistBase* node, VorLong index) {
  static_cast<const CVorCollection*>(node)->getObject(object, index);
}

}  // namespace

// --- leaves ---------------------------------------------------------------------------

CVorTestLeaf::CVorTestLeaf(VorLong capacity) : fCapacity(capacity) {}

// The pointer goes into fEntries, so an insertion or a setCount that grows the vector can leave it
// dangling.
EVorEntry* CVorTestLeaf::getEntry(VorLong index) { return &entry(index); }

EVorTestEntry& CVorTestLeaf::entry(VorLong index) {
  if (index < 0 || index >= getCount()) VorFail("Test leaf: no such entry!");
  return fEntries[size_t(index)];
}

void CVorTestLeaf::setCount(VorLong count) { fEntries.resize(size_t(count)); }

// Copies the value, the object reference and the missing mark together. The entry handed in must
// really be an EVorTestEntry, since the cast does not check.
void CVorTestLeaf::updateEntry(VorLong index, const EVorEntry* entry) {
  this->entry(index) = *static_cast<const EVorTestEntry*>(entry);
}

bool CVorTestLeaf::getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const {
  const EVorTestEntry& slot = const_cast<CVorTestLeaf*>(this)->entry(index);
  // Tag and type must both match. The same tag asked for as another type goes on to the entry's
  // object, and without an object the answer is false.
  if (tag == kVorTestXTag && type == kVorLongType) {
    *static_cast<VorLong*>(value) = slot.fValue;
    return true;
  }
  return slot.fObject != nullptr && slot.fObject->getValue(tag, type, value);
}

void CVorTestLeaf::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  const EVorTestEntry& slot = const_cast<CVorTestLeaf*>(this)->entry(index);
  // Throws before the assignment, so the caller's reference keeps what it held.
  if (slot.fMissing) throw kVorNotFound;
  object = slot.fObject;
}

// The entry's value is a copy taken now: a later change to the object's x does not reach fValue.
// An object that writes no x leaves it 0.
void CVorTestLeaf::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  EVorTestEntry slot;
  object->getValue(kVorTestXTag, kVorLongType, &slot.fValue);
  slot.fObject = object;
  insertEntry(verb, index, &slot, object);
}

// With room, it opens a gap and fills it. Inserting at 1 into a leaf of 3 appends a fourth slot,
// moves the two entries at 1 and 2 to 2 and 3, then overwrites slot 1. When the leaf is full it
// splits first and calls itself on the half that takes the entry.
void CVorTestLeaf::insertEntry(CVorDoDBVerb& verb, VorLong index, const EVorEntry* entry,
                               const CVorPersistBase* object) {
  const VorLong count = getCount();
  if (index < 0 || index > count) VorFail("Test leaf: no such place!");
  if (count < fCapacity) {
    fEntries.emplace_back();
    Move(this, index, this, index + 1, count - index, -1);
    updateEntry(index, entry);
    AddFruit(this, 1);
    return;
  }
  // Full: the upper half moves to a new sibling right after this leaf.
  CVorTestInner* parent = dynamic_cast<CVorTestInner*>(ParentOf(this));
  // The sibling needs an inner node to hang on, and no new root is made here. A tree of one leaf
  // must therefore be built with capacity for whatever the test inserts.
  if (parent == nullptr) VorFail("Test leaf: a full root leaf cannot split!");
  TVorSwizzler<CVorTestLeaf> sibling = new CVorTestLeaf(fCapacity);
  SetRoot(sibling, false);
  // An odd count sends the larger part to the sibling: of 5 entries, 2 stay and 3 move.
  const VorLong half = count / 2;
  parent->insertChild(getID() + 1, sibling);  // empty yet: the fruit counts stay
  // Grow the sibling, move, then cut this leaf: the move needs both ranges in place. The entries
  // stay under the same parent, so no fruit count changes.
  sibling->fEntries.resize(size_t(count - half));
  Move(this, half, sibling, 0, count - half, +1);
  fEntries.resize(size_t(half));
  ++splits;
  // The boundary place belongs to this leaf. With capacity 4 and index 2, the halves hold 2 each
  // and the new entry becomes the third here, while index 3 goes to place 1 of the sibling. The
  // fruit is counted once, in the nested call.
  if (index <= half)
    insertEntry(verb, index, entry, object);
  else
    sibling->insertEntry(verb, index - half, entry, object);
}

// Deleting index 1 of 4 moves the entries at 2 and 3 down by one and drops the last slot. For the
// last entry the move has a count of 0.
void CVorTestLeaf::reallyDeleteEntry(CVorDoDBVerb&, VorLong index) {
  const VorLong count = getCount();
  if (index < 0 || index >= count) VorFail("Test leaf: no such entry!");
  Move(this, index + 1, this, index, count - index - 1, +1);
  fEntries.pop_back();
  AddFruit(this, -1);
}

std::vector<VorLong> CVorTestLeaf::values() const {
  std::vector<VorLong> out;
  for (const EVorTestEntry& slot : fEntries) out.push_back(slot.fValue);
  return out;
}

// The leaf must be in ascending order for the search to hold. Into 1, 3, 3, 5 a new 3 goes to
// index 3. Neighbouring leaves are not looked at, so the caller picks the leaf that keeps the
// whole tree in order.
void CVorTestLeaf::insertValue(CVorDoDBVerb& verb, VorLong value) {
  const auto place = std::upper_bound(fEntries.begin(), fEntries.end(), value,
                                      [](VorLong v, const EVorTestEntry& e) { return v < e.fValue; });
  EVorTestEntry slot;
  slot.fValue = value;
  insertEntry(verb, VorLong(place - fEntries.begin()), &slot, nullptr);
}

// --- inner nodes ----------------------------------------------------------------------------

CVorTestInner::CVorTestInner() { setFlags(VorUShort(getFlags() & ~kLeafFlag)); }

EVorEntry* CVorTestInner::getEntry(VorLong index) {
  if (index < 0 || index >= getCount()) VorFail("Test inner node: no such child!");
  return &fChildren[size_t(index)];
}

// Touches neither the children's IDs nor the fruit count, and slots gained by growing hold null
// children. insertChild is the way to add a child with both kept right.
void CVorTestInner::setCount(VorLong count) { fChildren.resize(size_t(count)); }

void CVorTestInner::updateEntry(VorLong index, const EVorEntry* entry) {
  *static_cast<EVorTestChild*>(getEntry(index)) = *static_cast<const EVorTestChild*>(entry);
}

void CVorTestInner::incrementFruitCount(VorLong delta) {
  fFruit += delta;
  AddFruit(this, delta);
}

// Needs at least one child, as front() of an empty vector is undefined. The call repeats down the
// first children until a leaf answers.
void CVorTestInner::getFirstLeaf(TVorSwizzler<CVorCollection>& leaf) const {
  fChildren.front().fChild->getFirstLeaf(leaf);
}

void CVorTestInner::getLastLeaf(TVorSwizzler<CVorCollection>& leaf) const {
  fChildren.back().fChild->getLastLeaf(leaf);
}

// Past its own last child, the node asks its parent for the node after itself and takes that one's
// first child, which is what index -1 means. With A over L0, L1 and B over L2, L3, asking A for
// the child after index 1 finds B through the root and answers L2. At the right edge of the tree
// the answer is null.
void CVorTestInner::getNextChild(TVorSwizzler<CVorCollection>& out, VorLong index) const {
  out = nullptr;
  if (index + 1 < getCount()) {
    out = child(index + 1);
    return;
  }
  CVorCollection* parent = ParentOf(this);
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> next;
  parent->getNextChild(next, getID());
  if (next != nullptr && !next->isLeaf() && next->getCount() > 0) next->getNextChild(out, -1);
}

// The mirror of getNextChild. Here an index equal to the count is valid and means the last child,
// which is how the previous node is asked for its end.
void CVorTestInner::getPrevChild(TVorSwizzler<CVorCollection>& out, VorLong index) const {
  out = nullptr;
  if (index - 1 >= 0 && index - 1 < getCount()) {
    out = child(index - 1);
    return;
  }
  CVorCollection* parent = ParentOf(this);
  if (parent == nullptr) return;
  TVorSwizzler<CVorCollection> previous;
  parent->getPrevChild(previous, getID());
  if (previous != nullptr && !previous->isLeaf() && previous->getCount() > 0)
    previous->getPrevChild(out, previous->getCount());
}

// The last child is never compared, so a key beyond everything still lands in a leaf. Over leaves
// 1 3, 5 7 and 9, the key 6 lies after 3 but not after 7, so the second child is taken. Without a
// key the first child is.
void CVorTestInner::findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                              VorLong* side, VorLong* match, CVorPersistGate* gate) const {
  VorLong i = 0;
  if (key != nullptr) {
    for (; i + 1 < getCount(); ++i) {
      TVorSwizzler<CVorCollection> last;
      child(i)->getLastLeaf(last);
      // Starting at 1, the side meaning that the key lies after the entry, makes the search pass
      // over a child whose last leaf is empty.
      VorLong lastSide = 1;
      if (last->getCount() > 0) key->compare(last, last->getCount() - 1, &lastSide);
      if (lastSide != 1) break;
    }
  }
  child(i)->findEntry(node, key, index, side, match, gate);
}

// Counts the objects in children before `index` (after it when going backward), then adds the same
// count for this node in its parent. With fruit 3, 2 and 4, index 2 gives 5 forward and 0
// backward. The child at `index` itself is not counted.
VorLong CVorTestInner::getEntryPosition(VorLong index, bool forward) const {
  VorLong position = 0;
  for (VorLong i = 0; i < getCount(); ++i)
    if (forward ? i < index : i > index) position += child(i)->getFruitCount();
  if (CVorCollection* parent = ParentOf(this)) position += parent->getEntryPosition(getID(), forward);
  return position;
}

// A plain entry insertion would leave IDs, parents and fruit counts unset, so it is refused.
void CVorTestInner::insertEntry(CVorDoDBVerb&, VorLong, const EVorEntry*, const CVorPersistBase*) {
  VorFail("Test inner node: children come through insertChild!");
}

void CVorTestInner::reallyDeleteEntry(CVorDoDBVerb&, VorLong) {
  VorFail("Test inner node: children are never deleted!");
}

// `index` runs from 0 to the count, the latter appending.
void CVorTestInner::insertChild(VorLong index, CVorCollection* node) {
  EVorTestChild slot;
  slot.fChild = node;
  fChildren.insert(fChildren.begin() + index, slot);
  // Neighbour searches and positions hand a node's ID to its parent as an index, so the new child
  // and all those after it are numbered again.
  for (VorLong i = index; i < getCount(); ++i) child(i)->setID(i);
  node->setParent(this);
  SetRoot(node, false);
  // Adds what the child already holds: a filled leaf brings its entries, an empty sibling from a
  // split brings 0.
  incrementFruitCount(node->getFruitCount());
}

// --- trees ------------------------------------------------------------------------------------

TVorSwizzler<CVorCollection> VorTestTree(const std::vector<std::vector<VorLong>>& leaves, VorLong fanout,
                                         VorLong capacity) {
  // Needs at least one leaf, and a fan-out of at least 2 when there are more, or the levels would
  // not shrink. Five leaves with fan-out 2 give levels of 5, 3, 2 and 1 nodes.
  std::vector<TVorSwizzler<CVorCollection>> level;
  for (const std::vector<VorLong>& values : leaves) {
    TVorSwizzler<CVorTestLeaf> leaf = new CVorTestLeaf(capacity);
    for (VorLong value : values) {
      EVorTestEntry slot;
      slot.fValue = value;
      // Stored directly, so neither the capacity nor the order of the values is checked. The fruit
      // is counted later, when insertChild takes the leaf.
      leaf->fEntries.push_back(slot);
    }
    level.push_back(leaf.get());
  }
  while (level.size() > 1) {
    std::vector<TVorSwizzler<CVorCollection>> above;
    for (size_t i = 0; i < level.size(); i += size_t(fanout)) {
      TVorSwizzler<CVorTestInner> inner = new CVorTestInner();
      // The last group may be short: the fifth of five leaves gets an inner node to itself.
      for (size_t j = i; j < std::min(level.size(), i + size_t(fanout)); ++j)
        inner->insertChild(inner->getCount(), level[j]);
      above.push_back(inner.get());
    }
    level.swap(above);
  }
  TVorSwizzler<CVorCollection> root = level.front();
  SetRoot(root, true);
  // The root carries the tree's class ID, which is the leaf's class even when the root is an inner
  // node.
  root->setID(VorLong(kVorTestLeafClassID));
  return root;
}

std::vector<VorLong> VorTestTreeValues(CVorCollection* root) {
  std::vector<VorLong> out;
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    for (VorLong value : static_cast<CVorTestLeaf*>(leaf.get())->values()) out.push_back(value);
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  return out;
}

// Answers a plain pointer whose local reference ends here, so the caller must keep the tree alive.
// A negative `n` gives the first leaf.
CVorTestLeaf* VorTestTreeLeaf(CVorCollection* root, VorLong n) {
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  for (VorLong i = 0; i < n && leaf != nullptr; ++i) {
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  if (leaf == nullptr) VorFail("Test tree: no such leaf!");
  return static_cast<CVorTestLeaf*>(leaf.get());
}

// --- fixture ------------------------------------------------------------------------------------

void VorTreeTest::SetUp() {
  // The whole record is saved before two members are replaced, so TearDown can put it back in one
  // assignment.
  fSavedNodes = VorGetKeyNodeSeams();
  VorGetKeyNodeSeams().entryValue = &EntryValue;
  VorGetKeyNodeSeams().entryObject = &EntryObject;
}

void VorTreeTest::TearDown() {
  VorGetKeyNodeSeams() = fSavedNodes;
}

// --- iterators ----------------------------------------------------------------------------------

TVorSwizzler<CVorKey> VorTestLongKey(VorLong value, VorLong operation) {
  TVorSwizzler<CVorKey> key = new TVorTypeKey<PVorLongType>(kVorTestXTag, value);
  key->setOperation(operation);
  return key;
}

TVorSwizzler<CVorIterator> VorTreeIteratorTest::Over(CVorCollection* root, CVorKey* key, bool forward,
                                                     bool scan, bool reset) {
  TVorSwizzler<CVorIterator> it =
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, key, forward, 7, false);
  it->setNode(root, 0);
  it->setScanMode(scan);
  if (reset) it->reset();
  return it;
}

// With duplicates, the earliest in leaf order is taken. The search reads the leaves directly, so
// it does not depend on the key search under test.
TVorSwizzler<CVorIterator> VorTreeIteratorTest::On(CVorCollection* root, VorLong value, bool forward) {
  TVorSwizzler<CVorIterator> it =
      new CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, forward, 0, false);
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  for (; leaf != nullptr;) {
    const std::vector<VorLong> values = static_cast<CVorTestLeaf*>(leaf.get())->values();
    const auto at = std::find(values.begin(), values.end(), value);
    if (at != values.end()) {
      it->setNode(leaf, VorLong(at - values.begin()));
      it->findFirstMatch(forward);
      return it;
    }
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
  VorFail("Test tree: no such value!");
}

// kNone stands for no entry, so a test tree must not hold that value: Walk would stop at it.
VorLong VorTreeIteratorTest::Value(EVorEntry* entry) {
  return entry == nullptr ? kNone : static_cast<EVorTestEntry*>(entry)->fValue;
}

// Reads the slot the iterator stands on without asking whether it matches; an index outside the
// leaf fails in entry().
VorLong VorTreeIteratorTest::Standing(CVorIteratorBase* it) {
  return static_cast<CVorTestLeaf*>(it->getNode())->entry(it->getIndex()).fValue;
}

// Moves the iterator: afterwards it has run past its last match and must be reset before another
// walk.
std::vector<VorLong> VorTreeIteratorTest::Walk(CVorIteratorBase* it) {
  std::vector<VorLong> seen;
  for (VorLong v = Current(it); v != kNone; v = Value(it->nextEntry())) seen.push_back(v);
  return seen;
}
