// VorTextKeys.h: real string keys made in one step for tests of the keys'
// string compare (CVorTypeKey::stringCompare).
//
//   CVorTestStringKey   the 8-bit string key on a tag, sharing its text
//   CVorTestUnicodeKey  the 16-bit string key on a tag, sharing its text
//
// Both are case-sensitive with operation 2, so compare answers the raw
// ordering of the string compare (1, 2 or 4). The text must outlive the key.
#ifndef VOR_TESTS_QUERY_SUPPORT_VORTEXTKEYS_H
#define VOR_TESTS_QUERY_SUPPORT_VORTEXTKEYS_H

#include "query/VorStringKey.h"

class CVorTestStringKey : public TVorKey<PVorStringPtrType> {
 public:
  CVorTestStringKey(VorTag tag, const char* text) {
    setTag(tag);
    setValue(kVorStringPtrType, &text);
  }
};

class CVorTestUnicodeKey : public TVorKey<PVorUnicodePtrType> {
 public:
  CVorTestUnicodeKey(VorTag tag, const char16_t* text) {
    setTag(tag);
    setValue(kVorUnicodePtrType, &text);
  }
};

#endif  // VOR_TESTS_QUERY_SUPPORT_VORTEXTKEYS_H
