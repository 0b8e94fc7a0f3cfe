// VorTransaction.cpp: transactions, their laundries, and the commit and
// revert walk over a laundry.
#include "database/transactions/VorTransaction.h"

#include "database/VorDatabase.h"
#include "database/transactions/VorLaundry.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorFocus.h"
#include "storage/VorContainerStream.h"
#include "trees/VorTempIterator.h"

// Keeps a tree of transactions, each with a laundry of changed objects under its own head.
// objectChanged feeds the laundry through the state table; commit handles the children first, then
// writes or reverts the transaction's own objects and takes out those that end up clean.
// First-child and next-sibling links are counted references, so the destructor must unhook the
// transaction from its parent's chain and detach its children.
VorLong CVorTransaction::FID = 0;

CVorTransaction::CVorTransaction(CVorDatabase* database, CVorPersist*, CVorTransaction* parent,
                                 VorLong id)
    : fDatabase(database) {
  // A nonzero id is used as given and leaves the counter alone; 0 draws the next number, so the
  // first one drawn is 1.
  CVorRefCntID::setID(id != 0 ? id : ++FID);
  setParent(parent);
  if (parent == nullptr) return;
  if (parent->fFirstChild == nullptr) {
    parent->fFirstChild = this;
    return;
  }
  CVorTransaction* last = parent->fFirstChild.get();
  while (last->fNextSibling != nullptr) last = last->fNextSibling.get();
  last->fNextSibling = this;
}

CVorTransaction::~CVorTransaction() noexcept(false) {
  fLaundryHead.setRoot(nullptr, CVorLaundry::kClassID, nullptr, -1);
  // The order table is keyed by the head's address, so one left behind could be found by a later
  // head at the same address.
  CVorLaundry::Dropped(&fLaundryHead);
  // Each child forgets this transaction; the walk's own hold releases it
  // once the walk has moved past it.
  TVorSwizzler<CVorTransaction> child = fFirstChild;
  while (child != nullptr) {
    TVorSwizzler<CVorTransaction> next = child->fNextSibling;
    // The parent is cleared first: a child destroyed by the release below then finds no parent to
    // unlink from.
    child->setParent(nullptr);
    child->fNextSibling = nullptr;
    child = next;
  }
  if (CVorTransaction* parent = getParentTransaction(); parent != nullptr) {
    setParent(nullptr);
    // A link to this transaction is dropped without letting it reach 0
    // once more: the object is being destroyed already.
    auto unlink = [this](TVorSwizzler<CVorTransaction>& link) {
      const VorLong count = getRefCount();
      // From a count of 0, the raise gives 2 and the link's release leaves 1, so destruction is
      // not started again.
      setRefCount(count + 2);
      link = fNextSibling;
      setRefCount(count);
    };
    if (parent->fFirstChild.get() == this) {
      unlink(parent->fFirstChild);
    } else {
      for (CVorTransaction* before = parent->fFirstChild.get(); before != nullptr;
           before = before->fNextSibling.get()) {
        if (before->fNextSibling.get() == this) {
          unlink(before->fNextSibling);
          break;
        }
      }
    }
  }
  fNextSibling = nullptr;
  fFirstChild = nullptr;
}

VorClassID CVorTransaction::getClassID() const { return 0; }
CVorSemaphore* CVorTransaction::getMultiSemaphore() const { return nullptr; }
bool CVorTransaction::isPermanent() const { return false; }
void CVorTransaction::setDirty(unsigned char, CVorDatabase*) {}
CVorTransaction* CVorTransaction::findTransaction(VorLong, VorLong) const { return nullptr; }

CVorTransaction* CVorTransaction::getParentTransaction() const {
  return static_cast<CVorTransaction*>(getParent());
}

void CVorTransaction::objectChanged(CVorPersistBase* object, unsigned char kind) {
  TVorFocus<bool> busy(&fBusy, fBusy);
  // While this is set, commit returns false before it touches the laundry.
  fBusy = true;
  CVorLaundry::AddObject(fDatabase, &fLaundryHead, this, object, kind);
}

bool CVorTransaction::commit(CVorContainerStream* stream, bool flag, bool force, bool move,
                             bool revert) {
  if (fBusy) return false;
  bool result = true;
  // A failing child does not stop its siblings, but it keeps this transaction's own laundry from
  // being walked.
  for (TVorSwizzler<CVorTransaction> child = fFirstChild; child != nullptr; child = child->fNextSibling)
    if (!child->commit(stream, flag, force, move, revert)) result = false;
  TVorSwizzler<CVorCollection> root;
  {
    CVorPersistGate gate(kVorGateSearch);
    fLaundryHead.getRoot(root, CVorLaundry::kClassID, this, false, CVorLaundry::kHeadTag, &gate);
  }
  if (root == nullptr || root->getCount() == 0 || !result) return result;
  root = nullptr;
  CVorTempIterator walk(&fLaundryHead, VorLong(CVorLaundry::kClassID), this, nullptr,
                        CVorLaundry::kHeadTag, nullptr, true, 0, true);
  walk.incRefCount();  // no release during the walk may destroy it
  const bool elsewhere = stream != fDatabase->getFileStream();
  // This hold keeps the object alive when the laundry's reference, possibly the last, goes.
  TVorSwizzler<CVorPersistBase> current;
  walk.currentObject(current);
  while (current != nullptr) {
    CVorPersistBase* object = current.get();
    if (revert) {
      object->revert(fDatabase);
    } else if (!object->isBusy()) {
      // Read before the flags are cleared, since keepUntilAdopted needs the state the object had.
      const VorUShort state = object->getDirtyState();
      if (object->getMark() != 0) {
        stream->writeObject(object, kVorObjectStreamTag);
        if (elsewhere) fDatabase->keepUntilAdopted(object, state);
      }
      object->setFlags(VorUShort(object->getFlags() & ~CVorPersistBase::kDirtyMask));
      // The flags are cleared without AddObject, so the count must be lowered here.
      fDatabase->lowerDirtyCount();
    }
    if (object->getDirtyState() != 0) {
      result = false;
      walk.nextObject(current);
      continue;
    }
    TVorSwizzler<CVorPersistBase> standing;
    walk.currentObject(standing);
    // A revert may already have taken the entry out; removing unchecked would then drop the next
    // object's entry.
    if (standing.get() == object) walk.removeCurrent();
    // Removal already leaves the walk on the following entry, so nextObject here would skip one.
    walk.currentObject(current);
  }
  if (result) {
    fLaundryHead.setRoot(nullptr, CVorLaundry::kClassID, nullptr, -1);
    CVorLaundry::Dropped(&fLaundryHead);
  }
  return result;
}
