// VorIOBlock.cpp: blocks, the LRU queue and the per-stream block lists.
#include "storage/VorIOBlock.h"

#include <cstring>
#include <new>

#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"

CVorIOBlockQueue* gVorIOBlockQueue = nullptr;

namespace {

// Sets or clears granules [first, last] of a 512-bit map.
void SetRange(VorULong* bits, VorLong first, VorLong last) {
  for (VorLong g = first; g <= last; ++g) bits[g >> 5] |= VorULong(1) << (g & 31);
}
void ClearRange(VorULong* bits, VorLong first, VorLong last) {
  for (VorLong g = first; g <= last; ++g) bits[g >> 5] &= ~(VorULong(1) << (g & 31));
}
bool AnyBit(const VorULong* bits) {
  for (int w = 0; w < kVorGranuleWords; ++w)
    if (bits[w] != 0) return true;
  return false;
}

}  // namespace

// --- CVorIOBlock ---------------------------------------------------------------

CVorIOBlock::CVorIOBlock() {
  std::memset(fValidBits, 0, sizeof fValidBits);
  std::memset(fDirtyBits, 0, sizeof fDirtyBits);
  std::memset(fData, 0, sizeof fData);
}

void CVorIOBlock::IVorIOBlock() {
  fNextInStream = nullptr;
  fLowerInStream = nullptr;
  fHigherInStream = nullptr;
  fNextInBucket = nullptr;
  fWholeValid = false;
  std::memset(fValidBits, 0, sizeof fValidBits);
  clearDirty();
  fOffset = 0;
  fStream = nullptr;
  fWriteFailed = false;
}

void CVorIOBlock::clearDirty() {
  fDirty = false;
  std::memset(fDirtyBits, 0, sizeof fDirtyBits);
}

void CVorIOBlock::setValid(bool valid) {
  fWholeValid = valid;
  if (!valid) std::memset(fValidBits, 0, sizeof fValidBits);
}

void CVorIOBlock::setValidAtOffset(VorLong offset) {
  VorLong g = offset / kVorGranuleSize;
  fValidBits[g >> 5] |= VorULong(1) << (g & 31);
}

void CVorIOBlock::setDirtyBits(VorLong first, VorLong last) {
  SetRange(fDirtyBits, first / kVorGranuleSize, last / kVorGranuleSize);
  fDirty = true;
}

bool CVorIOBlock::isValidAtOffset(VorLong offset) const {
  if (fWholeValid) return true;
  VorLong g = offset / kVorGranuleSize;
  if (TestBit(fValidBits, g) || TestBit(fDirtyBits, g)) return true;
  CVorIOState* current = CVorIOState::FIOState;
  return current != nullptr && current->isWritingToOffset(this, offset);
}

void CVorIOBlock::fill() {
  if (fOffset == 0 && fStream != nullptr) {
    for (CVorIOState* s = fFirstIOState; s != nullptr; s = s->getNextOnBlock()) s->updateDirtyBits();
    if (fDirty) {
      fillAroundDirty();
      return;
    }
  }
  flush();
  VorULong real = fStream->getRealLength();
  VorULong present = 0;
  if (real > fOffset) present = real - fOffset < kVorIOBlockSize ? real - fOffset : kVorIOBlockSize;
  if (present > 0) {
    try {
      fStream->reallyReadChunk(fData, fOffset, VorLong(present));
    } catch (...) {
      abandon();  // a block whose read failed holds nothing trustworthy
      throw;
    }
  }
  // Past the end of the file there is nothing but zeros, whatever the block
  // held for its previous owner.
  if (present < kVorIOBlockSize) std::memset(fData + present, 0, kVorIOBlockSize - present);
  setValid(true);
}

// The first block of a stream holds a database's header, which a commit
// writes last: filling it must not write it back early. The file's bytes
// go only where the block holds nothing of its own (granules neither valid
// nor dirty); the dirty granules stay dirty for the flush. A failed read
// leaves the block as it was, its dirty granules with it.
void CVorIOBlock::fillAroundDirty() {
  uint8_t file[kVorIOBlockSize];
  VorULong real = fStream->getRealLength();
  VorULong present = real > fOffset ? (real - fOffset < kVorIOBlockSize ? real - fOffset : kVorIOBlockSize) : 0;
  if (present > 0) fStream->reallyReadChunk(file, fOffset, VorLong(present));
  if (present < kVorIOBlockSize) std::memset(file + present, 0, kVorIOBlockSize - present);
  for (VorLong g = 0; g < kVorGranulesPerBlock; ++g) {
    if (fWholeValid || TestBit(fValidBits, g) || TestBit(fDirtyBits, g)) continue;
    std::memcpy(fData + g * kVorGranuleSize, file + g * kVorGranuleSize, size_t(kVorGranuleSize));
  }
  setValid(true);
}

// Write-back of a block:
//  1. every cursor on the block records its pending dirty bits;
//  2. granules at or past the owner's real length (rounded up to 8) are
//     never written: their dirty bits are dropped;
//  3. dirty granules become valid; 512 valid granules make the block
//     whole-valid;
//  4. a whole-valid block is written in one run from its first to its last
//     dirty granule; otherwise each maximal stretch of valid granules is
//     written from its first to its last dirty granule, and granules that are
//     not valid are never written.
void CVorIOBlock::flush() {
  if (fStream == nullptr) {
    clearDirty();
    return;
  }
  for (CVorIOState* s = fFirstIOState; s != nullptr; s = s->getNextOnBlock()) s->updateDirtyBits();

  VorULong real = fStream->getRealLength();
  if (fOffset >= real) {
    clearDirty();
  } else if (real - fOffset < kVorIOBlockSize) {
    VorLong firstGone = VorLong((real - fOffset + kVorGranuleSize - 1) / kVorGranuleSize);
    if (firstGone < kVorGranulesPerBlock) ClearRange(fDirtyBits, firstGone, kVorGranulesPerBlock - 1);
    fDirty = fDirty && AnyBit(fDirtyBits);
  }
  if (!fDirty) {
    fWriteFailed = false;
    return;
  }
  fDirty = false;

  if (!fWholeValid) {
    bool all = true;
    for (int w = 0; w < kVorGranuleWords; ++w) {
      fValidBits[w] |= fDirtyBits[w];
      all = all && fValidBits[w] == 0xFFFFFFFFu;
    }
    if (all) fWholeValid = true;
  }

  // A whole-valid block is one stretch of valid granules.
  auto valid = [this](VorLong g) { return fWholeValid || TestBit(fValidBits, g); };
  try {
    VorLong g = 0;
    while (g < kVorGranulesPerBlock) {
      if (!valid(g)) {
        ++g;
        continue;
      }
      VorLong first = -1, last = -1;
      for (; g < kVorGranulesPerBlock && valid(g); ++g) {
        if (!TestBit(fDirtyBits, g)) continue;
        if (first < 0) first = g;
        last = g;
      }
      if (first >= 0) writeRun(first, last);
    }
  } catch (...) {
    // The runs not written keep their dirty bits for a later attempt.
    fDirty = true;
    fWriteFailed = true;
    throw;
  }
  fWriteFailed = false;
}

void CVorIOBlock::writeRun(VorLong first, VorLong last) {
  VorLong start = first * kVorGranuleSize;
  VorLong length = (last - first + 1) * kVorGranuleSize;
  fStream->reallyWriteChunk(fData + start, fOffset + VorULong(start), length);
  ClearRange(fDirtyBits, first, last);
}

void CVorIOBlock::recycle() {
  if (fStream != nullptr) fStream->releaseIOBlock(this);
  IVorIOBlock();
}

void CVorIOBlock::abandon() {
  if (fStream != nullptr) {
    fStream->detachIOBlock(this);
    fStream->getBlockList().removeBlock(this);
  }
  IVorIOBlock();
}

void CVorIOBlock::addIOState(CVorIOState* state) {
  state->setNextOnBlock(fFirstIOState);
  fFirstIOState = state;
}

void CVorIOBlock::removeIOState(CVorIOState* state) {
  if (fFirstIOState == state) {
    fFirstIOState = state->getNextOnBlock();
  } else {
    for (CVorIOState* s = fFirstIOState; s != nullptr; s = s->getNextOnBlock()) {
      if (s->getNextOnBlock() == state) {
        s->setNextOnBlock(state->getNextOnBlock());
        break;
      }
    }
  }
  state->setNextOnBlock(nullptr);
}

// --- CVorIOBlockQueue ----------------------------------------------------------

CVorIOBlockQueue::CVorIOBlockQueue(VorLong count) { allocateBlocks(count); }

CVorIOBlockQueue::~CVorIOBlockQueue() {
  CVorIOBlock* b = fHead;
  while (b != nullptr) {
    CVorIOBlock* next = b->fNext;
    // A stream that outlives the cache must not keep pointers to its
    // blocks; their unwritten data is lost, as destroying the cache says.
    b->abandon();
    delete b;
    b = next;
  }
}

VorLong CVorIOBlockQueue::allocateBlocks(VorLong count) {
  VorLong added = 0;
  for (; added < count; ++added) {
    CVorIOBlock* block = new (std::nothrow) CVorIOBlock();
    if (block == nullptr) break;
    addLRUBlock(block);
  }
  return added;
}

VorLong CVorIOBlockQueue::deallocateBlocks(VorLong count) {
  VorLong freed = 0;
  for (; freed < count && fCount > 1; ++freed) delete removeLRUBlock(false);
  return freed;
}

CVorIOBlock* CVorIOBlockQueue::removeLRUBlock(bool mayGrow) {
  if (fHead == nullptr) VorFail("No I/O block available!");
  // A block whose write-back failed waits for its own stream's flush or
  // close while any other block can serve; so does a stream's dirty first
  // block, which holds a database's header: written back before the rest it
  // would let a commit cut short point at records not yet written (the
  // flush writes it last, see CVorContainerStream::flush).
  CVorIOBlock* block = fHead;
  while (block != nullptr && (block->fWriteFailed || (block->fOffset == 0 && block->fDirty))) block = block->fNext;
  // Every block is taken: rather than write a dirty first block back early
  // (on a one-block cache, for instance), the cache grows by a block.
  if (block == nullptr && mayGrow && !fHead->fWriteFailed && allocateBlocks(1) == 1) block = fHead;
  if (block == nullptr) block = fHead;
  // Recycled while still queued: a failing write-back leaves it queued,
  // owned and dirty, at the other end for a later attempt.
  if (block->fStream != nullptr) {
    try {
      block->recycle();
    } catch (...) {
      touchBlock(block);
      throw;
    }
  }
  removeBlock(block);
  return block;
}

bool CVorIOBlockQueue::contains(const CVorIOBlock* block) const {
  return block->fPrev != nullptr || block->fNext != nullptr || fHead == block;
}

bool CVorIOBlockQueue::removeBlock(CVorIOBlock* block) {
  if (block == nullptr || !contains(block)) return false;
  if (block->fPrev != nullptr)
    block->fPrev->fNext = block->fNext;
  else
    fHead = block->fNext;
  if (block->fNext != nullptr)
    block->fNext->fPrev = block->fPrev;
  else
    fTail = block->fPrev;
  block->fPrev = block->fNext = nullptr;
  --fCount;
  return true;
}

void CVorIOBlockQueue::addMRUBlock(CVorIOBlock* block) {
  if (block == nullptr) return;
  block->fNext = nullptr;
  block->fPrev = fTail;
  if (fTail != nullptr)
    fTail->fNext = block;
  else
    fHead = block;
  fTail = block;
  ++fCount;
}

void CVorIOBlockQueue::addLRUBlock(CVorIOBlock* block) {
  if (block == nullptr) return;
  block->fPrev = nullptr;
  block->fNext = fHead;
  if (fHead != nullptr)
    fHead->fPrev = block;
  else
    fTail = block;
  fHead = block;
  ++fCount;
}

void CVorIOBlockQueue::touchBlock(CVorIOBlock* block) {
  if (block == nullptr || block == fTail || !contains(block)) return;
  removeBlock(block);
  addMRUBlock(block);
}

// --- CVorIOBlockList -----------------------------------------------------------

namespace {

// The tree of a stream's blocks is a treap: a search tree by offset whose
// nodes are also heap-ordered by a priority drawn from the offset, which
// keeps its depth logarithmic in the number of blocks whatever order they
// come in (a stream reads its file in any order). The priority is a hash,
// so the tree's shape depends only on the offsets it holds.
VorULong Priority(const CVorIOBlock* block) {
  uint64_t x = uint64_t(block->fOffset) + 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return VorULong(x ^ (x >> 31));
}

// Splits `tree` into the blocks below `offset` and those at or above it.
void Split(CVorIOBlock* tree, VorULong offset, CVorIOBlock*& below, CVorIOBlock*& rest) {
  if (tree == nullptr) {
    below = rest = nullptr;
  } else if (tree->fOffset < offset) {
    Split(tree->fHigherInStream, offset, tree->fHigherInStream, rest);
    below = tree;
  } else {
    Split(tree->fLowerInStream, offset, below, tree->fLowerInStream);
    rest = tree;
  }
}

// Joins two trees, every offset of `low` at or below every one of `high`.
CVorIOBlock* Merge(CVorIOBlock* low, CVorIOBlock* high) {
  if (low == nullptr) return high;
  if (high == nullptr) return low;
  if (Priority(low) >= Priority(high)) {
    low->fHigherInStream = Merge(low->fHigherInStream, high);
    return low;
  }
  high->fLowerInStream = Merge(low, high->fLowerInStream);
  return high;
}

// Takes `block` out of `tree` (whose blocks all have its offset); false
// when it is not there.
bool Unlink(CVorIOBlock*& tree, CVorIOBlock* block) {
  if (tree == nullptr) return false;
  if (tree == block) {
    tree = Merge(block->fLowerInStream, block->fHigherInStream);
    block->fLowerInStream = block->fHigherInStream = nullptr;
    return true;
  }
  return Unlink(tree->fLowerInStream, block) || Unlink(tree->fHigherInStream, block);
}

}  // namespace

CVorIOBlockList::~CVorIOBlockList() { delete[] fBuckets; }

void CVorIOBlockList::hashBlock(CVorIOBlock* block) {
  Bucket& in = bucket(block->fOffset);
  block->fNextInBucket = in.first;
  in.first = block;
  in.offset = block->fOffset;
}

void CVorIOBlockList::growTable() {
  if (fCount <= fBucketCount || fBucketCount > 0x40000000u) return;
  const VorULong count = fBucketCount == 0 ? 16 : fBucketCount * 2;
  Bucket* buckets = new (std::nothrow) Bucket[count]();
  if (buckets == nullptr) return;  // the table it has (or the tree) still answers
  delete[] fBuckets;
  fBuckets = buckets;
  fBucketCount = count;
  // Each block goes to the end of its bucket, so that a bucket runs in
  // list order, as blocks put first as they come would leave it.
  for (CVorIOBlock* b = fFirst; b != nullptr; b = b->fNextInStream) {
    Bucket& in = bucket(b->fOffset);
    CVorIOBlock** end = &in.first;
    while (*end != nullptr) end = &(*end)->fNextInBucket;
    b->fNextInBucket = nullptr;
    *end = b;
    in.offset = in.first->fOffset;
  }
}

void CVorIOBlockList::addBlock(CVorIOBlock* block) {
  // Listed after the last block below its offset, so before any other at
  // the same offset, as in the tree.
  CVorIOBlock* before = lastBelow(block->fOffset);
  CVorIOBlock** link = before != nullptr ? &before->fNextInStream : &fFirst;
  block->fNextInStream = *link;
  *link = block;
  CVorIOBlock* below = nullptr;
  CVorIOBlock* rest = nullptr;
  Split(fRoot, block->fOffset, below, rest);
  block->fLowerInStream = block->fHigherInStream = nullptr;
  fRoot = Merge(Merge(below, block), rest);
  ++fCount;
  block->fNextInBucket = nullptr;
  const VorULong buckets = fBucketCount;
  growTable();
  // A new table holds every listed block, this one too.
  if (fBucketCount == buckets && fBuckets != nullptr) hashBlock(block);
  ++fChanges;
}

CVorIOBlock* CVorIOBlockList::findBlock(VorULong offset) const {
  if (fBuckets == nullptr) {
    CVorIOBlock* b = firstAtOrAbove(offset);
    return b != nullptr && b->fOffset == offset ? b : nullptr;
  }
  // A bucket may hold two blocks at one offset only when a caller broke
  // the one-block-per-offset rule; the one added last is found, as the
  // list and the tree would find it.
  // The bucket's own copy of its first block's offset answers nearly every
  // find without reading the block (a cache miss at a cache of many blocks).
  const Bucket& in = bucket(offset);
  if (in.first == nullptr || in.offset == offset) return in.first;
  for (CVorIOBlock* b = in.first->fNextInBucket; b != nullptr; b = b->fNextInBucket)
    if (b->fOffset == offset) return b;
  return nullptr;
}

bool CVorIOBlockList::removeBlock(CVorIOBlock* block) {
  if (block == nullptr) return false;
  const VorULong offset = block->fOffset;
  CVorIOBlock* below = nullptr;
  CVorIOBlock* rest = nullptr;
  CVorIOBlock* same = nullptr;
  CVorIOBlock* above = nullptr;
  Split(fRoot, offset, below, rest);
  // Offsets are multiples of the block size: offset + 1 cannot wrap.
  Split(rest, offset + 1, same, above);
  const bool found = Unlink(same, block);
  fRoot = Merge(Merge(below, same), above);
  if (!found) return false;
  CVorIOBlock* before = lastBelow(offset);
  CVorIOBlock** link = before != nullptr ? &before->fNextInStream : &fFirst;
  while (*link != block) link = &(*link)->fNextInStream;
  *link = block->fNextInStream;
  block->fNextInStream = nullptr;
  if (fBuckets != nullptr) {
    Bucket& bucketOf = bucket(offset);
    CVorIOBlock** in = &bucketOf.first;
    while (*in != nullptr && *in != block) in = &(*in)->fNextInBucket;
    if (*in == block) *in = block->fNextInBucket;
    if (bucketOf.first != nullptr) bucketOf.offset = bucketOf.first->fOffset;
  }
  block->fNextInBucket = nullptr;
  --fCount;
  ++fChanges;
  return true;
}

CVorIOBlock* CVorIOBlockList::firstAtOrAbove(VorULong offset) const {
  CVorIOBlock* found = nullptr;
  for (CVorIOBlock* b = fRoot; b != nullptr;) {
    if (b->fOffset >= offset) {
      found = b;
      b = b->fLowerInStream;
    } else {
      b = b->fHigherInStream;
    }
  }
  return found;
}

CVorIOBlock* CVorIOBlockList::lastBelow(VorULong offset) const {
  CVorIOBlock* found = nullptr;
  for (CVorIOBlock* b = fRoot; b != nullptr;) {
    if (b->fOffset < offset) {
      found = b;
      b = b->fHigherInStream;
    } else {
      b = b->fLowerInStream;
    }
  }
  return found;
}

void CVorIOBlockList::flush(VorULong from) const {
  CVorIOBlock* b = firstAtOrAbove(from);
  while (b != nullptr) {
    VorULong offset = b->fOffset;
    VorULong changes = fChanges;
    b->flush();
    // When the list changed under the flush, go on after the last offset.
    b = fChanges == changes ? b->fNextInStream : firstAtOrAbove(offset + 1);
  }
}

void CVorIOBlockList::dumpBlocks(VorULong first, VorULong last) {
  // The first block last, as in the stream's flush: after the others and,
  // when both hold something to write, a sync of them.
  CVorIOBlock* head = first == 0 ? findBlock(0) : nullptr;
  if (head == nullptr || last < kVorIOBlockSize) {
    dumpRange(first, last);
    return;
  }
  bool others = false;
  for (CVorIOBlock* b = firstAtOrAbove(kVorIOBlockSize); b != nullptr && b->fOffset <= last; b = b->fNextInStream)
    others = others || b->isDirty() || b->getFirstIOState() != nullptr;
  const bool headOwes = head->isDirty() || head->getFirstIOState() != nullptr;
  dumpRange(kVorIOBlockSize, last);
  if (others && headOwes) fStream->syncToDevice();
  dumpRange(0, 0);
}

void CVorIOBlockList::dumpRange(VorULong first, VorULong last) {
  CVorIOBlock* b = firstAtOrAbove(first);
  while (b != nullptr && b->fOffset <= last) {
    VorULong offset = b->fOffset;
    CVorIOBlock* next = b->fNextInStream;
    VorULong changes = fChanges;
    b->recycle();  // written back, cursors detached, off this list
    if (gVorIOBlockQueue != nullptr) gVorIOBlockQueue->touchBlock(b);
    b = fChanges == changes + 1 ? next : firstAtOrAbove(offset + 1);
  }
}

void CVorIOBlockList::clipBlocks(VorULong length) {
  for (CVorIOBlock* b = firstAtOrAbove(length & ~kVorIOBlockMask); b != nullptr; b = b->fNextInStream) {
    VorULong from = length > b->fOffset ? length - b->fOffset : 0;
    std::memset(b->fData + from, 0, kVorIOBlockSize - from);
  }
}

void CVorIOBlockList::dropBlocks() {
  fRoot = nullptr;  // every block's tree and bucket links are reset below
  for (VorULong i = 0; i < fBucketCount; ++i) fBuckets[i] = Bucket();
  fCount = 0;
  while (fFirst != nullptr) {
    CVorIOBlock* b = fFirst;
    fStream->detachIOBlock(b);
    fFirst = b->fNextInStream;
    b->IVorIOBlock();
    ++fChanges;
  }
}

// --- the process-wide queue ------------------------------------------------------

void VorCreateIOBlockQueue(VorLong blockCount) {
  if (gVorIOBlockQueue != nullptr) return;
  gVorIOBlockQueue = new CVorIOBlockQueue(blockCount < 1 ? 1 : blockCount);
}

void VorDestroyIOBlockQueue() {
  delete gVorIOBlockQueue;
  gVorIOBlockQueue = nullptr;
}

VorLong VorAllocateIOBlocks(VorLong count) {
  return gVorIOBlockQueue != nullptr ? gVorIOBlockQueue->allocateBlocks(count) : 0;
}

VorLong VorDeallocateIOBlocks(VorLong count) {
  return gVorIOBlockQueue != nullptr ? gVorIOBlockQueue->deallocateBlocks(count) : 0;
}
