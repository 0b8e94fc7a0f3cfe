// VorCollection.cpp: the collection base of every tree node.
#include "trees/VorCollection.h"

#include "objects/VorListMember.h"
#include "objects/VorMetaClassSeams.h"
#include "objects/VorPersistGate.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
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
  return dynamic_cast<CVorCollection*>(getParent());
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
    const CVorCollection* parent = dynamic_cast<const CVorCollection*>(node->getParent());
    if (parent == nullptr) break;
    node = parent;
  }
  root = const_cast<CVorCollection*>(node);
}

// --- changing ------------------------------------------------------------------------

void CVorCollection::deleteEntry(CVorDoDBVerb& verb, VorLong index) {
  TVorSwizzler<CVorCollection> hold(this);
  CVorNodeIteratorGate iterators(this);
  if (fIterators != nullptr) VorFail("Iterators cannot follow deleted entries yet!");
  reallyDeleteEntry(verb, index);
}

void CVorCollection::moveEntries(VorLong, CVorCollection*, VorLong, VorLong, VorLong) {
  VorFail("Trees cannot move entries yet!");
}

void CVorCollection::removeObject(CVorDoDBVerb&, VorLong, CVorPersistBase*) {
  VorFail("Trees cannot remove entries yet!");
}

VorULong CVorCollection::findObject(CVorSwizzler&, VorLong, CVorKey*, VorEntryFunc, void*,
                                    VorLong) const {
  VorFail("Trees cannot search around an entry yet!");
  return 0;
}

void CVorCollection::AddObject(CVorDoDBVerb&, CVorCollection*, CVorPersistBase*) {
  VorFail("Trees cannot insert objects yet!");
}

void CVorCollection::ReadCollection(TVorSwizzler<CVorCollection>& node, CVorContainerStream*,
                                    VorClassID, VorMark, const CVorParent*, VorLong) {
  node = nullptr;
  VorFail("Trees cannot read nodes yet!");
}

VorULong CVorCollection::DoUntil(CVorSwizzler&, CVorCollection*, CVorPersistBase*, VorEntryFunc,
                                 void*) {
  VorFail("Trees cannot walk yet!");
  return 0;
}

VorULong CVorCollection::doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool deep,
                                 VorLong value) {
  if (visit == nullptr) return 0;
  return CVorCollectionBase::doUntil(result, visit, data, deep, value);
}

void CVorCollection::KeyManager(void*, VorULong, const void*, const void*, const void*) {
  VorFail("Trees cannot make keys yet!");
}
