// VorIOBlock.h: the shared cache of 4096-byte file blocks.
//
// All container streams of the process share one queue of blocks,
// gVorIOBlockQueue. A block holds the bytes of one 4096-aligned piece of one
// stream's file. Per 8-byte granule it tracks which bytes are known to match
// the file or to hold newer data (valid) and which must be written back
// (dirty), so a block can be written into without reading it first and only
// changed runs go back to the file. The queue hands blocks out in least
// recently used order; each stream keeps the blocks it owns in a
// CVorIOBlockList sorted by file offset, which the flush follows, and beside
// it a search tree by offset over the same blocks, so that finding a block,
// adding and removing one take logarithmic time: a larger cache never makes
// a stream's lookups slower.
//
// Cursors (storage/VorIOState.h) are the only readers and writers of block
// data; the container stream (storage/VorContainerStream.h) decides when a
// cursor needs a block and reaches the file through its raw transfers.
//
// Layout of the bookkeeping, granule g (0..511) of a block:
//
//   valid bits / dirty bits: 16 32-bit words; granule g is bit (g % 32),
//                            value 1 << (g % 32), of word g / 32
//   whole-valid:             every byte matches the file or is newer
//   dirty flag:              at least one dirty bit may be set
//
// Invariants the code keeps: every block is in the queue except inside the
// one operation that takes it out; an owned block is on exactly one stream's
// list, a free block on none; nothing from the granule boundary at or after
// the owning stream's real length onward is ever written back, and what the
// cache reads from the file holds 0 at and past the real length (never a
// previous owner's bytes).
//
// Single-threaded: the queue, its blocks and the lists are unsynchronised.
#ifndef VOR_STORAGE_VORIOBLOCK_H
#define VOR_STORAGE_VORIOBLOCK_H

#include <cstdint>

#include "runtime/VorTypes.h"

class CVorContainerStream;
class CVorIOState;

constexpr VorULong kVorIOBlockSize = 4096;
constexpr VorULong kVorIOBlockMask = kVorIOBlockSize - 1;
constexpr VorLong kVorGranuleSize = 8;
constexpr VorLong kVorGranulesPerBlock = VorLong(kVorIOBlockSize) / kVorGranuleSize;  // 512
constexpr int kVorGranuleWords = kVorGranulesPerBlock / 32;                           // 16

class CVorIOBlock {
 public:
  // A block with no links, offset 0, no bits, not dirty, not whole-valid and
  // no owner.
  CVorIOBlock();
  CVorIOBlock(const CVorIOBlock&) = delete;
  CVorIOBlock& operator=(const CVorIOBlock&) = delete;

  // Resets validity, dirtiness, offset, owner and stream link of a block that
  // is reused. Queue links and cursors are left alone.
  void IVorIOBlock();

  // Sets whole-valid; false also clears every valid bit.
  void setValid(bool valid);
  // Sets the valid bit of the granule holding `offset` (within the block).
  void setValidAtOffset(VorLong offset);
  // Marks dirty the granules from the one holding `first` to the one holding
  // `last` (offsets within the block, inclusive) and sets the dirty flag.
  void setDirtyBits(VorLong first, VorLong last);
  // True when whole-valid, or the granule holding `offset` is valid or dirty,
  // or a writing cursor below the current one is writing into it.
  bool isValidAtOffset(VorLong offset) const;

  // Writes back the dirty runs, then reads the block from the file through
  // the owner's reallyReadChunk: only the bytes below the owner's real
  // length (none for a block wholly past it); the rest become 0. The block is
  // whole-valid afterwards. When the read fails the block is taken off its
  // owner's list and reset (no data, no owner) before the error passes on.
  // A dirty block at offset 0 (a database's header, which a commit writes
  // last) is not written back: the file's bytes fill only the granules it
  // holds nothing of, and a failed read leaves it as it was.
  void fill();
  // Writes the dirty runs back to the file (see VorIOBlock.cpp). When a
  // write fails, the granules not yet written stay dirty and the block is
  // marked write-failed until a later write-back succeeds.
  void flush();
  // For an owned block: the owner's releaseIOBlock (cursors detached, dirty
  // runs written back, taken off the list), then IVorIOBlock(). When the
  // write-back fails the block stays owned and listed and the error passes.
  void recycle();
  // Leaves the owner without writing anything back: cursors detached, off
  // the owner's list, then IVorIOBlock(). For a block whose bytes are lost
  // (a failed read, a cache being destroyed).
  void abandon();

  // Puts a cursor first on the block's cursor list / takes it off.
  void addIOState(CVorIOState* state);
  void removeIOState(CVorIOState* state);

  bool isWholeValid() const { return fWholeValid; }
  bool hasWriteFailed() const { return fWriteFailed; }
  bool isDirty() const { return fDirty; }
  bool isGranuleValid(VorLong granule) const { return TestBit(fValidBits, granule); }
  bool isGranuleDirty(VorLong granule) const { return TestBit(fDirtyBits, granule); }
  VorULong getOffset() const { return fOffset; }
  CVorContainerStream* getStream() const { return fStream; }
  CVorIOState* getFirstIOState() const { return fFirstIOState; }
  uint8_t* getData() { return fData; }
  const uint8_t* getData() const { return fData; }

  static bool TestBit(const VorULong* bits, VorLong granule) {
    return (bits[granule >> 5] >> (granule & 31)) & 1u;
  }

  // --- fields ----------------------------------------------------------------
  CVorIOBlock* fNext = nullptr;          // queue neighbour toward the MRU end
  CVorIOBlock* fPrev = nullptr;          // queue neighbour toward the LRU end
  CVorIOBlock* fNextInStream = nullptr;  // next block of the owner, ascending offset
  CVorIOState* fFirstIOState = nullptr;  // cursors using the block (linked through them)
  bool fWholeValid = false;
  VorULong fValidBits[kVorGranuleWords];
  bool fDirty = false;
  VorULong fDirtyBits[kVorGranuleWords];
  // The owner's search tree (a treap by offset, heap-ordered by a hash of
  // the offset): the blocks at lower and at higher offsets. Beside the
  // offset, so that a search step reads one cache line of the block.
  CVorIOBlock* fLowerInStream = nullptr;
  CVorIOBlock* fHigherInStream = nullptr;
  CVorIOBlock* fNextInBucket = nullptr;  // the owner's next block in the same hash bucket
  VorULong fOffset = 0;                   // file offset, a multiple of 4096
  CVorContainerStream* fStream = nullptr;  // owner, null for a free block
  uint8_t fData[kVorIOBlockSize];
  bool fWriteFailed = false;  // the last write-back failed (in memory only)

 private:
  void clearDirty();
  // fill() for a dirty block at offset 0.
  void fillAroundDirty();
  // Writes granules [first, last] back in one transfer.
  void writeRun(VorLong first, VorLong last);
};

// The queue of every block of the cache, in use or free: head is the least
// recently used block, tail the most recently used one.
class CVorIOBlockQueue {
 public:
  // An empty queue, then allocateBlocks(count).
  explicit CVorIOBlockQueue(VorLong count);
  CVorIOBlockQueue(const CVorIOBlockQueue&) = delete;
  CVorIOBlockQueue& operator=(const CVorIOBlockQueue&) = delete;
  // Deletes every block without writing anything back: streams must have
  // been closed (their blocks dumped) before. Blocks still owned are taken
  // off their streams' lists first, so no stream keeps a dangling block.
  ~CVorIOBlockQueue();

  // Creates up to `count` blocks at the LRU end; a block the system cannot
  // supply ends the loop quietly. Answers the number really added.
  VorLong allocateBlocks(VorLong count);
  // Takes up to `count` LRU blocks (recycled first) and deletes them, but
  // never the last block: the cache needs one. Answers the number freed.
  VorLong deallocateBlocks(VorLong count);
  // Answers the LRU block as a free block, out of the queue; blocks whose
  // last write-back failed, and dirty blocks at offset 0 (a database's
  // header, written last), are passed over while another block can serve.
  // An owned block is recycled first while it is still queued. When its
  // write-back fails the failure passes to this caller and the block, still
  // owned and dirty, moves to the MRU end: the next request takes another
  // block, so one failing file does not stall every stream, and the block
  // waits for its own stream's flush or close. When every block is passed
  // over and `mayGrow`, a new block serves instead (the cache grows by one)
  // unless the system has none; only then is the LRU block taken whatever
  // it holds. Fails with "No I/O block available!" when the queue is empty.
  CVorIOBlock* removeLRUBlock(bool mayGrow = true);
  // Takes the block out of the queue; false when it was not in it.
  bool removeBlock(CVorIOBlock* block);
  // Puts the block at the MRU end (nothing for null).
  void addMRUBlock(CVorIOBlock* block);
  // Puts the block at the LRU end (nothing for null).
  void addLRUBlock(CVorIOBlock* block);
  // Moves a queued block to the MRU end.
  void touchBlock(CVorIOBlock* block);

  CVorIOBlock* getLRUBlock() const { return fHead; }
  CVorIOBlock* getMRUBlock() const { return fTail; }
  VorLong getBlockCount() const { return fCount; }

 private:
  bool contains(const CVorIOBlock* block) const;

  CVorIOBlock* fHead = nullptr;  // least recently used
  CVorIOBlock* fTail = nullptr;  // most recently used
  VorLong fCount = 0;
};

// The blocks one container stream owns, ascending by file offset: a list
// (getFirst, fNextInStream) in that order, a search tree over the same
// blocks for the ordered lookups (where a block goes, the first one at or
// above an offset) and a hash table by offset for findBlock, which every
// cursor's move to another block asks. The table grows with the list; when
// the system has no memory for a larger one it keeps the one it has (or,
// without any, findBlock asks the tree): the answers are the same, only
// slower. What a caller must guarantee: a block's
// offset does not change while it is on the list, and a stream holds at
// most one block per offset (a second one at an offset would be listed
// before the first and found instead of it).
class CVorIOBlockList {
 public:
  explicit CVorIOBlockList(CVorContainerStream* stream) : fStream(stream) {}
  ~CVorIOBlockList();
  CVorIOBlockList(const CVorIOBlockList&) = delete;
  CVorIOBlockList& operator=(const CVorIOBlockList&) = delete;

  // Inserts in ascending offset order.
  void addBlock(CVorIOBlock* block);
  // The block with exactly that offset, or null.
  CVorIOBlock* findBlock(VorULong offset) const;
  CVorIOBlock* getFirst() const { return fFirst; }
  // Takes the block off the list; false when it was not on it.
  bool removeBlock(CVorIOBlock* block);
  // Flushes every block at or above file offset `from` in ascending offset
  // order; survives a list that changes under it.
  void flush(VorULong from = 0) const;
  // Every block whose offset lies in [first, last] (unsigned, inclusive) is
  // recycled (written back, cursors detached, taken off the list) and put at
  // the MRU end of the queue as a free block; the block at offset 0 last,
  // after a sync of the others when both had something to write.
  void dumpBlocks(VorULong first, VorULong last);
  // Sets to 0 every byte of the stream's blocks at or past file offset
  // `length`; bits and cursors stay. For a cut of the real length.
  void clipBlocks(VorULong length);
  // Disowns every block without writing anything back (cursors detached);
  // the blocks stay queued as free blocks. For a stream that is destroyed
  // with blocks it could not write back.
  void dropBlocks();

 private:
  // dumpBlocks over [first, last] in ascending offset order.
  void dumpRange(VorULong first, VorULong last);
  // The first block whose offset is >= `offset`, or null.
  CVorIOBlock* firstAtOrAbove(VorULong offset) const;
  // The last block whose offset is < `offset`, or null.
  CVorIOBlock* lastBelow(VorULong offset) const;
  // A chain of the hash table: its first block and that block's offset
  // (when there is one), so that a find compares without reading the block.
  struct Bucket {
    CVorIOBlock* first;
    VorULong offset;
  };
  // The hash table's bucket of `offset` (fBucketCount is a power of 2).
  Bucket& bucket(VorULong offset) const {
    return fBuckets[(offset / kVorIOBlockSize) & (fBucketCount - 1)];
  }
  // Puts `block` first in its bucket.
  void hashBlock(CVorIOBlock* block);
  // Doubles the table once the list holds more blocks than it has buckets.
  void growTable();

  CVorIOBlock* fFirst = nullptr;
  CVorIOBlock* fRoot = nullptr;  // the search tree
  Bucket* fBuckets = nullptr;  // the hash table, null until the first block
  VorULong fBucketCount = 0;
  VorULong fCount = 0;  // blocks on the list
  CVorContainerStream* fStream;
  VorULong fChanges = 0;  // bumped by every add and remove
};

// The process-wide cache, null before start-up and after the environment's
// complete clean-up.
extern CVorIOBlockQueue* gVorIOBlockQueue;

// Start-up and environment seams (runtime/VorEnvironmentSeams.h).
// Creates gVorIOBlockQueue with `blockCount` blocks (at least 1); nothing
// when it exists.
void VorCreateIOBlockQueue(VorLong blockCount);
// Deletes gVorIOBlockQueue (nothing is written back) and sets it null;
// nothing when it is null.
void VorDestroyIOBlockQueue();
// gVorIOBlockQueue->allocateBlocks / deallocateBlocks; 0 without a queue.
VorLong VorAllocateIOBlocks(VorLong count);
VorLong VorDeallocateIOBlocks(VorLong count);

#endif  // VOR_STORAGE_VORIOBLOCK_H
