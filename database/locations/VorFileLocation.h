// VorFileLocation.h: CVorFileLocation, the location of a database file
// given by a path.
//
// The path is kept in two forms: the native path (the "FileSpec", handed to
// the file calls) and the universal form, "file://" followed by the native
// path, which is what a stored location keeps. Setting either form rebuilds
// the other; the location is "consistent" once both agree. A location read
// back from a file holds only the universal form and rebuilds the native
// path on first use.
//
// Paths are refused, never cut or narrowed: a native path longer than 254
// characters, a 16-bit path with a unit above 0xFF, and a universal path that
// does not begin with "file://" fail with a clear message and leave the
// location as it was. (Cutting would name a different file, which `create`
// would then delete.) A "Pathname" read from a file is outside input: its
// text ends at its first NUL or at the blob's length, whichever comes first,
// and one without "file://" or with a native part over 254 characters is
// refused ("Universal path does not begin with file://!", "File path longer
// than 254 characters!") when the native path is first needed.
//
// Stored form, after the container location's (database/locations/VorLocation.h):
//
//   "Path Type"        writeChar  1  tag 0x5AC06674 (the tag of "Type", so
//                                    a lookup by that tag finds "Type";
//                                    "Path Type" is only copied)
//   "Pathname"         blob: mark and length (values/blobs/VorBlob.h), the bytes
//                      "file://" + native path + NUL in their own extent;
//                      an empty path is an empty blob.   tag 0xE2C07061
//   "Native Pathname"  (transient blob: a copy of the native path + NUL)
//   "Is Consistent"    (transient, reset to false each time the location
//                      is read: the native path is rebuilt on first use)
//
// The "Pathname" blob belongs to the location (its owner), so its bytes are
// read through the location's database, a changed path marks the location
// changed, and its extent is given back when it changes length. The copy in
// "Native Pathname" has no owner and is never stored. The native path
// itself ("FileSpec") is a plain field: it is never stored and takes no
// member of its own until the native-string member exists.
//
// What a caller must guarantee: a file location that is stored, handed to a
// stream or a database, or given out is made with new and held through
// counted references, as every persistent object.
#ifndef VOR_DATABASE_LOCATIONS_VORFILELOCATION_H
#define VOR_DATABASE_LOCATIONS_VORFILELOCATION_H

#include <cstddef>

#include "runtime/VorTypes.h"
#include "database/locations/VorLocation.h"
#include "text/VorString.h"
#include "values/blobs/VorBlob.h"

class CVorFileLocation : public CVorContainerLocation {
 public:
  static constexpr VorClassID kClassID = 0xC6000028u;
  static constexpr int kMaxPathLength = CVorString::kMaxLength;  // native path: 254
  static constexpr const char* kPrefix = "file://";
  static constexpr int kPrefixLength = 7;

  static constexpr VorTag kPathTypeTag = 0x5AC06674u;
  static constexpr VorTag kPathnameTag = 0xE2C07061u;
  static constexpr VorTag kNativePathnameTag = 0xE2C06E70u;
  static constexpr VorTag kIsConsistentTag = 0x50C06373u;

  CVorFileLocation(VorULong type = 0, char closeAction = 0);
  ~CVorFileLocation() noexcept(false) override;

  // The factory of the metaclass: a new file location of type 0 and close
  // action 0.
  static void New(CVorSwizzler& result);

  VorClassID getClassID() const override;
  CVorRecordMember** getMembers() const override;
  // The members of the table above in front of `record`, then the
  // container location's.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  static CVorRecordMember* FMembers;

  // --- the life in a database, with the "Pathname" blob -------------------
  // The persistent base's add, then the blob's (which gives it its extent).
  bool add(CVorDatabase* database) override;
  // The blob's remove (its extent is given back), then the base's.
  void remove(CVorDatabase* database) override;
  // The blob's commit, then the base's; true when either answered true.
  bool commit(CVorContainerStream* stream, bool force, bool compact, bool flag) override;
  // The blob's revert; false when it answers false, else whether the
  // base's revert answered true.
  bool revert(CVorDatabase* database) override;
  // The blob's purge; only when no bytes are left loaded, the base's purge,
  // whose answer is the answer; otherwise false.
  bool purge(CVorSwizzler& holder, VorLong* goal) const override;
  // The container location's update (which copies "Path Type" and
  // "Pathname"), then "Native Pathname", the native path and "Is
  // Consistent" from the other file location.
  void update(const CVorPersistBase* source) override;

  // --- the native path --------------------------------------------------
  // The native path (made consistent first); valid while the location lives
  // and its path is not set again.
  const CVorString* getFileSpec() const;
  // Null sets the empty path.
  void setFileSpec(const CVorString* path);
  void setPathName(const CVorString& path) override;
  void setPathName(const CVorUnicode& path) override;
  void getPathName(CVorString& path) const override;
  void getPathName(CVorUnicode& path) const override;
  // The text after the native path's last '/' (the whole path without one).
  void getName(CVorString& name) const override;
  void getName(CVorUnicode& name) const override;

  // --- the universal path -----------------------------------------------
  // "file://" + native path; the empty text for an empty path. A universal
  // path too long for the 8-bit (254) or 16-bit (255) buffer is refused.
  virtual void getUniversalPath(CVorString& path) const;
  virtual void getUniversalPath(CVorUnicode& path) const;
  virtual void setUniversalPath(const CVorString& path);
  virtual void setUniversalPath(const CVorUnicode& path);

  // Rebuild one form from the other and mark the location consistent.
  void convertFromFileSpec() const;
  void convertFromUniversal() const;
  bool isConsistent() const { return fIsConsistent; }

  // --- the container ----------------------------------------------------
  // A regular file is at the native path.
  bool exists() const override;
  // Deletes a file at the path, then creates it empty ("File delete failed!",
  // "File create failed!", "File close failed!").
  void create(VorULong creator) const override;
  // unlink of the path ("File delete failed!").
  void removeContainer() const override;
  // A new CVorFileStream of `database`, owned by the caller.
  CVorContainerStream* getStream(CVorDatabase* database) const override;
  // A file location cannot offer the user another file: false.
  bool chooseLocation(CVorString* prompt) override;
  bool chooseLocation(CVorUnicode* prompt) override;
  // Same class, no mismatching recorded database ID, same native path.
  bool operator==(const CVorLocation& other) const override;

  char getPathType() const { return fPathType; }
  // The "Pathname" blob, as it is (nothing loaded or converted).
  const EVorBlob& getPathname() const { return fPathname; }
  void setPathType(char type) { fPathType = type; }

 private:
  void makeConsistent() const;
  // Sets the native path from 8-bit text, refusing what does not fit.
  void setNative(const char* path, size_t length);
  void setUniversal(const char* path, size_t length);
  // The text of "Pathname" (bounded by the blob's length) and its length.
  size_t universalText(const char** text) const;
  // "Native Pathname" becomes a copy of the native path.
  void setNativeCopy() const;
  // The blob becomes `length` bytes of `text` and a NUL (empty for 0).
  static void SetBlobText(EVorBlob& blob, const char* text, size_t length);

  char fPathType = 0;                  // "Path Type", copied only
  mutable EVorBlob fPathname;          // "Pathname": the universal path
  mutable EVorBlob fNativePathname;    // "Native Pathname"
  mutable CVorString fFileSpec;        // "FileSpec": the native path
  mutable bool fIsConsistent = false;  // "Is Consistent"
};

#endif  // VOR_DATABASE_LOCATIONS_VORFILELOCATION_H
