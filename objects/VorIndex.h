// VorIndex.h: CVorIndex, one index description in a metaclass's index list.
//
// A metaclass lists the indexes of its class (at most 8): each names the
// node class of the index tree (with its flag bits, see the trees' index
// IDs), the class the index was defined for, how many classes share it and
// its order of member tags. An index whose index class ID has bits 4-6
// (mask 0x70) equal to 1 is an ID index, ordered by object ID, such as the
// built-in one every application class gets:
//
//   {0x815A0097, the class's own ID, class count 1, order {0x5AC10000}}
//
// A plain record: the metaclass whose list holds a description owns it and
// deletes it; `next` links the list.
#ifndef VOR_OBJECTS_VORINDEX_H
#define VOR_OBJECTS_VORINDEX_H

#include "objects/VorOrder.h"
#include "runtime/VorTypes.h"

class CVorIndex {
 public:
  // The node class of the built-in ID index (the ID index node class).
  static constexpr VorClassID kIDIndexClassID = 0x815A0097u;

  CVorIndex() = default;
  CVorIndex(VorClassID indexClassID, VorClassID classID, const CVorOrder& order)
      : fIndexClassID(indexClassID), fClassID(classID), fOrder(order) {}
  // A copy of the description's fields with no next link.
  CVorIndex(const CVorIndex& other)
      : fIndexClassID(other.fIndexClassID),
        fClassID(other.fClassID),
        fClassCount(other.fClassCount),
        fOrder(other.fOrder) {}
  CVorIndex& operator=(const CVorIndex&) = delete;

  // The built-in ID index of `classID`, a new description.
  static CVorIndex* NewIDIndex(VorClassID classID);
  // Whether an index class ID names an ID index (bits 4-6 equal 1).
  static bool IsIDIndexClass(VorClassID indexClassID) { return (indexClassID & 0x70u) == 0x10u; }
  bool isIDIndex() const { return IsIDIndexClass(fIndexClassID); }
  // The first order tag, kVorNullTag when the order is empty.
  VorTag firstTag() const { return fOrder.getTag(0); }
  // Same index class ID, class ID, class count and order.
  bool sameDescription(const CVorIndex& other) const;

  VorClassID fIndexClassID = 0;
  VorClassID fClassID = 0;
  VorShort fClassCount = 1;
  CVorOrder fOrder;
  CVorIndex* fNext = nullptr;
};

#endif  // VOR_OBJECTS_VORINDEX_H
