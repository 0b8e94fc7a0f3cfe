// VorMetaClassSeams.h: the metaclass tables as the metaclasses see them.
//
// Class descriptions (metaclasses, objects/VorMetaClass.h) are registered
// by class ID in the global metaclass table and in each database's copy of
// it. The tables belong to the class catalogue
// (database/catalogue/VorMetaClassTable.h), above this layer, so the
// registry's static functions reach them only through this narrow table of
// function pointers, which the database layer fills from the ordered
// start-up routine (Source/Linux/Alone/LinuxMain.cpp). Persistent objects,
// keys and everything above the metaclasses find classes and make objects
// through CVorMetaClassBase's static functions, not through this table.
//
// Every entry is filled from then on; a null one (the start-up has not run,
// or a test cleared the table) is never guessed at: calling it fails with
// "The metaclass tables are not started!" (VorFail, -3).
#ifndef VOR_OBJECTS_VORMETACLASSSEAMS_H
#define VOR_OBJECTS_VORMETACLASSSEAMS_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorIndex;
class CVorIterator;
class CVorKey;
class CVorMetaClass;
class CVorMetaClassTable;

struct VorMetaClassSeams {
  // A new, empty table, held once by the caller (count 1).
  CVorMetaClassTable* (*newTable)();
  // Releases the caller's hold on the table (destroyed at the last one).
  void (*releaseTable)(CVorMetaClassTable* table);
  // Appends the metaclass (the table takes a counted reference).
  void (*registerMeta)(CVorMetaClassTable* table, const CVorMetaClass* metaClass);
  // Removes the entry with the metaclass's class ID and releases it.
  void (*unregisterMeta)(CVorMetaClassTable* table, const CVorMetaClass* metaClass);
  // The lookups with their notifications and retries; null when not found.
  CVorMetaClass* (*tableFindByID)(const CVorMetaClassTable* table, VorClassID classID);
  CVorMetaClass* (*tableFindByName)(const CVorMetaClassTable* table, const char* name);
  // Sorts the table by ascending class ID (unsigned).
  void (*sortTable)(CVorMetaClassTable* table);
  // The table's index operations on a class (and, deep, its subclasses);
  // addIndex takes ownership of the description.
  void (*tableAddIndex)(CVorMetaClassTable* table, VorClassID classID, CVorIndex* index, bool deep);
  void (*tableRemoveIndexByID)(CVorMetaClassTable* table, VorClassID classID, VorTag tag, bool deep,
                               VorClassID indexClassID);
  // An iterator over the table's metaclasses that match the key.
  void (*tableIterator)(const CVorMetaClassTable* table, TVorSwizzler<CVorIterator>& result,
                        const CVorKey* key, bool forward);
  // An iterator over the metaclasses of the database's table (the global
  // one without a database) that a class-selection key with these fields
  // matches: selection flags, class ID, type mask, family byte.
  void (*classIterator)(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database,
                        VorULong selection, VorClassID classID, VorULong typeMask, VorULong family);
};

// The process-wide table, every entry null until the database layer
// installs it.
VorMetaClassSeams& VorGetMetaClassSeams();

// The table operations; each fails clearly while its entry is null.
CVorMetaClassTable* VorNewMetaClassTable();
void VorReleaseMetaClassTable(CVorMetaClassTable* table);
void VorTableRegisterMeta(CVorMetaClassTable* table, const CVorMetaClass* metaClass);
void VorTableUnregisterMeta(CVorMetaClassTable* table, const CVorMetaClass* metaClass);
CVorMetaClass* VorTableFindByID(const CVorMetaClassTable* table, VorClassID classID);
CVorMetaClass* VorTableFindByName(const CVorMetaClassTable* table, const char* name);
void VorTableSort(CVorMetaClassTable* table);
void VorTableAddIndex(CVorMetaClassTable* table, VorClassID classID, CVorIndex* index, bool deep);
void VorTableRemoveIndexByID(CVorMetaClassTable* table, VorClassID classID, VorTag tag, bool deep,
                             VorClassID indexClassID);
void VorTableIterator(const CVorMetaClassTable* table, TVorSwizzler<CVorIterator>& result,
                      const CVorKey* key, bool forward);
void VorClassIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database,
                      VorULong selection, VorClassID classID, VorULong typeMask, VorULong family);

#endif  // VOR_OBJECTS_VORMETACLASSSEAMS_H
