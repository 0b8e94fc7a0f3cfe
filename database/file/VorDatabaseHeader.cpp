// VorDatabaseHeader.cpp: reading and writing the file header, the version
// probe, and the input and output formats of a database.
#include "database/file/VorDatabaseHeader.h"

#include "database/VorDatabase.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFormatMgr.h"
#include "storage/VorContainerStream.h"
#include "storage/VorFileStream.h"
#include "storage/VorIOState.h"
#include "database/locations/VorLocation.h"
#include "storage/VorStream.h"

namespace {
constexpr const char* kHeaderError = "OS Error!";
}

// An old word such as 0x03010002 shifts down to 0x0301 and becomes 0x301. A plain 0x301 shifts
// down to 0 and passes through unchanged, as does every other value.
VorULong VorHeaderVersion(VorULong stored) { return (stored >> 16) == 0x0301 ? 0x301 : stored; }

// Matches exact values, not a range, so 0x502 is refused although it lies between two known
// versions. Stored words must go through VorHeaderVersion first, or the long 0x0301 form would
// fail here.
bool VorIsDatabaseVersion(VorULong version) {
  switch (version) {
    case 0x200:
    case 0x300:
    case 0x301:
    case 0x400:
    case 0x500:
    case 0x501:
    case 0x600:
      return true;
    default:
      return false;
  }
}

// Never returns null: a missing manager and a manager without a fitting format both end in the
// header error, so callers use the result unchecked. The stream may be null, as getInputFormat
// passes it.
CVorFormat* CVorDatabaseBase::makeFormat(CVorStream* stream, bool forOutput, VorULong version,
                                         VorULong userFormat) {
  CVorFormatMgr* manager = CVorFormatMgr::FFormatMgr;
  CVorFormat* format = manager != nullptr ? manager->getFormat(stream, forOutput, version, userFormat)
                                          : nullptr;
  if (format == nullptr) VorFail(kHeaderError);
  return format;
}

// Sets the database's fields either from the stored header or, when there is none and `create`
// allows it, to the state of an empty database. Without `create`, a missing header is an error.
void CVorDatabaseBase::readHeader(bool create) {
  fStoredIDsChecked = false;
  CVorContainerStream* stream = fFileStream;
  if (stream == nullptr) VorFail(kHeaderError);
  if (!isOpen() || stream->getLength() < kHeaderLength) {
    if (!create) VorFail(kHeaderError);
    VorULong user = CVorFormatMgr::FFormatMgr != nullptr
                        ? CVorFormatMgr::FFormatMgr->getUserFormat(getDatabase())
                        : 0;
    fFileUserFormat = user;
    fUserFormat = user;
    fClassCount = 0;
    fNextObjectID = 1;
    fFreeList.fHead.fMark = 0;
    fCatalogueHead.fMark = 0;
    if (stream->getInputFormat() == nullptr)
      stream->setInputFormat(makeFormat(stream, false, fFileVersion, fUserFormat));
    // Needs the input format attached just above, since the starting length is that format's
    // header area.
    setLength(VorULong(stream->getInputFormat()->fHeaderLength));
    dropRoots();
    setDirty(0, nullptr);
    return;
  }

  // The items go into locals because the version, which decides whether the other five can be
  // believed, comes last. The reads must keep the order of the writes in updateHeader.
  CVorIOFocus cursor(stream, 0, kVorIORead);
  VorULong userFormat = stream->readULong(kVorNullTag);
  VorMark freeListMark = stream->readULong(kVorNullTag);
  VorMark catalogueMark = stream->readULong(kVorNullTag);
  VorULong classCount = stream->readULong(kVorNullTag);
  VorObjectID nextID = stream->readID(kVorNullTag);
  VorULong version = VorHeaderVersion(stream->readULong(kVorNullTag));
  // A file that is no database of a known version is never taken for one:
  // nothing of it reaches the database's fields.
  if (!VorIsDatabaseVersion(version)) VorFail(kHeaderError);

  fFileUserFormat = userFormat;
  fClassCount = classCount;
  fNextObjectID = nextID;
  fFileVersion = version;
  dropRoots();
  fFreeList.fHead.fMark = freeListMark;
  fCatalogueHead.fMark = catalogueMark;
  setDirty(0, nullptr);
  // A format already attached is kept. That is why convertOldFile detaches the old one before it
  // reopens the path: the new version then gets its own format here.
  if (stream->getInputFormat() == nullptr)
    stream->setInputFormat(makeFormat(stream, false, fFileVersion, fFileUserFormat));
  // The cursor stands at offset 24 now, and readExtendedHeader reads on from there without
  // seeking, so the call must stay within the focus opened above.
  if (version >= kVorFirstExtendedHeader) readExtendedHeader(stream);
}

void CVorDatabaseBase::readExtendedHeader(CVorContainerStream* stream) {
  CVorFormat* input = stream->getInputFormat();
  VorUShort markSize = stream->readUShort(kVorNullTag);
  // The marks of the rest of a current file are only readable under a
  // format of the same mark width. In an older file the mark size only
  // tells that 8 bytes follow: its records are read with the marks of the
  // format the manager gives its version.
  if (fFileVersion >= kVorCurrentFormat && (markSize > 4) != (input->fMarkSize > 4)) VorFail(kHeaderError);
  // With a mark size of 8 the two skipped words move the database ID from offset 26 to 34.
  if (markSize > 4) {
    if (stream->getLength() == 0xFFFFFFFFu) VorFail(kHeaderError);
    stream->readULong(kVorNullTag);
    stream->readULong(kVorNullTag);
  }
  VorLong id = stream->readID(kVorNullTag);
  setID(id);
  if (CVorContainerLocation* location = VorLocationOf(stream); location != nullptr)
    location->setTargetDatabaseID(id);
  // The block's layout follows the file's own version.
  input->fFormatVersion = fFileVersion;
  input->readObject(stream);
  // The stream's mark is now just past the block. For 0x600 with 4-byte marks that is 24 + 2 + 4 +
  // 14 = 44, inside the header area of 256.
  if (stream->getMark() > VorMark(input->fHeaderLength)) VorFail(kHeaderError);
}

// Writes the header at `mark` of the given stream, which need not be the database's own. The
// stream must already have an output format; unlike getOutputFormat, this makes none.
void CVorDatabaseBase::updateHeader(CVorContainerStream* stream, VorMark mark) {
  if (stream == nullptr) VorFail(kHeaderError);
  CVorFormat* output = stream->getOutputFormat();
  if (output == nullptr) VorFail(kHeaderError);
  VorUShort markSize = VorUShort(output->fMarkSize & 0xFFFF);
  {
    CVorIOFocus cursor(stream, mark, kVorIOUpdate);
    // User format and version are taken from the output format, not from fUserFormat and
    // fFileVersion, so the header names the format attached to this stream.
    stream->writeULong(output->fUserFormat, kVorNullTag);
    stream->writeULong(fFreeList.fHead.fMark, kVorNullTag);
    stream->writeULong(fCatalogueHead.fMark, kVorNullTag);
    stream->writeULong(fClassCount, kVorNullTag);
    stream->writeID(fNextObjectID, kVorNullTag);
    stream->writeULong(output->fFormatVersion, kVorNullTag);
    if (output->fFormatVersion >= kVorFirstExtendedHeader) {
      stream->writeUShort(markSize, kVorNullTag);
      if (markSize > 4) {
        stream->writeULong(0, kVorNullTag);
        stream->writeULong(0, kVorNullTag);
      }
      stream->writeID(getID(), kVorNullTag);
      output->writeObject(stream);
    }
  }
  // A header written to another stream leaves the database dirty, because its own file has not
  // received it. If a write throws, neither flag is touched.
  if (stream == fFileStream) setDirty(0, nullptr);
  fHeaderUnwritten = 0;
}

// A zero argument sets no condition, except that version 0 still requires one of the known
// versions. A thrown int gives the answer false; anything else thrown is passed on.
bool CVorDatabaseBase::isVorDB(VorULong userFormat, VorULong version) {
  TVorSwizzler<CVorDatabase> hold(getDatabase());
  bool answer = true;
  const bool wasOpen = isOpen();
  bool failed = false;
  // Opening for the test removes nothing.
  const unsigned char removeTemps = fRemoveTemps;
  fRemoveTemps = 0;
  try {
    // A database already open is judged by its present fields. Otherwise a nonzero result gets one
    // second attempt, and only two in a row count as failure.
    if (!wasOpen && open(kReadOnly, false) != 0 && open(kReadOnly, false) != 0) VorFail(kHeaderError);
    if (userFormat != 0 && userFormat != fFileUserFormat) answer = false;
    if (version != 0 && version != fFileVersion) answer = false;
    if (version == 0 && answer) answer = VorIsDatabaseVersion(fFileVersion);
  } catch (int) {
    failed = true;
  } catch (...) {
    fRemoveTemps = removeTemps;
    throw;
  }
  // Closes only what this call opened, and does so while fRemoveTemps is still 0, so the close
  // runs under the same setting as the open.
  if (!wasOpen && isOpen()) close(false);
  fRemoveTemps = removeTemps;
  return failed ? false : answer;
}

// Opens just the stream and reads the header, without going through open(). The answer is 0 when
// there is no stream or the header cannot be read.
VorULong CVorDatabaseBase::probeFileVersion() {
  if (isOpen()) return fFileVersion;
  if (fFileStream == nullptr) return 0;
  TVorSwizzler<CVorDatabase> hold(getDatabase());
  const unsigned char removeTemps = fRemoveTemps;
  VorULong version = 0;
  bool probed = false;
  // The probe's own close: the stream shuts and the fields go back to what
  // an unopened database holds.
  auto endProbe = [&] {
    if (probed) {
      if (fFileStream->isOpen()) fFileStream->close();
      IVorDatabaseBase();
    }
    // Comes after IVorDatabaseBase so that the caller's setting stands, whatever that call leaves
    // in the field.
    fRemoveTemps = removeTemps;
  };
  try {
    fFileStream->open(kReadOnly);
    // Set only once the stream has opened: if the open itself throws, endProbe leaves the stream
    // and the fields alone.
    probed = true;
    readHeader(false);
    version = VorIsDatabaseVersion(fFileVersion) ? fFileVersion : 0;
  } catch (int) {
    version = 0;
  } catch (...) {
    endProbe();
    throw;
  }
  endProbe();
  return version;
}

CVorFormat* CVorDatabaseBase::getInputFormat() {
  if (fFileStream != nullptr && fFileStream->getInputFormat() != nullptr)
    return fFileStream->getInputFormat();
  // Without a format on the stream, one is made with no stream, kept in fPendingInputFormat and
  // returned again while it is set.
  if (fPendingInputFormat == nullptr)
    fPendingInputFormat = makeFormat(nullptr, false, fFileVersion, fFileUserFormat);
  return fPendingInputFormat;
}

// The alternate stream's format comes first, then the file stream's, then a newly made one. With
// no file stream at all, the input format serves for output too.
CVorFormat* CVorDatabaseBase::getOutputFormat() {
  if (fAlternateStream != nullptr && fAlternateStream->getOutputFormat() != nullptr)
    return fAlternateStream->getOutputFormat();
  if (fFileStream != nullptr && fFileStream->getOutputFormat() != nullptr)
    return fFileStream->getOutputFormat();
  if (fFileStream != nullptr) {
    CVorContainerStream* out = outputStream();
    VorULong user = CVorFormatMgr::FFormatMgr != nullptr
                        ? CVorFormatMgr::FFormatMgr->getUserFormat(getDatabase())
                        : fUserFormat;
    CVorFormat* format = makeFormat(out, true, fFileVersion, user);
    // The format is made for outputStream() but attached to the file stream, where the check above
    // finds it on the next call instead of making another.
    fFileStream->setOutputFormat(format);
    return format;
  }
  return getInputFormat();
}

void CVorDatabaseBase::setUserFormat(VorULong userFormat) {
  fUserFormat = userFormat;
  setDirty(2, nullptr);
}
