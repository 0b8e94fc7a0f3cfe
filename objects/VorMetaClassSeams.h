// VorMetaClassSeams.h: the metaclass registry as the layers below the
// metaclasses see it.
//
// Class descriptions (metaclasses) are registered by class ID in the global
// metaclass table and in each database's copy of it. Persistent objects,
// keys, blobs and swizzlers look classes up and make new objects by class
// ID, but the metaclasses themselves come later. Until then they go through
// this narrow table of function pointers, which the metaclass layer fills
// from the ordered start-up routine (Source/Linux/Alone/LinuxMain.cpp);
// tests install a small registry double and put the table back afterwards.
//
// While an entry is null the registry behaves as one in which no class is
// registered: VorFindMetaClass and VorPersistMetaClass answer null,
// VorGetObjectOfClass leaves its reference empty, VorSetClassMembers has
// nothing to do and VorMetaClassIsA answers false. That is what every
// caller already handles for a class ID that names no class, so nothing
// here fails. The entries that ask a metaclass about itself (its members'
// data types and names, its name, its first index, its key manager) are
// only ever called with a metaclass that findByID answered; when one of
// them is still null then, the call fails clearly ("Metaclasses cannot
// <do that> until the library is started!", VorFail) rather than answer as if the class had nothing.
//
// The first five entries are the registry as the layers below the
// metaclasses call it; the metaclass layer (objects/VorMetaClass.h) fills
// them at start-up. The entries after them are the operations of the
// metaclass tables (database/catalogue/VorMetaClassTable.h), which sit above this
// layer: the registry's static functions reach the tables only through
// them, and the database layer fills them at start-up. Every entry is
// filled from then on; a null one (the start-up has not run, or a test
// cleared the table) is never guessed at: calling it fails with "The
// metaclass registry is not started!" or "The metaclass tables are not
// started!" (VorFail, -3).
#ifndef VOR_OBJECTS_VORMETACLASSSEAMS_H
#define VOR_OBJECTS_VORMETACLASSSEAMS_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

class CVorDatabase;
class CVorIndex;
class CVorIterator;
class CVorKey;
class CVorMetaClass;
class CVorMetaClassBase;
class CVorMetaClassTable;
class CVorRecordMember;

// The key manager of a node class: asked with a selector ('vgky', 'vgek',
// 'vcsp') to build a key into `result` (CVorPersistBase::KeyManager has this
// form).
typedef void (*VorMetaKeyManager)(void* result, VorULong selector, const void* subject,
                                  const void* a, const void* b);

struct VorMetaClassSeams {
  // The metaclass of a class ID in the database's own table, or in the
  // global table when `database` is null; null when none.
  CVorMetaClassBase* (*findByID)(VorClassID classID, const CVorDatabase* database);
  // Empties `object`, then, when the class has a metaclass with a factory
  // (same tables as findByID), puts a new, empty object of the class into
  // it.
  void (*getObject)(CVorSwizzler& object, VorClassID classID, const CVorDatabase* database);
  // The metaclass of CVorPersist (CVorPersistBase::FMetaClass).
  CVorMetaClassBase* (*persistMetaClass)();
  // Stores a finished class member record in the metaclass's member-list
  // variable.
  void (*setClassMembers)(CVorMetaClassBase* metaClass, CVorRecordMember* record);
  // Whether the metaclass's class is `classID` or derives from it
  // (CVorMetaClassBase::isA).
  bool (*isA)(const CVorMetaClassBase* metaClass, VorClassID classID);

  // --- the metaclass tables -------------------------------------------------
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

  // The data type of the class's member with the tag
  // (CVorMetaClassBase::getMemberDataType); 0x00C0 when it has none.
  VorDataType (*memberDataType)(const CVorMetaClassBase* metaClass, VorTag tag);
  // The name of the class's member with the tag (getMemberName); null when
  // it has none.
  const char* (*memberName)(const CVorMetaClassBase* metaClass, VorTag tag);
  // The class's name.
  const char* (*className)(const CVorMetaClassBase* metaClass);
  // The index ID of the class's first index description; 0 when the class
  // has no index.
  VorClassID (*firstIndexID)(const CVorMetaClassBase* metaClass);
  // The key manager the metaclass holds, or, when it holds none, the one
  // calcKeyManager() finds; null when there is none.
  VorMetaKeyManager (*keyManager)(const CVorMetaClassBase* metaClass);
};

// The process-wide table, every entry null until the metaclass layer
// installs it.
VorMetaClassSeams& VorGetMetaClassSeams();

CVorMetaClassBase* VorFindMetaClass(VorClassID classID, const CVorDatabase* database);
void VorGetObjectOfClass(CVorSwizzler& object, VorClassID classID, const CVorDatabase* database);
CVorMetaClassBase* VorPersistMetaClass();
void VorSetClassMembers(CVorMetaClassBase* metaClass, CVorRecordMember* record);
bool VorMetaClassIsA(const CVorMetaClassBase* metaClass, VorClassID classID);
// These take a metaclass the registry answered (never null).
VorDataType VorMetaClassMemberDataType(const CVorMetaClassBase* metaClass, VorTag tag);
const char* VorMetaClassMemberName(const CVorMetaClassBase* metaClass, VorTag tag);
const char* VorMetaClassName(const CVorMetaClassBase* metaClass);
VorClassID VorMetaClassFirstIndexID(const CVorMetaClassBase* metaClass);
VorMetaKeyManager VorMetaClassKeyManager(const CVorMetaClassBase* metaClass);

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
