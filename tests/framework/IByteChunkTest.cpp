// IByteChunk: appends and bounds-checked reads.
#include "framework/IByteChunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using iplug::IByteChunk;

// Put appends and returns the new size: 4 after the int32, 12 after the double; Get returns the
// position just past what it read.
TEST(IByteChunk, PutThenGetRoundTripsLittleEndian) {
  IByteChunk c;
  const int32_t magic = 0x514C4D52;
  const double d = 3.25;
  EXPECT_EQ(c.Put(&magic), 4);
  EXPECT_EQ(c.Put(&d), 12);
  // The low-order byte comes first, so byte 0 is 0x52.
  EXPECT_EQ(c.GetData()[0], 0x52);  // stored reversed: "RMLQ"
  int32_t m = 0;
  double e = 0;
  EXPECT_EQ(c.Get(&m, 0), 4);
  EXPECT_EQ(c.Get(&e, 4), 12);
  EXPECT_EQ(m, magic);
  EXPECT_EQ(e, d);
}

// GetBytes(out, n, pos) copies only when 0 <= pos and pos + n <= 6, returning pos + n, else -1
// with out untouched: 4 at 2 ends at 6 and fits, 4 at 3 would end at 7; zero bytes at the end
// succeeds; the INT_MAX cases must not wrap into a pass.
TEST(IByteChunk, ReadsOutsideTheDataFailWithoutCopying) {
  IByteChunk c;
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  c.PutBytes(bytes, 6);
  struct Case {
    int n, pos, result;
  };
  const Case cases[] = {{4, 2, 6}, {4, 3, -1}, {1, -1, -1}, {0, 6, 6}, {1, 6, -1}, {-1, 0, -1}, {INT_MAX, 1, -1}, {1, INT_MAX, -1}};
  for (const Case& k : cases) {
    uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(c.GetBytes(out, k.n, k.pos), k.result) << k.n << "@" << k.pos;
    if (k.result < 0) {
      EXPECT_EQ(out[0], 0xEE);
    }
  }
}

TEST(IByteChunk, ResizeZeroFillsAndClearEmpties) {
  IByteChunk c;
  // Resize returns the new size with zeroed new bytes; a negative size and PutBytes from null
  // leave the size at 3.
  EXPECT_EQ(c.Resize(3), 3);
  EXPECT_EQ(c.GetData()[2], 0);
  EXPECT_EQ(c.Resize(-4), 3);
  EXPECT_EQ(c.PutBytes(nullptr, 4), 3);
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
}
