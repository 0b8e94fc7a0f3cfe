// VorFileStream.cpp: the operating-system side of the container stream.
#include "storage/VorFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/VorEnvironment.h"
#include "runtime/VorError.h"
#include "runtime/VorSeam.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorLocationSeams.h"
#include "storage/VorPosix.h"
#include "storage/VorStreamSeams.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

const char kNoPosition[] = "Failed to get current file position!";
const char kNoEnd[] = "Failed to seek to the end of the file!";
const char kNoReset[] = "Failed to reset file position back to current after seeking to end!";
const char kTooLarge[] = "File is too large: a database file must be shorter than 4 GiB!";

// The file's end, leaving the position where it was; VorFail on failure.
// Lengths and marks are 32 bits, so a file of 4 GiB or more is refused
// rather than taken for the length its low word gives (a later setLength
// would then cut the file down to that).
VorULong MeasureFile(int fd) {
  VorPosixClearError();
  off_t here = VorPosix().lseek(fd, 0, SEEK_CUR);
  if (VorPosixFailed(here)) VorFail(kNoPosition);
  VorPosixClearError();
  off_t end = VorPosix().lseek(fd, 0, SEEK_END);
  if (VorPosixFailed(end)) VorFail(kNoEnd);
  VorPosixClearError();
  if (VorPosixFailed(VorPosix().lseek(fd, here, SEEK_SET))) VorFail(kNoReset);
  if (uint64_t(end) > 0xFFFFFFFFu) VorFail(kTooLarge);
  return VorULong(end);
}

// Moves all `count` bytes through `transfer` (a read or write of the
// table at the current position), going on after a partial transfer or an
// interruption; a transfer that fails or moves nothing (the file ends
// short) fails with `message`.
template <typename Byte, typename Transfer>
void TransferAll(Byte* at, size_t count, Transfer transfer, const char* message) {
  while (count > 0) {
    ssize_t moved = VorPosixRetry([&] { return transfer(at, count); });
    if (moved <= 0) VorFail(message);
    at += moved;
    count -= size_t(moved);
  }
}

// The read and write calls of the table on one descriptor.
auto ReadAt(int fd) {
  return [fd](void* at, size_t count) { return VorPosix().read(fd, at, count); };
}
auto WriteAt(int fd) {
  return [fd](const void* at, size_t count) { return VorPosix().write(fd, at, count); };
}

// The codes of a location's target database.
void TargetAttributes(CVorDatabase* database, VorULong* creator, VorULong* type,
                      VorULong* length) {
  VorSeamEntry(VorGetContainerStreamSeams().databaseAttributes,
               "Databases cannot give a stream its attributes until the library is started!")(
      database, creator, type, length);
}

}  // namespace

CVorFileStream::CVorFileStream(CVorDatabase* database) : CVorContainerStream(database) {}

CVorFileStream::~CVorFileStream() noexcept(false) {
  CVorFirstError error;
  error.run([this] { close(); });
  // Nothing can use the descriptor once the stream is gone: give it back
  // even though the write-back or the close failed, then report that.
  if (fDescriptor >= 0) VorPosix().close(fDescriptor);
  fDescriptor = -1;
  error.rethrowUnlessUnwinding();
}

// --- identity -------------------------------------------------------------------

VorULong CVorFileStream::getCreator() const {
  if (!fLocation) return fCreator;
  CVorDatabase* database = VorLocations().getTarget(fLocation.get());
  if (database == nullptr) return kVorNullTag;
  VorULong creator = 0, type = 0, length = 0;
  TargetAttributes(database, &creator, &type, &length);
  return creator;
}

VorClassID CVorFileStream::getClassID() const { return kClassID; }

VorULong CVorFileStream::getType() const {
  if (!fLocation) return fType;
  CVorDatabase* database = VorLocations().getTarget(fLocation.get());
  if (database == nullptr) return 0;
  VorULong creator = 0, type = 0, length = 0;
  TargetAttributes(database, &creator, &type, &length);
  return type;
}

void CVorFileStream::setCreator(VorULong) {
  if (fLocation && VorLocations().getTarget(fLocation.get()) != nullptr) VorStreamTargetTakesCodes();
}

void CVorFileStream::setType(VorULong type) {
  if (!fLocation) {
    fLocation = VorLocations().makeFileLocation(type);
    return;
  }
  VorLocations().setType(fLocation.get(), type);
  if (VorLocations().getTarget(fLocation.get()) != nullptr) VorStreamTargetTakesCodes();
}

// --- life -------------------------------------------------------------------------

void CVorFileStream::open(VorLong permission) {
  // Opening again would drop the descriptor and keep blocks cached for the
  // earlier opening (dirty ones included) under the new file's lengths.
  if (isOpen()) VorFail("File is already open!");
  int flags;
  switch (VorULong(permission)) {
    case kReadOnly:
    case kReadOnlyAlso:
      flags = O_RDONLY;
      break;
    case kWriteOnly:
      flags = O_WRONLY;
      break;
    case kReadWrite:
      flags = O_RDWR;
      break;
    default:
      VorFail("Error, could not understand file open permission string");
  }
  fReadOnly = (VorULong(permission) & kWriteOnly) == 0;

  const CVorString* spec = getFileSpec();
  if (spec == nullptr) VorFail("File open failed!");
  const char* path = *spec;
  int fd = VorPosixRetry([&] { return VorPosix().open(path, flags, 0666); });
  if (fd < 0) VorFail("File open failed!");

  VorULong end;
  try {
    end = MeasureFile(fd);
  } catch (...) {
    VorPosix().close(fd);  // the measuring failure is the one reported
    throw;
  }
  fDescriptor = fd;
  fLength = end;
  fRealLength = end;
}

void CVorFileStream::close() {
  if (!isOpen()) return;
  CVorContainerStream::close();
  VorPosixClearError();
  int result = VorPosix().close(fDescriptor);
  // A close that fails has still released the descriptor on this system
  // (an interrupted one too): keeping it would make a later close release
  // whatever file took the number since.
  fDescriptor = -1;
  if (VorPosixFailed(result) && errno != EINTR) VorFail("File close failed!");
}

bool CVorFileStream::isOpen() const { return fDescriptor >= 0; }

void CVorFileStream::create() {
  if (!fLocation || VorLocations().getFileSpec(fLocation.get()) == nullptr) VorFail("File create failed!");
  VorLocations().create(fLocation.get(), getCreator());
}

void CVorFileStream::flush(bool toDevice) { CVorContainerStream::flush(toDevice); }

void CVorFileStream::syncToDevice() {
  if (!isOpen()) return;
  int result = VorPosixRetry([&] { return VorPosix().fsync(fDescriptor); });
  if (VorPosixFailed(result)) VorFail("File flush buffer failed");
}

// --- length -----------------------------------------------------------------------

void CVorFileStream::setLength(VorULong length, bool physical) {
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  if (environment != nullptr && float(length) > environment->getMaxFileLength())
    VorFail("OS Error!");
  // Cuts write back and free the cached blocks above the new length first.
  CVorContainerStream::setLength(length, false);
  if (!physical) return;

  VorPosixClearError();
  off_t end = VorPosix().lseek(fDescriptor, 0, SEEK_END);
  if (VorPosixFailed(end)) VorFail(kNoEnd);
  if (off_t(length) > end) {
    // Writing the last byte makes the file that long.
    seekTo(length - 1, "Failed to seek to end of file position in VorSetFileLength!");
    const char last = '0';
    TransferAll(&last, 1, WriteAt(fDescriptor), "File write failed!");
    showLastByte(length - 1, last);
  } else {
    VorPosixClearError();
    if (VorPosixFailed(VorPosix().ftruncate(fDescriptor, off_t(length))))
      VorFail("Failed to ftruncate file in VorSetFileLength!");
    seekTo(length, "Failed to seek to position in VorSetFileLength!");
  }
  setRealLength(length);
}

void CVorFileStream::showLastByte(VorULong offset, char byte) {
  CVorIOBlock* block = fBlocks.findBlock(offset & ~kVorIOBlockMask);
  VorLong at = VorLong(offset & kVorIOBlockMask);
  // A dirty granule holds newer bytes that go over the file's anyway.
  if (block != nullptr && !block->isGranuleDirty(at / kVorGranuleSize)) block->getData()[at] = uint8_t(byte);
}

VorULong CVorFileStream::getCurrentLength() const {
  if (!isOpen()) return kClosedLength;
  return MeasureFile(fDescriptor);
}

// --- raw transfers ----------------------------------------------------------------

void CVorFileStream::seekTo(VorULong offset, const char* message) const {
  VorPosixClearError();
  if (VorPosixFailed(VorPosix().lseek(fDescriptor, off_t(offset), SEEK_SET))) VorFail(message);
}

void CVorFileStream::reallyReadChunk(void* buffer, VorULong fileOffset, VorLong byteCount) {
  if (byteCount <= 0) return;
  seekTo(fileOffset, "Set file mark failed!");
  TransferAll(static_cast<uint8_t*>(buffer), size_t(byteCount), ReadAt(fDescriptor),
              "File read failed!");
}

void CVorFileStream::reallyWriteChunk(const void* buffer, VorULong fileOffset,
                                      VorLong byteCount) {
  if (byteCount <= 0) return;
  seekTo(fileOffset, "Set file mark failed!");
  TransferAll(static_cast<const uint8_t*>(buffer), size_t(byteCount), WriteAt(fDescriptor),
              "File write failed!");
}

// --- naming -----------------------------------------------------------------------

const CVorString* CVorFileStream::getFileSpec() {
  return fLocation ? VorLocations().getFileSpec(fLocation.get()) : nullptr;
}

void CVorFileStream::getName(CVorString& name) const {
  if (fLocation) {
    VorLocations().getName(fLocation.get(), name);
  } else {
    name = CVorString();
  }
}

void CVorFileStream::getPathName(CVorString& path) const {
  if (fLocation) {
    VorLocations().getPathName(fLocation.get(), path);
  } else {
    path = CVorString();
  }
}

void CVorFileStream::getName(CVorUnicode& name) const {
  if (fLocation) {
    VorLocations().getNameWide(fLocation.get(), name);
  } else {
    name.text()[0] = 0;
  }
}

void CVorFileStream::getPathName(CVorUnicode& path) const {
  if (fLocation) {
    VorLocations().getPathNameWide(fLocation.get(), path);
  } else {
    path.text()[0] = 0;
  }
}

CVorRefCntID* CVorFileStream::ensureLocation() {
  if (!fLocation) fLocation = VorLocations().makeFileLocation(getType());
  return fLocation.get();
}

void CVorFileStream::setFileSpec(const CVorString* spec) {
  if (!VorLocations().setFileSpec(ensureLocation(), spec))
    VorFail("The stream's location does not name a file!");
}

void CVorFileStream::setPathName(const CVorString& path) {
  VorLocations().setPathName(ensureLocation(), path);
}

void CVorFileStream::setPathName(const CVorUnicode& path) {
  VorLocations().setPathNameWide(ensureLocation(), path);
}

bool CVorFileStream::existsOnDisk() const {
  return fLocation ? VorLocations().exists(fLocation.get()) : false;
}

void CVorFileStream::remove() {
  if (!fLocation) VorFail("File delete failed!");
  VorLocations().removeContainer(fLocation.get());
}
