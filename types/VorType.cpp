// VorType.cpp: the converter's dispatch through the pair matrix, and the
// finding of text sources shared by the rule families.
#include "types/VorType.h"

#include "text/VorString.h"
#include "text/VorUnicode.h"
#include "types/VorConvertInternal.h"

const char kVorEmptyString[1] = {0};
const char16_t kVorEmptyUnicode[1] = {0};

namespace {

// The 21 type codes that take part in conversion, in matrix order. Every
// other type code (Null, OddIDSwizzler, Char, List, FileSpec, Key, Select,
// Set, WildCard, Mark) is not handled, as source and as destination.
constexpr int kFamilyCount = 21;
constexpr VorTypeCode kFamilies[kFamilyCount] = {
    kVorPointerType,    kVorSwizzlerType,     kVorIDSwizzlerType, kVorBooleanType,
    kVorUShortType,     kVorShortType,        kVorULongType,      kVorLongType,
    kVorLongLongType,   kVorFloatType,        kVorDoubleType,     kVorLongDoubleType,
    kVorStringType,     kVorStringPtrType,    kVorBlobStringType, kVorNativeStringType,
    kVorUnicodeType,    kVorUnicodePtrType,   kVorBlobUnicodeType, kVorBlobType,
    kVorOrderType};

// The pair matrix: one row per destination, one cell per source, both in
// the order of kFamilies; cell i of a row is the character at 2 * i.
//   b Boolean test            n number to number     p text read as a number
//   f number written as text  t text copied to text  o first tag of an order
//   a address to a pointer    s object reference     k blob bytes
//   g tag made into an order
//   X impossible    . not handled    ? not handled, though neighbours convert:
//     Long and ULong from LongLong, whose one-word rule would give plainly
//     wrong Longs for negative values, and UnicodePtr from BlobString, whose
//     only address is that of 8-bit text.
// The other cells the pair rules leave open convert by their neighbours'
// rule: Short from BlobUnicode (p); String, NativeString, BlobString and
// Unicode from BlobUnicode and Unicode from BlobString (t); Pointer and
// UnicodePtr from BlobUnicode (a); BlobUnicode from Blob (t).
constexpr const char* kPairMatrix[kFamilyCount] = {
    // 01 10 20 50 54 56 58 5A 5E 64 68 6C 94 95 98 9C B4 B5 B8 E2 EA     sources
    "a . . a a a a a a a a a a a a a a a a a .",  // 01 Pointer
    ". . s . . . . . . . . . . . . . . . . . .",  // 10 Swizzler
    ". s . . . . . . . . . . . . . . . . . . .",  // 20 IDSwizzler
    "b . . b b b b b b b b b b b b b b b b X .",  // 50 Boolean
    "X . . n n n n n n n n n p p p p p p p X .",  // 54 UShort
    "X . . n n n n n n n n n p p p p p p p X .",  // 56 Short
    "X . . n n n n n ? n n n p p p p p p p X .",  // 58 ULong
    "X . . n n n n n ? n n n p p p p p p p X o",  // 5A Long
    "X . . n n n n n n X X X p p p p p p p X .",  // 5E LongLong
    "X . . n n n n n n n n n p p p p p p p X .",  // 64 Float
    "X . . n n n n n n n n n p p p p p p p X .",  // 68 Double
    "X . . n n n n n n n n n p p p p p p p X .",  // 6C LongDouble
    "X . . f f f f f f f f f t t t t t t t t .",  // 94 String
    "a . . X X X X X X X X X a a a a a a a a .",  // 95 StringPtr
    "X . . f f f f f f f f f t t t t t t t t .",  // 98 BlobString
    "X . . f f f f f f f f f t t t t t t t t .",  // 9C NativeString
    "X . . f f f f f f f f f t t t t t t t t .",  // B4 Unicode
    "a . . X X X X X X X X X a a ? a a a a a .",  // B5 UnicodePtr
    "X . . f f f f f f f f f t t t t t t t t .",  // B8 BlobUnicode
    "X . . X X X X X X X X X k k k X k k k k .",  // E2 Blob
    ". . . . . . . g . . . . . . . . . . . . .",  // EA Order
};

constexpr bool RowsWellFormed() {
  for (const char* row : kPairMatrix) {
    int length = 0;
    while (row[length] != 0) ++length;
    if (length != 2 * kFamilyCount - 1) return false;
  }
  return true;
}
static_assert(RowsWellFormed(), "every matrix row has one cell per source");

int FamilyIndex(VorTypeCode code) {
  for (int i = 0; i < kFamilyCount; ++i) {
    if (kFamilies[i] == code) return i;
  }
  return -1;
}

// Capacity of the four-argument form: a whole CVorString (254 characters
// and a NUL) or a whole CVorUnicode (255 units and a zero unit).
size_t WholeBufferCapacity(VorTypeCode destinationType) {
  if (destinationType == kVorUnicodeType) return CVorUnicode::kSize;
  return CVorString::kMaxLength + 1;
}

// A rule a higher layer installs; not handled while it is not installed.
VorConvertStatus RunInstalled(VorConvertRule rule, const VorConvertRequest& request) {
  return rule == nullptr ? kVorConvertNotHandled : rule(request);
}

VorConvertStatus RunRule(char rule, const VorConvertRequest& request) {
  const VorConvertSeams& seams = VorGetConvertSeams();
  switch (rule) {
    case 'b': return VorConvertToBoolean(request);
    case 'n': return VorConvertNumberToNumber(request);
    case 'p': return VorConvertTextToNumber(request);
    case 'f': return VorConvertNumberToText(request);
    case 't': return VorConvertTextToText(request);
    case 'a': return VorConvertToAddress(request);
    case 'k': return RunInstalled(seams.blobPairs, request);
    case 'g':
    case 'o': return RunInstalled(seams.orderPairs, request);
    case 's': return RunInstalled(seams.swizzlerPairs, request);
    case 'X': return kVorConvertImpossible;
    default: return kVorConvertNotHandled;
  }
}

VorConvertStatus Dispatch(const VorConvertRequest& request) {
  int row = FamilyIndex(request.destinationType);
  int column = FamilyIndex(request.sourceType);
  if (row < 0 || column < 0) return kVorConvertNotHandled;
  if (VorIsTextBuffer(request.destinationType) && request.capacity == 0) {
    return kVorConvertNotHandled;
  }
  return RunRule(kPairMatrix[row][2 * column], request);
}

}  // namespace

VorConvertSeams& VorGetConvertSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorConvertSeams seams = {};
  return seams;
}

bool CVorType::Convert(unsigned char sourceType, const void* source,
                       unsigned char destinationType, void* destination) {
  return Convert(sourceType, source, destinationType, destination,
                 WholeBufferCapacity(destinationType));
}

bool CVorType::Convert(unsigned char sourceType, const void* source,
                       unsigned char destinationType, void* destination, size_t capacity) {
  VorConvertRequest request{sourceType, source, destinationType, destination, capacity};
  return Dispatch(request) == kVorConvertDone;
}

VorConvertStatus VorFindText(VorTypeCode sourceType, const void* source, VorTextView& text) {
  text = VorTextView();
  switch (sourceType) {
    case kVorStringType:
      text.narrow = source ? static_cast<const char*>(source) : kVorEmptyString;
      break;
    case kVorNativeStringType:
      text.narrow = source ? static_cast<const char*>(*static_cast<const CVorString*>(source))
                           : kVorEmptyString;
      break;
    case kVorStringPtrType:
      text.narrow = source ? VorLoad<const char*>(source) : nullptr;
      if (!text.narrow) text.narrow = kVorEmptyString;
      break;
    case kVorUnicodeType:
      text.wide = source ? static_cast<const char16_t*>(source) : kVorEmptyUnicode;
      break;
    case kVorUnicodePtrType:
      text.wide = source ? VorLoad<const char16_t*>(source) : nullptr;
      if (!text.wide) text.wide = kVorEmptyUnicode;
      break;
    default:
      // BlobString, BlobUnicode and Blob texts: VorWithText.
      return kVorConvertNotHandled;
  }
  return kVorConvertDone;
}

const char* VorNarrowText(const VorTextView& text, std::string& scratch) {
  if (text.narrow) return text.narrow;
  scratch.clear();
  for (const char16_t* unit = text.wide; *unit != 0; ++unit) {
    scratch.push_back(static_cast<char>(*unit & 0xFF));
  }
  return scratch.c_str();
}

const char16_t* VorWideText(const VorTextView& text, std::u16string& scratch) {
  if (text.wide) return text.wide;
  scratch.clear();
  for (const char* c = text.narrow; *c != 0; ++c) {
    scratch.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  }
  return scratch.c_str();
}
