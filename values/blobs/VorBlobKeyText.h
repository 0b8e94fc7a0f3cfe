// VorBlobKeyText.h: the text of a blob-string index entry as the string
// keys compare it.
//
// The keys' string compare (query/VorTypeKey.h) hands an entry's blob to
// VorBlobKeyTextCompare through the seam of query/VorKeyBlobSeams.h, which
// VorBlobsStaticInit (values/blobs/VorBlobSeams.h) installs. The blob is held busy
// (it and its owner, values/blobs/VorBlobFocus.h) while its bytes are fetched and
// compared; a blob without bytes yields no text. The compare function gets
// the text as a terminated string of the key's width: it ends at the blob's
// first zero unit or at its stored length, whichever comes first, so a
// damaged entry is never read past its bytes.
#ifndef VOR_VALUES_BLOBS_VORBLOBKEYTEXT_H
#define VOR_VALUES_BLOBS_VORBLOBKEYTEXT_H

#include "query/VorTypeKey.h"

bool VorBlobKeyTextCompare(const void* blob, bool wide, VorStringCompareFunc compare,
                           const void* keyText, int& result);

#endif  // VOR_VALUES_BLOBS_VORBLOBKEYTEXT_H
