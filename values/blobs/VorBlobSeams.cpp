// VorBlobSeams.cpp: installing the blobs into the layers below them.
#include "values/blobs/VorBlobSeams.h"

#include "objects/VorMember.h"
#include "query/VorKeyBlobSeams.h"
#include "storage/VorStreamSeams.h"
#include "types/VorConvertSeams.h"
#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobConvert.h"
#include "values/blobs/VorBlobKeyText.h"
#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobString.h"
#include "values/blobs/VorBlobStringMember.h"

namespace {

// Connects the blob code to lower layers that know it only through function pointers and a table
// of member makers. One start-up call fills the stream, conversion and key hooks, then the maker
// rows, then prepares the empty blob strings; the exit call undoes this in reverse. Each helper
// takes a flag, so installing and removing go through the same list of hooks.
template <class Member>
CVorMember* MakeMember(VorLong offset, VorTag tag, const char* name) {
  return new Member(offset, tag, name);
}

void SetStreamSeams(bool on) {
  VorStreamSeams& stream = VorGetStreamSeams();
  // Null is the uninstalled state, so a hook added here needs both outcomes.
  stream.chargeBlobBytes = on ? &EVorBlob::ChangeCacheUsed : nullptr;
  stream.allocateBlobBuffer = on ? &EVorBlob::AllocateBuffer : nullptr;
}

void SetConvertSeams(bool on) {
  VorConvertSeams& convert = VorGetConvertSeams();
  convert.blobText = on ? &VorBlobText : nullptr;
  convert.storeBlobText = on ? &VorBlobStoreText : nullptr;
  convert.blobPairs = on ? &VorBlobPairs : nullptr;
}

void SetKeySeams(bool on) {
  VorGetKeyBlobSeams().compareBlobText = on ? &VorBlobKeyTextCompare : nullptr;
}

void SetMemberRows(bool on) {
  // Each template instance is an ordinary function of one signature, which lets the table hold
  // makers for different member classes.
  CVorMember::SetDataTypeMaker(kVorBlobDataType, on ? &MakeMember<CVorBlobMember> : nullptr);
  CVorMember::SetDataTypeMaker(kVorBlobStringDataType,
                               on ? &MakeMember<CVorBlobStringMember> : nullptr);
  CVorMember::SetDataTypeMaker(kVorBlobUnicodeDataType,
                               on ? &MakeMember<CVorBlobUnicodeMember> : nullptr);
}

}  // namespace

void VorBlobsStaticInit() {
  SetStreamSeams(true);
  SetConvertSeams(true);
  SetKeySeams(true);
  SetMemberRows(true);
  VorEmptyBlobStringInit(1, 0xFFFF);
  VorEmptyBlobUnicodeInit(1, 0xFFFF);
}

void VorBlobsStaticExit() {
  // The empty strings go first, while the hooks and maker rows they were set up under are still in
  // place.
  VorEmptyBlobUnicodeInit(0, 0xFFFF);
  VorEmptyBlobStringInit(0, 0xFFFF);
  SetMemberRows(false);
  SetKeySeams(false);
  SetConvertSeams(false);
  SetStreamSeams(false);
}
