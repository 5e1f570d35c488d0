// KeyboardStrip: key geometry and the keyboard strip with its caption and held keys.
#include "panel/KeyboardStrip.h"

#include <cmath>
#include <cstdio>

#include "panel/PanelDraw.h"
#include "panel/TextLookup.h"

namespace qlui {

// Takes the pitch class with a double modulo so negative notes also land in 0..11 (-1 gives 11, a
// white key); pitch classes 1, 3, 6, 8 and 10 are black.
bool isBlackKey(int note) {
  const int pc = ((note % 12) + 12) % 12;
  return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Counts the white keys from kFirstKey up to the note on every call. A white key starts at 12 +
// whiteBelow units and is one unit less 1 wide, 39 tall. A black key with one white key below it
// starts at 12 + 0.66 units and spans 0.66 units, so it straddles the boundary at 12 + 1 unit.
KeyGeometry keyGeometry(int note) {
  int whiteBelow = 0;  // white keys left of this note
  for (int n = kFirstKey; n < note; ++n)
    if (!isBlackKey(n)) ++whiteBelow;
  if (isBlackKey(note)) {
    // Sits on the boundary after the white key just below it.
    const float i = static_cast<float>(whiteBelow - 1);
    return {12 + i * kWhiteUnit + 0.66f * kWhiteUnit, 0.66f * kWhiteUnit, 24.18f, true};
  }
  return {12 + static_cast<float>(whiteBelow) * kWhiteUnit, kWhiteUnit - 1, 39, false};
}

namespace draw {

namespace {

// Linear search of the held voices; the first match wins, and null means the note is not held.
const PanelState::KeyVoice* heldVoice(const PanelState& st, int note) {
  for (const PanelState::KeyVoice& k : st.heldKeys)
    if (k.note == note) return &k;
  return nullptr;
}

// Takes the pitch class from the note to index the per-class memory rows, the selected class and
// the hit index.
void drawKey(Frame& f, int note, const KeyGeometry& g) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  const size_t pc = static_cast<size_t>(note % 12);
  fillRect(vg, g.x, kKeyTop, g.w, g.h, g.black ? rgb(18, 23, 28) : rgb(217, 213, 205));
  const float intensity = st.rowIntensity[pc];
  // Rows at or below 0.01 get no carved band. The band is 1.6 + 4.4 × intensity tall (0.5 gives
  // 3.8) and reaches down to the key's bottom edge.
  if (intensity > 0.01f) {
    LiveDrawing live(vg);  // the carved depth follows the memory
    const float bh = 1.6f + 4.4f * intensity;
    const float top = kKeyTop + g.h - 3 - bh;
    vg.beginPath();
    vg.rect(g.x, top, g.w, bh + 3);
    vg.fillPaint(Canvas::linearGradient(0, top, 0, kKeyTop + g.h, ageColor(st.rowMinAgeDays[pc], 0, st.forgetDays),
                                        ageColor(st.rowMinAgeDays[pc], g.black ? 0.92f : 0.8f, st.forgetDays)));
    vg.fill();
  }
  vg.beginPath();
  vg.rect(g.x + 0.5f, kKeyTop + 0.5f, g.w - 1, g.h - 1);
  vg.strokeColor(g.black ? rgb(10, 13, 16) : rgb(141, 136, 126));
  vg.strokeWidth(1);
  vg.stroke();
  LiveDrawing live(vg);  // the selected and the followed note
  if (static_cast<int>(pc) == st.selectedPc) fillRect(vg, g.x + 0.28f * g.w, kKeyTop, 0.44f * g.w, 2.5f, colInk().withAlpha(0.9f));
  // Held notes are skipped here because drawHeld paints their own overlay on top later.
  if (note == st.trackedNote && !heldVoice(st, note)) {
    fillRect(vg, g.x, kKeyTop, g.w, g.h, colFresh().withAlpha(0.34f));
    vg.beginPath();
    vg.rect(g.x + 0.5f, kKeyTop + 0.5f, g.w - 1, g.h - 1);
    vg.strokeColor(colFresh().withAlpha(0.9f));
    vg.strokeWidth(1.2f);
    vg.stroke();
  }
  // The key's note is the hit index, and the hit covers the whole key rectangle.
  addHit(f, Ctrl::Key, note, {g.x, kKeyTop, g.w, g.h});
}

void drawHeld(Frame& f, int note, const PanelState::KeyVoice& k, const KeyGeometry& g) {
  Canvas& vg = f.vg;
  LiveDrawing live(vg);
  const float u = kWhiteUnit;
  // Pressure 0..1 and hold ≥ 0 are clamped: the record may carry anything.
  const float pressure = clampf(k.pressure, 0, 1);
  // The hold ramps t from 0 to 1 over the first 1.2 of held, shifting the colour from (255, 212,
  // 158) toward (255, 186, 92). For example, held 0.6 gives t 0.5 and green 199.
  const float t = std::fmin(clampf(k.held, 0, 1e6f) / 1.2f, 1.0f);
  Colour c = rgba(255, static_cast<int>(std::lround(212 - 26 * t)), static_cast<int>(std::lround(158 - 66 * t)), 255);
  // Opacity grows as 0.22 + 0.58 × pressure and reaches 0.8 at full pressure.
  c = c.withAlpha(pressure < 1 ? 0.22f + 0.58f * pressure : 0.8f);
  fillRect(vg, g.x, kKeyTop, g.w, g.h, c);
  vg.beginPath();
  if (g.black) vg.rect(g.x + 0.6f, 591.6f, 0.66f * u - 1.2f, 22.98f);
  else vg.rect(g.x + 0.6f, 591.6f, u - 2.2f, 37.8f);
  vg.strokeColor(rgba(255, 241, 214, 235));
  vg.strokeWidth(1.2f);
  vg.stroke();
  char buf[8];
  // The label shows pressure as a percent or on a 0..127 scale, so 0.25 reads 25 or about 32.
  std::snprintf(buf, sizeof buf, "%d", roundToInt(pressure * (k.showPercent ? 100.0 : 127.0)));
  static constexpr TypeSpec kPressure{8, 0, false, true, true};
  if (g.black) text(f, kPressure, g.x + 0.33f * u, 608.18f, rgb(36, 28, 20), buf, Align::Centre);
  else text(f, kPressure, g.x + (u - 1) / 2, 623, rgb(36, 28, 20), buf, Align::Centre);
  (void)note;
}

}  // namespace

void drawKeys(Frame& f, Rect) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  fillRect(vg, 0, 576, 960, 58, rgb(12, 16, 20));
  line(vg, 0, 576.5f, 960, 576.5f, colLine(), 1);

  struct Piece { int id; std::string_view english; Colour colour; };
  const Piece pieces[4] = {
      {33, "Hold two notes - ", colFaint()},
      {34, "the interval is what gets carved", colFresh()},
      {35, " \xC2\xB7 higher on the key = harder \xC2\xB7 ", colFaint()},
      {36, "drag while holding to lean on it", colFresh()},
  };
  static constexpr TypeSpec kCaption{8.5f, 1.02f, true, false, false};
  std::string_view texts[4];
  float total = 0;
  // All four widths are summed first so the caption can end at x = 948. Pieces whose text is empty
  // are skipped when drawing.
  for (int i = 0; i < 4; ++i) {
    texts[i] = text::hint(st.language, pieces[i].id, pieces[i].english);
    total += width(f, kCaption, texts[i]);
  }
  float x = 948 - total;
  for (int i = 0; i < 4; ++i) {
    if (texts[i].empty()) continue;
    text(f, kCaption, x, 584, pieces[i].colour, texts[i], Align::Left);
    x += width(f, kCaption, texts[i]);
  }

  // White keys go in the first pass and black keys in the second, so black keys paint over the
  // whites. Their hits come later in the map and win presses.
  for (int pass = 0; pass < 2; ++pass)
    for (int note = kFirstKey; note <= kLastKey; ++note)
      if (isBlackKey(note) == (pass == 1)) drawKey(f, note, keyGeometry(note));

  // Held overlays come after every key, again white before black, so none of them is covered by a
  // neighbouring key.
  for (int pass = 0; pass < 2; ++pass)
    for (int note = kFirstKey; note <= kLastKey; ++note) {
      if (isBlackKey(note) != (pass == 1)) continue;
      if (const PanelState::KeyVoice* k = heldVoice(st, note)) drawHeld(f, note, *k, keyGeometry(note));
    }

  // 14.5 units puts the label at the centre of the white key with 14 white keys below it.
  text(f, Type::knobZone, 12 + 14.5f * kWhiteUnit, 624, rgba(20, 26, 32, 140), "C4", Align::Centre);
  (void)vg;
}

}  // namespace draw
}  // namespace qlui
