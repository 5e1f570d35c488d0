// MemoryBand: the upper band (the machine memory, its settings, the instances, the partials) and
// the circle-of-fifths memory map.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "panel/MemoryMap.h"
#include "panel/PanelDraw.h"

namespace qlui {

namespace draw {

namespace gfx = quillimore::gfx;
constexpr float kPi = std::numbers::pi_v<float>;

namespace {

// A style made for one title piece.
constexpr TypeSpec kTitleLead{11, 2.2f, true, true, false};
constexpr TypeSpec kTitleTail{10.5f, 0.63f, false, false, false};

// The greedy wrap of the column notes: first line centred on y, lines 12 apart.
void wrappedNote(Frame& f, float x, float y, float limit, std::string_view s) {
  specTextWrapped(f.vg, f.fonts, Type::knobNote, x, y - 6, limit, colFaint(), s, 12, false);
}

}  // namespace

void drawBandA(Frame& f, Rect band) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  const float ox = band.x;

  fillRect(vg, ox, 44, 960, 278, rgb(22, 29, 35));
  fillRect(vg, ox, 44, 960, 2, colOld());
  vg.beginPath();
  vg.rect(ox, 44, 960, 26);
  vg.fillPaint(Canvas::linearGradient(0, 44, 0, 70, colOld().withAlpha(0.16f), colOld().withAlpha(0)));
  vg.fill();

  float e = ox + 12;
  text(f, kTitleLead, e, 57, colOld(), "The memory", Align::Left);
  e += width(f, kTitleLead, "The memory");
  static constexpr std::string_view kMiddle = "  \xE2\x80\x94 one per machine, shared by every instance, kept between sessions. ";
  text(f, kTitleTail, e, 57, colFaint(), kMiddle, Align::Left);
  e += width(f, kTitleTail, kMiddle);
  static constexpr std::string_view kLast = "What you play most changes the sound.";
  text(f, kTitleTail, e, 57, colDim(), kLast, Align::Left);
  e += width(f, kTitleTail, kLast);
  drawBtn(f, {e + 10, 47, 100, 17}, "Bypass memory", Ctrl::BypassMemory, st.hearBare ? 1 : 0, -1);

  {
    LiveDrawing live(vg);
    if (st.memoryAttached) text(f, Type::railTick, ox + 948, 57, colFaint(), st.machineStatus, Align::Right);
    else text(f, Type::railTick, ox + 948, 57, colDanger(), "NO MACHINE MEMORY IN THIS HOST", Align::Right);
  }

  drawMap(f, ox + 12, 68);

  static const std::string_view titles[3] = {"FORGETTING", "WHAT CARVES", "THIS PROJECT"};
  static const float minimum[3] = {176, 258, 116};
  const Columns c = layoutColumns(f, titles, minimum, ox + 280, ox + 948);
  for (int i = 0; i < 2; ++i) line(vg, c.v[i] + 0.5f, 72, c.v[i] + 0.5f, 152, rgb(26, 32, 39), 1);
  for (int i = 0; i < 3; ++i) text(f, Type::knobZone, c.x[i], 73, colFaint(), titles[i], Align::Left);

  drawParamKnob(f, c.x[0], 80, kForget, false);
  wrappedNote(f, ox + 344, 98, 112, "No off. What you stop playing goes bare again - that is the instrument.");

  drawParamKnob(f, c.x[1], 80, kEngrave, false);
  static const std::string_view wm[2] = {"Velocity x length", "MPE pressure"};
  drawSeg(f, {c.x[1] + 68, 82, 190, 22}, wm, st.pressureSource ? 0 : 1, Ctrl::PressureSource, true);
  wrappedNote(f, c.x[1] + 68, 116, 190, "Lean on the notes you want to keep, brush the ones you don't.");

  drawBtn(f, {c.x[2], 80, 116, 22}, "Freeze memory here", Ctrl::FreezeMemory, 1, -1);
  if (!st.snapshotText.empty()) text(f, Type::knobNote, c.x[2] + 58, 110, rgb(154, 164, 176), st.snapshotText, Align::Centre);
  drawBtn(f, {c.x[2], 118, 116, 19}, st.clearArmed ? "Sure?" : "Clear memory", Ctrl::ClearMemory, 2, -1);

  char buf[64];
  std::snprintf(buf, sizeof buf, "CARVING IT RIGHT NOW - %d INSTANCE%s ON THIS MACHINE", st.liveInstances,
                st.liveInstances == 1 ? "" : "S");
  text(f, Type::knobZone, ox + 280, 165, colFaint(), buf, Align::Left);
  float cx = ox + 280;
  for (size_t i = 0; i < st.chips.size(); ++i, cx += 126) {
    if (!(cx + 118 < ox + 948)) break;  // five chips fit; the rest are left out
    const PanelState::Chip& chip = st.chips[i];
    fillStrokeRound(vg, cx, 172, 118, 42, 4, chip.isMe ? rgb(23, 33, 31) : rgb(20, 26, 32),
                    chip.isMe ? rgb(58, 74, 70) : rgb(36, 44, 52));
    text(f, Type::chipName, cx + 8, 183, colInk(), chip.name, Align::Left);
    fillRound(vg, cx + 8, 194, 102, 3, 2, rgb(34, 42, 49));
    {
      LiveDrawing live(vg);  // notes counted and their share, while any instance plays
      char count[24];
      std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(chip.count));
      text(f, Type::chipValue, cx + 110, 183, rgb(63, 184, 160), count, Align::Right);
      fillRound(vg, cx + 8, 194, 102 * clampf(chip.share, 0, 1), 3, 2, rgb(63, 184, 160));
    }
    text(f, Type::knobZone, cx + 8, 206, colFaint(), chip.isMe ? "THIS TRACK" : "CARVING", Align::Left);
    addHit(f, Ctrl::InstanceChip, static_cast<int>(i), {cx, 172, 118, 42});
  }

  fillStrokeRound(vg, ox + 280, 234, 668, 82, 4, rgb(18, 23, 28), rgb(26, 32, 39));
  std::snprintf(buf, sizeof buf, "%s - WHAT ITS TIMBRE IS MADE OF", kPcNames[clampi(st.selectedPc, 0, 11)]);
  text(f, Type::knobZone, ox + 288, 244, colFaint(), buf, Align::Left);
  LiveDrawing live(vg);  // the partials of the selected pitch class, carved as it is played
  std::snprintf(buf, sizeof buf, "%d of %d modes carved", st.carvedCount, 40);
  text(f, Type::railTick, ox + 940, 244, colDim(), buf, Align::Right);
  const Colour carved = ageColor(st.selectedAgeDays, 0.85f, st.forgetDays);
  for (int m = 0; m < 40; ++m) {
    const float h = 52 * clampf(st.partialBars[static_cast<size_t>(m)], 0, 1);
    fillRect(vg, ox + 292.89f + 16.3f * static_cast<float>(m), 306 - h, 6.52f, h,
             st.partialCarved[static_cast<size_t>(m)] ? carved : rgba(90, 98, 106, 153));
  }
}

void drawMap(Frame& f, float x, float y) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  const float cx = x + 126, cy = y + 124;
  const float forget = st.forgetDays;
  int posOf[12] = {};
  for (int j = 0; j < 12; ++j) posOf[kFifths[j]] = j;
  auto theta = [&](int pc) { return static_cast<float>(posOf[pc]) * kPi / 6 - kPi / 2; };

  vg.beginPath();
  for (int i = 0; i < 72; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 72;
    vg.moveTo(cx + 97 * std::cos(a), cy + 97 * std::sin(a));
    vg.lineTo(cx + 97 * std::cos(a + 0.04f), cy + 97 * std::sin(a + 0.04f));
  }
  vg.strokeColor(rgba(120, 132, 142, 77));
  vg.strokeWidth(1);
  vg.stroke();
  LiveDrawing live(vg);  // the rest of the map follows the memory as it is carved

  // Chords: the 24 heaviest cells, lightest first so the heaviest lies on top.
  std::vector<MapChord> chords = collectChords(st.cartWeight, st.cartAgeDays);
  for (const MapChord& c : chords) {
    const float u = std::tanh(c.weight / 3);
    const float t0 = theta(c.from), t1 = theta(c.to);
    const float ax = cx + 51 * std::cos(t0), ay = cy + 51 * std::sin(t0);
    const float bx = cx + 51 * std::cos(t1), by = cy + 51 * std::sin(t1);
    float d = std::fabs(t0 - t1);
    if (d > kPi) d = 2 * kPi - d;
    const float t = 0.3f * d / kPi;
    const float mx = (ax + bx) / 2, my = (ay + by) / 2;
    vg.beginPath();
    vg.moveTo(ax, ay);
    vg.quadTo(mx + (cx - mx) * t, my + (cy - my) * t, bx, by);
    vg.strokeColor(ageColor(c.ageDays, 0.4f * u + 0.1f, forget));
    vg.strokeWidth(0.5f + 2 * u);
    vg.stroke();
  }

  const int sel = st.selectedPc;
  for (int j = 0; j < 12; ++j) {
    const int pc = kFifths[j];
    const float intensity = st.rowIntensity[static_cast<size_t>(pc)];
    const float rmin = st.rowMinAgeDays[static_cast<size_t>(pc)];
    const float a0 = static_cast<float>(j) * kPi / 6 - 1.8025957f;
    const float a1 = static_cast<float>(j) * kPi / 6 - 1.3389970f;
    const float outer = 97 - 32 * intensity;

    vg.beginPath();
    vg.arc(cx, cy, outer, a0, a1, gfx::ArcDir::Cw);
    vg.arc(cx, cy, 54, a1, a0, gfx::ArcDir::Ccw);
    vg.closePath();
    vg.fillPaint(Canvas::radialGradient(cx, cy, 54, 97, rgb(43, 49, 56), rgb(69, 76, 84)));
    vg.fill();

    if (intensity > 0.005f) {
      vg.beginPath();
      vg.arc(cx, cy, outer, a0, a1, gfx::ArcDir::Cw);
      vg.strokeColor(ageColor(rmin, 0.95f, forget));
      vg.strokeWidth(2);
      vg.stroke();
      vg.beginPath();
      vg.arc(cx, cy, outer, a0, a1, gfx::ArcDir::Cw);
      vg.arc(cx, cy, std::max(54.0f, 90 - 32 * intensity), a1, a0, gfx::ArcDir::Ccw);
      vg.closePath();
      vg.fillPaint(Canvas::radialGradient(cx, cy, 90 - 32 * intensity, outer, ageColor(rmin, 0, forget),
                                          ageColor(rmin, 0.3f, forget)));
      vg.fill();
    }

    const float u0 = std::tanh(st.cartWeight[static_cast<size_t>(pc)][0] / 3);
    if (u0 > 0.02f) {
      vg.beginPath();
      vg.arc(cx, cy, 48, a0, a1, gfx::ArcDir::Cw);
      vg.strokeColor(ageColor(rmin, 0.6f * u0 + 0.2f, forget));
      vg.strokeWidth(1 + 3 * u0);
      vg.stroke();
    }

    if (st.hasSnapshot) {
      const float rs = 97 - 32 * st.snapshotRowIntensity[static_cast<size_t>(pc)];
      vg.beginPath();
      for (int i = 0; i < 10; ++i) {
        const float s0 = a0 + (static_cast<float>(i) + 0.15f) * 0.046359872f;
        const float s1 = a0 + (static_cast<float>(i) + 0.55f) * 0.046359872f;
        vg.moveTo(cx + rs * std::cos(s0), cy + rs * std::sin(s0));
        vg.lineTo(cx + rs * std::cos(s1), cy + rs * std::sin(s1));
      }
      vg.strokeColor(rgb(154, 164, 176).withAlpha(0.75f));
      vg.strokeWidth(1);
      vg.stroke();
    }

    const float th = theta(pc);
    const float lx = cx + 111 * std::cos(th), ly = cy + 111 * std::sin(th);
    vg.stillDrawing(true);  // the names around the map stay, unless the selection moves
    if (pc == sel) text(f, Type::chipName, lx, ly, colInk(), kPcNames[pc], Align::Centre);
    else text(f, Type::knobNote, lx, ly, rgb(139, 138, 128).withAlpha(0.72f), kPcNames[pc], Align::Centre);
    vg.stillDrawing(false);

    if (pc == sel) {
      vg.beginPath();
      vg.arc(cx, cy, 103, a0, a1, gfx::ArcDir::Cw);
      vg.strokeColor(colInk().withAlpha(0.55f));
      vg.strokeWidth(1);
      vg.stroke();
    }
  }

  vg.beginPath();
  vg.circle(cx, cy, 40);
  vg.fillColor(rgba(20, 26, 32, 219));
  vg.fill();
  char buf[32];
  if (st.nothingCarved) {
    static constexpr TypeSpec kListening{14, 0.6f, true, true, true};
    text(f, kListening, cx, y + 117, colInk(), "LISTENING", Align::Centre);
    text(f, Type::knobZone, cx, y + 132, colFaint(), "FOR MIDI", Align::Centre);
    text(f, Type::knobZone, cx, y + 145, colFaint(), "NOTHING CARVED", Align::Centre);
  } else {
    static constexpr TypeSpec kWorn{25, 0, false, true, true};
    double sum = 0;
    int touched = 0;
    for (float v : st.rowIntensity) {
      sum += v;
      if (v > 0.02f) ++touched;
    }
    std::snprintf(buf, sizeof buf, "%d%%", roundToInt(sum / 12 * 100));
    text(f, kWorn, cx, y + 117, colInk(), buf, Align::Centre);
    text(f, Type::knobZone, cx, y + 132, colFaint(), "WORN", Align::Centre);
    std::snprintf(buf, sizeof buf, "%d/12 TOUCHED", touched);
    text(f, Type::knobZone, cx, y + 145, colFaint(), buf, Align::Centre);
  }
  addHit(f, Ctrl::Map, -1, {x, y, 252, 252});
}

}  // namespace draw
}  // namespace qlui
