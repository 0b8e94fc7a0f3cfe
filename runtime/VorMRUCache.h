// VorMRUCache.h: caches of the most recently used counted objects with IDs.
//
// A CVorMRUCacheBase works on a ring of CVorMRUEntry records that its owner
// provides and frees; each entry holds a counted reference to one object.
// Entries in use come first from the head, from most to least recently used;
// the entries after them hold no object. Using an object that is not cached
// while the cache is full releases the least recently used one. Objects are
// found by their CVorRefCntID ID.
//
// CVorMetaCache is such an owner with five entries of its own.
#ifndef VOR_RUNTIME_VORMRUCACHE_H
#define VOR_RUNTIME_VORMRUCACHE_H

#include "runtime/VorCache.h"
#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

// A ring link holding a counted reference (empty when the entry is free).
struct CVorMRUEntry : public CVorCacheEntry {
  TVorSwizzler<CVorRefCntID> fObject;
};

class CVorMRUCacheBase : public CVorCacheBase {
 public:
  // `head` is the first entry of a ring the owner has linked, every entry
  // empty; `capacity` is at most the number of entries of the ring.
  CVorMRUCacheBase(CVorMRUEntry* head, VorLong capacity) : CVorCacheBase(head, capacity) {}

  // The object the entry holds, null for an empty entry.
  void* getEntryObject(CVorCacheEntry* entry) const override;

  // Records a use: a cached object moves to the head; an uncached one takes
  // a free entry, or, when the cache is full, the least recently used one,
  // whose object is released. Null is ignored.
  void useObject(CVorRefCntID* object);
  // The cached object with that ID, or null; a hit counts as a use.
  CVorRefCntID* findObjectByID(VorLong id);
  // The entry in use whose object has that ID, or null; nothing moves.
  CVorMRUEntry* findEntryByID(VorLong id) const;
  // Drops the object from the cache (its reference is released and its
  // entry becomes the last of the ring); nothing when it is not cached.
  void forgetObject(CVorRefCntID* object);
  // Makes the entry the head.
  void promoteEntry(CVorMRUEntry* entry);
  // Releases the references of the entries in use; count 0, the ring stays.
  void clear();

 protected:
  ~CVorMRUCacheBase() = default;
};

// An MRU cache of five entries held in the object itself.
class CVorMetaCache : public CVorMRUCacheBase {
 public:
  static constexpr VorLong kEntries = 5;

  CVorMetaCache();
  ~CVorMetaCache();

 private:
  CVorMRUEntry fEntries[kEntries];
};

#endif  // VOR_RUNTIME_VORMRUCACHE_H
