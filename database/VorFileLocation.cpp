// VorFileLocation.cpp: the path side of file locations.
#include "database/VorFileLocation.h"

#include <cstring>
#include <fcntl.h>

#include "runtime/VorError.h"
#include "storage/VorFileStream.h"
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
  // The unit 0xE9 becomes one byte, while 0x20AC stops here with kNotLatin1.
  const char16_t* units = text.text();
  size_t length = 0;
  while (length < size_t(CVorUnicode::kSize) && units[length] != 0) {
    if (units[length] > 0xFF) VorFail(kNotLatin1);
    out[length] = char(units[length]);
    ++length;
  }
  // Text that fills all kSize units leaves no room for a 0, so callers must go by the returned
  // length and not call strlen on `out`.
  if (length < size_t(CVorUnicode::kSize)) out[length] = 0;
  return length;
}

// Refuses a universal path of `length` characters that does not begin
// with "file://" or whose native path would be too long.
void CheckUniversal(const char* path, size_t length) {
  if (length < size_t(CVorFileLocation::kPrefixLength) ||
      std::strncmp(path, CVorFileLocation::kPrefix, CVorFileLocation::kPrefixLength) != 0)
    VorFail(kNoPrefix);
  // The prefix has been found by now, so this unsigned subtraction cannot wrap. A length of 261
  // leaves 254 and passes; 262 leaves 255 and is refused.
  if (length - CVorFileLocation::kPrefixLength > size_t(CVorFileLocation::kMaxPathLength))
    VorFail(kTooLong);
}

// Writes length + 1 bytes without checking, so the length must be bounded beforehand. The source
// needs no closing 0.
void CopyText(const char* text, size_t length, CVorString& out) {
  char* chars = out;
  std::memcpy(chars, text, length);
  chars[length] = 0;
}

}  // namespace

CVorFileLocation::CVorFileLocation(VorULong type, char closeAction)
    : CVorContainerLocation(type, closeAction) {
  // The flag starts false, so the first getter runs convertFromUniversal on this empty text and
  // gets an empty native path.
  fUniversal[0] = 0;
}

VorClassID CVorFileLocation::getClassID() const { return kClassID; }

// --- conversions ------------------------------------------------------------

void CVorFileLocation::convertFromFileSpec() const {
  const char* native = fFileSpec;
  size_t length = BufferLength(native);
  CopyText(native, length, fNativeCopy);
  if (length == 0) {
    fUniversal[0] = 0;
  } else {
    std::memcpy(fUniversal, kPrefix, kPrefixLength);
    std::memcpy(fUniversal + kPrefixLength, native, length);
    fUniversal[kPrefixLength + length] = 0;
  }
  fIsConsistent = true;
}

void CVorFileLocation::convertFromUniversal() const {
  size_t length = std::strlen(fUniversal);
  if (length == 0) {
    CopyText("", 0, fFileSpec);
  } else {
    // Checked here as well as in setUniversal, because makeConsistent and direct callers arrive
    // without passing through that setter.
    CheckUniversal(fUniversal, length);
    CopyText(fUniversal + kPrefixLength, length - kPrefixLength, fFileSpec);
  }
  CopyText(fFileSpec, BufferLength(fFileSpec), fNativeCopy);
  // Set last, so a location whose universal path is refused above stays inconsistent and the next
  // getter tries again.
  fIsConsistent = true;
}

// Only the universal form can be ahead of the other, since setNative rebuilds it at once; that is
// why the conversion goes one way.
void CVorFileLocation::makeConsistent() const {
  if (!fIsConsistent) convertFromUniversal();
}

void CVorFileLocation::setNative(const char* path, size_t length) {
  // Text with no 0 in its 256-byte buffer is measured as 256, so it is refused here too.
  if (length > size_t(kMaxPathLength)) VorFail(kTooLong);
  CopyText(path, length, fFileSpec);
  convertFromFileSpec();
}

void CVorFileLocation::setUniversal(const char* path, size_t length) {
  // Checked before anything changes, so a refused path leaves the location
  // as it was.
  if (length > 0) CheckUniversal(path, length);
  // The check caps the length at 261, so text and 0 fit the 262 bytes of fUniversal. An empty path
  // skips the check and clears both forms.
  std::memcpy(fUniversal, path, length);
  fUniversal[length] = 0;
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
  // The length goes along because `narrow` may have no closing 0.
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
  // "/data/main.db" gives "main.db", "main.db" gives itself, and "/data/" gives an empty name.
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
  size_t length = std::strlen(fUniversal);
  // The prefix takes 7 of the 254 characters, so a native path of 247 can be returned in this form
  // and one of 248 is refused.
  if (length > size_t(CVorString::kMaxLength)) VorFail(kUniversalTooLong);
  CopyText(fUniversal, length, path);
}

void CVorFileLocation::getUniversalPath(CVorUnicode& path) const {
  makeConsistent();
  size_t length = std::strlen(fUniversal);
  // One character more fits here than in the 8-bit overload: a native path of 248 passes, 249 does
  // not.
  if (length > size_t(CVorUnicode::kSize - 1)) VorFail(kUniversalTooLong);
  path = CVorUnicode(fUniversal);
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
  if (VorPosix().stat(path, &info) != 0) return false;
  // 0xF000 selects the file type bits of st_mode and 0x8000 means a regular file, so a directory
  // (0x4000) answers false.
  return (info.st_mode & 0xF000) == 0x8000;
}

void CVorFileLocation::create(VorULong) const {
  const char* path = *getFileSpec();
  // Only a regular file is unlinked first. Anything else at the path is left for open to accept or
  // refuse.
  if (exists()) {
    VorPosixClearError();
    if (VorPosixFailed(VorPosix().unlink(path))) VorFail("File delete failed!");
  }
  int fd = VorPosixRetry([&] { return VorPosix().open(path, O_RDWR | O_CREAT | O_TRUNC, 0666); });
  if (fd < 0) VorFail("File create failed!");
  VorPosixClearError();
  // The descriptor served only to make the empty file, so it is closed at once and not kept.
  if (VorPosixFailed(VorPosix().close(fd))) VorFail("File close failed!");
}

void CVorFileLocation::removeContainer() const {
  const char* path = *getFileSpec();
  VorPosixClearError();
  if (VorPosixFailed(VorPosix().unlink(path))) VorFail("File delete failed!");
}

// The stream is given the database, not this location.
CVorContainerStream* CVorFileLocation::getStream(CVorDatabase* database) const {
  return new CVorFileStream(database);
}

bool CVorFileLocation::chooseLocation(CVorString*) { return false; }
bool CVorFileLocation::chooseLocation(CVorUnicode*) { return false; }

bool CVorFileLocation::operator==(const CVorLocation& other) const {
  if (other.getClassID() != getClassID()) return false;
  const CVorFileLocation* file = dynamic_cast<const CVorFileLocation*>(&other);
  if (file == nullptr) return false;
  // This side's flag and ID alone decide whether IDs are compared, so operand order matters. With
  // the flag set, ID 5 against ID 0 is unequal; seen from the side with ID 0, the test is skipped
  // and the paths decide.
  if (fMatchDatabaseID && fTargetDatabaseID != 0 &&
      fTargetDatabaseID != file->fTargetDatabaseID)
    return false;
  const CVorString& mine = *getFileSpec();
  const CVorString& theirs = *file->getFileSpec();
  // Paths are compared as text and not resolved: "/a/b" and "/a//b" already differ in length.
  return mine.length() == theirs.length() &&
         CVorString::CompareStrings(mine, mine.length(), theirs, theirs.length()) == 0;
}
