// Pixel checks that survive font and anti-aliasing changes: solid-area probes, locality of change,
// determinism; and the renderer's skipping of unchanged frames.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "editor/fixtures/PanelFixtures.h"
#include "panel/KeyboardStrip.h"
#include "panel/PanelDraw.h"
#include "panel/PanelRenderer.h"

namespace qlui {
namespace {

using Rect = Layout960::Rect;

// Probe points are given in canvas units and multiplied by the scale to pick the device pixel, so
// canvas (600, 224) at scale 2 reads pixel (1200, 448). Channels come back in 0..1, so they are
// scaled to 0..255 and allowed to differ by 2.
void expectProbe(const PanelRenderer& r, float cx, float cy, float scale, int red, int green, int blue) {
  const auto p = r.canvas().pixel(static_cast<int>(cx * scale), static_cast<int>(cy * scale));
  EXPECT_NEAR(p.r * 255, red, 2) << cx << "," << cy << " at scale " << scale;
  EXPECT_NEAR(p.g * 255, green, 2) << cx << "," << cy << " at scale " << scale;
  EXPECT_NEAR(p.b * 255, blue, 2) << cx << "," << cy << " at scale " << scale;
}

// Alpha-over of one channel, rounded half up by adding 0.5 before truncating. For example,
// blend(255, 217, 0.51) = 130.05 + 106.33 + 0.5 = 236.88, which gives 236.
int blend(int over, int under, float alpha) { return static_cast<int>(over * alpha + under * (1 - alpha) + 0.5f); }

TEST(PanelPixels, SolidAreaProbes) {
  // Every probe sits inside a solid area, so the same canvas coordinates must hold at both scales.
  // Each scale gets a fresh renderer.
  for (float scale : {1.0f, 2.0f}) {
    PanelRenderer r;
    PanelState s = *fixtures::make("default");
    s.heldKeys = {{60, 0.5f, 0, false}};
    s.trackedNote = 72;
    r.render(s, scale);
    expectProbe(r, 600, 224, scale, 22, 29, 35);      // memory band, between the chips and the partials
    expectProbe(r, 700, 480, scale, 16, 20, 26);      // track band, between the rows
    const KeyGeometry white = keyGeometry(38);        // D2, unheld, nothing carved
    expectProbe(r, white.x + white.w / 2, 625, scale, 217, 213, 205);
    // Held key 60 at pressure 0.5: (255, 212, 158) at alpha 0.51 over the key colour.
    const KeyGeometry held = keyGeometry(60);
    // The red channel expects blend(255, 217, 0.51) = 236 over the unheld key colour probed just
    // above.
    expectProbe(r, held.x + 4, 627, scale, blend(255, 217, 0.51f), blend(212, 213, 0.51f), blend(158, 205, 0.51f));
    // Tracked note 72: amber at alpha 0.34 over the key.
    const KeyGeometry tracked = keyGeometry(72);
    // The overlay colour matches colFresh. Its red channel expects blend(232, 217, 0.34) = 78.88 +
    // 143.22 + 0.5, which gives 222.
    expectProbe(r, tracked.x + tracked.w / 2, 625, scale, blend(232, 217, 0.34f), blend(163, 213, 0.34f), blend(61, 205, 0.34f));
  }
  // The welcome card's dim overlay over the memory band.
  PanelRenderer r;
  r.render(*fixtures::make("welcome-en"), 1);
  // Alpha 170/255 (about 0.667) of (6, 8, 10) over the memory band colour (22, 29, 35) probed
  // above. Red is 4 + 7.33 + 0.5, which gives 11.
  expectProbe(r, 100, 300, 1, blend(6, 22, 170 / 255.0f), blend(8, 29, 170 / 255.0f), blend(10, 35, 170 / 255.0f));
}

// Bounding box, in canvas units, of the pixels that differ between two renders at scale 1.
Rect changedBox(const PanelRenderer& a, const PanelRenderer& b) {
  // Only a's width, height and stride bound the loops, so both renders must have the same size.
  const auto& ca = a.canvas();
  const auto& cb = b.canvas();
  // The minimums start huge so the first differing pixel replaces them. A maximum of -1 means
  // nothing differed.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (int y = 0; y < ca.pixelHeight(); ++y) {
    // Rows are found through the stride, not 4 times the width. The offset is computed in size_t
    // to avoid int overflow.
    const uint8_t* ra = ca.pixels() + static_cast<size_t>(y) * static_cast<size_t>(ca.stride());
    const uint8_t* rb = cb.pixels() + static_cast<size_t>(y) * static_cast<size_t>(cb.stride());
    // Each pixel is 4 bytes compared as a whole, so a change in any channel counts.
    for (int x = 0; x < ca.pixelWidth(); ++x)
      if (std::memcmp(ra + 4 * x, rb + 4 * x, 4) != 0) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  }
  // With no difference the result has zero width, which the caller's EXPECT_GT on box.w reports.
  if (x1 < 0) return {0, 0, 0, 0};
  // The maximums are inclusive, hence the +1. If only pixel (5, 7) differs, the result is {5, 7,
  // 1, 1}.
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1)};
}

// Edges may touch, so a box equal to outer counts as inside.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Each case renders the base state and a changed copy in two fresh renderers. Something must
// differ, and every difference must lie inside the allowed rectangle.
TEST(PanelPixels, ChangesStayWhereTheRuleSaysTheyAre) {
  struct Case { const char* what; void (*change)(PanelState&); Rect allowed; };
  const Case cases[] = {
      {"hover undo", [](PanelState& s) { s.canUndo = true; s.hoverCtrl = PanelState::Ctrl::Undo; }, {899, 10, 24, 24}},
      {"speed ×10", [](PanelState& s) { s.speedIndex = 1; }, {711, 10, 116, 24}},
      {"press key 62", [](PanelState& s) { s.heldKeys = {{62, 0.7f, 0.3f, false}}; }, {11, 590, 940, 42}},
      {"language chip", [](PanelState& s) { s.hoverCtrl = PanelState::Ctrl::Language; }, {895, 638, 32, 18}},
      {"open the body menu", [](PanelState& s) { s.bodyMenuOpen = true; }, {0, 322, 960, 338}},
  };
  // Each case copies this base, so the changes never accumulate across cases.
  const PanelState base = *fixtures::make("default");
  for (const Case& c : cases) {
    PanelRenderer a, b;
    PanelState changed = base;
    c.change(changed);
    // Rendering at scale 1 makes changedBox's device pixels equal canvas units, so they compare
    // directly with the allowed rectangles.
    a.render(base, 1);
    b.render(changed, 1);
    const Rect box = changedBox(a, b);
    EXPECT_GT(box.w, 0) << c.what;
    EXPECT_TRUE(inside(box, c.allowed)) << c.what << ": changed " << box.x << "," << box.y << " " << box.w << "x" << box.h;
  }
}

TEST(PanelPixels, SameStateGivesIdenticalBytes) {
  for (const char* name : {"busy-memory", "preset-menu-yours", "welcome-fr"}) {
    PanelRenderer a, b;
    const PanelState s = *fixtures::make(name);
    // A fractional scale, so that any nondeterminism in sub-pixel placement would show up in the
    // bytes.
    a.render(s, 1.5f);
    b.render(s, 1.5f);
    // Stride times height covers every row, including any padding at the end of a row.
    const size_t bytes = static_cast<size_t>(a.canvas().stride()) * static_cast<size_t>(a.canvas().pixelHeight());
    // Guards against a zero-byte memcmp passing without comparing anything.
    ASSERT_GT(bytes, 0u) << name;
    EXPECT_EQ(std::memcmp(a.canvas().pixels(), b.canvas().pixels(), bytes), 0) << name;
  }
}

// Values no editor should send, everywhere the panel reads a number, an index or a list.
PanelState hostileState() {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Starting from busyMemory means the lists and rows already hold content before being
  // overwritten.
  PanelState s = fixtures::busyMemory();
  s.playedSeconds = std::numeric_limits<double>::infinity();
  s.rowIntensity = {nan, inf, -inf, 1e30f, -1e30f, 3, -3, 1.2f, 0, nan, 50, -50};
  s.snapshotRowIntensity = s.rowIntensity;
  s.rowMinAgeDays = {nan, -inf, inf, -1e30f, 1e30f, -5, 0, 1, 2, 3, 4, 5};
  s.hasSnapshot = true;
  for (auto& row : s.cartWeight) row = {nan, inf, -inf, 1e30f, 0.06f, 7, -7, 0.5f, 1, 2, 3, 4};
  for (auto& row : s.cartAgeDays) row = {nan, -inf, inf, -1, 0, 1e30f, 3, 4, 5, 6, 7, 8};
  s.forgetDays = nan;
  s.selectedAgeDays = -inf;
  s.partialBars.fill(inf);
  s.partialBars[3] = nan;
  s.paramNorm.fill(-inf);
  s.paramNorm[kSource] = nan;
  s.selectedPc = -12;
  // A chained assignment, which sets all five fields to INT32_MIN.
  s.speedIndex = s.abSide = s.quality = s.exciter = s.body = std::numeric_limits<int32_t>::min();
  s.liveInstances = std::numeric_limits<int32_t>::max();
  s.carvedCount = std::numeric_limits<int32_t>::min();
  s.lastProgram = std::numeric_limits<int32_t>::max();
  s.language = std::numeric_limits<int32_t>::min();
  s.presetCategory = std::numeric_limits<int32_t>::max();
  s.chips[1].share = inf;
  s.chips[2].name = std::string("\xFF\xC3\xE2\x80", 4);  // broken UTF-8
  s.heldKeys = {{60, inf, nan, true}, {61, -inf, inf, false}, {std::numeric_limits<int32_t>::min(), 1, 1, false}};
  s.fieldKind = PanelState::kTrackName;
  // Caret and selection point far outside both ends of this 2000-character text.
  s.fieldText = std::string(2000, 'w');
  s.fieldCaret = std::numeric_limits<int32_t>::min();
  s.fieldSelStart = std::numeric_limits<int32_t>::max();
  // Three hundred entries each, for the menus that are all opened below.
  s.userPresets.assign(300, "P");
  s.memoryFiles.assign(300, "M");
  s.presetMenuOpen = s.memoryMenuOpen = s.bodyMenuOpen = true;
  s.tourVisible = true;
  s.tourStep = std::numeric_limits<int32_t>::max();
  // A value outside the declared enumerators.
  s.hoverCtrl = static_cast<PanelState::Ctrl>(12345);
  return s;
}

TEST(PanelRendering, HostileValuesLeaveTheNextFrameUntouched) {
  for (float scale : {1.0f, 2.0f}) {
    PanelRenderer used, fresh;
    // render's result reports whether it drew. The hostile frame must still be drawn and must
    // register hit regions.
    EXPECT_TRUE(used.render(hostileState(), scale));
    EXPECT_FALSE(used.hits().items.empty());
    // Whatever that frame did to the drawing context, the next one comes out as from a new renderer.
    const PanelState s = fixtures::busyMemory();
    used.render(s, scale);
    fresh.render(s, scale);
    // Both renderers use the same scale, so fresh's size applies to both.
    const size_t bytes = static_cast<size_t>(fresh.canvas().stride()) * static_cast<size_t>(fresh.canvas().pixelHeight());
    EXPECT_EQ(std::memcmp(used.canvas().pixels(), fresh.canvas().pixels(), bytes), 0) << scale;
    // The hit map must also match, not just the pixels.
    EXPECT_EQ(used.hits(), fresh.hits());
  }
}

TEST(PanelRendering, UnchangedFrameIsSkippedAndAnyChangeRedraws) {
  PanelRenderer r;
  PanelState s = fixtures::busyMemory();
  EXPECT_TRUE(r.render(s, 1));
  // Same state at the same scale is skipped, and render returns false.
  EXPECT_FALSE(r.render(s, 1));
  EXPECT_TRUE(r.render(s, 2));  // the size changed
  EXPECT_FALSE(r.render(s, 2));
  s.caretVisible = !s.caretVisible;
  EXPECT_TRUE(r.render(s, 2));
  // Changing one element deep inside a nested array must still be noticed.
  s.cartWeight[11][11] += 0.5f;
  EXPECT_TRUE(r.render(s, 2));
  s.chips[3].name += "x";
  EXPECT_TRUE(r.render(s, 2));
  // invalidate forces a redraw even though neither state nor scale changed.
  r.invalidate();
  EXPECT_TRUE(r.render(s, 2));
  // At scale 2 the 960 × 660 layout becomes 1920 × 1320 device pixels.
  EXPECT_EQ(r.canvas().pixelWidth(), 1920);
  EXPECT_EQ(r.canvas().pixelHeight(), 1320);
}

TEST(PanelState, DefaultsAndEquality) {
  const PanelState s;
  EXPECT_EQ(s.memoryName, "Untouched");
  EXPECT_EQ(s.exciter, 2);
  EXPECT_EQ(s.presetCategory, 1);
  EXPECT_EQ(s.selectedAgeDays, 999);
  EXPECT_EQ(s.forgetDays, 7);
  EXPECT_TRUE(s.followProgramChange);
  EXPECT_TRUE(s.caretVisible);
  EXPECT_EQ(s.infoText.substr(30, 5), " \xE2\x80\x94 ");
  EXPECT_EQ(s.hoverCtrl, PanelState::Ctrl::NoElement);
  // The enumerator numbers are pinned, so reordering Ctrl fails here.
  EXPECT_EQ(static_cast<int>(PanelState::Ctrl::Language), 38);
  EXPECT_EQ(static_cast<int>(PanelState::Ctrl::TourReplay), 40);
  EXPECT_EQ(static_cast<int>(PanelState::Ctrl::ProgramChange), 18);
  PanelState t = s;
  EXPECT_EQ(s, t);
  // Equality compares the contents of heldKeys, so one added key makes the states differ.
  t.heldKeys.push_back({60, 0.5f, 0, false});
  EXPECT_NE(s, t);
}

}  // namespace
}  // namespace qlui
