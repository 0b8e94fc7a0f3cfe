/*
 * Checks that VorFail prints its message with a newline and then throws -3, and that VorFourCC
 * packs four characters from the top byte down.
 */
#include "runtime/VorError.h"

#include <gtest/gtest.h>

TEST(VorError, FailPrintsMessageAndThrowsMinusThree) {
  testing::internal::CaptureStdout();
  try {
    VorFail("Out of memory!");
    FAIL() << "VorFail returned";
  } catch (int code) {
    EXPECT_EQ(code, -3);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory!\n");
}

TEST(VorTypes, FourCCPutsFirstCharacterHighest) {
  EXPECT_EQ(VorFourCC('n', 'o', 't', 'f'), 0x6E6F7466u);
  EXPECT_EQ(VorFourCC('n', 'u', 'l', 'l'), 0x6E756C6Cu);
}
