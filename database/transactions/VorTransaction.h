// VorTransaction.h: CVorTransaction, the unit of change of a database.
//
// Every change of an object's dirty state that the database accepts lands
// in the laundry of its current transaction (database/transactions/VorLaundry.h), which
// decides from the state table whether the object enters or leaves it.
// Commit writes the laundry's objects in the order they entered it and
// empties it; revert reverts each of them.
//
// A database makes one root transaction on first need; it is also its
// current transaction. Transactions form a tree (parent, first child, next
// sibling): the engine itself only makes the root, but one can be made
// under a parent, and commit handles children before their parent. A
// parent and an earlier sibling hold a child through counted references;
// the parent link is not counted.
//
// The busy flag is a re-entrancy guard, not a lock: it is set while a
// change is applied to the laundry and while the database runs deferred
// frees during a commit, and a busy transaction refuses to commit.
//
// Transactions are never stored: isPermanent answers false, so nothing
// under one (the laundry's nodes) is given file space. They are made with
// the ordinary allocator and held through TVorSwizzler<CVorTransaction>.
//
// What a caller must guarantee: the database outlives its transactions
// (the database's pointer is not counted); one thread at a time.
#ifndef VOR_DATABASE_TRANSACTIONS_VORTRANSACTION_H
#define VOR_DATABASE_TRANSACTIONS_VORTRANSACTION_H

#include "objects/VorParent.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorHead.h"

class CVorContainerStream;
class CVorPersist;
class CVorPersistBase;

class CVorTransaction : public CVorParent {
 public:
  // The ID is `id` when non-zero, else the next value of FID. With a
  // parent the transaction becomes its last child. The object argument is
  // not kept.
  CVorTransaction(CVorDatabase* database, CVorPersist* object, CVorTransaction* parent, VorLong id);
  // Empties the laundry (its nodes clean the objects still in them),
  // detaches the children, leaves the parent's child list.
  ~CVorTransaction() noexcept(false) override;
  CVorTransaction(const CVorTransaction&) = delete;
  CVorTransaction& operator=(const CVorTransaction&) = delete;

  VorClassID getClassID() const override;  // 0
  CVorDatabase* getDatabase() const override { return fDatabase; }
  CVorSemaphore* getMultiSemaphore() const override;  // null
  bool isPermanent() const override;                  // false
  void setDirty(unsigned char kind, CVorDatabase* database) override;  // nothing

  // The change goes through the state table into the laundry, the busy
  // flag set meanwhile (and put back also when an exception passes).
  void objectChanged(CVorPersistBase* object, unsigned char kind);
  // Children first (in sibling order, each with the same arguments), then,
  // when every child answered true, the laundry in entry order: in revert
  // mode each object is reverted; otherwise an object that is not busy is
  // written at its mark under "obj " (when it has one) and made clean
  // directly, the dirty count lowered by one. Clean objects leave the
  // laundry; a dirty one stays and makes the answer false. A busy
  // transaction answers false at once. The three flags are only handed to
  // the children. Exceptions pass; what was written and cleaned stays so,
  // the rest stays in the laundry.
  bool commit(CVorContainerStream* stream, bool flag, bool force, bool move, bool revert);
  // The lookup of a transaction by peer ID and ID: a hook without effect
  // in this engine (null).
  CVorTransaction* findTransaction(VorLong peerID, VorLong id) const;

  bool isBusy() const { return fBusy; }
  void setBusy(bool busy) { fBusy = busy; }
  EVorHead& laundryHead() { return fLaundryHead; }
  CVorTransaction* getFirstChild() const { return fFirstChild.get(); }
  CVorTransaction* getNextSibling() const { return fNextSibling.get(); }
  CVorTransaction* getParentTransaction() const;

  // The last ID given to a transaction made with ID 0 (0 at start).
  static VorLong FID;

 private:
  bool fBusy = false;
  TVorSwizzler<CVorPersistBase> fObject;  // stays null
  CVorDatabase* fDatabase;                // not counted
  TVorSwizzler<CVorTransaction> fNextSibling;
  TVorSwizzler<CVorTransaction> fFirstChild;
  EVorHead fLaundryHead;
};

#endif  // VOR_DATABASE_TRANSACTIONS_VORTRANSACTION_H
