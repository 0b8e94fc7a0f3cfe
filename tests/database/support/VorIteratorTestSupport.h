// VorIteratorTestSupport.h: what a test reads off an iterator, as object IDs.
//
//   VorSlotID     the ID of the object in a slot; 0 when it is empty or
//                 holds no persistent object
//   VorCurrentID  the ID of the iterator's current object (0: none)
//   VorRestIDs    the IDs from the current object on, stepping with
//                 nextObject, at most `most` of them (a bound for a walk
//                 that might not end)
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORITERATORTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORITERATORTESTSUPPORT_H

#include <cstddef>
#include <limits>
#include <vector>

#include "objects/VorPersist.h"
#include "trees/VorIterator.h"

inline VorObjectID VorSlotID(const CVorSwizzler& slot) {
  auto* object = dynamic_cast<CVorPersistBase*>(slot.get());
  return object != nullptr ? object->getID() : 0;
}

inline VorObjectID VorCurrentID(CVorIterator* it) {
  CVorSwizzler slot;
  it->currentObject(slot);
  return VorSlotID(slot);
}

inline std::vector<VorObjectID> VorRestIDs(CVorIterator* it,
                                           std::size_t most = std::numeric_limits<std::size_t>::max()) {
  std::vector<VorObjectID> ids;
  CVorSwizzler slot;
  it->currentObject(slot);
  for (; slot != nullptr && ids.size() < most; it->nextObject(slot)) ids.push_back(VorSlotID(slot));
  return ids;
}

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORITERATORTESTSUPPORT_H
