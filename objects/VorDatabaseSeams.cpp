// VorDatabaseSeams.cpp: the database services persistent objects call.
#include "objects/VorDatabaseSeams.h"

#include "runtime/VorError.h"

VorDatabaseSeams& VorGetDatabaseSeams() {
  // Constant-initialised: every entry null before any start-up code runs.
  static VorDatabaseSeams seams = {};
  return seams;
}

namespace {

// The entry, or the clear failure of a database layer not yet installed.
template <class Entry>
Entry Need(Entry entry, const char* message) {
  if (entry == nullptr) VorFail(message);
  return entry;
}

}  // namespace

void VorDatabaseObjectChanged(CVorDatabase* database, CVorPersistBase* object, unsigned char kind) {
  Need(VorGetDatabaseSeams().objectChanged, "Databases cannot track changes yet!")(database, object,
                                                                                   kind);
}

CVorFormat* VorDatabaseOutputFormat(CVorDatabase* database) {
  return Need(VorGetDatabaseSeams().getOutputFormat, "Databases cannot give a format yet!")(database);
}

VorObjectID VorDatabaseUniqueID(CVorDatabase* database, VorLong count) {
  return Need(VorGetDatabaseSeams().getUniqueID, "Databases cannot give IDs yet!")(database, count);
}

void VorDatabaseAddObject(CVorDatabase* database, CVorPersistBase* object, bool flag) {
  Need(VorGetDatabaseSeams().addObject, "Databases cannot add objects yet!")(database, object, flag,
                                                                             nullptr);
}

void VorDatabaseRemoveObject(CVorDatabase* database, CVorPersistBase* object, bool flag) {
  Need(VorGetDatabaseSeams().removeObject, "Databases cannot remove objects yet!")(database, object,
                                                                                   flag);
}

CVorContainerStream* VorDatabaseFileStream(CVorDatabase* database) {
  return Need(VorGetDatabaseSeams().getFileStream, "Databases cannot give a stream yet!")(database);
}

void VorDatabaseLowerDirtyCount(CVorDatabase* database) {
  Need(VorGetDatabaseSeams().lowerDirtyCount, "Databases cannot track changes yet!")(database);
}

void VorDatabaseFlush(CVorDatabase* database, bool toDevice) {
  Need(VorGetDatabaseSeams().flush, "Databases cannot be flushed yet!")(database, toDevice);
}

bool VorDatabaseIsTagKey(CVorDatabase* database, VorClassID classID, VorTag tag) {
  return Need(VorGetDatabaseSeams().isTagKey, "Databases cannot index objects yet!")(database,
                                                                                     classID, tag);
}

void VorDatabaseIndexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  Need(VorGetDatabaseSeams().indexObject, "Databases cannot index objects yet!")(database, object,
                                                                                 tag);
}

void VorDatabaseUnindexObject(CVorDatabase* database, CVorPersistBase* object, VorTag tag) {
  Need(VorGetDatabaseSeams().unindexObject, "Databases cannot index objects yet!")(database, object,
                                                                                   tag);
}
