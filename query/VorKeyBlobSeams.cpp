// VorKeyBlobSeams.cpp: the keys' access to the text of blob entries.
#include "query/VorKeyBlobSeams.h"

#include "runtime/VorSeam.h"

VorKeyBlobSeams& VorGetKeyBlobSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorKeyBlobSeams seams = {};
  return seams;
}

bool VorKeyCompareBlobText(const void* blob, bool wide, VorStringCompareFunc compare,
                           const void* keyText, int& result) {
  return VorSeamEntry(VorGetKeyBlobSeams().compareBlobText, "Blobs are not set up!")(
      blob, wide, compare, keyText, result);
}
