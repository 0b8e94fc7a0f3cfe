// VorTagMap.h: translation of member tags of old files to the current ones.
//
// A tag map is an array of (old tag, new tag) pairs ended by a pair whose old
// tag is kVorTagMapEnd ("null"); a CVorTagMap object is one pair, and a map is
// addressed by its first pair. The built-in table maps the old object-ID tag
// "ID  " to the current object-ID tag. Readers of files of format 0x5FF and
// below pass every tag they read through Old2New(); when that leaves it
// unchanged and the stream's input format has a tag map of its own, through
// that map's old2New().
#ifndef VOR_RUNTIME_VORTAGMAP_H
#define VOR_RUNTIME_VORTAGMAP_H

#include "runtime/VorTypes.h"

// Old tag of the pair that ends a tag map.
constexpr VorTag kVorTagMapEnd = VorFourCC('n', 'u', 'l', 'l');

class CVorTagMap {
 public:
  // The new tag of the built-in table's pair whose old tag is `tag`, else `tag`.
  static VorTag Old2New(VorTag tag);
  // The old tag of the built-in table's pair whose new tag is `tag`, else `tag`.
  static VorTag New2Old(VorTag tag);

  // Walks the pairs from this one up to the end pair; answers the new tag of
  // the first pair whose old tag is `tag`, else `tag`.
  VorTag old2New(VorTag tag) const;

  VorTag fOldTag;
  VorTag fNewTag;
};

#endif  // VOR_RUNTIME_VORTAGMAP_H
