// VorDatabaseOpen.cpp: creating, opening, converting between formats,
// closing, resetting and removing the file of a database.
//
// The database owns the formats it gives its streams: a format replaced
// on a stream, and the formats of a stream deleted, are deleted here.
#include <cstdlib>
#include <ctime>
#include <exception>

#include "database/VorDatabase.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFocus.h"
#include "runtime/VorFormatMgr.h"
#include "storage/VorContainerStream.h"
#include "storage/VorFileStream.h"
#include "database/locations/VorLocation.h"
#include "text/VorString.h"

namespace {

void SetInputFormat(CVorContainerStream* stream, CVorFormat* format) {
  CVorFormat* old = stream->getInputFormat();
  stream->setInputFormat(format);
  if (old != nullptr && old != format && old != stream->getOutputFormat()) delete old;
}

void SetOutputFormat(CVorContainerStream* stream, CVorFormat* format) {
  CVorFormat* old = stream->getOutputFormat();
  stream->setOutputFormat(format);
  if (old != nullptr && old != format && old != stream->getInputFormat()) delete old;
}

bool IsWritable(VorLong permission) {
  return permission == CVorDatabaseBase::kWriteOnly || permission == CVorDatabaseBase::kReadWrite;
}

}  // namespace

// Deletes a stream the database owns, with its formats.
void VorDeleteDatabaseStream(CVorContainerStream* stream) {
  if (stream == nullptr) return;
  CVorFormat* input = stream->getInputFormat();
  CVorFormat* output = stream->getOutputFormat();
  stream->setInputFormat(nullptr);
  stream->setOutputFormat(nullptr);
  delete input;
  if (output != input) delete output;
  delete stream;
}

bool CVorDatabaseBase::existsOnDisk() const {
  return fFileStream != nullptr && fFileStream->existsOnDisk();
}

void CVorDatabaseBase::remove() {
  if (fFileStream == nullptr) VorFail("OS Error!");
  fFileStream->remove();
}

void CVorDatabaseBase::flush(bool toDevice) {
  CVorContainerStream* out = outputStream();
  if (out != nullptr) out->flush(toDevice);
}

VorLong CVorDatabaseBase::create() {
  CVorContainerStream* out = outputStream();
  if (out == nullptr) VorFail("OS Error!");
  out->create();
  fNewFile = 1;
  setID(VorLong(VorULong(std::time(nullptr)) ^ VorULong(std::rand())));
  if (CVorContainerLocation* location = VorLocationOf(out); location != nullptr)
    location->setTargetDatabase(getDatabase(), false);
  return 0;
}

VorLong CVorDatabaseBase::open(const CVorString& path, VorLong permission, bool create) {
  if (isOpen()) {
    CVorFileStream* file = fileStream();
    if (file != nullptr) file->setOpenCount(file->getOpenCount() + 1);
    return 0;
  }
  setFileSpec(path);
  if (existsOnDisk()) return open(permission, create);
  // The file is made here so that the open can take it; an open that then
  // fails (a missing file opened without `create`, a header that cannot be
  // written) takes it away again: a failed open leaves no file behind.
  this->create();
  VorLong result = 0;
  try {
    result = open(permission, create);
  } catch (...) {
    removeFileMadeByOpen();
    throw;
  }
  if (result != 0) removeFileMadeByOpen();
  return result;
}

void CVorDatabaseBase::removeFileMadeByOpen() {
  if (isOpen() || !existsOnDisk()) return;
  try {
    remove();
  } catch (VorCode) {
    // The open's own answer is the one reported.
  }
}

VorLong CVorDatabaseBase::open(VorLong permission, bool create) {
  if (fFileStream == nullptr) VorFail("OS Error!");
  CVorFileStream* file = fileStream();
  VorLong result = 0;
  bool countOnly = isOpen() && fAlternateStream == nullptr;
  if (!countOnly) {
    VorULong user = CVorFormatMgr::FFormatMgr != nullptr
                        ? CVorFormatMgr::FFormatMgr->getUserFormat(getDatabase())
                        : fUserFormat;
    if (fAlternateStream != nullptr) {
      CVorContainerStream* alt = fAlternateStream;
      alt->open(permission);
      if (CVorFileStream* altFile = dynamic_cast<CVorFileStream*>(alt); altFile != nullptr)
        altFile->setOpenCount(altFile->getOpenCount() + 1);
      alt->setLength(0, true);
      if (alt->getOutputFormat() == nullptr)
        alt->setOutputFormat(makeFormat(alt, true, fFileVersion, user));
      SetInputFormat(alt, alt->getOutputFormat());
      convert();
    } else {
      VorMark lengthBefore = fFileStream->getLength();
      try {
        fFileStream->open(permission);
      } catch (int code) {
        return code;
      }
      // An error that passes from here on leaves the file closed again.
      struct AbandonOnError {
        CVorDatabaseBase* database;
        VorMark length;
        int passing = std::uncaught_exceptions();
        ~AbandonOnError() {
          if (std::uncaught_exceptions() > passing) database->abandonOpenedFile(length);
        }
      } abandon{this, lengthBefore};
      if (fNewFile != 0 && fFileStream->getLength() < kHeaderLength) {
        if (!create) VorFail("OS Error!");
        if (IsWritable(permission)) {
          fFileStream->setLength(0, true);
          fFileStream->setLength(lengthBefore, false);
        }
        if (fFileStream->getOutputFormat() == nullptr)
          fFileStream->setOutputFormat(makeFormat(fFileStream, true, fFileVersion, user));
        SetInputFormat(fFileStream, makeFormat(fFileStream, false, fFileVersion, fFileUserFormat));
        if (IsWritable(permission)) {
          setDirty(2, nullptr);
          convert();
          // Until a commit writes the header, the close writes the initial
          // one (writeInitialHeader).
          fHeaderUnwritten = 1;
        }
      } else {
        try {
          readHeader(create);
        } catch (int code) {
          // A file that is no readable database stays as it was.
          fFileStream->close();
          return code;
        }
        if (fFileVersion <= kVorLastOldFormat) {
          if (isReadOnly()) {
            if (file != nullptr) file->setOpenCount(1);
            close(false);
            return kOldFileReadOnly;
          }
          result = convertOldFile(permission);
          return result;
        }
        if (fConvertOnOpen != 0 && !isReadOnly()) {
          if (fFileStream->getOutputFormat() == nullptr)
            fFileStream->setOutputFormat(makeFormat(fFileStream, true, fFileVersion, user));
          convert();
        } else {
          SetOutputFormat(fFileStream, makeFormat(fFileStream, true, fFileVersion, fUserFormat));
        }
        if (!isReadOnly() && fRemoveTemps != 0) removeTempObjects(false);
      }
    }
    if (result == 0) {
      fNewFile = 0;
      notify(kNotifyOpened, nullptr);
    }
  }
  if (result == 0 && file != nullptr) file->setOpenCount(file->getOpenCount() + 1);
  return result;
}

// An open that failed once the file was open leaves it closed, so that the
// application can open it again: nothing of the failed open is written
// back (its blocks are dropped), a close that fails is not reported over
// the error that is passing, and the stream takes back the length it had
// before the open (a new file's room for its header).
void CVorDatabaseBase::abandonOpenedFile(VorMark length) {
  if (!fFileStream->isOpen()) return;
  fFileStream->getBlockList().dropBlocks();
  try {
    fFileStream->close();
  } catch (VorCode) {
  }
  fFileStream->setLength(length, false);
}

void CVorDatabaseBase::convert() {
  if (!isOpen() || isReadOnly()) return;
  CVorFormat* in = fFileStream->getInputFormat();
  CVorFormat* out = outputStream()->getOutputFormat();
  if (in == nullptr || out == nullptr) VorFail("OS Error!");
  // The record writers write the current layout only: trees rewritten under
  // an older version's header would not read back (the next writing open
  // would copy nothing out of them). Older files are converted forward on
  // open; nothing converts a file back.
  if (out->fFormatVersion < 0x600) VorFail("A file cannot be converted to an older version!");
  VorUShort savedMode = fMode;
  fMode = 2;
  bool sent = false;
  try {
    bool changed = false;
    bool layoutDiffers = in->fObjectsHaveVersion != out->fObjectsHaveVersion ||
                         in->fIDSize != out->fIDSize || in->fTagSize != out->fTagSize ||
                         in->fMarkSize != out->fMarkSize || in->fEntriesPerNode != out->fEntriesPerNode;
    if (layoutDiffers) {
      sent = true;
      notify(kNotifyConvertStart, nullptr);
      // Converted records are rewritten in Out even where they keep their
      // place: the commit below writes them.
      fFreeList.fHead.convert(in, out, kFreeListClassID, this, kFreeListHeadTag);
      changed = true;
    }
    if (in->compareClasses(out) != 2 || layoutDiffers ||
        in->fClassEntriesPerNode != out->fClassEntriesPerNode ||
        in->fIndexesPerClass != out->fIndexesPerClass) {
      if (!sent) notify(kNotifyConvertStart, nullptr);
      sent = true;
      fCatalogueHead.convert(in, out, kCatalogueClassID, this, kCatalogueHeadTag);
      changed = true;
    }
    if (in->compareIndices(out) != 2) {
      updateIndices(0x80000000u, true);
      changed = true;
    }
    if (changed) {
      setDirty(2, nullptr);
      commit(0, true, nullptr);
    }
  } catch (...) {
    fMode = savedMode;
    if (sent) notify(kNotifyConvertEnd, nullptr);
    throw;
  }
  // The input format becomes a copy of the output one, so that each stream
  // keeps formats of its own.
  SetInputFormat(fFileStream, new CVorFormat(*out));
  fFileVersion = out->fFormatVersion;
  fMode = savedMode;
  if (sent) notify(kNotifyConvertEnd, nullptr);
}

VorLong CVorDatabaseBase::close(bool quick) {
  // The close may drop the self-reference (the close action returns to 2);
  // the database must live to the end of it.
  TVorSwizzler<CVorDatabase> hold(fDestroying ? nullptr : getDatabase());
  if (!isOpen()) return 0;
  if (CVorFileStream* file = fileStream(); file != nullptr) {
    VorLong count = file->getOpenCount();
    if (count > 1) {
      file->setOpenCount(count - 1);
      return 0;
    }
    file->setOpenCount(0);
  }
  // What is still queued belongs in the commit of the close action.
  if (!fDestroying) drainObjectChores();
  if ((fCloseAction & 0x4) != 0) commit((fCloseAction & 0x8) != 0 ? 1 : 0, true, nullptr);
  if (fHeaderUnwritten != 0 && !fDestroying && !isReadOnly()) writeInitialHeader();
  if (fAlternateStream != nullptr) {
    CVorContainerStream* alt = fAlternateStream;
    fAlternateStream = nullptr;
    VorDeleteDatabaseStream(alt);
  }
  fQuickClose = quick ? 1 : 0;
  reset();
  fFileStream->close();
  IVorDatabaseBase();
  return 0;
}

void CVorDatabaseBase::writeInitialHeader() {
  CVorFormat* output = fFileStream->getOutputFormat();
  if (output == nullptr) VorFail("OS Error!");
  // The header of an empty database: what was never committed stays out
  // of it, and the file ends where the header does.
  TVorFocus<VorULong> classes(&fClassCount, fClassCount);
  TVorFocus<VorObjectID> next(&fNextObjectID, fNextObjectID);
  TVorFocus<VorMark> freeList(&fFreeList.fHead.fMark, fFreeList.fHead.fMark);
  TVorFocus<VorMark> catalogue(&fCatalogueHead.fMark, fCatalogueHead.fMark);
  fClassCount = 0;
  fNextObjectID = 1;
  fFreeList.fHead.fMark = 0;
  fCatalogueHead.fMark = 0;
  fFileStream->setLength(VorULong(output->fHeaderLength), true);
  updateHeader(fFileStream, 0);
  fFileStream->flush(true);
}

void CVorDatabaseBase::reset() {
  if (CVorFileStream* file = fileStream(); file != nullptr && file->getOpenCount() > 1) return;
  TVorSwizzler<CVorDatabase> hold(fDestroying ? nullptr : getDatabase());
  // Queued adds and removes are owed to the file: they run before the
  // queue is dropped.
  if (isOpen() && !fDestroying) drainObjectChores();
  if (isOpen() && fRemoveTemps != 0) removeTempObjects(false);
  dropQueuedChores();
  if (fQuickClose == 0) {
    if (fCatalogueHead.getLoadedRoot() != nullptr) {
      CVorRecyclable::ConfigureRecycle(CVorRecyclable::FCacheUsed, kVorDesperationSome);
      VorLong budget = CVorRecyclable::FCacheSize;
      recycle(budget);
      CVorCollection* root = fCatalogueHead.getLoadedRoot();
      if (root != nullptr) root->setParent(nullptr);
      fCatalogueHead.fRoot = nullptr;
    }
    CVorCollection* root = fFreeList.fHead.getLoadedRoot();
    if (root != nullptr) root->setParent(nullptr);
    fFreeList.fHead.fRoot = nullptr;
  }
  fMetaClassTable = nullptr;
  if (fRootTransaction != nullptr) {
    dropTransactions();
    fDirtyCount = 0;
  }
  IVorDatabaseBase();
}
