// Rules of the track band, the memory map and the keyboard strip, through the recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "PanelTestSupport.h"
#include "panel/KeyboardStrip.h"
#include "panel/MemoryMap.h"
#include "panel/SharedTables.h"

namespace qlui::testing {
namespace {

using quillimore::gfx::Paint;
constexpr float kPi = std::numbers::pi_v<float>;

// Gives the first recorded text draw exactly equal to s, or nullopt when that text was never
// drawn.
std::optional<DrawRecord> firstText(const Recorded& r, const std::string& s) {
  const auto t = r.texts(s);
  return t.empty() ? std::nullopt : std::optional<DrawRecord>(t[0]);
}

TEST(TrackBandRules, PresetNameEditedMarkAndLastProgram) {
  struct Case { std::string preset; bool edited; int program; bool flash; const char* shown; Colour ink; bool editedMark; const char* pc; Colour pcInk; };
  // The case with no program (-1) shows the placeholder string in faint ink. Program 12 with the
  // flash set shows in fresh ink. Program 0 without the flash shows "0" faint.
  const Case cases[] = {
      {"Init", false, -1, false, "Init", colInk(), false, "\xE2\x80\x94", colFaint()},
      {"Init", true, 12, true, "Init", colInk(), true, "12", colFresh()},
      {"", true, 0, false, "No preset", colDim(), false, "0", colFaint()},  // never "edited" without a name
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.presetName = c.preset;
    s.presetEdited = c.edited;
    s.lastProgram = c.program;
    s.programFlash = c.flash;
    r.draw(s);
    // All expected positions are measured from the preset box's left edge. The name is drawn 54 to
    // its right.
    const float px = r.hitsOf(Ctrl::PresetBox)[0].rect.x;
    const auto name = firstText(r, c.shown);
    ASSERT_TRUE(name) << c.shown;
    EXPECT_NEAR(name->x, px + 54, 1e-3f);
    EXPECT_EQ(name->state.fill.inner, c.ink);
    const auto mark = firstText(r, "edited");
    ASSERT_EQ(mark.has_value(), c.editedMark) << c.preset;
    if (mark) {
      // The mark follows the name: 60 past the box edge plus the name's measured width in the
      // presetName type.
      EXPECT_NEAR(mark->x, px + 60 + specWidth(r.vg, r.fonts, Type::presetName, c.preset), 1e-3f);
    }
    const auto pc = firstText(r, c.pc);
    ASSERT_TRUE(pc) << c.pc;
    EXPECT_EQ(pc->state.fill.inner, c.pcInk) << c.pc;
  }
}

TEST(TrackBandRules, HostNameNoteAndTheFlowOfTheTopRow) {
  struct Case { std::string track, host; bool field; bool note; };
  // The note appears only when the host name is non-empty and differs from the track name.
  const Case cases[] = {
      {"Quillimore", "", false, false},
      {"Quillimore", "Quillimore", false, false},  // equal to the shown name
      {"Quillimore", "Audio 3", false, true},
      {"A very long track name for a very long song indeed", "Audio 3", false, true},
      {"Quillimore", "Audio 3", true, true},        // while editing, the note starts after the field
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.trackName = c.track;
    s.hostTrackName = c.host;
    if (c.field) s.fieldKind = PanelState::kTrackName;
    r.draw(s);
    // n is where the note starts: a fixed 170 while the track name field is open, otherwise the
    // measured name width plus 20.
    const float n = c.field ? 170 : specWidth(r.vg, r.fonts, Type::trackName, c.track) + 20;
    const std::string text = "(DAW: " + c.host + ")";
    const auto note = firstText(r, text);
    ASSERT_EQ(note.has_value(), c.note) << c.track << " / " << c.host;
    // The preset box follows the note when there is one: n + 8 + note width + 8. Without a note it
    // sits at n + 8.
    const float px = c.note ? n + 8 + specWidth(r.vg, r.fonts, Type::nameSrc, text) + 8 : n + 8;
    if (note) {
      EXPECT_NEAR(note->x, n, 1e-3f);
    }
    EXPECT_NEAR(r.hitsOf(Ctrl::PresetBox)[0].rect.x, px, 1e-3f) << c.track;
    // The arrows and the program-change control keep fixed offsets of 174, 194 and 244 from the
    // box, so the whole group moves with it.
    EXPECT_NEAR(r.hitsOf(Ctrl::PresetPrev)[0].rect.x, px + 174, 1e-3f);
    EXPECT_NEAR(r.hitsOf(Ctrl::PresetNext)[0].rect.x, px + 194, 1e-3f);
    const auto pc = r.hitsOf(Ctrl::ProgramChange);
    ASSERT_EQ(pc.size(), 2u);
    EXPECT_NEAR(pc[0].rect.x, px + 244, 1e-3f);
    // The quality group stays at the right end whatever the name pushes.
    int quality = 0;
    for (const Hit& h : r.hits.items)
      if (h.ctrl == Ctrl::Param && h.index == kQuality) {
        // Each of the three quality hits sits at 864 + 27.333334 times its value, which does not
        // depend on the name.
        EXPECT_NEAR(h.rect.x, 864 + 27.333334f * h.value, 1e-3f);
        ++quality;
      }
    EXPECT_EQ(quality, 3);
  }
}

TEST(TrackBandRules, SourceThumbExciterCellsAndBodyName) {
  struct Case { float source; int exciter; int body; float thumb; int selectedCells; int bodyShown; };
  // The thumb offset from sx is 42 + 76 × the source clamped to 0..1. For example, 0.5 gives 80
  // and both 1 and 9 give 118. Exciter 5 selects a cell but 6 and -1 select none, and the body is
  // clamped, so -7 shows 0 and 42 shows 10.
  const Case cases[] = {
      {0.5f, 2, 3, 80, 1, 3},
      {-2, -1, -7, 42, 0, 0},   // pinned to the left end; no exciter cell; the first body
      {9, 6, 42, 118, 0, 10},   // pinned to the right end; the last body
      {1, 5, 10, 118, 1, 10},
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.paramNorm[kSource] = c.source;
    s.exciter = c.exciter;
    s.body = c.body;
    r.draw(s);
    Rect source{};
    for (const Hit& h : r.hits.items)
      if (h.ctrl == Ctrl::Param && h.index == kSource) source = h.rect;
    // The source hit starts 42 past sx, so sx is taken back from the hit.
    const float sx = source.x - 42;
    int thumbs = 0, selected = 0;
    for (const DrawRecord& rec : r.vg.records()) {
      if (rec.kind != DrawRecord::Kind::Fill || rec.calls.size() != 1 || rec.calls[0].kind != PathCall::RoundedRect) continue;
      const float* a = rec.calls[0].a;
      // The thumb is recognised as the single rounded rect at y 459 that is 8 wide and 14 high.
      if (a[1] == 459 && a[2] == 8 && a[3] == 14) {
        ++thumbs;
        EXPECT_NEAR(a[0], sx + c.thumb, 1e-3f) << c.source;
      }
      // A selected exciter cell is a rounded rect about 44.67 wide and 20 high.
      if (std::fabs(a[2] - 44.666668f) < 1e-4f && a[3] == 20) ++selected;
    }
    EXPECT_EQ(thumbs, 1);
    EXPECT_EQ(selected, c.selectedCells) << c.exciter;
    // The case expectations assume body indices 0 to 10, so the name check runs only when the
    // shared table has exactly 11 bodies.
    if (shared::bodyCount() == 11) {
      const auto name = firstText(r, shared::bodyName(c.bodyShown));
      ASSERT_TRUE(name) << c.body;
      EXPECT_NEAR(name->x, r.hitsOf(Ctrl::BodyBox)[0].rect.x + 7, 1e-3f);
    }
  }
}

using TrackBandFrame = FrameFixture;

TEST_F(TrackBandFrame, BothMenuAnchorsAreWrittenOnEveryCall) {
  draw::Frame f = frame();
  // Both rects start at -1, so an anchor the call failed to write would fail the checks below.
  Rect preset{-1, -1, -1, -1}, body{-1, -1, -1, -1};
  draw::drawBandB(f, Layout960{}.bandB, preset, body);
  EXPECT_EQ(preset.y, 345);
  EXPECT_EQ(preset.w, 168);
  EXPECT_EQ(preset.h, 22);
  EXPECT_EQ(body.y, 516);
  EXPECT_EQ(body.w, 96);
  EXPECT_EQ(body.h, 24);
  int presetHits = 0, bodyHits = 0;
  // Each anchor must equal exactly one hit of its control.
  for (const Hit& h : hits.items) {
    if (h.ctrl == Ctrl::PresetBox) {
      ++presetHits;
      EXPECT_EQ(h.rect, preset);
    }
    if (h.ctrl == Ctrl::BodyBox) {
      ++bodyHits;
      EXPECT_EQ(h.rect, body);
    }
  }
  EXPECT_EQ(presetHits, 1);
  EXPECT_EQ(bodyHits, 1);
}

using MemoryBandFrame = FrameFixture;

// Every control of both bands where its column and cluster put it.
TEST_F(MemoryBandFrame, ControlsSitInTheirColumnsAndClusters) {
  draw::Frame f = frame();
  const std::string_view aTitles[3] = {"FORGETTING", "WHAT CARVES", "THIS PROJECT"};
  const float aMin[3] = {176, 258, 116};
  const draw::Columns a = draw::layoutColumns(f, aTitles, aMin, 280, 948);
  const std::string_view upTitles[3] = {"MEMORY AMOUNT - HOW MUCH THIS TRACK READS", "EXCITER - WHAT SETS THE BODY IN MOTION",
                                        "VOICE & OUT"};
  const float upMin[3] = {188, 390, 180};
  const draw::Columns up = draw::layoutColumns(f, upTitles, upMin, 12, 948);
  const std::string_view lowTitles[3] = {"BODY - WHAT RINGS", "FILTER", "EFFECTS"};
  const float lowMin[3] = {342, 300, 240};
  const draw::Columns low = draw::layoutColumns(f, lowTitles, lowMin, 12, 948);
  // Gives the left edge of a cluster of the given width centred in column i: x + (w - cluster) /
  // 2.
  auto left = [](const draw::Columns& c, int i, float cluster) { return c.x[i] + (c.w[i] - cluster) / 2; };
  const float mx = left(up, 0, 188), sx = left(up, 0, 172), ex = left(up, 1, 390), vx = left(up, 2, 180);
  const float bx = left(low, 0, 342), fx = left(low, 1, 300), efx = left(low, 2, 240);

  struct Case { Ctrl ctrl; int index; float value; Rect rect; };
  // Exciter cells are 46.666668 wide, three to a row. Index 2 ends the first row at ex + 2·cell,
  // and index 4 is the second cell of the row below, at y 421.
  const float cell = 46.666668f;
  const Case cases[] = {
      {Ctrl::Param, kForget, 0, {a.x[0], 80, 60, 66}},
      {Ctrl::Param, kEngrave, 0, {a.x[1], 80, 60, 66}},
      {Ctrl::PressureSource, 0, 0, {a.x[1] + 68, 82, 95, 22}},
      {Ctrl::PressureSource, 1, 0, {a.x[1] + 163, 82, 95, 22}},
      {Ctrl::FreezeMemory, -1, 0, {a.x[2], 80, 116, 22}},
      {Ctrl::ClearMemory, -1, 0, {a.x[2], 118, 116, 19}},
      {Ctrl::Param, kImprint, 0, {mx, 389, 60, 66}},
      {Ctrl::Param, kBare, 0, {mx + 64, 389, 60, 66}},
      {Ctrl::Param, kCarve, 0, {mx + 128, 389, 60, 66}},
      {Ctrl::Param, kSource, 0, {sx + 42, 457, 84, 18}},
      {Ctrl::Param, kExciter, 0, {ex, 399, cell, 22}},
      {Ctrl::Param, kExciter, 2, {ex + 2 * cell, 399, cell, 22}},
      {Ctrl::Param, kExciter, 4, {ex + cell, 421, cell, 22}},
      {Ctrl::Param, kAttack, 0, {ex + 150, 389, 60, 66}},
      {Ctrl::Param, kRelease, 0, {ex + 330, 389, 60, 66}},
      {Ctrl::Param, kGlide, 0, {vx, 389, 60, 66}},
      {Ctrl::Param, kLevel, 0, {vx + 120, 389, 60, 66}},
      {Ctrl::BodyBox, -1, 0, {bx, 516, 96, 24}},
      {Ctrl::Param, kBodyDecay, 0, {bx + 102, 504, 60, 66}},
      {Ctrl::Param, kSympathy, 0, {bx + 282, 504, 60, 66}},
      {Ctrl::Param, kCutoff, 0, {fx, 504, 60, 66}},
      {Ctrl::Param, kLfoAmt, 0, {fx + 240, 504, 60, 66}},
      {Ctrl::Param, kDelay, 0, {efx, 504, 60, 66}},
      {Ctrl::Param, kVerbMix, 0, {efx + 180, 504, 60, 66}},
  };
  Recorded r;
  r.draw(PanelState{});
  for (const Case& c : cases) {
    int found = 0;
    for (const Hit& h : r.hits.items)
      if (h.ctrl == c.ctrl && h.index == c.index && (c.ctrl != Ctrl::Param || c.index != kExciter || h.value == c.value)) {
        ++found;
        EXPECT_NEAR(h.rect.x, c.rect.x, 1e-3f) << static_cast<int>(c.ctrl) << " " << c.index;
        EXPECT_NEAR(h.rect.y, c.rect.y, 1e-3f) << static_cast<int>(c.ctrl) << " " << c.index;
        EXPECT_NEAR(h.rect.w, c.rect.w, 1e-3f) << static_cast<int>(c.ctrl) << " " << c.index;
        EXPECT_NEAR(h.rect.h, c.rect.h, 1e-3f) << static_cast<int>(c.ctrl) << " " << c.index;
      }
    // A control drawn twice, or not at all, fails here.
    EXPECT_EQ(found, 1) << static_cast<int>(c.ctrl) << " " << c.index;
  }
}

TEST_F(MemoryBandFrame, ColumnsAlwaysEndAtTheRightEdge) {
  draw::Frame f = frame();
  const float minimum[3] = {176, 258, 116};
  struct Case { std::string_view titles[3]; bool overlap; };
  const Case cases[] = {
      {{"FORGETTING", "WHAT CARVES", "THIS PROJECT"}, false},  // the minimums hold: g = (666 - 550) / 4
      {{"A TITLE FAR TOO LONG TO FIT ITS COLUMN IN ANY WAY AT ALL",
        "ANOTHER TITLE FAR TOO LONG TO FIT ITS COLUMN IN ANY WAY", "AND A THIRD ONE THAT IS EVEN LONGER THAN BOTH OF THEM"},
       true},
  };
  for (const Case& c : cases) {
    const draw::Columns k = draw::layoutColumns(f, c.titles, minimum, 280, 948);
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(k.w[i], minimum[i]);
      sum += k.w[i];
    }
    // g is the gap that the shared width leaves between columns. It goes negative when long titles
    // widen the columns past the space, so the columns overlap.
    const float g = (666 - sum) / 4;
    EXPECT_EQ(g < 0, c.overlap);
    EXPECT_FLOAT_EQ(k.x[0], 280);
    // After the first column comes the divider v[0] one gap later, then the second column one gap
    // and a pixel after that. The last column's right edge is always pinned to 948.
    EXPECT_NEAR(k.v[0], 280 + k.w[0] + g, 1e-3f);
    EXPECT_NEAR(k.x[1], k.v[0] + g + 1, 1e-3f);
    EXPECT_NEAR(k.v[1], k.x[1] + k.w[1] + g, 1e-3f);
    EXPECT_NEAR(k.x[2] + k.w[2], 948, 1e-3f);
  }
  // With the minimums in force the gap is 29, so the second column starts at 280 + 176 + 29 + 29 +
  // 1 = 515.
  EXPECT_FLOAT_EQ(draw::layoutColumns(f, cases[0].titles, minimum, 280, 948).x[1], 280 + 176 + 29 + 29 + 1);
}

TEST(MemoryBandLayout, ColumnNotesWrapToTheirWidthTwelveApart) {
  Recorded r;
  r.draw(PanelState{});
  struct Case { const char* start; float x, width; };
  // The first note is expected at x 344 within 112 wide. An x of 0 means the note starts at the
  // first pressure-source button, within 190 wide.
  const Case cases[] = {{"No off.", 344, 112}, {"Lean on", 0, 190}};
  for (const Case& c : cases) {
    std::vector<DrawRecord> lines;
    bool on = false;
    for (const DrawRecord& rec : r.vg.records()) {
      if (rec.kind != DrawRecord::Kind::Text) continue;
      // Collection begins at the first text with the prefix and ends at the first text that is not
      // in faint ink at note size.
      if (rec.text.rfind(c.start, 0) == 0) on = true;
      if (!on) continue;
      if (rec.state.fill.inner != colFaint() || rec.state.fontSize != 1.2f * Type::knobNote.size) break;
      // Records on the same y count as one line.
      if (lines.empty() || lines.back().y != rec.y) lines.push_back(rec);
    }
    ASSERT_GE(lines.size(), 2u) << c.start;
    const float x = c.x > 0 ? c.x : r.hitsOf(Ctrl::PressureSource)[0].rect.x;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].x, x) << c.start << " line " << i;
      if (i > 0) {
        EXPECT_NEAR(lines[i].y - lines[i - 1].y, 12, 1e-4f);
      }
      EXPECT_LE(specWidth(r.vg, r.fonts, Type::knobNote, lines[i].text), c.width) << lines[i].text;
    }
  }
}

// The quadratic chord of one cart cell: the control point and the end points.
TEST(MapGeometry, ChordsBowTowardsTheCentreByTheirAngle) {
  const float cx = 138, cy = 192;
  // pos finds the place j of the pitch class in kFifths and puts it at angle j·π/6 − π/2, so place
  // 0 is at the top. Each further place moves π/6 on.
  auto pos = [&](int pc, float r) {
    int j = 0;
    while (kFifths[j] != pc) ++j;
    const float th = static_cast<float>(j) * kPi / 6 - kPi / 2;
    return std::pair{cx + r * std::cos(th), cy + r * std::sin(th)};
  };
  struct Case { int from, k; float t; };
  // t is the fraction by which the control point is pulled from the chord's midpoint towards the
  // centre.
  const Case cases[] = {
      {0, 6, 0.3f},    // C to F#: opposite places, a straight line through the centre
      {0, 7, 0.05f},   // C to G: neighbours
      {9, 3, 0.15f},   // A to C: three places apart
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    // A single cart cell with weight 1.5 and age 2 days, so exactly one chord is drawn.
    s.cartWeight[static_cast<size_t>(c.from)][static_cast<size_t>(c.k)] = 1.5f;
    s.cartAgeDays[static_cast<size_t>(c.from)][static_cast<size_t>(c.k)] = 2;
    r.draw(s);
    std::vector<DrawRecord> chords;
    for (const DrawRecord& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Stroke && rec.calls.size() == 2 && rec.calls[1].kind == PathCall::QuadTo)
        chords.push_back(rec);
    ASSERT_EQ(chords.size(), 1u);
    const auto [ax, ay] = pos(c.from, 51);
    // The far end is the pitch class k above from, taken modulo 12. For example, A (9) plus 3
    // gives C (0).
    const auto [bx, by] = pos((c.from + c.k) % 12, 51);
    const float mx = (ax + bx) / 2, my = (ay + by) / 2;
    const PathCall* call = chords[0].calls.data();
    EXPECT_NEAR(call[0].a[0], ax, 1e-3f);
    EXPECT_NEAR(call[0].a[1], ay, 1e-3f);
    EXPECT_NEAR(call[1].a[0], mx + (cx - mx) * c.t, 1e-3f) << c.from << "+" << c.k;
    EXPECT_NEAR(call[1].a[1], my + (cy - my) * c.t, 1e-3f) << c.from << "+" << c.k;
    EXPECT_NEAR(call[1].a[2], bx, 1e-3f);
    EXPECT_NEAR(call[1].a[3], by, 1e-3f);
    // u = tanh(0.5) ≈ 0.462, so the stroke is about 1.42 wide and its colour's alpha about 0.285.
    const float u = std::tanh(1.5f / 3);
    EXPECT_NEAR(chords[0].state.strokeWidth, 0.5f + 2 * u, 1e-5f);
    EXPECT_EQ(chords[0].state.stroke.inner, ageColor(2, 0.4f * u + 0.1f, s.forgetDays));
  }
}

// The rim is one stroke path of 72 move-and-line pairs, 144 calls in all. Pair i starts at angle
// 2πi/72 on radius 97 around (138, 192) and ends 0.04 radians further on.
TEST(MapGeometry, RimOfSeventyTwoShortStrokes) {
  Recorded r;
  r.draw(PanelState{});
  std::vector<DrawRecord> rims;
  for (const DrawRecord& rec : r.vg.records())
    if (rec.kind == DrawRecord::Kind::Stroke && rec.calls.size() == 144) rims.push_back(rec);
  ASSERT_EQ(rims.size(), 1u);
  const auto& k = rims[0].calls;
  for (int i = 0; i < 72; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 72;
    const PathCall& from = k[static_cast<size_t>(2 * i)];
    const PathCall& to = k[static_cast<size_t>(2 * i + 1)];
    ASSERT_EQ(from.kind, PathCall::MoveTo);
    ASSERT_EQ(to.kind, PathCall::LineTo);
    EXPECT_NEAR(from.a[0], 138 + 97 * std::cos(a), 1e-3f) << i;
    EXPECT_NEAR(from.a[1], 192 + 97 * std::sin(a), 1e-3f) << i;
    EXPECT_NEAR(to.a[0], 138 + 97 * std::cos(a + 0.04f), 1e-3f) << i;
    EXPECT_NEAR(to.a[1], 192 + 97 * std::sin(a + 0.04f), 1e-3f) << i;
  }
  EXPECT_EQ(rims[0].state.stroke, Paint::solid(rgba(120, 132, 142, 77)));
  EXPECT_EQ(rims[0].state.strokeWidth, 1);
}

TEST(MemoryBandChips, ShareBarClampsToItsTrack) {
  struct Case { float share; float w; };
  // The share bar's track is 102 wide and the share is clamped to 0..1. So -1 and NaN give 0, 0.5
  // gives 51 and 2 gives 102, and the second chip's 0.25 always gives 25.5.
  const Case cases[] = {{-1, 0}, {0.5f, 51}, {2, 102}, {std::nanf(""), 0}};
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.chips = {{"Bus", 10, c.share, false}, {"Me", 5, 0.25f, true}};
    r.draw(s);
    std::vector<float> bars;  // the value bars over their tracks, in chip order
    // Value bars are told from their tracks by the y of 194 and the teal fill.
    for (const DrawRecord& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Fill && rec.calls.size() == 1 && rec.calls[0].kind == PathCall::RoundedRect &&
          rec.calls[0].a[1] == 194 && rec.state.fill == Paint::solid(rgb(63, 184, 160)))
        bars.push_back(rec.calls[0].a[2]);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0], c.w) << c.share;
    EXPECT_FLOAT_EQ(bars[1], 25.5f);
    EXPECT_TRUE(r.drewText("THIS TRACK"));
    EXPECT_TRUE(r.drewText("CARVING"));
  }
}

TEST(MapGeometry, SectorAnglesCarvedBandAndRepeatedNoteArc) {
  struct Case { float intensity; float repeat; float outer; std::optional<float> bandInner; bool innerArc; };
  // The wedge's outer radius is 97 − 32 × intensity, from 97 at 0 down to 49 at 1.5. The band's
  // inner edge follows 90 − 32 × intensity but stops at 54, so 1.5 gives 54 rather than 42. No
  // band is drawn at intensity 0. The inner arc appears at repeat 0.3 and 1 but not at 0.06.
  const Case cases[] = {
      {0, 0, 97, std::nullopt, false},
      {0.5f, 0.06f, 81, 74.0f, false},       // tanh(0.06 / 3) = 0.02: not above
      {1, 0.3f, 65, 58.0f, true},
      {1.5f, 1, 49, 54.0f, true},           // the band's inner edge stops at 54
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    const int j = 4;  // map place 4 shows E
    const int pc = kFifths[j];
    s.rowIntensity[static_cast<size_t>(pc)] = c.intensity;
    s.cartWeight[static_cast<size_t>(pc)][0] = c.repeat;
    r.draw(s);
    // a0 and a1 bound the sector of place j. Records are matched by an arc starting at a0.
    const float a0 = static_cast<float>(j) * kPi / 6 - 1.8025957f, a1 = static_cast<float>(j) * kPi / 6 - 1.3389970f;
    std::optional<float> band;
    bool wedge = false, innerArc = false;
    for (const DrawRecord& rec : r.vg.records()) {
      const auto& k = rec.calls;
      if (k.empty() || k[0].kind != PathCall::Arc || std::fabs(k[0].a[3] - a0) > 1e-5f) continue;
      // The wedge is the three-call fill whose radial paint starts at 54. Any other three-call
      // fill from a0 is the carved band, and a lone stroked arc of radius 48 is the repeated-note
      // mark.
      if (rec.kind == DrawRecord::Kind::Fill && k.size() == 3 && rec.state.fill.r0 == 54) {
        wedge = true;
        EXPECT_NEAR(k[0].a[2], c.outer, 1e-4f);
        EXPECT_NEAR(k[0].a[4], a1, 1e-5f);
        EXPECT_EQ(k[1].a[2], 54);
        EXPECT_EQ(k[1].a[5], 1);  // back counter-clockwise
      } else if (rec.kind == DrawRecord::Kind::Fill && k.size() == 3) {
        band = k[1].a[2];
        EXPECT_NEAR(rec.state.fill.r0, 90 - 32 * c.intensity, 1e-4f);
        EXPECT_NEAR(rec.state.fill.r1, c.outer, 1e-4f);
      } else if (rec.kind == DrawRecord::Kind::Stroke && k.size() == 1 && k[0].a[2] == 48) {
        innerArc = true;
      }
    }
    EXPECT_TRUE(wedge) << c.intensity;
    ASSERT_EQ(band.has_value(), c.bandInner.has_value()) << c.intensity;
    if (band) {
      EXPECT_NEAR(*band, *c.bandInner, 1e-4f) << c.intensity;
    }
    EXPECT_EQ(innerArc, c.innerArc) << c.repeat;
  }
}

TEST(PartialsStrip, BarsStandOnTheBaseAndClampTheirHeight) {
  struct Case { float value; bool carved; float h; };
  // Bar height is the value clamped to 0..1 times 52. So -1 gives 0, 0.5 gives 26, and both 1 and
  // 3 give 52.
  const Case cases[] = {{-1, false, 0}, {0.5f, true, 26}, {3, true, 52}, {1, false, 52}};
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    const int m = 17;
    s.partialBars[m] = c.value;
    s.partialCarved[m] = c.carved;
    s.selectedAgeDays = 1;
    r.draw(s);
    // Partial m's bar is 6.52 wide and sits at 292.89 + 16.3 × m, standing on a base at y 306.
    const float x = 292.89f + 16.3f * m;
    int found = 0;
    for (const DrawRecord& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Fill && rec.calls.size() == 1 && rec.calls[0].kind == PathCall::Rect &&
          std::fabs(rec.calls[0].a[0] - x) < 1e-3f && rec.calls[0].a[2] == 6.52f) {
        ++found;
        EXPECT_FLOAT_EQ(rec.calls[0].a[1], 306 - c.h) << c.value;
        EXPECT_FLOAT_EQ(rec.calls[0].a[3], c.h) << c.value;
        // Carved partials take the age colour for the selected age, and the rest a fixed grey.
        EXPECT_EQ(rec.state.fill.inner, c.carved ? ageColor(1, 0.85f, 7) : rgba(90, 98, 106, 153));
      }
    EXPECT_EQ(found, 1);
  }
}

TEST(KeyboardDrawing, CarveBarsGrowWithTheRowAndFadeUpwards) {
  struct Case { int note; float intensity; std::optional<float> barH; float alpha; };
  // Bar height is 1.6 + 4.4 × intensity + 3, so 1 gives 9 and 0.5 gives 6.8. Intensity 0.01 draws
  // no bar at all.
  const Case cases[] = {
      {62, 0.01f, std::nullopt, 0},
      {62, 1, 9.0f, 0.8f},              // 1.6 + 4.4 + 3
      {61, 0.5f, 1.6f + 2.2f + 3, 0.92f},
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.rowIntensity[static_cast<size_t>(c.note % 12)] = c.intensity;
    s.rowMinAgeDays[static_cast<size_t>(c.note % 12)] = 3;
    r.draw(s);
    const KeyGeometry g = keyGeometry(c.note);
    std::vector<DrawRecord> bars;
    for (const DrawRecord& rec : r.vg.records())
      if (rec.kind == DrawRecord::Kind::Fill && rec.state.fill.kind == Paint::Kind::Linear && rec.calls.size() == 1 &&
          rec.calls[0].kind == PathCall::Rect && rec.calls[0].a[0] == g.x)
        bars.push_back(rec);
    ASSERT_EQ(bars.size(), c.barH ? 1u : 0u) << c.intensity;
    if (!c.barH) continue;
    // The bar stands on the key's bottom edge, 591 + key height, and grows upwards.
    const float top = 591 + g.h - *c.barH;
    EXPECT_NEAR(bars[0].calls[0].a[1], top, 1e-4f);
    EXPECT_NEAR(bars[0].calls[0].a[3], *c.barH, 1e-4f);
    EXPECT_NEAR(bars[0].state.fill.y0, top, 1e-4f);
    EXPECT_NEAR(bars[0].state.fill.y1, 591 + g.h, 1e-4f);
    // The gradient runs from alpha 0 at the bar's top to the case's alpha at its base.
    EXPECT_EQ(bars[0].state.fill.inner, ageColor(3, 0, 7));
    EXPECT_EQ(bars[0].state.fill.outer, ageColor(3, c.alpha, 7));
  }
}

TEST(KeyboardDrawing, SelectedPitchClassTabsAndTheC4Mark) {
  Recorded r;
  PanelState s;
  // Pitch class 4 lights four keys, so four tabs are expected.
  s.selectedPc = 4;  // E: three keys, notes 40, 52, 64, 76
  r.draw(s);
  std::vector<float> tabs;
  for (const DrawRecord& rec : r.vg.records())
    if (rec.kind == DrawRecord::Kind::Fill && rec.state.fill == Paint::solid(colInk().withAlpha(0.9f)) && rec.calls.size() == 1)
      tabs.push_back(rec.calls[0].a[0]);
  ASSERT_EQ(tabs.size(), 4u);
  const int notes[4] = {40, 52, 64, 76};
  for (int i = 0; i < 4; ++i) {
    const KeyGeometry g = keyGeometry(notes[i]);
    EXPECT_NEAR(tabs[static_cast<size_t>(i)], g.x + 0.28f * g.w, 1e-3f);
  }
  const auto c4 = r.texts("C4");
  // C4 is drawn twice, and the first copy is in the dark translucent ink.
  ASSERT_EQ(c4.size(), 2u);
  EXPECT_EQ(c4[0].state.fill.inner, rgba(20, 26, 32, 140));
  // u = 936 / 29 ≈ 32.28. The first C4 label's centre, less half a pixel, must sit at 12 + 14.5 ×
  // u.
  const float u = 936.0f / 29.0f;
  EXPECT_NEAR(c4[0].x + specWidth(r.vg, r.fonts, Type::knobZone, "C4") / 2 - 0.5f, 12 + 14.5f * u, 1e-3f);
}

}  // namespace
}  // namespace qlui::testing
