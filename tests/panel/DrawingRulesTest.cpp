// Drawing rules observed through the recording canvas: what is drawn, with which state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PanelTestSupport.h"
#include "editor/fixtures/PanelFixtures.h"
#include "panel/KeyboardStrip.h"
#include "panel/MemoryMap.h"

namespace qlui::testing {
namespace {

using quillimore::gfx::LineCap;
using quillimore::gfx::Paint;

// Extends FrameFixture with a helper that draws one knob and keeps only the strokes made of a
// single Arc call, so tests can read the track and value arcs apart from the pointer and the
// label.
struct KnobFixture : FrameFixture {
  // Strokes of arcs around the knob centre (30 + 100, 32 + 100), in drawing order.
  std::vector<DrawRecord> knobArcs(int param, bool warn) {
    draw::Frame f = frame();
    draw::drawParamKnob(f, 100, 100, param, warn);
    std::vector<DrawRecord> out;
    // The pointer is a MoveTo plus LineTo stroke, so the one-Arc filter leaves it out and keeps
    // arcs in drawing order.
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Stroke && r.calls.size() == 1 && r.calls[0].kind == PathCall::Arc) out.push_back(r);
    return out;
  }
};

TEST_F(KnobFixture, ValueArcFromTheStartAngleOnlyAboveAThousandth) {
  struct Case { float v; bool arc; float end; };
  // Expected end angle is −3.8397243 + 4.537856 × v. At 0.001 no arc is expected because only
  // values strictly above a thousandth get one. At 7 the end is −3.8397243 + 4.537856 = 0.6981318,
  // the same as v = 1, so larger values are clamped. At −3 there is likewise no arc.
  const Case cases[] = {
      {0, false, 0},
      {0.001f, false, 0},
      {-3, false, 0},
      {0.5f, true, 4.537856f * 0.5f - 3.8397243f},
      {1, true, 4.537856f - 3.8397243f},
      {7, true, 0.6981318f},
  };
  for (const Case& c : cases) {
    st.paramNorm[kDamper] = c.v;
    const auto arcs = knobArcs(kDamper, false);
    // The track arc is drawn for every value; the value arc, when present, is the second
    // single-arc stroke.
    ASSERT_EQ(arcs.size(), c.arc ? 2u : 1u) << c.v;
    // Track arc: radius 17 × 21/22, width 3, round caps.
    EXPECT_NEAR(arcs[0].calls[0].a[2], 16.227272f, 1e-4f);
    // a[3] is the start angle; the value arc's end angle is read from a[4] below.
    EXPECT_NEAR(arcs[0].calls[0].a[3], -3.8397243f, 1e-6f);
    EXPECT_EQ(arcs[0].state.strokeWidth, 3);
    EXPECT_EQ(arcs[0].state.cap, LineCap::Round);
    if (!c.arc) continue;
    // Only the end angle depends on the value, so this one check covers the sweep.
    EXPECT_NEAR(arcs[1].calls[0].a[4], c.end, 1e-5f) << c.v;
    // Width and caps carried over from the track arc.
    EXPECT_EQ(arcs[1].state.strokeWidth, 3);
    EXPECT_EQ(arcs[1].state.cap, LineCap::Round);
    // With warn false the value arc is drawn in colOld.
    EXPECT_EQ(arcs[1].state.stroke, Paint::solid(colOld()));
  }
}

TEST_F(KnobFixture, PointerSitsAtTheValueAngleEvenWithoutAnArc) {
  struct Case { float v; float angle; };
  const Case cases[] = {
      {-3, -3.8397243f},
      {0.001f, 4.537856f * 0.001f - 3.8397243f},  // no value arc, but the pointer has moved
      {0.5f, 4.537856f * 0.5f - 3.8397243f},
      {7, 0.6981318f},
  };
  // The expected angles follow the same clamp as the arc: −3 sits at the start angle and 7 at
  // 0.6981318.
  for (const Case& c : cases) {
    st.paramNorm[kCutoff] = c.v;
    draw::Frame f = frame();
    draw::drawParamKnob(f, 100, 100, kCutoff, false);
    int pointers = 0;
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Stroke && r.calls.size() == 2 && r.calls[0].kind == PathCall::MoveTo &&
          r.calls[1].kind == PathCall::LineTo) {
        ++pointers;
        // The centre is the fixture's frame offset (30, 32) plus the knob origin (100, 100).
        const float cx = 130, cy = 132;
        // The pointer runs along the value angle from radius 6.681818 (7 × 21/22) out to the track
        // radius 16.227272.
        EXPECT_NEAR(r.calls[0].a[0], cx + 6.681818f * std::cos(c.angle), 1e-4f) << c.v;
        EXPECT_NEAR(r.calls[0].a[1], cy + 6.681818f * std::sin(c.angle), 1e-4f) << c.v;
        EXPECT_NEAR(r.calls[1].a[0], cx + 16.227272f * std::cos(c.angle), 1e-4f) << c.v;
        EXPECT_NEAR(r.calls[1].a[1], cy + 16.227272f * std::sin(c.angle), 1e-4f) << c.v;
        EXPECT_EQ(r.state.stroke, Paint::solid(colInk()));
        EXPECT_EQ(r.state.strokeWidth, 1.8f);
      }
    // There is exactly one pointer per knob, including at 0.001, where no value arc is drawn.
    EXPECT_EQ(pointers, 1) << c.v;
    // The hit: the whole 60 × 66 cell, dragged.
    ASSERT_EQ(hits.items.size(), 1u);
    EXPECT_EQ(hits.items[0], (Hit{Ctrl::Param, kCutoff, {100, 100, 60, 66}, true, 0, 1}));
  }
}

TEST_F(KnobFixture, WarnTurnsTheValueArcToDanger) {
  st.paramNorm[kInharm] = 0.5f;
  // With warn set, the same value arc switches from colOld to colDanger.
  EXPECT_EQ(knobArcs(kInharm, true)[1].state.stroke, Paint::solid(colDanger()));
  // In the track band, Inharm warns strictly above 0.62.
  Recorded r;
  // The pair brackets the boundary: 0.62 must not warn, while 0.6201 must.
  for (float v : {0.62f, 0.6201f}) {
    // Each pass starts from the default fixture, so Inharm is the only value that differs between
    // the two draws.
    PanelState s = *fixtures::make("default");
    s.paramNorm[kInharm] = v;
    r.draw(s);
    int danger = 0;
    for (const auto& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Stroke && rec.state.stroke == Paint::solid(colDanger()) && rec.calls.size() == 1 &&
          rec.calls[0].kind == PathCall::Arc)
        ++danger;
    // The boundary is exclusive: exactly one danger arc above 0.62 and none at it.
    EXPECT_EQ(danger, v > 0.62f ? 1 : 0) << v;
  }
}

TEST(KnobLabel, HoverAndLfoPairGreying) {
  struct Case { int param; float rate, amt; Ctrl hover; int hoverIndex; Colour expect; };
  // LFO Rate greys to faint when LFO Amt is 0, and LFO Amt greys when Rate is 0. Hovering the knob
  // itself gives ink even when it would be greyed. Imprint shows colOld even while another knob is
  // hovered. A Key hover with a matching index does not count as hovering the Cutoff knob.
  const Case cases[] = {
      {kLfoRate, 0.5f, 0, Ctrl::NoElement, -1, colFaint()},
      {kLfoRate, 0.5f, 0.2f, Ctrl::NoElement, -1, colDim()},
      {kLfoAmt, 0, 0.3f, Ctrl::NoElement, -1, colFaint()},
      {kLfoAmt, 0.1f, 0.3f, Ctrl::NoElement, -1, colDim()},
      {kLfoAmt, 0, 0, Ctrl::Param, kLfoAmt, colInk()},
      {kImprint, 0, 0, Ctrl::NoElement, -1, colOld()},
      {kSympathy, 0, 0, Ctrl::Param, kImprint, colOld()},  // another knob hovered
      {kCutoff, 0, 0, Ctrl::Param, kCutoff, colInk()},
      {kCutoff, 0, 0, Ctrl::Key, kCutoff, colDim()},
  };
  for (const Case& c : cases) {
    // A default PanelState with only the LFO pair and the hover set, so no other value affects the
    // colour.
    PanelState s;
    s.paramNorm[kLfoRate] = c.rate;
    s.paramNorm[kLfoAmt] = c.amt;
    s.hoverCtrl = c.hover;
    s.hoverIndex = c.hoverIndex;
    EXPECT_EQ(draw::knobLabelColour(s, c.param), c.expect) << c.param;
  }
}

TEST(MapChords, ThresholdLimitAndOrder) {
  // w[r][k] is the weight for row r at interval k, and the chord runs from r to (r + k) mod 12.
  std::array<std::array<float, 12>, 12> w{}, age{};
  w[0][0] = 5;      // a repeated note: never a chord
  w[1][3] = 0.05f;  // exactly at the threshold: no chord
  w[2][4] = 0.06f;
  // Only w[2][4] counts here, giving a chord from 2 to 6.
  EXPECT_EQ(collectChords(w, age).size(), 1u);
  EXPECT_EQ(collectChords(w, age)[0].from, 2);
  EXPECT_EQ(collectChords(w, age)[0].to, 6);
  w[11][5] = 0.3f;
  // The new 0.3 chord is heavier than the 0.06 one, so it sorts after it, at index 1.
  EXPECT_EQ(collectChords(w, age)[1].to, 4);  // (11 + 5) mod 12
  // Every row gets 11 intervals, 132 distinct weights from 0.11 to 1.42; the repeated-note weight
  // w[0][0] = 5 still stays out.
  for (int r = 0; r < 12; ++r)
    for (int k = 1; k < 12; ++k) w[static_cast<size_t>(r)][static_cast<size_t>(k)] = 0.1f + 0.01f * static_cast<float>(r * 11 + k);
  const auto c = collectChords(w, age);
  // The result is capped at 24 chords, keeping the heaviest.
  ASSERT_EQ(c.size(), 24u);
  for (size_t i = 1; i < c.size(); ++i) EXPECT_LE(c[i - 1].weight, c[i].weight);
  EXPECT_FLOAT_EQ(c.back().weight, 0.1f + 0.01f * (11 * 11 + 11));  // the heaviest drawn last
  // The lightest chord kept is the 24th heaviest, index 121 + 11 − 23 = 109, with weight 1.19.
  EXPECT_GE(c.front().weight, 0.1f + 0.01f * (11 * 11 + 11 - 23) - 1e-5f);
}

TEST(MapDrawing, WedgesCarvedEdgesSnapshotAndCentreText) {
  Recorded r;
  PanelState s = *fixtures::make("default");
  s.rowIntensity[0] = 0.5f;      // C at position 0: carved
  s.rowIntensity[7] = 0.005f;    // G: too little for an edge
  r.draw(s);
  int wedges = 0, outerAt81 = 0, snapshotDashes = 0;
  for (const auto& rec : r.vg.records()) {
    // A wedge is a three-call radial fill whose arcs differ in radius and whose inner radius is
    // 54.
    if (rec.kind == DrawRecord::Kind::Fill && rec.calls.size() == 3 && rec.calls[0].kind == PathCall::Arc &&
        rec.calls[0].a[2] != rec.calls[1].a[2] && rec.state.fill.kind == Paint::Kind::Radial && rec.calls[1].a[2] == 54) {
      ++wedges;
      if (std::fabs(rec.calls[0].a[2] - 81) < 1e-4f) ++outerAt81;
    }
    // The snapshot outline appears as 20-call strokes, and none are drawn while hasSnapshot is
    // false.
    if (rec.kind == DrawRecord::Kind::Stroke && rec.calls.size() == 20) ++snapshotDashes;
  }
  // One wedge is drawn for each of the 12 pitch classes, carved or not.
  EXPECT_EQ(wedges, 12);
  EXPECT_EQ(outerAt81, 1);  // 97 − 32 × 0.5
  EXPECT_EQ(snapshotDashes, 0);
  // Exactly one carved edge stroke of width 2 (for C); G at 0.005 gets none.
  int edges = 0;
  for (const auto& rec : r.vg.records())
    if (rec.kind == DrawRecord::Kind::Stroke && rec.state.strokeWidth == 2 && rec.calls.size() == 1 &&
        rec.calls[0].kind == PathCall::Arc && std::fabs(rec.calls[0].a[2] - 81) < 1e-4f)
      ++edges;
  EXPECT_EQ(edges, 1);
  // With no snapshot and nothing carved, the centre shows the listening text.
  EXPECT_TRUE(r.drewText("LISTENING"));
  EXPECT_TRUE(r.drewText("NOTHING CARVED"));

  // Turning on the snapshot and clearing nothingCarved switches the centre to the worn percentage
  // and the touched count.
  s.hasSnapshot = true;
  s.nothingCarved = false;
  r.draw(s);
  snapshotDashes = 0;
  for (const auto& rec : r.vg.records())
    if (rec.kind == DrawRecord::Kind::Stroke && rec.calls.size() == 20 && rec.calls[0].kind == PathCall::MoveTo) ++snapshotDashes;
  // One 20-call dashed outline is drawn per pitch class.
  EXPECT_EQ(snapshotDashes, 12);
  EXPECT_FALSE(r.drewText("LISTENING"));
  EXPECT_TRUE(r.drewText("4%"));  // (0.5 + 0.005) / 12 × 100 = 4.2 → 4
  EXPECT_TRUE(r.drewText("WORN"));
  // G's 0.005 adds to the percentage but does not count as touched, so only C makes up the 1/12.
  EXPECT_TRUE(r.drewText("1/12 TOUCHED"));
}

TEST(HeaderDrawing, PlayedTimeNoteAndNameClip) {
  struct Case { double seconds; const char* expect; };
  // 75.9 s shows as 1:15, so seconds are truncated, and 3600 s stays 60:00 with no hours field.
  // 1e300 shows 33333333:20, which is 33333333 × 60 + 20 = 2,000,000,000 seconds, so large times
  // are capped. At 0.5 s no note is drawn.
  const Case cases[] = {{0.5, nullptr}, {75.9, "+1:15 yours"}, {3600, "+60:00 yours"}, {1e300, "+33333333:20 yours"}};
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.playedSeconds = c.seconds;
    r.draw(s);
    bool any = false;
    for (const auto& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Text && rec.text.find("yours") != std::string::npos) {
        any = true;
        if (c.expect) {
          EXPECT_EQ(rec.text, c.expect);
        }
        // Drawn inside the memory-name clip, after the name.
        EXPECT_TRUE(rec.state.scissored);
        EXPECT_EQ(rec.state.scissor, (quillimore::gfx::Rect{514, 9, 124, 26}));
        // The note starts 9 past the clip's left edge plus the width of the memory name, so it
        // follows the name directly.
        EXPECT_NEAR(rec.x, 523 + specWidth(r.vg, r.fonts, Type::presetName, s.memoryName), 1e-3f);
      }
    // The note appears only when a text is expected, so 0.5 s draws nothing containing "yours".
    EXPECT_EQ(any, c.expect != nullptr) << c.seconds;
  }
  // The name is drawn clipped, and the clip ends with the restore.
  Recorded r;
  r.draw(PanelState{});
  const auto name = r.texts("Untouched");
  ASSERT_EQ(name.size(), 2u);
  EXPECT_TRUE(name[0].state.scissored);
  // The MEMORY label sits outside the clip.
  EXPECT_FALSE(r.texts("MEMORY")[0].state.scissored);
  bool restoredAfter = false;
  // This keeps the state of the last Restore after the first record, which must leave scissoring
  // off.
  for (size_t i = 0; i < r.vg.records().size(); ++i)
    if (r.vg.records()[i].kind == DrawRecord::Kind::Restore && i > 0) restoredAfter = !r.vg.records()[i].state.scissored;
  EXPECT_TRUE(restoredAfter);
}

TEST(KeyboardDrawing, HeldKeyColourAndPressureNumber) {
  struct Case { float pressure, held; bool percent; int g, b; float alpha; const char* number; };
  // With held at 0 the green and blue channels are 212 and 158; at held 1.2 they are 186 and 92;
  // held 0.6 lands halfway at 199 and 125. Alpha is 0.22 + 0.58 × pressure. The number is
  // round(pressure × 127), or pressure × 100 when percent is set. Pressure and held are both
  // clamped to 0..1.2 and 0..1.
  const Case cases[] = {
      {0.5f, 0, false, 212, 158, 0.22f + 0.29f, "64"},
      {1, 1.2f, false, 186, 92, 0.8f, "127"},
      {3, 9, true, 186, 92, 0.8f, "100"},     // clamped
      {-1, -5, true, 212, 158, 0.22f, "0"},   // clamped
      {0.5f, 0.6f, true, 199, 125, 0.51f, "50"},
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    // Two entries for note 60 must still yield one fill, and the number comes from the first.
    s.heldKeys = {{60, c.pressure, c.held, c.percent}, {60, 0.1f, 0, false}};  // the later duplicate is ignored
    r.draw(s);
    const KeyGeometry g = keyGeometry(60);
    int fills = 0;
    // The key's fill is found by its x and height and by a red channel of 1.0.
    for (const auto& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Fill && rec.calls.size() == 1 && rec.calls[0].kind == PathCall::Rect &&
          rec.calls[0].a[0] == g.x && rec.calls[0].a[3] == g.h && rec.state.fill.inner.r == 1.0f) {
        ++fills;
        EXPECT_EQ(rec.state.fill.inner.withAlpha(1), Colour::rgba8(255, c.g, c.b)) << c.pressure;
        EXPECT_NEAR(rec.state.fill.inner.a, c.alpha, 1e-5f) << c.pressure;
      }
    EXPECT_EQ(fills, 1) << c.pressure;
    EXPECT_EQ(r.texts(c.number).size(), 2u) << c.pressure;
  }
}

TEST(KeyboardDrawing, TrackedNoteHighlightOnlyWithoutAHeldVoice) {
  for (bool heldToo : {false, true}) {
    Recorded r;
    PanelState s;
    s.trackedNote = 62;
    if (heldToo) s.heldKeys = {{62, 0.5f, 0, false}};
    r.draw(s);
    int amber = 0;
    for (const auto& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Fill && rec.state.fill == Paint::solid(colFresh().withAlpha(0.34f))) ++amber;
    // The amber highlight marks the tracked note only when no voice is holding that key.
    EXPECT_EQ(amber, heldToo ? 0 : 1);
  }
  // A voice outside the keyboard draws nothing.
  Recorded r;
  PanelState s;
  // Notes 20 and 100 lie outside the keyboard's range, so even at full pressure no "127" is drawn.
  s.heldKeys = {{20, 1, 1, false}, {100, 1, 1, false}};
  r.draw(s);
  EXPECT_FALSE(r.drewText("127"));
}

TEST(KeyboardDrawing, CaptionFallsBackToEnglishAndEndsAt948) {
  // 0 is English, while 7 and −3 are out of range and must fall back to it.
  for (int lang : {0, 7, -3}) {
    Recorded r;
    PanelState s;
    s.language = lang;
    r.draw(s);
    const char* pieces[4] = {"HOLD TWO NOTES - ", "THE INTERVAL IS WHAT GETS CARVED",
                             " \xC2\xB7 HIGHER ON THE KEY = HARDER \xC2\xB7 ", "DRAG WHILE HOLDING TO LEAN ON IT"};
    // x carries the end of each piece, and the next piece must start exactly there.
    float x = 0;
    for (int i = 0; i < 4; ++i) {
      const auto t = r.texts(pieces[i]);
      ASSERT_EQ(t.size(), 2u) << lang << " " << i;
      if (i > 0) {
        EXPECT_NEAR(t[0].x, x, 1e-3f);
      }
      x = t[0].x + specWidth(r.vg, r.fonts, TypeSpec{8.5f, 1.02f, true, false, false}, pieces[i]);
    }
    // The caption's last glyph spacing counts into its width, so it ends exactly at 948.
    EXPECT_NEAR(x, 948, 1e-2f) << lang;
  }
}

TEST(FooterDrawing, LanguageChipAndHover) {
  struct Case { int lang; const char* code; };
  // 5 maps to PT; 6 and −1 fall back to EN.
  const Case cases[] = {{0, "EN"}, {1, "FR"}, {5, "PT"}, {6, "EN"}, {-1, "EN"}};
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.language = c.lang;
    s.hoverCtrl = Ctrl::Language;
    r.draw(s);
    const auto t = r.texts(c.code);
    ASSERT_FALSE(t.empty()) << c.lang;
    // The last matching text is the chip, which turns ink while the language control is hovered.
    EXPECT_EQ(t.back().state.fill, Paint::solid(colInk()));
  }
}

TEST(PanelRobustness, OutOfRangeValuesAreClampedNotTrusted) {
  Recorded r;
  PanelState s = fixtures::busyMemory();
  // Every index, count and float here is out of range or non-finite, and the draw must still
  // finish.
  s.selectedPc = 99;
  s.language = 1000;
  s.body = -7;
  s.quality = 42;
  s.exciter = 9;
  s.presetCategory = -4;
  s.tourVisible = true;
  s.tourStep = 500;
  s.playedSeconds = -1e308;
  s.fieldKind = PanelState::kTrackName;
  s.fieldCaret = 1 << 30;
  s.fieldSelStart = -50;
  s.fieldSelEnd = 1 << 30;
  s.paramNorm.fill(std::nanf(""));
  s.rowIntensity[3] = std::nanf("");
  s.cartWeight[2][5] = std::numeric_limits<float>::infinity();
  s.chips[0].share = std::nanf("");
  s.heldKeys = {{60, std::nanf(""), std::nanf(""), false}};
  s.presetMenuOpen = s.memoryMenuOpen = s.bodyMenuOpen = true;
  r.draw(s);
  EXPECT_TRUE(r.drewText("B - WHAT ITS TIMBRE IS MADE OF"));  // selected pitch class clamped to 11
  // Hits are still registered despite the bad input.
  EXPECT_FALSE(r.hits.items.empty());
  // The quality cell ×8 is the selected one: it is drawn in the selection colour.
  const auto x8 = r.texts("\xC3\x97" "8");
  ASSERT_FALSE(x8.empty());
  EXPECT_EQ(x8.back().state.fill, Paint::solid(colOld()));
}

}  // namespace
}  // namespace qlui::testing
