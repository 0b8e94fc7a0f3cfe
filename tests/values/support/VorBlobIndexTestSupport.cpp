// VorBlobIndexTestSupport.cpp: the test blob index class.
#include "tests/values/support/VorBlobIndexTestSupport.h"

#include "runtime/VorSwizzler.h"

// Builds the record of the test blob index once, on first use, and gives that same record to each
// metaclass made for it, whichever database the metaclass is for.
CVorRecordMember*& VorTestBlobIndex::Members() {
  static CVorRecordMember* record = CVorBlobIndex::CreateMetadata(nullptr, kVorTestBlobIndexID);
  return record;
}

CVorMetaClass* VorNewTestBlobIndexMeta(CVorDatabase* database) {
  return new CVorMetaClass(kVorTestBlobIndexID, kVorPersistID, "VorTestBlobIndex", VorTestBlobIndex::Members(),
                           &VorTestBlobIndex::New, &CVorBlobIndex::KeyManager, database, false);
}
