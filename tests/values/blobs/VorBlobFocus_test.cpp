// The busy focus of a blob: the blob's busy flag and its owner's pin set for
// a scope and put back as they were, also when an exception passes.
#include "values/blobs/VorBlobFocus.h"

#include <gtest/gtest.h>

#include "objects/VorPersist.h"

namespace {

TEST(VorBlobBusyFocus, SetsBothFlagsAndPutsBackOnlyWhatItSet) {
  CVorPersist owner;
  EVorBlob blob(&owner, false);
  {
    CVorBlobBusyFocus focus(&blob);
    EXPECT_TRUE(blob.isBusy());
    EXPECT_TRUE(owner.isBusy());
    {
      CVorBlobBusyFocus inner(&blob);  // nested: the outer one restores
    }
    EXPECT_TRUE(blob.isBusy());
    EXPECT_TRUE(owner.isBusy());
  }
  EXPECT_FALSE(blob.isBusy());
  EXPECT_FALSE(owner.isBusy());

  owner.setBusy(true);  // pinned before: stays pinned
  blob.setBusy(true);
  { CVorBlobBusyFocus focus(&blob); }
  EXPECT_TRUE(owner.isBusy());
  EXPECT_TRUE(blob.isBusy());
  owner.setBusy(false);
}

TEST(VorBlobBusyFocus, RestoresWhenAnExceptionPassesAndNeedsNoOwner) {
  CVorPersist owner;
  EVorBlob blob(&owner, false);
  try {
    CVorBlobBusyFocus focus(&blob);
    throw int(-3);
  } catch (int) {
  }
  EXPECT_FALSE(blob.isBusy());
  EXPECT_FALSE(owner.isBusy());

  EVorBlob ownerless(nullptr, false);
  {
    CVorBlobBusyFocus focus(&ownerless);
    EXPECT_TRUE(ownerless.isBusy());
  }
  EXPECT_FALSE(ownerless.isBusy());
}

}  // namespace
