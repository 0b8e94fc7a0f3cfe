// VorBlobConvert.cpp: the converter's rules for blobs and blob strings.
#include "values/blobs/VorBlobConvert.h"

#include <cstring>
#include <string>

#include "types/VorType.h"
#include "values/blobs/VorBlobFocus.h"
#include "values/blobs/VorBlobString.h"
#include "values/blobs/VorBlobText.h"

namespace {

// The blob of a blob source: BlobString and BlobUnicode sources are the blob
// itself, a Blob source a word holding its address.
const EVorBlob* BlobOf(VorTypeCode type, const void* source) {
  if (source == nullptr) return nullptr;
  // The word itself may hold null, so callers have to test the result even when the source address
  // is not null.
  if (type == kVorBlobType) return *static_cast<const EVorBlob* const*>(source);
  return static_cast<const EVorBlob*>(source);
}

// A Blob made from 16-bit text ends with its zero unit; one made from 8-bit
// text ends with its last character and a zero byte.
bool HoldsWideText(const char* bytes, VorLong length) {
  // The 16-bit text "A" makes four bytes ending in two zeros, so it counts as wide. The 8-bit "A"
  // makes two bytes, but the first is not zero, so it stays narrow; an empty 8-bit text has length
  // 1 and fails the size test.
  return bytes != nullptr && length >= 2 && length % 2 == 0 && bytes[length - 1] == 0 &&
         bytes[length - 2] == 0;
}

// Counts 16-bit units up to the terminator, so a surrogate pair counts as two.
VorLong UnitCount(const char16_t* text) {
  return VorLong(std::char_traits<char16_t>::length(text));
}

// The Blob destination's new bytes from a text source (rule k).
VorConvertStatus TextToBlob(EVorBlob* blob, VorTypeCode type, const void* source) {
  if (source == nullptr) return kVorConvertDone;
  // The pointer types need one more step to reach the text, and null can turn up at either level.
  if (type == kVorStringPtrType || type == kVorUnicodePtrType) {
    source = *static_cast<const void* const*>(source);
    if (source == nullptr) return kVorConvertDone;
  }
  if (type == kVorStringType || type == kVorStringPtrType) {
    const char* text = static_cast<const char*>(source);
    // The terminator is part of a Blob's length: "abc" is stored as 4 bytes here and as 2 * 3 + 2
    // = 8 bytes in the 16-bit branch.
    blob->createBlob(text, VorLong(std::strlen(text)) + 1);
  } else {
    const char16_t* text = static_cast<const char16_t*>(source);
    blob->createBlob(reinterpret_cast<const char*>(text), 2 * UnitCount(text) + 2);
  }
  return kVorConvertDone;
}

VorConvertStatus ToBlob(const VorConvertRequest& request) {
  EVorBlob* blob = *static_cast<EVorBlob* const*>(request.destination);
  if (blob == nullptr) return kVorConvertNotHandled;
  if (!VorIsBlobType(request.sourceType))
    return TextToBlob(blob, request.sourceType, request.source);
  const EVorBlob* source = BlobOf(request.sourceType, request.source);
  if (source != nullptr) blob->update(source);
  return kVorConvertDone;
}

// The address of a blob source's bytes for a pointer destination (rule a).
VorConvertStatus BlobAddress(const VorConvertRequest& request) {
  const EVorBlob* blob = BlobOf(request.sourceType, request.source);
  const void* address = nullptr;
  // A Blob source asks for its bytes whatever its length, while the two string types skip the load
  // when empty and get their empty text below. The address points into the blob's own buffer and
  // is good only while those bytes stay loaded.
  if (blob != nullptr && (request.sourceType == kVorBlobType || blob->getLength() > 0)) {
    CVorBlobBusyFocus focus(blob);
    address = blob->getBlob();
  }
  if (address == nullptr && request.sourceType == kVorBlobStringType) address = kVorEmptyString;
  if (address == nullptr && request.sourceType == kVorBlobUnicodeType) address = kVorEmptyUnicode;
  std::memcpy(request.destination, &address, sizeof(address));
  return kVorConvertDone;
}

}  // namespace

VorConvertStatus VorBlobText(VorTypeCode sourceType, const void* source, VorConvertTextUse use,
                             void* context) {
  VorTextView text;
  const EVorBlob* blob = BlobOf(sourceType, source);
  if (blob == nullptr) {
    if (sourceType == kVorBlobUnicodeType) {
      text.wide = kVorEmptyUnicode;
    } else {
      text.narrow = kVorEmptyString;
    }
    return use(text, context);
  }
  // The focus and both scratch strings must live until the callback returns, because the view
  // handed to it can point into the blob's bytes or into a scratch string.
  CVorBlobBusyFocus focus(blob);
  VorLong length = blob->getLength();
  const char* bytes = length > 0 ? blob->getBlob() : nullptr;
  std::string narrow;
  std::u16string wide;
  bool isWide = sourceType == kVorBlobUnicodeType ||
                (sourceType == kVorBlobType && HoldsWideText(bytes, length));
  if (isWide) {
    text.wide = VorBlobUnicodeView(bytes, length, wide);
  } else {
    text.narrow = VorBlobTextView(bytes, length, narrow);
  }
  return use(text, context);
}

VorConvertStatus VorBlobStoreText(VorTypeCode destinationType, void* destination,
                                  const VorTextView& text) {
  if (destinationType == kVorBlobStringType) {
    std::string scratch;
    const char* narrow = VorNarrowText(text, scratch);
    // Lengths are in bytes and leave out the terminator, unlike those in TextToBlob: "abc" passes
    // 3 here and 6 for a BlobUnicode.
    static_cast<EVorString*>(destination)->setText(narrow, VorLong(std::strlen(narrow)));
  } else {
    std::u16string scratch;
    const char16_t* wide = VorWideText(text, scratch);
    static_cast<EVorUnicode*>(destination)->setText(wide, 2 * UnitCount(wide));
  }
  return kVorConvertDone;
}

VorConvertStatus VorBlobPairs(const VorConvertRequest& request) {
  if (request.destinationType == kVorBlobType) return ToBlob(request);
  return BlobAddress(request);
}
