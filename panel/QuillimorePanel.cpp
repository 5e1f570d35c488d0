// QuillimorePanel: the frame's drawing order, the header and the footer.
#include "panel/QuillimorePanel.h"

#include <algorithm>
#include <cstdio>

#include "panel/Decor.h"
#include "panel/PanelDraw.h"
#include "panel/TextLookup.h"

namespace qlui {

namespace gfx = quillimore::gfx;
using namespace draw;

namespace draw {

// Draws the 44-px header bar and returns the memory picker's rectangle. drawPanel anchors the
// memory menu on that rectangle.
Rect drawHeader(Frame& f) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  vg.beginPath();
  vg.rect(0, 0, 960, 44);
  vg.fillPaint(Canvas::linearGradient(0, 0, 0, 44, rgb(23, 29, 35), rgb(18, 23, 28)));
  vg.fill();
  line(vg, 0, 43.5f, 960, 43.5f, rgb(26, 32, 39), 1);

  drawVemoX(vg);
  text(f, Type::wordmark, 53, 17, colInk(), "QUILLIMORE", Align::Left);
  text(f, Type::byline, 53, 33, colFaint(), "Vemo-Audio", Align::Left);

  // Redo, then undo: box, arrow (redo mirrored), hit.
  struct Arrow { float x; Ctrl ctrl; bool available; bool mirror; };
  // The redo box sits at 926 and undo at 900. Redo reuses undo's arc and arrowhead, flipped by
  // scale(-1, 1) after translating to the box centre at a.x + 11.
  const Arrow arrows[2] = {{926, Ctrl::Redo, st.canRedo, true}, {900, Ctrl::Undo, st.canUndo, false}};
  for (const Arrow& a : arrows) {
    strokeRound(vg, a.x, 11, 22, 22, 4, rgb(36, 44, 52), 1);
    // An unavailable button is drawn faint but still registers its hit. Otherwise it is ink when
    // hovered and dim when not.
    const Colour c = !a.available ? colFaint() : st.hoverCtrl == a.ctrl ? colInk() : colDim();
    // The save and restore pair keeps the translate and mirror from leaking into later drawing.
    vg.save();
    vg.translate(a.x + 11, 23);
    if (a.mirror) vg.scale(-1, 1);
    vg.beginPath();
    vg.arc(0, 0, 5.5f, 1.0995574f, -3.2986722f, gfx::ArcDir::Ccw);
    vg.strokeColor(c);
    vg.strokeWidth(1.5f);
    vg.stroke();
    fillTriangle(vg, -4.80655f, 4.81114f, -8.74932f, 0.373291f, -2.42812f, -0.627889f, c);
    vg.restore();
    addHit(f, a.ctrl, -1, {a.x, 11, 22, 22});
  }

  static const std::string_view ab[2] = {"A", "B"};
  drawSeg(f, {838, 11, 58, 22}, ab, st.abSide, Ctrl::AbSlot, false);

  strokeRound(vg, 672, 9, 156, 26, 4, colLine(), 1);
  text(f, Type::knobZone, 692, 22, colFaint(), "Speed", Align::Centre);
  strokeRound(vg, 712, 11, 114, 22, 4, colLine(), 1);
  static const std::string_view pace[3] = {"\xC3\x97" "1", "\xC3\x97" "10", "\xC3\x97" "100"};
  // Three 38-wide cells start at 712, 750 and 788. The selected cell comes from st.speedIndex;
  // hover applies only to the other cells.
  for (int i = 0; i < 3; ++i) {
    const float xi = 712 + 38.0f * static_cast<float>(i);
    Colour ink = colDim();
    if (i == st.speedIndex) {
      fillRound(vg, xi + 1, 12, 36, 20, 3, rgb(35, 48, 57));
      ink = colOld();
    } else if (hovered(st, Ctrl::Speed, i)) {
      fillRound(vg, xi + 1, 12, 36, 20, 3, rgb(26, 33, 40));
      ink = colInk();
    }
    if (i > 0) line(vg, xi, 12, xi, 32, rgb(26, 32, 39), 1);
    text(f, Type::segment, xi + 19, 22, ink, pace[i], Align::Centre);
    addHit(f, Ctrl::Speed, i, {xi, 11, 38, 22});
  }
  // The first-run outline at 789, 36 wide, traces the fill of the third cell (×100).
  if (st.firstRun) strokeRound(vg, 789, 12, 36, 20, 3, colFresh(), 1.5f);

  const Rect p{446, 9, 216, 26};
  fillStrokeRound(vg, p.x, p.y, p.w, p.h, 4, rgb(22, 29, 35), colOld().withAlpha(0.4f));
  fillRect(vg, 448, 12, 2, 20, colOld());
  text(f, Type::knobZone, 484, 22, colOld(), "Memory", Align::Centre);
  vg.save();
  // The scissor clips the memory name and played time to 514..638, so long text stops before the
  // dropdown triangle at 644.
  vg.intersectScissor(514, 9, 124, 26);
  LiveDrawing live(vg);  // the played time counts up while playing
  text(f, Type::presetName, 518, 22, colInk(), st.memoryName, Align::Left);
  // Time is shown only above half a second, as minutes and seconds. For example, 125.7 s gives
  // whole = 125, which prints "+2:05 yours". The 2e9 clamp keeps whole / 60 within int.
  if (st.playedSeconds > 0.5) {
    // Clamped before the integer conversion: the value comes from the shared region.
    const double secs = std::min(st.playedSeconds, 2.0e9);
    const long long whole = static_cast<long long>(secs);
    char buf[24];
    std::snprintf(buf, sizeof buf, "+%d:%02d yours", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
    const float w = width(f, Type::presetName, st.memoryName);
    // The time is drawn 5 px after the measured width of the memory name.
    text(f, Type::knobNote, 523 + w, 22, colFresh(), buf, Align::Left);
  }
  vg.restore();
  fillTriangle(vg, 644.5f, 20, 651.5f, 20, 648, 24.5f, colOld());
  addHit(f, Ctrl::MemoryPicker, -1, p);
  return p;
}

// Draws the 26-px footer strip at y 634. It holds the info text, the tour replay button, the
// language button, the live info value right-aligned at 862, and the resize grip.
void drawFooter(Frame& f) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  fillRect(vg, 0, 634, 960, 26, rgb(10, 12, 15));
  line(vg, 0, 634.5f, 960, 634.5f, rgb(26, 32, 39), 1);
  {
    // The braces limit the LiveDrawing object to the info text alone.
    LiveDrawing live(vg);
    text(f, Type::infoText, 12, 647, colDim(), st.infoText, Align::Left);
  }

  const bool tourHov = st.hoverCtrl == Ctrl::TourReplay;
  strokeRound(vg, 870, 639, 20, 16, 3, tourHov ? colDim() : colLine(), 1);
  text(f, Type::knobZone, 880, 647, tourHov ? colInk() : colDim(), "?", Align::Centre);
  addHit(f, Ctrl::TourReplay, -1, {870, 639, 20, 16});

  const bool langHov = st.hoverCtrl == Ctrl::Language;
  strokeRound(vg, 896, 639, 30, 16, 3, langHov ? colDim() : colLine(), 1);
  text(f, Type::knobZone, 911, 647, langHov ? colInk() : colDim(), text::langCode(st.language), Align::Centre);
  addHit(f, Ctrl::Language, -1, {896, 639, 30, 16});

  {
    LiveDrawing live(vg);  // the value under a dragged knob
    text(f, Type::railTick, 862, 647, colFaint(), st.infoValue, Align::Right);
  }

  const bool gripHov = st.hoverCtrl == Ctrl::ResizeGrip;
  vg.beginPath();
  vg.moveTo(957, 648);
  vg.lineTo(948, 657);
  vg.moveTo(957, 653);
  vg.lineTo(953, 657);
  vg.strokeColor(gripHov ? colInk() : colFaint());
  vg.strokeWidth(gripHov ? 2.2f : 1.4f);
  vg.stroke();
  addHit(f, Ctrl::ResizeGrip, -1, {944, 644, 16, 16});
}

}  // namespace draw

// The tour steps in display order. An index of -1 matches every hit of that control. Param entries
// name parameter indexes: 9 Sympathy, 0 Imprint, 27 Forget, 28 Engrave, 3 Source, 5 Exciter, 2
// Carve. The short tour in drawTour shows only the first 8.
const TourStep kTourSteps[kTourStepCount] = {
    {PanelState::Ctrl::Key, -1},           {PanelState::Ctrl::Map, -1},
    {PanelState::Ctrl::Param, 9},          {PanelState::Ctrl::Param, 0},
    {PanelState::Ctrl::Speed, -1},         {PanelState::Ctrl::BypassMemory, -1},
    {PanelState::Ctrl::MemoryPicker, -1},  {PanelState::Ctrl::PresetBox, -1},
    {PanelState::Ctrl::Param, 27},         {PanelState::Ctrl::Param, 28},
    {PanelState::Ctrl::PressureSource, -1}, {PanelState::Ctrl::Param, 3},
    {PanelState::Ctrl::FreezeMemory, -1},  {PanelState::Ctrl::ClearMemory, -1},
    {PanelState::Ctrl::BodyBox, -1},       {PanelState::Ctrl::Param, 5},
    {PanelState::Ctrl::Param, 2},          {PanelState::Ctrl::Language, -1},
};

// Grows the union of every matching hit rectangle. For example, {10,10,20,20} and {40,5,10,10}
// give x0 10, y0 5, x1 50, y1 30, so the result is {10,5,40,25}. A step outside 0..17 or with no
// matching hit returns zeros.
Layout960::Rect tourTarget(const HitMap& map, int step) {
  Layout960::Rect t{0, 0, 0, 0};
  if (step < 0 || step >= kTourStepCount) return t;
  const TourStep s = kTourSteps[step];
  bool any = false;
  for (const Hit& h : map.items) {
    if (h.ctrl != s.ctrl || (s.index >= 0 && h.index != s.index)) continue;
    if (!any) {
      t = h.rect;
      any = true;
      continue;
    }
    const float x0 = std::min(t.x, h.rect.x), y0 = std::min(t.y, h.rect.y);
    const float x1 = std::max(t.x + t.w, h.rect.x + h.rect.w), y1 = std::max(t.y + t.h, h.rect.y + h.rect.h);
    t = {x0, y0, x1 - x0, y1 - y0};
  }
  return t;
}

// Layers paint in call order. The open menus are drawn after the bands, and the tour comes last.
// The tour runs last because tourTarget reads the hits gathered so far in this frame, including
// any open menu's hits.
void drawPanel(gfx::Canvas& vg, const PanelFonts& fonts, const PanelState& state, HitMap* map) {
  HitMap local;
  // With a null map, the hits go to a local map that is dropped on return.
  HitMap& hits = map ? *map : local;
  hits.items.clear();
  Frame f{vg, fonts, state, hits};
  const Layout960 layout;

  vg.stillDrawing(true);
  fillRect(vg, 0, 0, 960, 660, rgb(18, 22, 27));
  const Rect picker = drawHeader(f);
  drawBandA(f, layout.bandA);
  // drawBandB fills these as out parameters, so the preset and body menus anchor on this frame's
  // box positions.
  Rect presetBox{0, 0, 0, 0}, bodyBox{0, 0, 0, 0};
  drawBandB(f, layout.bandB, presetBox, bodyBox);
  drawKeys(f, layout.keys);
  drawFooter(f);

  if (state.presetMenuOpen) drawPresetMenu(f, presetBox);
  if (state.memoryMenuOpen) drawMemoryMenu(f, picker);
  if (state.bodyMenuOpen) drawBodyMenu(f, bodyBox);
  if (state.tourVisible) drawTour(f, tourTarget(hits, state.tourStep));
}

}  // namespace qlui
