// VorStoredKeyKinds.cpp: keys of every stored kind, and the probes their
// answers are taken on.
#include "tests/query/support/VorStoredKeyKinds.h"

#include <cmath>

#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorComplexKey.h"
#include "query/VorIDKey.h"
#include "query/VorObjectKey.h"
#include "query/VorOrKey.h"
#include "query/VorStringKey.h"
#include "query/VorWildKey.h"

namespace {

// Text members the test objects do not have: the keys are stored, not
// answered by value.
constexpr VorTag kTextTag = 0x95C07478u;
constexpr VorTag kWideTextTag = 0xB5C07478u;
constexpr VorTag kNativeTextTag = 0x9CC07478u;

// The value is passed by address in the type's own form: the address of a text pointer for the
// 8-bit and 16-bit types, the address of a CVorString for the native type.
CVorKey* TextKey(VorTypeCode code, VorTag tag, const void* value, VorLong operation) {
  CVorKey* key = VorNewStringKey(code, tag, value);
  key->setOperation(operation);
  return key;
}

}  // namespace

CVorKey* VorXKey(VorLong operation, VorLong value) { return VorTypedTestKey<PVorLongType>(operation, value); }
// Builds its key by hand because VorTypedTestKey picks the tag from the type code alone, which can
// lead to just one of the two Long members; y has to be named by its tag.
CVorKey* VorYKey(VorLong operation, VorLong value) {
  CVorKey* key = new TVorTypeKey<PVorLongType>(kVorTestYTag, value);
  key->setOperation(operation);
  return key;
}

CVorKey* VorReverseTestKey(CVorKey* inner) {
  auto* key = new CVorReverseKey();
  key->setKey(inner);
  return key;
}

namespace {

// Objects every kind of key is tried on: the answers of a key read back
// must be the original's.
std::vector<TVorSwizzler<CVorKeyTestObject>> Probes() {
  std::vector<TVorSwizzler<CVorKeyTestObject>> probes;
  // Seven x values times two y values give 14 probes. The x values include the bounds the rows
  // below use (0, 1, 5, 6, 9), so equality and both sides of a bound are met, and y is 3 or 4 so
  // that the second term of an AND can fail on its own.
  for (VorLong x : {-3, 0, 1, 5, 6, 9, 12}) {
    for (VorLong y : {3, 4}) {
      TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject(x, y);
      object->fBoolean = uint8_t(x & 1);
      // For x = -3 this is -3000, the one value below the -2000 of the Short row.
      object->fShort = VorShort(x * 1000);
      // A negative x wraps: -3 lands near the top of the unsigned range, the one value above the
      // 0xFFFFFFF0 of the ULong row.
      object->fULong = VorULong(x);
      // The second part equals the 7 of the LongLong row, so x alone decides the compare and x = 1
      // is the equal case.
      object->fLongLong = EVorLongLong(x, 7);
      // x = 5 gives exactly 2.5, the bound of the Float row, so "less than" is tried on equality
      // too.
      object->fFloat = float(x) / 2;
      // Only x = 12 carries a NaN, so the Double row, whose own value is a NaN, meets both a NaN
      // and ordinary numbers.
      object->fDouble = x == 12 ? std::nan("") : double(x) / 4;
      // The bound 14.5 falls between x = 1 (3) and x = 5 (15).
      object->fLongDouble = double(x) * 3;
      // Just this byte differs from a default guid, as in the Guid row, which therefore matches at
      // x = 5.
      object->fGuid.Data4[0] = uint8_t(x);
      // The qualified call goes to the base's setID without virtual dispatch. The IDs 0, 6 and 9
      // asked for by the rows each belong to two probes, one for each y.
      object->CVorRefCntID::setID(x);
      probes.push_back(object);
    }
  }
  return probes;
}

}  // namespace

// What a key answers for every probe, as objects and as node entries.
std::vector<VorLong> VorKeyAnswers(const CVorKey* key) {
  // Each probe adds four numbers, the result and side as an object and then as a node entry, so
  // two keys can be compared by comparing their vectors of 56.
  std::vector<VorLong> answers;
  CVorKeyTestNode node(0x815A0080u);
  for (const TVorSwizzler<CVorKeyTestObject>& probe : Probes()) {
    // Set again for each probe, so a compare that leaves side alone shows as -9 and not as the
    // previous probe's answer.
    VorLong side = -9;
    // Index -1 asks about the object itself; the call on the node passes the index of the entry
    // just added.
    answers.push_back(key->compare(probe, -1, &side));
    answers.push_back(side);
    answers.push_back(key->compare(&node, node.addEntry(probe), &side));
    answers.push_back(side);
  }
  return answers;
}

const std::vector<VorStoredKeyKind>& VorStoredKeyKinds() {
  // The table is built once, on the first call, but holds functions and not keys: each call of a
  // row's make gives a new key, so callers never share one.
  static const std::vector<VorStoredKeyKind> kinds = {
      {"Boolean", [] { return VorTypedTestKey<PVorBooleanType>(kVorEqual, 1); }},
      {"Short", [] { return VorTypedTestKey<PVorShortType>(kVorGreaterThan, -2000); }},
      {"ULong", [] { return VorTypedTestKey<PVorULongType>(kVorLessOrEqual, 0xFFFFFFF0u); }},
      {"Long", [] { return VorXKey(kVorNotEqual, 5); }},
      {"LongLong", [] { return VorTypedTestKey<PVorLongLongType>(kVorGreaterOrEqual, EVorLongLong(1, 7)); }},
      {"Float", [] { return VorTypedTestKey<PVorFloatType>(kVorLessThan, 2.5f); }},
      {"Double", [] { return VorTypedTestKey<PVorDoubleType>(kVorEqual, std::nan("")); }},
      {"LongDouble", [] { return VorTypedTestKey<PVorLongDoubleType>(kVorGreaterThan, 14.5); }},
      {"Guid", [] {
         EVorGuid guid;
         guid.Data4[0] = 5;
         return VorTypedTestKey<PVorGuidType>(kVorEqual, guid);
       }},
      {"no value", [] {
         CVorKey* key = VorXKey(kVorLessThan, 5);
         key->setFlag(kVorKeyNoValue, true);
         return key;
       }},
      {"null tag", [] {
         CVorKey* key = VorXKey(kVorEqual, 5);
         key->setTag(kVorNullTag);
         return key;
       }},
      {"operation 7", [] { return VorXKey(kVorAny, 5); }},
      {"8-bit text", [] {
         // The local pointer ends with the lambda, but the literal it points to lasts as long as
         // the program.
         const char* text = "abc";
         return TextKey(kVorStringPtrType, kTextTag, &text, kVorGreaterThan);
       }},
      {"16-bit text", [] {
         const char16_t* text = u"\u00e9t\u00e9";
         return TextKey(kVorUnicodePtrType, kWideTextTag, &text, kVorEqual);
       }},
      {"native text", [] {
         // This string is destroyed when the lambda returns, so its address is good only during
         // the call.
         const CVorString text("native");
         return TextKey(kVorNativeStringType, kNativeTextTag, &text, kVorLessOrEqual);
       }},
      {"case-insensitive text", [] { return new CVorStringCaseKey(kTextTag, "AbC"); }},
      {"wildcard", [] { return new CVorWildKey(kTextTag, "a?c*"); }},
      {"ID", [] { return new CVorIDKey(6); }},
      {"ID 0", [] { return new CVorIDKey(0); }},
      {"AND", [] { return VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 5), VorYKey(kVorEqual, 3)}); }},
      {"OR", [] { return VorComplexTestKey<CVorOrKey>({VorXKey(kVorEqual, 1), VorXKey(kVorEqual, 9)}); }},
      {"empty AND", [] { return new CVorAndKey(); }},
      {"empty OR", [] { return new CVorOrKey(); }},
      {"nested", [] {
         // Puts a complex key, a reverse key and a plain key under one OR, so frames within frames
         // have to be written and read in order.
         return VorComplexTestKey<CVorOrKey>({VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 0), VorYKey(kVorEqual, 4)}),
                                    VorReverseTestKey(VorXKey(kVorLessThan, -1)), new CVorIDKey(9)});
       }},
      {"range", [] { return new CVorRangeKey(VorXKey(kVorEqual, 1), VorXKey(kVorEqual, 6)); }},
      {"range, upper only", [] { return new CVorRangeKey(nullptr, VorXKey(kVorEqual, 6)); }},
      {"reverse", [] { return VorReverseTestKey(VorXKey(kVorEqual, 5)); }},
      {"reverse of reverse", [] { return VorReverseTestKey(VorReverseTestKey(VorXKey(kVorGreaterOrEqual, 5))); }},
      {"reverse of AND", [] { return VorReverseTestKey(VorComplexTestKey<CVorAndKey>({VorXKey(kVorLessThan, 9), VorYKey(kVorEqual, 4)})); }},
      {"not reorderable", [] {
         // One term is enough here, as the row is about the cleared flag and not about the terms.
         CVorKey* key = VorComplexTestKey<CVorAndKey>({VorXKey(kVorEqual, 1)});
         key->setFlag(kVorKeyReorderable, false);
         return key;
       }},
  };
  return kinds;
}

// The casts also catch subclasses of the two key classes.
bool VorKeyIsStored(const CVorKey* key) {
  return dynamic_cast<const CVorObjectKey*>(key) == nullptr && dynamic_cast<const CVorClassKey*>(key) == nullptr;
}

bool VorKeyReadsBack(const CVorKey* key) {
  // A reverse key needs its inner key in the stream, so the inner key must both be stored and read
  // back itself.
  if (auto* reverse = dynamic_cast<const CVorReverseKeyBase*>(key))
    return VorKeyIsStored(reverse->getKey()) && VorKeyReadsBack(reverse->getKey());
  if (auto* complex = dynamic_cast<const CVorComplexKeyBase*>(key)) {
    // Terms that are not stored are passed over, since the complex key leaves them out. An AND
    // over a class key reads back, but an AND over a reverse key over a class key does not.
    for (CVorKey* term = complex->getTermAtOffset(0); term != nullptr; term = term->getNextTerm())
      if (VorKeyIsStored(term) && !VorKeyReadsBack(term)) return false;
  }
  return true;
}
