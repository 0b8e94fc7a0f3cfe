// VorKeyBlobSeams.h: the text of a blob-string index entry, for the string
// keys.
//
// The entries of blob-string indexes (type codes 0x98 and 0xB8) hold blobs,
// which the blobs layer (values/) owns and this layer may not include. The
// string compare of the keys (CVorTypeKey::stringCompare, query/
// VorTypeKey.h) reaches an entry's blob text only through this table, which
// the blobs layer installs from the ordered start-up routine (Source/Linux/
// Alone/LinuxMain.cpp); until then comparing such an entry fails with
// "Blobs are not set up!".
#ifndef VOR_QUERY_VORKEYBLOBSEAMS_H
#define VOR_QUERY_VORKEYBLOBSEAMS_H

#include "query/VorTypeKey.h"

struct VorKeyBlobSeams {
  // Compares the text of the blob at `blob` (an EVorBlob) with `keyText`:
  // holds the blob busy, fetches its bytes and, when it has text, sets
  // `result` to compare(text, keyText, unbounded), the text read as 16-bit
  // when `wide`, and answers true; false when the blob yields no text.
  bool (*compareBlobText)(const void* blob, bool wide, VorStringCompareFunc compare,
                          const void* keyText, int& result);
};

// The process-wide table, every entry null until installed.
VorKeyBlobSeams& VorGetKeyBlobSeams();

// The compareBlobText entry; fails as the header comment says while it is
// null.
bool VorKeyCompareBlobText(const void* blob, bool wide, VorStringCompareFunc compare,
                           const void* keyText, int& result);

#endif  // VOR_QUERY_VORKEYBLOBSEAMS_H
