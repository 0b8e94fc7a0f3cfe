// VorConvertText.cpp: conversion into text held in a buffer.
//
// Rules of the pair matrix's families f (a number or Boolean written as
// text) and t (text copied into text) for the String, NativeString and
// Unicode destinations. Texts of numbers:
//   Boolean "TRUE" / "FALSE"   Short "%d"   UShort "%u"   Long "%ld"
//   ULong "%lu"   LongLong its decimal digits (EVorLongLong::get)
//   Float, Double, LongDouble "%e" of the value as a double
// Every write into a buffer is bounded by the request's capacity
// (terminator included): a longer text is cut, a NativeString keeps at most
// 254 characters, and so does a String taking a BlobString's text. The
// BlobString and BlobUnicode destinations take the whole text, whatever its
// length, through the storeBlobText seam (types/VorConvertSeams.h); blob
// sources give their text through the blobText seam.
#include <cstdio>
#include <cstring>

#include "text/VorString.h"
#include "types/VorConvertInternal.h"
#include "types/VorLongLong.h"

namespace {

constexpr const char* kTrueText = "TRUE";
constexpr const char* kFalseText = "FALSE";

// Room for the longest formatted number: "-1.797693e+308" or 19 digits.
constexpr size_t kFormattedSize = 32;

// Copies at most capacity - 1 characters of the text, narrowed when it is
// 16-bit, and a NUL into `out` (capacity is at least 1). The source may
// overlap the destination when both are 8-bit.
void WriteNarrow(const VorTextView& text, char* out, size_t capacity) {
  size_t limit = capacity - 1;
  size_t n = 0;
  if (text.narrow) {
    while (n < limit && text.narrow[n] != 0) ++n;
    std::memmove(out, text.narrow, n);
  } else {
    for (; n < limit && text.wide[n] != 0; ++n) out[n] = static_cast<char>(text.wide[n] & 0xFF);
  }
  out[n] = 0;
}

// Copies at most capacity - 1 units of the text, widened when it is 8-bit,
// and a zero unit into `out` (capacity is at least 1).
void WriteWide(const VorTextView& text, char16_t* out, size_t capacity) {
  size_t limit = capacity - 1;
  size_t n = 0;
  if (text.wide) {
    while (n < limit && text.wide[n] != 0) ++n;
    std::memmove(out, text.wide, n * sizeof(char16_t));
  } else {
    for (; n < limit && text.narrow[n] != 0; ++n) {
      out[n] = static_cast<char16_t>(static_cast<unsigned char>(text.narrow[n]));
    }
  }
  out[n] = 0;
}

// Writes the text into the request's destination: a text buffer, or a
// blob string through the storeBlobText seam.
VorConvertStatus WriteText(const VorConvertRequest& request, const VorTextView& text) {
  size_t capacity = request.capacity;
  switch (request.destinationType) {
    case kVorBlobStringType:
    case kVorBlobUnicodeType: {
      auto store = VorGetConvertSeams().storeBlobText;
      if (store == nullptr) return kVorConvertNotHandled;
      return store(request.destinationType, request.destination, text);
    }
    case kVorStringType:
      if (request.sourceType == kVorBlobStringType && capacity > size_t(CVorString::kMaxLength) + 1)
        capacity = CVorString::kMaxLength + 1;
      WriteNarrow(text, static_cast<char*>(request.destination), capacity);
      break;
    case kVorNativeStringType:
      if (capacity > size_t(CVorString::kMaxLength) + 1) capacity = CVorString::kMaxLength + 1;
      WriteNarrow(text, *static_cast<CVorString*>(request.destination), capacity);
      break;
    default:  // Unicode
      WriteWide(text, static_cast<char16_t*>(request.destination), capacity);
      break;
  }
  return kVorConvertDone;
}

void FormatNumber(VorTypeCode code, const void* source, char (&buffer)[kFormattedSize]) {
  switch (code) {
    case kVorShortType: std::snprintf(buffer, kFormattedSize, "%d", VorLoad<VorShort>(source)); break;
    case kVorUShortType: std::snprintf(buffer, kFormattedSize, "%u", VorLoad<VorUShort>(source)); break;
    case kVorLongType:
      std::snprintf(buffer, kFormattedSize, "%ld", static_cast<long>(VorLoad<VorLong>(source)));
      break;
    case kVorULongType:
      std::snprintf(buffer, kFormattedSize, "%lu",
                    static_cast<unsigned long>(VorLoad<VorULong>(source)));
      break;
    case kVorLongLongType: VorLoad<EVorLongLong>(source).get(buffer); break;
    case kVorFloatType:
      std::snprintf(buffer, kFormattedSize, "%e", static_cast<double>(VorLoad<float>(source)));
      break;
    default:  // Double, LongDouble (held as a double)
      std::snprintf(buffer, kFormattedSize, "%e", VorLoad<double>(source));
      break;
  }
}

}  // namespace

VorConvertStatus VorConvertNumberToText(const VorConvertRequest& request) {
  char buffer[kFormattedSize];
  VorTextView text;
  if (request.sourceType == kVorBooleanType) {
    // Widened like any 8-bit text for a Unicode destination.
    text.narrow = VorLoad<uint8_t>(request.source) != 0 ? kTrueText : kFalseText;
  } else {
    FormatNumber(request.sourceType, request.source, buffer);
    text.narrow = buffer;
  }
  return WriteText(request, text);
}

VorConvertStatus VorConvertTextToText(const VorConvertRequest& request) {
  return VorWithText(request.sourceType, request.source,
                     [&request](const VorTextView& text) { return WriteText(request, text); });
}
