// VorStreamSeams.cpp: the storage layer's calls into the layers above it.
#include "storage/VorStreamSeams.h"

#include <cstdint>
#include <cstdlib>

#include "runtime/VorError.h"
#include "runtime/VorSeam.h"

namespace {

const char kObjectsNotSetUp[] = "Persistent objects are not set up!";
const char kKeysNotSetUp[] = "Keys are not set up!";
const char kBlobsNotSetUp[] = "Blobs are not set up!";

}  // namespace

VorStreamSeams& VorGetStreamSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorStreamSeams seams = {};
  return seams;
}

void VorStreamObjectReads(CVorPersistBase* object, CVorStream* stream, VorTag tag) {
  VorSeamEntry(VorGetStreamSeams().objectReads, kObjectsNotSetUp)(object, stream, tag);
}

void VorStreamObjectWrites(CVorPersistBase* object, CVorStream* stream, VorTag tag) {
  VorSeamEntry(VorGetStreamSeams().objectWrites, kObjectsNotSetUp)(object, stream, tag);
}

void VorStreamKeyWrites(const CVorKey* key, CVorStream* stream) {
  VorSeamEntry(VorGetStreamSeams().keyWrites, kKeysNotSetUp)(key, stream);
}

void VorStreamKeyReads(TVorSwizzler<CVorKey>& key, VorClassID classID, VorTag memberTag,
                       VorLong compareOp, CVorStream* stream) {
  VorSeamEntry(VorGetStreamSeams().keyReads, kKeysNotSetUp)(key, classID, memberTag, compareOp, stream);
}

// A database keeps no creator or type codes (it answers 0 for both), so a
// target database has nothing to take.
void VorStreamTargetTakesCodes() {}

void VorStreamChargeBlobBytes(VorLong bytes) {
  VorSeamEntry(VorGetStreamSeams().chargeBlobBytes, kBlobsNotSetUp)(bytes);
}

void* VorStreamTakeBlobBuffer(VorMark mark, VorLong length, VorULong streamLength) {
  if (uint64_t(mark) + uint64_t(length) > uint64_t(streamLength)) VorFail("File read failed!");
  auto allocate = VorSeamEntry(VorGetStreamSeams().allocateBlobBuffer, kBlobsNotSetUp);
  VorStreamChargeBlobBytes(length);
  void* buffer = allocate(length, false);
  if (buffer == nullptr) {
    VorStreamChargeBlobBytes(-length);
    VorFail("Out of memory!");
  }
  return buffer;
}

void VorStreamReleaseBlobBuffer(void* buffer, VorLong length) {
  std::free(buffer);
  VorStreamChargeBlobBytes(-length);
}
