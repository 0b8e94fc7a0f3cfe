// VorIndexOwnerList.h: CVorIndexOwnerList, the index trees a deep search has
// already searched.
//
// Classes that inherit an index keep their objects in the tree of the
// index's owner, so one tree can serve several classes of a deep search.
// The list records each such tree once, by its owner's class ID, with a
// count of the classes still to come that the tree serves; the search and
// the index iterator that fill and read it keep at most kRoom entries.
//
// A plain record, copied by value. Fields in order: count (unsigned 8-bit,
// the entries in use), then kRoom entries of owner class ID (signed 32-bit)
// and use count (signed 16-bit). A new list is empty with every entry 0.
#ifndef VOR_QUERY_VORINDEXOWNERLIST_H
#define VOR_QUERY_VORINDEXOWNERLIST_H

#include <cstdint>

#include "runtime/VorTypes.h"

struct CVorIndexOwnerList {
  static constexpr int kRoom = 32;

  struct Entry {
    VorLong fOwnerID = 0;
    VorShort fUseCount = 0;
  };

  uint8_t fCount = 0;
  Entry fEntries[kRoom];
};

#endif  // VOR_QUERY_VORINDEXOWNERLIST_H
