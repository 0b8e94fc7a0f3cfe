// VorMetaTableDouble.h: plain metaclass tables for the metaclass tests.
//
// CVorMetaTablesDouble installs itself for its lifetime in the table
// entries of the metaclass seams (objects/VorMetaClassSeams.h) and in the
// database seam that answers a database's own table, takes the global
// table out of view (the start-up's stays untouched and comes back at the
// end), and puts everything back afterwards. Its tables are vectors of
// counted references in registration order, searched front to back for an
// exact class ID or name: the reference the registry's static functions are
// checked against. Index operations reach the metaclass directly (no
// subclasses); iterator requests are recorded, not served.
#ifndef VOR_TESTS_OBJECTS_SUPPORT_VORMETATABLEDOUBLE_H
#define VOR_TESTS_OBJECTS_SUPPORT_VORMETATABLEDOUBLE_H

#include <map>
#include <memory>
#include <vector>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorMetaClassSeams.h"
#include "runtime/VorSwizzler.h"

class CVorMetaTablesDouble {
 public:
  struct Table {
    std::vector<TVorSwizzler<CVorMetaClass>> entries;
    int holds = 0;       // holds by newTable; released at 0
    bool released = false;
    int sorts = 0;
  };
  // One class-iterator request.
  struct ClassRequest {
    const CVorDatabase* database;
    VorULong selection;
    VorClassID classID;
    VorULong typeMask;
    VorULong family;
  };

  CVorMetaTablesDouble();
  ~CVorMetaTablesDouble();
  CVorMetaTablesDouble(const CVorMetaTablesDouble&) = delete;
  CVorMetaTablesDouble& operator=(const CVorMetaTablesDouble&) = delete;

  // The global table now (null when none).
  Table* global() const;
  // A table that `database` answers as its own.
  Table* tableFor(const CVorDatabase* database);
  static Table* From(CVorMetaClassTable* table) { return reinterpret_cast<Table*>(table); }
  static CVorMetaClassTable* As(Table* table) { return reinterpret_cast<CVorMetaClassTable*>(table); }

  std::vector<ClassRequest> classRequests;
  int findByIDCalls = 0;
  static CVorMetaTablesDouble* FCurrent;

 private:
  std::vector<std::unique_ptr<Table>> fTables;
  std::map<const CVorDatabase*, Table*> fDatabaseTables;
  VorMetaClassSeams fSavedSeams;
  VorDatabaseSeams fSavedDatabase;
  CVorMetaClassTable* fSavedGlobal;
};

#endif  // VOR_TESTS_OBJECTS_SUPPORT_VORMETATABLEDOUBLE_H
