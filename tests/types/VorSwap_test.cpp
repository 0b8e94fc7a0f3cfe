/*
 * Checks the byte-reversal routines for 4, 8 and 10 byte values and for runs of 16-bit units, both
 * into a separate buffer and in place.
 */
#include "types/VorSwap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Each byte differs from its neighbours and from the 0xEE filler used below.
std::vector<uint8_t> Sequence(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(0x10 + i);
  return v;
}

TEST(VorSwap, ReversesEachWidthIntoAnotherPlaceAndInPlace) {
  struct Case {
    void (*swap)(const void*, void*);
    int width;
  } cases[] = {{VorSwapLong, 4}, {VorSwapLongLong, 8}, {VorSwapDouble, 8}, {VorSwapLongDouble, 10}};
  for (const Case& c : cases) {
    std::vector<uint8_t> in = Sequence(c.width);
    std::vector<uint8_t> expected(in.rbegin(), in.rend());
    std::vector<uint8_t> out(size_t(c.width) + 2, 0xEE);
    c.swap(in.data(), out.data());
    EXPECT_EQ(expected, std::vector<uint8_t>(out.begin(), out.begin() + c.width)) << c.width;
    EXPECT_EQ(0xEE, out[size_t(c.width)]);  // exactly `width` bytes written
    // Source and destination are now the same, so both ends must be read before either is written.
    // A plain forward copy would turn 10 11 12 13 into 13 12 12 13.
    c.swap(in.data(), in.data());
    EXPECT_EQ(expected, in) << c.width;
  }
}

TEST(VorSwap, LongMatchesIntegerByteOrder) {
  uint32_t value = 0x11223344u;
  uint32_t swapped = 0;
  VorSwapLong(&value, &swapped);
  EXPECT_EQ(0x44332211u, swapped);
  double d = 1.5, back = 0, twice = 0;
  VorSwapDouble(&d, &back);
  // The reversed pattern in back is no meaningful number, so only the value swapped twice is
  // checked.
  VorSwapDouble(&back, &twice);
  EXPECT_EQ(1.5, twice);
}

TEST(VorSwap, ShortsSwapEachUnit) {
  std::vector<uint8_t> in = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> out(6, 0);
  // The last argument counts bytes, not units: 6 swaps three pairs, and 4 below leaves 5 and 6
  // alone.
  VorSwapShorts(in.data(), out.data(), 6);
  EXPECT_EQ((std::vector<uint8_t>{2, 1, 4, 3, 6, 5}), out);
  VorSwapShorts(in.data(), in.data(), 4);
  EXPECT_EQ((std::vector<uint8_t>{2, 1, 4, 3, 5, 6}), in);

  std::vector<uint8_t> odd = {1, 2, 3};
  std::vector<uint8_t> oddOut(3, 0);
  // With an odd count the last byte has no partner and is copied as it is.
  VorSwapShorts(odd.data(), oddOut.data(), 3);
  EXPECT_EQ((std::vector<uint8_t>{2, 1, 3}), oddOut);
}

}  // namespace
