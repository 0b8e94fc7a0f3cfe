// VorParent.h: CVorParent, anything that can own persistent objects.
//
// Persistent objects, tree nodes, transactions and the database itself are
// owners: each holds its objects' parent link, and an object finds the
// database it belongs to by asking up the chain of parents. The database is
// the root of every chain and answers itself.
//
// A CVorParent is a counted object with an ID (runtime/VorRefCnt.h) and one
// plain, uncounted pointer to its own parent. The link is not a reference:
// an owner outlives what it owns, and the destructor only clears it.
//
// Single-threaded, like everything counted.
#ifndef VOR_OBJECTS_VORPARENT_H
#define VOR_OBJECTS_VORPARENT_H

#include "runtime/VorRefCnt.h"
#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorPersistBase;
class CVorSemaphore;

class CVorParent : public CVorRefCntID {
 public:
  CVorParent() : fParent(nullptr) {}
  // A copy belongs to nobody yet.
  CVorParent(const CVorParent& other) : CVorRefCntID(other), fParent(nullptr) {}
  CVorParent& operator=(const CVorParent&) = delete;
  ~CVorParent() noexcept(false) override;

  // The database this owner belongs to, null when none.
  virtual CVorDatabase* getDatabase() const = 0;
  // The lock hook of the owner; this engine has no semaphores.
  virtual CVorSemaphore* getMultiSemaphore() const = 0;
  // Whether the owner has a place in a database file.
  virtual bool isPermanent() const = 0;
  // Reports a change of a kind (0 reverted, 1 added, 2 changed, 3 removed;
  // up to 7) to `database`, or to the owner's own one when null.
  virtual void setDirty(unsigned char kind, CVorDatabase* database) = 0;
  // True only for persistent objects (CVorPersistBase).
  virtual bool isPersistObject() const;
  // Where `child` sits among this owner's children; -1 here.
  virtual VorLong getChildOffset(const CVorPersistBase* child) const;

  // Something (a loaded or added object, a child node) has just come under
  // this owner: a tree node forgets what its purge walks remembered and
  // tells its own owner (trees/VorNode.h). Nothing here.
  virtual void noteChildCame();

  CVorParent* getParent() const { return fParent; }
  void setParent(CVorParent* parent) {
    fParent = parent;
    if (parent != nullptr) parent->noteChildCame();
  }

 private:
  CVorParent* fParent;  // not counted; null when none
};

#endif  // VOR_OBJECTS_VORPARENT_H
