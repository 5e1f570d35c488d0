// Frames repainted only where they differ from the last one must come out as frames painted in
// full: pixel for pixel, with the same hit map, for every kind of change the editor makes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "editor/fixtures/PanelFixtures.h"
#include "panel/PanelRenderer.h"

namespace qlui {
namespace {

// Bytes of the two buffers that differ (0 when identical).
size_t differingBytes(const PanelRenderer& a, const PanelRenderer& b) {
  const auto& ca = a.canvas();
  const auto& cb = b.canvas();
  if (ca.pixelWidth() != cb.pixelWidth() || ca.pixelHeight() != cb.pixelHeight() || ca.stride() != cb.stride())
    return ~size_t{0};
  const size_t bytes = static_cast<size_t>(ca.stride()) * static_cast<size_t>(ca.pixelHeight());
  if (bytes == 0) return ~size_t{0};  // nothing rendered: two empty frames prove nothing
  const uint8_t* pa = ca.pixels();
  const uint8_t* pb = cb.pixels();
  size_t n = 0;
  for (size_t i = 0; i < bytes; ++i) n += pa[i] != pb[i] ? 1 : 0;
  return n;
}

struct Change {
  const char* name;
  std::function<void(PanelState&)> apply;
};

const Change kChanges[] = {
    {"caret blink (no field open: nothing to repaint)", [](PanelState& s) { s.caretVisible = !s.caretVisible; }},
    {"knob turned", [](PanelState& s) { s.paramNorm[3] = 0.83f; }},
    {"knob to zero", [](PanelState& s) { s.paramNorm[9] = 0; }},
    {"key pressure", [](PanelState& s) { s.heldKeys[0].pressure = 0.1f; }},
    {"key released", [](PanelState& s) { s.heldKeys.pop_back(); }},
    {"key pressed", [](PanelState& s) { s.heldKeys.push_back({72, 0.7f, 0.2f, false}); }},
    {"memory row grows", [](PanelState& s) { s.rowIntensity[4] = 0.95f; }},
    {"chord weight", [](PanelState& s) { s.cartWeight[2][9] = 1.4f; }},
    {"chip renamed", [](PanelState& s) { s.chips[2].name = "Bass DI"; }},
    {"hover on undo", [](PanelState& s) { s.hoverCtrl = PanelState::Ctrl::Undo; }},
    {"played time", [](PanelState& s) { s.playedSeconds = 3600; }},
    {"preset menu opens", [](PanelState& s) { s.presetMenuOpen = true; }},
    {"several at once",
     [](PanelState& s) {
       s.paramNorm[0] = 0.1f;
       s.paramNorm[20] = 0.9f;
       s.heldKeys[1].pressure = 0.3f;
       s.rowIntensity[0] = 0.0f;
       s.speedIndex = 2;
     }},
};

TEST(PartialRepaint, MatchesAFullRepaintForEveryKindOfChange) {
  for (float scale : {1.0f, 2.0f, 1.1f}) {
    for (const Change& c : kChanges) {
      PanelState before = fixtures::busyMemory();
      PanelState after = before;
      c.apply(after);
      PanelRenderer reused, fresh;
      reused.render(before, scale);
      ASSERT_TRUE(reused.render(after, scale)) << c.name;
      fresh.render(after, scale);
      EXPECT_EQ(differingBytes(reused, fresh), 0u) << c.name << " at scale " << scale;
      EXPECT_EQ(reused.hits(), fresh.hits()) << c.name;
      // And back again: the frame before is restored exactly.
      reused.render(before, scale);
      PanelRenderer first;
      first.render(before, scale);
      EXPECT_EQ(differingBytes(reused, first), 0u) << c.name << " undone, at scale " << scale;
    }
  }
}

TEST(PartialRepaint, AFrameAfterEveryFixtureMatchesAFreshOne) {
  // Fixtures differ in most of the frame: the repaint falls back to full or clips many places.
  for (const std::string& name : fixtures::names()) {
    PanelRenderer reused, fresh;
    reused.render(*fixtures::make(name), 1.5f);
    reused.render(fixtures::busyMemory(), 1.5f);
    fresh.render(fixtures::busyMemory(), 1.5f);
    EXPECT_EQ(differingBytes(reused, fresh), 0u) << "after " << name;
  }
}

TEST(PartialRepaint, SmallChangesRepaintSmallAreas) {
  struct Case {
    const char* name;
    const char* fixture;
    std::function<void(PanelState&)> apply;
    double maxShare;  // of the buffer's pixels
  };
  const Case cases[] = {
      // The caret sits on the field's rounded box, which is repainted whole with it.
      {"caret blink", "track-name-field", [](PanelState& s) { s.caretVisible = !s.caretVisible; }, 0.05},
      {"knob turned", "busy-memory", [](PanelState& s) { s.paramNorm[3] = 0.83f; }, 0.05},
      // The pressure figure is text, repainted whole with the key caption it reaches.
      {"key pressure", "busy-memory", [](PanelState& s) { s.heldKeys[0].pressure = 0.1f; }, 0.1},
  };
  for (const Case& c : cases) {
    PanelRenderer r;
    PanelState s = *fixtures::make(c.fixture);
    r.render(s, 2);
    c.apply(s);
    r.render(s, 2);
    long long area = 0;
    for (const auto& b : r.canvas().repainted()) area += b.area();
    EXPECT_GT(area, 0) << c.name;
    EXPECT_LE(static_cast<double>(area), c.maxShare * 1920 * 1320) << c.name;
    PanelRenderer fresh;
    fresh.render(s, 2);
    EXPECT_EQ(differingBytes(r, fresh), 0u) << c.name;
  }
}

TEST(PartialRepaint, InvalidateRepaintsTheSameFrame) {
  PanelRenderer r, fresh;
  const PanelState s = fixtures::busyMemory();
  r.render(s, 2);
  r.invalidate();
  EXPECT_TRUE(r.render(s, 2));
  ASSERT_EQ(r.canvas().repainted().size(), 1u);
  EXPECT_EQ(r.canvas().repainted()[0].area(), 1920 * 1320);
  fresh.render(s, 2);
  EXPECT_EQ(differingBytes(r, fresh), 0u);
}

}  // namespace
}  // namespace qlui
