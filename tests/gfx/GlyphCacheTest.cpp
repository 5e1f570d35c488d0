// The glyph masks behind the Cairo backend's text: placement between pixels, runs without ink and
// the bound on the cache while sizes keep changing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/EmbeddedFonts.h"
#include "gfx/GlyphCache.h"

namespace quillimore::gfx {
namespace {

struct Fixture : ::testing::Test {
  FontLibrary fonts;
  const FontFace* face = nullptr;
  void SetUp() override {
    face = fonts.face(fonts.add("sans", kFiraSansCondensedMedium, kFiraSansCondensedMediumSize));
    ASSERT_NE(face, nullptr);
  }
  uint32_t index(uint32_t cp) const { return fonts.glyph(*face, cp).index; }
};

// Ink-weighted mean x of a run's coverage, in device pixels.
double centroidX(const RunMask& m) {
  double sum = 0, moment = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const double a = m.coverage[static_cast<size_t>(y * m.stride + x)];
      sum += a;
      moment += a * (m.x0 + x + 0.5);
    }
  return moment / sum;
}

using GlyphCacheRuns = Fixture;

TEST_F(GlyphCacheRuns, AGlyphFollowsItsOriginInQuarterPixelsAndItsBaselineInWholeOnes) {
  GlyphCache cache;
  RunMask m;
  const uint32_t g = index('H');
  float xy[2] = {10, 20};
  ASSERT_TRUE(cache.buildRun(*face, 15, &g, xy, 1, m));
  const double base = centroidX(m);
  const int top = m.y0;
  for (int k = 1; k < 8; ++k) {
    xy[0] = 10 + static_cast<float>(k) / 8;
    xy[1] = 20.4f;  // rounds to the same baseline row
    ASSERT_TRUE(cache.buildRun(*face, 15, &g, xy, 1, m));
    const double quarter = std::floor(k / 2.0 + 0.5) / 4;  // the nearest quarter pixel
    EXPECT_NEAR(centroidX(m) - base, quarter, 0.02) << k << "/8 px";
    EXPECT_EQ(m.y0, top);
  }
}

TEST_F(GlyphCacheRuns, OverlappingGlyphsAddUpWithoutWrappingAround) {
  GlyphCache cache;
  RunMask m;
  const uint32_t g[2] = {index('H'), index('H')};
  const float xy[4] = {10, 20, 10, 20};  // the same glyph twice on itself
  ASSERT_TRUE(cache.buildRun(*face, 15, g, xy, 2, m));
  int full = 0;
  for (uint8_t a : m.coverage) full += a == 255 ? 1 : 0;
  EXPECT_GT(full, 10);  // a stem's inside saturates at 255 rather than wrapping to 254
}

TEST_F(GlyphCacheRuns, RunsWithNothingToPaintAreRefused) {
  GlyphCache cache;
  RunMask m;
  const uint32_t spaces[2] = {index(' '), index(' ')};
  const float xy[4] = {10, 20, 14, 20};
  EXPECT_FALSE(cache.buildRun(*face, 15, spaces, xy, 2, m));
  const uint32_t h = index('H');
  const float bad[2] = {NAN, 20};
  EXPECT_FALSE(cache.buildRun(*face, 15, &h, bad, 1, m));
  const float far[2] = {1e30f, 20};
  EXPECT_FALSE(cache.buildRun(*face, 15, &h, far, 1, m));
  EXPECT_FALSE(cache.buildRun(*face, 0, &h, xy, 1, m));
}

TEST_F(GlyphCacheRuns, SizesThatKeepChangingDoNotGrowTheCacheWithoutBound) {
  // A window dragged through its sizes asks for a new em size nearly every frame.
  GlyphCache cache;
  RunMask m;
  std::vector<uint32_t> text;
  std::vector<float> xy;
  for (uint32_t cp = 'A'; cp <= 'z'; ++cp) {
    text.push_back(index(cp));
    xy.push_back(static_cast<float>(xy.size()) * 20.25f);
    xy.push_back(100);
  }
  size_t peak = 0;
  for (int step = 0; step < 400; ++step) {
    cache.buildRun(*face, 40 + 0.1f * static_cast<float>(step), text.data(), xy.data(), text.size(), m);
    peak = std::max(peak, cache.bytes());
  }
  EXPECT_LT(peak, size_t{24} << 20);
}

}  // namespace
}  // namespace quillimore::gfx
