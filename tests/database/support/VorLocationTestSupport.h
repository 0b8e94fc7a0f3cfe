// VorLocationTestSupport.h: a fixture for tests of locations and their
// target databases: a fresh folder of files (storage/support/
// VorFileTestSupport.h), file locations in it, and the check that no
// database outlives its test.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORLOCATIONTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORLOCATIONTESTSUPPORT_H

#include <string>

#include "database/VorDatabase.h"
#include "database/locations/VorFileLocation.h"
#include "storage/support/VorFileTestSupport.h"
#include "text/VorString.h"

class VorLocationFileTest : public VorFileTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << "a database outlived its test";
    VorFileTest::TearDown();
  }
  // A new file location of the file `name` in the folder.
  TVorSwizzler<CVorFileLocation> locationAt(const std::string& name) {
    TVorSwizzler<CVorFileLocation> location(new CVorFileLocation());
    CVorString spec(path(name).c_str());
    location->setFileSpec(&spec);
    return location;
  }
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORLOCATIONTESTSUPPORT_H
