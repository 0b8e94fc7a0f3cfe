// VorStoredKeyKinds.h: keys of every stored kind, for the tests of what
// stores keys (stored keys, key members, selections).
//
//   VorTypedTestKey<T>  a typed key on the test object's member of T
//   VorXKey, VorYKey    Long keys on the test object's x and y
//   VorComplexTestKey<K>, VorReverseTestKey  complex and reverse keys
//   VorStoredKeyKinds   one key of every kind a stream stores, each made
//                       anew by its row (count 0: the caller holds it)
//   VorKeyReadsBack     whether a key's stored form reads back: object and
//                       class keys write nothing, so a complex key leaves
//                       them out, but a reverse key over one writes a frame
//                       without an inner key, which its reader refuses
//   VorKeyAnswers       what a key answers for a fixed set of test objects,
//                       as objects and as node entries: a key read back
//                       must answer as the one written
// Keys are made with the general allocator or their pools; the key classes
// must be registered (VorKeysTest).
#ifndef VOR_TESTS_QUERY_SUPPORT_VORSTOREDKEYKINDS_H
#define VOR_TESTS_QUERY_SUPPORT_VORSTOREDKEYKINDS_H

#include <functional>
#include <initializer_list>
#include <vector>

#include "query/VorKey.h"
#include "query/VorReverseKey.h"
#include "query/VorTypedKey.h"
#include "tests/query/support/VorKeyTestSupport.h"

template <class T>
CVorKey* VorTypedTestKey(VorLong operation, const typename T::ValueType& value) {
  CVorKey* key = new TVorTypeKey<T>(VorKeyTestTag(T::FTypeCode), value);
  key->setOperation(operation);
  return key;
}

CVorKey* VorXKey(VorLong operation, VorLong value);
CVorKey* VorYKey(VorLong operation, VorLong value);

template <class K>
CVorKey* VorComplexTestKey(std::initializer_list<CVorKey*> terms) {
  K* key = new K();
  for (CVorKey* term : terms) key->addTerm(term, -1);
  return key;
}

CVorKey* VorReverseTestKey(CVorKey* inner);

struct VorStoredKeyKind {
  const char* name;
  std::function<CVorKey*()> make;
};

const std::vector<VorStoredKeyKind>& VorStoredKeyKinds();

std::vector<VorLong> VorKeyAnswers(const CVorKey* key);

// Whether `key` is a kind that writes a frame (not an object or class key).
bool VorKeyIsStored(const CVorKey* key);
bool VorKeyReadsBack(const CVorKey* key);

#endif  // VOR_TESTS_QUERY_SUPPORT_VORSTOREDKEYKINDS_H
