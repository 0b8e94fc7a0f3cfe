// VorDatabase.cpp: the database object, the ring of databases, its
// accessors, its binding to a file, the close action and the lock hooks.
#include "database/VorDatabase.h"

#include "objects/VorMetaClass.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFormatMgr.h"
#include "runtime/VorRing.h"
#include "storage/VorFileStream.h"
#include "database/locations/VorLocation.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

// Keeps the state of one database and links it into a process-wide ring whose head is held here.
// Construction fills in the defaults and joins the ring, and the static lookups walk it from the
// head. A database starts with no file stream and answers from its own fields until a path,
// location or stream binds it; a new path or location given while that stream is open goes to an
// alternate stream, which then takes the output. Shutdown and destruction close the file, drop
// trees and streams and leave the ring, going on after a failure and rethrowing the first one at
// the end.
CVorDatabaseBase*& CVorDatabaseBase::FDatabaseList() {
  // Constant-initialised: the ring is empty before any start-up code runs.
  static CVorDatabaseBase* head = nullptr;
  return head;
}

namespace {

// The database at `base` as the concrete class every database is made as.
CVorDatabase* AsDatabase(CVorDatabaseBase* base) { return static_cast<CVorDatabase*>(base); }
const CVorDatabase* AsDatabase(const CVorDatabaseBase* base) {
  return static_cast<const CVorDatabase*>(base);
}

// Drops a loaded root from memory: it loses its parent first, so nothing it
// releases on the way finds its way back to the head's owner.
void DropRoot(EVorHead& head) {
  CVorCollection* root = head.getLoadedRoot();
  if (root != nullptr) root->setParent(nullptr);
  head.fRoot = nullptr;
}

}  // namespace

// --- life of the object --------------------------------------------------------

CVorDatabaseBase::CVorDatabaseBase() {
  // A reference taken and dropped while initialising must not destroy the
  // half-built object.
  incRefCount();
  // Must run before fConstructing is cleared, because it reads that flag to decide whether the
  // format manager may be given this object. The ring is joined last, so a walk meets only
  // databases whose defaults are in place.
  IVorDatabaseBase();
  decRefCount();
  fConstructing = false;
  VorRingJoin(FDatabaseList(), this, &CVorDatabaseBase::fNextDatabase);
}

// The flag is set before any work, so a second call returns at once. Each risky step runs inside
// first.run, which lets the later steps go ahead after a failure.
void CVorDatabaseBase::tearDown() {
  if (fTornDown) return;
  fTornDown = true;
  CVorFirstError first;
  // From here on setCloseAction only records its value and no longer takes or drops the reference
  // a database may hold on itself. The extra reference below keeps a passing hold taken during the
  // close from bringing the count back to zero and starting a second destruction.
  fDestroying = true;
  incRefCount();
  if (!fShutDown) {
    first.run([&] {
      if (isOpen()) {
        // However often it was opened, destroying it closes it completely,
        // with the close action's commit.
        if (CVorFileStream* file = fileStream(); file != nullptr && file->getOpenCount() > 1)
          file->setOpenCount(1);
        close(false);
      } else {
        // A database that shutDown has already handled skips both branches, since its close has
        // been done.
        reset();
      }
    });
  }
  fMetaClassTable = nullptr;
  dropStreams(first);
  leaveRing();
  first.run([&] { dropTransactions(); });
  dropRoots();
  first.run([&] { dropQueuedChores(); });
  decRefCount();
  first.rethrowUnlessUnwinding();
}

// For a CVorDatabase the derived destructor has already done the work and this call returns at
// once. Destructors are noexcept by default, so noexcept(false) is needed for the first failure to
// reach the caller; while another exception is already unwinding it is held back, as a second one
// would end the process.
CVorDatabaseBase::~CVorDatabaseBase() noexcept(false) { tearDown(); }

// The close runs here, while the object is still a CVorDatabase for
// everything the close hands it to.
CVorDatabase::~CVorDatabase() noexcept(false) { tearDown(); }

void CVorDatabaseBase::IVorDatabaseBase() {
  fQueuedAdds = 0;
  fQueuedRemoves = 0;
  fConvertOnOpen = 1;
  fAddRemoveBusy = 0;
  fDrainingChores = 0;
  fQuickClose = 0;
  dropRoots();
  fFreeList.fFastAllocation = 0;
  fDirtyCount = 0;
  dropTransactions();
  // Without a file stream getLength answers this field, so an unbound database already counts the
  // room for its header. setStream later hands the value to the stream.
  fMemoryLength = kHeaderLength;
  fRemoveTemps = 1;
  fAlternateStream = nullptr;
  fHeaderDirty = 0;
  fCommitting = 0;
  fRecycling = 0;
  fMode = 0;
  // Action 2 has bit 0x2 set, so the database takes no reference on itself here.
  setCloseAction(2, nullptr);
  fFreeList.fBusy = false;
  fFileVersion = kVorCurrentFormat;
  fNewFile = 0;
  // While the object is being built it is not yet a CVorDatabase: the
  // manager is then asked without one.
  VorULong user = CVorFormatMgr::FFormatMgr != nullptr
                      ? CVorFormatMgr::FFormatMgr->getUserFormat(fConstructing ? nullptr : AsDatabase(this))
                      : 0;
  // Both formats start equal, and are 0 when there is no format manager.
  fFileUserFormat = user;
  fUserFormat = user;
  fClassCount = 0;
  fNextObjectID = 1;
  if (CVorMetaClassTable* global = CVorMetaClassBase::GetGlobalMetaClassTable(); global != nullptr) {
    // The database gets a table object of its own and becomes its parent, which is how
    // getChildOffset can recognise it later. With no global table yet, fMetaClassTable is left as
    // it was.
    CVorMetaClassTable* copy = new CVorMetaClassTable(*global);
    fMetaClassTable = copy;
    copy->setParent(this);
  }
}

// A pending input format belongs to the database until bindingTarget passes it to a stream, so one
// that was never passed on is deleted here. Each stream field is cleared before its stream is
// deleted, so code called during the deletion does not find the dying stream, and a failure with
// the first stream does not keep the second alive.
void CVorDatabaseBase::dropStreams(CVorFirstError& first) {
  delete fPendingInputFormat;
  fPendingInputFormat = nullptr;
  first.run([&] {
    CVorContainerStream* stream = fFileStream;
    fFileStream = nullptr;
    VorDeleteDatabaseStream(stream);
  });
  first.run([&] {
    CVorContainerStream* stream = fAlternateStream;
    fAlternateStream = nullptr;
    VorDeleteDatabaseStream(stream);
  });
}

void CVorDatabaseBase::dropRoots() {
  // The add location is an object of the file the roots belong to.
  fAddLocation.clear();
  DropRoot(fCatalogueHead);
  fCatalogueHead.fMark = 0;
  DropRoot(fFreeList.fHead);
  fFreeList.fHead.fMark = 0;
}

// After shutDown the destructor calls this again for a database that is already off the ring, so
// leaving twice has to be harmless.
void CVorDatabaseBase::leaveRing() {
  VorRingLeave(FDatabaseList(), this, &CVorDatabaseBase::fNextDatabase);
}

// --- shutdown -------------------------------------------------------------------

void CVorDatabaseBase::shutDown() {
  // The object outlives this call for whoever still holds a reference, but is cut off from its
  // file. The order matters: the location loses its target first, queued chores are drained while
  // the file is still open, what remains of them is dropped, and then the file is closed.
  CVorFirstError first;
  first.run([&] {
    TVorSwizzler<CVorContainerLocation> location;
    getLocation(location);
    if (location) location->setTargetDatabase(nullptr);
  });
  first.run([&] {
    if (isOpen()) drainObjectChores();
  });
  first.run([&] { dropQueuedChores(); });
  first.run([&] {
    if (isOpen()) {
      // close would otherwise only undo one of several opens; a count of 1 makes the next close
      // the final one.
      if (CVorFileStream* file = fileStream(); file != nullptr && file->getOpenCount() > 1)
        file->setOpenCount(1);
      close(false);
    }
  });
  // What outlives this point touches nothing of the engine: no file stream,
  // no trees, no class-table copy, off the rings.
  fShutDown = true;
  // With fShutDown now set, tearDown will not close again and setCloseAction stops changing the
  // reference count.
  first.run([&] { dropTransactions(); });
  fMetaClassTable = nullptr;
  dropRoots();
  dropStreams(first);
  leaveRing();
  leaveLaborerRing();
  leaveRecyclableRing();
  first.rethrowUnlessUnwinding();
}

void CVorDatabaseBase::Cleanup() {
  // Each database leaves the ring in shutDown, so the walk ends whatever
  // its close action and whoever still holds it.
  CVorFirstError first;
  // Each pass starts from the current head instead of a saved next link, because shutDown changes
  // the ring and may release other databases.
  while (CVorDatabaseBase* head = FDatabaseList()) {
    // This hold keeps the database alive through shutDown and through the release of its own
    // reference below.
    TVorSwizzler<CVorDatabase> hold(AsDatabase(head));
    first.run([&] { head->shutDown(); });
    // If the head is unchanged, it is taken off here; otherwise the loop would meet the same
    // database for ever.
    if (FDatabaseList() == head) head->leaveRing();
    if (head->fHoldsSelf) {
      head->fHoldsSelf = false;
      head->decRefCount();  // the hold above keeps it alive
    }
    // Dropping the last reference may destroy the database and throw. Doing it inside first.run
    // records that failure, so the remaining databases are still shut down.
    first.run([&] { hold = nullptr; });
  }
  first.rethrowUnlessUnwinding();
}

// --- the ring -------------------------------------------------------------------

CVorDatabase* CVorDatabaseBase::FindDBByID(VorLong id) {
  // The ring is circular, so the walk ends on returning to the head, not on a null link. The
  // do-while form looks at the head before that test, which lets a ring of one be searched.
  CVorDatabaseBase* head = FDatabaseList();
  if (head == nullptr) return nullptr;
  CVorDatabaseBase* db = head;
  do {
    if (db->getID() == id) return AsDatabase(db);
    db = db->fNextDatabase;
  } while (db != head);
  return nullptr;
}

// Positions count from 1 at the head. With two databases, position 2 takes one step and finds the
// second; position 3 takes a second step, lands on the head again and gives null.
CVorDatabase* CVorDatabaseBase::FindDBByPosition(VorLong position) {
  CVorDatabaseBase* head = FDatabaseList();
  if (head == nullptr || position <= 0) return nullptr;
  CVorDatabaseBase* db = head;
  for (VorLong i = 1; i < position; ++i) {
    db = db->fNextDatabase;
    if (db == head) return nullptr;
  }
  return AsDatabase(db);
}

// The first match from the head wins. Lengths are compared before the text, so a name that merely
// begins like another does not match. A database without a file stream has an empty name.
CVorDatabase* CVorDatabaseBase::FindDBByName(const char* name, bool serverOnly) {
  CVorString wanted(name);
  CVorDatabaseBase* head = FDatabaseList();
  if (head == nullptr) return nullptr;
  CVorDatabaseBase* db = head;
  do {
    if (!serverOnly || db->isServer()) {
      CVorString own;
      db->getName(own);
      if (own.length() == wanted.length() &&
          CVorString::CompareStrings(own, own.length(), wanted, wanted.length()) == 0)
        return AsDatabase(db);
    }
    db = db->fNextDatabase;
  } while (db != head);
  return nullptr;
}

CVorDatabase* CVorDatabaseBase::FindDBByName(const char16_t* name, bool serverOnly) {
  // Up to 255 code units of the name.
  CVorUnicode wanted;
  // A null name leaves the count at 0 and is searched for as an empty name. The loop stops at
  // kSize - 1 units, which keeps a place for the terminator written after it, so a longer name is
  // looked up by its leading part.
  int units = 0;
  if (name != nullptr)
    for (; units < CVorUnicode::kSize - 1 && name[units] != 0; ++units) wanted.text()[units] = name[units];
  wanted.text()[units] = 0;
  CVorDatabaseBase* head = FDatabaseList();
  if (head == nullptr) return nullptr;
  CVorDatabaseBase* db = head;
  do {
    if (!serverOnly || db->isServer()) {
      CVorUnicode own;
      db->getName(own);
      if (own.length() == wanted.length() &&
          CVorUnicode::CompareStrings(own.text(), own.length(), wanted.text(), wanted.length()) == 0)
        return AsDatabase(db);
    }
    db = db->fNextDatabase;
  } while (db != head);
  return nullptr;
}

// Locations are compared by value, so an equal location held in a different object still finds its
// database. A database that has no location is passed over.
CVorDatabase* CVorDatabaseBase::FindByLocation(const CVorContainerLocation* location) {
  CVorDatabaseBase* head = FDatabaseList();
  if (location == nullptr || head == nullptr) return nullptr;
  CVorDatabaseBase* db = head;
  do {
    TVorSwizzler<CVorContainerLocation> own;
    db->getLocation(own);
    if (own && *location == *own.get()) return AsDatabase(db);
    db = db->fNextDatabase;
  } while (db != head);
  return nullptr;
}

void CVorDatabaseBase::GetFirstDB(TVorSwizzler<CVorDatabase>& first) {
  // Casting a null head gives null, so an empty ring yields an empty holder.
  first = AsDatabase(FDatabaseList());
}

void CVorDatabaseBase::getNextDB(TVorSwizzler<CVorDatabase>& next) const {
  // The walk ends where the next link comes back to the head. In a ring of A and B with A at the
  // head, A gives B and B gives null.
  CVorDatabaseBase* db = fNextDatabase;
  next = (db == nullptr || db == FDatabaseList()) ? nullptr : AsDatabase(db);
}

void CVorDatabaseBase::GetDBByType(TVorSwizzler<CVorDatabase>& out, VorDBType type, VorULong creator,
                                   VorULong fileType) {
  // Type 0 leaves the caller's holder untouched, while an unknown type empties it. Only type 1
  // creates a database.
  if (type == 0) return;
  if (type != 1) {
    out = nullptr;
    return;
  }
  CVorDatabase* db = new CVorDatabase();
  // The holder takes its reference before the setters run, so the new object has an owner if one
  // of them throws.
  out = db;
  db->setCreator(creator);
  db->setType(fileType);
}

// --- answers --------------------------------------------------------------------

VorClassID CVorDatabaseBase::getClassID() const { return kClassID; }
bool CVorDatabaseBase::purge(CVorSwizzler&, VorLong*) const { return false; }
CVorDatabase* CVorDatabaseBase::getDatabase() const {
  return const_cast<CVorDatabase*>(AsDatabase(this));
}
CVorSemaphore* CVorDatabaseBase::getMultiSemaphore() const { return nullptr; }
bool CVorDatabaseBase::isPermanent() const { return true; }
// Any non-zero state marks the header as changed and 0 clears the mark; which database is passed
// makes no difference.
void CVorDatabaseBase::setDirty(unsigned char state, CVorDatabase*) { fHeaderDirty = state != 0; }
bool CVorDatabaseBase::isPersistObject() const { return false; }

// The answer is a tag naming the head that holds the child, not a byte offset, and -1 means it is
// no child of this database. The null test has to come first: a root that is not loaded is null
// too, and a null child would match it.
VorLong CVorDatabaseBase::getChildOffset(const CVorPersistBase* child) const {
  if (child == nullptr) return -1;
  if (static_cast<const CVorPersistBase*>(fCatalogueHead.getLoadedRoot()) == child)
    return kCatalogueHeadTag;
  if (static_cast<const CVorPersistBase*>(fFreeList.fHead.getLoadedRoot()) == child)
    return kFreeListHeadTag;
  if (static_cast<const CVorPersistBase*>(fMetaClassTable.get()) == child) return kMetaTableHeadTag;
  return -1;
}

VorDBType CVorDatabaseBase::getDBType() const { return 1; }
bool CVorDatabaseBase::isRemote() const { return false; }
bool CVorDatabaseBase::isServer() const { return false; }
void CVorDatabaseBase::setJournalling(bool) {}
VorULong CVorDatabaseBase::getCreator() const { return 0; }
VorULong CVorDatabaseBase::getType() const { return 0; }
void CVorDatabaseBase::setCreator(VorULong) {}
void CVorDatabaseBase::setType(VorULong) {}
bool CVorDatabaseBase::mightBlock(VorLong) const { return false; }

bool CVorDatabaseBase::isDirty() const {
  // A database with a clean header still counts as dirty while it has changed objects or frees
  // that were put off.
  return fHeaderDirty != 0 || fDirtyCount > 0 || fFreeList.fDeferredFrees > 0;
}

VorObjectID CVorDatabaseBase::getUniqueID(VorLong count) {
  // Reserves count ids in a row and returns the first: with the next id at 10 and a count of 5,
  // the caller gets 10 to 14 and the next call starts at 15. The check against stored ids comes
  // first, so the counter is raised before an id is handed out. The sum is made unsigned, since
  // signed overflow would be undefined.
  if (!fStoredIDsChecked) raiseNextIDPastStoredIDs();
  VorObjectID id = fNextObjectID;
  fNextObjectID = VorObjectID(VorULong(fNextObjectID) + VorULong(count));
  setDirty(2, nullptr);
  return id;
}

void CVorDatabaseBase::getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const {
  holder = const_cast<CVorDatabaseBase*>(this);
}

CVorFileStream* CVorDatabaseBase::fileStream() const {
  // Gives null both when there is no stream and when the stream is of another kind, so callers
  // must test the result.
  return dynamic_cast<CVorFileStream*>(fFileStream);
}

CVorContainerStream* CVorDatabaseBase::outputStream() const {
  return fAlternateStream != nullptr ? fAlternateStream : fFileStream;
}

bool CVorDatabaseBase::isOpen() const { return fFileStream != nullptr && fFileStream->isOpen(); }

bool CVorDatabaseBase::isOpenForOutput() const {
  // Once this test has passed, outputStream cannot return null, because it falls back to the file
  // stream.
  if (fFileStream == nullptr) return false;
  return outputStream()->isOpen();
}

bool CVorDatabaseBase::isReadOnly() const {
  CVorContainerStream* out = outputStream();
  // A database with no stream at all counts as read-only.
  return out == nullptr || out->isReadOnly();
}

VorMark CVorDatabaseBase::getLength() const {
  return fFileStream != nullptr ? fFileStream->getLength() : fMemoryLength;
}

VorMark CVorDatabaseBase::getCurrentLength() const {
  // Unlike getLength, this ignores a length set in memory and answers the bare header length when
  // there is no stream.
  return fFileStream != nullptr ? fFileStream->getCurrentLength() : kHeaderLength;
}

VorMark CVorDatabaseBase::getMark() const {
  if (fFileStream == nullptr) VorFail("OS Error!");
  return fFileStream->getMark();
}

void CVorDatabaseBase::getLocation(TVorSwizzler<CVorContainerLocation>& location) const {
  location = VorLocationOf(fFileStream);
}

void CVorDatabaseBase::getName(CVorString& name) const {
  if (fFileStream != nullptr) fFileStream->getName(name);
  else name = CVorString();
}

void CVorDatabaseBase::getName(CVorUnicode& name) const {
  if (fFileStream != nullptr) fFileStream->getName(name);
  else name = CVorUnicode();
}

void CVorDatabaseBase::getPathName(CVorString& path) const {
  if (fFileStream != nullptr) fFileStream->getPathName(path);
  else path = CVorString();
}

void CVorDatabaseBase::getPathName(CVorUnicode& path) const {
  if (fFileStream != nullptr) fFileStream->getPathName(path);
  else path = CVorUnicode();
}

// --- binding to a file ------------------------------------------------------------

namespace {

bool SameSpec(CVorContainerStream* stream, const CVorString& path) {
  // A stream without a path is treated as having an empty one, so the two compare equal.
  const CVorString* spec = stream->getFileSpec();
  CVorString empty;
  if (spec == nullptr) spec = &empty;
  return spec->length() == path.length() &&
         CVorString::CompareStrings(*spec, spec->length(), path, path.length()) == 0;
}

bool SameLocation(CVorContainerStream* stream, const CVorContainerLocation* location) {
  const CVorContainerLocation* own = VorLocationOf(stream);
  // Two missing locations count as the same; one missing and one present do not. This also keeps
  // the comparison below from following a null pointer.
  if (own == nullptr || location == nullptr) return own == location;
  return *own == *location;
}

}  // namespace

// Picks the stream that is to take a new path or location; null tells the caller to change
// nothing. An unbound database gets its first stream. After that, an equal binding gives null, an
// existing alternate stream is reused, and a closed file stream is simply pointed elsewhere. Only
// an open file stream leads to a new alternate: it stays bound to its present file while output
// moves to the other.
CVorContainerStream* CVorDatabaseBase::bindingTarget(const std::function<CVorContainerStream*()>& makeFirst,
                                                     const std::function<bool()>& boundAlready) {
  if (fFileStream == nullptr) {
    fFileStream = makeFirst();
    if (fFileStream == nullptr) return nullptr;
    if (fPendingInputFormat != nullptr) {
      // The stream takes over the format, so the field is cleared without deleting it; otherwise
      // dropStreams would delete it as well.
      fFileStream->setInputFormat(fPendingInputFormat);
      fPendingInputFormat = nullptr;
    }
    return fFileStream;
  }
  if (boundAlready()) return nullptr;
  if (fAlternateStream != nullptr) return fAlternateStream;
  if (!fFileStream->isOpen()) return fFileStream;
  fAlternateStream = new CVorFileStream(AsDatabase(this));
  return fAlternateStream;
}

// Asks the file stream for its location even when the alternate stream took the new binding.
// Callers run this after setting the binding, so that the location found is the current one.
void CVorDatabaseBase::announceToLocation() {
  TVorSwizzler<CVorContainerLocation> location;
  getLocation(location);
  if (location) location->setTargetDatabase(AsDatabase(this), false);
}

void CVorDatabaseBase::setFileSpec(const CVorString& path) {
  // A path is compared with the stream that would take it: the alternate
  // stream when there is one.
  CVorContainerStream* target = bindingTarget(
      [this] { return new CVorFileStream(AsDatabase(this)); },
      [this, &path] { return SameSpec(fAlternateStream != nullptr ? fAlternateStream : fFileStream, path); });
  if (target == nullptr) return;
  target->setFileSpec(&path);
  announceToLocation();
}

void CVorDatabaseBase::setLocation(CVorContainerLocation* location) {
  // A location is always compared with the file stream's.
  CVorContainerStream* target = bindingTarget(
      [this, location]() -> CVorContainerStream* {
        // A null location on an unbound database makes no stream, and the call ends without
        // changing anything.
        return location == nullptr ? nullptr : location->getStream(AsDatabase(this));
      },
      [this, location] { return SameLocation(fFileStream, location); });
  if (target == nullptr) return;
  target->setLocation(location);
  announceToLocation();
}

void CVorDatabaseBase::setStream(CVorContainerStream* stream) {
  if (fFileStream != nullptr) {
    // Replacing a stream resets the remembered length to 0, so the new stream starts with length
    // 0. On a database that had no stream, the new one instead gets the length collected in
    // memory, which is kHeaderLength unless setLength changed it.
    CVorContainerStream* old = fFileStream;
    fFileStream = nullptr;
    VorDeleteDatabaseStream(old);
    fMemoryLength = 0;
  }
  fFileStream = stream;
  if (stream != nullptr) {
    setCreator(stream->getCreator());
    setType(stream->getType());
    stream->setLength(fMemoryLength, false);
  }
}

void CVorDatabaseBase::setLength(VorULong length) {
  if (fFileStream != nullptr) {
    // Space cut off the end is free space: what was written there is not
    // owed to the file any more (a commit writes into the alternate stream
    // when there is one).
    const VorMark before = fFileStream->getLength();
    // The old length is read before setLength changes it, because cutRecordsEnd needs both ends of
    // the range being cut.
    fFileStream->cutRecordsEnd(length, before);
    if (fAlternateStream != nullptr) fAlternateStream->cutRecordsEnd(length, before);
    fFileStream->setLength(length, fCommitting != 0);
  } else {
    fMemoryLength = length;
  }
  setDirty(2, nullptr);
}

// --- close action ---------------------------------------------------------------------

// Another database keeps the close action it wants for this one in its own
// copy of this database's location.
char CVorDatabaseBase::getCloseAction(const CVorDatabase* other) const {
  // Without another database the answer is this one's own action. Otherwise 0 stands for a missing
  // location or a missing copy, where setCloseAction fails instead.
  if (other == nullptr) return fCloseAction;
  TVorSwizzler<CVorContainerLocation> own;
  getLocation(own);
  if (own == nullptr) return 0;
  TVorSwizzler<CVorLocation> kept;
  own->findLocalEquivalent(kept, other);
  auto* location = dynamic_cast<CVorContainerLocation*>(kept.get());
  return location != nullptr ? location->getCloseAction() : 0;
}

void CVorDatabaseBase::setCloseAction(char action, CVorDatabase* other) {
  if (other != nullptr) {
    TVorSwizzler<CVorContainerLocation> own;
    getLocation(own);
    if (own == nullptr) VorFail("OS Error!");
    TVorSwizzler<CVorLocation> kept;
    own->getLocalEquivalent(kept, other);
    auto* location = dynamic_cast<CVorContainerLocation*>(kept.get());
    if (location == nullptr) VorFail("OS Error!");
    location->setCloseAction(action);
    location->setDirty(kVorChanged, nullptr);
    return;
  }
  fCloseAction = static_cast<signed char>(action);
  // During destruction or after shutdown the count must stay as it is: a reference taken now would
  // never be given back in time, and one dropped could start destruction again.
  if (fDestroying || fShutDown) return;
  // While bit 0x2 is clear the database holds one reference to itself, so it stays alive with no
  // other holder. Going from 2 to 0 takes that reference, a repeated 0 takes no second one because
  // of fHoldsSelf, and going back to 2 releases it.
  bool wantSelf = (action & 0x2) == 0;
  if (wantSelf && !fHoldsSelf) {
    fHoldsSelf = true;
    incRefCount();
  } else if (!wantSelf && fHoldsSelf) {
    fHoldsSelf = false;
    // This may destroy the object, so nothing after it may touch a member.
    if (decRefCount() <= 0) destruct();
  }
}

// --- lock hooks -----------------------------------------------------------------------

VorLong CVorDatabaseBase::lockClass(VorClassID classID, VorLong kind, bool deep, CVorPersist* owner) {
  // Kind 0 asks for no lock and is answered with 1 without reaching the hook. The last argument
  // tells the shared hook whether to lock (true) or unlock (false).
  return kind == 0 ? 1 : reallyLockClass(classID, kind, deep, owner, true);
}

VorLong CVorDatabaseBase::unlockClass(VorClassID classID, VorLong kind, bool deep, CVorPersist* owner) {
  return kind == 0 ? 1 : reallyLockClass(classID, kind, deep, owner, false);
}

VorLong CVorDatabaseBase::lockObject(CVorPersist* object, VorLong kind, CVorPersist* owner) {
  return kind == 0 ? 1 : reallyLockObject(object, kind, owner, true);
}

VorLong CVorDatabaseBase::unlockObject(CVorPersist* object, VorLong kind, CVorPersist* owner) {
  return kind == 0 ? 1 : reallyLockObject(object, kind, owner, false);
}

// The hooks in this class keep no locks and answer 1 to every request.
VorLong CVorDatabaseBase::reallyLockClass(VorClassID, VorLong, bool, CVorPersist*, bool) { return 1; }
VorLong CVorDatabaseBase::reallyLockObject(CVorPersist*, VorLong, CVorPersist*, bool) { return 1; }
void CVorDatabaseBase::unlockAllObjects(CVorPersist*) {}

// --- the environment's notifications -----------------------------------------------

bool CVorDatabaseBase::notify(VorULong code, void* data) const {
  // With no environment there is nobody to tell, and the answer is false.
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  if (environment == nullptr) return false;
  return environment->notify(code, AsDatabase(this), data);
}
