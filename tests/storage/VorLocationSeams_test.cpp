// Tests of the table through which the streams reach their location: a
// stream without a location never needs it, and without the table a stream
// that needs a location fails clearly.
#include "storage/VorLocationSeams.h"

#include <gtest/gtest.h>

#include "storage/VorFileStream.h"
#include "support/VorFailure.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

class VorLocationSeamsTest : public testing::Test {
 protected:
  void SetUp() override { fSaved = VorGetLocationSeams(); }
  void TearDown() override { VorGetLocationSeams() = fSaved; }
  VorLocationSeams fSaved{};
};

TEST_F(VorLocationSeamsTest, TheStartUpInstallsTheWholeTable) {
  // VorLocations() checks one entry for all: every entry must be there.
  const VorLocationSeams& seams = VorLocations();
  const void* entries[] = {
      reinterpret_cast<const void*>(seams.makeFileLocation), reinterpret_cast<const void*>(seams.clone),
      reinterpret_cast<const void*>(seams.getType),          reinterpret_cast<const void*>(seams.setType),
      reinterpret_cast<const void*>(seams.getTarget),        reinterpret_cast<const void*>(seams.dropTarget),
      reinterpret_cast<const void*>(seams.getFileSpec),      reinterpret_cast<const void*>(seams.setFileSpec),
      reinterpret_cast<const void*>(seams.getName),          reinterpret_cast<const void*>(seams.getNameWide),
      reinterpret_cast<const void*>(seams.getPathName),      reinterpret_cast<const void*>(seams.getPathNameWide),
      reinterpret_cast<const void*>(seams.setPathName),      reinterpret_cast<const void*>(seams.setPathNameWide),
      reinterpret_cast<const void*>(seams.exists),           reinterpret_cast<const void*>(seams.create),
      reinterpret_cast<const void*>(seams.removeContainer)};
  static_assert(sizeof entries / sizeof entries[0] * sizeof(void*) == sizeof(VorLocationSeams),
                "every entry of the table is listed");
  for (const void* entry : entries) EXPECT_NE(entry, nullptr);
}

TEST_F(VorLocationSeamsTest, WithoutTheTableAStreamThatNeedsALocationFailsClearly) {
  VorGetLocationSeams() = VorLocationSeams{};
  CVorFileStream stream(nullptr);
  // No location yet: nothing asks for one.
  EXPECT_EQ(stream.getFileSpec(), nullptr);
  EXPECT_FALSE(stream.existsOnDisk());
  CVorString name;
  stream.getName(name);
  EXPECT_STREQ(static_cast<const char*>(name), "");
  EXPECT_EQ(stream.getType(), 0u);
  // Naming the file makes a location: the table is needed.
  VorExpectFails([&] { stream.setPathName(CVorString("/tmp/x.db")); }, "Locations are not set up!");
  VorExpectFails([&] { stream.setType(7); }, "Locations are not set up!");
  EXPECT_EQ(stream.getLocation(), nullptr);
}

}  // namespace
