// The keys' seam to the text of blob entries: it forwards to what the blobs
// layer installs and fails clearly without it.
#include "query/VorKeyBlobSeams.h"

#include <gtest/gtest.h>

#include "tests/support/VorFailure.h"

namespace {

int Never(const void*, const void*, unsigned int) { return 0; }

TEST(VorKeyBlobSeams, ForwardsToTheBlobsLayerAndFailsWithoutIt) {
  VorKeyBlobSeams saved = VorGetKeyBlobSeams();
  EXPECT_NE(saved.compareBlobText, nullptr);  // installed at start-up
  VorGetKeyBlobSeams().compareBlobText = [](const void* blob, bool wide, VorStringCompareFunc,
                                            const void*, int& result) {
    result = wide ? -7 : 7;
    return blob != nullptr;
  };
  int result = 0;
  int blob = 0;
  EXPECT_TRUE(VorKeyCompareBlobText(&blob, true, &Never, "k", result));
  EXPECT_EQ(result, -7);
  EXPECT_FALSE(VorKeyCompareBlobText(nullptr, false, &Never, "k", result));
  VorGetKeyBlobSeams().compareBlobText = nullptr;
  EXPECT_EQ(VorFailureMessage([&] { VorKeyCompareBlobText(&blob, false, &Never, "k", result); }),
            "Blobs are not set up!");
  VorGetKeyBlobSeams() = saved;
}

}  // namespace
