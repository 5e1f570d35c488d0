// Still drawing kept in the cached layer, with the live drawing painted over it, must give the very
// bytes of the frame painted in order without a layer: frame after frame, as still and live drawing
// change, and wherever a still drawing lies over a live one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/CairoCanvas.h"
#include "gfx/EmbeddedFonts.h"

namespace quillimore::gfx {
namespace {

struct Scene {
  float barX = 20;           // live: a half-transparent bar
  float value = 0.4f;        // live: an arc and a figure
  Color label{0.5f, 0.5f, 0.5f, 1};  // still: the colour of a label (hover changes it)
  float labelX = 100;        // still: where a second label sits (over the bar's track when low)
};

// Draws the scene; with marks, the still parts are marked so, else nothing is (drawn in order).
void draw(CairoCanvas& c, int font, const Scene& s, float scale, bool marks) {
  c.beginFrame(200, 120, scale);
  const auto still = [&](bool on) {
    if (marks) c.stillDrawing(on);
  };
  still(true);
  c.beginPath();
  c.rect(0, 0, 200, 120);
  c.fillColor(Color::rgba8(18, 22, 27));
  c.fill();
  c.beginPath();
  c.roundedRect(6.5f, 6.5f, 187, 50, 4);
  c.strokeColor(Color::rgba8(60, 70, 80));
  c.strokeWidth(1);
  c.stroke();
  c.fontFaceId(font);
  c.fontSize(12);
  c.textAlign(kAlignLeft | kAlignMiddle);
  c.fillColor(s.label);
  c.text(12, 18, "LABEL");

  still(false);
  c.beginPath();
  c.rect(s.barX, 28, 40, 20);
  c.fillColor({0.9f, 0.6f, 0.2f, 0.7f});
  c.fill();

  // A still text drawn after the live bar: where it crosses the bar it must stay on top.
  still(true);
  c.fillColor(Color::rgba8(220, 214, 199));
  c.text(s.labelX, 38, "over");

  // A knob: still track, live arc, still cap inside the arc, live pointer and figure.
  c.beginPath();
  c.arc(150, 88, 16, -3.84f, 0.70f, ArcDir::Cw);
  c.strokeColor(Color::rgba8(42, 50, 58));
  c.strokeWidth(3);
  c.lineCap(LineCap::Round);
  c.stroke();
  still(false);
  c.beginPath();
  c.arc(150, 88, 16, -3.84f, -3.84f + 4.54f * s.value, ArcDir::Cw);
  c.strokeColor(Color::rgba8(63, 184, 160));
  c.stroke();
  still(true);
  c.beginPath();
  c.circle(150, 88, 12);
  c.fillColor(Color::rgba8(26, 32, 39));
  c.fill();
  still(false);
  c.fillColor(Color::rgba8(221, 214, 199));
  c.text(140, 112, std::to_string(static_cast<int>(s.value * 100)));

  // Still text in a clip beside it.
  still(true);
  c.save();
  c.intersectScissor(20, 70, 60, 20);
  c.text(16, 80, "clipped label text");
  c.restore();
  c.endFrame();
}

size_t differingBytes(const CairoCanvas& a, const CairoCanvas& b) {
  if (a.stride() != b.stride() || a.pixelHeight() != b.pixelHeight()) return ~size_t{0};
  const size_t n = static_cast<size_t>(a.stride()) * static_cast<size_t>(a.pixelHeight());
  size_t d = 0;
  for (size_t i = 0; i < n; ++i) d += a.pixels()[i] != b.pixels()[i] ? 1 : 0;
  return d;
}

struct StillLayer : ::testing::Test {
  int fontOf(CairoCanvas& c) { return c.createFontMem("sans", kFiraSansCondensedMedium, kFiraSansCondensedMediumSize); }
};

TEST_F(StillLayer, LayerPlusLiveDrawingIsTheFrameDrawnInOrder) {
  const Scene scenes[] = {{}, {95, 0.9f, {1, 1, 1, 1}, 90}, {150, 0.0f, {0.2f, 0.6f, 0.5f, 1}, 30}};
  for (float scale : {0.7f, 1.0f, 1.5f, 2.0f})
    for (const Scene& s : scenes) {
      CairoCanvas layered, inOrder;
      draw(layered, fontOf(layered), s, scale, true);
      draw(inOrder, fontOf(inOrder), s, scale, false);
      EXPECT_EQ(differingBytes(layered, inOrder), 0u) << "bar at " << s.barX << ", scale " << scale;
    }
}

// Frame after frame, partial or full, the buffer must hold the frame drawn in order. A full repaint
// copies the layer only where earlier frames may have left the buffer different from it: whatever
// those frames were (partial, full, drawn without a layer, a clear between frames, a layer that
// changed), what the full repaint leaves must be the frame in order too.
TEST_F(StillLayer, FrameAfterFrameTheBufferMatchesAFreshFrameDrawnInOrder) {
  enum class How { Partial, Full, WithoutLayer, WithoutLayerFull, ClearFirst };
  struct Step {
    const char* what;
    void (*change)(Scene&);
    How how;
  };
  const Step steps[] = {
      {"live bar moves", [](Scene& s) { s.barX = 60; }, How::Partial},
      {"live arc and figure", [](Scene& s) { s.value = 0.75f; }, How::Partial},
      {"still label hovered", [](Scene& s) { s.label = {1, 1, 1, 1}; }, How::Partial},
      {"still label slides over the bar", [](Scene& s) { s.labelX = 70; }, How::Partial},
      {"bar moves under the label", [](Scene& s) { s.barX = 50; }, How::Partial},
      {"everything at once", [](Scene& s) { s = {130, 0.1f, {0.4f, 0.4f, 0.4f, 1}, 120}; }, How::Partial},
      {"back to the start", [](Scene& s) { s = {}; }, How::Partial},
      {"the same frame, repainted in full", [](Scene&) {}, How::Full},
      {"live bar moves, repainted in full", [](Scene& s) { s.barX = 60; }, How::Full},
      {"arc moves in a partial frame", [](Scene& s) { s.value = 0.9f; }, How::Partial},
      {"then the bar, in full", [](Scene& s) { s.barX = 140; }, How::Full},
      {"still label changes in a partial frame", [](Scene& s) { s.label = {1, 0.2f, 0.2f, 1}; }, How::Partial},
      {"the arc moves, in full", [](Scene& s) { s.value = 0.2f; }, How::Full},
      {"a still label moves in full", [](Scene& s) { s.labelX = 40; }, How::Full},
      {"a partial frame drawn without a layer", [](Scene& s) { s.barX = 90; }, How::WithoutLayer},
      {"then with the layer, in full", [](Scene& s) { s.barX = 30; }, How::Full},
      {"a full frame without a layer, label recoloured", [](Scene& s) { s.label = {0.1f, 0.9f, 0.1f, 1}; },
       How::WithoutLayerFull},
      {"the label as the layer holds it, in full", [](Scene& s) { s.label = {1, 0.2f, 0.2f, 1}; }, How::Full},
      {"a partial frame without a layer, label recoloured", [](Scene& s) { s.label = {0.2f, 0.2f, 1, 1}; },
       How::WithoutLayer},
      {"the label as the layer holds it again, in full", [](Scene& s) { s.label = {1, 0.2f, 0.2f, 1}; }, How::Full},
      {"a clear between frames", [](Scene& s) { s.value = 0.5f; }, How::ClearFirst},
      {"nothing changes, in full", [](Scene&) {}, How::Full},
  };
  for (float scale : {1.0f, 2.0f}) {
    CairoCanvas c;
    const int font = fontOf(c);
    Scene s;
    draw(c, font, s, scale, true);
    for (const Step& step : steps) {
      step.change(s);
      const bool full = step.how != How::Partial && step.how != How::WithoutLayer;
      if (step.how == How::ClearFirst) c.clear({0.9f, 0.1f, 0.9f, 1});
      if (full) c.invalidate();
      draw(c, font, s, scale, step.how != How::WithoutLayer && step.how != How::WithoutLayerFull);
      if (full) {
        EXPECT_EQ(c.repainted().size(), 1u) << step.what;
      }
      CairoCanvas fresh;
      draw(fresh, fontOf(fresh), s, scale, false);
      EXPECT_EQ(differingBytes(c, fresh), 0u) << step.what << " at scale " << scale;
    }
  }
}

TEST_F(StillLayer, ALiveChangeRepaintsOnlyAroundTheLiveDrawing) {
  CairoCanvas c;
  const int font = fontOf(c);
  Scene s;
  draw(c, font, s, 2, true);
  s.value = 0.8f;  // the arc and the figure below it; nothing else
  draw(c, font, s, 2, true);
  long long area = 0;
  for (const PixelBox& b : c.repainted()) area += b.area();
  EXPECT_GT(area, 0);
  EXPECT_LT(area, 400 * 240 / 8);
}

}  // namespace
}  // namespace quillimore::gfx
