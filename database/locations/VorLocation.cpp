// VorLocation.cpp: the location bases, and the table through which the
// streams reach their location (storage/VorLocationSeams.h).
#include "database/locations/VorLocation.h"

#include "database/VorDatabase.h"
#include "database/locations/VorFileLocation.h"
#include "database/locations/VorLocationMembers.h"
#include "objects/VorCharMember.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTransientMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
#include "storage/VorLocationSeams.h"

// Keeps the link between a container location and its target database, and lets streams act on a
// location they know only as a CVorRefCntID. Start-up builds the member record of each location
// class and then fills the table of function pointers; exit empties both. A call through the table
// lands in a small adapter, which casts the pointer down and forwards to the location's own
// methods. The target pointer, its hold flag and the recorded database ID change together in
// setTargetDatabase, which lookup, update and destruction here all go through.
const char16_t* const CVorLocation::FChooseMessage = u" has an incorrect database ID. Please choose another.";

// --- CVorLocation ---------------------------------------------------------------

CVorRecordMember* CVorLocation::FMembers = nullptr;

// Clears the kKindMask bits left by the base constructor before setting 0x0800; the other flags
// stay as they were.
CVorLocation::CVorLocation(VorULong type) : fType(VorLong(type)) {
  setFlags(VorUShort((getFlags() & ~kKindMask) | 0x0800));
}

VorClassID CVorLocation::getClassID() const { return kClassID; }

// Answers the address of the slot rather than the record, so a caller sees the record once
// start-up has built it and null again after exit.
CVorRecordMember** CVorLocation::getMembers() const { return &FMembers; }

// The source must not be null: its ID is read without a check. The ID is carried over as well, so
// an updated location answers to the same ID as its source.
void CVorLocation::update(const CVorPersistBase* source) {
  CVorPersistBase::update(source);
  if (source->getID() != getID()) setID(source->getID());
}

// Field offsets are measured on a live CVorFileLocation, through a reference to the base part.
// "Type" is joined in front of the `record` a derived class passes in, so base members come before
// derived ones.
CVorRecordMember* CVorLocation::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorFileLocation probe;
  CVorLocation& location = probe;
  CVorMember* type = new TVorTypeMember<PVorLongType>(VorFieldOffset(&probe, &location.fType), kTypeTag, "Type");
  record = CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(type, record), classID);
  // A location's count is its own business: it is not one of its members.
  record->removeEmbeddedMemberByTag(kVorReferenceCountTag);
  return record;
}

// --- CVorContainerLocation -----------------------------------------------------------

CVorRecordMember* CVorContainerLocation::FMembers = nullptr;

VorClassID CVorContainerLocation::getClassID() const { return kClassID; }

CVorRecordMember** CVorContainerLocation::getMembers() const { return &FMembers; }

void CVorContainerLocation::update(const CVorPersistBase* source) {
  CVorLocation::update(source);
  const auto* other = dynamic_cast<const CVorContainerLocation*>(source);
  if (other == nullptr || other == this) return;
  // Saved first because setTargetDatabase overwrites the recorded ID with the target's own, or
  // with 0 for no target. A source that records ID 7 but has no target bound would otherwise leave
  // 0 here instead of 7.
  VorLong recorded = other->fTargetDatabaseID;
  setTargetDatabase(other->fTargetDatabase);
  fTargetDatabaseID = recorded;
}

// The target pointer and its hold flag get no member, only the database ID does. That is why
// update carries the pointer over by hand.
CVorRecordMember* CVorContainerLocation::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  CVorFileLocation probe;
  CVorContainerLocation& location = probe;
  auto at = [&probe](const void* field) { return VorFieldOffset(&probe, field); };
  CVorMember* chain = VorLocationChain({
      new TVorTypeMember<PVorBooleanType>(at(&location.fMatchDatabaseID), kMatchDatabaseIDTag,
                                          "Match Database ID?"),
      new TVorTypeMember<PVorBooleanType>(at(&location.fPromptOnMismatch), kPromptOnMismatchTag,
                                          "Prompt on Mismatch?"),
      // A Short member over the 32-bit code (its low half on this
      // little-endian host), never stored.
      new CVorTransientMember(
          new TVorTypeMember<PVorShortType>(at(&location.fPermissions), kPermissionsTag, "Permissions")),
      new CVorCharMember(at(&location.fCloseAction), kCloseActionTag, "Close Action"),
      new TVorTypeMember<PVorLongType>(at(&location.fTargetDatabaseID), kTargetDatabaseIDTag,
                                       "Target Database ID"),
  });
  return CVorLocation::CreateMetadata(CVorRecordMember::JoinMembers(chain, record), classID);
}

// Gives back the reference on the target, if one is held. That may destruct the database, and
// noexcept(false) lets a failure there leave the destructor.
CVorContainerLocation::~CVorContainerLocation() noexcept(false) { setTargetDatabase(nullptr); }

// Tries the target already bound, then a database found by this location, and makes a new one only
// when `create` is true. Without any of these the answer is null.
CVorDatabase* CVorContainerLocation::getTargetDatabase(bool create) {
  if (fTargetDatabase == nullptr) {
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
  // Read again on each call, since the database's ID may have changed after it was bound. With no
  // target, the recorded ID is left alone.
  if (fTargetDatabase != nullptr) fTargetDatabaseID = fTargetDatabase->getID();
  return fTargetDatabase;
}

// An uncounted target is only pointed at: fHoldsTarget stays false, so replacing it later releases
// nothing.
void CVorContainerLocation::setTargetDatabase(CVorDatabase* database, bool counted) {
  CVorDatabase* old = fTargetDatabase;
  bool heldOld = fHoldsTarget;
  // The new target is counted before the old one is released. Setting the same held database again
  // at count 1 goes 1, 2, 1 and never touches 0, which would destruct it.
  if (database != nullptr && counted) database->incRefCount();
  fTargetDatabase = database;
  fHoldsTarget = database != nullptr && counted;
  fTargetDatabaseID = database != nullptr ? database->getID() : 0;
  // Released last: the old target may go with it, and with it this
  // location when the target's stream held the only reference.
  if (old != nullptr && heldOld && old->decRefCount() <= 0) old->destruct();
}

// --- the streams' table ---------------------------------------------------------

namespace {

// Every location a stream holds came from makeFileLocation or clone below.
CVorContainerLocation* Container(CVorRefCntID* location) {
  // An unchecked cast: passing an object that is not a container location is undefined behaviour.
  return static_cast<CVorContainerLocation*>(location);
}
const CVorContainerLocation* Container(const CVorRefCntID* location) {
  return static_cast<const CVorContainerLocation*>(location);
}
const CVorFileLocation* File(const CVorRefCntID* location) {
  // Null for a container location that is not a file location, which GetFileSpec passes on as a
  // null path.
  return dynamic_cast<const CVorFileLocation*>(Container(location));
}

CVorRefCntID* MakeFileLocation(VorULong type) { return new CVorFileLocation(type, 0); }

// A copy through the location's metaclass (CVorPersistBase::clone), held
// by nobody yet.
CVorRefCntID* CloneLocation(CVorRefCntID* location) {
  CVorSwizzler copy;
  Container(location)->clone(copy);
  auto* made = dynamic_cast<CVorContainerLocation*>(copy.get());
  if (made == nullptr) VorFail("Locations of this kind cannot be copied!");
  // The copy leaves this scope alive: its count goes back to the caller's.
  made->incRefCount();
  // If the clone starts at 0, the swizzler makes it 1 and the extra count 2; clearing the swizzler
  // leaves 1, and the last step 0. decRefCount only lowers the number and destruct is a separate
  // call, so the copy survives at 0.
  copy = nullptr;
  made->decRefCount();
  return made;
}

VorULong GetType(const CVorRefCntID* location) { return Container(location)->getType(); }
void SetType(CVorRefCntID* location, VorULong type) { Container(location)->setType(type); }
// Passing false means that asking for the target never makes a database, though it may bind one
// that is found.
CVorDatabase* GetTarget(CVorRefCntID* location) { return Container(location)->getTargetDatabase(false); }
// Also sets the recorded database ID to 0, and may destruct the database if this was its last
// reference.
void DropTarget(CVorRefCntID* location) { Container(location)->setTargetDatabase(nullptr); }

const CVorString* GetFileSpec(const CVorRefCntID* location) {
  const CVorFileLocation* file = File(location);
  return file != nullptr ? file->getFileSpec() : nullptr;
}

// False means the location has no file path to set. A null `path` is accepted and sets the empty
// path; one that is too long fails inside setFileSpec.
bool SetFileSpec(CVorRefCntID* location, const CVorString* path) {
  CVorFileLocation* file = dynamic_cast<CVorFileLocation*>(Container(location));
  if (file == nullptr) return false;
  file->setFileSpec(path);
  return true;
}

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
// For a file location this deletes a regular file already at the path before making the empty one.
void Create(const CVorRefCntID* location, VorULong creator) { Container(location)->create(creator); }
void RemoveContainer(const CVorRefCntID* location) { Container(location)->removeContainer(); }

}  // namespace

// Null for a null stream, and also for a stream without a location, since the cast keeps null.
CVorContainerLocation* VorLocationOf(const CVorContainerStream* stream) {
  return stream != nullptr ? static_cast<CVorContainerLocation*>(stream->getLocation()) : nullptr;
}

// The null checks let a repeated call keep the records already built, while the table entries are
// simply assigned again.
void VorLocationStaticInit() {
  // The member records (kept in the list of member records, whose clean-up
  // deletes them; the next start-up builds new ones).
  if (CVorLocation::FMembers == nullptr)
    CVorLocation::FMembers = CVorLocation::CreateMetadata(nullptr, CVorLocation::kClassID);
  if (CVorContainerLocation::FMembers == nullptr)
    CVorContainerLocation::FMembers = CVorContainerLocation::CreateMetadata(nullptr, CVorContainerLocation::kClassID);
  if (CVorFileLocation::FMembers == nullptr)
    CVorFileLocation::FMembers = CVorFileLocation::CreateMetadata(nullptr, CVorFileLocation::kClassID);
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

// The records are not deleted here, only forgotten. Slots left set would make the next start-up
// skip building and go on using deleted records.
void VorLocationStaticExit() {
  VorGetLocationSeams() = VorLocationSeams{};
  CVorLocation::FMembers = nullptr;
  CVorContainerLocation::FMembers = nullptr;
  CVorFileLocation::FMembers = nullptr;
}
