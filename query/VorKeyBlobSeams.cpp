// VorKeyBlobSeams.cpp: the keys' access to the text of blob entries.
#include "query/VorKeyBlobSeams.h"

#include "runtime/VorError.h"

VorKeyBlobSeams& VorGetKeyBlobSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorKeyBlobSeams seams = {};
  return seams;
}

bool VorKeyCompareBlobText(const void* blob, bool wide, VorStringCompareFunc compare,
                           const void* keyText, int& result) {
  auto compareBlobText = VorGetKeyBlobSeams().compareBlobText;
  if (compareBlobText == nullptr) VorFail("Blobs are not set up!");
  return compareBlobText(blob, wide, compare, keyText, result);
}
