// The converter's contract: which (destination, source) pairs it handles,
// refuses or does not handle, and that an unhandled pair writes nothing.
#include "types/VorType.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "objects/VorIDSwizzler.h"
#include "objects/VorOrder.h"
#include "runtime/VorSwizzler.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"
#include "types/VorTypeCodes.h"
#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobString.h"

namespace {

constexpr int kCodes = 21;
constexpr VorTypeCode kCode[kCodes] = {0x01, 0x10, 0x20, 0x50, 0x54, 0x56, 0x58,
                                       0x5A, 0x5E, 0x64, 0x68, 0x6C, 0x94, 0x95,
                                       0x98, 0x9C, 0xB4, 0xB5, 0xB8, 0xE2, 0xEA};

// The pair matrix as the system defines it: rows are destinations, cells
// sources, in the order of kCode. Letters are rule families, X impossible,
// . not handled, ? left open by design and not handled here (Long and ULong
// from LongLong, UnicodePtr from BlobString). The other open cells are
// converted by their neighbours' rule and carry its letter.
const char* const kMatrix[kCodes] = {
    // 01 10 20 50 54 56 58 5A 5E 64 68 6C 94 95 98 9C B4 B5 B8 E2 EA
    "a..aaaaaaaaaaaaaaaaa.",  // 01 Pointer
    "..s..................",  // 10 Swizzler
    ".s...................",  // 20 IDSwizzler
    "b..bbbbbbbbbbbbbbbbX.",  // 50 Boolean
    "X..nnnnnnnnnpppppppX.",  // 54 UShort
    "X..nnnnnnnnnpppppppX.",  // 56 Short
    "X..nnnnn?nnnpppppppX.",  // 58 ULong
    "X..nnnnn?nnnpppppppXo",  // 5A Long
    "X..nnnnnnXXXpppppppX.",  // 5E LongLong
    "X..nnnnnnnnnpppppppX.",  // 64 Float
    "X..nnnnnnnnnpppppppX.",  // 68 Double
    "X..nnnnnnnnnpppppppX.",  // 6C LongDouble
    "X..ffffffffftttttttt.",  // 94 String
    "a..XXXXXXXXXaaaaaaaa.",  // 95 StringPtr
    "X..ffffffffftttttttt.",  // 98 BlobString
    "X..ffffffffftttttttt.",  // 9C NativeString
    "X..ffffffffftttttttt.",  // B4 Unicode
    "a..XXXXXXXXXaa?aaaaa.",  // B5 UnicodePtr
    "X..ffffffffftttttttt.",  // B8 BlobUnicode
    "X..XXXXXXXXXkkkXkkkk.",  // E2 Blob
    ".......g.............",  // EA Order
};

bool IsHandled(char rule) { return std::strchr("bnpftakgos", rule) != nullptr; }

// A well-formed value of every source type; the references are empty.
struct Sources {
  VorLong target = 7;
  const void* pointer = &target;
  uint8_t boolean = 1;
  VorUShort ushortValue = 7;
  VorShort shortValue = 7;
  VorULong ulongValue = 7;
  VorLong longValue = 7;
  EVorLongLong longLong{0, 7};
  float floatValue = 7.0f;
  double doubleValue = 7.0;
  double longDouble = 7.0;
  char string[2] = {'7', 0};
  const char* stringPtr = "7";
  CVorString native{"7"};
  char16_t unicode[2] = {u'7', 0};
  const char16_t* unicodePtr = u"7";
  EVorString blobString;
  EVorUnicode blobUnicode;
  EVorBlob blob{nullptr, false};
  const EVorBlob* blobWord = &blob;
  CVorOrder order;
  CVorSwizzler swizzler;
  CVorIDSwizzler idSwizzler;
  alignas(16) unsigned char opaque[512];

  Sources() {
    order.addTag(kVorIDTag);
    std::memset(opaque, 0x5A, sizeof(opaque));
    blobString.createBlob("7", 2);
    blobUnicode.createBlob(reinterpret_cast<const char*>(u"7"), 4);
    blob.createBlob("7", 2);
  }

  const void* of(VorTypeCode code) const {
    switch (code) {
      case 0x01: return &pointer;
      case 0x10: return &swizzler;
      case 0x20: return &idSwizzler;
      case 0x50: return &boolean;
      case 0x54: return &ushortValue;
      case 0x56: return &shortValue;
      case 0x58: return &ulongValue;
      case 0x5A: return &longValue;
      case 0x5E: return &longLong;
      case 0x64: return &floatValue;
      case 0x68: return &doubleValue;
      case 0x6C: return &longDouble;
      case 0x94: return string;
      case 0x95: return &stringPtr;
      case 0x98: return &blobString;
      case 0x9C: return &native;
      case 0xB4: return unicode;
      case 0xB5: return &unicodePtr;
      case 0xB8: return &blobUnicode;
      case 0xE2: return &blobWord;
      case 0xEA: return &order;
      default: return opaque;
    }
  }
};

// A destination wide enough for every form, filled with a canary byte; the
// blob destinations are blobs holding "x" (a Blob destination is a word
// holding the blob's address).
struct Canary {
  alignas(16) unsigned char bytes[640];
  EVorString blobString;
  EVorUnicode blobUnicode;
  EVorBlob blob{nullptr, false};
  EVorBlob* blobWord = &blob;
  CVorSwizzler swizzler;
  CVorIDSwizzler idSwizzler;

  Canary() {
    std::memset(bytes, 0xA5, sizeof(bytes));
    blobString.createBlob("x", 2);
    blobUnicode.createBlob("x", 2);
    blob.createBlob("x", 2);
  }
  void* of(VorTypeCode code) {
    switch (code) {
      case 0x10: return &swizzler;
      case 0x20: return &idSwizzler;
      case 0x98: return &blobString;
      case 0xB8: return &blobUnicode;
      case 0xE2: return &blobWord;
      default: return bytes;
    }
  }
  static bool HoldsX(const EVorBlob& blob) {
    return blob.getLength() == 2 && std::memcmp(blob.getBuffer(), "x", 2) == 0;
  }
  bool untouched() const {
    for (unsigned char b : bytes) {
      if (b != 0xA5) return false;
    }
    return blobWord == &blob && HoldsX(blobString) && HoldsX(blobUnicode) && HoldsX(blob);
  }
};

std::string PairName(VorTypeCode destination, VorTypeCode source) {
  char name[32];
  std::snprintf(name, sizeof(name), "dst %02X <- src %02X", destination, source);
  return name;
}

TEST(VorType, MatrixAnswersEveryPairAsDefined) {
  Sources sources;
  for (int row = 0; row < kCodes; ++row) {
    for (int column = 0; column < kCodes; ++column) {
      VorTypeCode destination = kCode[row];
      VorTypeCode source = kCode[column];
      char rule = kMatrix[row][column];
      Canary canary;
      bool answer = CVorType::Convert(source, sources.of(source), destination, canary.of(destination));
      SCOPED_TRACE(PairName(destination, source) + " rule " + rule);
      if (IsHandled(rule)) {
        EXPECT_TRUE(answer);
      } else {
        EXPECT_FALSE(answer);
        EXPECT_TRUE(canary.untouched());
      }
    }
  }
}

TEST(VorType, CodesOutsideTheMatrixAreNotHandled) {
  const VorTypeCode kOutside[] = {0x00, 0x30, 0x52, 0xD0, 0xE4, 0xE8, 0xEC, 0xEE, 0xF0, 0xF2, 0x5B};
  Sources sources;
  for (VorTypeCode outside : kOutside) {
    for (VorTypeCode code : kCode) {
      SCOPED_TRACE(PairName(outside, code));
      Canary asDestination;
      EXPECT_FALSE(CVorType::Convert(code, sources.of(code), outside, asDestination.bytes));
      EXPECT_TRUE(asDestination.untouched());
      Canary asSource;
      EXPECT_FALSE(CVorType::Convert(outside, sources.opaque, code, asSource.of(code)));
      EXPECT_TRUE(asSource.untouched());
    }
  }
}

TEST(VorType, NamedRefusalsLeaveDestinationAlone) {
  VorLong target = 1;
  const void* pointer = &target;
  VorShort shortValue = 99;
  EXPECT_FALSE(CVorType::Convert(kVorPointerType, &pointer, kVorShortType, &shortValue));
  EXPECT_EQ(shortValue, 99);

  float floatValue = 1.0f;
  EVorLongLong longLong{3, 4};
  EXPECT_FALSE(CVorType::Convert(kVorFloatType, &floatValue, kVorLongLongType, &longLong));
  EXPECT_EQ(longLong.high, 3);
  EXPECT_EQ(longLong.low, 4u);

  VorLong longValue = 5;
  EXPECT_FALSE(CVorType::Convert(kVorLongType, &longValue, kVorStringPtrType, &pointer));
  EXPECT_EQ(pointer, &target);
}

TEST(VorType, SameTypePairsCopy) {
  VorShort shortSource = -12, shortDestination = 0;
  EXPECT_TRUE(CVorType::Convert(kVorShortType, &shortSource, kVorShortType, &shortDestination));
  EXPECT_EQ(shortDestination, -12);

  char string[CVorString::kSize] = "xyz";
  EXPECT_TRUE(CVorType::Convert(kVorStringType, "abc", kVorStringType, string));
  EXPECT_STREQ(string, "abc");

  EVorLongLong longLongSource{-1, 0x7FFFFFFB}, longLongDestination;
  EXPECT_TRUE(CVorType::Convert(kVorLongLongType, &longLongSource, kVorLongLongType,
                                &longLongDestination));
  EXPECT_EQ(longLongDestination.high, -1);
  EXPECT_EQ(longLongDestination.low, 0x7FFFFFFBu);
}

}  // namespace
