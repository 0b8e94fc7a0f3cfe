// VorConvertSeams.h: the converter's rules for values of the layers above.
//
// CVorType::Convert (types/VorType.h) converts numbers, Booleans, text and
// addresses itself. Blobs and blob strings, sort orders and object
// references are classes of higher layers (values/, query/, objects/), which
// types/ may not include; the pairs of the matrix that read or write them
// are converted through the entries of the table below, which those layers
// install from the ordered start-up routine (Source/Linux/Alone/
// LinuxMain.cpp). While an entry is null its pairs answer false (not
// handled) and leave the destination alone.
//
//   blobText       the text of a BlobString, BlobUnicode or Blob source, for
//                  the Boolean (b), number (p) and text (t) families: calls
//                  `use` with it and answers what `use` answers. The text is
//                  terminated and lives (the blob held busy) until `use`
//                  returns.
//   storeBlobText  makes a text the text of a BlobString or BlobUnicode
//                  destination (families f and t): narrowed or widened to
//                  the blob's width, stored with its terminator; the empty
//                  text empties the blob.
//   blobPairs      the other pairs with a blob side: the address of a blob
//                  source's bytes for a pointer destination (a) and new bytes
//                  of a Blob destination (k).
//   orderPairs     Order from Long (g) and Long from Order (o).
//   swizzlerPairs  Swizzler from IDSwizzler and IDSwizzler from Swizzler (s).
//
// The request, the status codes and the text view are the converter's own
// (types/VorConvertInternal.h uses them for every rule); a rule installed
// here answers kVorConvertDone when it wrote the destination.
#ifndef VOR_TYPES_VORCONVERTSEAMS_H
#define VOR_TYPES_VORCONVERTSEAMS_H

#include <cstddef>
#include <string>

#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

// Status of one conversion. Only the dispatcher sees it; callers get a bool.
typedef VorULong VorConvertStatus;
constexpr VorConvertStatus kVorConvertDone = 0;
constexpr VorConvertStatus kVorConvertNotHandled = VorFourCC('u', 'n', 'k', 'n');
constexpr VorConvertStatus kVorConvertImpossible = VorFourCC('~', 'c', 'p', 's');

// One call of the converter. `capacity` bounds the text written into a
// String, NativeString or Unicode destination (terminator included).
struct VorConvertRequest {
  VorTypeCode sourceType;
  const void* source;
  VorTypeCode destinationType;
  void* destination;
  size_t capacity;
};

// A text as a rule reads it: 8-bit or 16-bit, never null, terminated (the
// empty text stands in for null pointers, null addresses and blobs without
// bytes).
struct VorTextView {
  const char* narrow = nullptr;    // set for 8-bit text
  const char16_t* wide = nullptr;  // set for 16-bit text
};

// The 8-bit form of a text: the text itself, or its 16-bit units narrowed
// into `scratch` (the low byte of each unit). The 16-bit form: the text
// itself, or its bytes widened into `scratch` (each byte the unit of the
// same value).
const char* VorNarrowText(const VorTextView& text, std::string& scratch);
const char16_t* VorWideText(const VorTextView& text, std::u16string& scratch);

typedef VorConvertStatus (*VorConvertRule)(const VorConvertRequest& request);
typedef VorConvertStatus (*VorConvertTextUse)(const VorTextView& text, void* context);

struct VorConvertSeams {
  VorConvertStatus (*blobText)(VorTypeCode sourceType, const void* source, VorConvertTextUse use,
                               void* context);
  VorConvertStatus (*storeBlobText)(VorTypeCode destinationType, void* destination,
                                    const VorTextView& text);
  VorConvertRule blobPairs;
  VorConvertRule orderPairs;
  VorConvertRule swizzlerPairs;
};

// The process-wide table, every entry null until installed.
VorConvertSeams& VorGetConvertSeams();

// The blob type codes: BlobString, BlobUnicode, Blob.
inline bool VorIsBlobType(VorTypeCode code) {
  return code == kVorBlobStringType || code == kVorBlobUnicodeType || code == kVorBlobType;
}

#endif  // VOR_TYPES_VORCONVERTSEAMS_H
