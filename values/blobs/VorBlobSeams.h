// VorBlobSeams.h: the blobs' share of the ordered start-up and shut-down.
//
// Lower layers reach blobs only through seams, which VorBlobsStaticInit
// fills (called from Source/Linux/Alone/LinuxMain.cpp):
//   - the streams' charge and buffer of loaded blob bytes (storage/
//     VorStreamSeams.h): EVorBlob::ChangeCacheUsed and AllocateBuffer;
//   - the converter's blob rules (types/VorConvertSeams.h,
//     values/blobs/VorBlobConvert.h);
//   - the string keys' compare of blob-string index entries (query/
//     VorKeyBlobSeams.h, values/blobs/VorBlobKeyText.h);
//   - the member factory's rows for blobs (0xE2C0), blob strings (0x98C0)
//     and blob Unicode (0xB8C0) (CVorMember::SetDataTypeMaker);
// and it makes the empty blob strings (values/blobs/VorBlobString.h).
// VorBlobsStaticExit undoes all of it in the reverse order.
#ifndef VOR_VALUES_BLOBS_VORBLOBSEAMS_H
#define VOR_VALUES_BLOBS_VORBLOBSEAMS_H

void VorBlobsStaticInit();
void VorBlobsStaticExit();

#endif  // VOR_VALUES_BLOBS_VORBLOBSEAMS_H
