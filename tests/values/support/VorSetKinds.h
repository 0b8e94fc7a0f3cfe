// VorSetKinds.h: the settings of the kinds of set the set tests build over
// the doubles of tests/values/support/VorSetTestSupport.h.
//
//   VorIDListSet       sorted by object ID in ID-list leaves
//   VorValueSortedSet  sorted by (Value, ID) in the test's leaf
//   VorLongSortedSet   sorted by Value through the typed Long family (the
//                      leaf class derived from the order's tag)
//   VorInvertedSet     one entry per inverted value, in the test's leaf
// and the changes a test makes to one of them: random order, duplicates
// allowed, use counting.
#ifndef VOR_TESTS_VALUES_SUPPORT_VORSETKINDS_H
#define VOR_TESTS_VALUES_SUPPORT_VORSETKINDS_H

#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"

inline VorSetSettings VorIDListSet() {
  VorSetSettings s;
  s.leafClassID = CVorIDList::kClassID;
  return s;
}

inline VorSetSettings VorValueSortedSet() {
  VorSetSettings s;
  s.leafClassID = kVorTestInvertedNodeID;
  s.sortTag = kVorSetValueTag;
  return s;
}

inline VorSetSettings VorLongSortedSet() {
  VorSetSettings s;
  s.sortTag = kVorSetValueTag;
  return s;
}

inline VorSetSettings VorInvertedSet() {
  VorSetSettings s = VorValueSortedSet();
  s.leafClassID = kVorTestInvertedLeafID;
  return s;
}

inline VorSetSettings VorRandom(VorSetSettings s) {
  s.random = true;
  return s;
}

inline VorSetSettings VorDuplicates(VorSetSettings s) {
  s.duplicates = true;
  return s;
}

inline VorSetSettings VorCountingUses(VorSetSettings s) {
  s.useCounting = true;
  return s;
}

#endif  // VOR_TESTS_VALUES_SUPPORT_VORSETKINDS_H
