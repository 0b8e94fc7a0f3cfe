// VorStreamSeams.cpp: the storage layer's calls into the layers above it.
#include "storage/VorStreamSeams.h"

#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"

void VorStreamObjectReads(CVorPersistBase*, CVorStream*, VorTag) {
  VorFail("Persistent objects cannot be read from a stream yet!");
}

void VorStreamObjectWrites(CVorPersistBase*, CVorStream*, VorTag) {
  VorFail("Persistent objects cannot be written to a stream yet!");
}

void VorStreamKeyWrites(const CVorKey*, CVorStream*) {
  VorFail("Keys cannot be written to a stream yet!");
}

void VorStreamKeyReads(TVorSwizzler<CVorKey>&, VorClassID, VorTag, VorLong, CVorStream*) {
  VorFail("Keys cannot be read from a stream yet!");
}

void VorStreamChargeBlobBytes(VorLong bytes) {
  if (bytes > 0 && CVorRecyclable::FCacheSize != 0 &&
      CVorRecyclable::FCacheUsed + bytes > CVorRecyclable::FCacheSize - CVorRecyclable::FReserveSize)
    CVorRecyclable::Recycle(bytes);
  CVorRecyclable::FCacheUsed += bytes;
}
