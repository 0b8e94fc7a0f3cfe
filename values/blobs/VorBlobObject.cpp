// VorBlobObject.cpp: blob objects, and their share of the start-up.
#include "values/blobs/VorBlobObject.h"

#include "objects/VorRecordMember.h"
#include "values/blobs/VorBlobMember.h"

// Implements an object that owns a single blob and the record describing it. The record is built
// once at start-up, kept in a shared static pointer, and reached by the metadata engine through
// getMembers.
CVorRecordMember* CVorBlob::FMembers = nullptr;

CVorBlob::CVorBlob() : fBlob(this, false) {}

CVorBlob::~CVorBlob() noexcept(false) {}

VorClassID CVorBlob::getClassID() const { return kClassID; }

CVorRecordMember** CVorBlob::getMembers() const { return &FMembers; }

void CVorBlob::New(CVorSwizzler& result) { result = new CVorBlob; }

CVorRecordMember* CVorBlob::CreateMetadata(CVorRecordMember* extra, VorClassID classID) {
  // A live object is needed to measure the field's offset, as the difference of two byte
  // addresses: an object at 1000 with its blob at 1040 gives 40.
  CVorBlob probe;
  const VorLong offset = VorLong(reinterpret_cast<const char*>(&probe.fBlob) -
                                 reinterpret_cast<const char*>(static_cast<const void*>(&probe)));
  auto* blob = new CVorBlobMember(offset, kBlobTag, "Blob");
  CVorRecordMember* record =
      CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(blob, extra), classID);
  if (classID == kClassID) record->setName("CVorBlob");
  return record;
}

void VorBlobStaticInit(int initialise, int priority) {
  if (priority != 0xFFFF) return;
  if (initialise == 1) {
    // The null test makes a repeated start-up call keep the existing record.
    if (CVorBlob::FMembers == nullptr) CVorBlob::FMembers = CVorBlob::CreateMetadata(nullptr, CVorBlob::kClassID);
  } else if (initialise == 0) {
    // The record stays with the member-record list until the clean-up.
    CVorBlob::FMembers = nullptr;
  }
}
