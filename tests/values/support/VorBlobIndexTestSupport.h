// VorBlobIndexTestSupport.h: an application's blob index class, as the
// blob index tests and the blob index fuzz target register it.
//
//   VorTestBlobIndex  a blob index leaf of node class kVorTestBlobIndexID
//                     with the record CVorBlobIndex::CreateMetadata builds;
//                     its slots are reachable through slot()
//   VorNewTestBlobIndexMeta  its metaclass (factory New, key manager
//                     CVorBlobIndex::KeyManager) in `database`'s table, or
//                     globally for null
#ifndef VOR_TESTS_VALUES_SUPPORT_VORBLOBINDEXTESTSUPPORT_H
#define VOR_TESTS_VALUES_SUPPORT_VORBLOBINDEXTESTSUPPORT_H

#include "objects/VorMetaClass.h"
#include "values/blobs/VorBlobIndex.h"

constexpr VorClassID kVorTestBlobIndexID = 0x81E20080u;

class VorTestBlobIndex : public CVorBlobIndex {
 public:
  VorClassID getClassID() const override { return kVorTestBlobIndexID; }
  CVorRecordMember** getMembers() const override { return &Members(); }
  static CVorRecordMember*& Members();
  static void New(CVorSwizzler& result) { result = new VorTestBlobIndex; }
  using CVorBlobIndex::slot;
};

CVorMetaClass* VorNewTestBlobIndexMeta(CVorDatabase* database);

#endif  // VOR_TESTS_VALUES_SUPPORT_VORBLOBINDEXTESTSUPPORT_H
