/*
 * Freed blocks wait in a circular ring whose head is the oldest: free links a block in just before
 * the head, and alloc takes the head off. The links sit in a header ahead of the caller's bytes,
 * and both methods convert between the two addresses. The count bounds the walks, since a
 * non-empty ring never reaches null, and tells free whether to keep a block.
 */
#include "runtime/VorCache.h"

#include <cstdlib>

#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"

static_assert(CVorPoolBase::kHeaderSize >= sizeof(CVorCacheEntry), "the header holds both links");
static_assert(CVorPoolBase::kHeaderSize % alignof(std::max_align_t) == 0,
              "handed-out addresses keep the system allocator's alignment");

CVorCacheEntry* CVorCacheBase::findEntryByObject(CVorRefCnt* object) const {
  CVorCacheEntry* entry = fHead;
  // The null test matters for an empty ring, above all after finalize(), when the count equals the
  // capacity but the head is null.
  for (VorLong i = 0; i < fCount && entry != nullptr; ++i, entry = entry->fNext) {
    if (getEntryObject(entry) == static_cast<void*>(object)) return entry;
  }
  return nullptr;
}

void CVorCacheBase::LinkBefore(CVorCacheEntry* entry, CVorCacheEntry* before) {
  entry->fNext = before;
  // The old predecessor must be read before `before->fPrev` is overwritten below.
  entry->fPrev = before->fPrev;
  before->fPrev->fNext = entry;
  before->fPrev = entry;
}

void CVorCacheBase::Unlink(CVorCacheEntry* entry) {
  entry->fPrev->fNext = entry->fNext;
  entry->fNext->fPrev = entry->fPrev;
}

CVorPoolBase::~CVorPoolBase() { finalize(); }

void* CVorPoolBase::alloc(unsigned int size) {
  CVorCacheEntry* block = fHead;
  if (block != nullptr) {
    // The head is the block freed longest ago.
    if (block->fNext == block) {
      fHead = nullptr;
    } else {
      fHead = block->fNext;
      Unlink(block);
    }
    --fCount;
  } else {
    std::size_t bytes = size < fBlockSize ? fBlockSize : size;
    bytes += kHeaderSize;
    void* memory = systemAllocate(bytes);
    if (memory == nullptr) {
      // Capped so that the cast to VorLong cannot turn a huge size negative.
      CVorRecyclable::Recycle(static_cast<VorLong>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes));
      memory = systemAllocate(bytes);
      if (memory == nullptr) VorFail("Out of memory!");
    }
    block = static_cast<CVorCacheEntry*>(memory);
  }
  block->fNext = block;
  block->fPrev = block;
  return getEntryObject(block);
}

void CVorPoolBase::free(void* memory, unsigned int /*size*/) {
  if (memory == nullptr) return;
  CVorCacheEntry* block =
      reinterpret_cast<CVorCacheEntry*>(static_cast<char*>(memory) - kHeaderSize);
  // Also true for a finalized pool, whose count was set to the capacity.
  if (fCount >= fCapacity) {
    systemFree(block);
    return;
  }
  if (fHead == nullptr) {
    block->fNext = block;
    block->fPrev = block;
    fHead = block;
  } else {
    LinkBefore(block, fHead);
  }
  ++fCount;
}

void CVorPoolBase::clear() {
  CVorCacheEntry* block = fHead;
  for (VorLong i = 0; i < fCount && block != nullptr; ++i) {
    // Read before the block is freed, as the link lies inside it.
    CVorCacheEntry* next = block->fNext;
    systemFree(block);
    block = next;
  }
  fHead = nullptr;
  fCount = 0;
}

void CVorPoolBase::finalize() {
  clear();
  // alloc leaves this count alone while the head is null, but a later clear() resets it to 0 and
  // the pool keeps blocks again.
  fCount = fCapacity;
}

void* CVorPoolBase::getEntryObject(CVorCacheEntry* entry) const {
  return reinterpret_cast<char*>(entry) + kHeaderSize;
}

void* CVorPoolBase::systemAllocate(std::size_t bytes) { return std::malloc(bytes); }

void CVorPoolBase::systemFree(void* block) { std::free(block); }
