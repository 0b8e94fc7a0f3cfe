// VorKeyPool.cpp: pools of the pooled key classes, made on first use.
#include "query/VorKeyPool.h"

#include "runtime/VorError.h"

// Puts one lazily made block pool behind a key class. alloc and free both pass fBlockSize and not
// the requested size, so blocks stay interchangeable between classes that share the pool. The use
// count decides only when kept blocks are released.
CVorPoolBase& CVorKeyPool::pool() {
  if (fPool == nullptr) fPool = new CVorPoolBase(fBlockSize, kCapacity);
  return *fPool;
}

void* CVorKeyPool::alloc(std::size_t size) {
  if (size > fBlockSize) VorFail("Key too large for its pool!");
  return pool().alloc(static_cast<unsigned int>(fBlockSize));
}

void CVorKeyPool::free(void* block) {
  if (block != nullptr) pool().free(block, static_cast<unsigned int>(fBlockSize));
}

void CVorKeyPool::clear() {
  if (fPool != nullptr) fPool->clear();
}

void CVorKeyPool::raiseUse() {
  if (++fUseCount == 1) pool();
}

void CVorKeyPool::lowerUse() {
  // Tested before the decrement, so the count itself never goes below zero.
  if (fUseCount <= 0) VorFail("Key pool use count below zero!");
  if (--fUseCount == 0) clear();
}
