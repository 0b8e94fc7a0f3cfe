// VorBlobConvert.h: the converter's rules for blobs and blob strings.
//
// CVorType::Convert (types/VorType.h) reaches blobs through the seams of
// types/VorConvertSeams.h, which VorBlobsStaticInit (values/blobs/VorBlobSeams.h)
// fills with these:
//
//   VorBlobText       the text of a BlobString or BlobUnicode source (the
//                     blob itself) or of a Blob source (a word holding the
//                     blob's address; null: no blob), read with the blob
//                     held busy: the empty text for a length of 0 or less
//                     (nothing is read then) or bytes that cannot be had,
//                     else the bytes up to their first terminator or their
//                     length. A Blob holds 16-bit text when its length is
//                     even and at least 2 and its last two bytes are zero
//                     (the zero unit a Blob made from 16-bit text ends with),
//                     8-bit text otherwise: so both kinds of Blob made from
//                     text read back as they were made.
//   VorBlobStoreText  the text (narrowed or widened to the destination's
//                     width) becomes the text of a BlobString or BlobUnicode
//                     destination, whole whatever its length; the empty text
//                     empties the blob (no bytes, length 0).
//   VorBlobPairs      pointer destinations from blob sources: the blob's
//                     loaded bytes (loaded first when the blob is stored but
//                     not loaded), for BlobString and BlobUnicode sources the
//                     empty text when there are none; and the Blob
//                     destination (a word holding the blob's address): from
//                     String, StringPtr, Unicode and UnicodePtr a copy of the
//                     text with its terminator, from BlobString, BlobUnicode
//                     and Blob a copy of the source blob's bytes. A null
//                     source, or a null text pointer, leaves the blob as it
//                     was and answers true; a null destination word is not
//                     handled.
#ifndef VOR_VALUES_BLOBS_VORBLOBCONVERT_H
#define VOR_VALUES_BLOBS_VORBLOBCONVERT_H

#include "types/VorConvertSeams.h"

VorConvertStatus VorBlobText(VorTypeCode sourceType, const void* source, VorConvertTextUse use,
                             void* context);
VorConvertStatus VorBlobStoreText(VorTypeCode destinationType, void* destination,
                                  const VorTextView& text);
VorConvertStatus VorBlobPairs(const VorConvertRequest& request);

#endif  // VOR_VALUES_BLOBS_VORBLOBCONVERT_H
