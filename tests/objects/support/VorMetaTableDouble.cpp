// VorMetaTableDouble.cpp: the metaclass-table double.
#include "tests/objects/support/VorMetaTableDouble.h"

#include <cstring>

#include "runtime/VorError.h"

// Puts plain vectors in place of the metaclass tables by filling the process-wide seams with
// functions that capture nothing. Such functions carry no state, so they reach the living double
// through FCurrent, and its tables travel through the seams as CVorMetaClassTable pointers that As
// and From cast. The constructor saves the seams and the global table before replacing them, and
// the destructor empties the tables and puts the saved values back. Only one double may live at a
// time, because each sets FCurrent and clears it at its end.
CVorMetaTablesDouble* CVorMetaTablesDouble::FCurrent = nullptr;

namespace {

using Table = CVorMetaTablesDouble::Table;

// The pointer must have come from As; it is only ever cast back, never used as a real
// CVorMetaClassTable.
Table* T(const CVorMetaClassTable* table) {
  return CVorMetaTablesDouble::From(const_cast<CVorMetaClassTable*>(table));
}

// The first entry wins when an ID is registered twice. The pointer returned is borrowed from the
// table.
CVorMetaClass* Find(const Table* table, VorClassID classID) {
  for (const auto& entry : table->entries)
    if (entry->classID() == classID) return entry.get();
  return nullptr;
}

}  // namespace

CVorMetaTablesDouble::CVorMetaTablesDouble()
    : fSavedSeams(VorGetMetaClassSeams()),
      fSavedDatabase(VorGetDatabaseSeams()),
      fSavedGlobal(CVorMetaClassBase::FGlobalMetaClassTable) {
  FCurrent = this;
  CVorMetaClassBase::FGlobalMetaClassTable = nullptr;
  VorMetaClassSeams& seams = VorGetMetaClassSeams();
  seams.newTable = []() -> CVorMetaClassTable* {
    // Each table is a separate allocation owned by the double, so its address stays valid when the
    // vector grows.
    FCurrent->fTables.push_back(std::make_unique<Table>());
    Table* table = FCurrent->fTables.back().get();
    table->holds = 1;
    return As(table);
  };
  seams.releaseTable = [](CVorMetaClassTable* table) {
    Table* t = T(table);
    if (--t->holds > 0) return;
    // Only the entries go; the Table itself stays, so a test can still read this flag.
    t->released = true;
    while (!t->entries.empty()) t->entries.pop_back();
  };
  seams.registerMeta = [](CVorMetaClassTable* table, const CVorMetaClass* meta) {
    T(table)->entries.emplace_back(const_cast<CVorMetaClass*>(meta));
  };
  seams.unregisterMeta = [](CVorMetaClassTable* table, const CVorMetaClass* meta) {
    auto& entries = T(table)->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      // The match is by class ID and not by address, and only the first match is removed.
      if ((*it)->classID() != meta->classID()) continue;
      TVorSwizzler<CVorMetaClass> gone = *it;  // released after the erase
      entries.erase(it);
      return;
    }
  };
  seams.tableFindByID = [](const CVorMetaClassTable* table, VorClassID classID) -> CVorMetaClass* {
    ++FCurrent->findByIDCalls;
    return Find(T(table), classID);
  };
  seams.tableFindByName = [](const CVorMetaClassTable* table, const char* name) -> CVorMetaClass* {
    for (const auto& entry : T(table)->entries)
      if (entry->getName() != nullptr && std::strcmp(entry->getName(), name) == 0) return entry.get();
    return nullptr;
  };
  seams.sortTable = [](CVorMetaClassTable* table) { ++T(table)->sorts; };
  seams.tableAddIndex = [](CVorMetaClassTable* table, VorClassID classID, CVorIndex* index, bool) {
    CVorMetaClass* meta = Find(T(table), classID);
    if (meta == nullptr) {
      // The index is owned here from the call on, so without a class to take it, it must be
      // deleted.
      delete index;
      return;
    }
    // An index that already names a class keeps it; only 0 is filled in.
    if (index->fClassID == 0) index->fClassID = classID;
    meta->addIndex(index);
  };
  seams.tableRemoveIndexByID = [](CVorMetaClassTable* table, VorClassID classID, VorTag tag, bool,
                                  VorClassID indexClassID) {
    if (CVorMetaClass* meta = Find(T(table), classID)) meta->removeIndexByID(tag, indexClassID);
  };
  seams.tableIterator = [](const CVorMetaClassTable*, TVorSwizzler<CVorIterator>&, const CVorKey*, bool) {
    VorFail("The table double makes no iterators!");
  };
  seams.classIterator = [](TVorSwizzler<CVorIterator>&, const CVorDatabase* database, VorULong selection,
                           VorClassID classID, VorULong typeMask, VorULong family) {
    FCurrent->classRequests.push_back({database, selection, classID, typeMask, family});
  };
  VorGetDatabaseSeams().metaClassTable = [](const CVorDatabase* database) -> CVorMetaClassTable* {
    return As(FCurrent->tableFor(database));
  };
}

CVorMetaTablesDouble::~CVorMetaTablesDouble() {
  // This must run while the seams and the global table are still the double's, so that it cannot
  // touch the start-up's table.
  CVorMetaClassBase::UnregisterAll();
  // Dropped here because fTables is destroyed only after this body, when the saved seams are back
  // in place.
  for (auto& table : fTables) table->entries.clear();
  CVorMetaClassBase::FGlobalMetaClassTable = fSavedGlobal;
  VorGetMetaClassSeams() = fSavedSeams;
  VorGetDatabaseSeams() = fSavedDatabase;
  FCurrent = nullptr;
}

CVorMetaTablesDouble::Table* CVorMetaTablesDouble::global() const {
  return From(CVorMetaClassBase::FGlobalMetaClassTable);
}

CVorMetaTablesDouble::Table* CVorMetaTablesDouble::tableFor(const CVorDatabase* database) {
  // The reference is to the map's own slot, which is created null on the first request, so the
  // assignment below is what makes later calls answer the same table.
  Table*& table = fDatabaseTables[database];
  if (table == nullptr) {
    fTables.push_back(std::make_unique<Table>());
    table = fTables.back().get();
    table->holds = 1;
  }
  return table;
}
