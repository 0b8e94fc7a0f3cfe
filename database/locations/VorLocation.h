// VorLocation.h: locations, the persistent objects that name the container
// (the database file) a database lives in.
//
// CVorLocation is the abstract base: a type code, the naming operations and
// equality. CVorContainerLocation adds what a location knows about the
// container and the database in it: creating, testing and deleting the
// container, making its stream, the close action and the database ID it
// expects to find there, and the target database it names. CVorFileLocation
// (database/locations/VorFileLocation.h) is the location of a file path.
//
// Locations are persistent objects held through TVorSwizzler: a database
// stores the locations of the other databases it refers to. They live with
// the databases, above the storage layer, although the container and file
// streams of storage/ hold them: a stream keeps its location as a counted
// object (CVorRefCntID) and reaches the few operations it needs (type,
// target, names, the container's existence, creation and deletion, copies)
// through the table of storage/VorLocationSeams.h, which
// VorLocationStaticInit installs from the database layer's start-up step.
//
// Stored form, after the persistent base's (objects/VorPersist.h; the
// base's "Reference Count" member is not in a location's list):
//
//   CVorLocation (0xC6000026)
//     "Type"                 writeLong    4  tag 0x5AC06674
//   CVorContainerLocation (0xC6000027), after it
//     "Match Database ID?"   writeBoolean 1  tag 0x50C0726D  default true
//     "Prompt on Mismatch?"  writeBoolean 1  tag 0x50C0706D  default false
//     "Permissions"          (transient Short over the 32-bit code 0xC0000000)
//     "Close Action"         writeChar    1  tag 0x52C0436C
//     "Target Database ID"   writeLong    4  tag 0x5AC17467  0 = none recorded
//
// The target database is never stored: a location read back finds its
// database again on the ring of open databases or makes a new database
// object for itself (getTargetDatabase). Locations kept in a database get
// odd IDs, so that a one-word reference (objects/VorOddIDSwizzler.h) can
// hold either a pointer or a location's ID.
#ifndef VOR_DATABASE_LOCATIONS_VORLOCATION_H
#define VOR_DATABASE_LOCATIONS_VORLOCATION_H

#include "objects/VorIDSwizzler.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorContainerStream;
class CVorDatabase;
class CVorDatabaseBase;
class CVorSelect;
class CVorString;
class CVorUnicode;

class CVorLocation : public CVorPersistBase {
 public:
  static constexpr VorClassID kClassID = 0xC6000026u;
  static constexpr VorTag kTypeTag = 0x5AC06674u;
  // Appended to a location's name when the user is asked for another
  // location because the database found has the wrong ID.
  static const char16_t* const FChooseMessage;

  // "Type" from the argument; the kind field of the flags says "collection,
  // query or location" (0x0800).
  explicit CVorLocation(VorULong type);
  CVorLocation(const CVorLocation&) = delete;

  VorClassID getClassID() const override;
  // The persistent base's copy of the stored members (objects/VorPersist.h),
  // then the other location's ID.
  void update(const CVorPersistBase* source) override;
  CVorRecordMember** getMembers() const override;

  VorULong getType() const { return VorULong(fType); }
  void setType(VorULong type) { fType = VorLong(type); }

  // Offers the user `prompt` and lets the location be pointed at another
  // container; answers whether one was chosen.
  virtual bool chooseLocation(CVorString* prompt) = 0;
  virtual bool chooseLocation(CVorUnicode* prompt) = 0;
  // The container's short name and its full native name.
  virtual void getName(CVorString& name) const = 0;
  virtual void getName(CVorUnicode& name) const = 0;
  virtual void getPathName(CVorString& path) const = 0;
  virtual void setPathName(const CVorString& path) = 0;
  virtual void getPathName(CVorUnicode& path) const = 0;
  virtual void setPathName(const CVorUnicode& path) = 0;
  // Whether both locations name the same container.
  virtual bool operator==(const CVorLocation& other) const = 0;

  // --- local equivalents (database/locations/VorLocalEquivalents.cpp) -------------------
  // The location object of `database` equal to this one: this location
  // itself when it is stored there, else the first equal one the database
  // stores (a walk of its location classes); empty when it has none.
  // Nothing is changed without a database.
  void findLocalEquivalent(TVorSwizzler<CVorLocation>& result, const CVorDatabase* database) const;
  // The equivalent found as above; when there is none a clone of this
  // location is added to `database` under an odd ID (the next ID made odd,
  // the counter moved on by 2) and answered. Without a database: a clone.
  void getLocalEquivalent(TVorSwizzler<CVorLocation>& result, CVorDatabase* database) const;

  // "Type" in front of `record`, then the persistent base's members; the
  // base's "Reference Count" is taken out of the list.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  static CVorRecordMember* FMembers;

 protected:
  VorLong fType;  // "Type": type code of the container
};

class CVorContainerLocation : public CVorLocation {
 public:
  static constexpr VorClassID kClassID = 0xC6000027u;
  static constexpr VorTag kMatchDatabaseIDTag = 0x50C0726Du;
  static constexpr VorTag kPromptOnMismatchTag = 0x50C0706Du;
  static constexpr VorTag kPermissionsTag = 0x56C05072u;
  static constexpr VorTag kCloseActionTag = 0x52C0436Cu;
  static constexpr VorTag kTargetDatabaseIDTag = 0x5AC17467u;

  CVorContainerLocation(VorULong type, char closeAction)
      : CVorLocation(type), fCloseAction(closeAction) {}

  VorClassID getClassID() const override;
  // CVorLocation::update (which copies the stored members), then the other
  // location's target database (held counted, whatever the other's hold)
  // and its recorded ID. "Permissions" is not copied.
  void update(const CVorPersistBase* source) override;
  CVorRecordMember** getMembers() const override;
  // The members of the table above in front of `record`, then the
  // location's.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  static CVorRecordMember* FMembers;

  // Makes an empty container; the creator code is the stream's.
  virtual void create(VorULong creator) const = 0;
  // Whether the container is there.
  virtual bool exists() const = 0;
  // A new container stream of `database` for this location; the caller
  // owns it.
  virtual CVorContainerStream* getStream(CVorDatabase* database) const = 0;
  // Deletes the container.
  virtual void removeContainer() const = 0;
  // The first object the selection picks in the target database, opened
  // first (openTargetDatabase); `value` goes to the database's search. No
  // target (a missing or foreign file) finds nothing: `result` is emptied.
  virtual void findObject(CVorSwizzler& result, CVorSelect* select, VorLong value);

  // The object `objectID` of class `classID` (or of one of its subclasses,
  // with `deep`) in the target database, through findObject with an ID key
  // and no order; `result` is emptied when there is none (ID 0 names no
  // object and finds none).
  void getObject(CVorSwizzler& result, VorClassID classID, VorObjectID objectID, bool deep);

  // Releases the target database.
  ~CVorContainerLocation() noexcept(false) override;

  // The database held as the target; when none is held, a database on the
  // ring whose location equals this one becomes the target, or with
  // `create` a new database object bound to this location. "Target
  // Database ID" follows a target held.
  CVorDatabase* getTargetDatabase(bool create);
  // The target opened: by default only an existing file of the current
  // version is opened (read and write, never created, converted or given a
  // header). When the database that stores this location allows it
  // (CVorDatabaseBase::allowTargetCreation) and is open for writing, a
  // missing file is created (its new ID recorded) and an older database
  // file opened with the create flag, which converts it. Anything else (a
  // missing, short, old or unreadable file as the rules say, or a database
  // whose ID differs from the recorded one when "Match Database ID?" is
  // set and no other location is chosen) gives null and no target, and
  // nothing on disk changes. An error of the create or the open passes
  // (a code the open answers is thrown), the target still held.
  CVorDatabase* openTargetDatabase();
  // Holds `database` as the target (null: none) and records its ID. The
  // hold is counted, except for the location of a database's own file
  // stream (`counted` false), which must not keep its own database alive.
  void setTargetDatabase(CVorDatabase* database, bool counted = true);

  bool getMatchDatabaseID() const { return fMatchDatabaseID; }
  void setMatchDatabaseID(bool match) { fMatchDatabaseID = match; }
  bool getPromptOnMismatch() const { return fPromptOnMismatch; }
  void setPromptOnMismatch(bool prompt) { fPromptOnMismatch = prompt; }
  VorULong getPermissions() const { return fPermissions; }
  void setPermissions(VorULong permissions) { fPermissions = permissions; }
  char getCloseAction() const { return fCloseAction; }
  void setCloseAction(char action) { fCloseAction = action; }
  VorLong getTargetDatabaseID() const { return fTargetDatabaseID; }
  void setTargetDatabaseID(VorLong id) { fTargetDatabaseID = id; }

 protected:
  bool fMatchDatabaseID = true;        // "Match Database ID?"
  bool fPromptOnMismatch = false;      // "Prompt on Mismatch?"
  VorULong fPermissions = 0xC0000000u; // "Permissions": read and write
  char fCloseAction;                   // "Close Action"
  VorLong fTargetDatabaseID = 0;       // "Target Database ID": 0 = none recorded
  CVorDatabase* fTargetDatabase = nullptr;
  bool fHoldsTarget = false;  // the target is counted by this location
};

// The location a stream holds (every location a stream holds is a
// container location), or null.
CVorContainerLocation* VorLocationOf(const CVorContainerStream* stream);

// The database layer's start-up share: installs the streams' location
// table (storage/VorLocationSeams.h); the exit empties it.
void VorLocationStaticInit();
void VorLocationStaticExit();

// The location a reference of `database` names: the one it holds, else
// the one of the reference's ID read back through a walk of the
// database's location classes (null when it stores none such).
CVorContainerLocation* VorStoredLocation(const TVorIDSwizzler<CVorContainerLocation>& reference,
                                         CVorDatabase* database);
// The reference of `database` takes `location` (null: empty). The
// location it held is read first as above (the assignment would otherwise
// search for it by ID); one the file no longer has is simply forgotten.
void VorAssignLocation(TVorIDSwizzler<CVorContainerLocation>& reference,
                       CVorContainerLocation* location, CVorDatabase* database);

#endif  // VOR_DATABASE_LOCATIONS_VORLOCATION_H
