// BlockRenderer: splitting, in-place 64-bit rendering, float copy-out, unconnected channels.
#include "framework/BlockRenderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/PluginBase.h"

using namespace iplug;

namespace {

// Zero inputs and two output buses of two channels each, so four output channels; Counter and
// every render call below work with four channel pointers.
Config stereoPair() {
  Config c;
  c.channelIOStr = "0-2.2";
  return c;
}

// Writes frame numbers; records the block lengths it was given.
struct Counter : PluginBase {
  Counter() : PluginBase(InstanceInfo{}, stereoPair()) {}
  // Frames written so far; it carries over between calls, so the numbering continues across the
  // pieces of a split host block.
  long pos = 0;
  std::vector<int> blocks;
  // Each sample gets pos + i plus 100000 per channel, so channel 3 at frame 70 reads 300070 and
  // any frame or channel mix-up shows.
  void ProcessBlock(sample**, sample** out, int n) override {
    blocks.push_back(n);
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < n; ++i) out[c][i] = static_cast<double>(pos + i) + 100000. * c;
    pos += n;
  }
};

}  // namespace

TEST(BlockRenderer, SplitsHostBlocksLongerThanPrepared) {
  struct Case {
    int prepared, frames;
    std::vector<int> blocks;
  };
  // Prepared 512 with 1200 frames gives 512, 512 and 1200 - 1024 = 176; a prepared size of 0 still
  // renders in blocks of 1; zero frames calls ProcessBlock not at all.
  const Case cases[] = {{512, 1200, {512, 512, 176}}, {512, 512, {512}}, {1, 3, {1, 1, 1}}, {0, 2, {1, 1}}, {512, 0, {}}};
  for (const Case& k : cases) {
    Counter plug;
    BlockRenderer r;
    r.prepare(0, 4, k.prepared);
    // The one extra element, left at -1, catches a write past the frames asked for.
    std::vector<double> a(static_cast<size_t>(k.frames) + 1, -1.);
    // Only channel 0 is connected, yet ProcessBlock writes all four, so render must supply buffers
    // of its own for the null ones.
    double* outs[4] = {a.data(), nullptr, nullptr, nullptr};
    r.render(plug, nullptr, outs, k.frames);
    EXPECT_EQ(plug.blocks, k.blocks) << k.prepared << "/" << k.frames;
    for (int i = 0; i < k.frames; ++i) ASSERT_EQ(a[static_cast<size_t>(i)], i);
    EXPECT_EQ(a.back(), -1.);  // nothing written past the block
  }
}

// With blocks of 64, the 100 frames go in two calls, 64 and 36; frame 70 of channel 3 lies in the
// second and must read 70 + 300000.
TEST(BlockRenderer, FloatOutputIsCopiedOnlyToConnectedChannels) {
  Counter plug;
  BlockRenderer r;
  r.prepare(0, 4, 64);
  std::vector<float> left(100, -1.f), wear(100, -1.f);
  float* outs[4] = {left.data(), nullptr, nullptr, wear.data()};
  r.render(plug, outs, nullptr, 100);
  EXPECT_EQ(left[99], 99.f);
  EXPECT_EQ(wear[70], 300070.f);
}

TEST(BlockRenderer, FailedPrepareKeepsTheOldScratch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers abort on impossible allocations instead of throwing";
#endif
  BlockRenderer r;
  r.prepare(0, 4, 256);
  // 2^30 channels at the largest block cannot be allocated, so prepare throws and the earlier
  // 256-frame scratch stays.
  EXPECT_THROW(r.prepare(0, 1 << 30, BlockRenderer::kMaxBlock), std::bad_alloc);
  EXPECT_EQ(r.blockSize(), 256);
  // A request above kMaxBlock is capped, and prepare returns the size it used.
  EXPECT_EQ(r.prepare(0, 4, 1 << 30), BlockRenderer::kMaxBlock);
}
