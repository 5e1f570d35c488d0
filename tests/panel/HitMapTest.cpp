// Hit maps of real frames: order, fixed rectangles, knob and cell hits, keys, scale invariance.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "editor/fixtures/PanelFixtures.h"
#include "panel/KeyboardStrip.h"
#include "panel/PanelRenderer.h"
#include "panel/SharedTables.h"

namespace qlui::testing {
namespace {

// Reduces a hit map to its control kinds, in order, so a test can search positions with std::find
// and turn the iterator back into an index into m.items.
std::vector<Ctrl> kinds(const HitMap& m) {
  std::vector<Ctrl> out;
  for (const Hit& h : m.items) out.push_back(h.ctrl);
  return out;
}

// The default fixture must emit hits in drawing order: header, memory band, track band, then 49
// keys, then footer. kQuality appears three times and kExciter six times because each selectable
// cell is its own hit.
TEST(PanelHitOrder, HeaderBandsKeysFooterInDrawingOrder) {
  Recorded r;
  PanelState s = *fixtures::make("default");
  r.draw(s);
  const auto& items = r.hits.items;
  // Header: redo, undo, A/B, speed ×3, memory picker.
  const std::vector<std::pair<Ctrl, int>> head = {
      {Ctrl::Redo, -1}, {Ctrl::Undo, -1}, {Ctrl::AbSlot, 0}, {Ctrl::AbSlot, 1}, {Ctrl::Speed, 0},
      {Ctrl::Speed, 1}, {Ctrl::Speed, 2}, {Ctrl::MemoryPicker, -1},
      // Memory band.
      {Ctrl::BypassMemory, -1}, {Ctrl::Map, -1}, {Ctrl::Param, kForget}, {Ctrl::Param, kEngrave},
      {Ctrl::PressureSource, 0}, {Ctrl::PressureSource, 1}, {Ctrl::FreezeMemory, -1}, {Ctrl::ClearMemory, -1},
      {Ctrl::InstanceChip, 0},
      // Track band.
      {Ctrl::TrackName, -1}, {Ctrl::PresetBox, -1}, {Ctrl::PresetPrev, -1}, {Ctrl::PresetNext, -1},
      {Ctrl::ProgramChange, 1}, {Ctrl::ProgramChange, 0}, {Ctrl::Param, kQuality}, {Ctrl::Param, kQuality},
      {Ctrl::Param, kQuality}, {Ctrl::Param, kImprint}, {Ctrl::Param, kBare}, {Ctrl::Param, kCarve},
      {Ctrl::Param, kSource}, {Ctrl::Param, kExciter}, {Ctrl::Param, kExciter}, {Ctrl::Param, kExciter},
      {Ctrl::Param, kExciter}, {Ctrl::Param, kExciter}, {Ctrl::Param, kExciter}, {Ctrl::Param, kAttack},
      {Ctrl::Param, kEnvDecay}, {Ctrl::Param, kSustain}, {Ctrl::Param, kRelease}, {Ctrl::Param, kGlide},
      {Ctrl::Param, kVoices}, {Ctrl::Param, kLevel}, {Ctrl::BodyBox, -1}, {Ctrl::Param, kBodyDecay},
      {Ctrl::Param, kDamper}, {Ctrl::Param, kInharm}, {Ctrl::Param, kSympathy}, {Ctrl::Param, kCutoff},
      {Ctrl::Param, kResonance}, {Ctrl::Param, kEnvAmt}, {Ctrl::Param, kLfoRate}, {Ctrl::Param, kLfoAmt},
      {Ctrl::Param, kDelay}, {Ctrl::Param, kDelayMix}, {Ctrl::Param, kVerbSize}, {Ctrl::Param, kVerbMix},
  };
  // The total is the listed header and band hits, plus 49 keys, plus 3 footer hits. A missing or
  // extra hit anywhere fails here, before any per-element check.
  ASSERT_EQ(items.size(), head.size() + 49 + 3);
  for (size_t i = 0; i < head.size(); ++i) {
    EXPECT_EQ(items[i].ctrl, head[i].first) << "hit " << i;
    EXPECT_EQ(items[i].index, head[i].second) << "hit " << i;
  }
  // Only the kind of each key is checked here. Key order and geometry are covered by
  // KeysWhiteThenBlackWithTheStripGeometry.
  for (size_t i = head.size(); i < head.size() + 49; ++i) EXPECT_EQ(items[i].ctrl, Ctrl::Key);
  // f is the index of the first footer hit, right after the last key.
  const size_t f = head.size() + 49;
  EXPECT_EQ(items[f].ctrl, Ctrl::TourReplay);
  EXPECT_EQ(items[f + 1].ctrl, Ctrl::Language);
  EXPECT_EQ(items[f + 2].ctrl, Ctrl::ResizeGrip);
}

// For each open menu, the backdrop must come right after the resize grip, after the whole panel,
// and cover the full 960 × 660 canvas. A reverse walk then reaches menu rows before the backdrop,
// and the backdrop before anything beneath it.
TEST(PanelHitOrder, OverlaysComeLastWithTheBackdropFirst) {
  struct Case { const char* fixture; Ctrl firstRow; };
  const Case cases[] = {
      {"preset-menu", Ctrl::PresetCategory},
      {"memory-menu", Ctrl::MemoryRow},
      {"body-menu", Ctrl::BodyRow},
  };
  for (const Case& c : cases) {
    Recorded r;
    r.draw(*fixtures::make(c.fixture));
    const auto k = kinds(r.hits);
    const auto grip = std::find(k.begin(), k.end(), Ctrl::ResizeGrip);
    ASSERT_NE(grip, k.end());
    ASSERT_NE(grip + 1, k.end()) << c.fixture;
    EXPECT_EQ(*(grip + 1), Ctrl::Backdrop) << c.fixture;
    // Turns the iterator into k back into an index into r.hits.items. This works because kinds
    // keeps one entry per hit, in the same order.
    const Hit& backdrop = r.hits.items[static_cast<size_t>(grip + 1 - k.begin())];
    EXPECT_EQ(backdrop.rect, (Rect{0, 0, 960, 660}));
    // The body menu's first row is only required when shared::bodyCount() is above zero. With no
    // bodies, only the backdrop is checked.
    if (c.firstRow != Ctrl::BodyRow || shared::bodyCount() > 0) {
      ASSERT_NE(grip + 2, k.end()) << c.fixture;
      EXPECT_EQ(*(grip + 2), c.firstRow) << c.fixture;
    }
  }
}

// Each listed control is a plain press hit: drag is false and value2 is 0.
TEST(PanelHits, FixedRectanglesAndFlags) {
  Recorded r;
  r.draw(*fixtures::make("default"));
  struct Case { Ctrl ctrl; int index; Rect rect; };
  const Case cases[] = {
      {Ctrl::Map, -1, {12, 68, 252, 252}},
      {Ctrl::ResizeGrip, -1, {944, 644, 16, 16}},
      {Ctrl::Undo, -1, {900, 11, 22, 22}},
      {Ctrl::Redo, -1, {926, 11, 22, 22}},
      {Ctrl::MemoryPicker, -1, {446, 9, 216, 26}},
      {Ctrl::AbSlot, 0, {838, 11, 29, 22}},
      {Ctrl::AbSlot, 1, {867, 11, 29, 22}},
      {Ctrl::Speed, 2, {788, 11, 38, 22}},
      {Ctrl::TourReplay, -1, {870, 639, 20, 16}},
      {Ctrl::Language, -1, {896, 639, 30, 16}},
  };
  for (const Case& c : cases) {
    bool found = false;
    // The loop does not stop at the first match, so every hit with the same ctrl and index must
    // have the listed rectangle.
    for (const Hit& h : r.hits.items)
      if (h.ctrl == c.ctrl && h.index == c.index) {
        EXPECT_EQ(h.rect, c.rect) << static_cast<int>(c.ctrl);
        EXPECT_FALSE(h.drag);
        EXPECT_EQ(h.value2, 0);
        found = true;
      }
    // found catches a control that was never emitted, which the inner loop alone would let pass.
    EXPECT_TRUE(found) << static_cast<int>(c.ctrl);
  }
  // Every knob: a 60 × 66 drag hit carrying value2 = 1 and value 0.
  int knobs = 0;
  for (const Hit& h : r.hits.items) {
    // Source is also a drag Param, but it is a slider, so it is skipped here. Exciter and Quality
    // cells are non-drag, so !h.drag filters them out.
    if (h.ctrl != Ctrl::Param || !h.drag || h.index == kSource) continue;
    ++knobs;
    EXPECT_EQ(h.rect.w, 60);
    EXPECT_EQ(h.rect.h, 66);
    EXPECT_EQ(h.value, 0);
    EXPECT_EQ(h.value2, 1);
  }
  // The count ties this test to the parameter set, so adding or removing a knob changes the 25.
  EXPECT_EQ(knobs, 25);  // every parameter but Source (slider), Body (box), Exciter and Quality (cells)
}

// Non-drag Param hits are cells, and each carries in value the choice a press selects. Exciter
// cells therefore read 0 to 5 and quality cells 0 to 2, in drawing order.
TEST(PanelHits, CellsCarryTheValueThatAPressSets) {
  Recorded r;
  r.draw(*fixtures::make("default"));
  std::vector<float> exciter, quality;
  for (const Hit& h : r.hits.items) {
    if (h.ctrl != Ctrl::Param || h.drag) continue;
    if (h.index == kExciter) exciter.push_back(h.value);
    if (h.index == kQuality) quality.push_back(h.value);
  }
  EXPECT_EQ(exciter, (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(quality, (std::vector<float>{0, 1, 2}));
  // Source is found by index alone, since only one hit has it. It must be a drag with an 84 × 18
  // slider rectangle.
  const auto source = std::find_if(r.hits.items.begin(), r.hits.items.end(),
                                   [](const Hit& h) { return h.ctrl == Ctrl::Param && h.index == kSource; });
  ASSERT_NE(source, r.hits.items.end());
  EXPECT_TRUE(source->drag);
  EXPECT_EQ(source->rect.w, 84);
  EXPECT_EQ(source->rect.h, 18);
}

TEST(PanelHits, KeysWhiteThenBlackWithTheStripGeometry) {
  Recorded r;
  r.draw(*fixtures::make("default"));
  // hitsOf keeps drawing order, so the 29 white keys come first and the 20 black keys follow.
  const auto keys = r.hitsOf(Ctrl::Key);
  ASSERT_EQ(keys.size(), 49u);
  // u is the white-key pitch: the 936-wide strip starting at x = 12, split into 29 keys, about
  // 32.276 each. Each white key is u - 1 wide, leaving a 1 px gap.
  const float u = 936.0f / 29.0f;
  int white = 0;
  for (size_t i = 0; i < 29; ++i) {
    EXPECT_FALSE(isBlackKey(keys[i].index));
    // White key n starts at 12 + n·u, so the third is at 12 + 2 × 32.276 ≈ 76.55.
    EXPECT_NEAR(keys[i].rect.x, 12 + static_cast<float>(white) * u, 1e-3f);
    EXPECT_NEAR(keys[i].rect.w, u - 1, 1e-3f);
    EXPECT_EQ(keys[i].rect.h, 39);
    EXPECT_EQ(keys[i].rect.y, 591);
    if (i > 0) {
      EXPECT_GT(keys[i].index, keys[i - 1].index);
    }
    ++white;
  }
  // The strip runs from note 36 to note 84, four octaves plus a top C. That gives 29 white keys
  // and 20 black ones.
  EXPECT_EQ(keys[0].index, 36);
  EXPECT_EQ(keys[28].index, 84);
  for (size_t i = 29; i < 49; ++i) {
    EXPECT_TRUE(isBlackKey(keys[i].index));
    EXPECT_NEAR(keys[i].rect.w, 0.66f * u, 1e-3f);
    // Black keys are 24.18 high, which is 0.62 of the 39-high white keys.
    EXPECT_NEAR(keys[i].rect.h, 24.18f, 1e-4f);
    if (i > 29) {
      EXPECT_GT(keys[i].index, keys[i - 1].index);
    }
  }
  // C#2 sits 0.66 u into the first white key.
  EXPECT_EQ(keys[29].index, 37);
  // The first black key starts 0.66 u from the strip's left edge, so it overlaps the right part of
  // the first white key.
  EXPECT_NEAR(keys[29].rect.x, 12 + 0.66f * u, 1e-3f);
}

// busyMemory has seven chips, but only the first five get hits. Chip i sits at x = 280 + 126 i, so
// the fifth is at 784 and ends at 902.
TEST(PanelHits, ChipsStopAtFiveAndTheMapKeepsItsPlace) {
  Recorded r;
  PanelState s = fixtures::busyMemory();
  ASSERT_EQ(s.chips.size(), 7u);
  r.draw(s);
  const auto chips = r.hitsOf(Ctrl::InstanceChip);
  ASSERT_EQ(chips.size(), 5u);
  for (size_t i = 0; i < chips.size(); ++i) {
    EXPECT_EQ(chips[i].index, static_cast<int>(i));
    EXPECT_EQ(chips[i].rect, (Rect{280 + 126.0f * static_cast<float>(i), 172, 118, 42}));
  }
  EXPECT_TRUE(r.drewText("CARVING IT RIGHT NOW - 7 INSTANCES ON THIS MACHINE"));
  // The caption's count follows liveInstances, and a count of 1 switches it to the singular
  // INSTANCE.
  s.liveInstances = 1;
  r.draw(s);
  EXPECT_TRUE(r.drewText("CARVING IT RIGHT NOW - 1 INSTANCE ON THIS MACHINE"));
}

TEST(PanelHits, LayoutFollowsMeasuredTextWidths) {
  Recorded r;
  PanelState s = *fixtures::make("default");
  s.trackName = "A rather long track name";
  s.hostTrackName = "";
  r.draw(s);
  // specWidth, with the same canvas and fonts, gives the widths the renderer measured. The
  // expectations therefore follow the font rather than fixed numbers.
  const float w = specWidth(r.vg, r.fonts, Type::trackName, s.trackName);
  const auto box = r.hitsOf(Ctrl::PresetBox);
  ASSERT_EQ(box.size(), 1u);
  // The name hit starts at 12 and is w + 8 wide, ending at w + 20. The preset box starts 8 after
  // that, at w + 28.
  EXPECT_NEAR(box[0].rect.x, w + 28, 1e-3f);
  EXPECT_EQ(r.hitsOf(Ctrl::TrackName)[0].rect, (Rect{12, 344, w + 8, 24}));

  // The host's name adds its note, and the preset box moves past it.
  s.hostTrackName = "Audio 3";
  r.draw(s);
  const float note = specWidth(r.vg, r.fonts, Type::nameSrc, "(DAW: Audio 3)");
  // The host note starts where the box used to be, at w + 28. The box then moves to 8 past the end
  // of the note.
  EXPECT_NEAR(r.hitsOf(Ctrl::PresetBox)[0].rect.x, w + 20 + 8 + note + 8, 1e-3f);

  // Bypass memory sits 10 after the end of the title row.
  constexpr TypeSpec lead{11, 2.2f, true, true, false}, tail{10.5f, 0.63f, false, false, false};
  const float e = 12 + specWidth(r.vg, r.fonts, lead, "The memory") +
                  specWidth(r.vg, r.fonts, tail, "  \xE2\x80\x94 one per machine, shared by every instance, kept between sessions. ") +
                  specWidth(r.vg, r.fonts, tail, "What you play most changes the sound.");
  EXPECT_NEAR(r.hitsOf(Ctrl::BypassMemory)[0].rect.x, e + 10, 1e-3f);

  // Column 2 of the memory band ends at 948 (its title is narrower than the 116 minimum).
  const auto freeze = r.hitsOf(Ctrl::FreezeMemory)[0].rect;
  // 948 is the panel's right margin (960 - 12), which the menus also clamp to.
  EXPECT_NEAR(freeze.x + freeze.w, 948, 1e-3f);
}

// While the track name is being edited, its TrackName hit gives way to one TextField hit. The
// field is 150 × 22 and sits one pixel inside the name's 344 to 368 row.
TEST(PanelHits, TrackNameFieldReplacesTheNameHit) {
  Recorded r;
  r.draw(*fixtures::make("track-name-field"));
  EXPECT_TRUE(r.hitsOf(Ctrl::TrackName).empty());
  const auto field = r.hitsOf(Ctrl::TextField);
  ASSERT_EQ(field.size(), 1u);
  EXPECT_EQ(field[0].rect, (Rect{12, 345, 150, 22}));
}

// The editor's walk: the last hit whose half-open rectangle holds the point.
const Hit* topmost(const HitMap& m, float x, float y) {
  // The walk starts from the back because later hits are drawn over earlier ones. Rectangles are
  // half-open, so a point on a right or bottom edge falls outside that control.
  for (auto it = m.items.rbegin(); it != m.items.rend(); ++it)
    if (it->rect.x <= x && x < it->rect.x + it->rect.w && it->rect.y <= y && y < it->rect.y + it->rect.h) return &*it;
  return nullptr;
}

TEST(PanelHits, TopmostHitWinsWhereControlsOverlap) {
  Recorded r;
  r.draw(*fixtures::make("default"));
  // u is the same key pitch as in the key geometry test.
  const float u = 936.0f / 29.0f;
  struct Case { float x, y; Ctrl ctrl; int index; };
  const Case cases[] = {
      {12 + 0.9f * u, 600, Ctrl::Key, 37},   // C#2 covers the right of C2
      {12 + 0.9f * u, 625, Ctrl::Key, 36},   // below the black key: the white one
      {12 + 0.2f * u, 600, Ctrl::Key, 36},
      {12 + 28 * u + u - 1, 600, Ctrl::NoElement, -1},  // right edge is outside (half-open)
      {12, 591, Ctrl::Key, 36},                          // left and top edges are inside
      {138, 192, Ctrl::Map, -1},
      {950, 650, Ctrl::ResizeGrip, -1},
  };
  // The case at 12 + 28u + u - 1 is the right edge of the last white key, so the half-open test
  // finds no key there.
  for (const Case& c : cases) {
    const Hit* h = topmost(r.hits, c.x, c.y);
    if (c.ctrl == Ctrl::NoElement) {
      EXPECT_EQ(h, nullptr) << c.x << "," << c.y;
      continue;
    }
    ASSERT_NE(h, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(h->ctrl, c.ctrl) << c.x << "," << c.y;
    EXPECT_EQ(h->index, c.index) << c.x << "," << c.y;
  }
  // With the memory menu open, a row wins over its backdrop and a press elsewhere finds the backdrop.
  r.draw(*fixtures::make("memory-menu"));
  // y = 37 + 22 + 11 is the middle of the first memory row: the menu top is at 37 and rows are 22
  // high after a 22-high heading. The row wins because it is emitted after the backdrop.
  EXPECT_EQ(topmost(r.hits, 400, 37 + 22 + 11)->ctrl, Ctrl::MemoryRow);
  // The map lies under the full-canvas backdrop, which comes later in the list, so a press there
  // finds the backdrop.
  EXPECT_EQ(topmost(r.hits, 138, 192)->ctrl, Ctrl::Backdrop);
}

TEST(PanelHits, EachFrameRefillsTheMapAndANullMapDrawsTheSameFrame) {
  const PanelState s = *fixtures::make("preset-menu");
  Recorded r;
  r.draw(s);
  // The first frame's hits and record count are kept, so the second frame can be compared against
  // them.
  const HitMap first = r.hits;
  const auto drawn = r.vg.records().size();
  // A stale hit is pushed in before the second draw. An equal map afterwards shows that drawPanel
  // clears the map instead of appending to it.
  r.hits.items.push_back(Hit{Ctrl::Map, 99, {1, 2, 3, 4}, false, 0, 0});  // left over from elsewhere
  r.draw(s);
  EXPECT_EQ(r.hits, first);  // cleared, then the same hits again
  // This starts a frame the same way Recorded::draw does, but passes nullptr as the map. An equal
  // record count shows that leaving out the map changes nothing that is drawn.
  r.vg.beginFrame(960, 660);
  drawPanel(r.vg, r.fonts, s, nullptr);
  EXPECT_EQ(r.vg.records().size(), drawn);
}

// Every fixture must give the same hit map at scale 1 and scale 2, so hits stay in 960 × 660 units
// whatever the pixel scale. The non-empty check stops two empty maps from passing.
TEST(PanelHits, SameHitMapAtEveryScale) {
  for (const std::string& name : fixtures::names()) {
    PanelRenderer one, two;
    const PanelState s = *fixtures::make(name);
    one.render(s, 1);
    two.render(s, 2);
    ASSERT_FALSE(one.hits().items.empty()) << name << ": no hits to compare";
    EXPECT_EQ(one.hits(), two.hits()) << name;
  }
}

}  // namespace
}  // namespace qlui::testing
