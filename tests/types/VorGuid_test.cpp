/*
 * Pins how a 16-byte GUID value is compared, cleared, streamed and handled as text. Sample()
 * supplies one known value, and most checks compare a result with a fresh copy of it. The stream
 * tests write through an in-memory stream that records chunks, then through a container stream,
 * and read the value back. In both cases the stored bytes must equal the bytes in memory.
 */
#include "types/VorGuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/types/support/VorValueTestStream.h"

namespace {

// All sixteen bytes differ and none is zero, so a swapped, reversed or dropped byte changes a
// comparison.
EVorGuid Sample() {
  EVorGuid g;
  g.Data1 = 0x12345678;
  g.Data2 = 0x9ABC;
  g.Data3 = 0xDEF0;
  for (int i = 0; i < 8; ++i) g.Data4[i] = uint8_t(i + 1);
  return g;
}

TEST(VorGuidCompare, FieldByFieldUnsigned) {
  EVorGuid a = Sample();
  EVorGuid b = Sample();
  EXPECT_EQ(0, EVorGuid::dceGuidCompare(a, b));

  b.Data4[7] = 0x02;
  a.Data4[7] = 0x01;
  EXPECT_EQ(-1, EVorGuid::dceGuidCompare(a, b));
  EXPECT_EQ(1, EVorGuid::dceGuidCompare(b, a));

  // As signed numbers 0x80000000 would be negative and sort below 0x7FFFFFFF. The expected 1 holds
  // only for an unsigned comparison.
  EVorGuid high, low;
  high.Data1 = 0x80000000u;
  low.Data1 = 0x7FFFFFFFu;
  EXPECT_EQ(1, EVorGuid::dceGuidCompare(high, low));

  // An earlier field decides before a later one.
  EVorGuid c = Sample(), d = Sample();
  c.Data2 = 0x8000;
  d.Data2 = 0x7FFF;
  d.Data3 = 0xFFFF;
  d.Data4[0] = 0xFF;
  EXPECT_EQ(1, EVorGuid::dceGuidCompare(c, d));
  EVorGuid e = Sample(), f = Sample();
  e.Data3 = 0x0001;
  f.Data3 = 0xFFFF;
  EXPECT_EQ(-1, EVorGuid::dceGuidCompare(e, f));
  EVorGuid g = Sample(), h = Sample();
  g.Data4[0] = 0x80;  // bytes compare unsigned
  h.Data4[0] = 0x7F;
  EXPECT_EQ(1, EVorGuid::dceGuidCompare(g, h));
}

TEST(VorGuidValue, DefaultIsZeroAndTextForms) {
  EVorGuid zero;
  uint8_t bytes[16];
  std::memcpy(bytes, &zero, 16);
  for (uint8_t byte : bytes) EXPECT_EQ(0, byte);

  EVorGuid g = Sample();
  // Text that is not accepted leaves the value alone, while a null pointer clears it to zero.
  g.set("{not a guid}");  // no text form: unchanged
  EXPECT_EQ(0, EVorGuid::dceGuidCompare(g, Sample()));
  g.set(nullptr);
  EXPECT_EQ(0, EVorGuid::dceGuidCompare(g, zero));

  char buffer[4] = {'k', 'e', 'p', 0};
  Sample().get(buffer);
  EXPECT_STREQ("kep", buffer);  // get writes nothing
}

TEST(VorGuidStream, OneChunkOfSixteenBytesInMemoryOrder) {
  EVorGuid g = Sample();
  VorValueTestStream stream;
  g.writeObject(&stream, 5, 0xE0C10003);
  ASSERT_EQ(1u, stream.chunks.size());
  ASSERT_EQ(16u, stream.chunks[0].bytes.size());
  EXPECT_EQ(0xE0C10003u, stream.chunks[0].tag);
  EXPECT_EQ(0, std::memcmp(&g, stream.chunks[0].bytes.data(), 16));

  // A filter stream with short argument 4 still gets a single chunk.
  VorValueTestStream filter(true);
  g.writeObject(&filter, 4, 0xE0C10003);
  EXPECT_EQ(1u, filter.chunks.size());

  EVorGuid back;
  back.readObject(&stream, 0, 0xE0C10003);
  EXPECT_EQ(0, EVorGuid::dceGuidCompare(g, back));
  ASSERT_EQ(1u, stream.readTags.size());
  EXPECT_EQ(0xE0C10003u, stream.readTags[0]);
}

// In the file the 16 bytes lie as in memory: no byte reversal of Data1 to
// Data3, whatever the host.
TEST(VorGuidStream, ContainerStreamStoresMemoryBytes) {
  CVorScopedBlockQueue queue(4);
  CVorMemoryContainerStream stream;
  // The 0xEE fill occurs nowhere in Sample(), so a byte that was not written shows up in the
  // comparison.
  stream.setFile(std::vector<uint8_t>(4096, 0xEE));
  EVorGuid g = Sample();
  {
    // The write starts at 8 and moves the mark by 16, to 24. The inner block ends this focus
    // before the flush and before the reading focus opens on the same stream.
    CVorIOFocus focus(&stream, 8, kVorIOWrite);
    g.writeObject(&stream, 5, 0xE0C10003);
    EXPECT_EQ(24u, stream.getMark());
  }
  stream.flush(false);
  std::vector<uint8_t> memory(16);
  std::memcpy(memory.data(), &g, 16);
  EXPECT_EQ(memory, VorFileBytes(stream, 8, 16));

  CVorIOFocus focus(&stream, 8, kVorIORead);
  EVorGuid back;
  back.readObject(&stream, 4, 0xE0C10003);
  EXPECT_EQ(0, EVorGuid::dceGuidCompare(g, back));
}

}  // namespace
