/*
 * Translates tags both ways by scanning an array of pairs in order, handing back unmatched tags
 * unchanged.
 */
#include "runtime/VorTagMap.h"

namespace {

// The built-in translation: the old object-ID tag "ID  " became 0x5AC10000.
constexpr CVorTagMap FVorTagMap[] = {
    {VorFourCC('I', 'D', ' ', ' '), 0x5AC10000},
    {kVorTagMapEnd, 0},
};

}  // namespace

VorTag CVorTagMap::Old2New(VorTag tag) { return FVorTagMap[0].old2New(tag); }

VorTag CVorTagMap::New2Old(VorTag tag) {
  for (const CVorTagMap* pair = FVorTagMap; pair->fOldTag != kVorTagMapEnd; ++pair) {
    if (pair->fNewTag == tag) return pair->fOldTag;
  }
  return tag;
}

VorTag CVorTagMap::old2New(VorTag tag) const {
  // The end test precedes the comparison, so looking up kVorTagMapEnd itself returns it unchanged,
  // not the end pair's 0.
  for (const CVorTagMap* pair = this; pair->fOldTag != kVorTagMapEnd; ++pair) {
    if (pair->fOldTag == tag) return pair->fNewTag;
  }
  return tag;
}
