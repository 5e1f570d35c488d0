// TrackBand: the middle band: track name, preset box and arrows, Program Change, quality and the
// two rows of this instance's controls.
#include <cstdio>

#include "panel/PanelDraw.h"
#include "panel/SharedTables.h"

namespace qlui::draw {

namespace gfx = quillimore::gfx;

namespace {

// Two styles let the band title be set as a tracked, upper-cased lead followed by a plain tail.
constexpr TypeSpec kTitleLead{11, 2.2f, true, true, false};
constexpr TypeSpec kTitleTail{10.5f, 0.63f, false, false, false};

// Draws a 3.6-px chevron centred on x c and y 356. With next set, d is -1.8, so the apex is at c +
// 1.8 and the chevron points right.
void chevron(Canvas& vg, float c, bool next, Colour ink) {
  const float d = next ? -1.8f : 1.8f;
  vg.beginPath();
  vg.moveTo(c + d, 352.4f);
  vg.lineTo(c - d, 356);
  vg.lineTo(c + d, 359.6f);
  vg.strokeColor(ink);
  vg.strokeWidth(1.6f);
  vg.lineCap(gfx::LineCap::Round);
  vg.lineJoin(gfx::LineJoin::Round);
  vg.stroke();
}

void selectedCell(Canvas& vg, float x, float y, float w, float h) { fillRound(vg, x, y, w, h, 3, rgb(35, 48, 57)); }

}  // namespace

// Only band.x shifts content horizontally; every y is absolute within 322..576. presetBox and
// bodyBox are always written for the caller's menus.
void drawBandB(Frame& f, Rect band, Rect& presetBox, Rect& bodyBox) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  const float ox = band.x;

  fillRect(vg, ox, 322, 960, 254, rgb(16, 20, 26));
  line(vg, ox, 322.5f, ox + 960, 322.5f, colLine(), 1);
  text(f, kTitleLead, ox + 12, 334, colDim(), "This track", Align::Left);
  // The tail starts at the lead's measured width, so the two styles read as one line.
  text(f, kTitleTail, ox + 12 + width(f, kTitleLead, "This track"), 334, colFaint(),
       "  \xE2\x80\x94 how it reads the memory, and how it sounds", Align::Left);
  {
    LiveDrawing live(vg);
    text(f, Type::railTick, ox + 948, 334, st.memoryOff ? colDanger() : colFaint(), st.memoryStatus, Align::Right);
  }

  // Track name; the top row flows after it.
  float n = 0;
  // While the name is edited, the 150-wide field fixes the row start at ox + 170. Otherwise the
  // row starts 20 past the drawn name; for example, a width of 80 gives n = ox + 100.
  if (st.fieldKind == PanelState::kTrackName) {
    drawField(f, {ox + 12, 345, 150, 22}, Ctrl::TextField);
    n = ox + 170;
  } else {
    text(f, Type::trackName, ox + 12, 356, colInk(), st.trackName, Align::Left);
    const float w = width(f, Type::trackName, st.trackName);
    addHit(f, Ctrl::TrackName, -1, {ox + 12, 344, w + 8, 24});
    n = ox + w + 20;
  }
  float px = n + 8;
  // A host name note is drawn only when it is non-empty and differs from the track name. It pushes
  // the preset box right by its width plus 16.
  if (!st.hostTrackName.empty() && st.hostTrackName != st.trackName) {
    const std::string note = "(DAW: " + st.hostTrackName + ")";
    text(f, Type::nameSrc, n, 356, colFaint(), note, Align::Left);
    px = n + 8 + width(f, Type::nameSrc, note) + 8;
  }

  strokeRound(vg, px, 345, 168, 22, 4, colLine(), 1);
  text(f, Type::knobZone, px + 23, 356, colFaint(), "Preset", Align::Centre);
  if (st.presetName.empty()) {
    text(f, Type::presetName, px + 54, 356, colDim(), "No preset", Align::Left);
  } else {
    text(f, Type::presetName, px + 54, 356, colInk(), st.presetName, Align::Left);
    if (st.presetEdited)
      text(f, Type::knobNote, px + 60 + width(f, Type::presetName, st.presetName), 356, colFresh(), "edited", Align::Left);
  }
  fillTriangle(vg, px + 152.5f, 354, px + 159.5f, 354, px + 156, 358.5f, colFaint());
  // The preset box is 168 wide. The arrows follow at px + 174 and px + 194, and the PC group at px
  // + 214.
  presetBox = {px, 345, 168, 22};
  addHit(f, Ctrl::PresetBox, -1, presetBox);

  for (int i = 0; i < 2; ++i) {
    const Ctrl c = i == 0 ? Ctrl::PresetPrev : Ctrl::PresetNext;
    const Rect box{px + 174 + 20.0f * static_cast<float>(i), 345, 18, 22};
    strokeRound(vg, box.x, box.y, box.w, box.h, 4, colLine(), 1);
    chevron(vg, px + 183 + 20.0f * static_cast<float>(i), i == 1, st.hoverCtrl == c ? colInk() : colDim());
    addHit(f, c, -1, box);
  }

  strokeRound(vg, px + 214, 345, 122, 22, 4, colLine(), 1);
  text(f, Type::knobZone, px + 229, 356, colFaint(), "PC", Align::Centre);
  static const std::string_view oo[2] = {"On", "Off"};
  // Cell 0 is "On" and registers index 1; cell 1 is "Off" and registers index 0. A cell is
  // selected when its value equals followProgramChange.
  for (int i = 0; i < 2; ++i) {
    const float xi = px + 244 + 31.0f * static_cast<float>(i);
    const bool value = i == 0;
    const bool selected = value == st.followProgramChange;
    if (selected) selectedCell(vg, xi + 1, 348, 29, 16);
    text(f, Type::segment, xi + 15.5f, 356, selected ? colOld() : colDim(), oo[i], Align::Centre);
    addHit(f, Ctrl::ProgramChange, value ? 1 : 0, {xi, 347, 31, 18});
  }
  char prog[16];
  // With no program received yet, an em dash is shown instead of a number.
  if (st.lastProgram >= 0) std::snprintf(prog, sizeof prog, "%d", st.lastProgram);
  else std::snprintf(prog, sizeof prog, "\xE2\x80\x94");
  {
    LiveDrawing live(vg);  // flashes when a program change arrives
    text(f, Type::chipValue, px + 321, 356, st.programFlash ? colFresh() : colFaint(), prog, Align::Centre);
  }

  // The quality group is fixed at ox + 816. Its three cells, 27.33 wide from 864, end at ox + 946.
  strokeRound(vg, ox + 816, 345, 132, 22, 4, colLine(), 1);
  text(f, Type::knobZone, ox + 840, 356, colFaint(), "Quality", Align::Centre);
  static const std::string_view q[3] = {"\xC3\x97" "1", "\xC3\x97" "4", "\xC3\x97" "8"};
  const int s = clampi(st.quality, 0, 2);
  for (int i = 0; i < 3; ++i) {
    const float xi = ox + 864 + 27.333334f * static_cast<float>(i);
    if (i == s) selectedCell(vg, xi + 1, 348, 25.333334f, 16);
    text(f, Type::segment, xi + 13.666667f, 356, i == s ? colOld() : colDim(), q[i], Align::Centre);
    // Each quality cell registers a kQuality Param hit, passing its cell index as a float.
    addHit(f, Ctrl::Param, kQuality, {xi, 347, 27.333334f, 18}, false, static_cast<float>(i));
  }

  // Upper row: MEMORY AMOUNT (with the Source slider), EXCITER, VOICE & OUT.
  static const std::string_view upper[3] = {"MEMORY AMOUNT - HOW MUCH THIS TRACK READS",
                                            "EXCITER - WHAT SETS THE BODY IN MOTION", "VOICE & OUT"};
  static const float upperMin[3] = {188, 390, 180};
  // layoutColumns spreads the three headings over ox + 12..948 with these minimum widths. Each
  // group is then centred in its column by (w - min) / 2, and u.v gives the two divider positions.
  const Columns u = layoutColumns(f, upper, upperMin, ox + 12, ox + 948);
  for (int i = 0; i < 2; ++i) line(vg, u.v[i] + 0.5f, 385, u.v[i] + 0.5f, 475, colLine(), 1);
  for (int i = 0; i < 3; ++i) text(f, Type::knobZone, u.x[i] + u.w[i] / 2, 382, colFaint(), upper[i], Align::Centre);

  const float mx = u.x[0] + (u.w[0] - 188) / 2;
  drawParamKnob(f, mx, 389, kImprint, false);
  drawParamKnob(f, mx + 64, 389, kBare, false);
  drawParamKnob(f, mx + 128, 389, kCarve, false);

  const float sx = u.x[0] + (u.w[0] - 172) / 2;
  text(f, Type::knobZone, sx, 466, colOld(), "MACHINE", Align::Left);
  text(f, Type::knobZone, sx + 172, 466, rgb(154, 164, 176), "PROJECT", Align::Right);
  // The Source thumb is 8 wide at sx + 42 + 76v, so its centre sits on the end of the fill. For
  // example, v = 0.5 gives a fill of 38 and a thumb centre at sx + 84.
  const float v = clampf(st.paramNorm[kSource], 0, 1);
  fillRect(vg, sx + 46, 465, 76, 2, rgb(37, 45, 53));
  {
    LiveDrawing live(vg);
    fillRect(vg, sx + 46, 465, 76 * v, 2, colOld());
    fillRound(vg, sx + 42 + 76 * v, 459, 8, 14, 2, colInk());
  }
  // The hit spans 84 px, wider than the 76-px track, so the thumb at either end stays inside it.
  addHit(f, Ctrl::Param, kSource, {sx + 42, 457, 84, 18}, true);

  static const std::string_view ex[6] = {"Breath", "Mallet", "Bow", "Grain", "Saw", "Sq"};
  const float exx = u.x[1] + (u.w[1] - 390) / 2;
  const bool exHover = hovered(st, Ctrl::Param, kExciter);
  for (int cell = 0; cell < 6; ++cell) {
    // Six exciter cells fill a 2 × 3 grid. For example, cell 4 is row 1, column 1, at exx + 46.67,
    // y 421.
    const int row = cell / 3, col = cell % 3;
    const Rect r{exx + 46.666668f * static_cast<float>(col), 399 + 22.0f * static_cast<float>(row), 46.666668f, 22};
    // Hovering any exciter cell brightens every unselected label, because the hover test is per
    // parameter, not per cell.
    const bool selected = cell == st.exciter;
    if (selected) selectedCell(vg, r.x + 1, r.y + 1, 44.666668f, 20);
    strokeRound(vg, r.x, r.y, r.w, r.h, 3, rgb(26, 32, 39), 1);
    text(f, Type::segment, r.x + 23.333334f, 410 + 22.0f * static_cast<float>(row),
         selected ? colOld() : exHover ? colInk() : colDim(), ex[cell], Align::Centre);
    addHit(f, Ctrl::Param, kExciter, r, false, static_cast<float>(cell));
  }
  // The envelope knobs start 150 px into the column, 10 past the 140-wide exciter grid.
  drawParamKnob(f, exx + 150, 389, kAttack, false);
  drawParamKnob(f, exx + 210, 389, kEnvDecay, false);
  drawParamKnob(f, exx + 270, 389, kSustain, false);
  drawParamKnob(f, exx + 330, 389, kRelease, false);

  const float vx = u.x[2] + (u.w[2] - 180) / 2;
  drawParamKnob(f, vx, 389, kGlide, false);
  drawParamKnob(f, vx + 60, 389, kVoices, false);
  drawParamKnob(f, vx + 120, 389, kLevel, false);

  // Lower row: BODY, FILTER, EFFECTS.
  static const std::string_view lower[3] = {"BODY - WHAT RINGS", "FILTER", "EFFECTS"};
  static const float lowerMin[3] = {342, 300, 240};
  const Columns l = layoutColumns(f, lower, lowerMin, ox + 12, ox + 948);
  for (int i = 0; i < 2; ++i) line(vg, l.v[i] + 0.5f, 502, l.v[i] + 0.5f, 569, colLine(), 1);
  for (int i = 0; i < 3; ++i) text(f, Type::knobZone, l.x[i] + l.w[i] / 2, 497, colFaint(), lower[i], Align::Centre);

  const float bx = l.x[0] + (l.w[0] - 342) / 2;
  // bodyBox is the 96 × 24 dropdown, used as the anchor for the body menu.
  bodyBox = {bx, 516, 96, 24};
  fillStrokeRound(vg, bx, 516, 96, 24, 4, rgb(22, 28, 34), st.bodyMenuOpen ? rgb(60, 91, 85) : colLine());
  // The body index is clamped to 0..10. bodyName returns "" for any index the table lacks.
  text(f, Type::charDesc, bx + 7, 528, colInk(), shared::bodyName(clampi(st.body, 0, 10)), Align::Left);
  fillTriangle(vg, bx + 82.5f, 526, bx + 89.5f, 526, bx + 86, 530.5f, colFaint());
  addHit(f, Ctrl::BodyBox, -1, bodyBox);
  text(f, Type::knobNote, bx + 48, 550, colFaint(), st.doseText, Align::Centre);
  drawParamKnob(f, bx + 102, 504, kBodyDecay, false);
  drawParamKnob(f, bx + 162, 504, kDamper, false);
  // The Inharm knob's flag is set while its normalised value exceeds 0.62.
  drawParamKnob(f, bx + 222, 504, kInharm, st.paramNorm[kInharm] > 0.62f);
  drawParamKnob(f, bx + 282, 504, kSympathy, false);

  const float fx = l.x[1] + (l.w[1] - 300) / 2;
  // Five filter knobs 60 apart span 300, matching lowerMin[1]. The four effects knobs below span
  // 240, matching lowerMin[2].
  const int filter[5] = {kCutoff, kResonance, kEnvAmt, kLfoRate, kLfoAmt};
  for (int i = 0; i < 5; ++i) drawParamKnob(f, fx + 60.0f * static_cast<float>(i), 504, filter[i], false);

  const float efx = l.x[2] + (l.w[2] - 240) / 2;
  const int effects[4] = {kDelay, kDelayMix, kVerbSize, kVerbMix};
  for (int i = 0; i < 4; ++i) drawParamKnob(f, efx + 60.0f * static_cast<float>(i), 504, effects[i], false);
}

}  // namespace qlui::draw
