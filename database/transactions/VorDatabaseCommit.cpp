// VorDatabaseCommit.cpp: the database's transactions, commit and revert,
// and the installing of its two tree roots.
//
// A commit runs, in order: the deferred frees (bounded by the number
// waiting when it started, stopping after a round that freed nothing);
// the laundry of the transaction; the tree loop over the catalogue and the
// free list, again while their roots move (at most two passes in a row
// that move only the free list); the header when it is dirty; the length;
// the flush. While it runs every change of dirty state only sets the
// object's bits: such objects are remembered, the tree loop then runs, and
// what is still dirty afterwards and in no laundry joins the current
// transaction's laundry, so that nothing changed is left unwritten.
//
// With an alternate stream (a new file bound while the database was open)
// everything goes into the new file: the tree loop always runs, with
// force, reading roots that are not loaded. The new file becomes the file
// stream only after a commit without error; after an error the database
// stays on its old file and keeps the alternate stream, and every object
// written only to the new file is made dirty again and kept in a laundry.
//
// Errors: the transaction keeps what it did not write (its objects stay
// dirty and in its laundry, the dirty count stands), so a second commit or
// a revert works. After an error of the tree loop the header is not
// written, the length not set, nothing flushed and the header stays
// dirty. The committing flag and the fast-allocation counter are put back
// on every way out. A record written past the length the commit gives the
// file would never be written back (the flush keeps no block past it): the
// commit fails before the header is written, and so does every later one
// until a revert gives those records up.
#include <unordered_set>

#include "database/VorDatabase.h"
#include "database/transactions/VorLaundry.h"
#include "database/transactions/VorTransaction.h"
#include "objects/VorPersist.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorFocus.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"
#include "trees/VorFreeSpaceChore.h"

namespace {

// A tree's root for the tree loop: read when `read`, else only the one in
// memory.
void TreeRoot(TVorSwizzler<CVorCollection>& root, EVorHead& head, VorClassID treeClassID,
              CVorParent* owner, VorLong headTag, bool read) {
  if (!read) {
    root = head.getLoadedRoot();
    return;
  }
  CVorPersistGate gate(kVorGateSearch);
  head.getRoot(root, treeClassID, owner, false, headTag, &gate);
}

// Whether `transaction` or one of its descendants holds `object` in its
// laundry.
bool InLaundry(CVorTransaction* transaction, const CVorPersistBase* object) {
  for (; transaction != nullptr; transaction = transaction->getNextSibling()) {
    if (CVorLaundry::Holds(&transaction->laundryHead(), transaction, object)) return true;
    if (InLaundry(transaction->getFirstChild(), object)) return true;
  }
  return false;
}

}  // namespace

// --- transactions -------------------------------------------------------------------

void CVorDatabaseBase::objectChanged(CVorPersistBase* object, unsigned char kind) {
  if (fCommitting != 0) {
    object->setFlags(VorUShort((object->getFlags() & 0xFFFC) | kind));
    if ((object->getFlags() & CVorPersistBase::kDirtyMask) != 0)
      fChangedWhileCommitting.emplace_back(object);
    return;
  }
  getTransaction(object)->objectChanged(object, kind);
}

bool CVorDatabaseBase::endTransaction(CVorTransaction*, bool) { return false; }

CVorTransaction* CVorDatabaseBase::getTransaction(const CVorPersistBase*) {
  if (fCurrentTransaction != nullptr) return fCurrentTransaction.get();
  fRootTransaction = new CVorTransaction(getDatabase(), nullptr, nullptr, 0);
  if (fRootTransaction == nullptr) VorFail("Out of memory!");
  fCurrentTransaction = fRootTransaction;
  return fCurrentTransaction.get();
}

void CVorDatabaseBase::dropTransactions() {
  TVorSwizzler<CVorTransaction> root = fRootTransaction;
  fCurrentTransaction = nullptr;
  fRootTransaction = nullptr;
}

void CVorDatabaseBase::dropQueuedChores() {
  // The counts describe the queue: they go with it even when a chore's
  // destructor throws.
  struct Zero {
    CVorDatabaseBase* fDB;
    ~Zero() { fDB->fQueuedAdds = fDB->fQueuedRemoves = fDB->fFreeList.fDeferredFrees = 0; }
  } zero{this};
  removeAllChores();
}

void CVorDatabaseBase::keepUntilAdopted(CVorPersistBase* object, VorUShort state) {
  fWrittenElsewhere.emplace_back(object, state);
}

void CVorDatabaseBase::finishTransaction(CVorTransaction* transaction) {
  if (transaction == fRootTransaction.get()) {
    dropTransactions();
  } else if (transaction == fCurrentTransaction.get()) {
    fCurrentTransaction = transaction->getParentTransaction();
  }
}

void CVorDatabaseBase::keepChangedObjects(bool failed) {
  std::vector<TVorSwizzler<CVorPersistBase>> changed;
  changed.swap(fChangedWhileCommitting);
  std::vector<std::pair<TVorSwizzler<CVorPersistBase>, VorUShort>> written;
  written.swap(fWrittenElsewhere);
  // The new file was not adopted: what went only there is dirty again.
  const bool notAdopted = failed && fAlternateStream != nullptr;
  if (notAdopted) {
    for (auto& [object, state] : written) {
      if (object->getDirtyState() == 0 && object->getMark() != 0)
        object->setFlags(VorUShort(object->getFlags() | (state != 0 ? state : VorUShort(kVorChanged))));
      changed.push_back(object);
    }
    for (auto& object : changed)
      if (object->getDirtyState() == 0 && object->getMark() != 0)
        object->setFlags(VorUShort(object->getFlags() | kVorChanged));
  }
  std::unordered_set<const CVorPersistBase*> seen;
  for (auto& held : changed) {
    CVorPersistBase* object = held.get();
    if (object->getDirtyState() == 0 || !seen.insert(object).second) continue;
    if (InLaundry(fRootTransaction.get(), object)) continue;
    CVorTransaction* transaction = getTransaction(object);
    CVorLaundry::Append(getDatabase(), &transaction->laundryHead(), transaction, object);
  }
}

// --- commit -------------------------------------------------------------------------

void CVorDatabaseBase::runDeferredFrees(VorLong bound, CVorTransaction* transaction) {
  TVorFocus<VorLong> fast(&fFreeList.fFastAllocation, fFreeList.fFastAllocation);
  ++fFreeList.fFastAllocation;
  for (VorLong round = 0; round < bound && fFreeList.fDeferredFrees > 0; ++round) {
    const VorLong before = fFreeList.fDeferredFrees;
    if (transaction != nullptr) {
      const bool wasBusy = transaction->isBusy();
      transaction->setBusy(true);
      try {
        doChores(CVorFreeSpace::kClassID);
      } catch (...) {
        transaction->setBusy(wasBusy);
        throw;
      }
      transaction->setBusy(wasBusy);
    } else {
      doChores(CVorFreeSpace::kClassID);
    }
    // A round that freed nothing would not free anything the next time.
    if (fFreeList.fDeferredFrees >= before) break;
  }
}

bool CVorDatabaseBase::commitTrees(CVorContainerStream* stream, bool force, bool move, bool readRoots) {
  const VorLong unbounded = 0x7FFFFFFF;
  bool rewrote = false;
  VorShort passes = 0;
  bool pass = false;
  do {
    pass = false;
    TVorSwizzler<CVorCollection> root;
    TreeRoot(root, fCatalogueHead, kCatalogueClassID, this, kCatalogueHeadTag, readRoots);
    if (root != nullptr && root->commit(stream, force, move, true)) {
      passes = 0;
      fCatalogueHead.fMark = root->getMark();
      pass = true;
    }
    if (fRecycling == 0) runDeferredFrees(unbounded, nullptr);
    TreeRoot(root, fFreeList.fHead, kFreeListClassID, this, kFreeListHeadTag, readRoots);
    if (root != nullptr && root->commit(stream, force, move, true)) {
      CVorCollection* now = fFreeList.fHead.getLoadedRoot();
      fFreeList.fHead.fMark = now != nullptr ? now->getMark() : root->getMark();
      ++passes;
      pass = true;
    }
    if (fRecycling == 0) runDeferredFrees(unbounded, nullptr);
    rewrote = rewrote || pass;
  } while (pass && passes <= 1);
  return rewrote;
}

VorLong CVorDatabaseBase::commit(VorUShort full, bool flag, CVorTransaction* transaction) {
  (void)getMultiSemaphore();
  CVorContainerStream* stream = outputStream();
  const bool alternate = fAlternateStream != nullptr;
  const bool force = alternate || (full != 0 && fFreeList.fHead.fMark != 0);
  const bool move = full != 0 && !alternate && fFreeList.fHead.fMark == 0;
  if (fCommitting != 0 || !isOpen() || isReadOnly()) return 0;
  TVorSwizzler<CVorTransaction> committed(transaction != nullptr ? transaction : fRootTransaction.get());
  if (committed != nullptr && committed->isBusy()) return 0;
  // What commit releases must not take the database with it (a destroyed
  // database's close holds it already).
  TVorSwizzler<CVorDatabase> hold(fDestroying ? nullptr : getDatabase());

  TVorFocus<VorLong> fast(&fFreeList.fFastAllocation, fFreeList.fFastAllocation);
  TVorFocus<unsigned char> committing(&fCommitting, fCommitting);
  try {
    if (fRecycling == 0 && fFreeList.fDeferredFrees > 0) runDeferredFrees(fFreeList.fDeferredFrees, committed.get());
    fCommitting = 1;
    stream->setLength(getLength(), true);

    bool runTrees = full != 0 || alternate;
    if (committed != nullptr) {
      if (committed->commit(stream, flag, force, move, false)) {
        finishTransaction(committed.get());
      } else {
        runTrees = true;
      }
    }
    if (!fChangedWhileCommitting.empty()) runTrees = true;

    bool rewrote = false;
    if (runTrees) rewrote = commitTrees(stream, force, move, alternate);
    if (move) {
      if (CVorCollection* root = fFreeList.fHead.getLoadedRoot(); root != nullptr) {
        TVorSwizzler<CVorCollection> keep(root);
        (void)keep->commit(stream, true, false, true);
      }
    }
    const VorMark length = getLength();
    // The flush keeps no block at or past the length: a record there would
    // be lost while the commit answered 1.
    if (stream->getRecordsEnd() > length) VorFail("A record was placed past the end of the file!");
    if (stream != fFileStream) {
      setDirty(2, nullptr);
      CVorContainerStream* old = fFileStream;
      fFileStream = fAlternateStream;
      fAlternateStream = nullptr;
      VorDeleteDatabaseStream(old);
    }
    if (fHeaderDirty != 0) updateHeader(fFileStream, 0);
    // A new file takes the whole length even where nothing reachable was
    // written near its end.
    if (rewrote || alternate) stream->setLength(length, true);
    stream->flush(true);
    stream->resetRecordsEnd();
    setDirty(0, nullptr);
  } catch (...) {
    committing.restore();
    keepChangedObjects(true);
    throw;
  }
  committing.restore();
  keepChangedObjects(false);
  return 1;
}

// --- revert -------------------------------------------------------------------------

void CVorDatabaseBase::revert(bool flag, CVorTransaction* transaction) {
  TVorSwizzler<CVorDatabase> hold(fDestroying ? nullptr : getDatabase());
  TVorSwizzler<CVorTransaction> reverted(transaction != nullptr ? transaction
                                                                : fCurrentTransaction.get());
  if (reverted != nullptr && isOpen()) {
    // The objects read back are checked against the file's length: the
    // committed one, not one that space given back since has cut short.
    setLength(getCurrentLength());
    reverted->commit(fFileStream, flag, false, false, true);
    dropQueuedChores();
  } else {
    reset();
  }
  setLength(getCurrentLength());
  if (fFileStream != nullptr) {
    // What was written and not committed is given up with the rest.
    fFileStream->resetRecordsEnd();
    readHeader(true);
  }
  // A new file that no commit has written yet is still owed its header:
  // a commit that wrote none would leave a length over a header of zeros.
  if (fHeaderUnwritten != 0) setDirty(2, nullptr);
}

// --- the roots of the two trees ------------------------------------------------------

void CVorDatabaseBase::setFreeRoot(CVorCollection* root) {
  TVorSwizzler<CVorCollection> hold(root);
  if (root != nullptr && root->getCount() == 0) {
    const VorMark mark = root->getMark();
    const uint64_t end = uint64_t(mark) + ((uint64_t(root->getFileLength(getOutputFormat())) + 7) & ~uint64_t(7));
    if (mark != 0 && end >= getLength()) {
      // The root's extent is cut off the file: nothing may give it back.
      setLength(mark);
      if (fFreeList.fHead.fMark == mark) fFreeList.fHead.fMark = 0;
      root->setMark(0);
    }
    root = nullptr;
  }
  fFreeList.fHead.setRoot(root, kFreeListClassID, this, kFreeListHeadTag);
  setDirty(2, nullptr);
}

void CVorDatabaseBase::setClassRoot(CVorCollection* root, bool keepEmpty) {
  if (root == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorCollection> hold(root);
  fCatalogueHead.setRoot(root->getCount() > 0 || keepEmpty ? root : nullptr, kCatalogueClassID, this,
                         kCatalogueHeadTag);
  setDirty(2, nullptr);
}
