// The key seam before the keys layer exists: no key is made where a member
// may answer none, and a search that needs a key fails clearly.
#include "objects/VorTypedKeySeams.h"

#include <gtest/gtest.h>

#include "runtime/VorSwizzler.h"
#include "tests/support/VorFailure.h"

namespace {

// Empties the process-wide table of key entries and checks how the key helpers behave then. The
// two that return a key answer null, while the others fail with one fixed message. The installed
// table is saved first and put back last, so tests that run later in the same process find it as
// it was.
TEST(VorTypedKeySeams, WithoutTheKeysLayerNoKeyIsMadeAndSearchesFailClearly) {
  VorTypedKeySeams saved = VorGetTypedKeySeams();
  VorGetTypedKeySeams() = VorTypedKeySeams{};
  EXPECT_EQ(VorMakeIDKey(5, false), nullptr);
  EXPECT_EQ(VorMakeTypedKey(0x5A, 1, nullptr), nullptr);
  // Nothing fills this holder, so the calls that read or change a key get an empty one and must
  // still report the missing layer.
  TVorSwizzler<CVorKey> key;
  EXPECT_EQ(VorFailureMessage([&] { VorHoldIDKey(key, 5, false); }),
            "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorGetKeyByClassID(key, 0x825A0000u, 1, nullptr, 2); }),
            "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorKeyValuePtr(key, 0x5A); }),
            "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorSetKeyTag(key, 1); }),
            "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorMakeAndKey(key, key, key); }),
            "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorKeyTag(key); }), "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorWriteKey(key, nullptr, 0); }),
            "Keys cannot be made until the library is started!");
  EXPECT_EQ(VorFailureMessage([&] { VorKeyFileLength(key, nullptr); }),
            "Keys cannot be made until the library is started!");
  // A failed EXPECT does not leave the test, so this line is reached after failed checks too. An
  // ASSERT above it would return early and leave the table empty for later tests.
  VorGetTypedKeySeams() = saved;
}

}  // namespace
