// VorDatabaseConvert.cpp: turning a file of an old format version into a
// current one, and copying the objects of one database into another.
//
// An old file at P is never written in place. Its objects are copied into
// a new database at P + ".tmp6", which is committed as a current file; only
// then is P renamed to P + ".old" and the copy renamed to P. Until the
// first rename P holds the old bytes exactly: every failure before it
// leaves P as it was (the database is closed without the commit of its
// close action, which would write a current header into the old file).
// After the first rename a failure of the second puts the old file back
// at P.
//
// Before anything is copied the old file is checked against itself: its
// catalogue must hold as many classes as its header counts, and each class
// that holds objects must have a metaclass and an extent (ID index) of as
// many objects as its Object Count says. A copy that read a damaged file
// would otherwise make a current file with objects missing, its own count
// following the same damaged structure. A refused conversion (a check or
// the copy failed) answers -84 and leaves the database open on the old
// file, read-only, with an open count of 0: the application's close closes
// it, and nothing on the way writes to the old file or walks its catalogue
// for temporary objects.
//
// Names: P + ".tmp6" and P + ".old" must fit the 254 characters of a path;
// a path too long for them refuses the conversion rather than cut the
// suffix, which would make the ".tmp6" name P itself.
#include <cerrno>
#include <cstring>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorClassIDMap.h"
#include "objects/VorMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSavedValue.h"
#include "storage/VorContainerStream.h"
#include "storage/VorFileStream.h"
#include "storage/VorPosix.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"

namespace {

constexpr const char* kTemporarySuffix = ".tmp6";
constexpr const char* kOldSuffix = ".old";
// The tag of the class-ID member that an old object updates its copy from.
constexpr VorTag kClassIDMemberTag = 0x5AC20000u;

// `path` + `suffix` into `out`; false when it does not fit a path.
bool AppendSuffix(const CVorString& path, const char* suffix, CVorString& out) {
  const size_t length = std::strlen(path);
  const size_t extra = std::strlen(suffix);
  if (length + extra > size_t(CVorString::kMaxLength)) return false;
  char text[CVorString::kSize];
  std::memcpy(text, static_cast<const char*>(path), length);
  std::memcpy(text + length, suffix, extra + 1);
  out = CVorString(text);
  return true;
}

// rename through the file-call table; true when it worked (a failure is
// one with errno set, as for every file call of the engine).
bool Rename(const char* from, const char* to) {
  VorPosixClearError();
  return !VorPosixFailed(VorPosix().rename(from, to));
}

// Unlinks a file on the way to a failure that says more than this could.
void RemoveQuietly(const char* path) {
  VorPosixClearError();
  (void)VorPosix().unlink(path);
}

// One class entry of the catalogue: its class and Object Count.
struct StoredClass {
  VorClassID id;
  VorLong objectCount;
};

VorULong CollectClass(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  const auto* leaf = dynamic_cast<const CVorClass*>(node);
  if (leaf == nullptr) VorFail("OS Error!");
  const EVorClassEntry& entry = leaf->entry(index);
  static_cast<std::vector<StoredClass>*>(data)->push_back({entry.fID, VorLong(entry.fObjectCount)});
  return 0;
}

VorULong CountEntry(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void* data) {
  ++*static_cast<VorLong*>(data);
  return 0;
}

}  // namespace

void CVorDatabaseBase::checkOldFile() {
  std::vector<StoredClass> classes;
  TVorSwizzler<CVorCollection> root;
  fCatalogueHead.getRoot(root, kCatalogueClassID, this, false, kCatalogueHeadTag, nullptr);
  if (root != nullptr) {
    CVorSwizzler slot;
    CVorCollection::DoUntil(slot, root, nullptr, &CollectClass, &classes);
  }
  // As many entries as the header counts, each of a class (entries read
  // past a cut end are zeros: no class has ID 0).
  bool named = true;
  for (const StoredClass& stored : classes) named = named && stored.id != 0;
  if (!named || classes.size() != size_t(fClassCount))
    VorFail("The old file's catalogue does not hold the classes its header counts!");
  for (const StoredClass& stored : classes) {
    if (getMetaClass(stored.id) == nullptr) {
      if (stored.objectCount != 0) VorFail("The old file holds objects of a class no metaclass describes!");
      continue;
    }
    VorLong extent = 0;
    CVorSwizzler slot;
    doUntilObject(slot, nullptr, stored.id, 0, false, &CountEntry, &extent);
    if (extent != stored.objectCount)
      VorFail("The old file's extent of a class disagrees with the class's object count!");
  }
}

void CVorDatabaseBase::keepOldFileReadOnly() {
  // The temporary objects stay as the old file holds them (the flag is
  // the initial one again after the close).
  fRemoveTemps = 0;
  fFileStream->getBlockList().dropBlocks();
  fFileStream->close();
  fFileStream->open(kReadOnly);
  if (CVorFileStream* file = fileStream(); file != nullptr) file->setOpenCount(0);
}

void CVorDatabaseBase::closeWithoutCommit() {
  // The close action is the application's: only this close skips its
  // commit.
  const char action = getCloseAction(nullptr);
  setCloseAction(char(action & ~0x4), nullptr);
  try {
    close(false);
  } catch (...) {
    setCloseAction(action, nullptr);
    throw;
  }
  setCloseAction(action, nullptr);
}

void CVorDatabaseBase::registerOldClassIDs() {
  VorLong oldID = 0, newID = 0;
  for (VorShort i = 0; CVorClassIDMetaMap::OldAndNew(i, oldID, newID); ++i) {
    if (!isValidID(VorClassID(newID))) continue;
    TVorSwizzler<CVorMetaClass> copy(new CVorMetaClass(*getMetaClass(VorClassID(newID))));
    copy->setID(oldID);
    registerMeta(copy.get());
  }
}

VorLong CVorDatabaseBase::convertOldFile(VorLong permission) {
  const char closeAction = getCloseAction(nullptr);
  const bool convertOnOpen = fConvertOnOpen != 0;
  CVorString path, temporaryPath, oldPath;
  getPathName(path);
  if (!AppendSuffix(path, kTemporarySuffix, temporaryPath) || !AppendSuffix(path, kOldSuffix, oldPath)) {
    closeWithoutCommit();
    VorFail("The path is too long to convert the file!");
  }

  TVorSwizzler<CVorDatabase> temporary(new CVorDatabase());
  bool copying = false;
  try {
    temporary->setFileSpec(temporaryPath);
    temporary->create();
    if (temporary->open(kReadWrite, true) != 0) VorFail("OS Error!");
    temporary->setMode(1);
    registerOldClassIDs();
    notify(kNotifyCopyStart, nullptr);
    copying = true;
    {
      TVorSwizzler<CVorIterator> iterator;
      try {
        checkOldFile();
        VorULong walked = 0;
        clone(temporary.get(), iterator, 0xFFFFFFFFu, &walked);
        // Every class's extent agrees with its count: what the walk from
        // the root class did not reach lies in a class no subclass list
        // leads to. The file stays as it is rather than lose it in silence.
        const VorClassID root = fFileVersion <= kVorLastOldFormat ? kVorOldPersistID : kVorPersistID;
        if (VorLong(walked) < getObjectCount(root, true))
          VorFail("The old file holds objects its subclass lists do not lead to!");
      } catch (...) {
        notify(kNotifyCopyEnd, nullptr);
        throw;
      }
    }
    notify(kNotifyCopyEnd, nullptr);
    CVorDatabaseBase* copy = temporary.get();
    copy->setDirty(2, nullptr);
    copy->fFileVersion = kVorCurrentFormat;
    copy->commit(0, true, nullptr);
    copy->close(false);
    temporary = nullptr;
  } catch (VorCode) {
    // No half copy stays, and P keeps its old bytes. The copy's own
    // failure was reported; what its clean-up meets on the way is not.
    try {
      if (temporary != nullptr && temporary->isOpen()) temporary->close(false);
    } catch (...) {
    }
    try {
      temporary = nullptr;
    } catch (...) {
    }
    RemoveQuietly(temporaryPath);
    if (!copying) {
      closeWithoutCommit();
      throw;
    }
    keepOldFileReadOnly();
    return kOldFileReadOnly;
  }

  try {
    flush(false);
    closeWithoutCommit();
  } catch (...) {
    RemoveQuietly(temporaryPath);
    throw;
  }

  if (!Rename(path, oldPath)) {
    RemoveQuietly(temporaryPath);
    VorFail("File rename failed!");
  }
  if (!Rename(temporaryPath, path)) {
    // P must not stay empty: the old file goes back.
    Rename(oldPath, path);
    RemoveQuietly(temporaryPath);
    VorFail("File rename failed!");
  }

  if (CVorFormat* input = fFileStream->getInputFormat(); input != nullptr) {
    fFileStream->setInputFormat(nullptr);
    if (input != fFileStream->getOutputFormat()) delete input;
  }
  VorLong result = 0;
  {
    TVorSavedValue<unsigned char> noConversion(fConvertOnOpen, 0);
    result = open(permission, true);
  }
  fConvertOnOpen = convertOnOpen ? 1 : 0;
  setCloseAction(closeAction, nullptr);
  return result;
}

void CVorDatabaseBase::clone(CVorDatabase* target, TVorSwizzler<CVorIterator>& iterator, VorULong maximum,
                             VorULong* walked) {
  const bool oldFile = fFileVersion <= kVorLastOldFormat;
  const VorClassID rootClass = oldFile ? kVorOldPersistID : kVorPersistID;
  TVorSwizzler<CVorDatabase> hold(target);
  TVorSavedValue<VorUShort> mode(static_cast<CVorDatabaseBase*>(target)->fMode, 1);
  target->setNextObjectID(fNextObjectID);

  TVorSwizzler<CVorIterator> walk(iterator);
  if (walk == nullptr) {
    createIterator(walk, rootClass, true, nullptr, nullptr, true, -1);
    if (walk == nullptr) VorFail("OS Error!");
  }

  CVorSwizzler current;
  walk->currentObject(current);
  VorULong remaining = maximum;
  while (current != nullptr && remaining != 0) {
    CVorPersistBase* object = dynamic_cast<CVorPersistBase*>(current.get());
    if (object == nullptr) VorFail("OS Error!");
    if (object->getDatabase() == getDatabase()) {
      CVorSwizzler made;
      object->getAnother(made, nullptr);
      CVorPersistBase* copy = dynamic_cast<CVorPersistBase*>(made.get());
      if (copy == nullptr) VorFail("OS Error!");
      if (oldFile) {
        if (CVorMember* member = object->getMemberByTag(kClassIDMemberTag); member != nullptr)
          member->update(copy, copy, object);
      }
      // The copy keeps the object's ID from the start: the target's counter
      // already lies past every ID of this database.
      copy->setID(object->getID());
      target->addObjectKeepingID(copy, false, nullptr);
      copy->update(object);
    } else {
      target->addXDBLink(object, false);
    }
    --remaining;
    if (walked != nullptr) ++*walked;
    walk->nextObject(current);
  }

  if (current == nullptr) {
    walk = nullptr;
    target->commit(0, true, nullptr);
  }
  iterator = walk;
}

void CVorDatabaseBase::resetMetaClassInformation() {
  (void)getMultiSemaphore();
  fMetaClassTable = nullptr;
  if (CVorMetaClassTable* global = CVorMetaClassBase::GetGlobalMetaClassTable(); global != nullptr) {
    CVorMetaClassTable* copy = new CVorMetaClassTable(*global);
    fMetaClassTable = copy;
    copy->setParent(this);
  }
  updateIndices(kVorPersistID, true);
}

void CVorDatabaseBase::updateMetaClassTable() const {
  (void)getMultiSemaphore();
  CVorDatabase* database = getDatabase();
  notify(kNotifyMetaTableStart, nullptr);
  VorLong visited = 0;
  try {
    CVorDoFindVerb verb(database, kVorPersistID, &CVorClass::UpdateMetaClassTableFunc, &visited,
                        CVorSelectVerb(kVorPersistID, true, nullptr, -1));
    CVorClass::DoUntilClass(verb);
  } catch (VorCode) {
    notify(kNotifyMetaTableEnd, nullptr);
    throw;
  }
  notify(kNotifyMetaTableEnd, nullptr);
}
