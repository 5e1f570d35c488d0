// The region a full repaint copies the layer into: it must hold every pixel added, stay inside its
// area, hand back boxes that never overlap, and hold little more than was added (whole bands in
// height only).
#include <gtest/gtest.h>

#include <vector>

#include "gfx/BandRegion.h"

namespace quillimore::gfx {
namespace {

constexpr int kW = 70, kH = 45;  // not whole bands, so the last band is cut short

// How many times each pixel of the area is covered by the region's boxes (-1 outside the area).
std::vector<int> coverage(const BandRegion& r, bool& outside) {
  std::vector<int> n(kW * kH, 0);
  outside = false;
  r.forEachBox([&](const PixelBox& b) {
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) outside = true;
        else ++n[static_cast<size_t>(y * kW + x)];
      }
  });
  return n;
}

TEST(BandRegion, HoldsWhatWasAddedInDisjointBoxesWithinItsArea) {
  struct Case {
    const char* what;
    std::vector<PixelBox> boxes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one box inside a band", {{3, 1, 9, 5}}},
      {"one box over three bands", {{10, 6, 20, 19}}},
      {"overlapping boxes", {{5, 5, 25, 12}, {20, 2, 40, 9}, {1, 8, 8, 30}}},
      {"touching boxes", {{0, 0, 10, 8}, {10, 0, 20, 8}}},
      {"a box bridging two runs", {{2, 0, 6, 4}, {30, 0, 34, 4}, {5, 2, 31, 3}}},
      {"boxes in any order", {{50, 20, 60, 30}, {0, 20, 5, 30}, {20, 20, 30, 30}, {4, 22, 21, 25}}},
      {"boxes reaching past the area", {{-10, -10, 5, 5}, {60, 40, 100, 100}}},
      {"boxes wholly outside or empty", {{-20, 0, -5, 10}, {0, 50, 10, 60}, {30, 30, 30, 40}}},
  };
  for (const Case& c : cases) {
    BandRegion r;
    r.reset(kW, kH);
    r.clear();
    EXPECT_TRUE(r.empty()) << c.what;
    for (const PixelBox& b : c.boxes) r.add(b);
    bool outside = false;
    const std::vector<int> n = coverage(r, outside);
    EXPECT_FALSE(outside) << c.what;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool added = false, nearby = false;  // in a box; in a box's columns and bands
        for (const PixelBox& b : c.boxes) {
          added = added || (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
          const int band = y >> BandRegion::kBandShift;
          nearby = nearby || (!b.empty() && x >= b.x0 && x < b.x1 && band >= (b.y0 >> BandRegion::kBandShift) &&
                              band <= ((b.y1 - 1) >> BandRegion::kBandShift));
        }
        const int k = n[static_cast<size_t>(y * kW + x)];
        ASSERT_LE(k, 1) << c.what << ": boxes overlap at " << x << "," << y;
        if (added) {
          ASSERT_EQ(k, 1) << c.what << ": lost " << x << "," << y;
        }
        if (!nearby) {
          ASSERT_EQ(k, 0) << c.what << ": holds " << x << "," << y;
        }
      }
  }
}

TEST(BandRegion, ResetAndAddAllHoldTheWholeAreaClearEmptiesIt) {
  BandRegion r;
  r.reset(kW, kH);
  bool outside = false;
  for (int k : coverage(r, outside)) ASSERT_EQ(k, 1);
  r.clear();
  EXPECT_TRUE(r.empty());
  r.add({0, 0, 3, 3});
  r.addAll();
  for (int k : coverage(r, outside)) ASSERT_EQ(k, 1);
  EXPECT_FALSE(outside);
  r.reset(0, 10);  // a degenerate area holds nothing, whatever is added
  r.add({0, 0, 5, 5});
  EXPECT_TRUE(r.empty());
}

}  // namespace
}  // namespace quillimore::gfx
