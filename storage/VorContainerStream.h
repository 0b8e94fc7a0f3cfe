// VorContainerStream.h: CVorContainerStream, the stream of one database file.
//
// It turns every typed read and write of the tagged stream (storage/
// VorStream.h) into little-endian bytes of the file at the position of the
// current I/O cursor (CVorIOState::FIOState, storage/VorIOState.h), through
// the shared block cache (storage/VorIOBlock.h). It keeps the state of
// nested lists, frames key comparisons and reads and writes whole objects
// and blob bytes at their own marks. The file stream (storage/
// VorFileStream.h) derives from it and supplies the operating-system side,
// above all the two raw transfers through which the cache reaches the file.
//
// The value encoding (the bytes of every stored record). Items follow each
// other with nothing between them; tags are never stored.
//
//   Boolean      1   0xFF true, 0x00 false; any non-zero byte reads true
//   Char         1   the byte (read back as signed char)
//   Short/UShort 2   16-bit little-endian
//   Long/ULong   4   32-bit little-endian; IDs as Long, tags as ULong
//   Float        4   IEEE single, little-endian
//   Double       8   IEEE double, little-endian
//   LongLong     8   low word, then high word, each 32-bit little-endian
//   LongDouble  10   the 8 bytes of the (double-precision) value in memory
//                    order, then 2 filler bytes written as 0, skipped by readers
//   Enum         2   low 16 bits of a 32-bit enumeration, memory order
//   Mark       4|8   32-bit little-endian; when the format's mark size is
//                    above 4, followed by 4 bytes of 0 (skipped by readers)
//   NativeString 1+L length byte L = min(length, capacity - 1), L characters,
//                    no terminator. A reader keeps at most capacity - 1 of the
//                    stored characters and skips the rest, so it stays in step.
//                    A capacity of 0 or less counts as 255, above 256 as 256
//   String/Chunk/Bits  n   the bytes as they are
//   Unicode      2n  the 16-bit units in memory order
//
//   List         Short item count, then the items. A writer writes a 0
//                placeholder at openList and the real count over it at
//                closeList (an empty list keeps 0 0). A list opened inside a
//                list counts as one item of it. At most 10 levels open at
//                once and 32767 items per list; more fails clearly.
//   Comparison   ID class ID (old numbering for formats below 0x600),
//                Long compare operation, Long member tag, then a list under
//                the caller's tag: its count, a Boolean "the key carries no
//                value" (not counted), then the key's own value items
//   Logical      Long class ID, Long 2, Long class ID; the caller frames the
//                terms in a list of its own
//
// Sizes and marks read from a file are outside input: a list count below 0,
// a blob range past the stream's length or a transfer past 2^32 fails with a
// clear message, never an overrun.
//
// A stream opened read-only refuses every write at once ("Cannot write to
// a read-only file!"), before the cache takes a block for it.
//
// What a caller must guarantee: a cursor of this stream is entered around
// every transfer (CVorIOFocus); writes go through write or update cursors;
// one thread at a time. The stream does not own its formats.
#ifndef VOR_STORAGE_VORCONTAINERSTREAM_H
#define VOR_STORAGE_VORCONTAINERSTREAM_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "storage/VorIOBlock.h"
#include "storage/VorIOState.h"
#include "storage/VorStream.h"

class CVorDatabase;
class CVorString;
class CVorUnicode;

// What a write past the length of a stream bounded by it fails with.
constexpr const char* kVorPastLengthMessage = "The write runs past the length of its file!";

class CVorContainerStream : public CVorStream {
 public:
  static constexpr VorShort kMaxListLevels = 10;
  static constexpr VorLong kMaxListItems = 32767;
  static constexpr VorTag kListTag = 0xD0C00000u;  // the list data type

  // With a database, creator, type and length come from it; without one
  // they are 0. The real length equals the length; no list, no location.
  explicit CVorContainerStream(CVorDatabase* database);
  // Detaches the location from its target database and releases it. Blocks
  // still owned are given up without being written (close first to keep
  // their data).
  ~CVorContainerStream() noexcept(false) override;

  // --- identity and file attributes -------------------------------------
  VorULong getCreator() const override;
  // The location's type when there is a location, else the type field.
  VorULong getType() const override;
  void setCreator(VorULong creator) override;
  // Sets the type field and the location's type.
  void setType(VorULong type) override;

  // --- life -------------------------------------------------------------
  // Supplied by the file stream, which knows the file.
  void create() override = 0;
  void open(VorLong permission) override = 0;
  // When open, writes back and frees all of the stream's blocks.
  void close() override;
  // Writes back every dirty block of the stream, the one at offset 0 last
  // (see VorContainerStream.cpp); with `toDevice`, syncToDevice() runs after
  // the other blocks and again after block 0.
  void flush(bool toDevice) override;

  // Makes what was written so far durable; nothing here (a stream of memory).
  virtual void syncToDevice();

  // --- length and position ------------------------------------------------
  VorMark getMark() const override;
  // A new cursor at mark 0, not entered, owned by the caller: a read cursor
  // for the permissions 0x80000000 and 0x80000001, else a write cursor.
  CVorIOStateBase* getNewIOState(VorLong permission) override;
  bool isContainerStream() const override;
  bool isReadOnly() const override;
  // Below the current length, the cached blocks from the new length to the
  // old one are written back and freed first. `physical` also moves the
  // real length (setRealLength).
  void setLength(VorULong length, bool physical) override;
  void setMark(VorMark mark) override;

  // --- lists and key frames ---------------------------------------------------
  void closeComparision() override;
  void closeList() override;
  void closeLogical() override;
  VorLong countItems() override;
  bool firstItem() override;
  VorTag getCurrentTag() override;
  VorTag getKeyTag(VorTag tag) override;
  void incrementListCount() override;
  bool nextItem() override;
  void openComparision(VorClassID classID, const CVorKey* key, VorTag tag) override;
  void openList(VorTag tag) override;
  void openLogical(VorClassID classID, VorTag tag) override;

  // --- reads ----------------------------------------------------------------
  void readBits(void* bits, VorShort byteCount, VorTag tag) override;
  // A mark of 0 or a length of 0 or less reads nothing (length 0, null).
  // A range past the stream's length fails with "File read failed!" before
  // anything is charged. Otherwise the bytes, charged to the memory budget,
  // in a malloc'ed buffer the caller owns with the charge.
  void* readBlob(VorMark mark, VorLong& length, bool flag, VorTag tag) override;
  char readChar(VorTag tag) override;
  void readChunk(void* data, VorLong byteCount, VorTag tag) override;
  double readDouble(VorTag tag) override;
  void readEnum(void* enumeration, VorTag tag) override;
  float readFloat(VorTag tag) override;
  // Reads class ID, compare operation and member tag, opens a list under
  // `listTag` and lets a key of that class read itself
  // (VorStreamKeyReads, storage/VorStreamSeams.h), then closes the list.
  void readKey(TVorSwizzler<CVorKey>& key, VorTag tag, bool flag, VorTag listTag) override;
  VorLong readLong(VorTag tag) override;
  VorLongDouble readLongDouble(VorTag tag) override;
  EVorLongLong readLongLong(VorTag tag) override;
  void readNativeString(CVorString& text, VorLong capacity, VorTag tag) override;
  // Reads the object at its file mark through a read cursor. A mark at or
  // past the stream's length names no stored record (a file damaged or cut
  // short): it fails with "Stored record past the end of the file!" rather
  // than read the zeros the cache answers there, and so does a record that
  // starts inside the length and whose reading ends past it.
  void readObject(CVorPersistBase* object, VorTag tag) override;
  // Fails as readObject does unless a record can start at `mark`.
  void checkRecordMark(VorMark mark) const;
  void readRange(CVorRangeKey* range, VorTag tag) override;  // nothing
  VorShort readShort(VorTag tag) override;
  void readString(void* text, VorLong byteCount, VorTag tag) override;
  VorULong readULong(VorTag tag) override;
  VorUShort readUShort(VorTag tag) override;
  void readUnicode(void* text, VorLong unitCount, VorTag tag) override;

  // --- writes ---------------------------------------------------------------
  void writeBits(const void* bits, VorShort byteCount, VorTag tag) override;
  // Nothing for null data or a length of 0 or less.
  void writeBlob(const void* data, VorMark mark, VorLong length, VorTag tag) override;
  void writeChar(char value, VorTag tag) override;
  void writeChunk(const void* data, VorLong byteCount, VorTag tag) override;
  void writeDouble(const double& value, VorTag tag) override;
  void writeEnum(const void* enumeration, VorTag tag) override;
  void writeFloat(const float& value, VorTag tag) override;
  void writeLong(VorLong value, VorTag tag) override;
  void writeLongDouble(const VorLongDouble& value, VorTag tag) override;
  void writeLongLong(const EVorLongLong& value, VorTag tag) override;
  void writeNativeString(const CVorString& text, VorLong capacity, VorTag tag) override;
  // Writes the object at its file mark through a write cursor.
  void writeObject(CVorPersistBase* object, VorTag tag) override;
  // The furthest end of an object or blob written since the last reset:
  // a commit checks it against the length it gives the file, since the
  // bytes of a block at or past that length are never written back.
  VorMark getRecordsEnd() const { return fRecordsEnd; }
  void resetRecordsEnd() { fRecordsEnd = 0; }
  // Space from `length` to `before` (the old length) was cut off the file:
  // records written there are gone with it. One that ended past `before`
  // never lay inside the file and stays on record.
  void cutRecordsEnd(VorMark length, VorMark before) {
    if (fRecordsEnd > length && fRecordsEnd <= before) fRecordsEnd = length;
  }
  void writeShort(VorShort value, VorTag tag) override;
  void writeString(const void* text, VorLong byteCount, VorTag tag) override;
  void writeULong(VorULong value, VorTag tag) override;
  void writeUShort(VorUShort value, VorTag tag) override;
  void writeUnicode(const void* text, VorLong unitCount, VorTag tag) override;

  // --- the operating-system side, supplied by the file stream --------------
  virtual VorULong getCurrentLength() const = 0;
  virtual const CVorString* getFileSpec() = 0;
  virtual void getName(CVorString& name) const = 0;
  virtual void getPathName(CVorString& path) const = 0;
  virtual void getName(CVorUnicode& name) const = 0;
  virtual void getPathName(CVorUnicode& path) const = 0;
  // The length of the file on disk as last set or found.
  virtual VorULong getRealLength() const;
  virtual void setFileSpec(const CVorString* spec) = 0;
  virtual void setPathName(const CVorString& path) = 0;
  virtual void setPathName(const CVorUnicode& path) = 0;
  virtual bool existsOnDisk() const = 0;
  virtual void remove() = 0;
  virtual void readMark(VorMark& mark, VorTag tag);
  virtual void writeMark(VorMark mark, VorTag tag);
  // Raw transfers between `buffer` and the file at `fileOffset`, bypassing
  // the cache. They fail (VorFail) when fewer than `byteCount` bytes move.
  // The cache never asks for bytes at or past getRealLength().
  virtual void reallyReadChunk(void* buffer, VorULong fileOffset, VorLong byteCount) = 0;
  virtual void reallyWriteChunk(const void* buffer, VorULong fileOffset, VorLong byteCount) = 0;

  // --- location and database ------------------------------------------------
  // Null releases the location; otherwise the stream holds a copy of it.
  // The location is a persistent object of the database layer, held here
  // as a counted object and reached through storage/VorLocationSeams.h.
  void setLocation(CVorRefCntID* location);
  CVorRefCntID* getLocation() const { return fLocation.get(); }
  // The location's target database, or null without a location.
  CVorDatabase* getDatabase() const;

  // --- block cache (used by cursors and blocks) -----------------------------
  // The block holding `state`'s mark, whole-valid, used by the cursor.
  void reallyGetReadBlock(CVorIOState* state);
  // The block holding `state`'s mark, used by the cursor without reading;
  // when the stream has none: a fresh block (no granule valid) if `create`,
  // else null.
  CVorIOBlock* reallyGetWriteBlock(CVorIOState* state, bool create);
  // Detaches every cursor, writes the block back and takes it off the list.
  void releaseIOBlock(CVorIOBlock* block);
  // Makes every cursor on the block release it.
  void detachIOBlock(CVorIOBlock* block);
  CVorIOBlockList& getBlockList() { return fBlocks; }

  // Nesting depth of open lists, -1 when none is open.
  VorShort getListDepth() const { return fListDepth; }

  // A stream bounded by its length refuses every write that reaches past
  // getLength() with kVorPastLengthMessage, before any byte moves. The
  // cache never writes back bytes at or past the real length, so such a
  // write would otherwise be dropped without a word. A database's stream
  // grows its length before it writes and is not bounded; the file stream
  // of a filter on a file path is (storage/VorFilter.h).
  void setLengthBounded(bool bounded) { fLengthBounded = bounded; }
  bool isLengthBounded() const { return fLengthBounded; }

 protected:
  // The current cursor, which must be one of this stream's.
  CVorIOState* currentState() const;
  // The real length becomes `length`; below the old one, every cached byte
  // at or past it becomes 0 (the block holding it stays).
  void setRealLength(VorULong length);
  // n bytes at the current cursor's mark through the cache; runs of whole
  // aligned blocks go straight to the file.
  void readData(void* data, VorULong byteCount);
  void writeData(const void* data, VorULong byteCount);
  void noteRecordEnd(VorMark end) {
    if (end > fRecordsEnd) fRecordsEnd = end;
  }

  struct ListLevel {
    VorLong count;   // items so far (writing) or stored (reading)
    VorMark mark;    // where the count field is
    VorLong index;   // the current item (reading)
    VorTag tag;      // the current tag
  };

  bool fReadOnly = false;
  bool fLengthBounded = false;
  VorULong fCreator = 0;
  VorULong fType = 0;
  VorShort fListDepth = -1;
  VorULong fRealLength = 0;
  VorMark fRecordsEnd = 0;
  ListLevel fLevels[kMaxListLevels];
  TVorSwizzler<CVorRefCntID> fLocation;  // a container location, or none
  CVorIOBlockList fBlocks;

 private:
  // Small transfers: a single move when the bytes lie inside the cursor's
  // block, else readData/writeData.
  void readSmall(void* data, VorULong byteCount);
  void writeSmall(const void* data, VorULong byteCount);
  // Copies into / out of the cursor's block within one block.
  void readFromBuffer(CVorIOState* state, uint8_t* data, VorULong byteCount);
  void writeDataToBuffer(CVorIOState* state, const uint8_t* data, VorULong byteCount);
  // For a write cursor that goes on in the middle of granule `p` of a block
  // it was just given, where the block knows nothing of that granule: the
  // granule's bytes before p from the file, where the file has them.
  void refreshGranuleHead(CVorIOBlock* block, VorLong p);
  // Reads [offset, offset + count) of the file, zero past the real length.
  void readFileClipped(uint8_t* buffer, VorULong fileOffset, VorULong byteCount);
  ListLevel& openLevel(const char* operation);
};

#endif  // VOR_STORAGE_VORCONTAINERSTREAM_H
