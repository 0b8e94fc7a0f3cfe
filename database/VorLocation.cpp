// VorLocation.cpp: the location bases, and the table through which the
// streams reach their location (storage/VorLocationSeams.h).
#include "database/VorLocation.h"

#include "database/VorDatabase.h"
#include "database/VorFileLocation.h"
#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
#include "storage/VorLocationSeams.h"

// Ties a container location to its target database and gives streams a table of plain functions
// for working on a location they hold as a CVorRefCntID. getTargetDatabase finds or makes the
// database, and setTargetDatabase takes and releases the reference on it. VorLocationStaticInit
// must fill the table before a stream calls through it, and VorLocationStaticExit resets it.
const char16_t* const CVorLocation::FChooseMessage = u" has an incorrect database ID. Please choose another.";

VorClassID CVorLocation::getClassID() const { return kClassID; }

VorClassID CVorContainerLocation::getClassID() const { return kClassID; }

// fTargetDatabase and fHoldsTarget are not copied: with them, two locations would each release the
// same single reference. The recorded ID does carry over.
CVorContainerLocation::CVorContainerLocation(const CVorContainerLocation& other)
    : CVorLocation(other),
      fMatchDatabaseID(other.fMatchDatabaseID),
      fPromptOnMismatch(other.fPromptOnMismatch),
      fPermissions(other.fPermissions),
      fCloseAction(other.fCloseAction),
      fTargetDatabaseID(other.fTargetDatabaseID) {}

// Gives back a counted reference, which may destruct the database. noexcept(false) lets a failure
// in that work reach the caller.
CVorContainerLocation::~CVorContainerLocation() noexcept(false) { setTargetDatabase(nullptr); }

CVorDatabase* CVorContainerLocation::getTargetDatabase(bool create) {
  if (fTargetDatabase == nullptr) {
    // The lookup comes before any creation, so a database already known for this location is bound
    // and no second one is made.
    CVorDatabase* found = CVorDatabaseBase::FindByLocation(this);
    if (found != nullptr) setTargetDatabase(found);
  }
  if (fTargetDatabase == nullptr && create) {
    // Binding takes no reference on the database: the location takes the
    // first.
    CVorDatabase* made = new CVorDatabase();
    made->setLocation(this);
    setTargetDatabase(made);
  }
  // Copied on each call, so an ID the database received after binding is picked up. Without a
  // target the recorded ID stays as it was.
  if (fTargetDatabase != nullptr) fTargetDatabaseID = fTargetDatabase->getID();
  return fTargetDatabase;
}

void CVorContainerLocation::setTargetDatabase(CVorDatabase* database, bool counted) {
  CVorDatabase* old = fTargetDatabase;
  bool heldOld = fHoldsTarget;
  // Counted before the old target is released. Binding the same database again at a count of 1
  // goes to 2 and back to 1; the other order would reach 0 and destruct it.
  if (database != nullptr && counted) database->incRefCount();
  fTargetDatabase = database;
  // Remembers whether this binding took a reference, so an uncounted target is not released later.
  fHoldsTarget = database != nullptr && counted;
  // Unbinding also clears the recorded ID, and operator== of a file location then skips its ID
  // test.
  fTargetDatabaseID = database != nullptr ? database->getID() : 0;
  // Released last: the old target may go with it, and with it this
  // location when the target's stream held the only reference.
  if (old != nullptr && heldOld && old->decRefCount() <= 0) old->destruct();
}

// --- the streams' table ---------------------------------------------------------

namespace {

// Every location a stream holds came from makeFileLocation or clone below.
CVorContainerLocation* Container(CVorRefCntID* location) {
  return static_cast<CVorContainerLocation*>(location);
}
const CVorContainerLocation* Container(const CVorRefCntID* location) {
  return static_cast<const CVorContainerLocation*>(location);
}
const CVorFileLocation* File(const CVorRefCntID* location) {
  // Null when the location is of another kind, so callers must test the result.
  return dynamic_cast<const CVorFileLocation*>(Container(location));
}

CVorRefCntID* MakeFileLocation(VorULong type) { return new CVorFileLocation(type, 0); }

// Stored locations will be cloned as persistent objects; the file
// location, the only kind there is, copies itself.
CVorRefCntID* CloneLocation(CVorRefCntID* location) {
  const CVorFileLocation* file = File(location);
  if (file == nullptr) VorFail("Locations of this kind cannot be copied!");
  // The copy has both path forms but goes through the base copy constructor, so it takes no
  // reference on the source's database.
  return new CVorFileLocation(*file);
}

VorULong GetType(const CVorRefCntID* location) { return Container(location)->getType(); }
void SetType(CVorRefCntID* location, VorULong type) { Container(location)->setType(type); }
// Passing false keeps this a query: it may bind a database that is found, but it does not create
// one.
CVorDatabase* GetTarget(CVorRefCntID* location) { return Container(location)->getTargetDatabase(false); }
void DropTarget(CVorRefCntID* location) { Container(location)->setTargetDatabase(nullptr); }

const CVorString* GetFileSpec(const CVorRefCntID* location) {
  const CVorFileLocation* file = File(location);
  // Another kind of location answers null here and false in SetFileSpec, while CloneLocation
  // fails.
  return file != nullptr ? file->getFileSpec() : nullptr;
}

bool SetFileSpec(CVorRefCntID* location, const CVorString* path) {
  CVorFileLocation* file = dynamic_cast<CVorFileLocation*>(Container(location));
  if (file == nullptr) return false;
  file->setFileSpec(path);
  return true;
}

// The plain and Wide functions call overloads of one method; the parameter type picks the 8-bit or
// 16-bit one.
void GetName(const CVorRefCntID* location, CVorString& name) { Container(location)->getName(name); }
void GetNameWide(const CVorRefCntID* location, CVorUnicode& name) { Container(location)->getName(name); }
void GetPathName(const CVorRefCntID* location, CVorString& path) { Container(location)->getPathName(path); }
void GetPathNameWide(const CVorRefCntID* location, CVorUnicode& path) {
  Container(location)->getPathName(path);
}
void SetPathName(CVorRefCntID* location, const CVorString& path) { Container(location)->setPathName(path); }
void SetPathNameWide(CVorRefCntID* location, const CVorUnicode& path) {
  Container(location)->setPathName(path);
}
bool Exists(const CVorRefCntID* location) { return Container(location)->exists(); }
void Create(const CVorRefCntID* location, VorULong creator) { Container(location)->create(creator); }
void RemoveContainer(const CVorRefCntID* location) { Container(location)->removeContainer(); }

}  // namespace

// A null stream gives null. The cast is unchecked and relies on the stream holding a container
// location.
CVorContainerLocation* VorLocationOf(const CVorContainerStream* stream) {
  return stream != nullptr ? static_cast<CVorContainerLocation*>(stream->getLocation()) : nullptr;
}

void VorLocationStaticInit() {
  VorLocationSeams& seams = VorGetLocationSeams();
  seams.makeFileLocation = &MakeFileLocation;
  seams.clone = &CloneLocation;
  seams.getType = &GetType;
  seams.setType = &SetType;
  seams.getTarget = &GetTarget;
  seams.dropTarget = &DropTarget;
  seams.getFileSpec = &GetFileSpec;
  seams.setFileSpec = &SetFileSpec;
  seams.getName = &GetName;
  seams.getNameWide = &GetNameWide;
  seams.getPathName = &GetPathName;
  seams.getPathNameWide = &GetPathNameWide;
  seams.setPathName = &SetPathName;
  seams.setPathNameWide = &SetPathNameWide;
  seams.exists = &Exists;
  seams.create = &Create;
  seams.removeContainer = &RemoveContainer;
}

// Replaces the whole table, so no function set at start stays reachable; streams must be finished
// with their locations by then.
void VorLocationStaticExit() { VorGetLocationSeams() = VorLocationSeams{}; }
