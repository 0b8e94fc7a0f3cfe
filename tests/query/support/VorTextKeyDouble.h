// VorTextKeyDouble.h: a string key double for tests of the keys' string
// compare (CVorTypeKey::stringCompare).
//
//   VorTestCompare8 / VorTestCompare16  bounded compares of 8-bit and 16-bit
//                                       texts, as the string keys use them
//   CVorTextKeyDouble                   a key on a tag whose compare answers
//                                       stringCompare's raw ordering for its
//                                       text (8-bit, or 16-bit with flag 26)
#ifndef VOR_TESTS_QUERY_SUPPORT_VORTEXTKEYDOUBLE_H
#define VOR_TESTS_QUERY_SUPPORT_VORTEXTKEYDOUBLE_H

#include <cstring>

#include "query/VorTypeKey.h"

inline int VorTestCompare8(const void* tested, const void* key, unsigned int bound) {
  return std::strncmp(static_cast<const char*>(tested), static_cast<const char*>(key), bound);
}

inline int VorTestCompare16(const void* tested, const void* key, unsigned int bound) {
  auto* a = static_cast<const char16_t*>(tested);
  auto* b = static_cast<const char16_t*>(key);
  for (unsigned int i = 0; i < bound; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

class CVorTextKeyDouble : public CVorTypeKey {
 public:
  CVorTextKeyDouble(VorTag tag, const char* text) : CVorTypeKey(tag), fText(text) {}
  CVorTextKeyDouble(VorTag tag, const char16_t* text) : CVorTypeKey(tag), fText(text) {
    setFlag(kVorKeyWideString, true);
  }
  CVorKey* clone() const override { return nullptr; }
  void* getValuePtr(VorTypeCode) override { return nullptr; }
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong*) const override {
    return stringCompare(target, index, hasFlag(kVorKeyWideString) ? &VorTestCompare16 : &VorTestCompare8,
                         fText);
  }

 protected:
  void readValue(CVorStream*) override {}
  void writeValue(CVorStream*) const override {}

 private:
  const void* fText;
};

#endif  // VOR_TESTS_QUERY_SUPPORT_VORTEXTKEYDOUBLE_H
