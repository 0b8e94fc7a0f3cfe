// VorStreamSeams.cpp: the storage layer's calls into the layers above it.
#include "storage/VorStreamSeams.h"

#include <cstdint>
#include <cstdlib>

#include "runtime/VorError.h"

VorStreamSeams& VorGetStreamSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorStreamSeams seams = {};
  return seams;
}

void VorStreamObjectReads(CVorPersistBase* object, CVorStream* stream, VorTag tag) {
  auto reads = VorGetStreamSeams().objectReads;
  if (reads == nullptr) VorFail("Persistent objects are not set up!");
  reads(object, stream, tag);
}

void VorStreamObjectWrites(CVorPersistBase* object, CVorStream* stream, VorTag tag) {
  auto writes = VorGetStreamSeams().objectWrites;
  if (writes == nullptr) VorFail("Persistent objects are not set up!");
  writes(object, stream, tag);
}

void VorStreamKeyWrites(const CVorKey* key, CVorStream* stream) {
  auto writes = VorGetStreamSeams().keyWrites;
  if (writes == nullptr) VorFail("Keys are not set up!");
  writes(key, stream);
}

void VorStreamKeyReads(TVorSwizzler<CVorKey>& key, VorClassID classID, VorTag memberTag,
                       VorLong compareOp, CVorStream* stream) {
  auto reads = VorGetStreamSeams().keyReads;
  if (reads == nullptr) VorFail("Keys are not set up!");
  reads(key, classID, memberTag, compareOp, stream);
}

void VorStreamTargetTakesCodes() { VorFail("Databases cannot take a creator or type code yet!"); }

void VorStreamChargeBlobBytes(VorLong bytes) {
  auto charge = VorGetStreamSeams().chargeBlobBytes;
  if (charge == nullptr) VorFail("Blobs are not set up!");
  charge(bytes);
}

void* VorStreamTakeBlobBuffer(VorMark mark, VorLong length, VorULong streamLength) {
  if (uint64_t(mark) + uint64_t(length) > uint64_t(streamLength)) VorFail("File read failed!");
  auto allocate = VorGetStreamSeams().allocateBlobBuffer;
  if (allocate == nullptr) VorFail("Blobs are not set up!");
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
