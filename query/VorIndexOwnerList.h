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
//
// A list that is full refuses one more owner with kVorOwnerListFull (printed
// as a message, then thrown as a VorCode) and is left as it was: a walk
// that meets more shared trees than the room never writes past it.
#ifndef VOR_QUERY_VORINDEXOWNERLIST_H
#define VOR_QUERY_VORINDEXOWNERLIST_H

#include <cstdint>

#include "runtime/VorTypes.h"

// The error code ('ownf') of an owner list that has no room for one more.
constexpr VorCode kVorOwnerListFull = VorCode(VorFourCC('o', 'w', 'n', 'f'));

struct CVorIndexOwnerList {
  static constexpr int kRoom = 32;

  struct Entry {
    VorLong fOwnerID = 0;
    VorShort fUseCount = 0;
  };

  // Whether one of the entries in use holds `ownerID`.
  bool isOnTheList(VorLong ownerID) const;
  // Raising: an entry holding the owner counts one more class and the
  // answer is false (the class is passed over); without one, true.
  // Lowering: an entry holding the owner counts one less and leaves the
  // list (later entries move up) when it reaches 0, answering true; else
  // false. Without an entry holding it, true.
  bool updateTheList(VorLong ownerID, bool raise);
  // Appends `ownerID` with use count 1; kVorOwnerListFull when full.
  void append(VorLong ownerID);

  uint8_t fCount = 0;
  Entry fEntries[kRoom];
};

#endif  // VOR_QUERY_VORINDEXOWNERLIST_H
