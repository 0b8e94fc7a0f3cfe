// VorRefCnt.h: base of every counted object, with deferred destruction.
//
// Objects the engine hands around by counted reference (persistent objects,
// tree nodes, metaclasses, keys, iterators, the database) derive from
// CVorRefCnt. The count says how many counted references (CVorSwizzler,
// runtime/VorSwizzler.h) hold the object; only those references change it.
// A reference that releases the object and brings the count to 0 or below
// calls destruct(), which normally deletes the object at once.
//
// Destroying one object often releases the objects it holds, so destructions
// nest. destruct() counts its nesting depth; more than 5 deep it queues the
// destruction as a chore on the current environment instead, and the
// outermost destruct() performs the queued ones before it returns. Stack
// depth therefore stays bounded however long a chain of objects is.
//
// Destructors may throw: an exception from a destructor passes through
// destruct() (after the depth counter is restored), so the virtual destructor
// is noexcept(false).
//
// Single-threaded: counts and depth counters are unguarded.
#ifndef VOR_RUNTIME_VORREFCNT_H
#define VOR_RUNTIME_VORREFCNT_H

#include "runtime/VorTypes.h"

class CVorSwizzler;

class CVorRefCntBase {
 public:
  // Destructions nested deeper than this are queued as chores.
  static constexpr VorLong kMaxDestructDepth = 5;

  CVorRefCntBase() : fRefCount(0) {}
  virtual ~CVorRefCntBase() noexcept(false);

  // A copy is a new object: nobody holds it yet.
  CVorRefCntBase(const CVorRefCntBase&) : fRefCount(0) {}
  CVorRefCntBase& operator=(const CVorRefCntBase&) { return *this; }

  // The class ID of the object; 0 here.
  virtual VorClassID getClassID() const;
  // Called only by the holder that has just brought the count to 0 or
  // below: deletes the object, or queues its deletion when destructions are
  // nested more than kMaxDestructDepth deep.
  virtual void destruct() const;
  // Offered by memory recycling with the reference through which the caller
  // holds the object and the amount still to be given back. The base drops
  // the object when the caller's reference is the only one (count exactly
  // 1): it releases `holder` and answers true; otherwise it answers false.
  // The base does not touch the amount.
  virtual bool purge(CVorSwizzler& holder, VorLong* amount) const;

  // The count is changed by counted references only (and by objects that
  // live on the stack and must never be destroyed through it).
  VorLong getRefCount() const { return fRefCount; }
  void setRefCount(VorLong count) { fRefCount = count; }
  // Adds 1 and answers the new count.
  VorLong incRefCount() { return ++fRefCount; }
  // Subtracts 1 and answers the new count; the caller calls destruct() when
  // it is 0 or below.
  VorLong decRefCount() { return --fRefCount; }

 protected:
  // Where the count lies in the object, for the member descriptors of
  // persistent classes, which reach fields by their byte offsets.
  const VorLong* refCountField() const { return &fRefCount; }

 private:
  VorLong fRefCount;  // signed: 0 after construction
};

// The type counted references point to; adds nothing.
class CVorRefCnt : public CVorRefCntBase {
 public:
  CVorRefCnt() = default;
};

// A counted object with a 32-bit ID (0 until set).
class CVorRefCntID : public CVorRefCnt {
 public:
  CVorRefCntID() : fID(0) {}

  virtual void setID(VorLong id);
  VorLong getID() const { return fID; }

 protected:
  // Where the ID lies in the object (see refCountField).
  const VorLong* idField() const { return &fID; }

 private:
  VorLong fID;
};

#endif  // VOR_RUNTIME_VORREFCNT_H
