// VorFreeSpaceKey.h: CVorFreeSpaceKey, the search key of the free-space
// tree.
//
// A free goes down the free-space tree (trees/VorFreeList.h) with one key:
// an unsigned key on the Mark tag 0xF2C00000 whose value is the freed
// extent's mark, and the extent's length beside it. Only the free-list
// leaf's findEntry reads it, and only those two fields; its compare is
// never asked by the free list.
//
// The key also carries the free's outcome back up the descent, since a
// leaf may settle the extent itself: whether the leaf queued the free as a
// chore (deferred) or, when the free may not queue one (a chore performing
// its own free), that it could not settle it now (refused).
//
// A free makes its key in local storage and holds one reference of its own
// on it, so that nothing released during the search can delete it. A key
// made with new comes from CVorFreeSpaceKey::FPool, a pool that keeps up to
// 10 free blocks, made on first use; destruct deletes at once.
#ifndef VOR_TREES_VORFREESPACEKEY_H
#define VOR_TREES_VORFREESPACEKEY_H

#include "query/VorKeyPool.h"
#include "query/VorTypedKey.h"

class CVorFreeSpaceKey : public TVorTypeKey<PVorULongType> {
 public:
  static constexpr VorTag kMarkTag = 0xF2C00000u;
  // What happened to the free the key carries.
  enum Outcome { kPending = 0, kSettled, kDeferred, kRefused };

  static CVorKeyPool FPool;

  // `mayQueue` false: a free that would have to wait is refused, not
  // queued.
  CVorFreeSpaceKey(VorMark mark, VorLong length, bool mayQueue = true);

  static void* operator new(std::size_t size) { return FPool.alloc(size); }
  static void operator delete(void* block) { FPool.free(block); }
  void destruct() const override;
  VorULong getHashValue() override;  // 0

  VorMark getMark() const { return fValue; }
  VorLong getLength() const { return fLength; }
  bool mayQueue() const { return fMayQueue; }
  Outcome getOutcome() const { return fOutcome; }
  void setOutcome(Outcome outcome) const { fOutcome = outcome; }

 private:
  VorLong fLength;
  bool fMayQueue;
  mutable Outcome fOutcome;
};

#endif  // VOR_TREES_VORFREESPACEKEY_H
