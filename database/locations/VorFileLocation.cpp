// VorFileLocation.cpp: the path side of file locations.
#include "database/locations/VorFileLocation.h"

#include <cerrno>

#include <cstring>
#include <fcntl.h>

#include "database/locations/VorLocationMembers.h"
#include "objects/VorCharMember.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTransientMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorFileStream.h"
#include "values/blobs/VorBlobMember.h"
#include "storage/VorPosix.h"
#include "text/VorUnicode.h"

namespace {

const char kTooLong[] = "File path longer than 254 characters!";
const char kNotLatin1[] = "File path has a character above 0xFF!";
const char kNoPrefix[] = "Universal path does not begin with file://!";
const char kUniversalTooLong[] = "Universal path too long for the text buffer!";

// Length of the text in a 256-byte buffer; 256 when it has no NUL.
size_t BufferLength(const char* text) { return strnlen(text, CVorString::kSize); }

// Narrows 16-bit text to 8 bits into `out` (kSize bytes), refusing units
// above 0xFF; answers the length (kSize when no 0 unit ends it).
size_t Narrow(const CVorUnicode& text, char* out) {
  const char16_t* units = text.text();
  size_t length = 0;
  while (length < size_t(CVorUnicode::kSize) && units[length] != 0) {
    if (units[length] > 0xFF) VorFail(kNotLatin1);
    out[length] = char(units[length]);
    ++length;
  }
  if (length < size_t(CVorUnicode::kSize)) out[length] = 0;
  return length;
}

// Refuses a universal path of `length` characters that does not begin
// with "file://" or whose native path would be too long.
void CheckUniversal(const char* path, size_t length) {
  if (length < size_t(CVorFileLocation::kPrefixLength) ||
      std::strncmp(path, CVorFileLocation::kPrefix, CVorFileLocation::kPrefixLength) != 0)
    VorFail(kNoPrefix);
  if (length - CVorFileLocation::kPrefixLength > size_t(CVorFileLocation::kMaxPathLength))
    VorFail(kTooLong);
}

void CopyText(const char* text, size_t length, CVorString& out) {
  char* chars = out;
  std::memcpy(chars, text, length);
  chars[length] = 0;
}

}  // namespace

CVorFileLocation::CVorFileLocation(VorULong type, char closeAction)
    : CVorContainerLocation(type, closeAction), fPathname(this, false), fNativePathname(nullptr, false) {}

CVorFileLocation::~CVorFileLocation() noexcept(false) = default;

void CVorFileLocation::New(CVorSwizzler& result) { result = new CVorFileLocation(0, 0); }

VorClassID CVorFileLocation::getClassID() const { return kClassID; }

// --- conversions ------------------------------------------------------------

void CVorFileLocation::SetBlobText(EVorBlob& blob, const char* text, size_t length) {
  if (length == 0) {
    blob.setBlob(nullptr, 0);
    return;
  }
  char* bytes = EVorBlob::AllocateBuffer(VorLong(length + 1));
  if (bytes == nullptr) VorFail("Out of memory!");
  std::memcpy(bytes, text, length);
  bytes[length] = 0;
  blob.adoptBlob(bytes, VorLong(length + 1));
}

size_t CVorFileLocation::universalText(const char** text) const {
  // Stored bytes are outside input: the text ends at its first NUL or at
  // the blob's end, whichever comes first.
  const char* bytes = fPathname.getBlob();
  VorLong length = fPathname.getLength();
  *text = bytes != nullptr ? bytes : "";
  if (bytes == nullptr || length <= 0) return 0;
  return strnlen(bytes, size_t(length));
}

void CVorFileLocation::setNativeCopy() const {
  // The copy is never stored: it has no owner to tell of its changes.
  fNativePathname.setOwner(nullptr);
  const char* native = fFileSpec;
  SetBlobText(fNativePathname, native, BufferLength(native));
  // Nothing to write: clean, so that purge may drop the location.
  fNativePathname.setDirty(false);
}

void CVorFileLocation::convertFromFileSpec() const {
  const char* native = fFileSpec;
  size_t length = BufferLength(native);
  setNativeCopy();
  if (length == 0) {
    SetBlobText(fPathname, "", 0);
  } else {
    char universal[kPrefixLength + kMaxPathLength + 1];
    std::memcpy(universal, kPrefix, kPrefixLength);
    std::memcpy(universal + kPrefixLength, native, length);
    SetBlobText(fPathname, universal, kPrefixLength + length);
  }
  fIsConsistent = true;
}

void CVorFileLocation::convertFromUniversal() const {
  const char* universal = nullptr;
  size_t length = universalText(&universal);
  if (length == 0) {
    CopyText("", 0, fFileSpec);
  } else {
    CheckUniversal(universal, length);
    CopyText(universal + kPrefixLength, length - kPrefixLength, fFileSpec);
  }
  setNativeCopy();
  fIsConsistent = true;
}

void CVorFileLocation::makeConsistent() const {
  if (!fIsConsistent) convertFromUniversal();
}

void CVorFileLocation::setNative(const char* path, size_t length) {
  if (length > size_t(kMaxPathLength)) VorFail(kTooLong);
  CopyText(path, length, fFileSpec);
  convertFromFileSpec();
}

void CVorFileLocation::setUniversal(const char* path, size_t length) {
  // Checked before anything changes, so a refused path leaves the location
  // as it was.
  if (length > 0) CheckUniversal(path, length);
  SetBlobText(fPathname, path, length);
  convertFromUniversal();
}

// --- the native path ----------------------------------------------------------

const CVorString* CVorFileLocation::getFileSpec() const {
  makeConsistent();
  return &fFileSpec;
}

void CVorFileLocation::setFileSpec(const CVorString* path) {
  if (path == nullptr) {
    setNative("", 0);
    return;
  }
  const char* text = *path;
  setNative(text, BufferLength(text));
}

void CVorFileLocation::setPathName(const CVorString& path) { setFileSpec(&path); }

void CVorFileLocation::setPathName(const CVorUnicode& path) {
  char narrow[CVorUnicode::kSize];
  size_t length = Narrow(path, narrow);
  setNative(narrow, length);
}

void CVorFileLocation::getPathName(CVorString& path) const {
  makeConsistent();
  path = fFileSpec;
}

void CVorFileLocation::getPathName(CVorUnicode& path) const {
  makeConsistent();
  path = CVorUnicode(fFileSpec);
}

void CVorFileLocation::getName(CVorString& name) const {
  makeConsistent();
  const char* path = fFileSpec;
  const char* slash = std::strrchr(path, '/');
  const char* start = slash != nullptr ? slash + 1 : path;
  CopyText(start, std::strlen(start), name);
}

void CVorFileLocation::getName(CVorUnicode& name) const {
  CVorString narrow;
  getName(narrow);
  name = CVorUnicode(narrow);
}

// --- the universal path -------------------------------------------------------

void CVorFileLocation::getUniversalPath(CVorString& path) const {
  makeConsistent();
  const char* universal = nullptr;
  size_t length = universalText(&universal);
  if (length > size_t(CVorString::kMaxLength)) VorFail(kUniversalTooLong);
  CopyText(universal, length, path);
}

void CVorFileLocation::getUniversalPath(CVorUnicode& path) const {
  const char* universal = nullptr;
  makeConsistent();
  size_t length = universalText(&universal);
  if (length > size_t(CVorUnicode::kSize - 1)) VorFail(kUniversalTooLong);
  // 255 units fit the 16-bit buffer but not the 8-bit one: widened here.
  char16_t* units = path.text();
  for (size_t i = 0; i < length; ++i) units[i] = char16_t(static_cast<unsigned char>(universal[i]));
  units[length] = 0;
}

void CVorFileLocation::setUniversalPath(const CVorString& path) {
  const char* text = path;
  setUniversal(text, BufferLength(text));
}

void CVorFileLocation::setUniversalPath(const CVorUnicode& path) {
  char narrow[CVorUnicode::kSize];
  size_t length = Narrow(path, narrow);
  setUniversal(narrow, length);
}

// --- the container ------------------------------------------------------------

bool CVorFileLocation::exists() const {
  const char* path = *getFileSpec();
  struct stat info;
  VorPosixClearError();
  if (VorPosix().stat(path, &info) != 0) {
    // Only a missing file is absent. Taking a file the system could not
    // look at for a missing one would let an open create it anew over the
    // database it holds.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    VorFail("File status failed!");
  }
  return (info.st_mode & 0xF000) == 0x8000;
}

void CVorFileLocation::create(VorULong) const {
  const char* path = *getFileSpec();
  if (exists()) {
    VorPosixClearError();
    if (VorPosixFailed(VorPosix().unlink(path))) VorFail("File delete failed!");
  }
  // Whatever the unlink left at the path (a dangling symbolic link, or a
  // file planted since) makes the create fail: an exclusive create that
  // follows no link never truncates or makes a file somewhere else.
  int fd = VorPosixRetry(
      [&] { return VorPosix().open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666); });
  if (fd < 0) VorFail("File create failed!");
  VorPosixClearError();
  if (VorPosixFailed(VorPosix().close(fd))) VorFail("File close failed!");
}

void CVorFileLocation::removeContainer() const {
  const char* path = *getFileSpec();
  VorPosixClearError();
  if (VorPosixFailed(VorPosix().unlink(path))) VorFail("File delete failed!");
}

CVorContainerStream* CVorFileLocation::getStream(CVorDatabase* database) const {
  return new CVorFileStream(database);
}

bool CVorFileLocation::chooseLocation(CVorString*) { return false; }
bool CVorFileLocation::chooseLocation(CVorUnicode*) { return false; }

bool CVorFileLocation::operator==(const CVorLocation& other) const {
  if (other.getClassID() != getClassID()) return false;
  const CVorFileLocation* file = dynamic_cast<const CVorFileLocation*>(&other);
  if (file == nullptr) return false;
  if (fMatchDatabaseID && fTargetDatabaseID != 0 &&
      fTargetDatabaseID != file->fTargetDatabaseID)
    return false;
  const CVorString& mine = *getFileSpec();
  const CVorString& theirs = *file->getFileSpec();
  return mine.length() == theirs.length() &&
         CVorString::CompareStrings(mine, mine.length(), theirs, theirs.length()) == 0;
}

// --- the life in a database ---------------------------------------------------

bool CVorFileLocation::add(CVorDatabase* database) {
  bool added = CVorContainerLocation::add(database);
  fPathname.add(database);
  return added;
}

void CVorFileLocation::remove(CVorDatabase* database) {
  fPathname.remove(database);
  CVorContainerLocation::remove(database);
}

bool CVorFileLocation::commit(CVorContainerStream* stream, bool force, bool compact, bool flag) {
  bool moved = fPathname.commit(stream, force, compact);
  bool written = CVorContainerLocation::commit(stream, force, compact, flag);
  return moved || written;
}

bool CVorFileLocation::revert(CVorDatabase* database) {
  if (!fPathname.revert()) return false;
  return CVorContainerLocation::revert(database);
}

bool CVorFileLocation::purge(CVorSwizzler& holder, VorLong* goal) const {
  if (!fPathname.purge(goal)) return false;
  return CVorContainerLocation::purge(holder, goal);
}

void CVorFileLocation::update(const CVorPersistBase* source) {
  CVorContainerLocation::update(source);
  const auto* file = dynamic_cast<const CVorFileLocation*>(source);
  if (file == nullptr || file == this) return;
  fNativePathname.setOwner(nullptr);
  fNativePathname.update(&file->fNativePathname);
  fNativePathname.setDirty(false);
  fFileSpec = file->fFileSpec;
  fIsConsistent = file->fIsConsistent;
}

// --- members ------------------------------------------------------------------

CVorRecordMember* CVorFileLocation::FMembers = nullptr;

CVorRecordMember** CVorFileLocation::getMembers() const { return &FMembers; }

CVorRecordMember* CVorFileLocation::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorFileLocation probe;
  auto at = [&probe](const void* field) { return VorFieldOffset(&probe, field); };
  CVorMember* chain = VorLocationChain({
      new CVorCharMember(at(&probe.fPathType), kPathTypeTag, "Path Type"),
      new CVorBlobMember(at(&probe.fPathname), kPathnameTag, "Pathname"),
      new CVorTransientMember(
          new CVorBlobMember(at(&probe.fNativePathname), kNativePathnameTag, "Native Pathname")),
      // Reset each time the location is read: the native path is rebuilt
      // from the "Pathname" read.
      new CVorTransientInitMember(
          new TVorTypeMember<PVorBooleanType>(at(&probe.fIsConsistent), kIsConsistentTag, "Is Consistent")),
  });
  return CVorContainerLocation::CreateMetadata(CVorRecordMember::JoinMembers(chain, record), classID);
}
