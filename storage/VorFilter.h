// VorFilter.h: CVorFilter, a stream that passes everything on to an inner
// stream it owns.
//
// The filter is the base of the streams through which an application
// exports a subtree of objects and imports objects: the database hands each
// exported object to writeObjectSafely and asks readNextObject for one
// imported object after another. The application's subclass decides the
// form of the data; readNextObject is its one obligation. Blob strings
// travel only through a subclass that gives them a form (writeBlobString
// and readBlobString, below): the base writes and reads nothing for them.
//
// Code that writes objects asks isFilterStream() and leaves out what belongs
// to the file only (an object's flags word, a node's file marks).
//
// Blob bytes can pass in a text form, two capital letters per byte:
// 'A' + (b >> 4) then 'A' + (b & 15), so 0x00 is "AA", 0x7F "HP", 0xFF "PP".
// The blob encoding (0 raw, 1 letters) starts at 0 and is set by the
// subclass; any other value fails with a clear error.
//
// What a caller must guarantee: the inner stream given to the constructor is
// not null; the filter deletes it.
#ifndef VOR_STORAGE_VORFILTER_H
#define VOR_STORAGE_VORFILTER_H

#include "runtime/VorTypes.h"
#include "storage/VorStream.h"

class CVorDatabase;
class CVorPersist;

class CVorFilter : public CVorStream {
 public:
  static constexpr VorUShort kRawEncoding = 0;
  static constexpr VorUShort kLetterEncoding = 1;

  // Takes `inner` and owns it from now on.
  explicit CVorFilter(CVorStream* inner);
  // The inner stream is a new file stream without a database for `path`; a
  // path the file location refuses fails here (and leaves nothing behind).
  // The file is as long as it was found at open or as setLength made it: a
  // write past that length fails with "The write runs past the length of
  // its file!" (the cache would otherwise drop its bytes unwritten), so the
  // application sizes the file before an export writes into it.
  explicit CVorFilter(CVorString* path);
  // Deletes the inner stream, then the formats made by setFormats. A failure
  // of the inner stream's destruction passes on afterwards, unless another
  // error is already passing.
  ~CVorFilter() noexcept(false) override;

  // --- passed on to the inner stream --------------------------------------
  VorULong getCreator() const override;
  VorClassID getClassID() const override;
  VorULong getType() const override;
  void setCreator(VorULong creator) override;
  void setType(VorULong type) override;
  void close() override;
  void create() override;
  void flush(bool toDevice) override;
  void open(VorLong permission) override;
  VorULong getLength() const override;
  VorMark getMark() const override;
  bool isContainerStream() const override;  // false
  bool isFilterStream() const override;     // true
  bool isOpen() const override;
  bool isRPCStream() const override;        // false
  void setLength(VorULong length, bool physical) override;
  void setMark(VorMark mark) override;

  void closeComparision() override;
  void closeList() override;
  void closeLogical() override;
  VorLong countItems() override;
  bool firstItem() override;
  VorLong getCompOpFromOperator(VorLong op) const override;
  VorTag getCurrentTag() override;
  VorTag getKeyTag(VorTag tag) override;
  void incrementListCount() override;
  bool nextItem() override;
  void openComparision(VorClassID classID, const CVorKey* key, VorTag tag) override;
  void openList(VorTag tag) override;
  void openLogical(VorClassID classID, VorTag tag) override;

  void readBits(void* bits, VorShort byteCount, VorTag tag) override;
  void* readBlob(VorMark mark, VorLong& length, bool flag, VorTag tag) override;
  bool readBoolean(VorTag tag) override;
  char readChar(VorTag tag) override;
  void readChunk(void* data, VorLong byteCount, VorTag tag) override;
  double readDouble(VorTag tag) override;
  void readEnum(void* enumeration, VorTag tag) override;
  float readFloat(VorTag tag) override;
  void readKey(TVorSwizzler<CVorKey>& key, VorTag tag, bool flag, VorTag listTag) override;
  VorLong readLong(VorTag tag) override;
  VorLongDouble readLongDouble(VorTag tag) override;
  EVorLongLong readLongLong(VorTag tag) override;
  void readNativeString(CVorString& text, VorLong capacity, VorTag tag) override;
  void readObject(CVorPersistBase* object, VorTag tag) override;
  void readRange(CVorRangeKey* range, VorTag tag) override;
  VorShort readShort(VorTag tag) override;
  void readString(void* text, VorLong byteCount, VorTag tag) override;
  VorULong readULong(VorTag tag) override;
  VorUShort readUShort(VorTag tag) override;

  void writeBits(const void* bits, VorShort byteCount, VorTag tag) override;
  void writeBlob(const void* data, VorMark mark, VorLong length, VorTag tag) override;
  void writeBoolean(bool value, VorTag tag) override;
  void writeChar(char value, VorTag tag) override;
  void writeChunk(const void* data, VorLong byteCount, VorTag tag) override;
  void writeDouble(const double& value, VorTag tag) override;
  void writeEnum(const void* enumeration, VorTag tag) override;
  void writeFloat(const float& value, VorTag tag) override;
  void writeLong(VorLong value, VorTag tag) override;
  void writeLongDouble(const VorLongDouble& value, VorTag tag) override;
  void writeLongLong(const EVorLongLong& value, VorTag tag) override;
  void writeNativeString(const CVorString& text, VorLong capacity, VorTag tag) override;
  void writeObject(CVorPersistBase* object, VorTag tag) override;
  void writeRange(const CVorKey* low, const CVorKey* high, VorTag tag) override;
  void writeShort(VorShort value, VorTag tag) override;
  void writeString(const void* text, VorLong byteCount, VorTag tag) override;
  void writeULong(VorULong value, VorTag tag) override;
  void writeUShort(VorUShort value, VorTag tag) override;

  // --- the filter's own ----------------------------------------------------
  // Asks the current format manager for the inner stream's output format,
  // then its input format (format version, user format), installs both in
  // the inner stream and takes them as the filter's own. The filter owns
  // the formats it made this way.
  virtual void setFormats(VorULong formatVersion, VorULong userFormat);
  // Makes, reads and yields the next imported object into `object`, or
  // leaves it empty when there is none.
  virtual void readNextObject(TVorSwizzler<CVorPersist>& object, CVorDatabase* database,
                              VorLong argument, VorULong a, VorULong b) = 0;
  // Per-object hooks of import and export; nothing here.
  virtual void readObjectSafely(CVorPersist* object, VorULong a, VorULong b);
  virtual void writeObjectSafely(CVorPersist* object, VorULong a, VorULong b);
  // Long strings on a filter: a subclass gives them their form. Here the
  // write writes nothing and the read reads nothing and answers null (the
  // empty text), so that a blob string (EVorString, EVorUnicode) travels
  // through an export and an import only when the application's filter
  // supplies both; through one that supplies neither it arrives empty.
  // The read answers malloc'ed bytes (adopted by the string) and their
  // length, the write gets the bytes with their terminator.
  virtual void* readBlobString(VorLong& length, bool flag, VorTag tag);
  virtual void writeBlobString(const void* data, VorLong length, VorTag tag);

  // Blob bytes in the filter's blob encoding.
  void writeEncodedBlob(const void* data, VorLong length, VorTag tag);
  void readEncodedBlob(void* buffer, VorLong length, VorTag tag);
  // Two letters "A".."P" per byte through the inner stream's writeChar /
  // readChar. A letter out of range fails with "OS Error!", the inner
  // stream standing after it.
  void writeASCIIBlob(const void* data, VorLong length, VorTag tag);
  void readASCIIBlob(void* buffer, VorLong length, VorTag tag);

  VorUShort getBlobEncoding() const { return fBlobEncoding; }
  void setBlobEncoding(VorUShort encoding) { fBlobEncoding = encoding; }
  CVorStream* getInnerStream() const { return fInner; }
  // When set, exports go on after an object whose write threw an error code.
  // 0 from every constructor; only a subclass sets it.
  bool getContinueOnError() const { return fContinueOnError != 0; }

 protected:
  void setContinueOnError(bool go) { fContinueOnError = go ? 1 : 0; }

  VorUShort fBlobEncoding = kRawEncoding;
  CVorStream* fInner;          // owned
  uint8_t fContinueOnError = 0;  // continue-on-error byte

 private:
  void releaseFormats();

  CVorFormat* fOwnedOutput = nullptr;  // made by setFormats
  CVorFormat* fOwnedInput = nullptr;
};

#endif  // VOR_STORAGE_VORFILTER_H
