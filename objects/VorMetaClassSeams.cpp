// VorMetaClassSeams.cpp: the metaclass registry as the lower layers see it.
#include "objects/VorMetaClassSeams.h"

#include "runtime/VorSeam.h"
#include "runtime/VorSwizzler.h"

VorMetaClassSeams& VorGetMetaClassSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorMetaClassSeams seams = {};
  return seams;
}

// Null entries answer as an empty registry would (see the header).

CVorMetaClassBase* VorFindMetaClass(VorClassID classID, const CVorDatabase* database) {
  auto findByID = VorGetMetaClassSeams().findByID;
  return findByID == nullptr ? nullptr : findByID(classID, database);
}

void VorGetObjectOfClass(CVorSwizzler& object, VorClassID classID, const CVorDatabase* database) {
  auto getObject = VorGetMetaClassSeams().getObject;
  if (getObject != nullptr) {
    getObject(object, classID, database);
  } else if (object != nullptr) {
    object = nullptr;
  }
}

CVorMetaClassBase* VorPersistMetaClass() {
  auto persistMetaClass = VorGetMetaClassSeams().persistMetaClass;
  return persistMetaClass == nullptr ? nullptr : persistMetaClass();
}

void VorSetClassMembers(CVorMetaClassBase* metaClass, CVorRecordMember* record) {
  auto setClassMembers = VorGetMetaClassSeams().setClassMembers;
  if (setClassMembers != nullptr) setClassMembers(metaClass, record);
}

bool VorMetaClassIsA(const CVorMetaClassBase* metaClass, VorClassID classID) {
  auto isA = VorGetMetaClassSeams().isA;
  return isA != nullptr && isA(metaClass, classID);
}

VorDataType VorMetaClassMemberDataType(const CVorMetaClassBase* metaClass, VorTag tag) {
  return VorSeamEntry(VorGetMetaClassSeams().memberDataType,
                      "Metaclasses cannot give the types of their members yet!")(metaClass, tag);
}

const char* VorMetaClassMemberName(const CVorMetaClassBase* metaClass, VorTag tag) {
  return VorSeamEntry(VorGetMetaClassSeams().memberName,
                      "Metaclasses cannot give the names of their members yet!")(metaClass, tag);
}

const char* VorMetaClassName(const CVorMetaClassBase* metaClass) {
  return VorSeamEntry(VorGetMetaClassSeams().className, "Metaclasses cannot give their names yet!")(
      metaClass);
}

VorClassID VorMetaClassFirstIndexID(const CVorMetaClassBase* metaClass) {
  return VorSeamEntry(VorGetMetaClassSeams().firstIndexID,
                      "Metaclasses cannot give their indexes yet!")(metaClass);
}

VorMetaKeyManager VorMetaClassKeyManager(const CVorMetaClassBase* metaClass) {
  return VorSeamEntry(VorGetMetaClassSeams().keyManager,
                      "Metaclasses cannot give their key managers yet!")(metaClass);
}
