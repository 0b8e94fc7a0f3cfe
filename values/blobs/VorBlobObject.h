// VorBlobObject.h: CVorBlob, a persistent object that holds one blob.
//
// For applications that keep free-standing byte runs as objects: the
// object holds one EVorBlob (the member "Blob", tag 0xE2C00000, owned by the
// object itself, stream flag clear) after the persistent object's fields.
// An application may derive its own class and pass further members to
// CreateMetadata; they follow the blob. Class ID 0x88000002, parent
// kVorPersistID, name "CVorBlob"; its metaclass row is in the library's
// class list (Source/Linux/Alone/LinuxClasses.cpp) and gets the object-ID
// index every persistent class gets.
//
// Stored form: the persistent object's record (flags word, "Identity",
// "Version"), then the blob's mark and length under "Blob" (values/blobs/VorBlob.h),
// then a derived class's members; the bytes in their own extent.
//
// VorBlobStaticInit(1, 0xFFFF), called from step 5 of the start-up before
// the library's classes are registered, builds CVorBlob::FMembers;
// (0, 0xFFFF) at exit forgets it.
#ifndef VOR_VALUES_BLOBS_VORBLOBOBJECT_H
#define VOR_VALUES_BLOBS_VORBLOBOBJECT_H

#include "objects/VorPersist.h"
#include "values/blobs/VorBlob.h"

class CVorBlob : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x88000002u;
  static constexpr VorTag kBlobTag = 0xE2C00000u;

  CVorBlob();
  ~CVorBlob() noexcept(false) override;

  VorClassID getClassID() const override;  // kClassID
  CVorRecordMember** getMembers() const override;

  EVorBlob& blob() { return fBlob; }
  const EVorBlob& blob() const { return fBlob; }

  // The metaclass's factory: an empty blob object.
  static void New(CVorSwizzler& result);
  // The persistent base's members, "Blob", then `extra`'s members; the
  // record is registered under `classID` (named "CVorBlob" for kClassID).
  static CVorRecordMember* CreateMetadata(CVorRecordMember* extra, VorClassID classID);

  static CVorRecordMember* FMembers;

 private:
  EVorBlob fBlob;
};

void VorBlobStaticInit(int initialise, int priority);

#endif  // VOR_VALUES_BLOBS_VORBLOBOBJECT_H
