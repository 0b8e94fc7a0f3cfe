// VorMetaClassSeams.cpp: the metaclass tables as the metaclasses see them.
#include "objects/VorMetaClassSeams.h"

#include "runtime/VorSeam.h"

#include "runtime/VorSwizzler.h"

// Forwards each metaclass-table operation to a function pointer held in one process-wide struct,
// so this layer can use the tables without depending on their code. Each forwarder fetches the
// struct, passes the entry it needs through VorSeamEntry, and calls the result with its own
// arguments unchanged. Entries are read afresh on every call, so installing or clearing one takes
// effect from the next call.
VorMetaClassSeams& VorGetMetaClassSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorMetaClassSeams seams = {};
  return seams;
}

namespace {

// Shared by all forwarders, so the message does not tell which entry was null.
constexpr const char* kNoTables = "The metaclass tables are not started!";

VorMetaClassSeams& Seams() { return VorGetMetaClassSeams(); }

}  // namespace

CVorMetaClassTable* VorNewMetaClassTable() { return VorSeamEntry(Seams().newTable, kNoTables)(); }

void VorReleaseMetaClassTable(CVorMetaClassTable* table) {
  VorSeamEntry(Seams().releaseTable, kNoTables)(table);
}

void VorTableRegisterMeta(CVorMetaClassTable* table, const CVorMetaClass* metaClass) {
  VorSeamEntry(Seams().registerMeta, kNoTables)(table, metaClass);
}

void VorTableUnregisterMeta(CVorMetaClassTable* table, const CVorMetaClass* metaClass) {
  VorSeamEntry(Seams().unregisterMeta, kNoTables)(table, metaClass);
}

CVorMetaClass* VorTableFindByID(const CVorMetaClassTable* table, VorClassID classID) {
  return VorSeamEntry(Seams().tableFindByID, kNoTables)(table, classID);
}

CVorMetaClass* VorTableFindByName(const CVorMetaClassTable* table, const char* name) {
  return VorSeamEntry(Seams().tableFindByName, kNoTables)(table, name);
}

void VorTableSort(CVorMetaClassTable* table) { VorSeamEntry(Seams().sortTable, kNoTables)(table); }

// With a null entry the call fails before the description is handed over, so `index` still belongs
// to the caller then.
void VorTableAddIndex(CVorMetaClassTable* table, VorClassID classID, CVorIndex* index, bool deep) {
  VorSeamEntry(Seams().tableAddIndex, kNoTables)(table, classID, index, deep);
}

void VorTableRemoveIndexByID(CVorMetaClassTable* table, VorClassID classID, VorTag tag, bool deep,
                             VorClassID indexClassID) {
  VorSeamEntry(Seams().tableRemoveIndexByID, kNoTables)(table, classID, tag, deep, indexClassID);
}

void VorTableIterator(const CVorMetaClassTable* table, TVorSwizzler<CVorIterator>& result,
                      const CVorKey* key, bool forward) {
  VorSeamEntry(Seams().tableIterator, kNoTables)(table, result, key, forward);
}

// Takes the database instead of a table: the installed function picks the table, so a null
// `database` is passed on as it is.
void VorClassIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database,
                      VorULong selection, VorClassID classID, VorULong typeMask, VorULong family) {
  VorSeamEntry(Seams().classIterator, kNoTables)(result, database, selection, classID, typeMask, family);
}
