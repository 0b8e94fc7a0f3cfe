// VorMetaClassSeams.cpp: the metaclass registry as the lower layers see it.
#include "objects/VorMetaClassSeams.h"

#include "runtime/VorSeam.h"

#include "runtime/VorSwizzler.h"

VorMetaClassSeams& VorGetMetaClassSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorMetaClassSeams seams = {};
  return seams;
}

namespace {

constexpr const char* kNoRegistry = "The metaclass registry is not started!";
constexpr const char* kNoTables = "The metaclass tables are not started!";

VorMetaClassSeams& Seams() { return VorGetMetaClassSeams(); }

}  // namespace

CVorMetaClassBase* VorFindMetaClass(VorClassID classID, const CVorDatabase* database) {
  return VorSeamEntry(Seams().findByID, kNoRegistry)(classID, database);
}

void VorGetObjectOfClass(CVorSwizzler& object, VorClassID classID, const CVorDatabase* database) {
  VorSeamEntry(Seams().getObject, kNoRegistry)(object, classID, database);
}

CVorMetaClassBase* VorPersistMetaClass() { return VorSeamEntry(Seams().persistMetaClass, kNoRegistry)(); }

void VorSetClassMembers(CVorMetaClassBase* metaClass, CVorRecordMember* record) {
  VorSeamEntry(Seams().setClassMembers, kNoRegistry)(metaClass, record);
}

bool VorMetaClassIsA(const CVorMetaClassBase* metaClass, VorClassID classID) {
  return VorSeamEntry(Seams().isA, kNoRegistry)(metaClass, classID);
}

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

void VorClassIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database,
                      VorULong selection, VorClassID classID, VorULong typeMask, VorULong family) {
  VorSeamEntry(Seams().classIterator, kNoTables)(result, database, selection, classID, typeMask, family);
}

VorDataType VorMetaClassMemberDataType(const CVorMetaClassBase* metaClass, VorTag tag) {
  return VorSeamEntry(VorGetMetaClassSeams().memberDataType,
                      kNoRegistry)(metaClass, tag);
}

const char* VorMetaClassMemberName(const CVorMetaClassBase* metaClass, VorTag tag) {
  return VorSeamEntry(VorGetMetaClassSeams().memberName,
                      kNoRegistry)(metaClass, tag);
}

const char* VorMetaClassName(const CVorMetaClassBase* metaClass) {
  return VorSeamEntry(VorGetMetaClassSeams().className, kNoRegistry)(
      metaClass);
}

VorClassID VorMetaClassFirstIndexID(const CVorMetaClassBase* metaClass) {
  return VorSeamEntry(VorGetMetaClassSeams().firstIndexID,
                      kNoRegistry)(metaClass);
}

VorMetaKeyManager VorMetaClassKeyManager(const CVorMetaClassBase* metaClass) {
  return VorSeamEntry(VorGetMetaClassSeams().keyManager,
                      kNoRegistry)(metaClass);
}
