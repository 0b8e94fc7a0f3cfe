// VorTestMetaTable.h: a metaclass table of its own for a test.
//
// CVorTestMetaTable makes an empty CVorMetaClassTable and, for its
// lifetime, answers it as the own table of a stand-in database (the
// database seam of objects/VorDatabaseSeams.h), so that metaclasses made
// for that database register there and never touch the global table. The
// seam is put back afterwards.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORTESTMETATABLE_H
#define VOR_TESTS_DATABASE_SUPPORT_VORTESTMETATABLE_H

#include <vector>

#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorDatabaseSeams.h"

class CVorTestMetaTable {
 public:
  CVorTestMetaTable();
  ~CVorTestMetaTable();
  CVorTestMetaTable(const CVorTestMetaTable&) = delete;
  CVorTestMetaTable& operator=(const CVorTestMetaTable&) = delete;

  // A metaclass registered in the table (which holds it).
  CVorMetaClass* make(VorClassID classID, VorClassID parentID = 0, const char* name = "Class",
                      VorFactoryFunc factory = nullptr);
  // The stand-in database whose table this is.
  CVorDatabase* database() { return reinterpret_cast<CVorDatabase*>(&fStandIn); }
  // The class IDs in table order (each entry's ID checked against its
  // metaclass).
  std::vector<VorClassID> order() const;

  TVorSwizzler<CVorMetaClassTable> table{new CVorMetaClassTable};

 private:
  static CVorMetaClassTable* FTable;
  VorDatabaseSeams fSaved;
  int fStandIn = 0;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORTESTMETATABLE_H
