// VorTestMetaTable.cpp: a test's own metaclass table.
#include "tests/database/support/VorTestMetaTable.h"

#include <gtest/gtest.h>

// The seam's lambda captures nothing, so it reaches the live object's table through this static;
// of two objects alive together the later takes it over, and destroying that one leaves the
// earlier answering null.
CVorMetaClassTable* CVorTestMetaTable::FTable = nullptr;

namespace {

CVorRecordMember* gNoRecord = nullptr;

}  // namespace

CVorTestMetaTable::CVorTestMetaTable() : fSaved(VorGetDatabaseSeams()) {
  FTable = table.get();
  // The database argument is ignored, so any database asked about gets this table.
  VorGetDatabaseSeams().metaClassTable = [](const CVorDatabase*) -> CVorMetaClassTable* { return FTable; };
}

CVorTestMetaTable::~CVorTestMetaTable() {
  VorGetDatabaseSeams() = fSaved;
  FTable = nullptr;
}

CVorMetaClass* CVorTestMetaTable::make(VorClassID classID, VorClassID parentID, const char* name,
                                       VorFactoryFunc factory) {
  return new CVorMetaClass(classID, parentID, name, gNoRecord, factory, nullptr, database(), false);
}

std::vector<VorClassID> CVorTestMetaTable::order() const {
  std::vector<VorClassID> ids;
  for (VorLong i = 0; i < table->getCount(); ++i) {
    // A mismatch fails the test without stopping the walk; the metaclass's own ID is listed.
    EXPECT_EQ(VorClassID(table->entry(i).fID), table->entry(i).fMeta->classID());
    ids.push_back(table->entry(i).fMeta->classID());
  }
  return ids;
}
