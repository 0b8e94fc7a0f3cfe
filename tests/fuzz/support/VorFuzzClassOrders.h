// VorFuzzClassOrders.h: the classes of a database's catalogue with the
// orders of their index slots, as the whole-database fuzz bodies walk them
// (VorDatabaseOpen, VorWholeFile). With VOR_FUZZ_TRACE set, each slot is
// printed as it is listed.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORFUZZCLASSORDERS_H
#define VOR_TESTS_FUZZ_SUPPORT_VORFUZZCLASSORDERS_H

#include <cstdio>
#include <map>
#include <vector>

#include "database/VorDatabase.h"
#include "database/catalogue/VorClass.h"
#include "objects/VorOrder.h"
#include "tests/fuzz/VorFuzzModel.h"

using VorFuzzClassOrders = std::map<VorClassID, std::vector<CVorOrder>>;

inline VorULong VorFuzzListClass(CVorClass* node, VorLong index, VorLong, void* data) {
  const EVorClassEntry& entry = node->entry(index);
  std::vector<CVorOrder>& orders = (*static_cast<VorFuzzClassOrders*>(data))[entry.fID];
  orders.clear();
  for (VorLong i = 0; i < entry.fIndexCount && i < EVorClassEntry::kMaxIndexes; ++i) {
    orders.push_back(entry.fIndices[i].fOrder);
    if (VorFuzzTracing())
      std::fprintf(stderr, "class %08x index %d: tree class %08x, owner %08x, mark %u, %d tags\n", entry.fID,
                   int(i), entry.fIndices[i].fClassID, entry.fIndices[i].fOwnerID, entry.fIndices[i].fMark,
                   int(entry.fIndices[i].fOrder.getCount()));
  }
  return 0;
}

// Every class the catalogue walk reaches, with its slots' orders.
inline VorFuzzClassOrders VorFuzzListClasses(CVorDatabase* db) {
  VorFuzzClassOrders classes;
  db->doUntilClass(0, true, &VorFuzzListClass, &classes);
  return classes;
}

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORFUZZCLASSORDERS_H
