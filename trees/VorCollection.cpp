// VorCollection.cpp: the collection base of every tree node.
#include "trees/VorCollection.h"

#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "trees/VorHashNode.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIterator.h"
#include "trees/VorTempIterator.h"
#include "trees/VorTnode.h"
#include "trees/VorTreeRecords.h"
#include "types/VorType.h"

CVorSemaphore* CVorCollectionBase::getMultiSemaphore() const { return nullptr; }

CVorCollection::CVorCollection() : fIterators(nullptr) {
  setFlags(VorUShort((getFlags() | kCollectionFlag) & ~kIDEntryReadFlag));
}

CVorCollection::~CVorCollection() noexcept(false) {}

void CVorCollection::setID(VorLong id) { CVorRefCntID::setID(id); }

bool CVorCollection::getValue(VorTag tag, VorTypeCode type, void* value) const {
  if (tag != kVorEntryListTag) return CVorCollectionBase::getValue(tag, type, value);
  const void* first = const_cast<CVorCollection*>(this)->getEntry(0);
  if (type == kVorPointerType) {
    *static_cast<const void**>(value) = first;
  } else {
    CVorType::Convert(kVorPointerType, &first, type, value);
  }
  return true;
}

VorLong CVorCollection::staysThrough(VorDesperation) const { return -1; }

bool CVorCollection::add(CVorDatabase* database) {
  // A node's ID is its place in the tree: with an ID the persistent add
  // hands out no object ID.
  const VorLong id = getID();
  CVorRefCntID::setID(1);
  try {
    CVorCollectionBase::add(database);
  } catch (...) {
    CVorRefCntID::setID(id);
    throw;
  }
  CVorRefCntID::setID(id);
  return true;
}

CVorListMember* CVorCollection::entryList() const {
  return dynamic_cast<CVorListMember*>(getMemberByTag(kVorEntryListTag));
}

CVorCollection* CVorCollection::parentNode() const {
  if (isRoot()) return nullptr;
  return AsNode(getParent());
}

// --- entries -------------------------------------------------------------------------

bool CVorCollection::getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const {
  CVorListMember* list = entryList();
  const CVorPersistBase* self = this;
  if (list != nullptr && list->getEntryValue(self, index, tag, type, value)) return true;
  TVorSwizzler<CVorPersistBase> object;
  getObject(object, index);
  // An entry whose object cannot be had has no value for the tag.
  return object != nullptr && object->getValue(tag, type, value);
}

void CVorCollection::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong) const {
  object = nullptr;
}

void CVorCollection::readEntry(CVorDoDBVerb& verb, VorLong index, CVorStream* stream, uint8_t mode) {
  CVorPersistGate gate(this, kVorGateChange);
  CVorListMember* list = entryList();
  if (list == nullptr) VorFail("OS Error!");
  list->readEntry(static_cast<CVorPersistBase*>(this), this, verb, index, stream, mode);
}

void CVorCollection::writeEntry(VorLong index, CVorStream* stream) {
  CVorListMember* list = entryList();
  if (list == nullptr) VorFail("OS Error!");
  list->writeEntry(static_cast<CVorPersistBase*>(this), this, index, stream);
}

void CVorCollection::cloneEntry(VorLong index, const EVorEntry* entry, const CVorPersistBase*) {
  updateEntry(index, entry);
}

// --- searching -----------------------------------------------------------------------

void CVorCollection::findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key,
                               VorLong& index, VorLong* sideOut, VorLong* matchOut,
                               CVorPersistGate* gate) const {
  VorLong side = 0, match = 0;
  index = 0;
  node = nullptr;
  const VorLong n = getCount();
  if (n == 0) {
    if (sideOut != nullptr) *sideOut = 1;
    if (matchOut != nullptr) *matchOut = 1;
    return;
  }
  if (key != nullptr) {
    match = key->compare(this, 0, &side);
  } else {
    side = match = 2;
  }
  if (side == 1) {
    if (n == 1) {
      index = 1;
    } else {
      match = key->compare(this, n - 1, &side);
      if (side == 2) {
        index = n - 1;
      } else if (side == 1 || side == 0) {
        index = n;
      } else {
        // Between the first and the last entry: bisect the ones between.
        side = match = 0;
        if (n == 2) {
          index = 1;
        } else {
          VorLong lo = 1, hi = n - 1, mid = 0, probe = 0;
          while (lo < hi) {
            mid = (lo + hi) / 2;
            index = mid;
            key->compare(this, mid, &probe);
            if (probe == 1) {
              lo = mid + 1;
            } else if (probe == 2) {
              side = match = 2;
              break;
            } else if (probe == 4) {
              hi = mid;
            } else {
              break;
            }
          }
          if (lo >= hi && probe == 1) index = mid + 1;
        }
      }
    }
  }
  if (sideOut != nullptr) *sideOut = side;
  if (matchOut != nullptr) *matchOut = match;
  CVorCollection* self = const_cast<CVorCollection*>(this);
  node = self;
  if (gate != nullptr) gate->take(self);
}

void CVorCollection::getExactEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key,
                                   VorLong& index, CVorPersistGate* gate) const {
  node = nullptr;
  TVorSwizzler<CVorCollection> found;
  VorLong side = 0, match = 0;
  findEntry(found, key, index, &side, &match, gate);
  if (side == 2) {
    node = found;
  } else if (found != nullptr && gate != nullptr) {
    gate->release();
  }
}

VorLong CVorCollection::getEntryPosition(VorLong index, bool forward) const {
  VorLong position = forward ? index : getCount() - index - 1;
  CVorCollection* parent = parentNode();
  if (parent != nullptr) position += parent->getEntryPosition(getID(), forward);
  return position;
}

VorLong CVorCollection::getFruitCount() const { return getCount(); }

void CVorCollection::getFirstLeaf(TVorSwizzler<CVorCollection>& leaf) const {
  leaf = const_cast<CVorCollection*>(this);
}

void CVorCollection::getLastLeaf(TVorSwizzler<CVorCollection>& leaf) const {
  leaf = const_cast<CVorCollection*>(this);
}

void CVorCollection::getNext(TVorSwizzler<CVorCollection>& leaf) const {
  leaf = nullptr;
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  parent->getNextChild(leaf, getID());
  if (leaf != nullptr && !leaf->isLeaf()) {
    TVorSwizzler<CVorCollection> inner = leaf;
    inner->getFirstLeaf(leaf);
  }
}

void CVorCollection::getPrevious(TVorSwizzler<CVorCollection>& leaf) const {
  leaf = nullptr;
  CVorCollection* parent = parentNode();
  if (parent == nullptr) return;
  parent->getPrevChild(leaf, getID());
  if (leaf != nullptr && !leaf->isLeaf()) {
    TVorSwizzler<CVorCollection> inner = leaf;
    inner->getLastLeaf(leaf);
  }
}

void CVorCollection::getNextChild(TVorSwizzler<CVorCollection>& child, VorLong) const {
  child = nullptr;
}

void CVorCollection::getPrevChild(TVorSwizzler<CVorCollection>& child, VorLong) const {
  child = nullptr;
}

void CVorCollection::incrementFruitCount(VorLong) {}

void CVorCollection::insertInvertedObject(CVorDoInvertVerb&, VorLong, CVorPersistBase*, const void*,
                                          VorTypeCode) {}

void CVorCollection::insertObject(CVorDoDBVerb&, VorLong, CVorPersistBase*) {}

void CVorCollection::removeTemps(bool) {}

void CVorCollection::updateEntry(VorLong, const EVorEntry*) {}

void CVorCollection::getRoot(TVorSwizzler<CVorCollection>& root) const {
  const CVorCollection* node = this;
  while (!node->isRoot()) {
    const CVorCollection* parent = AsNode(node->getParent());
    if (parent == nullptr) break;
    node = parent;
  }
  root = const_cast<CVorCollection*>(node);
}

// --- changing ------------------------------------------------------------------------

void CVorCollection::deleteEntry(CVorDoDBVerb& verb, VorLong index) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorNodeIteratorGate iterators(this);
  if (fIterators == nullptr) {
    reallyDeleteEntry(verb, index);
    return;
  }
  TVorSwizzler<CVorCollection> node(this);
  VorLong at = index;
  CVorPersistGate busy(kVorGateChange);
  {
    // A marker on the doomed entry: when the iterators standing there step
    // off it and entries shift meanwhile, it is carried along.
    CVorTempIterator marker(verb.fHead, 0, verb.fOwner, getMultiSemaphore(), VorTag(index), nullptr,
                            true, -1, false);
    marker.incRefCount();
    marker.setNode(this, index);
    marker.setIndex(index);
    VorLong stuck = 0;
    for (CVorIteratorBase* it = fIterators; it != nullptr && stuck == 0;) {
      CVorIteratorBase* next = it->getNextIterator();
      if (it != &marker && it->getIndex() == index) stuck = it->deletingEntry();
      it = next;
    }
    if (stuck != 0 || marker.getNode() == nullptr) {
      CVorIteratorBase::DetachAll(this);
    } else {
      node = marker.getNode();
      at = marker.getIndex();
      busy.take(node);
    }
  }
  node->reallyDeleteEntry(verb, at);
}

void CVorCollection::moveEntries(VorLong first, CVorCollection* destination, VorLong to,
                                 VorLong count, VorLong direction) {
  if (count <= 0) return;
  TVorSwizzler<CVorCollection> hold(this);
  TVorSwizzler<CVorCollection> holdDestination(destination);
  const VorLong step = direction > 0 ? 1 : -1;
  auto copy = [&](VorLong i) { destination->updateEntry(to + i, getEntry(first + i)); };
  auto copyAll = [&](auto&& each) {
    if (step > 0) {
      for (VorLong i = 0; i < count; ++i) each(i);
    } else {
      for (VorLong i = count - 1; i >= 0; --i) each(i);
    }
  };
  if (destination == this) {
    copyAll(copy);
  } else if (isLeaf()) {
    copyAll(copy);
    CVorCollection* from = parentNode();
    CVorCollection* into = destination->parentNode();
    if (!isRoot() && from != into) {
      TVorSwizzler<CVorCollection> holdFrom(from), holdInto(into);
      CVorPersistGate fromGate(from, kVorGateChange);
      CVorPersistGate intoGate(into, kVorGateChange);
      if (from != nullptr) from->incrementFruitCount(-count);
      if (into != nullptr) into->incrementFruitCount(count);
    }
  } else {
    VorLong fruit = 0;
    copyAll([&](VorLong i) {
      TVorSwizzler<CVorPersistBase> child;
      getObject(child, first + i);
      if (auto* node = dynamic_cast<CVorCollection*>(child.get())) fruit += node->getFruitCount();
      copy(i);
    });
    if (fruit != 0) {
      incrementFruitCount(-fruit);
      destination->incrementFruitCount(fruit);
    }
  }
  CVorNodeIteratorGate iterators(this);
  CVorIteratorBase::MoveIterators(this, first, count, destination, to);
}

bool CVorCollection::LivesElsewhere(const CVorDoDBVerb& verb, const CVorPersistBase* object) {
  if (verb.fDatabase == nullptr || object->getMark() == 0) return false;
  CVorDatabase* home = object->getDatabase();
  return home != nullptr && home != verb.fDatabase;
}

void CVorCollection::removeObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorPersistGate gate(this, kVorGateChange);
  // An object of another database is only linked from here: taking the
  // link out leaves its place and parent to its own database.
  if (object != nullptr && !LivesElsewhere(verb, object) && CVorIndexID::OwnsObjects(getClassID()) &&
      forgetChildren(index) != 0) {
    TVorSwizzler<CVorPersistBase> holdObject(object);
    const VorMark mark = object->getMark();
    if (mark != 0 && mark != VorMark(-1)) {
      CVorPersistGate objectGate(object, kVorGateChange);
      object->remove(verb.fDatabase);
    }
    object->setParent(nullptr);
  }
  deleteEntry(verb, index);
}

VorULong CVorCollection::findObject(CVorSwizzler& object, VorLong start, CVorKey* key,
                                    VorEntryFunc test, void* data, VorLong value) const {
  if (start < 0 || start >= getCount()) return 0;
  TVorSwizzler<CVorCollection> node(const_cast<CVorCollection*>(this));
  // Compares entry `index` of `at` and tests a candidate; `side` says
  // whether the run of matching entries goes on.
  auto candidate = [&](CVorCollection* at, VorLong index, VorLong& side) -> VorULong {
    VorLong match = 2;
    side = 2;
    if (key != nullptr) match = key->compare(at, index, &side);
    if (side != 2 || match != 2) return 0;
    if (test != nullptr) return test(object, at, index, value, data);
    TVorSwizzler<CVorPersistBase> found;
    at->getObject(found, index);
    object = found.get();
    return found != nullptr ? 1 : 0;
  };
  VorLong index = start;
  for (;;) {
    VorLong side = 0;
    if (VorULong answer = candidate(node, index, side)) return answer;
    if (side != 2) break;
    --index;
    while (index < 0) {
      TVorSwizzler<CVorCollection> previous;
      node->getPrevious(previous);
      if (previous == nullptr) break;
      node = previous;
      index = node->getCount() - 1;
    }
    if (index < 0) break;
  }
  node = const_cast<CVorCollection*>(this);
  index = start;
  for (;;) {
    ++index;
    while (index >= node->getCount()) {
      TVorSwizzler<CVorCollection> next;
      node->getNext(next);
      if (next == nullptr) return 0;
      node = next;
      index = 0;
    }
    VorLong side = 0;
    if (VorULong answer = candidate(node, index, side)) return answer;
    if (side != 2) return 0;
  }
}

namespace {

// Puts the process-wide object class back when the scope ends.
class ObjClassScope {
 public:
  explicit ObjClassScope(VorClassID classID) : fSaved(CVorMetaClassBase::FObjClassID) {
    CVorMetaClassBase::FObjClassID = classID;
  }
  ~ObjClassScope() { CVorMetaClassBase::FObjClassID = fSaved; }
  ObjClassScope(const ObjClassScope&) = delete;
  ObjClassScope& operator=(const ObjClassScope&) = delete;

 private:
  VorClassID fSaved;
};

// The key the key manager of the tree's leaf class makes for the object.
void ObjectKey(TVorSwizzler<CVorKey>& key, const CVorDatabase* database, VorClassID treeClassID,
               CVorPersistBase* object) {
  CVorMetaClassBase* meta = VorTreeMetaClass(database, CVorIndexID::NodeClass(treeClassID));
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  key = nullptr;
  if (manager != nullptr) manager(&key, kVorGetKeySelector, object, nullptr, nullptr);
}

}  // namespace

void CVorCollection::AddObject(CVorDoDBVerb& verb, CVorCollection* root, CVorPersistBase* object) {
  ObjClassScope scope(verb.fObjClassID);
  TVorSwizzler<CVorCollection> holdRoot(root);
  TVorSwizzler<CVorKey> key;
  ObjectKey(key, verb.fDatabase, verb.fTreeClassID, object);
  if (key == nullptr) return;
  // The leaf is held for longer than the gate on it: an insertion that
  // nests a hash level takes a full leaf out of the tree, and the gate's
  // end must not reach it after its last reference went.
  TVorSwizzler<CVorCollection> leaf;
  CVorPersistGate gate(kVorGateChange);
  VorLong index = 0, side = 0, match = 0;
  root->findEntry(leaf, key, index, &side, &match, &gate);
  if (leaf == nullptr) {
    leaf = root;
    gate.take(root);
  }
  leaf->insertObject(verb, index, object);
}

void CVorCollection::ReadCollection(TVorSwizzler<CVorCollection>& node, CVorContainerStream* stream,
                                    VorClassID classID, VorMark mark, const CVorParent* parent,
                                    VorLong id) {
  node = nullptr;
  if (stream == nullptr) VorFail("OS Error!");
  // A damaged file can name an ancestor's own place as a child: every
  // descent would then read the same nodes again without end, and the
  // walks that follow loaded children (purge, commit) would recurse until
  // the stack runs out.
  for (const CVorParent* up = parent; up != nullptr; up = up->getParent()) {
    if (up->isPersistObject() && static_cast<const CVorPersistBase*>(up)->getMark() == mark)
      VorFail("Stored tree node inside itself!");
  }
  // Past the end the cache answers zeros, which would read as an empty
  // inner node: a walk would answer short instead of failing.
  stream->checkRecordMark(mark);
  const CVorDatabase* database = parent != nullptr ? parent->getDatabase() : nullptr;
  // The stored flags say what the node is: a leaf of the tree's node
  // class, a hash node (root or nested), or else an inner node.
  VorUShort flags = 0;
  {
    CVorIOFocus focus(stream, mark, kVorIORead);
    flags = stream->readUShort(kVorNullTag);
  }
  VorClassID nodeClass = CVorTnode::GetTreeClassID(classID);
  if ((flags & kLeafFlag) != 0) {
    nodeClass = CVorIndexID::NodeClass(classID);
  } else if ((flags & CVorHnode::kHashFlag) != 0) {
    nodeClass = CVorHnode::kClassID;
  }
  TVorSwizzler<CVorCollection> made;
  VorNewNode(made, nodeClass, database);
  made->setMark(mark);
  made->setParent(const_cast<CVorParent*>(parent));
  made->CVorRefCntID::setID(id);
  stream->readObject(made, kVorObjectStreamTag);
  // A node of a current file owns the room its class reserves (a catalogue
  // node room for all its entries), not only the bytes read: room reaching
  // past the end overlaps the space the file hands out there next, and the
  // node's growth in place would write over the records placed there. An
  // older file is only read (its conversion writes a new one), and its
  // writers kept no such room.
  const CVorFormat* format = stream->getInputFormat();
  if (format == nullptr || format->fFormatVersion >= kVorCurrentFormat) {
    const VorLong room = made->getFileLength(format);
    if (uint64_t(mark) + uint64_t(room > 0 ? room : 0) > stream->getLength())
      VorFail("Stored record past the end of the file!");
  }
  // No tree stores an inner node without children: one that leads nowhere
  // would hide the whole subtree that should stand there.
  if (!made->isLeaf() && nodeClass != CVorHnode::kClassID && made->getCount() == 0)
    VorFail("Stored inner node without entries!");
  node = made;
}

VorULong CVorCollection::DoUntil(CVorSwizzler& object, CVorCollection* root, CVorPersistBase* start,
                                 VorEntryFunc visit, void* data) {
  TVorSwizzler<CVorCollection> holdRoot(root);
  TVorSwizzler<CVorCollection> node;
  VorLong index = 0;
  if (start != nullptr) {
    auto* leaf = dynamic_cast<CVorCollection*>(start->getParent());
    if (leaf != nullptr) {
      TVorSwizzler<CVorKey> key;
      ObjectKey(key, root->getDatabase(), VorClassID(root->getID()), start);
      leaf->getExactEntry(node, key, index, nullptr);
    }
  } else {
    root->getFirstLeaf(node);
  }
  object = nullptr;
  VorULong result = 0;
  while (result == 0 && node != nullptr) {
    for (; index < node->getCount(); ++index) {
      result = visit(object, node, index, 0, data);
      if (result != 0) return result;
    }
    TVorSwizzler<CVorCollection> next;
    node->getNext(next);
    node = next;
    index = 0;
  }
  return result;
}

VorULong CVorCollection::doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool deep,
                                 VorLong value) {
  TVorSwizzler<CVorCollection> hold(this);
  // Of the node classes whose entries own their objects, only the ID index
  // keeps the object in its entries (the second word); the others hold no
  // object there, so nothing is taken from them.
  if (CVorIndexID::OwnsObjects(getClassID()) && dynamic_cast<CVorIDIndex*>(this) != nullptr) {
    for (VorLong i = 0; i < getCount(); ++i) {
      const auto* entry = static_cast<const EVorEntryDirect*>(getEntry(i));
      if (entry->fPointer == nullptr && !deep) continue;
      TVorSwizzler<CVorPersistBase> object;
      getObject(object, i);
      if (object == nullptr) continue;
      const VorULong answer = object->doUntil(result, visit, data, deep, value);
      if (answer != 0) return answer;
    }
  }
  if (visit == nullptr) return 0;
  return CVorCollectionBase::doUntil(result, visit, data, deep, value);
}

// --- the base key manager ---------------------------------------------------------------

namespace {

// 'vcsp' on an AND key: moves the terms on the leading tags of the list to
// the front (reordering only when the key allows it) and answers whether
// any term leads.
bool LeadingTerms(const CVorKey* key, const VorTag* tags) {
  if (key == nullptr || tags == nullptr || key->getTag() != CVorAndKeyBase::kClassID) return false;
  auto* andKey = const_cast<CVorAndKeyBase*>(dynamic_cast<const CVorAndKeyBase*>(key));
  if (andKey == nullptr) return false;
  const VorShort count = andKey->getTermCount();
  const bool reorder = (andKey->getFlags() & kVorKeyReorderable) != 0;
  VorShort n = 0;
  andKey->setLeadingCount(0);
  for (const VorTag* tag = tags; *tag != kVorNullTag && n < count; ++tag) {
    for (VorShort i = n; i < count; ++i) {
      const CVorKey* term = andKey->getTermAtOffset(i);
      const bool match = term->getTag() == CVorAndKeyBase::kClassID
                             ? LeadingTerms(term, tag)
                             : term->getTag() == *tag && term->canPosition();
      if (!match) continue;
      if (i == n) {
        ++n;
      } else if (reorder) {
        andKey->swapTerms(i, n);
        ++n;
      } else {
        break;
      }
    }
    if (n == andKey->getLeadingCount()) break;
    andKey->setLeadingCount(n);
  }
  return n != 0;
}

}  // namespace

void CVorCollection::KeyManager(void* result, VorULong selector, const void* a, const void* b,
                                const void*) {
  if (selector == kVorGetKeySelector) {
    auto* key = static_cast<TVorSwizzler<CVorKey>*>(result);
    const auto* object = static_cast<const CVorPersistBase*>(a);
    *key = object != nullptr ? new CVorIDKey(object->getID()) : nullptr;
  } else if (selector == kVorCanServeSelector) {
    *static_cast<bool*>(result) =
        LeadingTerms(static_cast<const CVorKey*>(a), static_cast<const VorTag*>(b));
  }
}
