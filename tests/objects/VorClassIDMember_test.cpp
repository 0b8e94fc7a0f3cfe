// Class-ID fields read from old files get the current numbering.
#include "objects/VorClassIDMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Checks that the stream's input format decides whether a class ID is translated on reading, and
// that writing stores the ID as it is. The same four bytes are read under two versions: 7 becomes
// 0x815A0097 under 0x501 and stays 7 under 0x600.
TEST(VorClassIDMember, OldFilesAreTranslatedOnReadingOnly) {
  CVorClassIDMember member(0, 0x5AC20001u, "Root Class");
  EXPECT_EQ(member.getDataType(), 0x5AC2);
  EXPECT_EQ(member.getDefault(), 0);
  VorTestFormat v501(0x501, false), v600(0x600, false);
  VorTestFile file;
  VorLong id = 0;
  file.stream.setInputFormat(&v501);
  file.read(0, {7, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&id, s, nullptr); });
  EXPECT_EQ(VorULong(id), 0x815A0097u);
  file.stream.setInputFormat(&v600);
  file.read(0, {7, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&id, s, nullptr); });
  EXPECT_EQ(id, 7);
  file.stream.setInputFormat(nullptr);
  file.stream.setOutputFormat(&v501);
  id = VorLong(0x815A0097u);
  // Even with a 0x501 output format the new number is written, low byte first.
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&id, s); }),
            (VorTestFile::Bytes{0x97, 0, 0x5A, 0x81}));
  file.stream.setOutputFormat(nullptr);
}

}  // namespace
