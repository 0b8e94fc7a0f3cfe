// VorFileTestSupport.h: helpers of the file-stream tests: a temporary
// directory per test and counts of open descriptors and of the cache's
// blocks (failure checks come from tests/support/VorFailure.h).
#ifndef VOR_TESTS_STORAGE_SUPPORT_VORFILETESTSUPPORT_H
#define VOR_TESTS_STORAGE_SUPPORT_VORFILETESTSUPPORT_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/VorError.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOBlock.h"
#include "storage/VorPosix.h"
#include "tests/support/VorFailure.h"

// Open descriptors of this process.
inline int VorOpenDescriptorCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;  // the directory's own descriptor
}

// Blocks of the cache owned by `stream` (null: free blocks).
inline int VorBlocksOwnedBy(const CVorContainerStream* stream) {
  int count = 0;
  for (CVorIOBlock* b = gVorIOBlockQueue->getLRUBlock(); b != nullptr; b = b->fNext)
    if (b->getStream() == stream) ++count;
  return count;
}

// A fresh directory under /tmp for each test, removed afterwards; makes
// the block cache when start-up has not, and restores the file calls.
class VorFileTest : public testing::Test {
 protected:
  void SetUp() override {
    if (gVorIOBlockQueue == nullptr) VorCreateIOBlockQueue(16);
    fBlocks = gVorIOBlockQueue->getBlockCount();
    char pattern[] = "/tmp/vor-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fDir = pattern;
    fDescriptors = VorOpenDescriptorCount();
  }
  void TearDown() override {
    VorPosixRestore();
    EXPECT_EQ(VorOpenDescriptorCount(), fDescriptors) << "a descriptor leaked";
    EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), fBlocks) << "a block left the queue";
    std::string command = "rm -rf '" + fDir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string path(const std::string& name) const { return fDir + "/" + name; }

  std::string fDir;
  int fDescriptors = 0;
  VorLong fBlocks = 0;
};

#endif  // VOR_TESTS_STORAGE_SUPPORT_VORFILETESTSUPPORT_H
