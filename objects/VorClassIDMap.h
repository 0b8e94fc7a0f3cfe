// VorClassIDMap.h: the class IDs of files of format 0x5FF and below.
//
// Old files number the library's own classes differently: the root
// persistent class was 1 instead of 0x80000000, tree-node, index and
// location classes had small positive or negative numbers and the typed key
// classes four-character codes. CVorClassIDMap translates between the two
// numberings by a fixed table of 36 (old, new) pairs, searched in table
// order: the first match wins, and an ID no pair holds passes unchanged.
// Two old IDs (-33 and 9) lead to the same new ID 0x81560080, and the pair
// (-33, 0x81560080) comes first, so New2Old(Old2New(9)) is -33.
//
// CVorClassIDMetaMap lists the five classes whose metaclasses a database
// also registers under their old IDs while it opens an old file.
//
// Readers translate old IDs when their stream's input format is 0x5FF or
// below; writers never translate, except the container stream's comparison
// frames, which number classes the old way for old output formats.
#ifndef VOR_OBJECTS_VORCLASSIDMAP_H
#define VOR_OBJECTS_VORCLASSIDMAP_H

#include "runtime/VorTypes.h"

class CVorClassIDMap {
 public:
  CVorClassIDMap() = delete;

  // The new ID of the first pair whose old ID is `id`, else `id`.
  static VorLong Old2New(VorLong id);
  // The old ID of the first pair whose new ID is `id`, else `id`.
  static VorLong New2Old(VorLong id);

  static constexpr int kPairCount = 36;
};

class CVorClassIDMetaMap {
 public:
  CVorClassIDMetaMap() = delete;

  // For an index 0 to 4: the pair's old and new ID, and true; otherwise
  // false with the outputs unchanged.
  static bool OldAndNew(VorShort index, VorLong& oldID, VorLong& newID);

  static constexpr int kPairCount = 5;
};

// The storage layer's form (storage/VorContainerStreamSeams.h, classIDNew2Old).
VorClassID VorClassIDNew2Old(VorClassID classID);

#endif  // VOR_OBJECTS_VORCLASSIDMAP_H
