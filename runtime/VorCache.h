// VorCache.h: the ring base of pools and MRU caches, and the block pool.
//
// A CVorCacheBase keeps a circular, doubly linked ring of CVorCacheEntry
// records: a capacity, the number of entries in use and the head.
//
// A CVorPoolBase keeps freed memory blocks of one size for reuse, so that
// classes created and destroyed very often (the key classes, each with a
// pool of its own) do not go to the system allocator every time. Blocks
// wait first in, first out; at most `capacity` (10) are kept, the rest go
// back to the system. A pool block in memory:
//
//   [ next | prev | padding ][ the caller's bytes ... ]
//   ^ block start            ^ address handed out = start + kHeaderSize
//
// kHeaderSize is the two links rounded up to alignof(std::max_align_t), so
// the handed-out address has the alignment of any object.
//
// The pool never looks at sizes when it reuses a block. A pool may be given a
// block size: fresh blocks are then at least that large, and every class that
// allocates from the pool must fit it; state that at compile time with
// VOR_POOL_SHARED_BY(Owner, Sharer).
//
// Where pools live: never at namespace scope or as static data members. The
// destructor does work, so such a pool would be a static initialiser (its
// destruction registered when the library loads, in link order), and start-up
// runs in one ordered routine (Source/Linux/Alone/LinuxMain.cpp); the check
// tools/check-static-init fails on it. A class makes its pool on first use (a
// function-local static, `static CVorPoolBase& Pool()`) or has it made by a
// step of the start-up routine. The destructor finalises the pool, after
// which freed blocks go straight back to the system.
#ifndef VOR_RUNTIME_VORCACHE_H
#define VOR_RUNTIME_VORCACHE_H

#include <cstddef>

#include "runtime/VorTypes.h"

class CVorRefCnt;

// One link of a ring: next and previous entry.
struct CVorCacheEntry {
  CVorCacheEntry* fNext;
  CVorCacheEntry* fPrev;
};

class CVorCacheBase {
 public:
  constexpr CVorCacheBase(CVorCacheEntry* head, VorLong capacity)
      : fCapacity(capacity), fCount(0), fHead(head) {}

  CVorCacheBase(const CVorCacheBase&) = delete;
  CVorCacheBase& operator=(const CVorCacheBase&) = delete;

  // What an entry holds: a pool block's memory, an MRU entry's object.
  virtual void* getEntryObject(CVorCacheEntry* entry) const = 0;

  // Walks `count` entries from the head; answers the first whose
  // getEntryObject() is `object`, or null.
  CVorCacheEntry* findEntryByObject(CVorRefCnt* object) const;

  VorLong getCapacity() const { return fCapacity; }
  VorLong getCount() const { return fCount; }
  CVorCacheEntry* getHead() const { return fHead; }

 protected:
  ~CVorCacheBase() = default;

  // Links `entry` in just before `before` (so at the tail when `before` is
  // the head). The head is not changed.
  static void LinkBefore(CVorCacheEntry* entry, CVorCacheEntry* before);
  // Takes `entry` out of its ring; its own links are left as they were.
  static void Unlink(CVorCacheEntry* entry);

  VorLong fCapacity;
  VorLong fCount;
  CVorCacheEntry* fHead;
};

class CVorPoolBase : public CVorCacheBase {
 public:
  static constexpr VorLong kDefaultCapacity = 10;
  // Room for the two links, keeping the caller's bytes maximally aligned.
  static constexpr std::size_t kHeaderSize =
      (sizeof(CVorCacheEntry) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
      alignof(std::max_align_t);

  // `blockSize` 0: every caller asks for the same size. Otherwise fresh
  // blocks are at least `blockSize` bytes, so any class that fits may reuse.
  constexpr explicit CVorPoolBase(std::size_t blockSize = 0,
                                  VorLong capacity = kDefaultCapacity)
      : CVorCacheBase(nullptr, capacity), fBlockSize(blockSize) {}
  // Finalises the pool (see finalize()).
  virtual ~CVorPoolBase();

  // A block of at least `size` bytes: the block freed longest ago, else
  // fresh memory. When the system has none, memory is recycled and the
  // allocation tried once more; then it fails with "Out of memory!".
  void* alloc(unsigned int size);
  // Takes a block back (kept for reuse, or given back when the pool is full).
  // `size` is not used. Null is ignored.
  void free(void* memory, unsigned int size);
  // Gives every kept block back to the system: count 0, head null.
  void clear();
  // clear(), then count = capacity so that later frees go to the system.
  void finalize();

  std::size_t getBlockSize() const { return fBlockSize; }

  // The address just after the entry's header.
  void* getEntryObject(CVorCacheEntry* entry) const override;

 protected:
  // The system allocator; tests replace it to watch or starve it.
  virtual void* systemAllocate(std::size_t bytes);
  virtual void systemFree(void* block);

 private:
  std::size_t fBlockSize;
};

// True when objects of type T may live in blocks of `blockSize` bytes.
template <class T>
constexpr bool VorFitsPoolBlock(std::size_t blockSize) {
  return sizeof(T) <= blockSize && alignof(T) <= alignof(std::max_align_t);
}

// For a class `Sharer` that allocates from the pool of `Owner`, whose pool is
// built with the block size sizeof(Owner): fails to compile unless Sharer
// fits those blocks.
#define VOR_POOL_SHARED_BY(Owner, Sharer)                       \
  static_assert(VorFitsPoolBlock<Sharer>(sizeof(Owner)),        \
                #Sharer " does not fit the pool blocks of " #Owner)

#endif  // VOR_RUNTIME_VORCACHE_H
