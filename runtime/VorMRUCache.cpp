#include "runtime/VorMRUCache.h"

void* CVorMRUCacheBase::getEntryObject(CVorCacheEntry* entry) const {
  CVorRefCnt* object = static_cast<CVorMRUEntry*>(entry)->fObject.get();
  return object;
}

void CVorMRUCacheBase::useObject(CVorRefCntID* object) {
  if (object == nullptr || fHead == nullptr) return;
  if (CVorCacheEntry* entry = findEntryByObject(object)) {
    promoteEntry(static_cast<CVorMRUEntry*>(entry));
    return;
  }
  CVorMRUEntry* free = nullptr;
  if (fCount < fCapacity) {
    // Entries in use come first, so the first empty one follows them.
    CVorCacheEntry* entry = fHead;
    do {
      if (static_cast<CVorMRUEntry*>(entry)->fObject.get() == nullptr) {
        free = static_cast<CVorMRUEntry*>(entry);
        break;
      }
      entry = entry->fNext;
    } while (entry != fHead);
  }
  if (free == nullptr) {
    // Full: the least recently used entry becomes the head by turning the
    // ring one step back. The ring is in order before the old object goes,
    // since its destruction may reach this cache again.
    fHead = fHead->fPrev;
    static_cast<CVorMRUEntry*>(fHead)->fObject = object;
    return;
  }
  ++fCount;
  promoteEntry(free);
  free->fObject = object;
}

CVorRefCntID* CVorMRUCacheBase::findObjectByID(VorLong id) {
  CVorMRUEntry* entry = findEntryByID(id);
  if (entry == nullptr) return nullptr;
  promoteEntry(entry);
  return entry->fObject.get();
}

CVorMRUEntry* CVorMRUCacheBase::findEntryByID(VorLong id) const {
  CVorCacheEntry* entry = fHead;
  for (VorLong i = 0; i < fCount && entry != nullptr; ++i, entry = entry->fNext) {
    CVorRefCntID* object = static_cast<CVorMRUEntry*>(entry)->fObject.get();
    if (object != nullptr && object->getID() == id) return static_cast<CVorMRUEntry*>(entry);
  }
  return nullptr;
}

void CVorMRUCacheBase::forgetObject(CVorRefCntID* object) {
  if (object == nullptr) return;
  CVorCacheEntry* found = findEntryByObject(object);
  if (found == nullptr) return;
  CVorMRUEntry* entry = static_cast<CVorMRUEntry*>(found);
  // Keep the object alive until the ring is in order again.
  TVorSwizzler<CVorRefCntID> released = entry->fObject;
  entry->fObject = nullptr;
  --fCount;
  if (entry == fHead) {
    fHead = entry->fNext;
  } else if (entry != fHead->fPrev) {
    Unlink(entry);
    LinkBefore(entry, fHead);
  }
}

void CVorMRUCacheBase::promoteEntry(CVorMRUEntry* entry) {
  if (entry == nullptr || entry == fHead) return;
  Unlink(entry);
  LinkBefore(entry, fHead);
  fHead = entry;
}

void CVorMRUCacheBase::clear() {
  VorLong inUse = fCount;
  fCount = 0;
  CVorCacheEntry* entry = fHead;
  for (VorLong i = 0; i < inUse && entry != nullptr; ++i) {
    CVorCacheEntry* next = entry->fNext;
    static_cast<CVorMRUEntry*>(entry)->fObject = nullptr;
    entry = next;
  }
}

CVorMetaCache::CVorMetaCache() : CVorMRUCacheBase(&fEntries[0], kEntries) {
  for (VorLong i = 0; i < kEntries; ++i) {
    fEntries[i].fNext = &fEntries[(i + 1) % kEntries];
    fEntries[i].fPrev = &fEntries[(i + kEntries - 1) % kEntries];
  }
}

CVorMetaCache::~CVorMetaCache() { clear(); }
