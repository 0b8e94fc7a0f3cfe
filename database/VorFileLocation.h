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
// would then delete.)
//
// Until blobs exist the universal path lives in a plain text field.
#ifndef VOR_DATABASE_VORFILELOCATION_H
#define VOR_DATABASE_VORFILELOCATION_H

#include <cstddef>

#include "runtime/VorTypes.h"
#include "database/VorLocation.h"
#include "text/VorString.h"

class CVorFileLocation : public CVorContainerLocation {
 public:
  static constexpr VorClassID kClassID = 0xC6000028u;
  static constexpr int kMaxPathLength = CVorString::kMaxLength;  // native path: 254
  static constexpr const char* kPrefix = "file://";
  static constexpr int kPrefixLength = 7;

  CVorFileLocation(VorULong type = 0, char closeAction = 0);

  VorClassID getClassID() const override;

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
  void setPathType(char type) { fPathType = type; }

 private:
  static constexpr int kMaxUniversalLength = kPrefixLength + kMaxPathLength;

  void makeConsistent() const;
  // Sets the native path from 8-bit text, refusing what does not fit.
  void setNative(const char* path, size_t length);
  void setUniversal(const char* path, size_t length);

  char fPathType = 0;                               // "Path Type", copied only
  mutable char fUniversal[kMaxUniversalLength + 1]; // "Pathname"
  mutable CVorString fNativeCopy;                   // "Native Pathname"
  mutable CVorString fFileSpec;                     // "FileSpec": the native path
  mutable bool fIsConsistent = false;               // "Is Consistent"
};

#endif  // VOR_DATABASE_VORFILELOCATION_H
