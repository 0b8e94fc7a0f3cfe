// The blobs' share of the start-up: the seams of the streams and of the
// converter, the member factory's rows and the empty blob strings, all
// installed when the library is loaded and taken away again by the
// shut-down step.
#include "values/blobs/VorBlobSeams.h"

#include <gtest/gtest.h>

#include <memory>

#include "objects/VorMember.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorStreamSeams.h"
#include "tests/support/VorFailure.h"
#include "types/VorConvertSeams.h"
#include "types/VorType.h"
#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobConvert.h"
#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobString.h"
#include "values/blobs/VorBlobStringMember.h"

namespace {

// Other layers reach the blob code through tables of function pointers. The first test checks that
// these, the member factory's rows and the two empty strings are in place after loading; the
// second takes them away, tries the callers and installs them again. While they are gone a
// conversion returns false and leaves its target alone, whereas making a blob member or charging
// blob bytes fails with a message.
TEST(VorBlobSeams, TheStartUpInstallsTheBlobs) {
  const VorStreamSeams& stream = VorGetStreamSeams();
  EXPECT_EQ(stream.chargeBlobBytes, &EVorBlob::ChangeCacheUsed);
  EXPECT_EQ(stream.allocateBlobBuffer, &EVorBlob::AllocateBuffer);
  const VorConvertSeams& convert = VorGetConvertSeams();
  EXPECT_EQ(convert.blobText, &VorBlobText);
  EXPECT_EQ(convert.storeBlobText, &VorBlobStoreText);
  EXPECT_EQ(convert.blobPairs, &VorBlobPairs);
  EXPECT_NE(kVorEmptyBlobString, nullptr);
  EXPECT_NE(kVorEmptyBlobUnicode, nullptr);

  std::unique_ptr<CVorMember> blob(CVorMember::GetByDataType(0xE2C0, 8, 0xE2C00001u, "Blob"));
  std::unique_ptr<CVorMember> text(CVorMember::GetByDataType(0x98C0, 8, 0x98C00001u, "Text"));
  std::unique_ptr<CVorMember> wide(CVorMember::GetByDataType(0xB8C0, 8, 0xB8C00001u, "Wide"));
  EXPECT_NE(dynamic_cast<CVorBlobMember*>(blob.get()), nullptr);
  EXPECT_NE(dynamic_cast<CVorBlobStringMember*>(text.get()), nullptr);
  EXPECT_NE(dynamic_cast<CVorBlobUnicodeMember*>(wide.get()), nullptr);
  EXPECT_EQ(wide->getDataType(), 0xB8C0);
  EXPECT_EQ(text->getOffset(), 8);
  EXPECT_EQ(text->getTag(), 0x98C00001u);
}

TEST(VorBlobSeams, WithoutTheBlobsTheirPairsAreNotHandledAndBlobBytesCannotBeRead) {
  // This changes state shared by the whole test program. The checks up to VorBlobsStaticInit use
  // EXPECT, which carries on after a failure, so the blobs are put back for the tests that follow.
  VorBlobsStaticExit();
  EXPECT_EQ(kVorEmptyBlobString, nullptr);
  EXPECT_EQ(VorGetConvertSeams().blobPairs, nullptr);
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(0xE2C0, 0, 0, "Blob"); }), "OS Error!");
  EVorString text;
  char string[8] = "x";
  EXPECT_FALSE(CVorType::Convert(kVorBlobStringType, &text, kVorStringType, string));
  EXPECT_STREQ(string, "x");
  EXPECT_EQ(VorFailureMessage([] { VorStreamChargeBlobBytes(1); }), "Blobs are not set up!");
  VorBlobsStaticInit();
  // The same conversion that was refused above now works, and the x in string is replaced by the
  // empty text.
  EXPECT_TRUE(CVorType::Convert(kVorBlobStringType, &text, kVorStringType, string));
  EXPECT_STREQ(string, "");
  VorLong used = CVorRecyclable::FCacheUsed;
  VorStreamChargeBlobBytes(3);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 3);
  // Takes the three bytes off again so that later tests find the budget as it was.
  VorStreamChargeBlobBytes(-3);
}

}  // namespace
