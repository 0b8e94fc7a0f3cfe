// The ordered start-up and shut-down of the library.
#include <gtest/gtest.h>

#include <new>

#include "Source/Linux/Alone/LinuxMain.h"
#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorFormatMember.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSwizzlerConvert.h"
#include "objects/VorTypedKeySeams.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorFormatMgr.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOBlock.h"
#include "types/VorConvertSeams.h"

namespace {

void OtherHandler() {}

// Every test leaves the library started, with a default environment.
class LinuxMainTest : public ::testing::Test {
 protected:
  void TearDown() override {
    VorLinuxMainStaticInit();
    ASSERT_NE(CVorEnvironment::FEnvironment, nullptr);
  }
};

void ExpectStarted() {
  EXPECT_TRUE(VorLinuxMainIsStarted());
  ASSERT_NE(gVorIOBlockQueue, nullptr);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 16);
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  ASSERT_NE(environment, nullptr);
  EXPECT_TRUE(environment->isMadeByEngine());
  EXPECT_EQ(environment->getIOBlockCount(), 16);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, environment);
  EXPECT_EQ(std::get_new_handler(), &CVorRecyclable::OutOfMemHandler);
  const VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  EXPECT_EQ(seams.destroyBlockQueue, &VorDestroyIOBlockQueue);
  EXPECT_EQ(seams.allocateBlocks, &VorAllocateIOBlocks);
  EXPECT_EQ(seams.deallocateBlocks, &VorDeallocateIOBlocks);
  // Step 1: the no-op member and the clean-up of member records; step 5:
  // the persistent base's member record.
  EXPECT_NE(CVorFormatMember::FNoOp, nullptr);
  EXPECT_EQ(seams.cleanupMembers, &VorPersistCleanupMembers);
  ASSERT_NE(CVorPersistBase::FMembers, nullptr);
  EXPECT_EQ(CVorPersistBase::FMembers->getTag(), kVorPersistID);
  // Step 5 also builds the records of the catalogue and subclass-list nodes.
  ASSERT_NE(CVorClass::FMembers, nullptr);
  EXPECT_EQ(CVorClass::FMembers->getTag(), CVorClass::kClassID);
  ASSERT_NE(CVorSubclass::FMembers, nullptr);
  EXPECT_EQ(CVorSubclass::FMembers->getTag(), CVorSubclass::kClassID);
  // Step 6: the keys the persistent objects make; step 8: the converter's
  // reference pairs.
  EXPECT_NE(VorGetTypedKeySeams().makeIDKey, nullptr);
  EXPECT_NE(VorGetTypedKeySeams().makeAndKey, nullptr);
  EXPECT_NE(VorGetTypedKeySeams().cloneKey, nullptr);
  EXPECT_EQ(VorGetConvertSeams().swizzlerPairs, &VorSwizzlerPairs);
}

}  // namespace

TEST_F(LinuxMainTest, LoadingTheLibraryStartsTheEngine) { ExpectStarted(); }

TEST_F(LinuxMainTest, ShutDownMirrorsStartUpAndKeepsTheEnvironment) {
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  VorLinuxMainStaticExit();
  EXPECT_FALSE(VorLinuxMainIsStarted());
  EXPECT_EQ(gVorIOBlockQueue, nullptr);
  EXPECT_EQ(CVorFormatMember::FNoOp, nullptr);
  EXPECT_NE(std::get_new_handler(), &CVorRecyclable::OutOfMemHandler);
  EXPECT_EQ(VorGetConvertSeams().swizzlerPairs, nullptr);
  EXPECT_EQ(VorGetTypedKeySeams().makeIDKey, nullptr);
  EXPECT_EQ(CVorClass::FMembers, nullptr);
  EXPECT_EQ(CVorSubclass::FMembers, nullptr);
  // The engine never destroys the default environment itself.
  EXPECT_EQ(CVorEnvironment::FEnvironment, environment);
  EXPECT_EQ(CVorFormatMgr::FFormatMgr, environment);
  VorLinuxMainStaticExit();  // a second one does nothing
  EXPECT_EQ(CVorEnvironment::FEnvironment, environment);

  VorLinuxMainStaticInit();
  ExpectStarted();
  EXPECT_EQ(CVorEnvironment::FEnvironment, environment);  // still the same one
  VorLinuxMainStaticInit();  // a second one does nothing
  EXPECT_EQ(CVorEnvironment::FEnvironment, environment);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 16);
}

TEST_F(LinuxMainTest, ShutDownPutsTheFormerNewHandlerBack) {
  VorLinuxMainStaticExit();
  std::set_new_handler(&OtherHandler);
  VorLinuxMainStaticInit();
  EXPECT_EQ(std::get_new_handler(), &CVorRecyclable::OutOfMemHandler);
  VorLinuxMainStaticExit();
  EXPECT_EQ(std::get_new_handler(), &OtherHandler);
  std::set_new_handler(nullptr);
}

TEST_F(LinuxMainTest, ShutDownLeavesTheApplicationsEnvironment) {
  // A higher level replaces (and destroys) the engine's default one.
  CVorEnvironment* own = new CVorEnvironment(VorFourCC('t', 'e', 's', 't'), 1);
  ASSERT_EQ(CVorEnvironment::FEnvironment, own);
  ASSERT_EQ(own->getOlderEnvironment(), nullptr);
  VorLinuxMainStaticExit();
  EXPECT_EQ(CVorEnvironment::FEnvironment, own);
  EXPECT_EQ(gVorIOBlockQueue, nullptr);
  delete own;  // the application's to destroy; the queue is gone already
  EXPECT_EQ(CVorEnvironment::FEnvironment, nullptr);
  // Its complete clean-up deleted the member records, the base's too.
  EXPECT_EQ(CVorPersistBase::FMembers, nullptr);
  EXPECT_EQ(CVorMember::FMemberHead, nullptr);

  VorLinuxMainStaticInit();  // no current environment: a default one again
  ExpectStarted();
}

TEST_F(LinuxMainTest, StartUpKeepsACurrentEnvironment) {
  VorLinuxMainStaticExit();
  delete CVorEnvironment::FEnvironment;  // as an application may
  ASSERT_EQ(CVorEnvironment::FEnvironment, nullptr);
  CVorEnvironment* own = new CVorEnvironment(0, 0);
  VorLinuxMainStaticInit();
  EXPECT_EQ(CVorEnvironment::FEnvironment, own);
  EXPECT_EQ(own->getOlderEnvironment(), nullptr);
  EXPECT_NE(gVorIOBlockQueue, nullptr);
  VorLinuxMainStaticExit();
  EXPECT_EQ(CVorEnvironment::FEnvironment, own);
  delete own;
}

TEST_F(LinuxMainTest, BlockCountReachesTheSharedQueue) {
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  ASSERT_NE(gVorIOBlockQueue, nullptr);
  environment->setIOBlockCount(20);
  EXPECT_EQ(environment->getIOBlockCount(), 20);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 20);
  environment->setIOBlockCount(10);
  EXPECT_EQ(environment->getIOBlockCount(), 10);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 10);
  environment->setIOBlockCount(0);  // the smallest count is 1
  EXPECT_EQ(environment->getIOBlockCount(), 1);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 1);
  environment->setIOBlockCount(16);
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), 16);
}
