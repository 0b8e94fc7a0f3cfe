// VorFileStream.h: CVorFileStream, the container stream of a database file
// on disk.
//
// It adds the operating-system side to the container stream: opening,
// closing, sizing and flushing the file, and the two raw transfers through
// which the block cache and the large-transfer path reach the file. All of
// them go through the file-call seam (storage/VorPosix.h). The file is named
// by the stream's file location (database/locations/VorFileLocation.h), which the
// stream makes itself when it is given a path and reaches only through the
// location seams (storage/VorLocationSeams.h).
//
// Open permissions: 0x80000000 and 0x80000001 read only, 0x40000000 write
// only, 0xC0000000 read and write; the stream is read-only exactly when bit
// 0x40000000 is clear.
//
// Failures print their message and throw the int -3 (VorFail). errno is
// cleared before each call; a call counts as failed when it answers -1 with
// errno set; a transfer that moves fewer bytes than asked fails; interrupted
// calls and partial writes are retried. A closed stream holds descriptor -1.
// A failed close leaves the descriptor as it was; a failure after the file
// was opened in open() closes it again, so no descriptor leaks.
//
// What a caller must guarantee: open() only a closed stream (opening an
// open one fails with "File is already open!" and changes nothing). Lengths
// are 32 bits: a file of 4 GiB or more is refused when it is opened or
// measured.
//
// The open count belongs to the database: the number of its opens not yet
// matched by a close.
#ifndef VOR_STORAGE_VORFILESTREAM_H
#define VOR_STORAGE_VORFILESTREAM_H

#include "runtime/VorTypes.h"
#include "storage/VorContainerStream.h"

class CVorFileStream : public CVorContainerStream {
 public:
  static constexpr VorClassID kClassID = 0x87000001u;
  static constexpr VorULong kReadOnly = 0x80000000u;
  static constexpr VorULong kReadOnlyAlso = 0x80000001u;
  static constexpr VorULong kWriteOnly = 0x40000000u;
  static constexpr VorULong kReadWrite = 0xC0000000u;
  static constexpr VorULong kClosedLength = 256;  // getCurrentLength of a closed stream

  // No file open yet; creator, type and length from the database.
  explicit CVorFileStream(CVorDatabase* database);
  // Closes the file, then the container part. A failure of the close passes
  // on (unless another error is already passing), but the descriptor is
  // released all the same.
  ~CVorFileStream() noexcept(false) override;

  // With a location whose target database exists, that database's codes;
  // with a location but no target database, 0x00C00000 and 0; without a
  // location, the stream's own fields. setType gives a stream without a
  // location a new file location of that type.
  VorULong getCreator() const override;
  VorClassID getClassID() const override;
  VorULong getType() const override;
  void setCreator(VorULong creator) override;
  void setType(VorULong type) override;

  // Writes back and frees the stream's blocks, then closes the descriptor.
  void close() override;
  // Creates the file, empty, through the location.
  void create() override;
  // Writes back every dirty block; with `toDevice` then fsyncs the file.
  void flush(bool toDevice) override;
  void open(VorLong permission) override;
  bool isOpen() const override;
  // Grows or cuts the stream; with `physical` also the file.
  void setLength(VorULong length, bool physical) override;

  // The file's size from the system; 256 when not open.
  VorULong getCurrentLength() const override;
  const CVorString* getFileSpec() override;
  void getName(CVorString& name) const override;
  void getPathName(CVorString& path) const override;
  void getName(CVorUnicode& name) const override;
  void getPathName(CVorUnicode& path) const override;
  void setFileSpec(const CVorString* spec) override;
  void setPathName(const CVorString& path) override;
  void setPathName(const CVorUnicode& path) override;
  bool existsOnDisk() const override;
  void remove() override;
  void reallyReadChunk(void* buffer, VorULong fileOffset, VorLong byteCount) override;
  void reallyWriteChunk(const void* buffer, VorULong fileOffset, VorLong byteCount) override;

  VorLong getOpenCount() const { return fOpenCount; }
  void setOpenCount(VorLong count) { fOpenCount = count; }
  int getDescriptor() const { return fDescriptor; }

 private:
  // The location, made as a file location of the stream's type when the
  // stream has none yet.
  CVorRefCntID* ensureLocation();
  // Puts the byte just written at `offset` past the old end into a cached
  // block that holds that place, so the cache answers what the file holds.
  void showLastByte(VorULong offset, char byte);
  // Moves the descriptor to `offset`; `message` on failure.
  void seekTo(VorULong offset, const char* message) const;

  int fDescriptor = -1;  // -1 while closed
  VorLong fOpenCount = 0;
};

#endif  // VOR_STORAGE_VORFILESTREAM_H
