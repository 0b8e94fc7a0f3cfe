// The free-list seam before the free list exists.
#include "objects/VorFreeListSeams.h"

#include <gtest/gtest.h>

#include "tests/support/VorFailure.h"

namespace {

// Empties the shared free-list seams and checks that taking space, in both forms, and giving it
// back each fail with a message about the library not being started.
TEST(VorFreeListSeams, FileSpaceCannotBeTakenOrGivenBackUntilInstalled) {
  VorFreeListSeams saved = VorGetFreeListSeams();
  VorGetFreeListSeams() = VorFreeListSeams{};
  EXPECT_EQ(VorFailureMessage([] { VorFreeListGetSpace(nullptr, 8); }),
            "File space cannot be taken until the library is started!");
  EXPECT_EQ(VorFailureMessage([] { VorFreeListGetSpaceBefore(nullptr, 8, 0, false); }),
            "File space cannot be taken until the library is started!");
  EXPECT_EQ(VorFailureMessage([] { VorFreeListFreeSpace(nullptr, 64, 8); }),
            "File space cannot be given back until the library is started!");
  // The seams are shared state, so the saved copy goes back for whatever runs later.
  VorGetFreeListSeams() = saved;
}

}  // namespace
