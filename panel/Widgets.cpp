// Widgets: the arc knob, the push button, the two-way switch and the text field, plus the small
// helpers every band uses.
#include <algorithm>
#include <cmath>
#include <limits>

#include "panel/PanelDraw.h"
#include "panel/TextLookup.h"

namespace qlui::draw {

namespace gfx = quillimore::gfx;

// Each helper begins a new path, so shapes drawn earlier are not filled or stroked again. The fill
// colour, stroke colour and width they set stay on the canvas for later drawing.
void fillRect(Canvas& vg, float x, float y, float w, float h, Colour c) {
  vg.beginPath();
  vg.rect(x, y, w, h);
  vg.fillColor(c);
  vg.fill();
}

void fillRound(Canvas& vg, float x, float y, float w, float h, float r, Colour c) {
  vg.beginPath();
  vg.roundedRect(x, y, w, h, r);
  vg.fillColor(c);
  vg.fill();
}

void strokeRound(Canvas& vg, float x, float y, float w, float h, float r, Colour c, float width) {
  vg.beginPath();
  vg.roundedRect(x, y, w, h, r);
  vg.strokeColor(c);
  vg.strokeWidth(width);
  vg.stroke();
}

void fillStrokeRound(Canvas& vg, float x, float y, float w, float h, float r, Colour fill, Colour edge) {
  vg.beginPath();
  vg.roundedRect(x, y, w, h, r);
  vg.fillColor(fill);
  vg.fill();
  vg.strokeColor(edge);
  vg.strokeWidth(1);
  vg.stroke();
}

void fillTriangle(Canvas& vg, float x0, float y0, float x1, float y1, float x2, float y2, Colour c) {
  vg.beginPath();
  vg.moveTo(x0, y0);
  vg.lineTo(x1, y1);
  vg.lineTo(x2, y2);
  vg.closePath();
  vg.fillColor(c);
  vg.fill();
}

// The shadow extends 8 units to the left and right, 4 above and 12 below (y − 4 to y + h + 12). It
// is filled first so the rounded panel covers its centre and only the border of darkness shows.
void menuFrame(Canvas& vg, float x, float y, float w, float h) {
  vg.beginPath();
  vg.rect(x - 8, y - 4, w + 16, h + 16);
  vg.fillColor(Colour::rgba8(0, 0, 0, 90));  // the shadow is plain black, never tinted
  vg.fill();
  fillStrokeRound(vg, x, y, w, h, 4, rgb(22, 28, 34), rgb(44, 52, 61));
}

void line(Canvas& vg, float x0, float y0, float x1, float y1, Colour c, float width) {
  vg.beginPath();
  vg.moveTo(x0, y0);
  vg.lineTo(x1, y1);
  vg.strokeColor(c);
  vg.strokeWidth(width);
  vg.stroke();
}

// A dragged hit stores 0 and 1 in its last two slots whatever value is passed. A click hit stores
// the given value and 0.
void addHit(Frame& f, Ctrl ctrl, int index, Rect r, bool drag, float value) {
  f.hits.items.push_back(Hit{ctrl, index, r, drag, drag ? 0.0f : value, drag ? 1.0f : 0.0f});
}

bool hovered(const PanelState& st, Ctrl ctrl, int index) { return st.hoverCtrl == ctrl && st.hoverIndex == index; }

void text(Frame& f, const TypeSpec& spec, float x, float y, Colour c, std::string_view s, Align a) {
  specText(f.vg, f.fonts, spec, x, y, c, s, a);
}

float width(Frame& f, const TypeSpec& spec, std::string_view s) { return specWidth(f.vg, f.fonts, spec, s); }

// A NaN fails v >= lo and comes back as lo, so callers never receive NaN.
float clampf(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }
int clampi(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// NaN is the only value for which v == v is false, and it maps to 0. Clamping to ±INT_MAX/2 before
// lround keeps the cast in range: 1e12 becomes 1073741823.
int roundToInt(double v) {
  if (!(v == v)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max() / 2);
  return static_cast<int>(std::lround(std::clamp(v, -kMax, kMax)));
}

namespace {
constexpr float kKnobStart = -3.8397243f;  // −220°, lower left
constexpr float kKnobEnd = 0.6981317f;     // 40°, lower right
constexpr float kKnobTrackR = 16.227272f;  // 17 × 21/22
constexpr float kKnobCapR = 11.931818f;    // 12.5 × 21/22
}  // namespace

// Hover takes precedence over every other rule, so the knob under the pointer always reads in full
// ink.
Colour knobLabelColour(const PanelState& st, int param) {
  if (hovered(st, Ctrl::Param, param)) return colInk();
  // Each of the LFO pair greys out while the other is at zero.
  if (param == kLfoRate) return st.paramNorm[kLfoAmt] <= 0 ? colFaint() : colDim();
  if (param == kLfoAmt) return st.paramNorm[kLfoRate] <= 0 ? colFaint() : colDim();
  if (param == kImprint || param == kSympathy) return colOld();
  return colDim();
}

// Draws, top to bottom, the label, the grey track arc, the value arc, the fixed cap, the pointer
// line and the value text. It then registers a 60×66 drag hit that covers all of them.
void drawParamKnob(Frame& f, float x, float y, int param, bool warn) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  const float cx = x + 30, cy = y + 32;
  // Array reads use the clamped p. The label, the hover test and the hit keep param as passed.
  const int p = clampi(param, 0, kParamCount - 1);
  float v = st.paramNorm[static_cast<size_t>(p)];
  float end = 0;
  // NaN and negative values take this branch and show an empty knob.
  if (!(v >= 0)) {  // below 0, or NaN
    v = 0;
    end = kKnobStart;
  } else if (v > 1) {
    v = 1;
    end = 0.6981318f;
  } else {
    // 4.537856 is kKnobEnd − kKnobStart, so the angle sweeps linearly from −220° to 40°. For v =
    // 0.5: 2.268928 − 3.8397243 = −1.5707963, which is −90°, pointing straight up.
    end = 4.537856f * v - 3.8397243f;
  }

  text(f, Type::knobZone, x + 30, y + 5, knobLabelColour(st, param), text::paramLabel(param), Align::Centre);

  vg.beginPath();
  vg.arc(cx, cy, kKnobTrackR, kKnobStart, kKnobEnd, gfx::ArcDir::Cw);
  vg.strokeColor(rgb(42, 50, 58));
  vg.strokeWidth(3);
  vg.lineCap(gfx::LineCap::Round);
  vg.stroke();

  // Values at or below 0.001 draw no value arc, leaving only the track.
  if (v > 0.001f) {
    LiveDrawing live(vg);
    // Width 3 and round caps carry over from the track arc.
    vg.beginPath();
    vg.arc(cx, cy, kKnobTrackR, kKnobStart, end, gfx::ArcDir::Cw);
    vg.strokeColor(warn ? colDanger() : colOld());
    vg.stroke();
  }

  // The cap stays still: it lies inside the value arc, clear of it.
  vg.beginPath();
  vg.circle(cx, cy, kKnobCapR);
  vg.fillColor(rgb(26, 32, 39));
  vg.fill();
  vg.strokeColor(rgb(47, 56, 65));
  vg.strokeWidth(1);
  vg.stroke();

  LiveDrawing live(vg);
  // The pointer runs along the end angle from radius 6.68, inside the cap, out to the track
  // radius. It is drawn after the cap so it stays on top.
  const float ce = std::cos(end), se = std::sin(end);
  line(vg, cx + 6.681818f * ce, cy + 6.681818f * se, cx + kKnobTrackR * ce, cy + kKnobTrackR * se, colInk(), 1.8f);

  text(f, Type::chipValue, x + 30, y + 60, colInk(), st.paramText[static_cast<size_t>(p)], Align::Centre);
  addHit(f, Ctrl::Param, param, {x, y, 60, 66}, true);
}

// kind 1 gives the old-colour accent and kind 2 the danger accent. Any other kind keeps the
// default line and ink colours.
void drawBtn(Frame& f, Rect r, std::string_view label, Ctrl ctrl, int kind, int index) {
  const bool hov = hovered(f.st, ctrl, index);
  fillRound(f.vg, r.x, r.y, r.w, r.h, 4, hov ? rgb(30, 38, 45) : rgb(22, 28, 34));
  Colour border = colLine(), ink = colInk();
  if (kind == 1) {
    border = rgb(60, 91, 85);
    ink = colOld();
  } else if (kind == 2) {
    border = rgb(85, 48, 40);
    ink = colDanger();
  }
  strokeRound(f.vg, r.x, r.y, r.w, r.h, 4, border, 1);
  text(f, Type::segment, r.x + r.w / 2, r.y + r.h / 2, ink, label, Align::Centre);
  addHit(f, ctrl, index, r);
}

// The height is fixed at 22 whatever r.h is, and each half is r.w / 2 wide. Hit indices 0 and 1
// match the hover test. A selected value outside 0..1 highlights neither half.
void drawSeg(Frame& f, Rect r, const std::string_view labels[2], int selected, Ctrl ctrl, bool warm) {
  Canvas& vg = f.vg;
  const float s = r.w / 2;
  strokeRound(vg, r.x, r.y, r.w, 22, 4, colLine(), 1);
  for (int i = 0; i < 2; ++i) {
    const float sx = r.x + static_cast<float>(i) * s;
    const bool hov = hovered(f.st, ctrl, i);
    // Selection is checked before hover, so a hovered selected half keeps its selection fill.
    if (i == selected) fillRound(vg, sx + 1, r.y + 1, s - 2, 20, 3, warm ? rgb(44, 36, 24) : rgb(35, 48, 57));
    else if (hov) fillRound(vg, sx + 1, r.y + 1, s - 2, 20, 3, rgb(26, 33, 40));
    if (i == 1) line(vg, sx, r.y + 1, sx, r.y + 21, rgb(26, 32, 39), 1);
    const Colour ink = i == selected ? (warm ? colFresh() : colOld()) : hov ? colInk() : colDim();
    const std::string up = upperAscii(labels[i]);
    if (!up.empty()) {
      // The segment style's face and size, without its tracking.
      vg.fontFaceId(f.fonts.bold >= 0 ? f.fonts.bold : f.fonts.sans);
      vg.fontSize(13.2f);
      vg.textLetterSpacing(0);
      // The advance is measured with zero spacing and the text is drawn left-aligned from centre −
      // advance/2. Measured width and drawn width therefore agree.
      const float adv = vg.textBounds(0, 0, up);
      vg.fillColor(ink);
      vg.textAlign(gfx::kAlignLeft | gfx::kAlignMiddle);
      vg.text(sx + s / 2 - adv / 2, r.y + 11, up);
      vg.text(sx + s / 2 - adv / 2, r.y + 11, up);
      vg.textLetterSpacing(0);
    }
    // The hit is added even when the label is empty.
    addHit(f, ctrl, i, {sx, r.y, s, 22});
  }
}

// The selection is drawn before the text and the caret after it, so the highlight sits behind the
// glyphs and the caret lies over them.
void drawField(Frame& f, Rect r, Ctrl ctrl) {
  Canvas& vg = f.vg;
  const PanelState& st = f.st;
  const float tx = r.x + 6;
  LiveDrawing live(vg);  // the text being typed and its caret
  fillStrokeRound(vg, r.x, r.y, r.w, r.h, 3, rgb(15, 20, 25), rgb(58, 68, 78));

  const std::string& t = st.fieldText;
  // Capping the length at 2^30 keeps the int conversion in range for any string size.
  const int len = static_cast<int>(std::min<size_t>(t.size(), 1u << 30));
  // Measures the prefix of n bytes. Selection edges and the caret are positioned by prefix widths.
  auto w = [&](int n) { return width(f, Type::presetName, std::string_view(t).substr(0, static_cast<size_t>(n))); };
  if (st.fieldSelStart != st.fieldSelEnd) {
    // Start and end are ordered and clamped, so a backward selection from 5 to 2 fills from w(2)
    // to w(5). Positions past the text stop at its end.
    const int lo = clampi(std::min(st.fieldSelStart, st.fieldSelEnd), 0, len);
    const int hi = clampi(std::max(st.fieldSelStart, st.fieldSelEnd), 0, len);
    const float wl = w(lo);
    fillRect(vg, tx + wl, r.y + 3, w(hi) - wl, r.h - 6, rgba(42, 65, 85, 200));
  }
  text(f, Type::presetName, tx, r.y + r.h / 2, colInk(), t, Align::Left);
  if (st.caretVisible) fillRect(vg, tx + w(clampi(st.fieldCaret, 0, len)), r.y + 3, 1, r.h - 6, colFresh());
  addHit(f, ctrl, -1, r);
}

// armed is the second step of a two-click delete and shows "Sure?". This function adds no hit.
void drawDeleteButton(Frame& f, Rect r, bool armed, bool hovered) {
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  if (armed) {
    fillStrokeRound(f.vg, r.x, r.y, r.w, r.h, 3, rgba(85, 48, 40, 120), rgb(201, 80, 63));
    text(f, Type::segment, cx, cy, rgb(201, 80, 63), "Sure?", Align::Centre);
  } else {
    strokeRound(f.vg, r.x, r.y, r.w, r.h, 3, colLine(), 1);
    text(f, Type::segment, cx, cy, hovered ? colInk() : colDim(), "Delete", Align::Centre);
  }
}

// Each column's width is its upper-cased title advance or its minimum, whichever is larger. The
// leftover space is then split into four equal gaps around two 1-unit dividers.
Columns layoutColumns(Frame& f, const std::string_view titles[3], const float minimum[3], float left, float right) {
  Columns c{};
  for (int i = 0; i < 3; ++i) {
    // The knobZone settings (upper case, size 10.2, spacing 1) on the sans face.
    f.vg.fontFaceId(f.fonts.sans >= 0 ? f.fonts.sans : f.fonts.bold);
    f.vg.fontSize(10.2f);
    f.vg.textLetterSpacing(1);
    const float adv = f.vg.textBounds(0, 0, upperAscii(titles[i]));
    f.vg.textLetterSpacing(0);
    c.w[i] = std::max(adv, minimum[i]);
  }
  // Two 1-unit gaps after the dividers, so that x2 + w2 lands exactly on right.
  const float g = ((right - left - 2) - (c.w[0] + c.w[1] + c.w[2])) / 4;
  c.x[0] = left;
  c.v[0] = c.x[0] + c.w[0] + g;
  c.x[1] = c.v[0] + g + 1;
  c.v[1] = c.x[1] + c.w[1] + g;
  c.x[2] = c.v[1] + g + 1;
  return c;
}

}  // namespace qlui::draw
