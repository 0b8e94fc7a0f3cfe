// VorBlob.h: EVorBlob, a run of bytes of any length kept outside its owner's
// record.
//
// A persistent object, an index entry, a key or a member default embeds an
// EVorBlob to hold variable-length bytes. The bytes live in an extent of
// their own in the database file; the owner's record holds only the
// extent's mark and the byte length. The bytes are read on first use, are
// counted against the memory budget (runtime/VorRecyclable.h) while they are
// loaded, can be dropped again while they are clean, and are written to
// their extent when the owner is written. A blob tells its owner when it
// changes (so that the owner is saved) and pins it while it works on it.
// It is a plain value: no virtual operations.
//
// Fields: the owner (a persistent object, or null for keys, member defaults
// and temporaries), a flags word, the extent's mark (0 = none), the signed
// byte length and the loaded bytes (null when none are loaded). The flags:
//   bit 31 owns buffer  the destructor releases the loaded bytes
//   bit 30 locked       purge keeps the bytes; add and remove do nothing
//   bit 29 stream flag  passed to the stream's readBlob and carried to copies
//   bit 28 dirty        the bytes differ from the extent or have none yet:
//                       the owner's next write writes them
//   bit 27 busy         being worked on: purge keeps the bytes, commit does
//                       nothing and writeObject does not write them
//
// Memory budget: while bytes are loaded, the length is included in
// CVorRecyclable::FCacheUsed. Dropping bytes lowers the figure by the length
// of that moment; installing them raises it through ChangeCacheUsed (which
// recycles first when the budget would be passed). The container stream
// charges the bytes it reads itself, and steal moves charged bytes.
//
// Buffers the blob allocates itself (AllocateBuffer: createBlob, update, the
// container stream's reads) carry four zero bytes after the length, not
// counted, so that a text whose stored terminator is missing (a damaged
// file) still ends inside the buffer.
//
// Stored form on a container stream, at the blob's place in its owner's
// record (getFileLength gives its size, mark size + 4):
//   "Blob Mark"    the mark, writeMark (4 bytes, or 8 when the format's
//                  marks are wide)                           tag 0xF2C0626C
//   "Blob Length"  the length, writeLong (4 bytes)           tag 0x5AC0626C
// The bytes are the length raw bytes at file offset mark, written with the
// stream's writeBlob and read with its readBlob. A stored length below 0, or
// a mark whose bytes would reach past the stream's end, is a damaged record
// ("Bad blob record!"). Bytes are never written at mark 0 (the file header):
// a dirty blob with bytes but no extent takes one from its owner's database
// before it is written, or, without one, stays dirty and writes no bytes.
// On other streams the stream's readBlob and writeBlob carry the bytes.
//
// What a caller must guarantee: a blob with an extent has an owner in a
// database (getBlob may be given another database instead); blobs without
// an owner (keys, defaults, temporaries) are never given an extent. The
// owner outlives the blob's operations. One thread at a time.
#ifndef VOR_VALUES_BLOBS_VORBLOB_H
#define VOR_VALUES_BLOBS_VORBLOB_H

#include "runtime/VorTypes.h"

class CVorContainerStream;
class CVorDatabase;
class CVorFormat;
class CVorMember;
class CVorPersistBase;
class CVorRecordMember;
class CVorStream;
class EVorBlob;

// What callers hand to getBlob; its hooks do nothing, and getBlob does not
// use it.
class CVorBlobGate {
 public:
  void blobLoaded(const EVorBlob* blob);
  void lockBlob(EVorBlob* blob, VorULong mode);
};

class EVorBlob {
 public:
  static constexpr VorULong kOwnsBuffer = 0x80000000u;
  static constexpr VorULong kLocked = 0x40000000u;
  static constexpr VorULong kStreamFlag = 0x20000000u;
  static constexpr VorULong kDirty = 0x10000000u;
  static constexpr VorULong kBusy = 0x08000000u;

  static constexpr VorTag kMarkTag = 0xF2C0626Cu;    // "Blob Mark"
  static constexpr VorTag kLengthTag = 0x5AC0626Cu;  // "Blob Length"
  static constexpr VorTag kDataTag = 0x01C0626Cu;    // "Blob Data"

  // The zero bytes after the length of the blob's own buffers.
  static constexpr VorLong kBufferPadding = 4;

  // Empty (no extent, no length, no bytes), owning its bytes, clean.
  EVorBlob(CVorPersistBase* owner, bool streamFlag);
  // The same owner, owns-buffer, locked and stream flags; then a private
  // copy of the source's bytes (loaded first when needed), which makes the
  // copy dirty, tells the owner and, for a stored owner, takes an extent.
  EVorBlob(const EVorBlob& other);
  EVorBlob& operator=(const EVorBlob&) = delete;
  // Releases owned bytes.
  ~EVorBlob();

  // --- the bytes ---------------------------------------------------------------
  // The bytes, read first through the container stream of `database` (null:
  // the owner's) when none are loaded and both mark and length are set;
  // null when the blob has none. `gate` is not used.
  char* getBlob(CVorBlobGate* gate = nullptr, CVorDatabase* database = nullptr) const;
  // Copies `count` bytes from `offset` (fewer when the blob ends first)
  // without loading the whole blob: from the loaded bytes, else straight
  // from the owner's file. False, copying nothing, for a negative offset or
  // count, an offset at or past the length, or a stored blob whose owner has
  // no database; true with nothing copied for a blob without extent.
  bool getBlobChunk(VorLong offset, VorLong count, void* destination) const;
  // Takes over `bytes` (malloc'ed, or null) as the contents, `length` bytes
  // long: the old bytes are released; the extent is kept when the stored
  // length equals the new one, else given back, and a stored owner takes a
  // new one for a length above 0. Marks the blob and its owner changed.
  void setBlob(const char* bytes, VorLong length);
  // Installs a private copy of `length` bytes (zeros when `bytes` is null);
  // `flag` is not used. "Out of memory!" when no buffer can be had.
  void createBlob(const char* bytes, VorLong length, bool flag = false);
  // The contents become a copy of the source's (the source may be this
  // blob): the own buffer is reused when the lengths are equal.
  void update(const EVorBlob* source);
  // Moves the source's bytes, extent, owner and flags here (the source is
  // left empty, with its owner and flags). Meant for an empty blob: its own
  // bytes are not released. Marks the blob changed.
  void steal(EVorBlob* source);
  // setBlob with a buffer the caller gives up: released when setBlob fails.
  void adoptBlob(char* buffer, VorLong length);

  // --- flags ------------------------------------------------------------------------
  // Dirty = `dirty`; setting it tells the owner (a change, in its own
  // database).
  void setDirty(bool dirty);
  // Sets or clears the locked flag; answers the previous state.
  bool setLocked(bool locked);
  bool isDirty() const { return (fFlags & kDirty) != 0; }
  bool isLocked() const { return (fFlags & kLocked) != 0; }
  bool isBusy() const { return (fFlags & kBusy) != 0; }
  void setBusy(bool busy) const { setFlag(kBusy, busy); }
  bool ownsBuffer() const { return (fFlags & kOwnsBuffer) != 0; }
  void setOwnsBuffer(bool owns) { setFlag(kOwnsBuffer, owns); }
  bool getStreamFlag() const { return (fFlags & kStreamFlag) != 0; }
  VorULong getFlags() const { return fFlags; }

  // --- the life in a database -------------------------------------------------------
  // The owner is being added: an unlocked blob with loaded bytes and no
  // extent takes one from the free list; dirty is set without telling the
  // owner.
  void add(CVorDatabase* database);
  // The owner is being removed: an unlocked blob with an extent loads its
  // bytes (so that they survive) and gives the extent back.
  void remove(CVorDatabase* database);
  // Forgets unsaved changes: clean again; a blob with an extent drops its
  // bytes and its length until its owner's record is read again. True.
  bool revert();
  // Before the owner is written: nothing for a busy blob, one without
  // extent, or a clean one unless `force` (which loads the bytes and makes
  // them dirty). With `compact` the blob moves into a free extent not above
  // its mark, loading its bytes first. Answers whether it moved.
  bool commit(CVorContainerStream* stream, bool force, bool compact);
  // Under memory pressure: drops loaded bytes that are neither dirty, busy
  // nor locked, and sets *goal to 0 once the memory in use is at or below
  // the recycle goal. Answers whether no bytes remain loaded.
  bool purge(VorLong* goal) const;
  // Releases loaded bytes and their charge.
  void freeBlob() const;

  // --- the stored form ----------------------------------------------------------------
  VorLong getFileLength(const CVorFormat* format) const;
  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag);
  // A record just read gave the blob the mark and length it now holds in
  // place of (oldMark, oldLength): on a container stream they are checked
  // ("Bad blob record!"); loaded bytes of the old place or length are
  // dropped with their charge.
  void placeRead(CVorStream* stream, VorMark oldMark, VorLong oldLength);
  // Before the blob's mark is written to a container stream: loaded bytes
  // without an extent take one from the owner's database. Answers whether
  // the blob now has an extent.
  bool takePlace();

  // --- fields ------------------------------------------------------------------------
  CVorPersistBase* getOwner() const { return fOwner; }
  void setOwner(CVorPersistBase* owner) { fOwner = owner; }
  VorMark getMark() const { return fMark; }
  VorLong getLength() const { return fLength; }
  // The loaded bytes, without loading.
  char* getBuffer() const { return fBuffer; }

  // --- statics -------------------------------------------------------------------------
  // The budget step of installing (`delta` above 0) or dropping bytes: when
  // the budget is on and the memory in use would pass it less the reserve,
  // recycling runs first. A figure past 32 bits fails with "Out of memory!"
  // and charges nothing; a drop stops at the lowest figure.
  static void ChangeCacheUsed(VorLong delta);
  // A buffer of `length` bytes and the padding (all zero when `zeroed`,
  // else only the padding), from the general allocator; null when the
  // system has none.
  static char* AllocateBuffer(VorLong length, bool zeroed = false);
  // The members of an embedded blob ("Blob Mark", "Blob Length" and the
  // transient "Blob Data") put in front of `extra` (a blob record member;
  // null: a new one), which takes the offset, tag and name and is answered.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* extra);
  // CVorBlobRecordMember::JoinMembers.
  static CVorRecordMember* JoinMembers(CVorMember* chain, CVorRecordMember* record);
  // Byte offsets of the stored fields within a blob.
  static VorLong MarkOffset();
  static VorLong LengthOffset();
  static VorLong BufferOffset();

 private:
  void setFlag(VorULong flag, bool on) const { fFlags = on ? fFlags | flag : fFlags & ~flag; }
  // The database of the owner; null without owner.
  CVorDatabase* ownerDatabase() const;
  // Releases the loaded bytes (freeing them unless they are `keep`) and
  // their charge.
  void dropBuffer(const char* keep) const;
  // Gives the extent back through `database` (when there is one and the
  // length is above 0); the mark becomes 0.
  void giveBackPlace(CVorDatabase* database);

  CVorPersistBase* fOwner;
  mutable VorULong fFlags;
  VorMark fMark;
  mutable VorLong fLength;
  mutable char* fBuffer;
};

#endif  // VOR_VALUES_BLOBS_VORBLOB_H
