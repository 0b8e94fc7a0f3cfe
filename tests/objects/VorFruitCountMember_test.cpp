// The fruit count is always written but read only from formats that have it.
#include "objects/VorFruitCountMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// Reads and writes one count under formats that differ in version and in a flag, and compares the
// bytes consumed with the value left in the field.
struct FruitFormat : CVorFormat {
  FruitFormat(VorULong version, bool useFruitCount)
      : CVorFormat(0, version, false, true, true, true, 16, 8, 4, 4, 4) {
    fUseFruitCount = useFruitCount;
  }
};

TEST(VorFruitCountMember, ReadFromFormatsThatHaveIt) {
  CVorFruitCountMember member(0, 0x5AC06663u, "Fruit Count");
  struct Case {
    VorULong version;
    bool useFruitCount;
    VorULong consumed;
    VorLong value;
  };
  // Version 0x600 reads the count even without the flag, 0x500 reads it only with the flag, and
  // 0x4FF does not read it even with the flag.
  const Case cases[] = {
      {0x600, false, 4, 77}, {0x501, true, 4, 77}, {0x500, true, 4, 77},
      {0x500, false, 0, 0},  {0x4FF, true, 0, 0},  {0x400, false, 0, 0},
  };
  VorTestFile file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    FruitFormat input(c.version, c.useFruitCount);
    file.stream.setInputFormat(&input);
    // Starting from -1 shows that a format without the count sets the field to 0 instead of
    // leaving it alone.
    VorLong count = -1;
    EXPECT_EQ(file.read(8, {77, 0, 0, 0}, [&](CVorStream* s) { member.readObject(&count, s, nullptr); }),
              c.consumed);
    EXPECT_EQ(count, c.value);
    // The format dies with this pass of the loop but the stream lives on, so it must be detached
    // here.
    file.stream.setInputFormat(nullptr);
  }
  FruitFormat old(0x400, false);
  file.stream.setOutputFormat(&old);
  VorLong count = 3;
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { member.writeObject(&count, s); }), (VorTestFile::Bytes{3, 0, 0, 0}));
  file.stream.setOutputFormat(nullptr);
  EXPECT_EQ(member.getFileLength(&count, &old), 4);
}

}  // namespace
