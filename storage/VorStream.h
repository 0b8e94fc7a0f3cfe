// VorStream.h: CVorStream, the tagged stream through which everything
// persistent is written and read.
//
// Every typed operation takes a trailing 32-bit tag that names the value (a
// member tag, or kVorNullTag for an untagged value). The streams of this
// engine never store the tag; a derived stream may use it (the filter
// stream does).
//
// The base class gives each operation a default that moves raw bytes in the
// byte order they have in memory through two primitives, readChunk and
// writeChunk, at a position (getMark/setMark) the derived class keeps. "n
// bytes" below always means exactly one readChunk/writeChunk of n bytes with
// the caller's tag. The container stream (storage/VorContainerStream.h)
// replaces nearly all of these with the little-endian file encoding; the
// filter stream (storage/VorFilter.h) forwards everything to an inner stream.
//
// Lengths of the string, chunk and bits operations are in bytes; the 16-bit
// text operations take a count of 16-bit units, refused when negative or
// when their bytes do not fit 32 bits. A count of 0 moves nothing and
// writes nothing into the caller's buffer.
//
// What a caller must guarantee: a position has been set up by the derived
// stream before any transfer (for the container stream: a cursor is
// entered). The stream does not own its two formats.
//
// Base forms of the fixed-field native string (readNativeString /
// writeNativeString with capacity C, 1 <= C <= 256; C = 0 reads and writes
// a field of 255 bytes):
//
//   offset 0      1 byte   length L (unsigned), at most C - 1
//   offset 1      L bytes  the characters
//   offset 1 + L  C-1-L    padding, written as 0, skipped by readers
//
// A stored length byte above C - 1 (outside input) is clamped to C - 1; the
// field is C bytes long either way, so the reader stays in step.
#ifndef VOR_STORAGE_VORSTREAM_H
#define VOR_STORAGE_VORSTREAM_H

#include "runtime/VorTypes.h"

class CVorFormat;
class CVorIOStateBase;
class CVorKey;
class CVorPersistBase;
class CVorRangeKey;
class CVorString;
class EVorLongLong;
template <class T>
class TVorSwizzler;

// The tag of an untagged value.
constexpr VorTag kVorNullTag = 0x00C00000u;

class CVorStream {
 public:
  CVorStream() = default;
  CVorStream(const CVorStream&) = delete;
  CVorStream& operator=(const CVorStream&) = delete;
  // Derived destructors may let a failing close pass its error on.
  virtual ~CVorStream() noexcept(false);

  // --- identity and file attributes -------------------------------------
  virtual VorULong getCreator() const;                 // 0
  virtual VorClassID getClassID() const = 0;
  virtual VorULong getType() const;                    // 0
  virtual void setCreator(VorULong creator);           // nothing
  virtual void setType(VorULong type);                 // nothing

  // --- life of the underlying container -----------------------------------
  virtual void close();                                // nothing
  virtual void create();                               // nothing
  virtual void flush(bool toDevice);                   // nothing
  virtual void open(VorLong permission);               // nothing

  // --- length and position ------------------------------------------------
  virtual VorULong getLength() const;                  // the length field
  virtual VorMark getMark() const = 0;
  // A new cursor owned by the caller; the base hands out a CVorIOStateBase,
  // whose enter and leave do nothing.
  virtual CVorIOStateBase* getNewIOState(VorLong permission);
  virtual bool isContainerStream() const;              // false
  virtual bool isFilterStream() const;                 // false
  virtual bool isOpen() const;                         // true
  virtual bool isReadOnly() const;                     // false
  virtual bool isRPCStream() const;                    // false
  virtual void setLength(VorULong length, bool physical);  // stores the length
  virtual void setMark(VorMark mark) = 0;

  // --- lists and key frames (no-ops in the base) --------------------------
  virtual void closeComparision();
  virtual void closeList();
  virtual void closeLogical();
  virtual VorLong countItems();                        // 0
  virtual bool firstItem();                            // false
  virtual VorLong getCompOpFromOperator(VorLong op) const;  // op unchanged
  virtual VorTag getCurrentTag();                      // kVorNullTag
  virtual VorTag getKeyTag(VorTag tag);                // 0
  virtual void incrementListCount();
  virtual bool nextItem();                             // false
  virtual void openComparision(VorClassID classID, const CVorKey* key, VorTag tag);
  virtual void openList(VorTag tag);
  virtual void openLogical(VorClassID classID, VorTag tag);

  // --- reads ----------------------------------------------------------------
  virtual void readBits(void* bits, VorShort byteCount, VorTag tag);
  // Reads `length` bytes at `mark` into a new buffer the caller owns (free
  // it with free()), charged to the memory budget, and returns to the
  // position it had. A length of 0 or less reads nothing: length becomes 0
  // and the answer is null. The flag is not used.
  virtual void* readBlob(VorMark mark, VorLong& length, bool flag, VorTag tag);
  virtual bool readBoolean(VorTag tag);
  virtual char readChar(VorTag tag);
  virtual void readChunk(void* data, VorLong byteCount, VorTag tag) = 0;
  virtual double readDouble(VorTag tag);
  virtual void readEnum(void* enumeration, VorTag tag);  // 32-bit enumeration
  virtual float readFloat(VorTag tag);
  virtual VorLong readID(VorTag tag);
  virtual void readKey(TVorSwizzler<CVorKey>& key, VorTag tag, bool flag, VorTag listTag);
  virtual VorLong readLong(VorTag tag);
  virtual VorLongDouble readLongDouble(VorTag tag);
  virtual EVorLongLong readLongLong(VorTag tag);
  virtual void readNativeString(CVorString& text, VorLong capacity, VorTag tag);
  virtual void readObject(CVorPersistBase* object, VorTag tag);
  virtual void readRange(CVorRangeKey* range, VorTag tag);
  virtual VorShort readShort(VorTag tag);
  virtual void readString(void* text, VorLong byteCount, VorTag tag);
  virtual VorTag readTag(VorTag tag);
  virtual VorULong readULong(VorTag tag);
  virtual VorUShort readUShort(VorTag tag);
  virtual void readUnicode(void* text, VorLong unitCount, VorTag tag);

  // --- writes ---------------------------------------------------------------
  virtual void writeBits(const void* bits, VorShort byteCount, VorTag tag);
  // Writes `length` bytes at `mark` and returns to the position it had;
  // nothing for null data.
  virtual void writeBlob(const void* data, VorMark mark, VorLong length, VorTag tag);
  virtual void writeBoolean(bool value, VorTag tag);  // 0xFF or 0x00
  virtual void writeChar(char value, VorTag tag);
  virtual void writeChunk(const void* data, VorLong byteCount, VorTag tag) = 0;
  virtual void writeDouble(const double& value, VorTag tag);
  virtual void writeEnum(const void* enumeration, VorTag tag);  // low 16 bits
  virtual void writeFloat(const float& value, VorTag tag);
  virtual void writeID(VorLong id, VorTag tag);
  virtual void writeLong(VorLong value, VorTag tag);
  virtual void writeLongDouble(const VorLongDouble& value, VorTag tag);
  virtual void writeLongLong(const EVorLongLong& value, VorTag tag);
  virtual void writeNativeString(const CVorString& text, VorLong capacity, VorTag tag);
  virtual void writeObject(CVorPersistBase* object, VorTag tag);
  // For remote-procedure streams only: each key's member tag, then the key.
  virtual void writeRange(const CVorKey* low, const CVorKey* high, VorTag tag);
  virtual void writeShort(VorShort value, VorTag tag);
  virtual void writeString(const void* text, VorLong byteCount, VorTag tag);
  virtual void writeTag(VorTag value, VorTag tag);
  virtual void writeULong(VorULong value, VorTag tag);
  virtual void writeUShort(VorUShort value, VorTag tag);
  virtual void writeUnicode(const void* text, VorLong unitCount, VorTag tag);

  // --- formats (owned by the database that sets them) ----------------------
  CVorFormat* getInputFormat() const { return fInputFormat; }
  CVorFormat* getOutputFormat() const { return fOutputFormat; }
  void setInputFormat(CVorFormat* format) { fInputFormat = format; }
  void setOutputFormat(CVorFormat* format) { fOutputFormat = format; }

 protected:
  // The capacity of a native string field: what a capacity of 0 or less
  // stands for (255, the default of text members), at most 256. The field
  // holds a length byte and up to capacity - 1 characters.
  // The most 16-bit units one transfer moves: their bytes fit a VorLong.
  static constexpr VorLong kMaxUnicodeUnits = 0x7FFFFFFF / 2;
  // The bytes of `unitCount` units; a negative count or one past
  // kMaxUnicodeUnits fails with `message`.
  static VorLong UnicodeByteCount(VorLong unitCount, const char* message);

  static VorLong NativeStringCapacity(VorLong capacity) {
    if (capacity <= 0) return 255;
    return capacity > 256 ? 256 : capacity;
  }

  VorULong fLength = 0;              // logical length in bytes
  CVorFormat* fInputFormat = nullptr;   // format of the data being read
  CVorFormat* fOutputFormat = nullptr;  // format of the data being written
};

#endif  // VOR_STORAGE_VORSTREAM_H
