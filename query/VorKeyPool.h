// VorKeyPool.h: CVorKeyPool, the block pool of a pooled key class.
//
// Keys are made and dropped on every search, so the frequent kinds (AND and
// range keys, typed keys, ID keys) take their memory from a pool of their
// class that keeps up to 10 freed blocks for reuse (runtime/VorCache.h).
// Each pooled class holds one CVorKeyPool as its static FPool and allocates
// through it in its own operator new and delete, so a key whose
// construction throws gives its block back at once.
//
// Lifetime: a CVorKeyPool is a constant-initialised static with no
// destructor (no static initialiser runs for it). The CVorPoolBase behind it
// is made on first use and never destroyed, so it outlives every key that
// may give a block back, including keys held by statics destroyed at exit.
// The ordered shut-down (VorKeysStaticExit, query/VorKeyClasses.h) clears
// it: every kept block goes back to the system; later frees fill it again.
//
// One pool may serve classes of different sizes (the Long key pool serves
// the ID keys too): its blocks are made as large as its owner class, and
// every class that shares it states at compile time that it fits
// (VOR_POOL_SHARED_BY, runtime/VorCache.h). A request for more than a block
// holds fails clearly instead of overrunning a reused block.
//
// Use count: the typed index families that draw from a pool (the Long key
// pool serves every one of them, typed/VorTypedFamily.h) count themselves
// in at start-up (raiseUse) and out at shut-down (lowerUse). The count only
// counts: the first user makes the pool when it is not made yet, the last
// one clears it; the pool object itself is never destroyed nor rebuilt.
#ifndef VOR_QUERY_VORKEYPOOL_H
#define VOR_QUERY_VORKEYPOOL_H

#include <cstddef>
#include <cstdint>

#include "runtime/VorCache.h"
#include "runtime/VorTypes.h"

class CVorKeyPool {
 public:
  static constexpr VorLong kCapacity = 10;

  constexpr explicit CVorKeyPool(std::size_t blockSize) : fBlockSize(blockSize), fPool(nullptr), fUseCount(0) {}
  CVorKeyPool(const CVorKeyPool&) = delete;
  CVorKeyPool& operator=(const CVorKeyPool&) = delete;

  // A block for a key of `size` bytes; "Key too large for its pool!" when
  // it is larger than the pool's blocks.
  void* alloc(std::size_t size);
  // Takes a block back; null is ignored.
  void free(void* block);
  // Gives every kept block back to the system.
  void clear();
  // The number of blocks kept for reuse (0 before first use).
  VorLong getCount() const { return fPool == nullptr ? 0 : fPool->getCount(); }
  std::size_t getBlockSize() const { return fBlockSize; }
  // Whether the pool behind has been made.
  bool isMade() const { return fPool != nullptr; }

  // One more user; the first (count now 1) makes the pool, empty, when it
  // is not made yet.
  void raiseUse();
  // One user less; at 0 the pool is cleared. Lowering below 0 is refused
  // ("Key pool use count below zero!").
  void lowerUse();
  int64_t getUseCount() const { return fUseCount; }

 private:
  CVorPoolBase& pool();

  std::size_t fBlockSize;
  CVorPoolBase* fPool;  // made on first use, never destroyed
  int64_t fUseCount;
};

#endif  // VOR_QUERY_VORKEYPOOL_H
