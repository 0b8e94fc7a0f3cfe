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
// <do that> yet!", VorFail) rather than answer as if the class had nothing.
#ifndef VOR_OBJECTS_VORMETACLASSSEAMS_H
#define VOR_OBJECTS_VORMETACLASSSEAMS_H

#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

class CVorDatabase;
class CVorMetaClassBase;
class CVorRecordMember;
class CVorSwizzler;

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

#endif  // VOR_OBJECTS_VORMETACLASSSEAMS_H
