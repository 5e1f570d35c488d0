// PanelDraw: what the panel's drawing routines share inside the panel (not a public interface):
// the frame being drawn, small path helpers, the four widgets and the routines of each band.
#pragma once

#include <string>
#include <string_view>

#include "panel/HitMap.h"
#include "panel/TextStyle.h"
#include "plugin/ParamId.h"

namespace qlui {
// The panel names the parameters as the plug-in does: the index is the host's id.
using quillimore::ParamId;
using enum quillimore::ParamId;
}  // namespace qlui

namespace qlui::draw {

using Ctrl = PanelState::Ctrl;
using Rect = Layout960::Rect;

// One frame in progress: the context, the fonts, the read-only state and the hits being filled.
struct Frame {
  Canvas& vg;
  const PanelFonts& fonts;
  const PanelState& st;
  HitMap& hits;
};

// Path helpers; each starts a new path.
void fillRect(Canvas& vg, float x, float y, float w, float h, Colour c);
void fillRound(Canvas& vg, float x, float y, float w, float h, float r, Colour c);
void strokeRound(Canvas& vg, float x, float y, float w, float h, float r, Colour c, float width);
void line(Canvas& vg, float x0, float y0, float x1, float y1, Colour c, float width);
// A rounded rectangle filled, then its edge stroked 1 wide (one path).
void fillStrokeRound(Canvas& vg, float x, float y, float w, float h, float r, Colour fill, Colour edge);
void fillTriangle(Canvas& vg, float x0, float y0, float x1, float y1, float x2, float y2, Colour c);
// A drop-down menu's shadow and panel.
void menuFrame(Canvas& vg, float x, float y, float w, float h);

// Drawing that changes from frame to frame while the instrument plays (values, meters, the map,
// held keys, the caret), for the scope of one of these. The rest of the panel is still: the canvas
// may keep it in a cached layer and paint only the live drawing over it.
class LiveDrawing {
 public:
  explicit LiveDrawing(Canvas& vg) : vg_(vg), was_(vg.state().still) { vg.stillDrawing(false); }
  ~LiveDrawing() { vg_.stillDrawing(was_); }
  LiveDrawing(const LiveDrawing&) = delete;
  LiveDrawing& operator=(const LiveDrawing&) = delete;

 private:
  Canvas& vg_;
  bool was_;
};

void addHit(Frame& f, Ctrl ctrl, int index, Rect r, bool drag = false, float value = 0);
bool hovered(const PanelState& st, Ctrl ctrl, int index);
void text(Frame& f, const TypeSpec& spec, float x, float y, Colour c, std::string_view s, Align a);
float width(Frame& f, const TypeSpec& spec, std::string_view s);

// A value read from outside, made safe to use: NaN becomes lo.
float clampf(float v, float lo, float hi);
int clampi(int v, int lo, int hi);
// Rounded half away from zero into an int; NaN gives 0, huge values saturate.
int roundToInt(double v);

// Widgets.
Colour knobLabelColour(const PanelState& st, int param);
void drawParamKnob(Frame& f, float x, float y, int param, bool warn);
void drawBtn(Frame& f, Rect r, std::string_view label, Ctrl ctrl, int kind, int index);
void drawSeg(Frame& f, Rect r, const std::string_view labels[2], int selected, Ctrl ctrl, bool warm);
void drawField(Frame& f, Rect r, Ctrl ctrl);
// The delete button of a user preset or a saved memory: "Sure?" while armed, else "Delete".
void drawDeleteButton(Frame& f, Rect r, bool armed, bool hovered);

// Bands and overlays, in the frame's drawing order.
Rect drawHeader(Frame& f);
void drawBandA(Frame& f, Rect band);
void drawMap(Frame& f, float x, float y);
void drawBandB(Frame& f, Rect band, Rect& presetBox, Rect& bodyBox);
void drawKeys(Frame& f, Rect keys);
void drawFooter(Frame& f);
void drawPresetMenu(Frame& f, Rect anchor);
void drawMemoryMenu(Frame& f, Rect anchor);
void drawBodyMenu(Frame& f, Rect anchor);
void drawTour(Frame& f, Rect target);

// Column layout shared by both bands: three titled columns between left and right.
struct Columns {
  float x[3], w[3], v[2];
};
Columns layoutColumns(Frame& f, const std::string_view titles[3], const float minimum[3], float left, float right);

}  // namespace qlui::draw
