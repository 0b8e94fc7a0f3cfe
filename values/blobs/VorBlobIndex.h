// VorBlobIndex.h: CVorBlobIndex, the leaf of an index that keeps a copy of
// each object's blob, and EVorBlobEntry, its entry.
//
// An index of a class whose first order tag names a blob member keeps, in
// leaves of this class, one entry per object: the object's ID and a copy of
// that blob. The library gives the class no class ID, metaclass or factory:
// an application derives its blob index class, gives it a node class ID,
// answers that ID and the record built by CreateMetadata from getClassID and
// getMembers, and registers a metaclass with KeyManager as its key manager.
// Without that, the node answers the persistent base's class ID and record.
//
// Where entries go: the key manager keys every object on its plain object
// ID ('vgky'), so the tree holds the entries in ID order. It never claims
// to position a search on the blob values ('vcsp' answers 0 for a key on
// the order tag and for the order itself), since the tree is not ordered by
// them; a key on the object ID (alone or as a term of an AND key) can be
// positioned. No hash tree is ever chosen for it.
//
// Entry, as stored (inside the node's "Entry" list, 'VNet'):
//   "ID"     the object ID, 4 bytes little-endian          tag 0x5AC10000
//   "Value"  the blob's mark and length (values/blobs/VorBlob.h)  tag 0xF0C07675
// The node's record keeps room for 32 entries; the bytes of each value live
// in an extent of their own.
//
// Ownership: the slots' blobs have the node as owner and do not release
// their buffers themselves (the flag is cleared); the node releases the
// bytes of its used slots when it is destroyed. Bytes move between slots
// only by updateEntry (a steal), so a used slot owns one buffer and at most
// one extent. The values follow the node: added, removed, reverted,
// committed and purged with it.
//
// What a caller must guarantee: CVorMetaClassBase::FSysOrder (the order of
// the index operation) and FObjClassID are set around every call, as the
// database does. One thread at a time.
#ifndef VOR_VALUES_BLOBS_VORBLOBINDEX_H
#define VOR_VALUES_BLOBS_VORBLOBINDEX_H

#include "trees/VorEntry.h"
#include "trees/VorNode.h"
#include "values/blobs/VorBlob.h"

struct EVorBlobEntry : EVorEntryIndirect {
  static constexpr VorTag kValueTag = 0xF0C07675u;

  EVorBlobEntry() : fValue(nullptr, false) {}
  EVorBlobEntry(const EVorBlobEntry&) = delete;
  EVorBlobEntry& operator=(const EVorBlobEntry&) = delete;

  // For a tag of the current order: type 0x01 the value's bytes (loaded
  // when needed), type 0xE2 the value's address, other types converted from
  // the blob. Any other tag: the ID's (EVorEntryIndirect).
  bool getValue(VorTag tag, VorTypeCode type, void* value) const;

  // "Value" in front of `extra`'s members, then "ID" in front of those.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* extra);

  EVorBlob fValue;
};

class CVorBlobIndex : public CVorNode {
 public:
  static constexpr VorLong kCapacity = CVorNode::kDefaultCapacity;

  CVorBlobIndex();
  ~CVorBlobIndex() noexcept(false) override;

  // The node's members, then the "Entry" list, then `extra`'s members.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* extra, VorClassID classID);
  // The key manager a blob index class registers (see above).
  static void KeyManager(void* result, VorULong selector, const void* a, const void* b, const void* c);

  // --- the persistent object ------------------------------------------------------
  // The values' commit, then the node's; true when either moved anything.
  bool commit(CVorContainerStream* stream, bool force, bool compact, bool flag) override;
  bool add(CVorDatabase* database) override;
  void remove(CVorDatabase* database) override;
  bool revert(CVorDatabase* database) override;
  // Purges the values' bytes round robin from the purge cursor; the node
  // itself goes only when every used value gave its bytes up this round
  // and recycling is past its gentlest pass. A busy node keeps everything.
  bool purge(CVorSwizzler& holder, VorLong* goal) const override;
  VorLong getChildOffset(const CVorPersistBase*) const override { return -1; }
  VorLong forgetChildren(VorLong) const override { return 0; }

  // --- the collection -------------------------------------------------------------
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override;
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  // A private copy of the source's bytes (a source of length 0 leaves the
  // slot's value as it was).
  void cloneEntry(VorLong index, const EVorEntry* source, const CVorPersistBase* object) override;
  // The slot's value emptied (bytes released, extent returned), then the
  // entry deleted.
  void deleteEntry(CVorDoDBVerb& verb, VorLong index) override;
  EVorEntry* getEntry(VorLong index) override { return &slot(index); }
  // The object's blob under the order tag (none: an empty value), copied.
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  // Moves the source's ID and value (bytes and extent) into the slot.
  void updateEntry(VorLong index, const EVorEntry* source) override;
  // An entry of `id` with `length` bytes: a copy when `copy` (none for
  // length 0), else `bytes` (malloc'ed) taken over. "Out of memory!" leaves
  // the node unchanged. `flag` is not used.
  virtual void insertBlob(CVorDoDBVerb& verb, VorLong index, VorObjectID id, VorLong length,
                          const char* bytes, bool copy, bool flag);

 protected:
  EVorBlobEntry& slot(VorLong index) const;

 private:
  static VorLong EntriesOffset();

  mutable EVorBlobEntry fEntries[kCapacity];
};

#endif  // VOR_VALUES_BLOBS_VORBLOBINDEX_H
