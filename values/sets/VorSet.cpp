// VorSet.cpp: the set record: construction and its stored form in every
// format version (the layouts are written down in values/sets/VorSet.h).
#include "values/sets/VorSet.h"

#include "objects/VorClassIDMap.h"
#include "objects/VorFormatRules.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSavedValue.h"
#include "storage/VorStream.h"
#include "trees/VorCollection.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorIndexID.h"

namespace {

CVorOrder OneTagOrder(VorTag tag) {
  CVorOrder order;
  order.addTag(tag);
  return order;
}

// A leaf class read from a file names an index node class: anything else
// would only fail later, deep in a tree operation.
VorClassID CheckedLeafClassID(VorClassID id) {
  if ((VorULong(id) & 0xFF000000u) != 0x81000000u) VorFail("Bad set record!");
  return id;
}

// Whether the format stores the optional items of old-form records. A
// stream without a format is the current layout, which has them all.
bool StoresNodeClass(const CVorFormat* format) { return format == nullptr || format->fSetsHaveNodeClass; }
bool StoresOrder(const CVorFormat* format) { return format == nullptr || format->fSetsHaveOrder; }
bool StoresElementClass(const CVorFormat* format) {
  return format == nullptr || format->fSetsHaveElementClass;
}

}  // namespace

// --- construction ----------------------------------------------------------------

EVorSet::EVorSet(CVorPersistBase* owner, VorClassID elementClassID, VorClassID leafClassID,
                 const CVorOrder* order, bool duplicates, bool random, bool useCounting)
    : fOwner(owner),
      fFlags(0),
      fTag(kSetTag),
      fObjClassID(elementClassID),
      fCount(0),
      fOrder(order != nullptr ? *order : OneTagOrder(kVorIDTag)) {
  IVorSet(owner, elementClassID, leafClassID, duplicates, random, useCounting);
}

EVorSet::EVorSet(CVorPersistBase* owner, VorClassID elementClassID, VorClassID leafClassID, VorTag sortTag,
                 bool duplicates, bool random, bool useCounting)
    : fOwner(owner),
      fFlags(0),
      fTag(kSetTag),
      fObjClassID(elementClassID),
      fCount(0),
      fOrder(OneTagOrder(sortTag)) {
  IVorSet(owner, elementClassID, leafClassID, duplicates, random, useCounting);
}

void EVorSet::IVorSet(CVorPersistBase* owner, VorClassID elementClassID, VorClassID leafClassID,
                      bool duplicates, bool random, bool useCounting) {
  // The fields hold no counted reference yet, so a failure here leaves
  // nothing to release.
  installLeafClassID(leafClassID != 0 ? leafClassID : kIDListClassID);
  fTarget.setOwner(owner);
  if (leafClassID == 0) {
    VorTag first = fOrder.getCount() > 0 ? fOrder.getTag(0) : kVorNullTag;
    if (first == kVorNullTag) {
      CVorOrder byID = OneTagOrder(kVorIDTag);
      for (VorShort i = 1; i < fOrder.getCount(); ++i) byID.addTag(fOrder.getTag(i));
      fOrder = byID;
    } else {
      CVorDatabase* database = owner != nullptr ? owner->getDatabase() : nullptr;
      installLeafClassID(CVorIndexID::GetIDByDBNClassIDNTag(database, elementClassID, first, 0));
    }
  }
  fTag = kSetTag;
  fObjClassID = elementClassID;
  fCount = 0;
  fFlags = (duplicates ? kDuplicatesFlag : 0) | (random ? kRandomFlag : 0) | (useCounting ? kUseCountFlag : 0);
}

void EVorSet::installLeafClassID(VorClassID leafClassID) {
  CVorPersistGate hold(fOwner, kVorGateChange);
  fClassID = leafClassID;
}

CVorDatabase* EVorSet::getOwnerDatabase() const { return fOwner != nullptr ? fOwner->getDatabase() : nullptr; }

CVorDoDBVerb EVorSet::makeContext(CVorDatabase* database) const {
  CVorDoDBVerb verb(database, const_cast<EVorSet*>(this), fOwner, &fOrder);
  verb.fObjClassID = fObjClassID;
  verb.fTreeClassID = fClassID;
  return verb;
}

void EVorSet::getSetRoot(TVorSwizzler<CVorCollection>& root, bool create, CVorPersistGate* gate) const {
  getRoot(root, fClassID, fOwner, create, VorLong(fTag), gate);
}

// --- stored form ---------------------------------------------------------------------

VorULong EVorSet::getFileLength(const CVorFormat* format) const {
  const VorLong idSize = format != nullptr ? format->fIDSize : 4;
  VorULong version = VorFormatVersionOf(format);
  VorLong length = EVorHeadHeavy::getFileLength(format) + 4;
  if (!VorIsOldFormat(format)) {
    // The current form always writes the order and the element class,
    // whatever the format's flags say: counting less would let the record
    // run past the space its owner was given.
    length += CVorOrder::GetFileLength(format) + idSize;
  } else {
    if (StoresOrder(format)) length += CVorOrder::GetFileLength(format);
    if (StoresElementClass(format)) length += idSize;
  }
  if (version > 0x4FF) length += 2;
  if (version > 0x500) length += idSize;
  return VorULong(length);
}

void EVorSet::writeObject(CVorStream* stream, VorTag) const {
  const bool filter = stream->isFilterStream();
  const bool entries = filter && fCount != 0 && fObjClassID != 0;
  if (entries && WriteSetEntriesPtr == nullptr) VorFail("OS Error!");
  const CVorFormat* format = stream->getOutputFormat();
  const VorULong version = VorFormatVersionOf(format);
  if (!VorIsOldFormat(format)) {
    EVorHeadHeavy::writeObject(stream, true);
    stream->writeULong(VorULong(fCount), kCountTag);
    if (!filter) fOrder.writeObject(stream, kOrderTag);
    stream->writeID(fObjClassID, kElementClassTag);
  } else {
    stream->writeULong(VorULong(fCount), kCountTag);
    if (!filter) EVorHead::writeObject(stream);
    if (StoresNodeClass(format)) stream->writeID(CVorClassIDMap::New2Old(fClassID), kOldLeafClassTag);
    if (!filter && StoresOrder(format)) fOrder.writeObject(stream, kOrderTag);
    if (StoresElementClass(format)) stream->writeID(CVorClassIDMap::New2Old(fObjClassID), kElementClassTag);
  }
  if (filter) {
    if (entries) WriteSetEntriesPtr(this, stream);
    return;
  }
  if (version > 0x4FF) {
    stream->writeBoolean(isRandom(), kRandomTag);
    stream->writeBoolean(allowsDuplicates(), kDuplicatesTag);
  }
  if (version > 0x500) {
    if (fTarget.getLoaded() != nullptr) fTarget.setStoredID(fTarget.getLoaded()->getID());
    stream->writeID(fTarget.getStoredID(), kTargetTag);
  }
}

void EVorSet::readObject(CVorStream* stream, VorTag) {
  const bool filter = stream->isFilterStream();
  const CVorFormat* format = stream->getInputFormat();
  const VorULong version = VorFormatVersionOf(format);
  VorULong count = 0;
  if (!VorIsOldFormat(format)) {
    // The head reads the Mark (container streams) and the leaf class
    // straight into the record; a loaded root stays.
    EVorHeadHeavy::readObject(stream, 0);
    CheckedLeafClassID(fClassID);
    count = stream->readULong(kCountTag);
    if (!filter) fOrder.readObject(stream, kOrderTag);
    fObjClassID = stream->readID(kElementClassTag);
  } else {
    count = stream->readULong(kCountTag);
    if (!filter) EVorHead::readObject(stream);
    VorClassID leaf = kIDListClassID;
    if (StoresNodeClass(format)) leaf = CVorClassIDMap::Old2New(stream->readID(kOldLeafClassTag));
    installLeafClassID(CheckedLeafClassID(leaf));
    if (!filter) {
      if (StoresOrder(format)) {
        fOrder.readObject(stream, kOrderTag);
      } else if (stream->isContainerStream()) {
        fOrder = CVorOrder();
      }
    }
    fObjClassID = StoresElementClass(format) ? CVorClassIDMap::Old2New(stream->readID(kElementClassTag))
                                             : kVorPersistID;
  }
  // A count is a number of entries: one that reads as negative is damage.
  if (count > 0x7FFFFFFFu) VorFail("Bad set record!");
  fCount = VorLong(count);
  if (filter && fCount != 0 && fObjClassID != 0) readEntries(stream);
  if (!filter) {
    if (version > 0x4FF) {
      bool random = stream->readBoolean(kRandomTag);
      bool duplicates = stream->readBoolean(kDuplicatesTag);
      fFlags = (fFlags & ~(kRandomFlag | kDuplicatesFlag)) | (random ? kRandomFlag : 0) |
               (duplicates ? kDuplicatesFlag : 0);
    }
    if (version > 0x500) {
      fTarget.setStoredID(stream->readID(kTargetTag));
      fTarget.setOwner(fOwner);
    }
  }
  // An old record names its tree in the old layout: the tree is read again
  // from the Mark just read.
  if (VorIsOldFormat(format)) fRoot = nullptr;
}

// The entries list: the leaf classes' own entry forms, one after the
// other, counted by the list. The list's count is what is read, never the
// record's: an inverted set counts objects while its list holds every
// entry, and any other set whose count differs from its list is damage.
void EVorSet::readEntries(CVorStream* stream) {
  CVorDoDBVerb verb = makeContext(getOwnerDatabase());
  stream->openList(kEntriesListTag);
  try {
    const VorLong items = stream->countItems();
    if (items < 0 || (!isInverted() && items != fCount)) VorFail("Bad set record!");
    for (VorLong i = 0; i < items; ++i) {
      // The last leaf is looked up afresh each time: the empty entry put
      // after the last one may have split it and put a new root above.
      TVorSwizzler<CVorCollection> root;
      TVorSwizzler<CVorCollection> leaf;
      {
        CVorPersistGate rootGate(kVorGateSearch);
        getSetRoot(root, true, &rootGate);
      }
      if (root == nullptr) VorFail("OS Error!");
      root->getLastLeaf(leaf);
      if (leaf == nullptr) VorFail("OS Error!");
      {
        CVorPersistGate pin(leaf.get(), kVorGateChange);
        leaf->insertEntry(verb, leaf->getCount(), nullptr, nullptr);
      }
      root = nullptr;
      leaf = nullptr;
      {
        CVorPersistGate rootGate(kVorGateSearch);
        getSetRoot(root, false, &rootGate);
      }
      if (root == nullptr) VorFail("OS Error!");
      root->getLastLeaf(leaf);
      if (leaf == nullptr || leaf->getCount() <= 0) VorFail("OS Error!");
      // Mode 2: the slot is there already and the entry read fills it.
      leaf->readEntry(verb, leaf->getCount() - 1, stream, 2);
    }
  } catch (...) {
    stream->closeList();
    throw;
  }
  stream->closeList();
}

bool EVorSet::convert(CVorFormat* from, CVorFormat* to) {
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, fOrder);
  return EVorHeadHeavy::convert(from, to, fOwner, VorLong(fTag));
}
